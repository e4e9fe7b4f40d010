#pragma once
/* PNG files: every colour type and depth read into images of 1, 8 or 24
   bits; 1-, 8- and 24-bit images written. */

#include <stddef.h>
#include <stdint.h>

#include "imagefile/core/image_descriptor.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PngInfo {
  uint32_t width;
  uint32_t height;
  int32_t bitDepth;       /* 1, 2, 4, 8 or 16 */
  int32_t loadBits;       /* depth of the image the loader fills: 1, 8 or 24 */
  int32_t colorType;      /* 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA */
  int32_t interlaced;     /* 1 for Adam7 */
  int32_t imageId;        /* 0 to 14: the depth and colour-type pairing */
  int32_t channels;
  int32_t pixelBits;
  uint32_t lineBytes;     /* bytes of one unfiltered row */
  int32_t transparencySeen;
  uint8_t transparency[6];
  int32_t transparencyCount;
  int32_t backgroundSeen;
  uint8_t background[8];
  int32_t backgroundLength;
  uint32_t gamma;
  uint32_t pixelsPerUnitX;
  uint32_t pixelsPerUnitY;
  int32_t pixelUnit;
  uint8_t significantBits[4];
  int32_t offsetX;
  int32_t offsetY;
  int32_t offsetUnit;
} PngInfo;

/* Walks the chunks and checks the header: 0, -4, -14 or -63 (see
   PngDetailCode). */
int PngReadInfo(const char* fileName, PngInfo* info);
/* The PLTE entries of a palette file (or, with no name, of the memory
   block), at most `capacity`: their number (0 without PLTE) or an error. */
int PngReadPalette(const char* fileName, const void* block, size_t blockSize, RGBQUAD* palette, int capacity);
/* Loads into the area of an image whose depth is the file's loadBits. */
int PngLoad(const char* fileName, ImageDescriptor* image);
int PngLoadMemory(const void* block, size_t blockSize, ImageDescriptor* image);
/* Writes the area; option bit 0 interlaces, bits 1-3 choose the row filter
   (0 best per row, 1 None .. 5 Paeth; None when the option exceeds 11). */
int PngSave(const char* fileName, ImageDescriptor* image, int option);
int PngSaveMemory(ImageDescriptor* image, int option, void** block, size_t* blockSize);
/* The detail (-100 to -117, or 0) of the calling thread's last PNG operation. */
int PngDetailCode(void);

#ifdef __cplusplus
}
#endif
