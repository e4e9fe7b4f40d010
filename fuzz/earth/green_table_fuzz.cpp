// Reads arbitrary bytes as a Green-function table. A refusal must name the
// file and leave the model as it was; a table read must sum a few sources.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "earth/earth_layehs.h"
#include "fuzz/support/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Memory_File file(data, size);
    const std::string& path = file.Path();

    ZQ_Earth_LayEHS model(320000, 320000);
    std::string error;
    if (!model.LoadGreenFunctions(path, &error)) {
        if (error.find(path) != 0 || model.GetLayerCount() != 1 || !model.green_path.empty()) std::abort();
        return 0;
    }
    double u[12];
    const double cases[][9] = {{1, 2, 0, 5, 0.3, 1, 1, 2, 2},  {0, 0, -3, 0, 1.57, 0, 0, 0, 0},
                               {40, -7, -1, 12, 0.9, 30, 30, 9, 1}, {1e6, 1e6, -1e6, -1e6, 3, 1e9, 1e9, 1e9, 1e9}};
    for (const auto& c : cases)
        model.RectSourceDeformation(0.5, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], 1, 1, 1, u);
    ZQ_EarthLayer layer{};
    model.GetLayerAt(3, &layer);
    return 0;
}
