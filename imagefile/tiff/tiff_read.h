#pragma once
/* TIFF reading: the tags of the first page, its pixels and colour map, and
   the pages of a file. */

#include <stddef.h>
#include <stdint.h>

#include "imagefile/core/image_descriptor.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TiffInfo {
    int32_t byteOrder;       /* 0x4949 "II" or 0x4D4D "MM" */
    int32_t width;
    int32_t height;
    int32_t bitsPerSample;   /* the first value */
    int32_t compression;
    int32_t samplesPerPixel;
    int32_t photometric;
    int32_t planarConfig;
    int32_t bitsPerPixel;    /* bitsPerSample, or 24 for 3 samples or more */
} TiffInfo;

/* The tags of the first page: 0, -4, -6. The width and length are each
   one SHORT or LONG value, a LONG one taken modulo 65536 (a width of 70000
   reads as 4464). */
int TiffReadInfo(const char* fileName, TiffInfo* info);
/* The first page into the image's area of interest, then its colour map:
   0 or a negative code: -53 for LZW strips; -9 for a variant not decoded
   (a compression other than none, PackBits, CCITT modified Huffman, Group
   3 one-dimensional and Group 4, such as Deflate or JPEG; a page of tiles
   or of separate planes, whatever its compression, LZW too; a sample
   layout not read); -26 when the image's depth does not pair with the
   file's; -6 for a file that is not TIFF or is damaged (a page with
   neither strips nor tiles, data that end early). */
int TiffLoad(const char* fileName, ImageDescriptor* image);
/* *pageCount = the number of pages; up to capacity page numbers go to
   pageNumbers when it is not null. A page's number is its PageNumber as
   libtiff reads it (the first such entry, two values of an integer type,
   each from 0 to 65535), else the number of the page before + 1 (0 for the
   first page). 0 or a negative code. */
int TiffPageCount(const char* fileName, int* pageCount, int* pageNumbers, int capacity);

/* Workers over a named file or, with no name, a block of memory. A page is
   chosen by its number (pageFlag 0) or its position (pageFlag 1); page -1
   is the first. */
int TiffLoadPage(const char* fileName, const void* block, size_t size, ImageDescriptor* image, int page,
                 int pageFlag);
/* The page's colour map into palette (at most capacity entries): the
   entries read, 0 when the page has none, or a negative code. */
int TiffReadPalette(const char* fileName, const void* block, size_t size, RGBQUAD* palette, int capacity, int page,
                    int pageFlag);

#ifdef __cplusplus
}
#endif
