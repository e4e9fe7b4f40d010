#include "imagefile/core/byte_order.h"

#include <utility>

void SwapBytes16(uint8_t* buffer, int byteCount)
{
    for (int i = 0; i + 1 < byteCount; i += 2) std::swap(buffer[i], buffer[i + 1]);
}

void SwapBytes32(uint8_t* buffer, int byteCount)
{
    for (int i = 0; i + 3 < byteCount; i += 4) {
        std::swap(buffer[i], buffer[i + 3]);
        std::swap(buffer[i + 1], buffer[i + 2]);
    }
}

void SwapRedBlue(uint8_t* pixels, int count)
{
    for (int i = 0; i < count; ++i) std::swap(pixels[3 * i], pixels[3 * i + 2]);
}

void InvertBytes(uint8_t* buffer, int count)
{
    const int n = count & 0xFFFF;
    for (int i = 0; i < n; ++i) buffer[i] = static_cast<uint8_t>(~buffer[i]);
}

void ReverseBitOrder(uint8_t* buffer, int count)
{
    for (int i = 0; i < count; ++i) {
        unsigned b = buffer[i];
        b = (b & 0xF0u) >> 4 | (b & 0x0Fu) << 4;
        b = (b & 0xCCu) >> 2 | (b & 0x33u) << 2;
        b = (b & 0xAAu) >> 1 | (b & 0x55u) << 1;
        buffer[i] = static_cast<uint8_t>(b);
    }
}
