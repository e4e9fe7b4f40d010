#pragma once
/* The image-file library: loads, saves and describes image files held in
   memory as device-independent bitmaps. C-callable. */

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
