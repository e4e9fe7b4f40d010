#pragma once
/* PackBits, the byte-oriented run-length coding of TIFF Compression 32773,
   one row at a time. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Fills count bytes of destination from the packets in source (sourceBytes
   long): the source bytes consumed, or -1 when the source ends before the row
   is full. A literal cut at the row's end leaves its rest unread; a cut run
   is consumed whole. */
int PackBitsDecode(uint8_t* destination, int count, const uint8_t* source, int sourceBytes);

/* Codes count bytes of source into destination, which holds at least
   PackBitsBound(count) bytes: the bytes written. */
int PackBitsEncode(uint8_t* destination, const uint8_t* source, int count);

/* The most bytes PackBitsEncode writes for count source bytes. */
int PackBitsBound(int count);

#ifdef __cplusplus
}
#endif
