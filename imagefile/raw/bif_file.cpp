#include <algorithm>
#include <cstring>
#include <vector>

#include "imagefile/core/buffered_reader.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/raw/raw_file.h"
#include "imagefile/core/untrusted_input.h"

namespace {

constexpr size_t kBuffer = 65540;

int Check_8_Bits(ImageDescriptor* image)
{
    const int check = CheckImage8or24(image);
    if (check != IMG_OK) return check;
    return Image_Bits(image) == 8 ? IMG_OK : IMG_BAD_DEPTH;
}

}  // namespace

int BifLoad(const char* fileName, ImageDescriptor* image)
{
    const int check = Check_8_Bits(image);
    if (check != IMG_OK) return check;
    auto io = Open_Source_For_Read(fileName, nullptr, 0);
    if (!fileName || !io) return IMG_CANNOT_OPEN;
    const int result = Run_Guarded([&] {
        BufferedReader in(*io, kBuffer);
        const size_t width = size_t(Area_Width(image));
        // A short last row keeps what the file does not hold.
        for (uint32_t y = image->top; y <= image->bottom; ++y)
            if (in.Take(Image_Row(image, y) + image->left, width) < width) break;
        return in.Failed() ? IMG_CANNOT_OPEN : IMG_OK;
    });
    if (result == IMG_OK) SetGrayPalette(image);
    return result;
}

int BifSave(const char* fileName, ImageDescriptor* image)
{
    const int check = Check_8_Bits(image);
    if (check != IMG_OK) return check;
    if (!fileName) return IMG_CANNOT_CREATE;
    auto io = Open_Source_For_Write(fileName);
    if (!io) return IMG_CANNOT_CREATE;
    const int result = Run_Guarded([&] {
        const size_t width = size_t(Area_Width(image));
        std::vector<uint8_t> out;
        out.reserve(kBuffer + width);
        for (uint32_t y = image->top; y <= image->bottom; ++y) {
            const uint8_t* row = Image_Row(image, y) + image->left;
            out.insert(out.end(), row, row + width);
            if (out.size() >= kBuffer) {
                Write_Or_Fail(*io, out.data(), out.size());
                out.clear();
            }
        }
        Write_Or_Fail(*io, out.data(), out.size());
        return IMG_OK;
    });
    return Finish_Save(result, fileName, *io, nullptr, nullptr);
}
