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
   (true-colour file) image: 0, -4, -25 (also for a side of 32768 or more),
   -26 or a CheckImage error.
   A file that ends before its last row loads the rows it holds and returns
   0; the rows it lacks (the top ones of a file stored bottom first, the
   usual order; the bottom ones with originBits 2) keep what the image
   held. Uncompressed data (image types 1 to 3) are short when the file's
   length is below 18 + idLength + the colour map + width x height x
   (pixelDepth + 7) / 8, where the colour map counts only when colorMapType
   is not 0: its entry count (bytes 5 and 6 of the file, little-endian)
   times (colorMapEntryBits + 7) / 8. For run-length data (types 9 to 11)
   the length does not tell: load into two images of the info's size filled
   with different bytes beforehand, and the rows where they differ are
   those the file lacks. */
int TgaLoad(const char* fileName, ImageDescriptor* image);
/* Writes the area of a 24-bit image as true colour, plain (rle 0) or
   run-length coded (rle 1): 0, -3, -10, -26. */
int TgaSave(const char* fileName, ImageDescriptor* image, int rle);

#ifdef __cplusplus
}
#endif
