#pragma once
/* TIFF LZW (Compression 5). LZW is switched off in this library: both entry
   points refuse at once with -53, reading and writing nothing. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int TiffLzwDecode(const uint8_t* source, size_t sourceBytes, uint8_t* destination, size_t destinationBytes);
int TiffLzwEncode(const uint8_t* source, size_t sourceBytes, uint8_t* destination, size_t destinationBytes);

#ifdef __cplusplus
}
#endif
