#include "wavedata/sacs_stream.h"

#include <algorithm>

#include "platform/format_text.h"
#include "wavedata/sac_codec.h"
#include "wavedata/sacs_codec.h"
#include "wavedata/writer_messages.h"

namespace {

// Samples encoded per write: no buffer of a record's size is needed.
constexpr std::size_t kChunk = 4096;

bool Write_Bytes(std::FILE* f, const unsigned char* bytes, std::size_t size)
{
    return std::fwrite(bytes, 1, size, f) == size;
}

bool Write_Header(std::FILE* f, const SacHeader& header)
{
    unsigned char bytes[SAC_HEADER_BYTES];
    Encode_Sac_Header(header, bytes);
    return Write_Bytes(f, bytes, sizeof bytes);
}

}  // namespace

void Sacs_Complain(const char* format, const std::string& path)
{
    Writer_Message(Format_Text(format, path.c_str()));
}

bool Write_Sacs_Samples(std::FILE* f, const float* samples, std::size_t count, float factor)
{
    unsigned char bytes[4 * kChunk];
    for (std::size_t done = 0; done < count;) {
        std::size_t n = std::min(kChunk, count - done);
        if (factor == 1.0f)
            Encode_Sacs_Samples(samples + done, n, bytes);
        else
            Encode_Sac_Samples(samples + done, n, factor, bytes);
        if (!Write_Bytes(f, bytes, 4 * n)) return false;
        done += n;
    }
    return true;
}

bool Write_Sacs_Count(std::FILE* f, std::int32_t count)
{
    unsigned char bytes[SACS_COUNT_BYTES];
    Encode_Sacs_Count(count, bytes);
    return Write_Bytes(f, bytes, sizeof bytes);
}

bool Write_Sacs_Header(std::FILE* f, const SacHeader& h, const std::string& path)
{
    if (Write_Header(f, h)) return true;
    Sacs_Complain("Error in writing SAC header for writing %s\n", path);
    return false;
}

bool Write_Sacs_Record(std::FILE* f, const SacHeader& h, const float* samples, float factor,
                       const std::string& path)
{
    if (!Write_Sacs_Header(f, h, path)) return false;
    if (!Write_Sacs_Samples(f, samples, static_cast<std::size_t>(h.npts), factor)) {
        Sacs_Complain("Error in writing SAC data for writing %s\n", path);
        return false;
    }
    return true;
}

bool Finish_Sacs(Replacing_File& file, const std::string& path)
{
    if (file.Commit()) return true;
    Sacs_Complain("Error in writing SAC data for writing %s\n", path);
    return false;
}

