// What finding a save's place costs, apart from writing and syncing: a
// Replacing_File opened and dropped for a file six folders deep (no link on
// the way, the usual path), for the same file through a link used as a
// folder (each part then looked at on its own), and for a new file. Then
// whole 64 KiB saves, synced, of a file replaced and of one written in place
// (two names), in the folder TMPDIR gives (ext4 or tmpfs).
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
        for (const char* name : {"replaced.sac", "in-place.sac"}) {
            f = std::fopen((root + "/" + name).c_str(), "wb");
            if (f) std::fclose(f);
        }
        std::filesystem::create_hard_link(root + "/in-place.sac", root + "/in-place-alias.sac");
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

void Save_64_KiB(benchmark::State& state, const std::string& path)
{
    const std::string bytes(64 << 10, 'x');
    for (auto _ : state) {
        Replacing_File file(path);
        std::FILE* f = file.Open();
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || !file.Commit()) {
            state.SkipWithError("save failed");
            break;
        }
    }
}

void BM_Save64KiBReplaced(benchmark::State& state) { Save_64_KiB(state, The_Tree().root + "/replaced.sac"); }
void BM_Save64KiBInPlace(benchmark::State& state) { Save_64_KiB(state, The_Tree().root + "/in-place.sac"); }

BENCHMARK(BM_ExistingFile);
BENCHMARK(BM_ThroughFolderLink);
BENCHMARK(BM_NewFile);
BENCHMARK(BM_Save64KiBReplaced)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save64KiBInPlace)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
