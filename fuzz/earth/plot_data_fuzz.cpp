// Reads arbitrary bytes as a plot-data file and as the text and binary value
// files of a plotting variable. A refusal must name the file and change
// nothing; a plot-data file read must save back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "earth/plot_data.h"
#include "fuzz/earth/memory_file.h"

namespace {

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Check_Plot_Data(const std::string& path, const std::string& bytes)
{
    ZQ_PlotData plot;
    plot.Resize(3, 100);
    plot.title = "before";
    std::string error;
    if (!plot.Load(path, &error)) {
        if (error.find(path) != 0 || plot.title != "before" || plot.GetRowCapacity() != 100) std::abort();
        return;
    }
    const Memory_File saved(nullptr, 0);
    if (!plot.Save(saved.Path()) || Read(saved.Path()) != bytes) std::abort();
}

void Check_Variable(const std::string& path, int kind, char mode, int size)
{
    std::vector<double> values(9, 0.5);
    ZQ_Var1D v;
    v.Attach("v", "", values.data(), nullptr, 3, kind, 0, 1, 1, 0, 0);
    double head = 0.25;
    std::string error;
    if (!v.Load(path, &head, mode, size, &error)) {
        if (error.find(path) != 0 || head != 0.25 || values != std::vector<double>(9, 0.5)) std::abort();
        return;
    }
    v.ComputePlotValues(1, 1);
    v.Smooth(2, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Memory_File file(data, size);
    const std::string& path = file.Path();
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    Check_Plot_Data(path, bytes);
    for (int kind : {0, 1, 2}) {
        Check_Variable(path, kind, 't', 8);
        Check_Variable(path, kind, 'b', 8);
        Check_Variable(path, kind, 'b', 4);
    }
    return 0;
}
