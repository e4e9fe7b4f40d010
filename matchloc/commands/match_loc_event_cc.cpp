// The similarity commands of the job: two events, two files, all pairs of a
// file list into "CC_templates.txt", and the Test Run and Full Run entries.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "matchloc/match_loc.h"
#include "matchloc/scan/scan_threads.h"
#include "matchloc/similarity/cc_matrix.h"
#include "wavedata/replacing_file.h"

namespace {

// Pairs whose blocks are held in memory at once before they are written.
constexpr long long PAIR_BATCH = 4096;

// A corner frequency or a magnitude as "%g".
std::string Number_Text(float f)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
    return buf;
}

std::string Band_Text(const EventCCOptions& options)
{
    return "IIR band " + Number_Text(options.fIIRfL) + ".." + Number_Text(options.fIIRfH) + " Hz";
}

// Both corners 0 turn the filter off.
bool Band_Wanted(const EventCCOptions& options) { return options.fIIRfL != 0.0f || options.fIIRfH != 0.0f; }

// Why the band of the options cannot be designed whatever the data's rate;
// "" when it can, or no filter is asked for.
std::string Band_Error(const EventCCOptions& options)
{
    if (!Band_Wanted(options)) return "";
    if (!(options.fIIRfL > 0.0f))
        return Band_Text(options) + ": fL must lie above 0 (fL and fH both 0 for no filter)";
    if (!(options.fIIRfL < options.fIIRfH)) return Band_Text(options) + ": fL must lie below fH";
    return "";
}

// Reads one event file as raw records, band-passed by the options (whose
// band Band_Error accepted). 1 when read; 0 (the container left empty) when
// it cannot be read, -1 when the band's high corner is not below the
// event's Nyquist frequency; *error then says why, naming the file.
int Load_Event(ZQ_WaveDataSAC_Ex* event, const std::string& path, const EventCCOptions& options,
               std::string* error)
{
    if (event->ReadSacsRaw(path) < 1) {
        *error = event->LastError().empty() ? path + ": holds no record" : event->LastError();
        return 0;
    }
    if (!Band_Wanted(options)) return 1;
    // The filter is designed for the first record's rate.
    const double delta = event->RawHeader(0)->delta;
    const double nyquist = 0.5 / delta;
    // A float interval of 0.01 s puts 50 Hz a hair below its Nyquist
    // frequency; the design cannot take it either.
    if (!(delta > 0.0) || !std::isfinite(nyquist) || !(options.fIIRfH < nyquist * (1.0 - 1e-6))) {
        *error = Band_Text(options) + ": fH must lie below the Nyquist frequency " +
                 Number_Text(static_cast<float>(nyquist)) + " Hz of " + path;
        return -1;
    }
    event->BandPassRaw(options.fIIRfL, options.fIIRfH);
    return 1;
}

int Pair_Threads(int wanted) { return wanted > 0 ? wanted : Default_Thread_Count(); }

}  // namespace

float CMatchLoc::CorrelateEvents(ZQ_WaveDataSAC_Ex* event1, ZQ_WaveDataSAC_Ex* event2, EventCCOptions* options,
                                 std::FILE* report)
{
    if (options->nCompFlags <= 0) options->nCompFlags = 7;
    const std::vector<Event_Channel> none;
    const Event_Pair_CC pair = Compare_Events(event1 ? Event_Channels(*event1) : none,
                                              event2 ? Event_Channels(*event2) : none, *options);
    if (report) std::fputs(Format_Event_Pair(pair).c_str(), report);
    return pair.stations.empty() ? -1.0f : pair.cc_mean_h;
}

