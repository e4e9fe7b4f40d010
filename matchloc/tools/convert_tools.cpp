#include "matchloc/tools/convert_tools.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "matchloc/tools/convert_names.h"
#include "platform/format_text.h"
#include "platform/list_files.h"
#include "signal/date_time.h"
#include "wavedata/replacing_file.h"
#include "wavedata/sac_codec.h"
#include "wavedata/sac_file.h"
#include "wavedata/sac_prepare.h"
#include "wavedata/sac_reader_ex.h"
#include "wavedata/sacs_raw.h"
#include "wavedata/seed_reader.h"
#include "wavedata/trace_time.h"
#include "wavedata/wave_trace.h"

namespace {

std::string Day_Folder(const std::string& output, int year, int month, int day)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d/", year, month, day);
    return output + text;
}

std::string Hour_Name(int year, int month, int day, int hour, const SacHeader& h)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d.", year, month, day, hour);
    return text + Sac_Name_Part(h.knetwk) + "." + Sac_Name_Part(h.kstnm) + "." + Sac_Name_Part(h.kcmpnm) + ".sac";
}

bool Make_Folder(const std::string& folder, Convert_Report* report)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec && !std::filesystem::is_directory(folder)) {
        report->messages.push_back(folder + ": cannot create folder: " + ec.message());
        return false;
    }
    return true;
}

// Header and `count` samples as one SAC file, built beside the target and
// moved into place only when complete.
bool Write_Sac_Piece(const std::string& path, const SacHeader& header, const float* samples,
                     std::size_t count, Convert_Report* report)
{
    Replacing_File file(path);
    std::FILE* f = file.Open();
    bool ok = f != nullptr;
    if (ok) {
        unsigned char head[sizeof(SacHeader)];
        Encode_Sac_Header(header, head);
        ok = std::fwrite(head, 1, sizeof head, f) == sizeof head;
        std::vector<unsigned char> bytes(4 * count);
        Encode_Sac_Samples(samples, count, 1.0f, bytes.data());
        ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        ok = ok && file.Commit();
    }
    if (!ok) report->messages.push_back(path + ": cannot write SAC file");
    return ok;
}

bool Ends_With_Sacs(const std::string& name)
{
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == "sacs";
}

std::string Group_Key(const std::string& name)
{
    std::size_t n = name.size() > 4 && name[4] == '_' ? 22 : 17;
    return name.substr(0, std::min(n, name.size()));
}

// True when the container `path` gives back exactly `container`'s records.
bool Read_Back_Equal(const std::string& path, ZQ_WaveDataSAC_Ex& container, std::string* error)
{
    std::vector<SacRecord> back;
    int n = ReadSacsRaw(path, &back, error);
    if (n != container.RawCount()) return false;
    for (int i = 0; i < n; ++i) {
        const SacHeader* h = container.RawHeader(i);
        const float* s = container.RawSamples(i);
        if (!h || back[static_cast<std::size_t>(i)].header.npts != h->npts) return false;
        std::size_t npts = static_cast<std::size_t>(h->npts);
        if (npts > 0 && (!s || std::memcmp(s, back[static_cast<std::size_t>(i)].samples.data(),
                                           npts * sizeof(float)) != 0))
            return false;
    }
    return true;
}

}  // namespace

double Trace_Reference(const ZQ_WaveTrace* trace)
{
    return trace ? trace->GetTraceHeader().TIME_BEGIN : 0.0;
}

