#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "imagefile/core/image_rows.h"
#include "imagefile/raw/raw_file.h"
#include "imagefile/core/untrusted_input.h"

namespace {

constexpr size_t kFlush = 65536;

// Colours of the table in use: what the colour space lists.
int Colour_Entries(const ImageDescriptor* image) { return std::min({image->colorCount, Palette_Capacity(image), 256}); }

// Indexed colour with the entries of the table in use.
std::string Indexed_Color_Space(const ImageDescriptor* image)
{
    static const char digits[] = "0123456789abcdef";
    const int entries = Colour_Entries(image);
    std::string text = "[/Indexed /DeviceRGB " + std::to_string(entries - 1) + " <";
    for (int i = 0; i < entries; ++i) {
        const uint8_t* e = image->palette + 4 * i;
        for (int c : {2, 1, 0}) {
            const unsigned v = e[c];
            text += digits[v >> 4];
            text += digits[v & 15];
        }
        text += ' ';
    }
    return text + ">] setcolorspace\r\n";
}

std::string Header(const ImageDescriptor* image, long width, long rows)
{
    const int level = !(image->flags & IMG_GRAY_SCALE) && Colour_Entries(image) > 0 ? 3 : 2;
    char text[1024];
    std::snprintf(text, sizeof text,
                  "%%!PS-Adobe-%d.0 EPSF-%d.0\r\n%%%%BoundingBox: 0 0 %ld %ld\r\n%%%%Creator: Voduve\r\n"
                  "%%%%Title: Image\r\n%%%%EndComments\r\n",
                  level, level, width, rows);
    std::string head = text;
    if (level == 2) {
        std::snprintf(text, sizeof text,
                      "/picstr %ld string def\r\n0 0 translate\r\n%ld %ld scale\r\n%ld %ld 8\r\n[%ld 0 0 -%ld 0 %ld]\r\n"
                      "{currentfile picstr readhexstring pop}\r\nimage\r\n",
                      width, width, rows, width, rows, width, rows, rows);
        return head + text;
    }
    // The five-operand image operator paints grey whatever the colour
    // space: indexed pixels need the dictionary form.
    std::snprintf(text, sizeof text,
                  "/picstr %ld string def\r\n0 0 translate\r\n%ld %ld scale\r\n"
                  "<< /ImageType 1 /Width %ld /Height %ld /BitsPerComponent 8 /Decode [0 255]\r\n"
                  "/ImageMatrix [%ld 0 0 -%ld 0 %ld]\r\n/DataSource {currentfile picstr readhexstring pop} >>\r\n"
                  "image\r\n",
                  width, width, rows, width, rows, width, rows, rows);
    return head + Indexed_Color_Space(image) + text;
}

}  // namespace

int EpsSave(const char* fileName, ImageDescriptor* image)
{
    const int check = CheckImage8or24(image);
    if (check != IMG_OK) return check;
    if (Image_Bits(image) != 8) return IMG_BAD_DEPTH;
    if (!fileName) return IMG_CANNOT_CREATE;
    auto io = Open_Source_For_Write(fileName);
    if (!io) return IMG_CANNOT_CREATE;
    const int result = Run_Guarded([&] {
        static const char digits[] = "0123456789abcdef";
        const long width = long(Area_Width(image));
        const std::string head = Header(image, width, long(Area_Height(image)));
        Write_Or_Fail(*io, head.data(), head.size());
        std::vector<uint8_t> out;
        out.reserve(kFlush + 2 * size_t(width));
        for (uint32_t y = image->top; y <= image->bottom; ++y) {
            const uint8_t* row = Image_Row(image, y) + image->left;
            for (long x = 0; x < width; ++x) out.insert(out.end(), {uint8_t(digits[row[x] >> 4]), uint8_t(digits[row[x] & 15])});
            if (out.size() >= kFlush) {
                Write_Or_Fail(*io, out.data(), out.size());
                out.clear();
            }
        }
        static const char closing[] = "\r\nshowpage\r\n";  // with its zero byte
        out.insert(out.end(), closing, closing + sizeof closing);
        Write_Or_Fail(*io, out.data(), out.size());
        return IMG_OK;
    });
    return Finish_Save(result, fileName, *io, nullptr, nullptr);
}