float CMatchLoc::CorrelateEventFiles(const std::string& file1, const std::string& file2, EventCCOptions* options,
                                     std::FILE* report, std::string* status)
{
    if (!options) options = &event_cc_options;
    // A band that cannot be designed is refused, never left out silently.
    std::string band = Band_Error(*options);
    auto event1 = std::make_unique<ZQ_WaveDataSAC_Ex>();
    auto event2 = std::make_unique<ZQ_WaveDataSAC_Ex>();
    std::string error1, error2;
    int read1 = 0, read2 = 0;
    if (band.empty()) {
        read1 = Load_Event(event1.get(), file1, *options, &error1);
        read2 = Load_Event(event2.get(), file2, *options, &error2);
        if (read1 < 0 || read2 < 0) band = read1 < 0 ? error1 : error2;
    }
    if (!band.empty()) {
        if (status) *status = band + "; nothing computed";
        return -1.0f;
    }
    if (options->nCompFlags <= 0) options->nCompFlags = 7;
    const Event_Pair_CC pair = Compare_Events(Event_Channels(*event1), Event_Channels(*event2), *options);
    const std::string text = Format_Event_Pair(pair);
    if (report) std::fputs(text.c_str(), report);
    if (status) {
        if (read1 == 0 || read2 == 0)
            *status = read1 == 0 && read2 == 0 ? error1 + "\n" + error2 : read1 == 0 ? error1 : error2;
        else if (pair.stations.empty())
            *status = file1 + " and " + file2 + " share no channel";
        else
            *status = text;
    }
    return pair.stations.empty() ? -1.0f : pair.cc_mean_h;
}

int CMatchLoc::CorrelateAllEvents(const std::string& folder, const std::vector<std::string>& names,
                                  const std::string& report_path, EventCCOptions* options, std::string* status)
{
    std::string note;
    auto fail = [&](const std::string& text) {
        if (status) *status = text;
        return -1;
    };
    if (!options) options = &event_cc_options;
    if (options->nCompFlags <= 0) options->nCompFlags = 7;
    const std::string band = Band_Error(*options);
    if (!band.empty()) return fail(band + "; nothing written");

    Replacing_File out(report_path);
    errno = 0;
    std::FILE* f = out.Open();
    if (!f)
        return fail(report_path + ": cannot be created (" + (errno ? std::strerror(errno) : "not a regular file") +
                    "); nothing written");
    const int count = static_cast<int>(names.size());
    std::fprintf(f, "Cross-Correlation of events waveforms in %s\n", folder.c_str());
    std::fprintf(f, "Number of events=%d, number of refference stations=%d\n", count, options->nNumRefSta);
    std::fprintf(f, "SAC path=\"%s\"\n", folder.c_str());
    for (const std::string& name : names) std::fprintf(f, "%s\n", name.c_str());

    // All events at once; one that cannot be read stays empty, so indices
    // keep matching the names and its pairs share no channel.
    std::vector<std::unique_ptr<ZQ_WaveDataSAC_Ex>> events;
    std::vector<std::vector<Event_Channel>> channels;
    events.reserve(names.size());
    channels.reserve(names.size());
    int loaded = 0;
    for (const std::string& name : names) {
        events.push_back(std::make_unique<ZQ_WaveDataSAC_Ex>());
        std::string error;
        const int read = Load_Event(events.back().get(), Join_Event_Path(folder, name), *options, &error);
        if (read < 0) return fail(error + "; nothing written");
        if (read > 0)
            ++loaded;
        else
            note += "\nSkipped " + error;
        channels.push_back(Event_Channels(*events.back()));
    }

    // Pairs in batches: each block computed on its own, all written in the
    // fixed (i, j) order, so the report is the same for any thread count.
    const long long total = static_cast<long long>(count) * (count - 1) / 2;
    const int threads = Pair_Threads(event_cc_threads);
    const EventCCOptions opts = *options;
    std::vector<std::pair<int, int>> batch;
    std::vector<std::string> blocks;
    int bi = 0, bj = 1;
    bool no_memory = false;
    for (long long start = 0; start < total && !no_memory; start += PAIR_BATCH) {
        batch.clear();
        for (; bi < count - 1 && static_cast<long long>(batch.size()) < PAIR_BATCH;) {
            batch.emplace_back(bi, bj);
            if (++bj == count) bj = ++bi + 1;
        }
        const long long m = static_cast<long long>(batch.size());
        blocks.assign(batch.size(), std::string());
#pragma omp parallel for schedule(dynamic) num_threads(threads)
        for (long long b = 0; b < m; ++b) {
            const auto [i, j] = batch[static_cast<std::size_t>(b)];
            try {
                blocks[static_cast<std::size_t>(b)] = Format_Event_Pair(Compare_Events(
                    channels[static_cast<std::size_t>(i)], channels[static_cast<std::size_t>(j)], opts));
            } catch (const std::bad_alloc&) {
#pragma omp atomic write
                no_memory = true;
            }
        }
        if (no_memory) break;
        for (std::size_t b = 0; b < batch.size(); ++b)
            std::fprintf(f, "Events[%d, %d]\n%s\n", batch[b].first, batch[b].second, blocks[b].c_str());
    }
    events.clear();
    if (no_memory) return fail(report_path + ": no memory for the pair blocks; nothing written");
    if (std::fflush(f) != 0 || std::ferror(f)) return fail(report_path + ": could not be written; nothing written");

    // The matrix is made from the report while the report is still unseen
    // (read through its open descriptor) and put in place first; the report
    // follows. A report and a matrix beside each other are thus of one run.
    const std::string matrix_path = CC_Matrix_Path(report_path);
    const std::string unseen = "/proc/self/fd/" + std::to_string(fileno(f));
    std::error_code ec;
    const bool had_matrix = std::filesystem::exists(std::filesystem::symlink_status(matrix_path, ec));
    std::string matrix_error;
    if (WriteCCMatrix(unseen, matrix_path.c_str(), &matrix_error) <= 0) {
        for (std::size_t at; (at = matrix_error.find(unseen)) != std::string::npos;)
            matrix_error.replace(at, unseen.size(), report_path);
        return fail(matrix_error + "; nothing written");
    }
    if (!out.Commit()) {
        // The report is as it was: the matrix goes back to being its (or,
        // with no report there, to not being there).
        const bool had_report = std::filesystem::is_regular_file(report_path, ec);
        if (had_report ? WriteCCMatrix(report_path, matrix_path.c_str(), &matrix_error) > 0
                       : !had_matrix && std::remove(matrix_path.c_str()) == 0)
            return fail(report_path + ": could not be written; nothing written");
        return fail(report_path + ": could not be written; " + matrix_path + " was written without it");
    }

    const std::string text = report_path + ": " + std::to_string(loaded) + " of " + std::to_string(count) +
                             " events loaded, " + std::to_string(total) + " pairs\n" + matrix_path + ": written";
    if (status) *status = text + note;
    return loaded;
}

