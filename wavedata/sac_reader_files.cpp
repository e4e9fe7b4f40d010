// Many SAC files of one event or data set read as one container: one station
// per run of files of the same station, every header moved to one common
// reference time, and the traces padded to a common start.
#include "wavedata/sac_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "signal/date_time.h"
#include "signal/line_reader.h"
#include "signal/paths.h"
#include "wavedata/header_start.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sac_file.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/trace_time.h"
#include "wavedata/trunc_int.h"

namespace {

constexpr int kMaxFiles = 1200;

struct Read_File {
    SacHeader h;
    SacPrepared p;
    std::unique_ptr<ZQ_WaveTrace> trace;
};

// The whole checked file, or false with `*error` naming it.
bool Read_Whole(const std::string& path, Read_File* out, std::string* error)
{
    ZQ_LineReader reader;
    platform::InputSource* in = reader.Open(path);
    if (!in) {
        *error = reader.Error().empty() ? "cannot open " + path : reader.Error();
        return false;
    }
    Sac_Byte_Order order;
    if (!Read_Sac_Header(*in, &out->h, &order, error)) return false;
    const int n = out->h.npts;
    out->trace = std::make_unique<ZQ_WaveTrace>(n, ZQ_WaveTrace::Unfilled{});
    if (n > 0 && (out->trace->GetSampleCount() != n ||
                  Read_Sac_Samples(*in, order, 0, static_cast<std::size_t>(n), out->trace->GetData()) !=
                      static_cast<std::size_t>(n))) {
        *error = path + ": cannot read the SAC samples";
        return false;
    }
    return true;
}

void Set_Channel(SacHeader* h, const char* channel)
{
    std::memset(h->kcmpnm, 0, sizeof h->kcmpnm);
    std::memcpy(h->kcmpnm, channel, std::strlen(channel));
}

// An undefined channel is guessed from the file name; a third character
// '2' or '1' becomes 'N' or 'E'.
void Guess_Channel(SacHeader* h, const std::string& path)
{
    if (Sac_Text(h->kcmpnm).find("12345") != std::string_view::npos) {
        const std::string name = Path_Title(path, 0);
        static const char* const rules[][3] = {{".r", ".R", "BHR"},  {".t", ".T", "BHT"},
                                               {".z", ".Z", "BHZ"},  {"BHN", "BH2", "BHN"},
                                               {"BHE", "BH1", "BHE"}, {"SHN", "SH2", "SHN"},
                                               {"SHE", "SH1", "SHE"}};
        for (const auto& rule : rules) {
            if (name.find(rule[0]) != std::string::npos || name.find(rule[1]) != std::string::npos) {
                Set_Channel(h, rule[2]);
                break;
            }
        }
    }
    if (h->kcmpnm[2] == '2') h->kcmpnm[2] = 'N';
    if (h->kcmpnm[2] == '1') h->kcmpnm[2] = 'E';
}

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

int ZQ_WaveDataSAC::LoadSacFiles(const std::vector<std::string>& names)
{
    Clear(false);
    last_error_.clear();
    if (!event_info) event_info = std::make_unique<ZQ_EventInfo>();
    *event_info = ZQ_EventInfo{};
    header_.NOTE = "SAC->SEG2";
    header_.TRACE_SORT = "ASCHNNO";
    header_.TIMEUNITS = "time(sec)";
    header_.WAVEUNITS = "??";
    header_.COMMENTS = "SAC->SEG2: by Kiv::Seismogram";

    std::vector<std::unique_ptr<ZQ_WaveTrace>> group;
    auto flush_group = [&] {
        if (group.size() >= 3) AlignTraceGroup(group);
        for (auto& t : group) AddTrace(std::move(t));
        group.clear();
    };

    bool have_t0 = false;
    double t0 = 0;
    DateTimeRec t0_date;
    long long t0_ms = 0;
    std::string previous_key;
    CStationObj* station = nullptr;
    const std::size_t n = std::min<std::size_t>(names.size(), kMaxFiles);
    for (std::size_t i = 0; i < n && !names[i].empty(); ++i) {
        const std::string& path = names[i];
        Read_File f;
        std::string error;
        if (!Read_Whole(path, &f, &error)) {
            last_error_ += (last_error_.empty() ? "" : "\n") + error;
            continue;
        }
        SacHeader& h = f.h;
        f.p = Prepare_Sac_Header(&h);
        Guess_Channel(&h, path);
        // Picks as sample indices from the file's own axis, before the move.
        const int pick[2] = {Sac_Pick_Index(h.t1, h.b, h.delta), Sac_Pick_Index(h.t2, h.b, h.delta)};
        const bool has_pick[2] = {h.t1 > 0, h.t2 > 0};

        if (!have_t0) {
            have_t0 = true;
            t0 = f.p.reference_jd + h.b / 86400.0;
            JD_To_Date(t0, &t0_date, 0.0f);
            t0_ms = std::llround(static_cast<double>(t0_date.second) * 1000.0);
            header_.TIME_SEC_USEC.usec = static_cast<std::int32_t>(t0_ms % 1000 * 1000);
            header_.ACQUISITION_DATE = Format_Text("%04d/%02d/%02d", t0_date.year, t0_date.month, t0_date.day);
            header_.ACQUISITION_TIME =
                Format_Text("%02d:%02d:%02d", t0_date.hour, t0_date.minute, static_cast<int>(t0_ms / 1000));
        }
        // The header moves to T0; b and the time markers keep their instants.
        const double moved = (f.p.reference_jd - t0) * 86400.0;
        h.b = static_cast<float>(moved + h.b);
        Shift_Sac_Markers(&h, moved);
        Set_Sac_Reference_Date(&h, t0_date);

        const std::string key = Lower(std::string(Sac_Text(h.knetwk)) + std::string(Sac_Text(h.kstnm)));
        if (!station || key != previous_key) {
            flush_group();
            auto st = Make_Sac_Station(h, f.p);
            st->elevation = (h.stel > -12340.0f ? h.stel : 0.0f) - (h.stdp > 0 ? h.stdp : 0.0f);
            st->comment = std::string(Sac_Text(h.kevnm));
            st->p_time = has_pick[0] ? h.t1 : 0.0f;
            st->s_time = has_pick[1] ? h.t2 : 0.0f;
            Take_Sac_Calibration(&h, st.get());
            station = AddStation(std::move(st));
            previous_key = key;
        } else {
            Take_Sac_Calibration(&h, nullptr);
        }

        ZQ_WaveTrace& trace = *f.trace;
        Fill_Sac_Trace(&trace, h, f.p, station, t0);
        ZQ_TraceHeader& th = trace.GetTraceHeader();
        const char* kt[2] = {h.kt1, h.kt2};
        for (int k : {PICK_P, PICK_S}) {
            th.PICKUP[k] = pick[k];
            th.NSRATIO[k] = has_pick[k] ? (kt[k][3] == 's' ? 5 : 10) : 0;
        }
        th.LINE_ID = std::string(Sac_Text(h.knetwk)) + std::string(Sac_Text(h.kstnm));
        th.NOTE = Format_Text("SAC: dis=%.2f, az=%.2f, baz=%.2f, gcarc=%.4f", static_cast<double>(h.dist),
                         static_cast<double>(h.az), static_cast<double>(h.baz), static_cast<double>(h.gcarc));
        event_info->longitude = h.evlo;
        event_info->latitude = h.evla;
        event_info->depth = static_cast<float>(-0.001 * th.SOURCE_LOCATION[2]);
        if (h.user0 > -12340.0f) event_info->magnitude = h.user0;
        group.push_back(std::move(f.trace));
    }
    flush_group();

    // Common start: traces that begin later get samples put before their
    // first one, so every trace starts at the earliest b.
    float t_min = 1e6f;
    for (const auto& t : traces_) t_min = std::min(t_min, t->GetSacHeader()->b);
    for (int i = 0; i < GetTraceCount(); ++i) {
        ZQ_WaveTrace& t = *traces_[static_cast<std::size_t>(i)];
        SacHeader& sac = *t.GetSacHeader();
        const int k = Trunc_Int((static_cast<double>(sac.b) - t_min) / sac.delta + 0.01);
        if (k < 1) continue;
        ShiftSamples(k, i, i);
        t.GetTraceHeader().DELAY -= k * t.GetSampleInterval();
        sac.b = t_min;
        sac.e = static_cast<float>(t_min + (t.GetSampleCount() - 1) * t.GetSampleInterval());
    }
    UpdateStats(false);

    DateTimeRec start;
    Header_Start_Date(header_, Start_Usec::Whole, &start);
    event_info->year = static_cast<std::int16_t>(start.year);
    event_info->month = static_cast<std::uint8_t>(start.month);
    event_info->day = static_cast<std::uint8_t>(start.day);
    event_info->hour = static_cast<std::uint8_t>(start.hour);
    event_info->minute = static_cast<std::uint8_t>(start.minute);
    event_info->second = start.second;
    return GetTraceCount();
}
