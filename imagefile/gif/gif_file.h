#pragma once
/* GIF files without LZW string coding: images whose data holds literal codes
   only (every code a pixel, a clear or the end code) are read and written.
   Ordinary GIF files, LZW-coded as other programs write them, are refused
   with -53 (IMG_LZW_NEEDED): only images of literal codes, such as this
   library writes, load. */

#include <stddef.h>
#include <stdint.h>

#include "imagefile/core/image_descriptor.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What the screen and the first image descriptor of a file say. */
typedef struct GifInfo {
  int32_t width;            /* of the first image */
  int32_t height;
  int32_t colorResolution;  /* screen's colour resolution bits */
  int32_t tableBits;        /* bits of the colour table in use (local or global) */
  int32_t transparentIndex; /* -1 when no graphic control extension gives one */
  int32_t interlaced;
  int32_t codeSize;         /* the LZW minimum code size */
  int32_t version;          /* 87 or 89 */
  int32_t loadBits;         /* 1 for a two-colour table, else 8 */
} GifInfo;

/* Save flags. */
enum {
  GIF_INTERLACED = 1,
  GIF_TRANSPARENT = 2,  /* version 89a with the transparent index */
  GIF_SIXTEEN = 4,      /* code size 4 and a 16-entry table */
  GIF_LITERAL = 8       /* literal codes; without it a save needs LZW (-53) */
};

/* Finds the first image: 0, -4, -17, -62. */
int GifReadInfo(const char* fileName, GifInfo* info);
/* The colour table in use of a file (or, with no name, of the memory block)
   into at most `capacity` entries: their number (0 without a table) or an
   error (-52 for a block under 100 bytes). */
int GifReadPalette(const char* fileName, const void* block, size_t blockSize, RGBQUAD* palette, int capacity);
/* Loads the first image into the area of an image whose depth is the file's
   loadBits: 0, -17, -26, -53, -62 (extension without end, or image data that
   ends early: the rows decoded are kept) or another error. */
int GifLoad(const char* fileName, ImageDescriptor* image);
int GifLoadMemory(const void* block, size_t blockSize, ImageDescriptor* image);
/* Writes the area of a 1- or 8-bit image with the flags above:
   0, -1, -3, -5, -10, -26, -53. */
int GifSave(const char* fileName, ImageDescriptor* image, int flags, int transparentIndex);
/* As GifSave, into a new block (freed by FreeImageMemory). */
int GifSaveMemory(ImageDescriptor* image, int flags, int transparentIndex, void** block, size_t* blockSize);

#ifdef __cplusplus
}
#endif
