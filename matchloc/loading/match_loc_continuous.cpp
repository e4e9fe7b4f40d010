// Continuous-data loading for one scan window (files found by name patterns
// built from the window's date and the template stations) and the pairing of
// template channels with continuous traces.
#include "matchloc/match_loc.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <typeinfo>

#include "matchloc/loading/added_traces.h"
#include "matchloc/output/log_lines.h"
#include "matchloc/loading/non_finite_samples.h"
#include "matchloc/loading/window_channels.h"
#include "matchloc/loading/window_pieces.h"
#include "matchloc/run/scan_range.h"
#include "platform/list_files.h"
#include "platform/regular_file.h"
#include "signal/date_time.h"
#include "signal/paths.h"
#include "wavedata/align_start_time.h"
#include "wavedata/file_name_part.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/sample_grid.h"
#include "wavedata/seed_reader.h"
#include "wavedata/trace_time.h"

namespace {

enum class File_Kind { sacs, sac, seed };

File_Kind Kind_Of(const std::string& name)
{
    if (Ends_With_NoCase(name, "SACS")) return File_Kind::sacs;
    if (Ends_With_NoCase(name, "SAC")) return File_Kind::sac;
    return File_Kind::seed;
}

std::unique_ptr<ZQ_WaveData> Make_Container(File_Kind kind)
{
    switch (kind) {
    case File_Kind::sacs: return std::make_unique<ZQ_WaveDataSAC_Ex>();
    case File_Kind::sac: return std::make_unique<ZQ_WaveDataSAC>();
    case File_Kind::seed: break;
    }
    return std::make_unique<ZQ_WaveDataSeed>();
}

// True when `data` has the reader `kind` needs.
bool Reads(ZQ_WaveData& data, File_Kind kind)
{
    switch (kind) {
    case File_Kind::sacs: return typeid(data) == typeid(ZQ_WaveDataSAC_Ex);
    // A SACS container reads SACS files even where SAC files are asked for.
    case File_Kind::sac: return typeid(data) == typeid(ZQ_WaveDataSAC);
    case File_Kind::seed: break;
    }
    return dynamic_cast<ZQ_WaveDataSeed*>(&data) != nullptr;
}

// Files over the window only (SEED times are UTC, the window's `zone` hours
// ahead); of a SACS file only the part of each record the window holds.
bool Load(ZQ_WaveData& data, File_Kind kind, const std::string& path, int clear, double t, float length, float zone)
{
    if (kind == File_Kind::seed) return data.LoadTimeWindow(path, clear, t - zone / 24.0, length) > 0;
    return data.LoadTimeWindow(path, clear, t, length) > 0;
}

// Moves the stations and copies the traces of `from` into `to` (a file of
// another kind than the window's container), their unrecorded stretches,
// open ones too, and their bridged ones with them. False when memory runs out.
bool Take_Traces(ZQ_WaveData& from, ZQ_WaveData& to)
{
    for (auto& st : from.GetStationList()) to.AddStation(std::move(st));
    from.GetStationList().clear();
    for (int i = 0; i < from.GetTraceCount(); ++i) {
        const ZQ_WaveTrace& src = *from.GetTrace(i);
        const int n = src.GetSampleCount();
        auto copy = std::make_unique<ZQ_WaveTrace>(n);
        if (copy->GetSampleCount() != n) return false;
        if (n > 0) std::memcpy(copy->GetData(), src.GetData(), sizeof(float) * static_cast<std::size_t>(n));
        copy->GetTraceHeader() = src.GetTraceHeader();
        if (src.GetSacHeader()) copy->SetSacHeader(src.GetSacHeader());
        copy->SetStation(src.GetStation());
        copy->SetUnrecorded(src.Unrecorded());
        for (const auto& o : src.Open()) copy->Mark_Open(o.span, o.missing);
        for (const auto& b : src.Bridged()) copy->Mark_Bridged(b.span, b.missing);
        copy->Set_Native(src.Native());
        to.AddTrace(std::move(copy));
    }
    return true;
}

// Loads one file into the window's container, made for the file's kind
// while it holds no trace. False with *why when the file fails; true with
// *lost saying what the window lost of a damaged file that is read in part.
bool Load_Into(std::unique_ptr<ZQ_WaveData>& data, File_Kind kind, const std::string& path, double t, float length,
               float zone, std::string* why, std::vector<std::string>* lost)
{
    if (data && data->GetTraceCount() > 0 && Reads(*data, kind)) {
        const bool ok = Load(*data, kind, path, 0, t, length, zone);
        if (!ok) *why = data->LastError();
        *lost = data->LastDamage();
        return ok;
    }
    auto fresh = Make_Container(kind);
    if (!Load(*fresh, kind, path, 1, t, length, zone)) {
        *why = fresh->LastError();
        if (!data) data = std::move(fresh);
        return false;
    }
    *lost = fresh->LastDamage();
    if (!data || data->GetTraceCount() == 0) {
        data = std::move(fresh);
    } else if (!Take_Traces(*fresh, *data)) {
        *why = path + ": no memory for its traces";
        return false;
    }
    return true;
}

// A file of a period after the window's own gives what it holds from this
// long before its period on (or from the window's start): a file cut at
// its records may begin that early (a record of 512 bytes at one sample a
// second spans minutes).
constexpr double kEarly_Before_Period = 900.0;

// A trace of a file of a period after the window's own, read from before
// its period: the samples it lacks in front of its first one up to the
// period's start (`period_us`) are for the files of the window's own
// periods to give, not a stretch of its own. A file that begins before
// its period gives the samples it holds there; one that begins late keeps
// the stretch it lacks after the period's start.
void Drop_Front_Before(ZQ_WaveTrace& trace, std::int64_t period_us)
{
    const double dt = trace.GetSampleInterval();
    if (trace.Open().empty() || trace.Open().front().span.first != 0 || !(dt > 0)) return;
    const std::int64_t start = Trace_Start_Us(trace);
    const double before = std::round(static_cast<double>(period_us - start) * 1e-6 / dt);
    const int k = static_cast<int>(std::clamp(before, 0.0, static_cast<double>(trace.Open().front().span.second)));
    if (k == 0) return;
    trace.DropLeading(k);
    trace.SetSize(trace.GetSampleCount());  // the buffer too: it stays until the join
    Set_Trace_Start_Us(&trace, start + std::llround(k * dt * 1e6));
    // What is left in front counts the samples it holds.
    const std::vector<ZQ_WaveTrace::Open_Stretch> open = trace.Open();
    const std::vector<ZQ_WaveTrace::Counted_Stretch> bridged = trace.Bridged();
    trace.SetUnrecorded(trace.Unrecorded());
    for (const auto& o : open)
        trace.Mark_Open(o.span, o.span.first == 0 ? o.span.second - o.span.first : o.missing);
    for (const auto& b : bridged) trace.Mark_Bridged(b.span, b.missing);
}

// True when a loader's failure says only that the window asked for holds
// none of the file's samples.
bool Holds_None(const std::string& why) { return why.ends_with("the window holds none of the file's samples"); }

// How far the loaded channels reach, by the visit whose files gave them, in
// the window's time (SEED traces are UTC).
class Channel_Reach {
public:
    // Takes note of `traces`.
    void Add(std::span<ZQ_WaveTrace* const> traces, const std::string& visit, double zone_days)
    {
        for (const ZQ_WaveTrace* each : traces) {
            const ZQ_WaveTrace& trace = *each;
            const SacHeader* h = trace.GetSacHeader();
            // A trace without SAC header is a channel of its own.
            const std::string key = h ? Channel_Identity(*h) : "#" + std::to_string(unnamed_++);
            auto [at, fresh] = visits_[visit].try_emplace(key, Channel_Span{});
            Channel_Span& c = at->second;
            const double start = Trace_Start(trace) + zone_days;
            const double last = Trace_End(trace) + zone_days;
            // Just past the last sample it lacks, bridged ones too.
            int lacks_to = trace.Unrecorded().empty() ? 0 : trace.Unrecorded().back().second;
            if (!trace.Bridged().empty()) lacks_to = std::max(lacks_to, trace.Bridged().back().span.second);
            const double lack_end = lacks_to > 0 ? start + lacks_to * trace.GetSampleInterval() / 86400.0 : -HUGE_VAL;
            if (fresh) c = {start, last, trace.GetSampleInterval() / 2.0 / 86400.0, lack_end};
            c.start = std::min(c.start, start);
            c.end = std::max(c.end, last);
            c.lack_end = std::max(c.lack_end, lack_end);
        }
    }
    // Forgets `channels`, left out of the window after they were read.
    void Forget(const std::vector<Window_Channels::Channel>& channels)
    {
        for (auto& [visit, spans] : visits_)
            for (const auto& c : channels) spans.erase(c.id);
    }
    // The visits of `all` with no channel or with one that ends before
    // `end` by more than half a sample or lacks a sample after `from`: a
    // file that follows may hold it.
    std::set<std::string> Short_Of(double end, double from, const std::set<std::string>& all) const
    {
        return Visits(all, [=](const Channel_Span& c) { return c.end < end - c.half || c.lack_end > from + c.half; });
    }
    // The visits of `all` with no channel or with one that ends before
    // `period` by more than half a sample or lacks a sample after `from`:
    // a file of that period that begins early may hold it.
    std::set<std::string> Lacking_Before(double period, double from, const std::set<std::string>& all) const
    {
        return Visits(all, [=](const Channel_Span& c) { return c.end < period - c.half || c.lack_end > from + c.half; });
    }
    // The visits of `all` with no channel or with one that begins after
    // `start` by more than half a sample.
    std::set<std::string> Late_For(double start, const std::set<std::string>& all) const
    {
        return Visits(all, [start](const Channel_Span& c) { return c.start > start + c.half; });
    }

private:
    struct Channel_Span {
        double start = 0.0;  // Julian date of the first sample
        double end = 0.0;    // Julian date just past the last sample
        double half = 0.0;   // half a sample, days
        double lack_end = -HUGE_VAL;  // Julian date just past the last sample lacked
    };
    template <class Test>
    std::set<std::string> Visits(const std::set<std::string>& all, Test test) const
    {
        std::set<std::string> visits;
        for (const std::string& visit : all) {
            const auto at = visits_.find(visit);
            if (at == visits_.end()) {
                visits.insert(visit);
                continue;
            }
            for (const auto& [key, c] : at->second)
                if (test(c)) visits.insert(visit);
        }
        return visits;
    }
    std::map<std::string, std::map<std::string, Channel_Span>> visits_;
    int unnamed_ = 0;  // traces without SAC header
};

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return std::string(s.substr(first, last - first + 1));
}

