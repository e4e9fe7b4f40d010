#include "wavedata/sac_file.h"
#include "wavedata/writer_messages.h"

#include "wavedata/replacing_file.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

// Samples encoded per write: the file is written in pieces so that no
// buffer of the file's size is needed.
constexpr std::size_t kWriteChunk = 16384;

void Report(const std::string& message, std::string* error)
{
    if (error)
        *error = message;
    else
        Writer_Message(message + "\n");
}

bool Write_Samples(std::FILE* f, const float* samples, std::size_t count, float factor,
                   std::vector<unsigned char>& buffer)
{
    for (std::size_t done = 0; done < count;) {
        std::size_t n = std::min(kWriteChunk, count - done);
        if (samples)
            Encode_Sac_Samples(samples + done, n, factor, buffer.data());
        else
            std::fill_n(buffer.begin(), 4 * n, static_cast<unsigned char>(0));
        if (std::fwrite(buffer.data(), 4, n, f) != n) return false;
        done += n;
    }
    return true;
}

}  // namespace

bool Read_Sac_Header(platform::InputSource& in, SacHeader* out, Sac_Byte_Order* order,
                     std::string* error)
{
    std::int64_t size = in.Size();
    if (size < 0) {
        if (error) *error = in.Path() + ": cannot tell the size of the SAC file";
        return false;
    }
    unsigned char bytes[SAC_HEADER_BYTES] = {};
    std::size_t want = static_cast<std::uint64_t>(size) < SAC_HEADER_BYTES
                           ? static_cast<std::size_t>(size)
                           : static_cast<std::size_t>(SAC_HEADER_BYTES);
    if (!in.Seek(0) || in.Read(bytes, want) != want) {
        if (error) *error = in.Path() + ": cannot read the SAC header";
        return false;
    }
    return Decode_Sac_Header_Checked(bytes, static_cast<std::uint64_t>(size), in.Path(), out, order,
                                     error);
}

std::size_t Read_Sac_Samples(platform::InputSource& in, Sac_Byte_Order order, std::uint64_t first,
                             std::size_t count, float* out)
{
    constexpr std::uint64_t max_first = (std::numeric_limits<std::uint64_t>::max() - SAC_HEADER_BYTES) / 4;
    count = std::min(count, std::numeric_limits<std::size_t>::max() / 4);
    if (count == 0 || first > max_first || !in.Seek(SAC_HEADER_BYTES + 4 * first)) return 0;
    std::size_t got = in.Read(out, 4 * count) / 4;
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    Decode_Sac_Samples(bytes, got, order, out);
    return got;
}

std::optional<SacRecord> Read_Sac(const std::string& path, std::string* error)
{
    if (platform::Is_Network_Path(path)) {
        Report("cannot open " + path + ": SAC files are read from local folders only", error);
        return std::nullopt;
    }
    std::string why;
    std::unique_ptr<platform::InputSource> in = platform::Open_Input(path, &why);
    SacRecord record;
    Sac_Byte_Order order;
    if (!in || !Read_Sac_Header(*in, &record.header, &order, &why)) {
        Report(why, error);
        return std::nullopt;
    }
    // npts is bounded by the file's size, so this allocation is too.
    auto n = static_cast<std::size_t>(record.header.npts);
    record.samples.resize(n);
    if (Read_Sac_Samples(*in, order, 0, n, record.samples.data()) != n) {
        Report(path + ": cannot read the SAC samples" + (in->Error().empty() ? "" : " (" + in->Error() + ")"),
               error);
        return std::nullopt;
    }
    if (record.header.kcmpnm[3] == ' ') record.header.kcmpnm[3] = '\0';
    if (record.header.o < -12340.0f) record.header.o = 0.0f;
    return record;
}

int Write_Sac(const std::string& path, const SacHeader& header, const float* samples, float factor,
              std::string* error)
{
    if (header.npts < 0 || (header.npts > 0 && !samples)) {
        Report("Error in allocating memory for writing " + path, error);
        return -1;
    }
    auto npts = static_cast<std::size_t>(header.npts);
    std::vector<unsigned char> buffer;
    try {
        buffer.resize(4 * std::min(kWriteChunk, std::max<std::size_t>(npts, 1)));
    } catch (const std::bad_alloc&) {
        Report("Error in allocating memory for writing " + path, error);
        return -1;
    }
    // A FIFO or a character device takes the bytes as they come (a FIFO's
    // open waits for its reader); what the name leads to is decided by what
    // the save opened. Anything else is replaced: a failed write leaves the
    // old file, or no file, as it was, and a link keeps leading to what it
    // led to.
    Replacing_File file(path, Replacing_File::Accepts::files_and_streams);
    std::FILE* f = file.Open();
    if (!f) {
        Report("Error in opening file for writing " + path, error);
        return -1;
    }
    auto fail = [&](const char* what) {
        file.Discard();
        Report(std::string("Error in writing SAC ") + what + " for writing " + path, error);
        return -1;
    };
    unsigned char bytes[SAC_HEADER_BYTES];
    Encode_Sac_Header(header, bytes);
    if (std::fwrite(bytes, 1, SAC_HEADER_BYTES, f) != SAC_HEADER_BYTES) return fail("header");
    // An unevenly sampled file (iftype 4) has room for the x values after the
    // samples; they are not known here, so that half is written as zeros.
    bool ok = Write_Samples(f, samples, npts, factor, buffer);
    if (ok && header.iftype == 4) ok = Write_Samples(f, nullptr, npts, factor, buffer);
    if (!ok) return fail("data");
    if (!file.Commit()) {
        Report("Error in writing SAC data for writing " + path, error);
        return -1;
    }
    return 0;
}
