#pragma once
/* Windows and OS/2 bitmap files (".bmp"). */

#include <stddef.h>
#include <stdint.h>

#include "imagefile/core/image_descriptor.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The file's header with defaults filled in (an OS/2 header reads as a
   40-byte one; a top-down file reports its height as positive): 0, -4, -27. */
int BmpReadInfo(const char* fileName, BITMAPINFOHEADER* info);
/* Reads the colour table of a file (or, with no name, of the memory block)
   into at most `capacity` entries (never more than 256): the number of
   entries, or -4, -27, -52, -14. */
int BmpReadPalette(const char* fileName, const void* block, size_t blockSize, RGBQUAD* palette, int capacity);
/* Loads a 1-, 4-, 8-, 16-, 24- or 32-bit file (RLE4, RLE8 and bit fields
   too) into the area of an image of 1, 8 or 24 bits: 0 or an error.
   A file that ends before its last row loads the rows it holds and returns
   0; the rows it lacks keep what the image held: the top ones, as rows
   are stored bottom first, but the bottom ones of a top-down file (a
   negative height at bytes 22 to 25 of the file; BmpReadInfo reports it
   positive). Uncompressed data are short when the file's length is below
   bfOffBits (bytes 10 to 13 of the file, little-endian) plus
   ((biWidth x biBitCount + 31) / 32) x 4 x biHeight of BmpReadInfo; for
   RLE data the length does not tell: load into two images of the info's
   size filled with different bytes beforehand, and the rows where they
   differ are those the file lacks. */
int BmpLoad(const char* fileName, ImageDescriptor* image);
int BmpLoadMemory(const void* block, size_t blockSize, ImageDescriptor* image);
/* Writes the image's area uncompressed (rle 0) or, for 8-bit images, RLE8
   (rle 1): 0 or an error. */
int BmpSave(const char* fileName, ImageDescriptor* image, int rle);
/* As BmpSave, into a new block (freed by FreeImageMemory). */
int BmpSaveMemory(ImageDescriptor* image, int rle, void** block, size_t* blockSize);
/* The lengths of the runs of equal bytes among n (at most 255) bytes, one
   byte a run; the last length is stored as 32 bits, little-endian, so runs
   needs room for n + 3 bytes. */
void CountRuns(uint8_t* runs, const uint8_t* bytes, int n);

#ifdef __cplusplus
}
#endif
