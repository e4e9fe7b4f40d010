#pragma once
/* In-place byte and bit reordering of pixel and field buffers. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reverses the bytes of each of byteCount / 2 16-bit units. */
void SwapBytes16(uint8_t* buffer, int byteCount);
/* Reverses the bytes of each of byteCount / 4 32-bit units. */
void SwapBytes32(uint8_t* buffer, int byteCount);
/* Exchanges the first and third byte of each of count 3-byte pixels. */
void SwapRedBlue(uint8_t* pixels, int count);
/* Complements each of count bytes (count taken as 16 bits). */
void InvertBytes(uint8_t* buffer, int count);
/* Reverses the bit order of each of count bytes. */
void ReverseBitOrder(uint8_t* buffer, int count);

#ifdef __cplusplus
}
#endif