// Why `traces` cannot be band-passed fl..fh at their own rates; "" when
// they can.
std::string Band_Pass_Fault_Of(std::span<ZQ_WaveTrace* const> traces, float fl, float fh)
{
    for (const ZQ_WaveTrace* trace : traces) {
        const double interval = trace->GetSampleInterval();
        if (const std::string fault = Band_Pass_Fault(fl, fh, interval); !fault.empty())
            return Format_Text("%s at %g samples per second", fault.c_str(), 1.0 / interval);
    }
    return "";
}

// The log line of a window at `t` (Julian date) that found no data file:
// its start and each folder with the patterns looked for there, or why it
// could not be listed (`unlisted`, by folder).
std::string No_File_Text(double t, const std::vector<std::pair<std::string, std::string>>& looked_for,
                         const std::map<std::string, std::string>& unlisted)
{
    std::string text = "No data file for the window at " + Window_Time_Text(t) + ":";
    std::string folder;
    for (std::size_t i = 0; i < looked_for.size(); ++i) {
        const auto& [in, pattern] = looked_for[i];
        const auto why = unlisted.find(in);
        if (i == 0 || in != folder) {
            text += i == 0 ? " " : "; ";
            text += why != unlisted.end() ? why->second : "none in " + in + " matches " + pattern;
            folder = in;
        } else if (why == unlisted.end()) {
            text += ", " + pattern;
        }
    }
    return text;
}

}  // namespace

