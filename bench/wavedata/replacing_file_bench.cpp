// What finding a save's place costs, apart from writing and syncing: a
// Replacing_File opened and dropped for a file six folders deep (no link on
// the way, the usual path), for the same file through a link used as a
// folder (each part then looked at on its own), and for a new file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "wavedata/replacing_file.h"

namespace {

struct Tree {
    std::string root, deep;
    Tree()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-bench-XXXXXX").string();
        root = mkdtemp(pattern.data()) ? pattern : std::string();
        deep = root + "/a/bb/ccc/dddd/eeeee/ffffff/";
        std::filesystem::create_directories(deep);
        std::FILE* f = std::fopen((deep + "trace.sac").c_str(), "wb");
        if (f) std::fclose(f);
        std::filesystem::create_directory_symlink("a/bb/ccc", root + "/link");
    }
    ~Tree()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

const Tree& The_Tree()
{
    static const Tree tree;
    return tree;
}

void Open_And_Drop(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        Replacing_File file(path);
        benchmark::DoNotOptimize(file.Open());
        file.Discard();
    }
}

void BM_ExistingFile(benchmark::State& state) { Open_And_Drop(state, The_Tree().deep + "trace.sac"); }
void BM_ThroughFolderLink(benchmark::State& state)
{
    Open_And_Drop(state, The_Tree().root + "/link/dddd/eeeee/ffffff/trace.sac");
}
void BM_NewFile(benchmark::State& state) { Open_And_Drop(state, The_Tree().deep + "new.sac"); }

BENCHMARK(BM_ExistingFile);
BENCHMARK(BM_ThroughFolderLink);
BENCHMARK(BM_NewFile);

}  // namespace

BENCHMARK_MAIN();
