// Where the bytes of a JPEG source come from: a caller's block as it is, or
// a named file read piece by piece as it is parsed and decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imagefile/image_io.h"

struct JpegSource {
    std::unique_ptr<ImageIO> file;       // a named file
    const std::uint8_t* data = nullptr;  // or a caller's block
    std::size_t size = 0;
};

// 0, -52 for a memory block under 100 bytes, -4 when the file cannot be
// opened.
int Open_Jpeg_Source(const char* name, const void* block, std::size_t size, JpegSource& source);

// The JPEG operations' detail code (kept under the JPEG lock).
int& Jpeg_Detail();
