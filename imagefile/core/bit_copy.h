#pragma once
/* Copies of 1-bit pixel runs at any bit offset; bit 0 of a byte is its most
   significant bit. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes bitCount bits from the start of source into destination from bit
   (bitOffset mod 8) of its first byte; the bits around them keep their values. */
void InsertBits(uint8_t* destination, const uint8_t* source, unsigned bitOffset, unsigned bitCount);
/* Copies bitCount bits from bit (bitOffset mod 8) of source's first byte to
   the start of destination; the rest of the last destination byte is cleared. */
void ExtractBits(uint8_t* destination, const uint8_t* source, unsigned bitOffset, unsigned bitCount);
/* Sets bits start .. start + count - 1 of buffer, cut at bit limit. */
void SetBitRun(unsigned start, uint8_t* buffer, unsigned count, unsigned limit);

#ifdef __cplusplus
}
#endif
