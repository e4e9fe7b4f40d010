#include "matchloc/tools/convert_tools.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "matchloc/tools/convert_names.h"
#include "matchloc/tools/hour_pieces.h"
#include "matchloc/tools/piece_writer.h"
#include "platform/format_text.h"
#include "signal/date_time.h"
#include "wavedata/sac_codec.h"
#include "wavedata/sac_file.h"
#include "wavedata/sac_prepare.h"
#include "wavedata/sacs_raw.h"
#include "wavedata/seed_reader.h"
#include "wavedata/wave_trace.h"

namespace {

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

// True when the container `path` gives back exactly `records`, headers and
// samples bit for bit.
bool Read_Back_Equal(const std::string& path, const std::vector<SacRecord>& records, std::string* error)
{
    std::vector<SacRecord> back;
    if (ReadSacsRaw(path, &back, error) != static_cast<int>(records.size()) || back.size() != records.size())
        return false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        unsigned char a[sizeof(SacHeader)], b[sizeof(SacHeader)];
        Encode_Sac_Header(records[i].header, a);
        Encode_Sac_Header(back[i].header, b);
        const std::vector<float>& s = records[i].samples;
        const std::vector<float>& t = back[i].samples;
        if (std::memcmp(a, b, sizeof a) != 0 || s.size() != t.size() ||
            (!s.empty() && std::memcmp(s.data(), t.data(), s.size() * sizeof(float)) != 0))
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
    std::vector<std::string> names = List_Regular_Files(folder, pattern, &report.messages, &error);
    if (!error.empty()) report.messages.push_back(error);
    Piece_Writer writer(&report);
    int traces = 0;
    for (const std::string& name : names) {
        ZQ_WaveDataSeed data;
        if (!Load_Or_Report(data, folder + name, &report.messages)) continue;
        ++report.files_read;
        traces += data.GetTraceCount();
        data.UpdateStations(1);
        data.BuildSacHeaders();
        data.RemoveMean(5, 25, -1);

        for (int i = 0; i < data.GetTraceCount(); ++i) {
            ZQ_WaveTrace* trace = data.GetTrace(i);
            const SacHeader* h = trace ? trace->GetSacHeader() : nullptr;
            const float* samples = data.GetTraceData(i);
            int npts = data.GetTraceSampleCount(i);
            if (!h || !samples) continue;
            if (npts < 1000) {
                report.messages.push_back(Format_Text("%s: trace %d has %d samples, fewer than 1000, passed over",
                                                      (folder + name).c_str(), i, npts));
                continue;
            }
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
            SacHeader copy = *h;
            copy.npts = npts;
            Set_Sac_Reference_Time(&copy, start);
            if (!writer.Write(Day_Folder(output, t.year, t.month, t.day),
                              Hour_Name(t.year, t.month, t.day, t.hour, copy), copy, samples,
                              static_cast<std::size_t>(npts)))
                break;
            ++report.files_written;
        }
    }
    report.status = "Seed -> SACs ended!\n" +
                    Format_Text("%d traces of %d Seed files written as %d SAC files; "
                                "%d Seed files and %d traces passed over\n",
                                report.files_written, report.files_read, writer.Files(),
                                static_cast<int>(names.size()) - report.files_read, traces - report.files_written);
    return report;
}

Convert_Report SAC_To_SACs(const std::string& folder_in)
{
    Convert_Report report;
    const std::string folder = Folder_Path(folder_in);
    std::string error;
    std::vector<std::string> names = List_Regular_Files(folder, "*.sac", &report.messages, &error);
    if (!error.empty()) report.messages.push_back(error);

    // One listing, groups in order of their first name: a failed group is
    // never met again, and a group is never split over two containers.
    std::vector<std::string> keys;
    std::map<std::string, std::vector<std::string>> groups;
    int sac_files = 0, removed = 0;
    for (const std::string& name : names) {
        if (Ends_With_Sacs(name)) continue;
        ++sac_files;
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
        // Headers as the files hold them: the container is to say what they said.
        std::vector<std::string> paths;
        std::vector<SacRecord> records;
        std::vector<std::string> unread;
        for (const std::string& name : group) {
            paths.push_back(folder + name);
            std::optional<SacRecord> record = Read_Sac_As_Stored(paths.back(), &unread);
            if (!record) continue;
            // The sources are deleted: one that holds more than its samples
            // (x values, a second component) would lose the rest.
            const std::uintmax_t size = std::filesystem::file_size(paths.back(), ec);
            const std::uintmax_t used = SAC_HEADER_BYTES + 4 * static_cast<std::uintmax_t>(record->header.npts);
            if (ec || size != used) {
                unread.push_back(paths.back() + Format_Text(": %s bytes past its samples, which a container cannot hold",
                                                            ec ? "unknown" : std::to_string(size - used).c_str()));
                continue;
            }
            records.push_back(std::move(*record));
        }
        report.files_read += static_cast<int>(records.size());
        if (!unread.empty()) {
            std::string why;
            for (const std::string& u : unread) why += (why.empty() ? "" : "; ") + u;
            report.messages.push_back(target + ": not every file of the group was read, files kept: " + why);
            continue;
        }
        if (WriteSacsRaw(target, records) != 0) {
            report.messages.push_back(target + ": cannot write container, files kept");
            continue;
        }
        std::string back_error;
        if (!Read_Back_Equal(target, records, &back_error)) {
            report.messages.push_back(target + ": container does not read back, files kept " + back_error);
            continue;
        }
        ++report.files_written;
        for (const std::string& path : paths) {
            std::filesystem::remove(path, ec);
            if (ec)
                report.messages.push_back(path + ": cannot delete: " + ec.message());
            else
                ++removed;
        }
    }
    report.status = Format_Text("%d SACs files written\n%d SAC files packed into them and removed, %d SAC files kept\n",
                                report.files_written, removed, sac_files - removed);
    return report;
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
    Piece_Writer writer(&report);
    for (int doy = std::max(first_doy, 1); doy <= std::min(last_doy, days); ++doy) {
        int month = 1, day = 1;
        Doy_To_Month_Day(doy, year, &month, &day);
        const std::string day_folder = Day_Folder(year_folder, year, month, day);
        if (!std::filesystem::is_directory(day_folder)) continue;
        int cut = 0;
        for (const std::string& name : List_Regular_Files(day_folder, "*.*", &report.messages)) {
            if (Is_Hour_Channel(name)) continue;
            if (!Name_Has_Station(name, stations)) continue;
            std::optional<SacRecord> record = Read_Sac_Or_Report(day_folder + name, &report.messages);
            if (!record) continue;
            ++report.files_read;
            int pieces = Cut_Hour_Pieces(record->header, record->samples.data(), day_folder + name, output, &writer,
                                         &report);
            report.files_written += pieces;
            if (pieces > 0) ++cut;
        }
        report.status += Format_Text("%s: %d SAC files have been comverted to SAC file\n",
                                     day_folder.c_str(), cut);
    }
    report.status += Format_Text("%4d completed\n", year);
    return report;
}
