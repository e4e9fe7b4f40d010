// Export mode: template and paired continuous traces as SAC files, the
// template list "Template.eqt", and a log of which files belong together.
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "matchloc/match_loc.h"
#include "matchloc/run/scan_range.h"
#include "wavedata/file_name_part.h"
#include "wavedata/header_start.h"
#include "wavedata/replacing_file.h"
#include "wavedata/sac_header.h"
#include "wavedata/sac_trace_build.h"
#include "wavedata/sac_writers.h"

namespace {

constexpr double kEarthRadiusKm = 6367.445;

// Network and station of a trace as the SAC writers put them into a file
// name, or "%02d" of index + 1 for a trace without station.
std::string Station_Part(const ZQ_WaveTrace& trace, int index, const char* joiner)
{
    const CStationObj* st = trace.GetStation();
    if (!st) return Format_Text("%02d", index + 1);
    return File_Name_Part(st->network) + joiner + File_Name_Part(st->station);
}

// The file Write_SacFiles makes of trace i written from sample 0: named
// after the data's start in the container's zone, or by station and
// channel alone inside a folder named after the date.
std::string Sac_Files_Name(const std::string& folder, const ZQ_WaveData& data, int i)
{
    const ZQ_WaveHeader& g = data.GetWaveHeader();
    DateTimeRec t;
    Header_Start_Date(g, Start_Usec::Added, &t);
    JD_To_Date(Date_To_JD(t, 0.0f), &t, data.time_zone);
    const ZQ_WaveTrace& trace = *data.GetTrace(i);
    const std::string name = Station_Part(trace, i, ".");
    const std::string channel = File_Name_Part(trace.GetTraceHeader().channel.View());
    if (folder.find(Format_Text("%04d%02d%02d", t.year, t.month, t.day)) != std::string::npos)
        return name + "." + channel + ".sac";
    const long long ms = std::llround(static_cast<double>(t.second) * 1000.0);
    return Format_Text("%04d_%02d_%02d_%02d_%02d_%05lld", t.year, t.month, t.day, t.hour, t.minute, ms) + "_" + name +
           "_" + channel + ".sac";
}

// The file Write_SacSelected makes of trace i: the start's whole seconds
// and rounded milliseconds, network and station joined.
std::string Sac_Selected_Name(const ZQ_WaveData& data, int i)
{
    const ZQ_WaveHeader& g = data.GetWaveHeader();
    DateTimeRec t;
    Header_Start_Date(g, Start_Usec::Whole, &t);
    const int second = static_cast<int>(t.second);
    const int msec = Header_Start_Ms(g);
    const ZQ_WaveTrace& trace = *data.GetTrace(i);
    return Format_Text("%04d_%02d_%02d_%02d_%02d_%02d%03d", t.year, t.month, t.day, t.hour, t.minute, second, msec) +
           "_" + Station_Part(trace, i, "") + "_" + File_Name_Part(trace.GetTraceHeader().channel.View()) + ".sac";
}

// A file the export could not write: logged with its reason, and the run
// lost output.
void Log_Export_Loss(CMatchLoc& job, const Sac_Write_Failure& f)
{
    const std::string why = f.path + " not written: " + (f.error ? std::strerror(f.error) : f.message);
    job.Log(" Error: %s\n", why.c_str());
    job.Outcome().Raise(Run_Status::output_lost, why);
}

// A position that is a place: SAC's undefined value (a miniSEED station,
// a SAC file without one) and the station's unset longitude are not.
bool Has_Position(const CStationObj& st)
{
    return std::isfinite(st.latitude) && std::isfinite(st.longitude) && std::fabs(st.latitude) <= 90.0f &&
           st.longitude >= -180.0f && st.longitude <= 360.0f;
}

// A continuous station whose file gave no position is written with the
// position and instrument of the template's station of the same code, as
// the files of that station say; without one, at SAC's undefined value.
void Take_Template_Position(CStationObj* cont, const CStationObj* templ)
{
    if (!cont || Has_Position(*cont)) return;
    if (templ && Has_Position(*templ)) {
        cont->latitude = templ->latitude;
        cont->longitude = templ->longitude;
        cont->elevation = templ->elevation;
        cont->instrument = templ->instrument;
        return;
    }
    cont->latitude = SAC_UNDEF_F;
    cont->longitude = SAC_UNDEF_F;
    cont->elevation = SAC_UNDEF_F;
}

bool Make_Folder(const std::string& path, std::string* error)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (std::filesystem::is_directory(path, ec)) return true;
    *error = "folder " + path + " cannot be created";
    return false;
}

}  // namespace