std::string Continuous_Date_Pattern(double t, int f_naming_code)
{
    DateTimeRec d;
    JD_To_Date(t + kName_Shift_Days, &d, 0.0f);
    switch (f_naming_code) {
    case 1: return Format_Text("*%04d_%02d_%02d_%02d.", d.year, d.month, d.day, d.hour);
    case 2: return Format_Text("*%04d%02d%02d%02d.", d.year, d.month, d.day, d.hour);
    case 3: return Format_Text("*%04d_%02d_%02d.", d.year, d.month, d.day);
    case 4: return Format_Text("*%04d%02d%02d.", d.year, d.month, d.day);
    case 5: return Format_Text("%04d%02d%02d.", d.year, d.month, d.day);
    default: return {};
    }
}

std::string Continuous_File_Pattern(const std::string& date_pattern, const std::string& f_naming,
                                    const std::string& network, const std::string& station)
{
    if (f_naming.find(".sta", 1) != std::string::npos)
        return date_pattern + File_Name_Part(Trimmed(network)) + "." + File_Name_Part(Trimmed(station)) + "*.*";
    if (f_naming.find(".nt", 1) != std::string::npos)
        return date_pattern + File_Name_Part(Trimmed(network)) + "*.*";
    return date_pattern + "*.*";
}

