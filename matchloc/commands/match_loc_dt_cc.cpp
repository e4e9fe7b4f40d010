// CMatchLoc::MakeDtCC and CMatchLoc::CorrelatePairDt: the pair loop of the
// differential-time files.
#include <cstdio>
#include <string>
#include <vector>

#include "matchloc/match_loc.h"
#include "matchloc/scan/scan_threads.h"
#include "matchloc/similarity/dt_pair.h"
#include "wavedata/replacing_file.h"

namespace {

bool Write_Text(std::FILE* f, const std::string& text)
{
    return text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

}  // namespace

int CMatchLoc::CorrelatePairDt(const std::string& path1, const std::string& path2,
                               const std::vector<Dt_Event_Entry>& table, const DtCCOptions* options, std::FILE* dt,
                               int* p_lines, int* s_lines, std::FILE* growclust)
{
    *p_lines = 0;
    *s_lines = 0;
    Dt_Event e1, e2;
    std::string error;
    if (Load_Dt_Event(path1, *options, table, &e1, &error))
        Load_Dt_Event(path2, *options, table, &e2, &error);
    else
        e2.path = path2;
    const Dt_Pair_Result r = Correlate_Dt_Events(e1, e2, *options);
    Log("%s", r.log.c_str());
    if (dt) Write_Text(dt, r.dt);
    if (growclust) Write_Text(growclust, r.growclust);
    *p_lines = r.p_lines;
    *s_lines = r.s_lines;
    return r.status;
}

int CMatchLoc::MakeDtCC(const std::string& folder, const std::vector<std::string>& names,
                        const std::string& event_list, const std::string& output, const DtCCOptions* options,
                        std::string* status)
{
    std::string message;
    auto fail = [&](int result, const std::string& why) {
        if (status) *status = why;
        return result;
    };
    std::vector<Dt_Event_Entry> table;
    if (!Read_Event_Sel(event_list, &table, &message)) return fail(0, "Failured to load event.sel! " + message);
    // Without an entry no event has an identifier, and every pair would be passed over.
    if (table.empty()) return fail(0, "The event list " + event_list + " holds no event");
    const int count = static_cast<int>(names.size());
    if (count == 0) return fail(0, "No event file (*.sacs) in " + folder);

    const DtCCOptions& o = *options;
    int first = 0, last = count - 1;
    if (o.nFirstEvent >= 1 && o.nLastEvent >= 1) {
        if (o.nFirstEvent > o.nLastEvent || o.nLastEvent > count) {
            char text[160];
            std::snprintf(text, sizeof text, "Event range %d..%d does not lie within the %d event files",
                          o.nFirstEvent, o.nLastEvent, count);
            return fail(-1, text);
        }
        first = o.nFirstEvent - 1;
        last = o.nLastEvent - 1;
    }

    Replacing_File dt_file(output);
    Replacing_File gc_file(output + ".growclust.txt");
    std::FILE* dt = dt_file.Open();
    if (!dt) return fail(-1, "Cannot create " + output);
    std::FILE* gc = gc_file.Open();
    if (!gc) return fail(-1, "Cannot create " + output + ".growclust.txt");

    OpenLog(output + ".log");
    Log("Loaded %d events data from %s\n", static_cast<int>(table.size()), event_list.c_str());
    // HypoDD reads every line not starting with '#' as data, so the summary
    // lines go into the log rather than into the dt file.
    Log("!Cross-Correlation of events waveforms in %s\n", folder.c_str());
    Log("!Number of events=%d\n", count);
    Log("!SAC path=\"%s\"\n", folder.c_str());

    // Each event file is read and filtered once, not once per pair.
    const int threads = Default_Thread_Count();
    std::vector<Dt_Event> events(names.size());
    std::vector<std::string> errors(names.size());
#pragma omp parallel for schedule(dynamic) num_threads(threads)
    for (int k = first; k < count; ++k) {
        const auto u = static_cast<std::size_t>(k);
        Load_Dt_Event(folder + names[u], o, table, &events[u], &errors[u]);
    }
    std::string unreadable;
    int unlisted = 0;
    std::string first_unlisted;
    for (int k = first; k < count; ++k) {
        const auto u = static_cast<std::size_t>(k);
        if (events[u].loaded) {
            if (events[u].id == -1 && unlisted++ == 0) first_unlisted = names[u];
            continue;
        }
        Log("%s\n", errors[u].c_str());
        if (unreadable.empty()) unreadable = errors[u];
    }

    int total_p = 0, total_s = 0, pairs_written = 0;
    bool written = true;
    std::vector<Dt_Pair_Result> results;
    for (int i = first; i <= last; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        results.assign(static_cast<std::size_t>(count - i - 1 > 0 ? count - i - 1 : 0), Dt_Pair_Result{});
        // Pairs of one first event run in parallel; each is computed alone,
        // and they are written below in j order.
#pragma omp parallel for schedule(dynamic) num_threads(threads)
        for (int j = i + 1; j < count; ++j)
            results[static_cast<std::size_t>(j - i - 1)] = Correlate_Dt_Events(events[ui], events[static_cast<std::size_t>(j)], o);
        for (int j = i + 1; j < count; ++j) {
            const Dt_Pair_Result& r = results[static_cast<std::size_t>(j - i - 1)];
            Log("Calculate CC for %d:%s and %d:%s", i, names[ui].c_str(), j, names[static_cast<std::size_t>(j)].c_str());
            Log("%s", r.log.c_str());
            if (r.status == -1) break;
            if (r.status == -2) continue;
            written = Write_Text(dt, r.dt) && Write_Text(gc, r.growclust) && written;
            if (!r.dt.empty()) ++pairs_written;
            total_p += r.p_lines;
            total_s += r.s_lines;
            Log("P: %d, S:%d\n", r.p_lines, r.s_lines);
        }
        FlushLog();
    }
    Log("! P-phase pairs selected = %08d \n", total_p);
    Log("! S-phase pairs selected = %08d \n", total_s);
    if (!written || !dt_file.Commit()) {
        CloseLog();
        return fail(-1, "Cannot write " + output);
    }
    if (!gc_file.Commit()) {
        CloseLog();
        return fail(-1, "Cannot write " + output + ".growclust.txt");
    }
    // What left pairs out is said, so a run that wrote little does not pass for a complete one.
    std::string said;
    auto say = [&](const std::string& line) {
        Log("%s\n", line.c_str());
        said += (said.empty() ? "" : "\n") + line;
    };
    if (!unreadable.empty()) say("Unreadable event file(s) skipped: " + unreadable);
    if (unlisted > 0)
        say(std::to_string(unlisted) + " event file(s) have no entry in " + event_list + ", the first: " +
            first_unlisted);
    if (pairs_written == 0) say("No event pair written to " + output);
    CloseLog();
    if (status) *status = said;
    return count;
}
