#include "imagefile/jpeg_source.h"

#include "imagefile/image_errors.h"
#include "imagefile/image_io.h"
#include "imagefile/jpeg_codec.h"
#include "imagefile/untrusted_input.h"

int Read_Jpeg_Source(const char* name, const void* block, std::size_t size, JpegSource& source,
                     int* detail)
{
    if (!name) {
        if (const int result = Check_Memory_Source(name, block, size); result != IMG_OK) return result;
        source.data = static_cast<const std::uint8_t*>(block);
        source.size = size;
        return 0;
    }
    std::unique_ptr<ImageIO> io = Open_Source_For_Read(name, nullptr, 0);
    if (!io) return IMG_CANNOT_OPEN;
    const std::int64_t length = io->Seek(0, ImageIO::from_end);
    if (length < 0 || io->Seek(0, ImageIO::from_start) != 0) {
        *detail = JPEG_READ_FAILED;
        return IMG_BAD_DATA;
    }
    if (static_cast<std::uint64_t>(length) > kMaxDecodeBytes) return IMG_NO_MEMORY;
    source.owned.resize(static_cast<std::size_t>(length));
    if (!io->Read_All(source.owned.data(), source.owned.size())) {
        *detail = JPEG_READ_FAILED;
        return IMG_BAD_DATA;
    }
    io->Close();
    source.data = source.owned.data();
    source.size = source.owned.size();
    return 0;
}

int& Jpeg_Detail()
{
    static int detail = 0;
    return detail;
}
