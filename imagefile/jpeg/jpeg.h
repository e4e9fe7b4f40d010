#pragma once
/* JPEG (JFIF) files: baseline, extended sequential and progressive Huffman
   coding, 8-bit samples, grey or YCbCr. */

#include <stddef.h>
#include <stdint.h>

#include "imagefile/core/image_descriptor.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What the frame header of a file says. */
typedef struct JpegInfo {
  uint32_t frameType;    /* n of the last SOFn read; all bits set when none */
  uint32_t width;
  uint32_t height;
  uint32_t components;
  uint32_t precision;
  uint32_t sampling[4];  /* H << 4 | V of components 1 to 4, 0 beyond Nf */
  uint32_t bitsPerPixel; /* 8 for one component, else 24 */
} JpegInfo;

/* Save modes. */
enum {
  JPEG_BASELINE = 0,    /* standard Huffman tables, one scan */
  JPEG_PROGRESSIVE = 1, /* optimised tables per scan */
  JPEG_OPTIMIZED = 2    /* optimised tables, one scan */
};

/* Reads the headers up to the first scan: 0, -4, -14 or -43. */
int JpegReadInfo(const char* fileName, JpegInfo* info);
/* Decodes the file into the area of interest of an 8-bit (grey file) or
   24-bit (colour file) image: 0, -1, -4, -14, -26, -42, -43 or -62. */
int JpegLoad(const char* fileName, ImageDescriptor* image);
/* Writes the area of interest of an 8- or 24-bit image with quality 1..100
   in one of the save modes (another mode means JPEG_BASELINE). */
int JpegSave(const char* fileName, ImageDescriptor* image, int quality, int mode);

/* The same over memory: a block of `size` bytes to read, or a new block
   (freed with FreeImageMemory) that receives the file. */
int JpegReadInfoMemory(const void* block, size_t size, JpegInfo* info);
int JpegLoadMemory(const void* block, size_t size, ImageDescriptor* image);
int JpegSaveMemory(void** block, size_t* size, ImageDescriptor* image, int quality, int mode);

/* Detail code of the calling thread's last JPEG operation: 0, or -101 data ended early, -104
   a read failed, -105 a bad Huffman code, -115 a write failed. */
int JpegDetailCode(void);

#ifdef __cplusplus
}
#endif
