// The photo-like test picture of the JPEG benchmarks: two ramps and a disc
// with a little noise, the same for every benchmark that compares with
// libjpeg-turbo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "imagefile/core/image_rows.h"
#include "imagefile/jpeg/jpeg.h"

// Fills `image` (allocated here, 24 bits) and `rgb` (top-down red-green-blue)
// with the picture at w x h.
inline void Make_Bench_Photo(int w, int h, ImageDescriptor* image, std::vector<unsigned char>* rgb)
{
    AllocateImage(image, w, h, 24);
    std::mt19937 rng(5);
    rgb->resize(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = Image_Row(image, y);
        for (int x = 0; x < w; ++x) {
            const int dx = x - w / 2, dy = y - h / 2, radius = h / 3;
            const bool disc = dx * dx + dy * dy < radius * radius;
            const int v[3] = {x * 200 / w + int(rng() % 16), y * 220 / h + int(rng() % 16),
                              (disc ? 200 : 40) + int(rng() % 16)};
            for (int c = 0; c < 3; ++c) {
                (*rgb)[(static_cast<std::size_t>(y) * w + x) * 3 + c] = static_cast<unsigned char>(v[c]);
                row[3 * x + 2 - c] = static_cast<std::uint8_t>(v[c]);
            }
        }
    }
}
