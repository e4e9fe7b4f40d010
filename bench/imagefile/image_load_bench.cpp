// Loads image files through the extension table's wrapper, as a caller
// would, and prints the median time of `repeats` loads of each:
// image_load_bench repeats file...
// The *_vs_pillow.py scripts run it interleaved with Pillow loading the same
// files.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imagefile/image_table.h"

namespace {

// The table's load wrapper for the file's extension; null for none.
ImageLoadFunction Loader_For(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    if (!dot) return nullptr;
    for (const ImageFormatEntry& entry : Image_Format_Table)
        if (strcasecmp(dot, entry.extension) == 0) return entry.load;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s repeats file...\n", argv[0]);
        return 2;
    }
    const int repeats = std::max(1, std::atoi(argv[1]));
    for (int f = 2; f < argc; ++f) {
        const ImageLoadFunction load = Loader_For(argv[f]);
        if (!load) {
            std::fprintf(stderr, "%s: no loader for its extension\n", argv[f]);
            return 1;
        }
        std::vector<double> seconds;
        // One load first, unmeasured: the allocator then holds a block of
        // the image's size, as in a program that loads more than one image.
        for (int r = -1; r < repeats; ++r) {
            ImageDescriptor image{};
            const auto start = std::chrono::steady_clock::now();
            const int result = load(argv[f], &image);
            const auto end = std::chrono::steady_clock::now();
            FreeImage(&image);
            if (result != 0) {
                std::fprintf(stderr, "%s: %d\n", argv[f], result);
                return 1;
            }
            if (r >= 0) seconds.push_back(std::chrono::duration<double>(end - start).count());
        }
        std::nth_element(seconds.begin(), seconds.begin() + repeats / 2, seconds.end());
        std::printf("%s %.6f\n", argv[f], seconds[size_t(repeats / 2)]);
    }
    return 0;
}
