#pragma once
/* CCITT fax coding of one TIFF strip of bilevel rows: Compression 2
   (modified Huffman), 3 (Group 3, one-dimensional) and 4 (Group 4). A row
   holds (width + 7) / 8 bytes, most significant bit first, 1 for white. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Decodes `rows` rows of `width` pixels from the strip's sourceBytes bytes
   into destination, row r at destination + r * rowStride. 0; -1 for a bad
   size; -9 for a coding or T4Options (two-dimensional or uncompressed-mode
   Group 3) not decoded; -6 for damaged data or data that end early; -44 for
   a Group 4 row with more changes than its change list holds. */
int FaxDecodeStrip(int compression, uint32_t t4Options, int width, int rows, const uint8_t* source,
                   size_t sourceBytes, uint8_t* destination, size_t rowStride);

/* Codes `rows` rows (row r at source + r * rowStride) as one strip of
   Compression 2 or 4 into destination (capacity bytes); *written receives
   the strip's length. 0; -1 for a bad size; -9 for another coding; -3 when
   the strip does not fit; -44 for a Group 4 row with too many changes. */
int FaxEncodeStrip(int compression, int width, int rows, const uint8_t* source, size_t rowStride,
                   uint8_t* destination, size_t capacity, size_t* written);

#ifdef __cplusplus
}
#endif
