#include "imagefile/gif/gif_file.h"

#include <mutex>
#include <utility>

#include "imagefile/core/format_lock.h"
#include "imagefile/core/image_io.h"
#include "imagefile/gif/gif_codec.h"
#include "imagefile/core/load_palette.h"
#include "imagefile/core/untrusted_input.h"

namespace {

std::unique_lock<std::recursive_mutex> Hold_Gif_Lock()
{
    return std::unique_lock<std::recursive_mutex>(Format_Lock(ImageFormat::gif));
}

int Load(const char* name, const void* block, size_t size, ImageDescriptor* image)
{
    int result = CheckImage1or8or24(image);
    if (result != IMG_OK) return result;
    if (Image_Bits(image) == 24) return IMG_BAD_DEPTH;
    if ((result = Check_Memory_Source(name, block, size)) != IMG_OK) return result;
    auto hold = Hold_Gif_Lock();
    auto io = Open_Source_For_Read(name, block, size);
    if (!io) return IMG_CANNOT_OPEN;
    result = Run_Guarded([&] { return Gif_Load_From(*io, image); });
    if (result != IMG_OK && result != IMG_BAD_DATA) return result;
    // Also after damaged data: the rows decoded get their colours.
    const int entries = Run_Guarded([&] {
        return Gif_Read_Palette(*io, Gif_Read_Layout(*io), reinterpret_cast<RGBQUAD*>(image->palette),
                                Palette_Capacity(image));
    });
    Finish_Load_Palette(image, entries);
    return result;
}

int Save(const char* name, ImageDescriptor* image, int flags, int transparentIndex, void** block, size_t* size)
{
    if ((flags & GIF_TRANSPARENT) && (transparentIndex < 0 || transparentIndex > 255)) return IMG_BAD_TRANSPARENT;
    if ((flags & GIF_SIXTEEN) && image->colorCount > 16) return IMG_BAD_ARGUMENT;
    const int check = CheckImage1or8or24(image);
    if (check != IMG_OK) return check;
    if (Image_Bits(image) == 24) return IMG_BAD_DEPTH;
    if (!(flags & GIF_LITERAL)) return IMG_LZW_NEEDED;
    auto hold = Hold_Gif_Lock();
    auto io = Open_Source_For_Write(name);
    if (!io) return IMG_CANNOT_CREATE;
    const int result = Run_Guarded([&] { return Gif_Save_To(*io, image, flags, transparentIndex); });
    return Finish_Save(std::move(hold), result, name, *io, block, size);
}

}  // namespace

int GifReadInfo(const char* fileName, GifInfo* info)
{
    auto hold = Hold_Gif_Lock();
    auto io = Open_Source_For_Read(fileName, nullptr, 0);
    if (!io) return IMG_CANNOT_OPEN;
    return Run_Guarded([&] {
        *info = Gif_Read_Layout(*io).info;
        return IMG_OK;
    });
}

int GifReadPalette(const char* fileName, const void* block, size_t blockSize, RGBQUAD* palette, int capacity)
{
    const int result = Check_Memory_Source(fileName, block, blockSize);
    if (result != IMG_OK) return result;
    auto hold = Hold_Gif_Lock();
    auto io = Open_Source_For_Read(fileName, block, blockSize);
    if (!io) return IMG_CANNOT_OPEN;
    return Run_Guarded([&] { return Gif_Read_Palette(*io, Gif_Read_Layout(*io), palette, capacity); });
}

int GifLoad(const char* fileName, ImageDescriptor* image)
{
    if (!fileName) return IMG_CANNOT_OPEN;
    return Load(fileName, nullptr, 0, image);
}

int GifLoadMemory(const void* block, size_t blockSize, ImageDescriptor* image)
{
    return Load(nullptr, block, blockSize, image);
}

int GifSave(const char* fileName, ImageDescriptor* image, int flags, int transparentIndex)
{
    if (!fileName) return IMG_CANNOT_CREATE;
    return Save(fileName, image, flags, transparentIndex, nullptr, nullptr);
}

int GifSaveMemory(ImageDescriptor* image, int flags, int transparentIndex, void** block, size_t* blockSize)
{
    if (!block || !blockSize) return IMG_BAD_ARGUMENT;
    return Save(nullptr, image, flags, transparentIndex, block, blockSize);
}
