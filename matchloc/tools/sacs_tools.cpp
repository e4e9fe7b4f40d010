#include "matchloc/tools/sacs_tools.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "matchloc/tools/convert_names.h"
#include "matchloc/tools/hour_pieces.h"
#include "platform/format_text.h"
#include "signal/date_time.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/replacing_file.h"
#include "wavedata/sac_codec.h"
#include "wavedata/sac_file.h"
#include "wavedata/sac_prepare.h"
#include "wavedata/sacs_codec.h"
#include "wavedata/seed_reader.h"
#include "wavedata/station.h"
#include "wavedata/wave_data.h"
#include "wavedata/wave_trace.h"

namespace {

// True when the name's first eight characters are digits of a day of the
// calendar, YYYYMMDD.
bool Begins_With_Date(const std::string& name)
{
    if (name.size() < 8) return false;
    for (std::size_t i = 0; i < 8; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    const int date = std::stoi(name.substr(0, 8));
    return Is_Calendar_Date(date / 10000, date / 100 % 100, date % 100);
}

void Set_Field(char (&field)[8], const std::string& text)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field));
}

bool Write_Record(std::FILE* f, const SacHeader& h, const float* samples)
{
    unsigned char head[sizeof(SacHeader)];
    Encode_Sac_Header(h, head);
    if (std::fwrite(head, 1, sizeof head, f) != sizeof head) return false;
    std::size_t n = h.npts > 0 ? static_cast<std::size_t>(h.npts) : 0;
    std::vector<unsigned char> bytes(4 * n);
    Encode_Sacs_Samples(samples, n, bytes.data());
    return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

bool Write_Count(std::FILE* f, int count)
{
    unsigned char bytes[SACS_COUNT_BYTES];
    Encode_Sacs_Count(count, bytes);
    return std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
}

// The factor (2 to 19) by which a trace sampled every `delta` s comes to
// `samples_per_second`; 0 when it keeps its rate, with the reason in
// `messages` unless the rates are equal. Only a whole ratio decimates: a
// rounded one would give a rate nobody asked for.
int Decimation_Factor(double delta, int samples_per_second, const std::string& path, const ZQ_WaveTrace& trace,
                      std::vector<std::string>* messages)
{
    if (samples_per_second <= 0 || !(delta > 0)) return 0;
    const double rate = 1.0 / delta;
    const double ratio = rate / samples_per_second;
    const double whole = std::round(ratio);
    const bool is_whole = std::fabs(ratio - whole) <= 1e-4 * whole;
    if (is_whole && whole == 1.0) return 0;
    if (is_whole && whole >= 2.0 && whole <= 19.0) return static_cast<int>(whole);
    const char* why = ratio < 1.0   ? "slower than asked"
                      : !is_whole ? "the ratio is not a whole number"
                                  : "the ratio is above 19";
    if (messages)
        messages->push_back(Format_Text("%s: channel %s keeps %g samples per second (%d asked): %s", path.c_str(),
                                        trace.GetChannelName().c_str(), rate, samples_per_second, why));
    return 0;
}

}  // namespace

