// The table's TIFF rows (".tif", ".cb", ".ct").
#include "imagefile/image_wrapper.h"
#include "imagefile/tiff/tiff_read.h"
#include "imagefile/tiff/tiff_write.h"

namespace {

// The kind of TIFF file by its compression.
int Tiff_Type(int compression)
{
    switch (compression) {
    case 5: return IMAGE_TIFF_LZW;
    case 32773: return IMAGE_TIFF_PACKBITS;
    case 2: return IMAGE_TIFF_CCITT_1D;
    case 4: return IMAGE_TIFF_GROUP4;
    default: return IMAGE_TIFF;
    }
}

const char* Tiff_Class(const TiffInfo& i)
{
    const bool grey = i.photometric == 0 || i.photometric == 1;
    if (grey && i.bitsPerSample == 1) return "Bitmapped";
    if (grey && i.samplesPerPixel == 1) return "Grayscale";
    if (i.photometric == 2 && i.samplesPerPixel == 3) return "RGB";
    if (i.photometric == 3 && i.samplesPerPixel == 1) return "Palette color";
    return "";
}

}  // namespace

int Image_Load_Tiff(const char* fileName, ImageDescriptor* image)
{
    TiffInfo info{};
    const int result = TiffReadInfo(fileName, &info);
    return Load_Wrapped(result, image, info.width, info.height, info.bitsPerPixel,
                        [&] { return TiffLoad(fileName, image); }, Tiff_Type(info.compression));
}

// Options 0 to 4 go through as they are, so uncompressed and PackBits pages
// of grey and colour images can be saved from the table; anything else takes
// Group 4 for a bilevel image and no compression otherwise (Group 4 codes
// only 1-bit images).
int Image_Save_Tiff(const char* fileName, ImageDescriptor* image, int option)
{
    if (option < 0 || option > 4) {
        const bool bilevel = image != nullptr && image->header != nullptr && image->header->biBitCount == 1;
        option = bilevel ? IMAGE_TIFF_GROUP4 : IMAGE_TIFF;
    }
    return TiffSave(fileName, image, option);
}

int Image_Info_Tiff(const char* fileName, char* text)
{
    TiffInfo i{};
    int result = TiffReadInfo(fileName, &i);
    if (result != 0) return result;
    int pages = 0;
    if ((result = TiffPageCount(fileName, &pages, nullptr, 0)) != 0) return result;
    Write_Info(text,
               "File name: %s\nImage width: %d, Image length: %d\nBits per sample: %d\nCompression: %u\nByteOrder: "
               "%x, Samples per pixel: %d\nPhoto interp: %d, Planar config: %d\nVoduve bits per pixel: %d\nPages: "
               "%d\n\nClass: %s",
               fileName, i.width, i.height, i.bitsPerSample, static_cast<unsigned>(i.compression),
               static_cast<unsigned>(i.byteOrder), i.samplesPerPixel, i.photometric, i.planarConfig, i.bitsPerPixel,
               pages, Tiff_Class(i));
    return 0;
}
