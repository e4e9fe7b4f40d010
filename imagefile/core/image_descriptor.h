#pragma once
/* An image held in memory as a device-independent bitmap: one block that
   begins with a BITMAPINFOHEADER, goes on with the colour table and ends with
   the pixel rows (bottom row first), described by an ImageDescriptor. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The 40-byte header at the start of an image block (fields as in the BMP
   file format; in memory they are native integers). */
typedef struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
} BITMAPINFOHEADER;

/* One colour-table entry. */
typedef struct RGBQUAD {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
} RGBQUAD;

enum { IMG_GRAY_SCALE = 1 }; /* ImageDescriptor.flags bit 0 */

typedef struct ImageDescriptor {
  uint8_t* pixels;          /* first byte of the bottom pixel row */
  uint32_t left;            /* area of interest, inclusive, rows from the top */
  uint32_t top;
  uint32_t right;
  uint32_t bottom;
  int32_t rowBytes;         /* bytes per pixel row, a multiple of 4 */
  uint8_t* palette;         /* colour table: blue, green, red, 0 per entry */
  int32_t colorCount;       /* entries of the colour table in use */
  uint32_t flags;           /* IMG_GRAY_SCALE */
  BITMAPINFOHEADER* header; /* start of the image block */
  void* dibSection;         /* always null here: no DIB sections */
} ImageDescriptor;

/* The size limit: the largest image block or decode buffer that the library
   allocates, in bytes. It guards against a small file that claims a huge
   image; what is larger is refused with -15 (IMG_TOO_LARGE), while -14 means
   that the memory was not there. The default is half of the physical memory
   (at least 1 GiB). Process-wide. */
uint64_t ImageSizeLimit(void);
/* Sets the size limit (0 restores the default); returns the previous one. */
uint64_t SetImageSizeLimit(uint64_t bytes);

/* Allocates a zero-filled image of 1, 4 (held as 8), 8, 16 or 24 bits with a
   grey ramp palette: 0, -26 for another depth, -1 for a size <= 0, -15 when
   the block would exceed the size limit or its pixels 4 GiB (the header's
   32-bit field), -14 when memory runs out. The descriptor is cleared first
   without freeing what it described. Only FreeImage frees the block (large
   blocks are memory mappings, not malloc blocks). */
int AllocateImage(ImageDescriptor* image, int width, int height, int bitsPerPixel);
/* Frees a block this library allocated and clears the descriptor; a foreign
   block is left alone (and the descriptor too). */
void FreeImage(ImageDescriptor* image);
/* Checks the descriptor and its area (reversed bounds are swapped in place);
   bit n of depthMask accepts depth n: 0, -42, -1, -26 or -12. */
int CheckImage(ImageDescriptor* image, unsigned depthMask);
int CheckImage8or24(ImageDescriptor* image);
int CheckImage1or8or24(ImageDescriptor* image);
int CheckImage1or8or16or24(ImageDescriptor* image);
/* Grey ramp palette (or the grey flag alone at 16 bits). */
void SetGrayPalette(ImageDescriptor* image);
/* 1 when the palette is the grey ramp of the image's depth (or a flagged
   16-bit image), else 0. */
int IsGrayImage(const ImageDescriptor* image);
/* biClrUsed, else 2^biBitCount below 16 bits, else 0. */
int PaletteColorCount(const BITMAPINFOHEADER* header);
/* 255 / (2^bits - 1) for bits 1 to 8; 255 for 0, 1 above 8. */
int GrayStep(int bits);
/* Always 0: there are no DIB sections to keep in step. */
int SyncDibColorTable(ImageDescriptor* image);
void ClearDescriptor(ImageDescriptor* image);

/* Frees a block handed out by a save to memory. */
void FreeImageMemory(void* block);

#ifdef __cplusplus
}
#endif
