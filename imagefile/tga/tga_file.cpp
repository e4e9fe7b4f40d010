#include "imagefile/tga/tga_file.h"

#include <mutex>
#include <utility>

#include "imagefile/core/format_lock.h"
#include "imagefile/tga/tga_codec.h"
#include "imagefile/core/untrusted_input.h"

namespace {

std::unique_lock<std::recursive_mutex> Hold_Tga_Lock()
{
    return std::unique_lock<std::recursive_mutex>(Format_Lock(ImageFormat::tga));
}

// Runs `body` over the named file, opened for reading under the TGA lock.
template <class Body>
int With_Source(const char* fileName, Body&& body)
{
    if (!fileName) return IMG_CANNOT_OPEN;
    auto hold = Hold_Tga_Lock();
    auto io = Open_Source_For_Read(fileName, nullptr, 0);
    if (!io) return IMG_CANNOT_OPEN;
    return Run_Guarded([&] { return body(*io); });
}

}  // namespace

int TgaReadInfo(const char* fileName, TgaInfo* info)
{
    return With_Source(fileName, [&](ImageIO& io) {
        *info = Tga_Read_Layout(io).info;
        return IMG_OK;
    });
}

int TgaReadPalette(const char* fileName, RGBQUAD* palette, int capacity)
{
    return With_Source(fileName, [&](ImageIO& io) { return Tga_Read_Palette(io, Tga_Read_Layout(io), palette, capacity); });
}

int TgaLoad(const char* fileName, ImageDescriptor* image)
{
    const int check = CheckImage8or24(image);
    if (check != IMG_OK) return check;
    return With_Source(fileName, [&](ImageIO& io) { return Tga_Load_From(io, image); });
}

int TgaSave(const char* fileName, ImageDescriptor* image, int rle)
{
    const int check = CheckImage8or24(image);
    if (check != IMG_OK) return check;
    if (Image_Bits(image) != 24) return IMG_BAD_DEPTH;
    if (!fileName) return IMG_CANNOT_CREATE;
    auto hold = Hold_Tga_Lock();
    auto io = Open_Source_For_Write(fileName);
    if (!io) return IMG_CANNOT_CREATE;
    const int result = Run_Guarded([&] { return Tga_Save_To(*io, image, rle); });
    return Finish_Save(std::move(hold), result, fileName, *io, nullptr, nullptr);
}
