// The table's JPEG row.
#include "imagefile/image_wrapper.h"
#include "imagefile/jpeg/jpeg.h"
#include "imagefile/jpeg/jpeg_codec.h"

int Image_Load_Jpeg(const char* fileName, ImageDescriptor* image)
{
    JpegInfo info{};
    const int result = JpegReadInfo(fileName, &info);
    return Load_Wrapped(result, image, static_cast<int>(info.width), static_cast<int>(info.height),
                        static_cast<int>(info.bitsPerPixel), [&] { return JpegLoad(fileName, image); }, IMAGE_JPEG,
                        kJpegLargestSide);
}

int Image_Save_Jpeg(const char* fileName, ImageDescriptor* image, int option)
{
    return JpegSave(fileName, image, option > 5 ? option : 75, JPEG_OPTIMIZED);
}

int Image_Info_Jpeg(const char* fileName, char* text)
{
    JpegInfo i{};
    const int result = JpegReadInfo(fileName, &i);
    if (result != 0) return result;
    char type[16] = "Unknown";
    if (i.frameType != 0xFFFFFFFFu) std::snprintf(type, sizeof type, "SOF%u", i.frameType);
    // One line per component, for the four the frame record keeps.
    char lines[4 * 32] = "";
    for (uint32_t c = 0, at = 0; c < i.components && c < 4; ++c)
        at += static_cast<uint32_t>(
            std::snprintf(lines + at, sizeof lines - at, "\n\tComp %u:  %x", c + 1, i.sampling[c]));
    Write_Info(text,
               "File name: %s\nFile type: %s\nImage width: %d, Image length: %d\nComponents: %d\nSample precision: "
               "%d\nVoduve bits per pixel: %d\nSampling factors%s",
               fileName, type, static_cast<int>(i.width), static_cast<int>(i.height), static_cast<int>(i.components),
               static_cast<int>(i.precision), static_cast<int>(i.bitsPerPixel), lines);
    return 0;
}
