#pragma once
/* The image-file library: loads, saves and describes image files held in
   memory as device-independent bitmaps. C-callable. */

#include "imagefile/image_errors.h"
#include "imagefile/image_descriptor.h"
#include "imagefile/bit_copy.h"
#include "imagefile/byte_order.h"
#include "imagefile/bmp_file.h"
#include "imagefile/png_file.h"
#include "imagefile/jpeg.h"
#include "imagefile/tiff_read.h"
#include "imagefile/gif_file.h"
#include "imagefile/pcx_file.h"
#include "imagefile/tga_file.h"
#include "imagefile/raw_file.h"
#include "imagefile/image_table.h"
#include "imagefile/tiff_write.h"