std::string Continuous_Folder(double t, const std::string& path_cont, const std::string& f_naming)
{
    std::string folder = path_cont;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    if (path_cont.find("byday", 1) == std::string::npos || f_naming.find_first_of("/\\", 1) == std::string::npos)
        return folder;
    DateTimeRec d;
    JD_To_Date(t + kName_Shift_Days, &d, 0.0f);
    return folder + Format_Text("%04d%02d%02d/", d.year, d.month, d.day);
}

std::string Channel_Key(const SacHeader& h)
{
    return std::string(Sac_Text(h.knetwk)) + std::string(Sac_Text(h.kstnm)) + "_" + std::string(Sac_Text(h.kcmpnm));
}

std::string Channel_Location(const SacHeader& h)
{
    std::string loc = Trimmed(Sac_Text(h.khole));
    return loc.rfind("-12345", 0) == 0 ? std::string() : loc;
}

std::string Renamed_Network(const MatchLocParams& p) { return p.renam_net.substr(0, 7); }

std::unique_ptr<ZQ_WaveData> CMatchLoc::LoadContinuous(double t, const MatchLocParams* p, double past_end,
                                                       double before)
{
    Job_Log log(*this);
    return LoadContinuous(t, p, log, past_end, before);
}

std::unique_ptr<ZQ_WaveData> CMatchLoc::LoadContinuous(double t, const MatchLocParams* p, Log_Sink& log,
                                                       double past_end, double read_before) const
{
    const std::string date = Continuous_Date_Pattern(t, p->f_naming_code);
    std::string folder = Continuous_Folder(t, p->path_cont, p->f_naming);
    log.Log("\nPath of waveform files: %s\n", folder.c_str());
    if (date.empty()) {
        log.Log(" f_naming_code %d names no file pattern\n", p->f_naming_code);
        return nullptr;
    }
    // SAC files are read over t_load seconds; without a positive t_load, over
    // the whole window (a day for daily names, else an hour).
    float length = p->t_load;
    bool length_told = false;
    if (!(length > 0)) length = p->f_naming_code >= 3 ? 86400.0f : 3600.0f;
    // Then past the window's end what its last origins need, and before its
    // start what its first ones need.
    const double past = std::isfinite(past_end) && past_end > 0 ? past_end : 0.0;
    const double end = t + (static_cast<double>(length) + past) / 86400.0;
    const double lead = std::isfinite(read_before) && read_before > 0 ? read_before : 0.0;
    const double start = t - lead / 86400.0;
    const double zone = static_cast<double>(p->tz_seed_fn) / 24.0;

    // One visit per station when the names hold the station, one per network
    // when they hold only the network, else one visit for all. A run that
    // only cuts or reports has no template stations: the stations are those
    // of the files, one visit reads every file of the period. Any other run
    // without template stations (an export with no template) reads nothing.
    const bool every_file = Reads_Every_File(*p);
    const std::string naming = every_file ? std::string() : p->f_naming;
    const bool by_station = naming.find(".sta", 1) != std::string::npos;
    const bool by_network = !by_station && naming.find(".nt", 1) != std::string::npos;
    auto visit_of = [&](const CStationObj& st) {
        return by_station ? Lower(st.network + "." + st.station) : by_network ? Lower(st.network) : std::string();
    };
    const CStationObj any_station;
    std::vector<const CStationObj*> visitors;
    for (const auto& st : stations_) visitors.push_back(st.get());
    if (every_file) visitors.push_back(&any_station);
    std::set<std::string> visits;
    for (const CStationObj* st : visitors) visits.insert(visit_of(*st));
    std::set<std::string> loaded;  // a name can match the patterns of two stations (AB and ABC)
    std::set<std::string> unread;  // files none of whose channels the window's limit left room for
    // A run that cuts or reports keeps channels in the order read; any
    // other keeps its template stations' first.
    std::vector<std::string> template_stations;
    if (!every_file)
        for (const auto& st : stations_) template_stations.push_back(st->station);
    Window_Channels channels(template_stations);
    std::map<std::string, std::string> unlisted;  // folders whose listing failed, with why: said once
    Channel_Reach reach;

    std::unique_ptr<ZQ_WaveData> data;
    bool matched = false;
    // The patterns of the window's own periods, by folder, for the log when
    // no file matched any.
    std::vector<std::pair<std::string, std::string>> looked_for;
    // Data the scan band-passes must hold the filter's band at their own
    // rate: brought to sampl_rate they would seem to, with nothing there.
    const bool band_passed = p->run_flat == 3 && (p->filt_flag & 1);
    // The files of one name period, each giving its part from `from` to
    // `to` (Julian dates); with `only` (periods before or after the window's
    // own) only to those visits.
    // A period after the window's own (`after`) gives what its files hold
    // before its start, but no stretch they lack there.
    const Sample_Grid grid(JD_To_Ms(start) * 1000, std::max(p->sampl_rate, 1));
    // `early` visits read from `from_early` instead of `from`.
    auto load_period = [&](double period, bool first, double from, double to, const std::set<std::string>* only,
                           bool after, const std::set<std::string>* early = nullptr, double from_early = 0.0) {
        const std::string dates = first ? date : Continuous_Date_Pattern(period, p->f_naming_code);
        if (!first) {
            const std::string next = Continuous_Folder(period, p->path_cont, p->f_naming);
            if (next != folder) log.Log("\nPath of waveform files: %s\n", next.c_str());
            folder = next;
        }
        const bool following = only != nullptr;
        std::set<std::string> visited;
        for (const CStationObj* st : visitors) {
            const std::string visit = visit_of(*st);
            if (!visited.insert(visit).second) continue;
            if (only && !only->count(visit)) continue;

            const std::string pattern = Continuous_File_Pattern(dates, naming, st->network, st->station);
            if (!following) looked_for.emplace_back(folder, pattern);
            std::string error;
            // A folder named like a data file is named and skipped as a
            // FIFO is: its channels' hours would go unscanned unseen.
            const std::vector<std::string> names =
                platform::List_Files(folder, pattern, {.skip_folders = false}, &error);
            if (!error.empty()) {
                log.Log(" %s\n", error.c_str());
                // A day folder that is not there is a gap in the data; one that is
                // there but cannot be read, or a missing continuous folder, loses data.
                std::error_code ec;
                const bool day_folder = folder != Continuous_Folder(t, p->path_cont, "");
                if (unlisted.emplace(folder, error).second) {
                    log.Unlisted(error);
                    if (std::filesystem::exists(folder, ec) || !day_folder) log.Skipped(error);
                }
            }
            if (!names.empty() && !following) matched = true;
            for (const std::string& name : names) {
                const std::string path = folder + name;
                if (loaded.count(path) || unread.count(path)) continue;
                const File_Kind kind = Kind_Of(name);
                if (kind == File_Kind::sac && !(p->t_load > 0) && !length_told) {
                    log.Log(" t_load is %.1f: SAC files are read over the window, %.0f s\n",
                            static_cast<double>(p->t_load), static_cast<double>(length));
                    length_told = true;
                }
                log.Log("\tloading %s %s--", name.c_str(), Now_Text(0).c_str());
                const std::vector<const ZQ_WaveTrace*> held = Held_Traces(data.get());
                std::string why = platform::Folder_In_Place_Of_File(path);
                std::vector<std::string> lost;
                const double visit_from = early && early->count(visit) ? from_early : from;
                const auto seconds = static_cast<float>((to - visit_from) * 86400.0);
                if (!why.empty() || !Load_Into(data, kind, path, visit_from, seconds, p->tz_seed_fn, &why, &lost)) {
                    // A file that holds none of the window's samples (it
                    // begins late or ends early) is a gap there, not a
                    // fault, whichever period it is of.
                    if (Holds_None(why)) {
                        log.Log("none of its samples in the window \n");
                        continue;
                    }
                    log.Log("failed! \n");
                    if (!why.empty()) log.Log("\t%s\n", why.c_str());
                    log.Skipped(why.empty() ? path + " not loaded" : why);
                    continue;
                }
                // What the file added, wherever its reader put it.
                const std::vector<ZQ_WaveTrace*> own = Added_Traces(*data, held);
                // A file of channels past the limit is read in part, or left
                // unread when none of its channels fits: a channel is read
                // from all its files or from none. Pieces of channels the
                // window holds add none.
                const Window_Channels::Choice choice = channels.Choose(own);
                const int would_hold = channels.Count() + choice.fresh;
                if (choice.kept.empty()) {
                    Remove_Traces(*data, own);
                    log.Log("left unread: with its %s the window would hold %d, past its limit of %d \n",
                            Counted(static_cast<std::size_t>(choice.fresh), "new channel").c_str(), would_hold,
                            kWindow_Channel_Limit);
                    channels.Take(choice, path);
                    unread.insert(path);
                    continue;
                }
                loaded.insert(path);
                if (choice.refused.empty())
                    log.Log("OK! \n");
                else
                    log.Log("read in part: with its %s the window would hold %d, past its limit of %d; %zu left out: "
                            "%s \n",
                            Counted(static_cast<std::size_t>(choice.fresh), "new channel").c_str(), would_hold,
                            kWindow_Channel_Limit, choice.refused.size(), Named_Few(choice.refused).c_str());
                // Part of what the window reads of the file is lost: the rest
                // is scanned, the run did not see all its data. Each loss
                // counts once in the run, however many windows read it.
                for (const std::string& what : lost) {
                    log.Log("\t%s\n", what.c_str());
                    log.Skipped(what);
                }
                if (band_passed) {
                    if (const std::string fault = Band_Pass_Fault_Of(choice.kept, p->filter_fl, p->filter_fh);
                        !fault.empty()) {
                        Remove_Traces(*data, own);
                        const std::string skipped = Format_Text(
                            "%s not scanned: the band-pass [%f, %f] cannot be designed: %s", path.c_str(),
                            static_cast<double>(p->filter_fl), static_cast<double>(p->filter_fh), fault.c_str());
                        log.Log("\t%s\n", skipped.c_str());
                        log.Skipped(skipped);
                        continue;
                    }
                }
                Remove_Traces(*data, choice.left_out);
                if (!choice.evicted.empty()) {
                    Remove_Traces(*data, Traces_Of(*data, choice.evicted));
                    reach.Forget(choice.evicted);
                    log.Log("\tfor channels of template stations the window leaves out %s it read before: %s\n",
                            Counted(choice.evicted.size(), "channel").c_str(), Named_Few(choice.evicted).c_str());
                }
                const bool was_below = channels.Count() < kWindow_Channel_Limit;
                channels.Take(choice, path);
                if (const long long bad = Fill_Non_Finite(choice.kept))
                    log.Log("\t%s: %lld samples not finite, taken as missing\n", name.c_str(), bad);
                if (after) {
                    const std::int64_t period_us = JD_To_Ms(period - (kind == File_Kind::seed ? zone : 0.0)) * 1000;
                    for (ZQ_WaveTrace* trace : choice.kept) Drop_Front_Before(*trace, period_us);
                }
                reach.Add(choice.kept, visit, kind == File_Kind::seed ? zone : 0.0);
                // Each file's samples onto the window's sample grid, once.
                if (p->sampl_rate > 0)
                    for (ZQ_WaveTrace* trace : choice.kept) {
                        const std::int64_t at = Trace_Start_Us(*trace);
                        const double interval = trace->GetSampleInterval();
                        std::int64_t moved = at;
                        if (!grid.Resample(*trace, at, &moved)) continue;
                        if (moved != at) Set_Trace_Start_Us(trace, moved);
                        if (trace->GetSampleInterval() != interval) trace->UpdateStats(false);
                    }
                if (was_below && channels.Count() >= kWindow_Channel_Limit)
                    log.Log("\nMaximum number of trace (%d) reached!\n", channels.Count());
                else
                    log.Log("\nEnd of loading continue waveform\n");
            }
        }
    };
    // Every file whose name period the window overlaps, each giving only
    // its part within the window; then, for channels that end sooner or
    // lack samples after a following period's start, the files of the
    // periods that follow (with what they hold up to 15 minutes before
    // their period: a file may begin early); and for channels
    // that begin later than the window reads before its start, the files of
    // the periods before, up to their end: where they overlap the later
    // files the earlier piece wins, as it does in the window before, so both
    // windows see the same samples there (a file that begins late is filled
    // from the one before). A station without a channel in the window reads
    // both, so one whose files end or begin near the window's ends is seen
    // there as the neighbouring window sees it.
    const std::vector<double> periods = Window_Periods(t, length, p->f_naming_code);
    for (std::size_t period = 0; period < periods.size(); ++period)
        load_period(periods[period], period == 0, start, end, nullptr, false);
    if (data && data->GetTraceCount() > 0) {
        for (const double period : Following_Periods(periods.back(), end, p->f_naming_code)) {
            const std::set<std::string> short_visits = reach.Short_Of(end, period, visits);
            if (short_visits.empty()) break;
            // From before the period only where the window's own files end
            // early or lack samples near their end: a file that begins
            // early may hold them.
            const double from = std::max(start, period - kEarly_Before_Period / 86400.0);
            const std::set<std::string> early = reach.Lacking_Before(period, from, short_visits);
            load_period(period, false, period, end, &short_visits, true, &early, from);
        }
        for (const double period : Earlier_Periods(periods.front(), start, p->f_naming_code)) {
            const std::set<std::string> late_visits = reach.Late_For(start, visits);
            if (late_visits.empty()) break;
            load_period(period, false, start, end, &late_visits, false);
        }
    }
    // One problem for the window, however many files it read in part or
    // left unread.
    if (const Window_Channels::Shortfall out = channels.Left_Out(); out.channels > 0) {
        std::string files;
        if (out.in_part > 0) files = "read " + Counted(static_cast<std::size_t>(out.in_part), "file") + " in part";
        if (out.in_part > 0 && out.unread > 0) files += " and ";
        if (out.unread > 0) files += "left " + Counted(static_cast<std::size_t>(out.unread), "file") + " unread";
        // Put together whole: it may pass the 159 characters of a formatted text.
        const std::string why = "the window at " + Window_Time_Text(t) + " " + files + " (" +
                                Counted(static_cast<std::size_t>(out.channels), "channel") + " left out): " +
                                (out.in_part + out.unread == 1 ? "its" : "their") +
                                " channels would take it past its limit of " + std::to_string(kWindow_Channel_Limit) +
                                " channels";
        log.Log(" %s\n", why.c_str());
        log.Skipped(why);
    }
    if (!matched) {
        if (!looked_for.empty()) log.Log(" %s\n", No_File_Text(t, looked_for, unlisted).c_str());
        return nullptr;
    }
    if (!data) data = std::make_unique<ZQ_WaveData>();

    if (data->GetTraceCount() > 0) {
        // Joined on the sample grid the data start where their axis does;
        // else they are moved to the first instant read.
        const bool on_grid = Join_Window_Pieces(*data, start, end, p->sampl_rate) && p->sampl_rate > 0;
        Align_StartTime(data.get(), p->tz_seed_fn, p->sampl_rate, on_grid ? -1.0 : start);
        const std::string network = Renamed_Network(*p);
        if (!network.empty()) {
            for (int i = 0; i < data->GetTraceCount(); ++i)
                Put_Sac_Field(Ensure_Sac_Header(*data->GetTrace(i)).knetwk, network);
        }
        log.Log("\nVerify_SacHD, OK!\n");
        log.Flush();
    }
    return data;
}