Convert_Report Seed_To_SAC(const std::string& folder_in, const std::string& pattern,
                           const std::string& output_in)
{
    Convert_Report report;
    const std::string folder = Folder_Path(folder_in), output = Folder_Path(output_in);
    std::string error;
    std::vector<std::string> names = platform::List_Files(folder, pattern, {}, &error);
    if (!error.empty()) report.messages.push_back(error);
    std::set<std::string> written;
    for (const std::string& name : names) {
        ZQ_WaveDataSeed data;
        if (!Load_Or_Report(data, folder + name, &report.messages)) continue;
        ++report.files_read;
        data.UpdateStations(1);
        data.BuildSacHeaders();
        data.RemoveMean(5, 25, -1);

        for (int i = 0; i < data.GetTraceCount(); ++i) {
            ZQ_WaveTrace* trace = data.GetTrace(i);
            const SacHeader* h = trace ? trace->GetSacHeader() : nullptr;
            const float* samples = data.GetTraceData(i);
            int npts = data.GetTraceSampleCount(i);
            if (!h || !samples || npts < 1000) continue;
            // Each file is named by its own trace's start: traces of one
            // volume may begin on different hours or days.
            const double start = Trace_Reference(trace);
            if (!(start > 0)) {
                report.messages.push_back(folder + name + ": no start time of trace " + std::to_string(i));
                continue;
            }
            DateTimeRec t;
            JD_To_Date(start, &t, 0.0f);
            if (t.minute > 30) JD_To_Date(Date_To_JD(t, 0.0f) + 1.0 / 24.0, &t, 0.0f);
            const std::string day_folder = Day_Folder(output, t.year, t.month, t.day);
            if (!Make_Folder(day_folder, &report)) break;
            SacHeader copy = *h;
            copy.npts = npts;
            Set_Sac_Reference_Time(&copy, start);
            const std::string path = day_folder + Hour_Name(t.year, t.month, t.day, t.hour, copy);
            if (!written.insert(path).second) {
                report.messages.push_back(path + ": written already in this run, trace " +
                                          std::to_string(i) + " of " + folder + name + " passed over");
                continue;
            }
            if (!Write_Sac_Piece(path, copy, samples, static_cast<std::size_t>(npts), &report)) break;
            ++report.files_written;
        }
    }
    report.status = "Seed -> SACs ended!\n";
    return report;
}

Convert_Report SAC_To_SACs(const std::string& folder_in)
{
    Convert_Report report;
    const std::string folder = Folder_Path(folder_in);
    std::string error;
    std::vector<std::string> names = platform::List_Files(folder, "*.sac", {}, &error);
    if (!error.empty()) report.messages.push_back(error);

    // One listing, groups in order of their first name: a failed group is
    // never met again, and a group is never split over two containers.
    std::vector<std::string> keys;
    std::map<std::string, std::vector<std::string>> groups;
    for (const std::string& name : names) {
        if (Ends_With_Sacs(name)) continue;
        std::string key = Group_Key(name);
        auto [it, fresh] = groups.try_emplace(key);
        if (fresh) keys.push_back(key);
        it->second.push_back(name);
    }

    for (const std::string& key : keys) {
        const std::vector<std::string>& group = groups[key];
        const std::string target = folder + key + ".sacs";
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
            report.messages.push_back(target + ": exists already, " + std::to_string(group.size()) +
                                      " SAC files kept");
            continue;
        }
        std::vector<std::string> paths;
        for (const std::string& name : group) paths.push_back(folder + name);
        ZQ_WaveDataSAC_Ex container;
        int n = container.ReadSacFilesRaw(paths);
        report.files_read += n;
        if (n != static_cast<int>(paths.size())) {
            report.messages.push_back(target + ": not every file of the group was read, files kept: " +
                                      container.LastError());
            continue;
        }
        if (container.WriteSacsRaw(target) != 0) {
            report.messages.push_back(target + ": cannot write container, files kept");
            continue;
        }
        std::string back_error;
        if (!Read_Back_Equal(target, container, &back_error)) {
            report.messages.push_back(target + ": container does not read back, files kept " + back_error);
            continue;
        }
        ++report.files_written;
        for (const std::string& path : paths) {
            std::filesystem::remove(path, ec);
            if (ec) report.messages.push_back(path + ": cannot delete: " + ec.message());
        }
    }
    report.status = Format_Text("%d SACs files written\n", report.files_written);
    return report;
}

