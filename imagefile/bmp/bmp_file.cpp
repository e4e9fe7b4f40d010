#include "imagefile/bmp/bmp_file.h"

#include <mutex>
#include <utility>

#include "imagefile/bmp/bmp_codec.h"
#include "imagefile/core/format_lock.h"
#include "imagefile/core/image_io.h"
#include "imagefile/core/untrusted_input.h"

namespace {

std::unique_lock<std::recursive_mutex> Hold_Bmp_Lock()
{
    return std::unique_lock<std::recursive_mutex>(Format_Lock(ImageFormat::bmp));
}

// Loads the pixels, then the colour table from the same source.
int Load(const char* name, const void* block, size_t size, ImageDescriptor* image)
{
    int result = CheckImage1or8or24(image);
    if (result != IMG_OK) return result;
    if ((result = Check_Memory_Source(name, block, size)) != IMG_OK) return result;
    auto hold = Hold_Bmp_Lock();
    auto io = Open_Source_For_Read(name, block, size);
    if (!io) return IMG_CANNOT_OPEN;
    BmpHeader header;
    result = Run_Guarded([&] { return Bmp_Load_From(*io, image, &header); });
    const int capacity = Palette_Capacity(image);
    if (result == IMG_OK && capacity > 0) {
        const int n = Bmp_Read_Palette(*io, header, reinterpret_cast<RGBQUAD*>(image->palette), capacity);
        image->flags &= ~uint32_t{IMG_GRAY_SCALE};
        image->colorCount = n;
        if (IsGrayImage(image)) image->flags |= IMG_GRAY_SCALE;
    }
    io->Close();
    if (result != IMG_OK) return result;
    return SyncDibColorTable(image);
}

int Save(const char* name, ImageDescriptor* image, int rle, void** block, size_t* size)
{
    const int check = CheckImage1or8or24(image);
    if (check != IMG_OK) return check;
    auto hold = Hold_Bmp_Lock();
    auto io = Open_Source_For_Write(name);
    if (!io) return IMG_CANNOT_CREATE;
    const int result = Run_Guarded([&] { return Bmp_Save_To(*io, image, rle); });
    return Finish_Save(std::move(hold), result, name, *io, block, size);
}

}  // namespace

int BmpReadInfo(const char* fileName, BITMAPINFOHEADER* info)
{
    auto hold = Hold_Bmp_Lock();
    auto io = Open_Source_For_Read(fileName, nullptr, 0);
    if (!io) return IMG_CANNOT_OPEN;
    return Run_Guarded([&] {
        *info = Bmp_Read_Header(*io).info;
        return IMG_OK;
    });
}

int BmpReadPalette(const char* fileName, const void* block, size_t blockSize, RGBQUAD* palette, int capacity)
{
    int result = Check_Memory_Source(fileName, block, blockSize);
    if (result != IMG_OK) return result;
    auto hold = Hold_Bmp_Lock();
    auto io = Open_Source_For_Read(fileName, block, blockSize);
    if (!io) return IMG_CANNOT_OPEN;
    return Run_Guarded([&] { return Bmp_Read_Palette(*io, Bmp_Read_Header(*io), palette, capacity); });
}

int BmpLoad(const char* fileName, ImageDescriptor* image)
{
    if (!fileName) return IMG_CANNOT_OPEN;
    return Load(fileName, nullptr, 0, image);
}

int BmpLoadMemory(const void* block, size_t blockSize, ImageDescriptor* image)
{
    return Load(nullptr, block, blockSize, image);
}

int BmpSave(const char* fileName, ImageDescriptor* image, int rle)
{
    if (!fileName) return IMG_CANNOT_CREATE;
    return Save(fileName, image, rle, nullptr, nullptr);
}

int BmpSaveMemory(ImageDescriptor* image, int rle, void** block, size_t* blockSize)
{
    if (!block || !blockSize) return IMG_BAD_ARGUMENT;
    return Save(nullptr, image, rle, block, blockSize);
}
