// Loads TGA files through the table's wrapper, as a caller would, and prints
// the median time of `repeats` loads of each: tga_load_bench repeats file...
// tga_vs_pillow.py runs it interleaved with Pillow loading the same files.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "imagefile/image_table.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s repeats file...\n", argv[0]);
        return 2;
    }
    const int repeats = std::max(1, std::atoi(argv[1]));
    for (int f = 2; f < argc; ++f) {
        std::vector<double> seconds;
        // One load first, unmeasured: the allocator then holds a block of
        // the image's size, as in a program that loads more than one image.
        for (int r = -1; r < repeats; ++r) {
            ImageDescriptor image{};
            const auto start = std::chrono::steady_clock::now();
            const int result = Image_Load_Tga(argv[f], &image);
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