bool Template_Trace_Pairs(const ZQ_WaveTrace& trace, const MatchLocParams& p)
{
    return Template_Trace_Fault(trace, p) == Trace_Fault::none;
}

Trace_Fault Template_Trace_Fault(const ZQ_WaveTrace& trace, const MatchLocParams& p)
{
    const SacHeader* h = trace.GetSacHeader();
    if (!h) return Trace_Fault::no_header;
    if (trace.GetMax() - trace.GetMin() < 1e-9) return Trace_Fault::flat;
    const int chn = p.chn_flag < 1 ? 7 : p.chn_flag;
    const char component = h->kcmpnm[2];
    if ((component == 'E' || component == 'R') && !(chn & 1)) return Trace_Fault::component;
    if ((component == 'N' || component == 'T') && !(chn & 2)) return Trace_Fault::component;
    if (component == 'Z' && !(chn & 4)) return Trace_Fault::component;
    if (!(h->dist <= p.Rmx)) return Trace_Fault::distance;
    const float pick = p.phase == 1 ? h->t1 : h->t2;
    if (!(h->e - pick >= p.t_after)) return Trace_Fault::short_record;
    // A template without amplitude in its window would make every
    // magnitude measured against it infinite.
    return h->user9 > 0 ? Trace_Fault::none : Trace_Fault::no_amplitude;
}

