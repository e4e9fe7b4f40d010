// The bytes of a JPEG source held in memory: a caller's block as it is, a
// named file read whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct JpegSource {
    std::vector<std::uint8_t> owned;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// 0, -52 for a memory block under 100 bytes, -4 when the file cannot be
// opened, -14 when it is too large, or IMG_BAD_DATA with *detail = -104 when
// a read fails.
int Read_Jpeg_Source(const char* name, const void* block, std::size_t size, JpegSource& source,
                     int* detail);

// The JPEG operations' detail code (kept under the JPEG lock).
int& Jpeg_Detail();
