// The SACS container reader: a whole SACS file into traces and stations. The
// file is decoded and checked completely before the container changes, so a
// damaged file leaves it as it was.
#include "wavedata/sac_reader_ex.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "signal/date_time.h"
#include "signal/line_reader.h"
#include "signal/paths.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sac_prepare.h"
#include "wavedata/sac_source.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/sac_reader_window.h"
#include "wavedata/sacs_codec.h"
#include "wavedata/trace_time.h"

namespace {

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// True when the unterminated 8-byte field holds `word`.
bool Field_Holds(const char (&field)[8], std::string_view word)
{
    return std::string_view(field, sizeof field).find(word) != std::string_view::npos;
}

// The corrections of a stored header before the common preparation: picks
// without quality get the file's correlation value, stations buried or
// raised by the undefined value get it back.
void Correct_Header(SacHeader* h, float cc)
{
    if (h->kcmpnm[3] == ' ') h->kcmpnm[3] = '\0';
    if (h->o < -12340.0f) h->o = 0.0f;
    if (h->user3 < 0.01f) h->user3 = 10.0f * cc;
    if (h->user4 < 0.01f) h->user4 = 10.0f * cc;
    if (h->stdp < 0) h->stdp = 0.0f;
    if (h->stel > 12000.0f) {
        h->stel -= 12345.0f;
        h->stdp = 0.0f;
    }
    // Every record of a SACS file holds motion: velocity unless it says more.
    if (h->idep <= 5) h->idep = 7;
}

// True when no field of the reference time is undefined.
bool Has_Reference(const SacHeader& h)
{
    for (std::int32_t v : {h.nzyear, h.nzjday, h.nzhour, h.nzmin, h.nzsec, h.nzmsec})
        if (v == SAC_UNDEF_I) return false;
    return true;
}

void Copy_Reference(const SacHeader& from, SacHeader* to)
{
    to->nzyear = from.nzyear;
    to->nzjday = from.nzjday;
    to->nzhour = from.nzhour;
    to->nzmin = from.nzmin;
    to->nzsec = from.nzsec;
    to->nzmsec = from.nzmsec;
}

std::unique_ptr<CStationObj> Make_Station(SacHeader* h, const SacPrepared& p)
{
    auto st = Make_Sac_Station(*h, p);
    st->p_amplitude = 0;  // set by a pick that has a code
    st->comment = "from SACs file";
    Take_Sac_Calibration(h, st.get());
    return st;
}

// The pick amplitudes, codes and qualities a SACS header carries.
void Take_Pick_Details(const SacHeader& h, ZQ_TraceHeader* th, CStationObj* st)
{
    if (h.user7 > -2.0f) {
        th->AMPPICKUP = h.user1;
        st->p_amplitude = h.user1;
        th->pick_code[PICK_P] = static_cast<std::int16_t>(std::clamp(h.user7, -32768.0f, 32767.0f));
        st->pick_code[0] = th->pick_code[PICK_P];
    }
    if (h.user8 > -2.0f) {
        th->s_amplitude = h.user2;
        st->s_amplitude = h.user2;
        th->pick_code[PICK_S] = static_cast<std::int16_t>(std::clamp(h.user8, -32768.0f, 32767.0f));
        st->pick_code[2] = th->pick_code[PICK_S];
    }
    if (h.user3 > 0) {
        th->NSRATIO[PICK_P] = h.user3;
        st->best_p_quality = h.user3;
    }
    if (h.user4 > 0) {
        th->NSRATIO[PICK_S] = h.user4;
        st->best_s_quality = h.user4;
    }
}

void Set_General_Header(ZQ_WaveHeader* g, const std::string& path, const SacPrepared& p)
{
    DateTimeRec t;
    JD_To_Date(p.reference_jd, &t, 0.0f);
    g->NOTE = "SACex: " + Path_Title(path, 0);
    g->TRACE_SORT = "ASCHNNO";
    g->TIMEUNITS = "time(sec)";
    g->WAVEUNITS = p.unit;
    g->COMMENTS = "Created by Korvane";
    g->ACQUISITION_DATE = Format_Text("%04d/%02d/%02d", t.year, t.month, t.day);
    g->ACQUISITION_TIME = Format_Text("%02d:%02d:%06.3f", t.hour, t.minute, static_cast<double>(t.second));
    // The time text carries the milliseconds.
    g->TIME_SEC_USEC.usec = 0;
}

// The new traces [first, end): all at the highest sample rate among them,
// statistics computed, and samples stored a million times too large (a
// range above 1e10) brought back.
void Finish_Traces(ZQ_WaveData& data, int first)
{
    int rate = 0;
    for (int i = first; i < data.GetTraceCount(); ++i) rate = std::max(rate, data.GetTrace(i)->GetSampleRate());
    for (int i = first; i < data.GetTraceCount(); ++i) {
        ZQ_WaveTrace& t = *data.GetTrace(i);
        if (rate > 0 && t.GetSampleRate() != rate) t.Resample(1.0f / static_cast<float>(rate));
        t.UpdateStats(false);
        if (t.GetMax() - t.GetMin() > 1e10) {
            float* s = t.GetData();
            for (int k = 0; k < t.GetSampleCount(); ++k) s[k] *= 1e-6f;
            t.UpdateStats(false);
        }
    }
}

}  // namespace

