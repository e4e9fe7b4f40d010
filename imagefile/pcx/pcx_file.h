#pragma once
/* ZSoft PCX files: 1-bit, 4-bit, four-plane 16-colour, 8-bit and three-plane
   24-bit files read; 1- and 8-bit images written. */

#include <stdint.h>

#include "imagefile/core/image_descriptor.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What the 128-byte header says. */
typedef struct PcxInfo {
  int32_t version;
  int32_t width;
  int32_t height;
  int32_t bitsPerPlane;
  int32_t planes;
  int32_t bytesPerLine;          /* per plane */
  int32_t paletteInterpretation;
  int32_t loadBits;              /* depth of the image the loader fills */
} PcxInfo;

/* 0, -4, -16 (not PCX, a short header or an empty size). */
int PcxReadInfo(const char* fileName, PcxInfo* info);
/* The file's palette into at most `capacity` entries: their number (0 when
   the file has none) or an error. */
int PcxReadPalette(const char* fileName, RGBQUAD* palette, int capacity);
/* Loads into the area of an image whose depth is the file's loadBits:
   0, -4, -16, -26 or a CheckImage error.
   A file that ends before its last row loads the rows it holds and returns
   0; the rows it lacks (the bottom ones: rows are stored top first) keep
   what the image held. The data are run-length coded, so the file's
   length does not tell: load into two images of the info's size filled
   with different bytes beforehand, and the rows where they differ are
   those the file lacks. */
int PcxLoad(const char* fileName, ImageDescriptor* image);
/* Writes the area of a 1- or 8-bit image: 0, -3, -10, -26. */
int PcxSave(const char* fileName, ImageDescriptor* image);

#ifdef __cplusplus
}
#endif
