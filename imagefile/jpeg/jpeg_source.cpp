#include "imagefile/jpeg/jpeg_source.h"

#include <algorithm>
#include <cstring>

#include "imagefile/core/codec_error.h"
#include "imagefile/core/image_errors.h"
#include "imagefile/jpeg/jpeg_codec.h"
#include "imagefile/jpeg/jpeg_stream.h"

int Open_Jpeg_Source(const char* name, const void* block, std::size_t size, JpegSource& source)
{
    if (!name) {
        if (const int result = Check_Memory_Source(name, block, size); result != IMG_OK) return result;
        source.data = static_cast<const std::uint8_t*>(block);
        source.size = size;
        return 0;
    }
    source.file = Open_Source_For_Read(name, nullptr, 0);
    return source.file ? 0 : IMG_CANNOT_OPEN;
}

void AttachJpegSource(JpegStream& s, const JpegSource& source)
{
    s.pos = 0;
    s.io = source.file.get();
    if (!s.io) {
        s.data = source.data;
        s.size = source.size;
        return;
    }
    if (s.io->Seek(0, ImageIO::from_start) != 0) Fail(IMG_BAD_DATA, JPEG_READ_FAILED);
    s.window.clear();
    s.windowBytes = source.window;
    s.data = nullptr;
    s.size = 0;
    s.sourceEnded = false;
}

bool RefillJpegStream(JpegStream& s, std::size_t n)
{
    if (!s.io || s.sourceEnded) return s.size - s.pos >= n;
    const std::size_t kept = s.size - s.pos;
    if (kept && s.pos) std::memmove(s.window.data(), s.data + s.pos, kept);
    s.pos = 0;
    s.size = kept;
    if (s.window.size() < std::max(n, s.windowBytes)) s.window.resize(std::max(n, s.windowBytes));
    s.data = s.window.data();
    while (s.size < n || s.size < s.window.size()) {
        std::size_t got = 0;
        if (!s.io->Read(s.window.data() + s.size, s.window.size() - s.size, &got)) Fail(IMG_BAD_DATA, JPEG_READ_FAILED);
        if (got == 0) {
            s.sourceEnded = true;
            break;
        }
        s.size += got;
    }
    return s.size - s.pos >= n;
}

int& Jpeg_Detail()
{
    static thread_local int detail = 0;  // each thread reads its own operation's
    return detail;
}
