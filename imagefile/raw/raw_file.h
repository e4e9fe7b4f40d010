#pragma once
/* Raw 8-bit pixel files (".bif": the area's rows, top row first, no header
   and no padding) and Encapsulated PostScript output. */

#include "imagefile/core/image_descriptor.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the area's rows of an 8-bit image (whose size the caller set); a
   short file fills the rows it holds. The image gets the grey ramp:
   0, -4, -26 or a CheckImage error. */
int BifLoad(const char* fileName, ImageDescriptor* image);
/* Writes the area of an 8-bit image: 0, -3, -10, -26. */
int BifSave(const char* fileName, ImageDescriptor* image);
/* Writes the area of an 8-bit image as EPS: grey (level 2) or, for an image
   with a colour table that is not grey, indexed colour (level 3):
   0, -3, -10, -26. */
int EpsSave(const char* fileName, ImageDescriptor* image);

#ifdef __cplusplus
}
#endif