int Cut_Hour_Pieces(const SacHeader& header, const float* samples, const std::string& output_in,
                    int* last_day, Convert_Report* report)
{
    const std::string output = Folder_Path(output_in);
    const double delta = header.delta;
    const long npts = header.npts;
    if (!samples || !(delta > 0) || npts < 1000) return 0;
    SacHeader copy = header;
    DateTimeRec t;
    t.year = header.nzyear;
    t.month = 1;
    t.day = 1;
    Doy_To_Month_Day(header.nzjday, header.nzyear, &t.month, &t.day);
    t.hour = header.nzhour;
    t.minute = header.nzmin;
    t.second = static_cast<float>(header.nzsec + header.nzmsec * 0.001);
    double time = Date_To_JD(t, 0.0f);
    double span = 3600.0 - (header.nzmin * 60 + header.nzsec + header.nzmsec * 0.001);
    long step = static_cast<long>(span / delta);
    long start = 0;
    int pieces = 0;
    // Each piece is named by its hour; b says where its first sample lies.
    std::int64_t first_us = 0;
    const bool timed = Sac_Start_Us(header, &first_us);
    const double interval = Decimal_Interval(header.delta);
    while (start < npts - 1000) {
        long length = std::min(static_cast<long>((span + 100.0) / delta), npts - start);
        if (length < static_cast<long>(10.0 / delta) || length < 1 || step < 1) break;
        SacHeader label = copy;
        label.b = 0;
        std::int64_t label_us = 0;
        if (timed && Sac_Start_Us(label, &label_us))
            copy.b = static_cast<float>(
                static_cast<double>(first_us + std::llround(static_cast<double>(start) * interval * 1e6) - label_us) *
                1e-6);
        DateTimeRec p;
        JD_To_Date(time, &p, 0.0f);
        int day_key = p.year * 10000 + p.month * 100 + p.day;
        const std::string day_folder = Day_Folder(output, p.year, p.month, p.day);
        if (day_key != *last_day) {
            if (!Make_Folder(day_folder, report)) break;
            *last_day = day_key;
        }
        copy.npts = static_cast<std::int32_t>(length);
        copy.e = static_cast<float>(static_cast<double>(length) * delta + copy.b);
        copy.o = 0.0f;
        if (!Write_Sac_Piece(day_folder + Hour_Name(p.year, p.month, p.day, p.hour, copy),
                             copy, samples + start, static_cast<std::size_t>(length), report))
            break;
        ++pieces;
        start += step;
        time += (span + 0.00001) / 86400.0;
        JD_To_Date(time, &p, 0.0f);
        Set_Sac_Reference_Date(&copy, p);
        span = 3600.0;
        step = static_cast<long>(3600.0 / delta);
    }
    return pieces;
}

Convert_Report DaySAC_To_HourSAC(const std::string& year_folder_in, const std::string& output_in,
                                 int first_doy, int last_doy,
                                 const std::vector<std::string>& stations)
{
    Convert_Report report;
    const std::string year_folder = Folder_Path(year_folder_in), output = Folder_Path(output_in);
    const int year = Year_Of_Folder(year_folder, &report.messages);
    if (year == 0) return report;
    const int days = Is_Leap_Year(year) ? 366 : 365;
    int last_day = 0;
    for (int doy = std::max(first_doy, 1); doy <= std::min(last_doy, days); ++doy) {
        int month = 1, day = 1;
        Doy_To_Month_Day(doy, year, &month, &day);
        const std::string day_folder = Day_Folder(year_folder, year, month, day);
        if (!std::filesystem::is_directory(day_folder)) continue;
        int cut = 0;
        for (const std::string& name : platform::List_Files(day_folder, "*.*")) {
            if (Is_Hour_Channel(name)) continue;
            if (!Name_Has_Station(name, stations)) continue;
            std::optional<SacRecord> record = Read_Sac_Or_Report(day_folder + name, &report.messages);
            if (!record) continue;
            ++report.files_read;
            if (record->header.npts < 1000) continue;
            int pieces = Cut_Hour_Pieces(record->header, record->samples.data(), output, &last_day, &report);
            report.files_written += pieces;
            if (pieces > 0) ++cut;
        }
        report.status += Format_Text("%s: %d SAC files have been comverted to SAC file\n",
                                     day_folder.c_str(), cut);
    }
    report.status += Format_Text("%4d completed\n", year);
    return report;
}
