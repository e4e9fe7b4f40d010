// Writes the bundled example data set: make_example <folder>/
// (examples/make_example.sh runs it on examples/).
#include <cstdio>
#include <string>

#include "examples/example_data.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>/\n", argv[0]);
        return 2;
    }
    std::string root = argv[1];
    if (!root.empty() && root.back() != '/') root += '/';
    const example::Options options;
    std::string error;
    if (!example::Write_Example(root, options, &error)) {
        std::fprintf(stderr, "make_example: %s\n", error.c_str());
        return 1;
    }
    std::printf("example written to %s: %zu stations, %d hours at %d samples/s, %zu templates, %zu events\n",
                root.c_str(), options.stations.size(), options.hours, options.rate, options.families.size(),
                options.events.size());
    for (const example::Planted& e : options.events) {
        DateTimeRec d;
        JD_To_Date(example::First_Hour() + e.origin / 86400.0, &d, 0.0f);
        std::printf("  %s  M%.1f like %s, offset %+.1f %+.1f %+.1f km\n", Date_Text(d, 0.0f).c_str(),
                    static_cast<double>(e.magnitude), options.families[static_cast<std::size_t>(e.family)].file, e.dx,
                    e.dy, e.dz);
    }
    return 0;
}
