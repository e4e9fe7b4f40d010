// The last step of every loader: the colour table the file supplied, or the
// grey ramp when it supplied none, and the grey flag when the table is one.
#pragma once

#include "imagefile/core/image_descriptor.h"

// `entries` colours were read into the image's table (0 or less: none).
void Finish_Load_Palette(ImageDescriptor* image, int entries);
// Copies n file entries of red, green, blue (3 bytes each, or `stride`
// bytes) into the image's table as blue, green, red, 0.
void Put_Rgb_Entries(RGBQUAD* palette, const uint8_t* rgb, int n, int stride = 3);
