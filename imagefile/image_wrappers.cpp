// The table's wrappers for PCX, GIF, TGA, BMP, PNG, raw and EPS files.
#include "imagefile/bmp/bmp_file.h"
#include "imagefile/gif/gif_file.h"
#include "imagefile/core/image_errors.h"
#include "imagefile/core/image_io.h"
#include "imagefile/image_wrapper.h"
#include "imagefile/pcx/pcx_file.h"
#include "imagefile/png/png_file.h"
#include "imagefile/raw/raw_file.h"
#include "imagefile/tga/tga_file.h"

namespace {

bool File_Exists(const char* fileName) { return fileName && FileIO::Open_Read(fileName) != nullptr; }

}  // namespace

int Image_Load_Pcx(const char* fileName, ImageDescriptor* image)
{
    PcxInfo info{};
    const int result = PcxReadInfo(fileName, &info);
    return Load_Wrapped(result, image, info.width, info.height, info.loadBits,
                        [&] { return PcxLoad(fileName, image); }, IMAGE_PCX);
}

int Image_Load_Gif(const char* fileName, ImageDescriptor* image)
{
    GifInfo info{};
    const int result = GifReadInfo(fileName, &info);
    return Load_Wrapped(result, image, info.width, info.height, info.loadBits,
                        [&] { return GifLoad(fileName, image); }, IMAGE_GIF);
}

int Image_Load_Tga(const char* fileName, ImageDescriptor* image)
{
    TgaInfo info{};
    const int result = TgaReadInfo(fileName, &info);
    return Load_Wrapped(result, image, info.width, info.height, info.loadBits,
                        [&] { return TgaLoad(fileName, image); }, info.imageType == 10 ? IMAGE_TGA_RLE : IMAGE_TGA);
}

int Image_Load_Bmp(const char* fileName, ImageDescriptor* image)
{
    BITMAPINFOHEADER info{};
    const int result = BmpReadInfo(fileName, &info);
    const int bits = info.biBitCount >= 16 ? 24 : info.biBitCount;
    return Load_Wrapped(result, image, info.biWidth, info.biHeight, bits, [&] { return BmpLoad(fileName, image); },
                        info.biCompression == 1 ? IMAGE_BMP_RLE8 : IMAGE_BMP);
}

int Image_Load_Png(const char* fileName, ImageDescriptor* image)
{
    PngInfo info{};
    const int result = PngReadInfo(fileName, &info);
    return Load_Wrapped(result, image, static_cast<int>(info.width), static_cast<int>(info.height), info.loadBits,
                        [&] { return PngLoad(fileName, image); }, IMAGE_PNG);
}

int Image_Load_Bif(const char* fileName, ImageDescriptor* image)
{
    if (!File_Exists(fileName)) return IMG_CANNOT_OPEN;
    const int result = BifLoad(fileName, image);
    if (result == 0) Set_Last_Type(IMAGE_BIF);
    return result;
}

int Image_Save_Pcx(const char* fileName, ImageDescriptor* image, int) { return PcxSave(fileName, image); }

int Image_Save_Gif(const char* fileName, ImageDescriptor* image, int)
{
    return GifSave(fileName, image, GIF_INTERLACED | GIF_LITERAL, -1);
}

int Image_Save_Tga(const char* fileName, ImageDescriptor* image, int option)
{
    return TgaSave(fileName, image, option == IMAGE_TGA_RLE ? 1 : 0);
}

int Image_Save_Bmp(const char* fileName, ImageDescriptor* image, int option)
{
    return BmpSave(fileName, image, option == IMAGE_BMP_RLE8 ? 1 : 0);
}

int Image_Save_Bif(const char* fileName, ImageDescriptor* image, int) { return BifSave(fileName, image); }

int Image_Save_Png(const char* fileName, ImageDescriptor* image, int) { return PngSave(fileName, image, 0); }

int Image_Save_Eps(const char* fileName, ImageDescriptor* image, int) { return EpsSave(fileName, image); }

int Image_Info_Pcx(const char* fileName, char* text)
{
    PcxInfo i{};
    const int result = PcxReadInfo(fileName, &i);
    if (result == 0)
        Write_Info(text,
                   "File name: %s\nImage width: %d, Image length: %d\nPlanes: %d\nBits per pixel: %d\n"
                   "Version: %d, Bytes per line: %d\nPalette interp: %d\nVoduve bits per pixel: %d",
                   fileName, i.width, i.height, i.planes, i.bitsPerPlane, i.version, i.bytesPerLine,
                   i.paletteInterpretation, i.loadBits);
    return result;
}

int Image_Info_Gif(const char* fileName, char* text)
{
    GifInfo i{};
    const int result = GifReadInfo(fileName, &i);
    if (result == 0)
        Write_Info(text,
                   "File name: %s\nImage width: %d, Image length: %d\nBits per pixel: %d, Code size: %u\n"
                   "Interlace flag: %x, GIF version: %d\nTransparent color: %d, Voduve bits per pixel: %d",
                   fileName, i.width, i.height, i.tableBits, static_cast<unsigned>(i.codeSize),
                   static_cast<unsigned>(i.interlaced), i.version, i.transparentIndex, i.loadBits);
    return result;
}

int Image_Info_Tga(const char* fileName, char* text)
{
    TgaInfo i{};
    const int result = TgaReadInfo(fileName, &i);
    if (result == 0)
        Write_Info(text,
                   "File name: %s\nImage width: %d, Image length: %d\nBits per sample: %d\nScreen origin: %d\n"
                   "Image type: %d\nVoduve bits per pixel: %d",
                   fileName, i.width, i.height, i.pixelDepth, i.originBits, i.imageType, i.loadBits);
    return result;
}

int Image_Info_Bmp(const char* fileName, char* text)
{
    BITMAPINFOHEADER i{};
    const int result = BmpReadInfo(fileName, &i);
    if (result == 0)
        Write_Info(text,
                   "File name: %s\nImage width: %ld, Image length: %ld\nPlanes: %d\nBitCount: %d\nHeader size: %ld\n"
                   "Compression: %ld, Image size: %ld\nColors used: %ld, Colors Important: %ld",
                   fileName, long{i.biWidth}, long{i.biHeight}, int{i.biPlanes}, int{i.biBitCount}, long{i.biSize},
                   long{i.biCompression}, long{i.biSizeImage}, long{i.biClrUsed}, long{i.biClrImportant});
    return result;
}

int Image_Info_Png(const char* fileName, char* text)
{
    PngInfo i{};
    const int result = PngReadInfo(fileName, &i);
    if (result == 0)
        Write_Info(text,
                   "File name: %s\nImage width: %d, Image length: %d\nImageId: %d\nColor type: %d, bit depth: %d, "
                   "channels: %d\nInterlace: %d\nVoduve bits per pixel: %d",
                   fileName, static_cast<int>(i.width), static_cast<int>(i.height), i.imageId, i.colorType, i.bitDepth,
                   i.channels, i.interlaced, i.loadBits);
    return result;
}

int Image_Info_Bif(const char* fileName, char* text)
{
    if (!File_Exists(fileName)) return IMG_CANNOT_OPEN;
    Write_Info(text, "No information is available for %s", fileName);
    return 0;
}
