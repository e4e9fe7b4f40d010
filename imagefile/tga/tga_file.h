#pragma once
/* Truevision TGA files: colour-mapped, grey and true-colour files, plain or
   run-length coded, read into 8- or 24-bit images; 24-bit images written. */

#include <stdint.h>

#include "imagefile/core/image_descriptor.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What the 18-byte header says. */
typedef struct TgaInfo {
  int32_t idLength;
  int32_t width;
  int32_t height;
  int32_t colorMapType;
  int32_t imageType;
  int32_t colorMapEntryBits;
  int32_t xOrigin;
  int32_t yOrigin;
  int32_t pixelDepth;
  int32_t alphaBits;   /* descriptor bits 0-3 */
  int32_t originBits;  /* descriptor bits 4 and up: 1 right-to-left, 2 top-to-bottom */
  int32_t interleave;  /* descriptor bits 6-7, in place */
  int32_t loadBits;    /* 8 for 8-bit pixels, else 24 */
} TgaInfo;

/* 0, -4, -25. */
int TgaReadInfo(const char* fileName, TgaInfo* info);
/* The colour map of a colour-mapped file into at most `capacity` entries:
   their number (0 for other files) or an error. */
int TgaReadPalette(const char* fileName, RGBQUAD* palette, int capacity);
/* Loads into the area of an 8-bit (colour-mapped or grey file) or 24-bit
   (true-colour file) image: 0, -4, -25, -26 or a CheckImage error. */
int TgaLoad(const char* fileName, ImageDescriptor* image);
/* Writes the area of a 24-bit image as true colour, plain (rle 0) or
   run-length coded (rle 1): 0, -3, -10, -26. */
int TgaSave(const char* fileName, ImageDescriptor* image, int rle);

#ifdef __cplusplus
}
#endif
