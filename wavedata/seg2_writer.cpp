#include "wavedata/seg2_writer.h"

#include "platform/format_text.h"
#include "wavedata/replacing_file.h"
#include "wavedata/trunc_int.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

const char* const kSeg2Keywords[31] = {
    "ACQUISITION_DATE", "ACQUISITION_TIME", "INSTRUMENT", "TRACE_SORT", "UNITS",
    "NOTE", "TIMEUNITS", "WAVEUNITS", "COMMENTS", "RCV_NOTE",
    "NUMBER_SOURCES", "NUMBER_RECEIVERS", "ROTATION", "TIME_SEC_USEC", "",
    "CHANNEL_NUMBER", "DELAY", "DESCALING_FACTOR", "LINE_ID", "RECEIVER_LOCATION",
    "SAMPLE_INTERVAL", "SKEW", "SOURCE_LOCATION", "STACK", "PICKUP",
    "AMPPICKUP", "NSRATIO", "NOTE", "DRAW_SIZE_FACTOR", "UNIT",
    "TIME_BEGIN"};

namespace {

void Put_U8(std::string* out, std::uint8_t v) { out->push_back(static_cast<char>(v)); }
void Put_U16(std::string* out, std::uint16_t v)
{
    Put_U8(out, static_cast<std::uint8_t>(v & 0xff));
    Put_U8(out, static_cast<std::uint8_t>(v >> 8));
}
void Put_U32(std::string* out, std::uint32_t v)
{
    Put_U16(out, static_cast<std::uint16_t>(v & 0xffff));
    Put_U16(out, static_cast<std::uint16_t>(v >> 16));
}
void Set_U16(std::string* out, std::size_t at, std::uint16_t v)
{
    (*out)[at] = static_cast<char>(v & 0xff);
    (*out)[at + 1] = static_cast<char>(v >> 8);
}
void Set_U32(std::string* out, std::size_t at, std::uint32_t v)
{
    Set_U16(out, at, static_cast<std::uint16_t>(v & 0xffff));
    Set_U16(out, at + 2, static_cast<std::uint16_t>(v >> 16));
}

std::int16_t Trunc_Int16(float x)
{
    const int v = Trunc_Int(x);
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

void Put_Sample(std::string* out, float x, int format)
{
    if (format == 1) {
        Put_U16(out, static_cast<std::uint16_t>(Trunc_Int16(x)));
    } else if (format == 2) {
        Put_U32(out, static_cast<std::uint32_t>(Trunc_Int(x)));
    } else {
        std::uint32_t bits;
        std::memcpy(&bits, &x, 4);
        Put_U32(out, bits);
    }
}

void Put_File_Strings(std::string* out, const ZQ_WaveHeader& h, bool extended)
{
    auto kv = [&](int k, std::string_view v) {
        Write_Seg2String(out, std::string(kSeg2Keywords[k]) + " " + std::string(v));
    };
    kv(0, h.ACQUISITION_DATE.View());
    kv(1, h.ACQUISITION_TIME.View());
    kv(3, h.TRACE_SORT.View());
    kv(4, h.UNITS.View());
    kv(5, h.NOTE.View());
    if (extended) {
        kv(6, h.TIMEUNITS.View());
        kv(7, h.WAVEUNITS.View());
        kv(8, h.COMMENTS.View());
        kv(9, h.RCV_NOTE.View());
        Write_Seg2String(out, Format_Text("%s %d", kSeg2Keywords[10], h.NUMBER_SOURCES));
        Write_Seg2String(out, Format_Text("%s %d", kSeg2Keywords[11], h.NUMBER_RECEIVERS));
        Write_Seg2String(out, Format_Text("%s %d %d", kSeg2Keywords[12], h.ROTATION[0], h.ROTATION[1]));
        Write_Seg2String(out, Format_Text("%s %d %d", kSeg2Keywords[13], h.TIME_SEC_USEC.sec,
                                          h.TIME_SEC_USEC.usec));
    }
    Put_U16(out, 0);
}

void Put_Trace_Strings(std::string* out, const ZQ_TraceHeader& th, int i, int first, bool extended)
{
    auto w = [&](const std::string& s) { Write_Seg2String(out, s); };
    const char* const* k = kSeg2Keywords;
    w(Format_Text("%s %d", k[15], i));
    w(Format_Text("%s %lf", k[16], first * th.SAMPLE_INTERVAL + th.DELAY));
    w(Format_Text("%s %e", k[17], th.DESCALING_FACTOR));
    w(Format_Text("%s %s", k[18], th.LINE_ID.c_str()));
    w(Format_Text("%s %lf %lf %lf", k[19], th.RECEIVER_LOCATION[0], th.RECEIVER_LOCATION[1],
                  th.RECEIVER_LOCATION[2]));
    w(Format_Text("%s %le", k[20], th.SAMPLE_INTERVAL));
    w(Format_Text("%s %lf", k[21], th.SKEW));
    w(Format_Text("%s %lf %lf %lf", k[22], th.SOURCE_LOCATION[0], th.SOURCE_LOCATION[1],
                  th.SOURCE_LOCATION[2]));
    w(Format_Text("%s %d", k[23], th.STACK));
    if (extended) {
        const std::int64_t p = std::max<std::int64_t>(0, std::int64_t{th.PICKUP[PICK_P]} - first);
        const std::int64_t s = std::max<std::int64_t>(0, std::int64_t{th.PICKUP[PICK_S]} - first);
        w(Format_Text("%s %lld %lld", k[24], static_cast<long long>(p), static_cast<long long>(s)));
        w(Format_Text("%s %lf", k[25], th.AMPPICKUP));
        w(Format_Text("%s %lf", k[26], th.NSRATIO[PICK_P]));
        w(Format_Text("%s %s", k[27], th.NOTE.c_str()));
        w(Format_Text("%s %lf", k[28], th.DRAW_SIZE_FACTOR));
        w(Format_Text("%s %s", k[29], th.UNIT.c_str()));
        w(Format_Text("%s %lf", k[30], th.TIME_BEGIN));
    }
    Put_U16(out, 0);
}

}  // namespace

bool Path_Ends_With_Upper(std::string_view path, std::string_view suffix)
{
    if (path.size() < suffix.size()) return false;
    const std::string_view tail = path.substr(path.size() - suffix.size());
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(tail[i])) != suffix[i]) return false;
    return true;
}

