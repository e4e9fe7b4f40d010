// What the JPEG benchmarks share: the photo-like test picture (two ramps and
// a disc with a little noise) and libjpeg-turbo's decode and encode of it as
// the peer runs them (integer DCT, replicated chroma, quality 85).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <jpeglib.h>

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

// libjpeg-turbo decodes `encoded` into `out`, rows of width * 3 bytes.
inline void Libjpeg_Decode(const std::vector<unsigned char>& encoded, int width, unsigned char* out)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, encoded.data(), static_cast<unsigned long>(encoded.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out + static_cast<std::size_t>(cinfo.output_scanline) * width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

// libjpeg-turbo encodes the w x h picture `rgb` at quality 85, with optimised
// Huffman tables when asked; the file is thrown away.
inline void Libjpeg_Encode(const std::vector<unsigned char>& rgb, int w, int h, bool optimise)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.optimize_coding = optimise ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(rgb.data()) + static_cast<std::size_t>(cinfo.next_scanline) * w * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::free(mem);
}
