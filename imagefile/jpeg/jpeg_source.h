// Where the bytes of a JPEG source come from: a caller's block as it is, or
// a named file read piece by piece as it is parsed and decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imagefile/core/image_descriptor.h"
#include "imagefile/core/image_io.h"

struct JpegSource {
    std::unique_ptr<ImageIO> file;       // a named file (any seekable source)
    const std::uint8_t* data = nullptr;  // or a caller's block
    std::size_t size = 0;
    std::size_t window = 256 * 1024;     // bytes of the file read at a time
};

// 0, -52 for a memory block under 100 bytes, -4 when the file cannot be
// opened.
int Open_Jpeg_Source(const char* name, const void* block, std::size_t size, JpegSource& source);

// The load of an opened source into the image's area: 0 or a code.
int Jpeg_Load_Source(JpegSource& source, ImageDescriptor* image);

// The JPEG operations' detail code (kept under the JPEG lock).
int& Jpeg_Detail();