int ZQ_WaveDataSAC_Ex::LoadFile(const std::string& path, int clear) { return LoadRecords(path, clear, nullptr); }

int ZQ_WaveDataSAC_Ex::LoadTimeWindow(const std::string& path, int clear, double start, float length)
{
    if (!std::isfinite(start) || !std::isfinite(length) || !(length > 0)) {
        last_error_ = path + ": a window of " + std::to_string(length) + " s holds no samples";
        return 0;
    }
    const Sacs_Window window{Window_Start_Us(start), static_cast<double>(length)};
    return LoadRecords(path, clear, &window);
}

int ZQ_WaveDataSAC_Ex::LoadAroundTime(const std::string& path, int clear, double time, float before, float after)
{
    return LoadTimeWindow(path, clear, time - before / 86400.0, before + after);
}

int ZQ_WaveDataSAC_Ex::LoadRecords(const std::string& path, int clear, const Sacs_Window* window)
{
    const float cc = Key_Float(path, "_CC", 0.0f) * 0.01f;
    // Each record's samples (those of the window) are read straight into
    // its trace; a record the window holds nothing of is passed over.
    struct Read_Record {
        SacHeader header;  // corrected and prepared, cut to the window
        SacPrepared prepared;
        std::unique_ptr<ZQ_WaveTrace> trace;
    };
    std::vector<Read_Record> records;
    bool stored_first = false;  // the file's first record holds samples
    int seen = 0;
    {
        ZQ_LineReader reader;
        platform::InputSource* in = reader.Open(path);
        if (!in) {
            last_error_ = reader.Error().empty() ? "cannot open " + path : reader.Error();
            return 0;
        }
        bool ended = false;  // a record without samples ends the read
        SacHeader first{};   // the file's first record as stored
        auto place = [&](const SacHeader& stored) {
            if (seen++ == 0) {
                stored_first = stored.npts >= 1 && stored.delta >= 1e-6f;
                first = stored;
            }
            SacHeader h = stored;
            // A record without a reference time of its own counts b from the
            // first record's, as containers were read before records had
            // their own starts.
            if (!Has_Reference(h) && Has_Reference(first)) Copy_Reference(first, &h);
            Correct_Header(&h, cc);
            ended = ended || h.npts < 1 || h.delta < 1e-6f;
            if (ended) return Sacs_Room{};
            const SacPrepared p = Prepare_Sac_Header(&h);
            const double delta = Decimal_Interval(h.delta);
            Sac_Part part{0, h.npts};
            std::int64_t record_us = 0;
            if (window) {
                if (!Sac_Start_Us(h, &record_us) ||
                    !Window_Part(record_us, delta, h.npts, window->start_us, window->length, &part))
                    return Sacs_Room{};
            }
            Read_Record& r = records.emplace_back(Read_Record{h, p, nullptr});
            if (window) Cut_Sac_Header(&r.header, &r.prepared, record_us, delta, part);
            const auto count = static_cast<int>(part.end - part.first);
            r.trace = std::make_unique<ZQ_WaveTrace>(count, ZQ_WaveTrace::Unfilled{});
            return Sacs_Room{r.trace->GetData(), static_cast<std::uint64_t>(part.first),
                             static_cast<std::size_t>(count)};
        };
        std::string why;
        if (Read_Sacs_Parts_Into(*in, place, &why) != Sacs_Fault::none) {
            last_error_ = why;
            return 0;
        }
    }
    if (!stored_first) {
        last_error_ = path + ": the SACS file holds no SAC record with samples";
        return 0;
    }
    if (records.empty()) {
        last_error_ = path + ": the window holds none of the file's samples";
        return 0;
    }
    if (clear > 0) FreeRaw();

    const int first_new = GetTraceCount();
    std::string previous_key = "null";
    CStationObj* station = nullptr;
    for (std::size_t r = 0; r < records.size(); ++r) {
        SacHeader& h = records[r].header;
        const SacPrepared& p = records[r].prepared;
        if (r == 0) Set_General_Header(&header_, path, p);
        const std::string key = Lower(std::string(Sac_Text(h.knetwk)) + std::string(Sac_Text(h.kstnm)));
        if (key != previous_key || !station) {
            station = AddStation(Make_Station(&h, p));
            previous_key = key;
        }

        // Every record at its own start: its own reference time plus b.
        std::unique_ptr<ZQ_WaveTrace> trace = std::move(records[r].trace);
        Fill_Sac_Trace(trace.get(), h, p, station, p.reference_jd);
        ZQ_TraceHeader& th = trace->GetTraceHeader();
        th.magnitude = Field_Holds(h.kuser0, "mag") ? h.user0 : 0.0;
        Take_Pick_Details(h, &th, station);
        const std::string line_id = Format_Text("%s%s:%s", std::string(Sac_Text(h.knetwk)).c_str(),
                                                std::string(Sac_Text(h.kstnm)).c_str(),
                                                std::string(Sac_Text(h.kcmpnm)).c_str());
        th.LINE_ID = line_id;
        th.NOTE = Sac_Text(h.kevnm).find("12345") != std::string_view::npos ? std::string_view(line_id)
                                                                             : Sac_Text(h.kevnm);
        AddTrace(std::move(trace));
    }
    Finish_Traces(*this, first_new);
    last_error_.clear();
    return 1;
}