int CMatchLoc::MatchChannels(const ZQ_WaveData* cont, const ZQ_WaveData* templ, const MatchLocParams* p,
                             std::vector<Channel_Pair>* pairs, int* station_count) const
{
    pairs->clear();
    *station_count = 0;
    if (!cont || !templ) return 0;

    // Continuous keys and locations, computed once.
    std::vector<std::string> keys(static_cast<std::size_t>(cont->GetTraceCount()));
    std::vector<std::string> locations(keys.size());
    for (int j = 0; j < cont->GetTraceCount(); ++j) {
        if (const SacHeader* h = cont->GetTrace(j)->GetSacHeader()) {
            keys[static_cast<std::size_t>(j)] = Channel_Key(*h);
            locations[static_cast<std::size_t>(j)] = Channel_Location(*h);
        }
    }

    for (const auto& station : templ->GetStationList()) {
        const std::size_t before = pairs->size();
        for (int k = 0; k < templ->GetTraceCount() && k <= INT16_MAX; ++k) {
            const ZQ_WaveTrace& trace = *templ->GetTrace(k);
            if (trace.GetStation() != station.get() || !Template_Trace_Pairs(trace, *p)) continue;
            const SacHeader* h = trace.GetSacHeader();
            const std::string key = Channel_Key(*h);
            const std::string location = Channel_Location(*h);
            for (std::size_t j = 0; j < keys.size() && j <= INT16_MAX; ++j) {
                if (keys[j] != key) continue;
                if (!location.empty() && !locations[j].empty() && location != locations[j]) continue;
                pairs->push_back({static_cast<std::int16_t>(j), static_cast<std::int16_t>(k), key});
                break;
            }
        }
        if (pairs->size() > before) ++*station_count;
    }
    return static_cast<int>(pairs->size());
}
