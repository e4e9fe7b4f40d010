#pragma once
/* The image-file library: loads, saves and describes image files held in
   memory as device-independent bitmaps. C-callable. */

#include "imagefile/image_errors.h"
#include "imagefile/image_descriptor.h"
#include "imagefile/bit_copy.h"
#include "imagefile/byte_order.h"
#include "imagefile/tiff_read.h"
#include "imagefile/tiff_write.h"
