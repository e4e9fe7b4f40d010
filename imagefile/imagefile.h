#pragma once
/* The image-file library: loads, saves and describes image files held in
   memory as device-independent bitmaps. C-callable.
   A save that writes a file in place, and a TIFF append, wait for another
   program that holds the file (an advisory lock, fcntl), and a save that
   replaces it for one that holds a write lock of it, for about ten
   seconds, holding no lock of the library meanwhile, and then give up with
   -10 (IMG_CANNOT_CREATE), the file as it was. */

#include "imagefile/core/image_errors.h"
#include "imagefile/core/image_descriptor.h"
#include "imagefile/core/bit_copy.h"
#include "imagefile/core/byte_order.h"
#include "imagefile/bmp/bmp_file.h"
#include "imagefile/png/png_file.h"
#include "imagefile/jpeg/jpeg.h"
#include "imagefile/tiff/tiff_read.h"
#include "imagefile/gif/gif_file.h"
#include "imagefile/pcx/pcx_file.h"
#include "imagefile/tga/tga_file.h"
#include "imagefile/raw/raw_file.h"
#include "imagefile/image_table.h"
#include "imagefile/tiff/tiff_write.h"