int CMatchLoc::ExportPairs(const Template_Array& templates, int count, MatchLocParams* p)
{
    const std::string continue_folder = p->path_out + "Continue/";
    const std::string template_folder = p->path_out + "Template/";
    std::string error;
    Scan_Steps steps;
    if (!Make_Folder(continue_folder, &error) || !Make_Folder(template_folder, &error) ||
        !Plan_Scan_Steps(*p, &steps, &error)) {
        Log(" Export stopped: %s\n", error.c_str());
        Outcome().Raise(Run_Status::not_started, error);
        return 0;
    }
    count = std::min(count, static_cast<int>(templates.size()));

    const std::string list_path = p->path_out + "Template.eqt";
    // Written beside the old list and renamed over it once complete, so a
    // failed export keeps the old list.
    Replacing_File list_file(list_path);
    std::FILE* const list = list_file.Open();
    if (!list) {
        Log(" Export stopped: %s cannot be created\n", list_path.c_str());
        Outcome().Raise(Run_Status::not_started, list_path + " cannot be created");
        return 0;
    }
    // Only run_flat 11 writes the template files; the traces whose file
    // could not be written, by template.
    const bool with_templates = p->run_flat == 11;
    std::vector<std::set<int>> template_lost(static_cast<std::size_t>(std::max(count, 0)));
    if (with_templates) {
        for (int k = 0; k < count; ++k) {
            ZQ_WaveDataSAC_Ex& t = *templates[static_cast<std::size_t>(k)];
            const SacHeader* h = t.GetTraceCount() > 0 ? t.GetTrace(0)->GetSacHeader() : nullptr;
            if (!h) {
                Log(" template %s has no SAC header: not exported\n", t.file_name.c_str());
                for (int i = 0; i < t.GetTraceCount(); ++i) template_lost[static_cast<std::size_t>(k)].insert(i);
                continue;
            }
            // Every trace with all its samples.
            std::vector<Sac_Write_Failure> failed;
            Write_SacFiles(template_folder, &t, 0, INT_MAX, -1, &failed);
            for (const Sac_Write_Failure& f : failed) {
                Log_Export_Loss(*this, f);
                template_lost[static_cast<std::size_t>(k)].insert(f.trace);
            }
            DateTimeRec s;
            Data_Start_Time(t, &s);
            std::fprintf(list, "%04d/%02d/%02d %02d:%02d:%06.3f %06.3f %07.3f %.1f M %3.1f\n", s.year, s.month,
                         s.day, s.hour, s.minute, static_cast<double>(s.second), static_cast<double>(h->evla),
                         static_cast<double>(h->evlo), static_cast<double>(h->evdp), static_cast<double>(h->user0));
        }
    }
    if (std::ferror(list) || !list_file.Commit()) {
        Log(" %s could not be written completely\n", list_path.c_str());
        Outcome().Raise(Run_Status::output_lost, list_path + " could not be written completely");
    }
    if (steps.load_sets_step) p->len_fft = steps.len_fft;

    std::vector<Channel_Pair> pairs;
    std::vector<std::int16_t> indices;
    for (int w = 0; w < steps.count; ++w) {
        std::unique_ptr<ZQ_WaveData> data = LoadContinuous(Window_Start(steps, w), p);
        if (!data || data->GetTraceCount() == 0) continue;
        // A continuous trace whose file could not be written is not tried
        // again for the next template: its pairs are left out, logged.
        std::set<int> continuous_lost;
        for (int k = 0; k < count; ++k) {
            ZQ_WaveDataSAC_Ex& t = *templates[static_cast<std::size_t>(k)];
            int stations = 0;
            if (MatchChannels(data.get(), &t, p, &pairs, &stations) < 1) {
                Log(" no common traces \n");
                continue;
            }
            indices.clear();
            for (const Channel_Pair& pair : pairs) {
                if (continuous_lost.count(pair.continuous)) continue;
                indices.push_back(pair.continuous);
                Take_Template_Position(data->GetTrace(pair.continuous)->GetStation(),
                                       t.GetTrace(pair.templ)->GetStation());
            }
            // Every trace with its own samples over the window.
            std::vector<Sac_Write_Failure> failed;
            Write_SacSelected(continue_folder, data.get(), 0, INT_MAX, indices.data(), static_cast<int>(indices.size()),
                              &failed);
            for (const Sac_Write_Failure& f : failed) {
                Log_Export_Loss(*this, f);
                continuous_lost.insert(f.trace);
            }
            // Every pair carries the derivatives of the template's first trace.
            const SacHeader* h = t.GetTrace(0)->GetSacHeader();
            const double dtdr = h ? static_cast<double>(p->phase == 1 ? h->t6 : h->t8) * kEarthRadiusKm * M_PI / 180.0 : 0.0;
            const double dtdz = h ? static_cast<double>(p->phase == 1 ? h->t7 : h->t9) : 0.0;
            for (const Channel_Pair& pair : pairs) {
                const std::string cont_name = "./Continue/" + Sac_Selected_Name(*data, pair.continuous);
                if (continuous_lost.count(pair.continuous) ||
                    template_lost[static_cast<std::size_t>(k)].count(pair.templ)) {
                    Log(" pair %s of %s left out: a file of it was not written\n", pair.key.c_str(),
                        t.file_name.c_str());
                    continue;
                }
                if (!with_templates) {
                    Log("%s %.4f/%.4e\n", cont_name.c_str(), dtdr, dtdz);
                    continue;
                }
                const std::string templ_name = "./Template/" + Sac_Files_Name(template_folder, t, pair.templ);
                Log("%s %s %.4f/%.4e\n", templ_name.c_str(), cont_name.c_str(), dtdr, dtdz);
            }
        }
    }
    return 1;
}
