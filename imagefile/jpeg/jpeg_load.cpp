// Public reading operations of the JPEG format.
#include <algorithm>
#include <mutex>

#include "imagefile/core/codec_error.h"
#include "imagefile/core/format_lock.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/jpeg/jpeg.h"
#include "imagefile/jpeg/jpeg_source.h"
#include "imagefile/jpeg/jpeg_stream.h"
#include "imagefile/core/untrusted_input.h"

namespace {

void Fill_Info(const JpegStream& s, JpegInfo* info)
{
    *info = JpegInfo{};
    info->frameType = static_cast<std::uint32_t>(s.frameType);
    info->width = static_cast<std::uint32_t>(s.width);
    info->height = static_cast<std::uint32_t>(s.height);
    info->components = static_cast<std::uint32_t>(s.components);
    info->precision = static_cast<std::uint32_t>(s.precision);
    for (int i = 0; i < 4; ++i) info->sampling[i] = s.sampling[i];
    info->bitsPerPixel = s.components == 1 ? 8 : 24;
}

// Header pass up to the first scan. Read failures count as a bad header here.
int Read_Info_Worker(JpegSource& source, JpegInfo* info)
{
    int& detail = Jpeg_Detail();
    detail = 0;
    JpegStream s;
    Fill_Info(s, info);
    s.headerOnly = true;
    int rc = Run_Guarded(
        [&] {
            AttachJpegSource(s, source);
            return ParseJpegMarkers(s, nullptr);
        },
        &detail);
    if (rc == IMG_BAD_DATA) return IMG_BAD_JPEG;
    Fill_Info(s, info);
    return rc;
}

int Read_Info(const char* name, const void* block, std::size_t size, JpegInfo* info)
{
    std::lock_guard<std::recursive_mutex> lock(Format_Lock(ImageFormat::jpeg));
    Jpeg_Detail() = 0;
    *info = JpegInfo{};
    Fill_Info(JpegStream{}, info);
    JpegSource source;
    const int rc = Open_Jpeg_Source(name, block, size, source);
    return rc ? rc : Read_Info_Worker(source, info);
}

int Load_Worker(const char* name, const void* block, std::size_t size, ImageDescriptor* image)
{
    const int checked = CheckImage8or24(image);
    if (checked) return checked;
    std::lock_guard<std::recursive_mutex> lock(Format_Lock(ImageFormat::jpeg));
    Jpeg_Detail() = 0;
    JpegSource source;
    const int rc = Open_Jpeg_Source(name, block, size, source);
    return rc ? rc : Jpeg_Load_Source(source, image);
}

}  // namespace

int Jpeg_Load_Source(JpegSource& source, ImageDescriptor* image)
{
    const int checked = CheckImage8or24(image);
    if (checked) return checked;
    std::lock_guard<std::recursive_mutex> lock(Format_Lock(ImageFormat::jpeg));
    JpegInfo info;
    int rc = Read_Info_Worker(source, &info);
    if (rc) return rc;
    JpegStream s;
    JpegOutput out;
    out.channels = Image_Bits(image) / 8;
    out.columns = static_cast<int>(std::min<std::int64_t>(info.width, Area_Width(image)));
    out.rows = static_cast<int>(std::min<std::int64_t>(info.height, Area_Height(image)));
    out.stride = -static_cast<std::ptrdiff_t>(image->rowBytes);
    out.first = Image_Row(image, image->top) + std::ptrdiff_t{image->left} * out.channels;
    int& detail = Jpeg_Detail();
    rc = Run_Guarded(
        [&] {
            AttachJpegSource(s, source);
            return DecodeJpeg(s, out);
        },
        &detail);
    if (rc == 0 && s.detail) detail = s.detail;
    if (rc == 0 && out.channels == 1) SetGrayPalette(image);
    return rc;
}

extern "C" int JpegReadInfo(const char* fileName, JpegInfo* info)
{
    return Read_Info(fileName, nullptr, 0, info);
}

extern "C" int JpegReadInfoMemory(const void* block, std::size_t size, JpegInfo* info)
{
    return Read_Info(nullptr, block, size, info);
}

extern "C" int JpegLoad(const char* fileName, ImageDescriptor* image)
{
    return Load_Worker(fileName, nullptr, 0, image);
}

extern "C" int JpegLoadMemory(const void* block, std::size_t size, ImageDescriptor* image)
{
    return Load_Worker(nullptr, block, size, image);
}

extern "C" int JpegDetailCode(void)
{
    std::lock_guard<std::recursive_mutex> lock(Format_Lock(ImageFormat::jpeg));
    return Jpeg_Detail();
}
