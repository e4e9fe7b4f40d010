#include "wavedata/sacs_raw.h"
#include "wavedata/writer_messages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "platform/input_source.h"
#include "signal/date_time.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/replacing_file.h"
#include "wavedata/sac_prepare.h"
#include "wavedata/sacs_stream.h"

namespace {

// Puts `text` into an 8-byte header field, terminated, the rest zeroed.
void Set_Field(char (&field)[8], std::string_view text)
{
    std::memset(field, 0, sizeof field);
    if (!text.empty()) std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

std::string_view Piece(std::string_view text, std::size_t pos, std::size_t length)
{
    return pos < text.size() ? text.substr(pos, length) : std::string_view();
}

// Network, station and channel of a correlation trace's name: a 2-character
// network, a station of 3 characters in an 8-character name, 4 in a
// 9-character one and 5 otherwise, then a 3-character channel.
void Set_Names(SacHeader* h, const char* name)
{
    std::string_view text = name ? std::string_view(name) : std::string_view();
    std::size_t station = text.size() == 8 ? 3 : text.size() == 9 ? 4 : 5;
    Set_Field(h->knetwk, Piece(text, 0, 2));
    Set_Field(h->kstnm, Piece(text, 2, station));
    Set_Field(h->kcmpnm, Piece(text, 2 + station, 3));
}

// Opens the local SACS file `path` and reads it by `read`; false after the
// readers' messages when either fails.
template <class Read>
bool Read_Sacs_File(const std::string& path, std::string* error, Read read)
{
    std::string why;
    std::unique_ptr<platform::InputSource> in;
    if (platform::Is_Network_Path(path))
        why = path + ": SACS files are read from local folders only";
    else
        in = platform::Open_Input(path, &why);
    auto fail = [&](const char* format) {
        Sacs_Complain(format, path);
        Writer_Message(why + "\n");
        if (error) *error = why;
        return false;
    };
    if (!in) return fail("Error in opening file for reading %s\n");
    Sacs_Fault fault = read(*in, &why);
    if (fault == Sacs_Fault::data) return fail("Error in reading SAC data for reading %s\n");
    if (fault == Sacs_Fault::header) return fail("Error in reading SAC header for reading %s\n");
    return true;
}

}  // namespace

int ReadSacsRaw(const std::string& path, std::vector<SacRecord>* records, std::string* error)
{
    records->clear();
    auto read = [records](platform::InputSource& in, std::string* why) { return Read_Sacs(in, records, why); };
    return Read_Sacs_File(path, error, read) ? static_cast<int>(records->size()) : 0;
}

int ReadSacsRaw(const std::string& path, const Sacs_Place& place, std::string* error)
{
    int count = 0;
    auto counted = [&](const SacHeader& header) {
        ++count;
        return place(header);
    };
    auto read = [&counted](platform::InputSource& in, std::string* why) { return Read_Sacs_Into(in, counted, why); };
    return Read_Sacs_File(path, error, read) ? count : 0;
}

int WriteSacsRaw(const std::string& path, const std::vector<SacRecord>& records)
{
    std::vector<SacRecordView> views;
    views.reserve(records.size());
    for (const SacRecord& r : records) views.push_back({&r.header, r.samples.data(), r.samples.size()});
    return WriteSacsRaw(path, std::span<const SacRecordView>(views));
}

int WriteSacsRaw(const std::string& path, std::span<const SacRecordView> records)
{
    Replacing_File file(path);
    std::FILE* f = file.Open();
    if (!f) {
        Sacs_Complain("Error in opening file for writing %s\n", path);
        return -1;
    }
    constexpr auto max_count = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    int failed = records.empty() ? -1 : static_cast<int>(std::min(records.size(), max_count));
    if (records.size() > max_count || !Write_Sacs_Count(f, static_cast<std::int32_t>(records.size()))) {
        Sacs_Complain("Error in writing SAC header for writing %s\n", path);
        return failed;
    }
    for (const SacRecordView& r : records) {
        if (!r.header || r.header->npts < 0 || static_cast<std::size_t>(r.header->npts) > r.sample_count) {
            Sacs_Complain("Error in writing SAC data for writing %s\n", path);
            return failed;
        }
        if (!Write_Sacs_Record(f, *r.header, r.samples, 1.0f, path)) return failed;
    }
    return Finish_Sacs(file, path) ? 0 : failed;
}

int Write_SacsBuffers(const std::string& path, const float* const* buffers, const char* const* names,
                      int n, int first, int npts, float dt, double start)
{
    const int failed = n != 0 ? n : -1;
    if (n < 0 || (n > 0 && !(std::isfinite(dt) && dt > 0.0f))) {
        Sacs_Complain("Error in writing SAC header for writing %s\n", path);
        return failed;
    }
    if (n > 0 && (first < 0 || npts < 0 ||
                  (npts > 0 && (!buffers || std::any_of(buffers, buffers + n, [](const float* b) { return !b; }))))) {
        Sacs_Complain("Error in allocating memory for writing %s\n", path);
        return failed;
    }
    Replacing_File file(path);
    std::FILE* f = file.Open();
    if (!f) {
        Sacs_Complain("Error in opening file for writing %s\n", path);
        return failed;
    }
    if (!Write_Sacs_Count(f, n)) {
        Sacs_Complain("Error in writing SAC header for writing %s\n", path);
        return failed;
    }
    SacHeader h;
    for (int i = 0; i < n; ++i) {
        Init_SacHeader(&h, dt, npts, 0.0f);
        Set_Sac_Reference_Time(&h, start);
        Set_Names(&h, names ? names[i] : nullptr);
        const float* samples = npts > 0 ? buffers[i] + first : nullptr;
        if (!Write_Sacs_Record(f, h, samples, 1e6f, path)) return failed;
    }
    return Finish_Sacs(file, path) ? 0 : failed;
}
