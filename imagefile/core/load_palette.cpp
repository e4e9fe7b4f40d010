#include "imagefile/core/load_palette.h"

void Finish_Load_Palette(ImageDescriptor* image, int entries)
{
    image->flags &= ~uint32_t{IMG_GRAY_SCALE};
    image->colorCount = entries > 0 ? entries : 0;
    if (image->colorCount == 0)
        SetGrayPalette(image);
    else if (IsGrayImage(image))
        image->flags |= IMG_GRAY_SCALE;
    SyncDibColorTable(image);
}

void Put_Rgb_Entries(RGBQUAD* palette, const uint8_t* rgb, int n, int stride)
{
    for (int i = 0; i < n; ++i, rgb += stride) palette[i] = RGBQUAD{rgb[2], rgb[1], rgb[0], 0};
}
