#pragma once
/* TIFF writing: the area of interest of a 1-, 8-, 16- or 24-bit image as a
   little-endian TIFF page, uncompressed, PackBits or CCITT coded. */

#include <stddef.h>

#include "imagefile/core/image_descriptor.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Option bits 0 to 3 choose the compression: 0 none, 1 LZW (switched off:
   -53), 2 PackBits, 3 CCITT modified Huffman, 4 CCITT Group 4 (both 1 bit
   only); bit 4 asks for one strip instead of strips of at most 16 384 bytes
   of rows. */
enum {
  TIFF_SAVE_NONE = 0,
  TIFF_SAVE_LZW = 1,
  TIFF_SAVE_PACKBITS = 2,
  TIFF_SAVE_HUFFMAN = 3,
  TIFF_SAVE_GROUP4 = 4,
  TIFF_SAVE_ONE_STRIP = 16
};

/* A new file of one page: 0; -9 for an option the image's depth does not
   take; -53 for LZW; -10 when the file cannot be created, or cannot be
   written now (another program holds it); -3 for a short write; -44 for a
   Group 4 row with too many changes; -1, -26, -42, -12 for the image. A
   failed save leaves the file that was there, or none. */
int TiffSave(const char* fileName, ImageDescriptor* image, int option);

/* The worker. page -1 writes a new file (a page below -1 is -1, and nothing
   is written); page >= 0 appends the image to the named file as the page of
   that number and sets the count of every page that has a number
   (TiffPageCount), its PageNumber entry rewritten as two SHORT values (a file
   that does not exist is created as a file with pages; -69 for a big-endian
   file, which is then left as it was). PageNumber holds the number and the
   count as SHORT values: a page above 65535 is -1, and an append to a file of
   65,535 pages or more is -9. An append that would change what an old page
   reads (a damaged file where bytes it rewrites are also another page's, or a
   page whose PageNumber values lie past the end, where the new page's bytes
   would go) is -6. An append locks the file (an advisory write lock, fcntl)
   before it reads the old pages and keeps the lock until its result has the
   name, so appends from several processes and threads follow one another and
   each that returns 0 has its page in the file; where the name leads to
   another file once the lock is had (another append's result), the append
   starts again on that one, and a file not yet made takes the name already
   locked. The wait for the lock holds no lock of the library; after about ten
   seconds (another program holds the file) the append gives up with -10. The
   old pages are read from the file the save opened and locked, not by its
   name again; a FIFO or device there is refused (-10) without waiting. A
   failed append leaves the old file untouched. With no file name the file
   goes to memory: *block (freed by FreeImageMemory) and *size receive it, and
   a short write there is -14. */
int TiffSavePage(int option, ImageDescriptor* image, const char* fileName, int page, void** block, size_t* size);

#ifdef __cplusplus
}
#endif
