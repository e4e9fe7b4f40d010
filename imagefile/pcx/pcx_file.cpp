#include "imagefile/pcx/pcx_file.h"

#include "imagefile/pcx/pcx_codec.h"
#include "imagefile/core/untrusted_input.h"

// PCX operations take no lock: they share no state.

int PcxReadInfo(const char* fileName, PcxInfo* info)
{
    auto io = Open_Source_For_Read(fileName, nullptr, 0);
    if (!fileName || !io) return IMG_CANNOT_OPEN;
    return Run_Guarded([&] {
        *info = Pcx_Read_Header(*io);
        return IMG_OK;
    });
}

int PcxReadPalette(const char* fileName, RGBQUAD* palette, int capacity)
{
    auto io = Open_Source_For_Read(fileName, nullptr, 0);
    if (!fileName || !io) return IMG_CANNOT_OPEN;
    return Run_Guarded([&] { return Pcx_Read_Palette(*io, Pcx_Read_Header(*io), palette, capacity); });
}

int PcxLoad(const char* fileName, ImageDescriptor* image)
{
    const int check = CheckImage1or8or24(image);
    if (check != IMG_OK) return check;
    auto io = Open_Source_For_Read(fileName, nullptr, 0);
    if (!fileName || !io) return IMG_CANNOT_OPEN;
    return Run_Guarded([&] { return Pcx_Load_From(*io, image); });
}

int PcxSave(const char* fileName, ImageDescriptor* image)
{
    const int check = CheckImage1or8or24(image);
    if (check != IMG_OK) return check;
    if (Image_Bits(image) == 24) return IMG_BAD_DEPTH;
    if (!fileName) return IMG_CANNOT_CREATE;
    auto io = Open_Source_For_Write(fileName);
    if (!io) return IMG_CANNOT_CREATE;
    const int result = Run_Guarded([&] { return Pcx_Save_To(*io, image); });
    return Finish_Save(result, fileName, *io, nullptr, nullptr);
}
