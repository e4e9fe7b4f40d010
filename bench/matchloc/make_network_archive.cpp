// Writes the network archive of bench/matchloc/network_archive.h, for runs
// compared before and after a change:
// make_network_archive <folder>/ <stations> <hours> <samples per second>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/matchloc/network_archive.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <folder>/ <stations> <hours> <samples per second>\n", argv[0]);
        return 2;
    }
    std::string root = argv[1];
    if (root.back() != '/') root += '/';
    const int stations = std::atoi(argv[2]), hours = std::atoi(argv[3]), rate = std::atoi(argv[4]);
    if (stations < 1 || stations > 999 || hours < 1 || hours > 24 || rate < 1 || rate > 200) {
        std::fprintf(stderr, "make_network_archive: 1-999 stations, 1-24 hours, 1-200 samples per second\n");
        return 2;
    }
    std::string error;
    if (!network_archive::Write(root, stations, hours, rate, &error)) {
        std::fprintf(stderr, "make_network_archive: %s\n", error.c_str());
        return 1;
    }
    std::printf("%d stations, %d hours at %d samples/s written to %s\n", stations, hours, rate, root.c_str());
    return 0;
}
