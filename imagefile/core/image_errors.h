#pragma once
/* Result codes of the image-file library. Every operation returns 0 (or a
   positive count where it says so) on success and one of these on failure. */

enum ImageError {
  IMG_OK = 0,
  IMG_BAD_ARGUMENT = -1,        /* bad descriptor, area or size */
  IMG_SHORT_WRITE = -3,         /* a write wrote fewer bytes than asked */
  IMG_CANNOT_OPEN = -4,         /* source cannot be opened or does not exist */
  IMG_BAD_TRANSPARENT = -5,     /* GIF transparent index outside 0..255 */
  IMG_BAD_TIFF = -6,            /* not a TIFF file, or a damaged one */
  IMG_UNSUPPORTED = -9,         /* variant of the file or option not handled
                                   (TIFF: Deflate, JPEG, separate planes,
                                   tiles) */
  IMG_CANNOT_CREATE = -10,      /* destination or temporary file not created,
                                   or a destination the saver may not write:
                                   read-only, or another user's file or link
                                   in a shared sticky folder such as /tmp; or
                                   one it cannot write now: another program
                                   holds the file (an advisory lock) for more
                                   than about ten seconds */
  IMG_COMPRESSED_PIXELS = -12,  /* descriptor says the pixels are compressed */
  IMG_NO_MEMORY = -14,          /* out of memory; short write to memory */
  IMG_TOO_LARGE = -15,          /* image or buffer larger than the size limit
                                   (SetImageSizeLimit), or than 4 GiB of pixels */
  IMG_BAD_PCX = -16,
  IMG_BAD_GIF = -17,
  IMG_BAD_TGA = -25,
  IMG_BAD_DEPTH = -26,          /* depth not supported, or depths do not pair */
  IMG_BAD_BMP = -27,            /* no "BM" signature or a short header */
  IMG_UNREADABLE_PIXELS = -42,
  IMG_BAD_JPEG = -43,           /* not a JPEG file that the reader decodes */
  IMG_TOO_MANY_CHANGES = -44,   /* CCITT row with more changes than the list holds */
  IMG_NO_SUCH_PAGE = -51,
  IMG_SHORT_MEMORY_BLOCK = -52, /* no file name and under 100 readable bytes */
  IMG_LZW_NEEDED = -53,         /* LZW coding is switched off: GIF data with
                                   string codes (every ordinary GIF), TIFF
                                   LZW strips (LZW tiles or planes: -9), a
                                   GIF save without literal codes */
  IMG_BAD_DATA = -62,           /* GIF extension without end; bad JPEG entropy data */
  IMG_PNG_ERROR = -63,          /* see the PNG detail code */
  IMG_PNG_DEFLATE_FAILED = -64,
  IMG_BIG_ENDIAN_APPEND = -69   /* appending a page to a big-endian TIFF file */
};
