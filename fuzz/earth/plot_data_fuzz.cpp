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

#include <unistd.h>

#include "earth/plot_data.h"
#include "fuzz/support/memory_file.h"

namespace {

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file a save writes: saves replace a file through a temporary beside
// it, which an in-memory file cannot have, so this one lives in a folder of
// its own. The file is removed after each input and the folder at exit.
const std::string& Save_Path()
{
    static const std::string folder = [] {
        std::string name = "/tmp/quorvel-fuzz-XXXXXX";
        if (!mkdtemp(name.data())) std::abort();
        return name;
    }();
    static const std::string path = folder + "/saved.qvp";
    static const int removed = std::atexit([] { rmdir(folder.c_str()); });
    (void)removed;
    return path;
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
    const std::string& saved = Save_Path();
    const bool same = plot.Save(saved) && Read(saved) == bytes;
    unlink(saved.c_str());
    if (!same) std::abort();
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