int Write_SacsStations(ZQ_WaveData* data, const std::string& path, int samples_per_second,
                       std::vector<std::string>* messages)
{
    if (!data) return -1;
    Replacing_File file(path);
    std::FILE* f = file.Open();
    if (!f || !Write_Count(f, 0)) return -1;
    int count = 0;
    for (int i = 0; i < data->GetTraceCount(); ++i) {
        ZQ_WaveTrace* trace = data->GetTrace(i);
        CStationObj* station = trace ? trace->GetStation() : nullptr;
        if (!station || !station->used || station->station.empty()) continue;
        if (!trace->GetSacHeader()) {
            const ZQ_TraceHeader& th = trace->GetTraceHeader();
            SacHeader h;
            Init_SacHeader(&h, static_cast<float>(th.SAMPLE_INTERVAL), data->GetTraceSampleCount(i),
                           static_cast<float>(th.DELAY));
            Set_Field(h.knetwk, station->network);
            Set_Field(h.kstnm, station->station);
            Set_Field(h.kcmpnm, trace->GetChannelName());
            h.stlo = station->longitude;
            h.stla = station->latitude;
            h.stel = station->elevation;
            h.e = static_cast<float>(h.npts) * h.delta + h.b;
            trace->SetSacHeader(&h);
        }
        const double delta = data->GetTraceSampleInterval(i);
        const int factor = Decimation_Factor(delta, samples_per_second, path, *trace, messages);
        // The first sample kept is sample factor / 2: the start moves with it.
        if (factor >= 2 && trace->Decimate(factor)) {
            const double later = (factor / 2) * delta;
            trace->GetTraceHeader().DELAY += later;
            SacHeader* sac = trace->GetSacHeader();
            sac->b = static_cast<float>(sac->b + later);
            sac->e = static_cast<float>(sac->b + (trace->GetSampleCount() - 1) * trace->GetSampleInterval());
        }
        SacHeader h = *trace->GetSacHeader();
        h.npts = data->GetTraceSampleCount(i);
        const float* samples = data->GetTraceData(i);
        if (h.npts > 0 && !samples) continue;
        if (!Write_Record(f, h, samples)) return -1;
        ++count;
    }
    if (!Write_Count(f, count) || !file.Commit()) return -1;
    return count;
}

Convert_Report Seed_To_SACex(const std::string& folder_in, const std::string& pattern,
                             const std::string& output_in, int samples_per_second)
{
    Convert_Report report;
    const std::string folder = Folder_Path(folder_in), output = Folder_Path(output_in);
    std::string error;
    const std::vector<std::string> names = List_Regular_Files(folder, pattern, &report.messages, &error);
    std::map<std::string, std::string> written;  // container -> its source, in this run
    for (const std::string& name : names) {
        std::size_t dot = name.rfind('.');
        const std::string target = output + name.substr(0, dot == 0 ? name.size() : dot) + ".sacs";
        // The pattern ignores case: "v1.seed" and "v1.SEED" give one name.
        if (const auto it = written.find(target); it != written.end()) {
            report.messages.push_back(folder + name + ": " + target + " was written from " + it->second +
                                      " in this run, passed over");
            continue;
        }
        ZQ_WaveDataSeed data;
        if (!Load_Or_Report(data, folder + name, &report.messages)) continue;
        ++report.files_read;
        data.UpdateStations(1);
        data.RemoveMean(5, 25, -1);
        if (Write_SacsStations(&data, target, samples_per_second, &report.messages) < 0) {
            report.messages.push_back(target + ": cannot write container");
        } else {
            ++report.files_written;
            written.emplace(target, folder + name);
        }
    }
    if (!error.empty()) report.messages.push_back(error);
    report.status = "Seed -> SACs ended!\n" +
                    Format_Text("%d SACS files written from %d Seed files; %d Seed files passed over\n",
                                report.files_written, static_cast<int>(names.size()),
                                static_cast<int>(names.size()) - report.files_written);
    return report;
}

