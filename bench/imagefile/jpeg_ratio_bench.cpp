// JPEG decode and baseline encode against libjpeg-turbo in one process, at
// 1024 x 768 and 4000 x 3000 (4:2:0, quality 85, integer DCT): rounds that
// alternate the two libraries, each round's time ratio, medians of both, and
// the machine's load before and after.
// Usage: jpeg_ratio_bench [rounds] [width height ...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <jpeglib.h>

#include "imagefile/core/image_rows.h"
#include "bench/imagefile/jpeg_bench_support.h"
#include "imagefile/jpeg/jpeg.h"

namespace {

struct Picture {
    int width, height;
    ImageDescriptor image{};
    std::vector<unsigned char> rgb;      // top-down red-green-blue
    std::vector<unsigned char> encoded;  // our baseline file
    std::vector<unsigned char> decoded;  // libjpeg-turbo's output buffer

    Picture(int w, int h) : width(w), height(h)
    {
        Make_Bench_Photo(w, h, &image, &rgb);
        decoded.resize(rgb.size());
        void* block = nullptr;
        size_t size = 0;
        if (JpegSaveMemory(&block, &size, &image, 85, JPEG_BASELINE) != 0) std::abort();
        encoded.assign(static_cast<unsigned char*>(block), static_cast<unsigned char*>(block) + size);
        FreeImageMemory(block);
    }
};

void OurDecode(Picture& p)
{
    if (JpegLoadMemory(p.encoded.data(), p.encoded.size(), &p.image) != 0) std::abort();
}

void TheirDecode(Picture& p) { Libjpeg_Decode(p.encoded, p.width, p.decoded.data()); }

void OurEncode(Picture& p)
{
    void* block = nullptr;
    size_t size = 0;
    if (JpegSaveMemory(&block, &size, &p.image, 85, JPEG_BASELINE) != 0) std::abort();
    FreeImageMemory(block);
}

void TheirEncode(Picture& p) { Libjpeg_Encode(p.rgb, p.width, p.height, false); }

// Seconds of the fastest of `reps` calls.
double Time(const std::function<void()>& f, int reps)
{
    double best = 1e30;
    for (int i = 0; i < reps; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        best = std::min(best, d.count());
    }
    return best;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void PrintLoad(const char* when)
{
    double l1 = 0, l5 = 0, l15 = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &l1, &l5, &l15) != 3) l1 = l5 = l15 = -1;
        std::fclose(f);
    }
    std::printf("load %s: %.2f %.2f %.2f\n", when, l1, l5, l15);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    std::vector<std::pair<int, int>> sizes;
    for (int i = 2; i + 1 < argc; i += 2) sizes.emplace_back(std::atoi(argv[i]), std::atoi(argv[i + 1]));
    if (sizes.empty()) sizes = {{1024, 768}, {4000, 3000}};
    PrintLoad("before");
    for (auto [w, h] : sizes) {
        Picture p(w, h);
        const int reps = w * h >= 4000000 ? 1 : 5;
        struct Pair {
            const char* name;
            void (*ours)(Picture&);
            void (*theirs)(Picture&);
            std::vector<double> a, b, ratio;
        } pairs[] = {{"decode", OurDecode, TheirDecode, {}, {}, {}},
                     {"baseline encode", OurEncode, TheirEncode, {}, {}, {}}};
        for (Pair& q : pairs) {
            q.ours(p);  // warm up
            q.theirs(p);
        }
        for (int r = 0; r < rounds; ++r)
            for (Pair& q : pairs) {
                double a, b;
                if (r % 2) {
                    b = Time([&] { q.theirs(p); }, reps);
                    a = Time([&] { q.ours(p); }, reps);
                } else {
                    a = Time([&] { q.ours(p); }, reps);
                    b = Time([&] { q.theirs(p); }, reps);
                }
                q.a.push_back(a);
                q.b.push_back(b);
                q.ratio.push_back(a / b);
            }
        for (Pair& q : pairs)
            std::printf("%4d x %4d %-16s ours %8.2f ms  libjpeg-turbo %8.2f ms  ratio median %.2f "
                        "(min %.2f, max %.2f) over %d rounds\n",
                        w, h, q.name, 1e3 * Median(q.a), 1e3 * Median(q.b), Median(q.ratio),
                        *std::min_element(q.ratio.begin(), q.ratio.end()),
                        *std::max_element(q.ratio.begin(), q.ratio.end()), rounds);
        FreeImage(&p.image);
    }
    PrintLoad("after");
    return 0;
}