std::string CMatchLoc::TestRunEventCC(const std::string& file1, const std::string& file2, float* cc)
{
    std::string status;
    const float r = CorrelateEventFiles(file1, file2, &event_cc_options, nullptr, &status);
    if (cc) *cc = r;
    return status;
}

std::string CMatchLoc::FullRunEventCC(const std::string& templ_folder, const std::string& out_folder,
                                      long long range_from, long long range_to, int* loaded)
{
    if (loaded) *loaded = -1;
    const long long count = range_to - range_from + 1;
    const std::string range = std::to_string(range_from) + ".." + std::to_string(range_to);
    if (count <= 0) return "Range " + range + " selects no event; nothing written";
    const float mag_min = event_cc_options.fMagMin, mag_max = event_cc_options.fMagMax;
    const std::string magnitudes = Number_Text(mag_min) + ".." + Number_Text(mag_max);
    if (!(mag_min <= mag_max)) return "Magnitude " + magnitudes + " selects no event; nothing written";
    const std::string band = Band_Error(event_cc_options);
    if (!band.empty()) return band + "; nothing written";
    std::string error;
    const std::vector<std::string> names = Select_Event_Files(templ_folder, count, mag_min, mag_max, &error);
    if (!error.empty()) return error + "; nothing written";
    if (names.empty())
        return "No event file of " + templ_folder + " passes the magnitude window " + magnitudes + "; nothing written";
    std::string note;
    if (static_cast<long long>(names.size()) < count)
        note = "\nRange " + range + " asks for " + std::to_string(count) + " events; " +
               std::to_string(names.size()) + " event files of " + templ_folder + " pass the magnitude window";
    std::string status;
    const int n = CorrelateAllEvents(templ_folder, names, Join_Event_Path(out_folder, "CC_templates.txt"),
                                     &event_cc_options, &status);
    if (loaded) *loaded = n;
    return status + note;
}

int CMatchLoc::WriteCCMatrix(const std::string& report_path, const char* matrix_path, std::string* error)
{
    return Write_CC_Matrix(report_path, matrix_path, error);
}