Convert_Report SAC_To_SACex(const std::string& year_folder_in, const std::string& output_in)
{
    Convert_Report report;
    const std::string year_folder = Folder_Path(year_folder_in), output = Folder_Path(output_in);
    const int year = Year_Of_Folder(year_folder, &report.messages);
    if (year == 0) return report;
    int last_month = 0;
    for (int doy = 1; doy <= (Is_Leap_Year(year) ? 366 : 365); ++doy) {
        int month = 1, day = 1;
        Doy_To_Month_Day(doy, year, &month, &day);
        const std::string day_folder = year_folder + Format_Text("%04d%02d%02d/", year, month, day);
        if (!std::filesystem::is_directory(day_folder)) continue;
        std::vector<std::string> names;
        for (const std::string& name : List_Regular_Files(day_folder, "*.sac", &report.messages))
            if (!Is_Hour_Channel(name)) names.push_back(name);
        if (names.empty()) continue;

        std::optional<Replacing_File> file;
        std::FILE* f = nullptr;
        std::string target;
        int written = 0;
        bool failed = false;
        for (const std::string& name : names) {
            std::optional<SacRecord> record = Read_Sac_Or_Report(day_folder + name, &report.messages);
            if (!record) continue;
            ++report.files_read;
            if (!f) {
                const std::string month_folder = output + Format_Text("%04d%02dctn_hour/", year, month);
                if (month != last_month) {
                    std::error_code ec;
                    std::filesystem::create_directories(month_folder, ec);
                    last_month = month;
                }
                const SacHeader& h = record->header;
                target = month_folder + Format_Text("%04d%02d%02d.", year, month, day) + Sac_Name_Part(h.knetwk) +
                         "." + Sac_Name_Part(h.kstnm) + "." + Sac_Name_Part(h.kcmpnm) + ".sac";
                file.emplace(target);
                f = file->Open();
                if (!f || !Write_Count(f, 0)) {
                    failed = true;
                    break;
                }
            }
            if (!Write_Record(f, record->header, record->samples.data())) {
                failed = true;
                break;
            }
            ++written;
        }
        int packed = 0;
        if (f && !failed && Write_Count(f, written) && file->Commit())
            packed = written;
        else if (f || failed)
            report.messages.push_back(target + ": cannot write container");
        report.files_written += packed;
        report.status += Format_Text("%s: %d SAC files have been comverted to SACex file\n",
                                     day_folder.c_str(), packed);
    }
    report.status += Format_Text("%4d completed\n", year);
    return report;
}

Convert_Report DaySeed_To_HourSAC(const std::string& folder_in, const std::string& pattern,
                                  const std::string& output_in, int first_mmdd, int last_mmdd,
                                  const std::vector<std::string>& stations)
{
    Convert_Report report;
    const std::string folder = Folder_Path(folder_in), output = Folder_Path(output_in);
    std::string error;
    Piece_Writer writer(&report);
    int converted = 0, undated = 0;
    for (const std::string& name : List_Regular_Files(folder, pattern, &report.messages, &error)) {
        int year = 0, mmdd = 0;
        const bool in_range = std::sscanf(name.c_str(), "%4d%4d", &year, &mmdd) == 2 && mmdd >= first_mmdd &&
                              mmdd <= last_mmdd;
        // Days and stations left out are the user's choice; a name that
        // gives no day is named, or its file would vanish unsaid.
        if (!in_range && !Begins_With_Date(name)) {
            report.messages.push_back(folder + name + ": its name does not begin with a date YYYYMMDD, passed over");
            ++undated;
            continue;
        }
        if (!in_range || !Name_Has_Station(name, stations)) continue;
        ZQ_WaveDataSeed data;
        if (!Load_Or_Report(data, folder + name, &report.messages)) continue;
        ++report.files_read;
        data.UpdateStations(1);
        data.BuildSacHeaders();
        int pieces = 0;
        for (int i = 0; i < data.GetTraceCount(); ++i) {
            const ZQ_WaveTrace* trace = data.GetTrace(i);
            const SacHeader* h = trace ? trace->GetSacHeader() : nullptr;
            if (!h) continue;
            SacHeader copy = *h;
            copy.npts = data.GetTraceSampleCount(i);
            Set_Sac_Reference_Time(&copy, Trace_Reference(trace));
            pieces += Cut_Hour_Pieces(copy, data.GetTraceData(i), folder + name + " trace " + std::to_string(i),
                                      output, &writer, &report);
        }
        report.files_written += pieces;
        if (pieces > 0) ++converted;
    }
    if (!error.empty()) report.messages.push_back(error);
    report.status = Format_Text("%d Seed files have been comverted to SAC files\n", converted);
    if (undated > 0)
        report.status += Format_Text("%d files passed over: their names do not begin with a date YYYYMMDD\n", undated);
    return report;
}
