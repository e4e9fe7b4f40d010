/* The public header must compile as C99. */
#include "imagefile/imagefile.h"

int c_header_check(void)
{
  ImageDescriptor image;
  ClearDescriptor(&image);
  return image.colorCount;
}
