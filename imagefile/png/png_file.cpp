#include "imagefile/png/png_file.h"

#include <mutex>
#include <utility>

#include "imagefile/core/format_lock.h"
#include "imagefile/png/png_codec.h"
#include "imagefile/core/untrusted_input.h"

namespace {

thread_local int last_detail = 0;  // each thread reads its own operation's

std::unique_lock<std::recursive_mutex> Hold_Png_Lock()
{
    return std::unique_lock<std::recursive_mutex>(Format_Lock(ImageFormat::png));
}

// Runs one operation's body and records its detail code.
template <class Body>
int Run_Png(Body&& body)
{
    int detail = 0;
    const int result = Run_Guarded(body, &detail);
    last_detail = result == IMG_OK || result > 0 ? 0 : detail;
    return result;
}

int Load(const char* name, const void* block, size_t size, ImageDescriptor* image)
{
    int result = CheckImage1or8or24(image);
    if (result != IMG_OK) return result;
    auto io = Open_Source_For_Read(name, block, size);
    if (!io) return IMG_CANNOT_OPEN;
    {
        auto hold = Hold_Png_Lock();
        result = Run_Png([&] { return Png_Load_From(*io, image); });
    }
    io->Close();
    if (result != IMG_OK) return result;
    const int capacity = Palette_Capacity(image);
    if (capacity > 0) {
        const int n = PngReadPalette(name, block, size, reinterpret_cast<RGBQUAD*>(image->palette), capacity);
        if (n < 0) return n;
        image->flags &= ~uint32_t{IMG_GRAY_SCALE};
        image->colorCount = n;
        if (n == 0)
            SetGrayPalette(image);
        else if (IsGrayImage(image))
            image->flags |= IMG_GRAY_SCALE;
    }
    return SyncDibColorTable(image);
}

int Save(const char* name, ImageDescriptor* image, int option, void** block, size_t* size)
{
    const int check = CheckImage1or8or24(image);
    if (check != IMG_OK) return check;
    auto hold = Hold_Png_Lock();
    auto io = Open_Source_For_Write(name);
    if (!io) return IMG_CANNOT_CREATE;
    int result = Run_Png([&] { return Png_Save_To(*io, image, option); });
    if (!name && last_detail == png_idat_write) last_detail = png_zlib_init;
    return Finish_Save(std::move(hold), result, name, *io, block, size);
}

}  // namespace

int PngReadInfo(const char* fileName, PngInfo* info)
{
    auto hold = Hold_Png_Lock();
    auto io = Open_Source_For_Read(fileName, nullptr, 0);
    if (!io) return IMG_CANNOT_OPEN;
    return Run_Png([&] {
        *info = Png_Read_Layout(*io).info;
        return IMG_OK;
    });
}

int PngReadPalette(const char* fileName, const void* block, size_t blockSize, RGBQUAD* palette, int capacity)
{
    auto hold = Hold_Png_Lock();
    auto io = Open_Source_For_Read(fileName, block, blockSize);
    if (!io) return IMG_CANNOT_OPEN;
    return Run_Png([&] { return Png_Read_Palette(*io, Png_Read_Layout(*io), palette, capacity); });
}

int PngLoad(const char* fileName, ImageDescriptor* image)
{
    if (!fileName) return IMG_CANNOT_OPEN;
    return Load(fileName, nullptr, 0, image);
}

int PngLoadMemory(const void* block, size_t blockSize, ImageDescriptor* image)
{
    if (!block) return IMG_CANNOT_OPEN;
    return Load(nullptr, block, blockSize, image);
}

int PngSave(const char* fileName, ImageDescriptor* image, int option)
{
    if (!fileName) return IMG_CANNOT_CREATE;
    return Save(fileName, image, option, nullptr, nullptr);
}

int PngSaveMemory(ImageDescriptor* image, int option, void** block, size_t* blockSize)
{
    if (!block || !blockSize) return IMG_BAD_ARGUMENT;
    return Save(nullptr, image, option, block, blockSize);
}

int PngDetailCode(void) { return last_detail; }
