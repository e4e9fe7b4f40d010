#include "matchloc/tools/sacs_tools.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "matchloc/tools/convert_names.h"
#include "platform/format_text.h"
#include "platform/list_files.h"
#include "signal/date_time.h"
#include "signal/geodesy.h"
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

}  // namespace

int Write_SacsStations(ZQ_WaveData* data, const std::string& path, int samples_per_second)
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
        if (samples_per_second > 0 && delta > 0) {
            int factor = Round_Int_F(static_cast<float>((1.0 / samples_per_second) / delta));
            // The first sample kept is sample factor / 2: the start moves with it.
            if (factor >= 2 && factor <= 19 && trace->Decimate(factor)) {
                const double later = (factor / 2) * delta;
                trace->GetTraceHeader().DELAY += later;
                SacHeader* sac = trace->GetSacHeader();
                sac->b = static_cast<float>(sac->b + later);
                sac->e = static_cast<float>(sac->b + (trace->GetSampleCount() - 1) * trace->GetSampleInterval());
            }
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
    for (const std::string& name : platform::List_Files(folder, pattern, {}, &error)) {
        ZQ_WaveDataSeed data;
        if (!Load_Or_Report(data, folder + name, &report.messages)) continue;
        ++report.files_read;
        data.UpdateStations(1);
        data.RemoveMean(5, 25, -1);
        std::size_t dot = name.rfind('.');
        const std::string target = output + name.substr(0, dot == 0 ? name.size() : dot) + ".sacs";
        if (Write_SacsStations(&data, target, samples_per_second) < 0)
            report.messages.push_back(target + ": cannot write container");
        else
            ++report.files_written;
    }
    if (!error.empty()) report.messages.push_back(error);
    report.status = "Seed -> SACs ended!\n";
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
        for (const std::string& name : platform::List_Files(day_folder, "*.sac"))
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
        if (f && !failed && Write_Count(f, written) && file->Commit())
            report.files_written += written;
        else if (f || failed)
            report.messages.push_back(target + ": cannot write container");
        report.status += Format_Text("%s: %d SAC files have been comverted to SACex file\n",
                                     day_folder.c_str(), static_cast<int>(names.size()));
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
    int last_day = -1;
    for (const std::string& name : platform::List_Files(folder, pattern, {}, &error)) {
        int year = 0, mmdd = 0;
        if (std::sscanf(name.c_str(), "%4d%4d", &year, &mmdd) != 2 || mmdd < first_mmdd ||
            mmdd > last_mmdd || !Name_Has_Station(name, stations))
            continue;
        ZQ_WaveDataSeed data;
        if (!Load_Or_Report(data, folder + name, &report.messages)) continue;
        ++report.files_read;
        data.UpdateStations(1);
        data.BuildSacHeaders();
        for (int i = 0; i < data.GetTraceCount(); ++i) {
            const ZQ_WaveTrace* trace = data.GetTrace(i);
            const SacHeader* h = trace ? trace->GetSacHeader() : nullptr;
            if (!h || data.GetTraceSampleCount(i) <= 999) continue;
            SacHeader copy = *h;
            copy.npts = data.GetTraceSampleCount(i);
            Set_Sac_Reference_Time(&copy, Trace_Reference(trace));
            report.files_written += Cut_Hour_Pieces(copy, data.GetTraceData(i), output, &last_day, &report);
        }
    }
    if (!error.empty()) report.messages.push_back(error);
    report.status = Format_Text("%d Seed files have been comverted to SAC files\n", report.files_read);
    return report;
}
