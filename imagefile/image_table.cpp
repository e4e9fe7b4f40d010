#include "imagefile/image_table.h"

#include <algorithm>
#include <atomic>

#include "imagefile/image_wrapper.h"

namespace {

std::atomic<int> last_type{0};

}  // namespace

const ImageFormatEntry Image_Format_Table[IMAGE_FORMAT_COUNT] = {
    {".cb", Image_Load_Tiff, Image_Save_Tiff, Image_Info_Tiff},
    {".ct", Image_Load_Tiff, Image_Save_Tiff, Image_Info_Tiff},
    {".tif", Image_Load_Tiff, Image_Save_Tiff, Image_Info_Tiff},
    {".pcx", Image_Load_Pcx, Image_Save_Pcx, Image_Info_Pcx},
    {".gif", Image_Load_Gif, Image_Save_Gif, Image_Info_Gif},
    {".tga", Image_Load_Tga, Image_Save_Tga, Image_Info_Tga},
    {".bmp", Image_Load_Bmp, Image_Save_Bmp, Image_Info_Bmp},
    {".jpg", Image_Load_Jpeg, Image_Save_Jpeg, Image_Info_Jpeg},
    {".bif", Image_Load_Bif, Image_Save_Bif, Image_Info_Bif},
    {".png", Image_Load_Png, Image_Save_Png, Image_Info_Png},
    {".eps", nullptr, Image_Save_Eps, nullptr},
};

int Image_Last_Type(void) { return last_type; }

void Set_Last_Type(int type) { last_type = type; }

int Image_Realloc(ImageDescriptor* image, int width, int height, int bits)
{
    FreeImage(image);
    const int result = AllocateImage(image, std::max(width, 16), std::max(height, 16), bits);
    if (result != 0) AllocateImage(image, 512, 480, 8);
    return result;
}