std::size_t Write_Seg2String(std::string* out, std::string_view text)
{
    // The length field is 16 bits; header texts are far shorter.
    if (text.size() > 65000) text = text.substr(0, 65000);
    Put_U16(out, static_cast<std::uint16_t>(2 + text.size() + 1));
    out->append(text);
    Put_U8(out, 0);
    return 2 + text.size() + 1;
}

int Seg2_Bytes_Per_Sample(int format) { return format == 1 ? 2 : 4; }

int Write_Seg2(const std::string& path, ZQ_WaveHeader* header, ZQ_WaveData::Trace_List& traces, int first,
               int count, int format)
{
    if (!header) return 0;
    if (format != 1 && format != 2) format = 4;
    const int ntr = std::max(0, std::min<int>(header->trace_count, static_cast<int>(traces.size())));
    if (ntr > 16383) return 0;  // the pointer subblock size would not fit its 16 bits
    if (count <= 0) first = 0;
    if (first < 0) first = 0;
    const bool extended = Path_Ends_With_Upper(path, "SG2");
    const int bytes = Seg2_Bytes_Per_Sample(format);

    std::string out;
    Put_U16(&out, 0x3A55);
    Put_U16(&out, 1);
    Put_U16(&out, static_cast<std::uint16_t>(ntr * 4));
    Put_U16(&out, static_cast<std::uint16_t>(ntr));
    Put_U8(&out, 1);
    Put_U8(&out, 0);
    Put_U8(&out, 0);
    Put_U8(&out, 1);
    Put_U8(&out, '\n');
    Put_U8(&out, 0);
    out.append(header->descriptor_text, 8);
    Put_U16(&out, static_cast<std::uint16_t>(header->TIME_SEC_USEC.sec & 0xffff));
    Put_U32(&out, static_cast<std::uint32_t>(header->TIME_SEC_USEC.usec));
    Put_U32(&out, 0);
    out.append(static_cast<std::size_t>(ntr) * 4, '\0');
    Put_File_Strings(&out, *header, extended);

    for (int i = 0; i < ntr; ++i) {
        ZQ_WaveTrace* tr = traces[static_cast<std::size_t>(i)].get();
        if (!tr) return 0;
        tr->UpdateStats(false);
        ZQ_TraceHeader& th = tr->GetTraceHeader();
        th.sample_format = static_cast<std::int16_t>(format);
        const int avail = std::max(0, tr->GetSampleCount() - first);
        const int n = count > 0 ? std::min(count, avail) : tr->GetSampleCount();

        const std::size_t start = out.size();
        if (start > 0xffffffffu) return 0;
        Set_U32(&out, 32 + static_cast<std::size_t>(i) * 4, static_cast<std::uint32_t>(start));
        Put_U16(&out, 0x4422);
        Put_U16(&out, 1024);  // provisional, set once the strings are in
        Put_U32(&out, static_cast<std::uint32_t>(static_cast<std::int64_t>(n) * bytes));
        Put_U32(&out, static_cast<std::uint32_t>(n));
        Put_U8(&out, static_cast<std::uint8_t>(format));
        out.append(19, '\0');
        Put_Trace_Strings(&out, th, i, first, extended);
        // The standard wants the descriptor block's size a multiple of 4.
        out.append((4 - (out.size() - start) % 4) % 4, '\0');
        const std::size_t size = out.size() - start;
        if (size > 0xffff) return 0;
        Set_U16(&out, start + 2, static_cast<std::uint16_t>(size));

        const float* x = tr->GetData();
        out.reserve(out.size() + static_cast<std::size_t>(n) * static_cast<std::size_t>(bytes));
        for (int j = 0; j < n; ++j) Put_Sample(&out, x[first + j], format);
    }

    Replacing_File file(path);
    std::FILE* f = file.Open();
    if (!f) return 0;
    if (std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::ferror(f)) return 0;
    return file.Commit() ? 1 : 0;
}
