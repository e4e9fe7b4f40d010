#pragma once
/* The library's outward face by file extension: a table of load, save and
   info operations, and the wrappers behind its rows. */

#include "imagefile/core/image_descriptor.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*ImageLoadFunction)(const char* fileName, ImageDescriptor* image);
typedef int (*ImageSaveFunction)(const char* fileName, ImageDescriptor* image, int option);
/* Writes at most IMAGE_INFO_TEXT_SIZE characters (its end included). */
typedef int (*ImageInfoFunction)(const char* fileName, char* text);

typedef struct ImageFormatEntry {
  const char* extension; /* ".tif", ".pcx", ...: lower case with the dot */
  ImageLoadFunction load; /* null when the format is not read */
  ImageSaveFunction save;
  ImageInfoFunction info; /* null when the format is not described */
} ImageFormatEntry;

enum { IMAGE_FORMAT_COUNT = 11, IMAGE_INFO_TEXT_SIZE = 1024 };

/* ".cb", ".ct", ".tif", ".pcx", ".gif", ".tga", ".bmp", ".jpg", ".bif",
   ".png", ".eps" in this order. */
extern const ImageFormatEntry Image_Format_Table[IMAGE_FORMAT_COUNT];

/* Kinds of file a load wrapper records; the BMP, TGA and PNG save wrappers
   take them as their option. */
enum ImageFileType {
  IMAGE_TIFF = 0,          /* uncompressed or another compression */
  IMAGE_TIFF_LZW = 1,
  IMAGE_TIFF_PACKBITS = 2,
  IMAGE_TIFF_CCITT_1D = 3,
  IMAGE_TIFF_GROUP4 = 4,
  IMAGE_PCX = 5,
  IMAGE_GIF = 6,
  IMAGE_TGA = 7,
  IMAGE_TGA_RLE = 8,
  IMAGE_BMP = 9,
  IMAGE_BMP_RLE8 = 10,
  IMAGE_JPEG = 11,
  IMAGE_BIF = 13,
  IMAGE_PNG = 14
};

/* The kind of file the last successful load wrapper read (process-wide). */
int Image_Last_Type(void);

/* Frees the image and allocates it anew with each side at least 16; when
   that fails, a blank 512 x 480 8-bit image and the failure's code. */
int Image_Realloc(ImageDescriptor* image, int width, int height, int bits);

/* Load wrappers: the format's info, Image_Realloc to the file's size and
   depth, the load, and Image_Last_Type. Image_Load_Bif loads into the image
   as the caller allocated it.
   Each side of the new image is at least 16 pixels, and its area of
   interest is the whole image, padding included: a smaller file lands at
   the left, on the top rows (BMP files, and TGA files stored bottom first:
   on the bottom rows), the rest 0, and a save writes all 16 x 16 unless
   the caller narrows the area first. The file's own size is the info's
   (BmpReadInfo's biWidth and biHeight, the width and height of the other
   formats' info records; "Image width" and "Image length" in the info
   wrappers' text).
   Sides: BMP, PCX, GIF, PNG and TIFF files load up to 32768 rows and
   32768 columns (65535 columns at 1 bit), JPEG files up to 32767 of each
   (TIFF reads a side modulo 65536: 70000 columns read as 4464). A larger
   side returns -1 and leaves the image as it was, unless the file
   claims more than 4 GiB of pixels (more than the header's 32-bit size
   holds): that is a failed Image_Realloc whatever the size limit, -15 and
   the blank 512 x 480 image. TGA files load up to 32767 of each; a side of
   32768 passes the re-allocation and the loader refuses it (-25, the image
   blank at the file's size). Within the sides, an image over the size
   limit or beyond the memory is a failed Image_Realloc: -15 or -14 and the
   blank image (none when the size limit is below its 246,824 bytes).
   A load that fails after the re-allocation returns its code with the
   image at the file's size, holding the rows decoded before the failure
   and 0 elsewhere. */
int Image_Load_Tiff(const char* fileName, ImageDescriptor* image);
int Image_Load_Pcx(const char* fileName, ImageDescriptor* image);
int Image_Load_Gif(const char* fileName, ImageDescriptor* image);
int Image_Load_Tga(const char* fileName, ImageDescriptor* image);
int Image_Load_Bmp(const char* fileName, ImageDescriptor* image);
int Image_Load_Jpeg(const char* fileName, ImageDescriptor* image);
int Image_Load_Bif(const char* fileName, ImageDescriptor* image);
int Image_Load_Png(const char* fileName, ImageDescriptor* image);

/* Save wrappers; the option chooses: TIFF its compression (1 to 4, 0 none),
   TGA 8 run-length coding, BMP 10 RLE8, JPEG the quality (above 5, else 75);
   the others ignore it (GIF is saved interlaced). */
int Image_Save_Tiff(const char* fileName, ImageDescriptor* image, int option);
int Image_Save_Pcx(const char* fileName, ImageDescriptor* image, int option);
int Image_Save_Gif(const char* fileName, ImageDescriptor* image, int option);
int Image_Save_Tga(const char* fileName, ImageDescriptor* image, int option);
int Image_Save_Bmp(const char* fileName, ImageDescriptor* image, int option);
int Image_Save_Jpeg(const char* fileName, ImageDescriptor* image, int option);
int Image_Save_Bif(const char* fileName, ImageDescriptor* image, int option);
int Image_Save_Png(const char* fileName, ImageDescriptor* image, int option);
int Image_Save_Eps(const char* fileName, ImageDescriptor* image, int option);

/* Info wrappers: a description of the file in `text`; the info result. */
int Image_Info_Tiff(const char* fileName, char* text);
int Image_Info_Pcx(const char* fileName, char* text);
int Image_Info_Gif(const char* fileName, char* text);
int Image_Info_Tga(const char* fileName, char* text);
int Image_Info_Bmp(const char* fileName, char* text);
int Image_Info_Jpeg(const char* fileName, char* text);
int Image_Info_Bif(const char* fileName, char* text);
int Image_Info_Png(const char* fileName, char* text);

#ifdef __cplusplus
}
#endif
