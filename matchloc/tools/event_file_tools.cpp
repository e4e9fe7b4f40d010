#include "matchloc/tools/event_file_tools.h"

#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <sys/stat.h>

#include "matchloc/tools/convert_names.h"
#include "matchloc/tools/rename_tools.h"
#include "platform/format_text.h"
#include "signal/date_time.h"
#include "wavedata/sac_reader_ex.h"
#include "wavedata/seed_reader.h"
#include "wavedata/wave_trace.h"
#include "wavedata/write_sacs.h"

namespace {

bool Ends_With_SACS(const std::string& name)
{
    if (name.size() < 4) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (std::toupper(static_cast<unsigned char>(name[name.size() - 4 + i])) != "SACS"[i]) return false;
    return true;
}

// Start of the first trace as a day number; NaN when the file has no SAC
// time.
double Start_Key(const ZQ_WaveData& data)
{
    const ZQ_WaveTrace* trace = data.GetTrace(0);
    const SacHeader* h = trace ? trace->GetSacHeader() : nullptr;
    if (!h) return std::nan("");
    return Julian_Day(h->nzyear, 1, 1, h->nzhour, h->nzmin,
                      static_cast<float>(h->nzsec + h->nzmsec * 0.001), 0.0f) +
           h->nzjday - 1;
}

// Renames a bad file "X_<name>x"; false, with a message, when it cannot.
bool Mark_Bad(const std::string& folder, const std::string& name, Convert_Report* report)
{
    const std::string to = folder + "X_" + name + "x";
    if (Rename_No_Replace(folder + name, to) == 0) return true;
    report->messages.push_back(folder + name + ": cannot be marked, " + to + " exists or rename failed");
    return false;
}

// True when both paths lead to one folder (links and other spellings
// included).
bool Same_Folder(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

Convert_Report Check_Event_Sacs(const std::string& folder_in, Event_Sacs_Job job,
                                const std::string& output_in)
{
    Convert_Report report;
    const std::string folder = Folder_Path(folder_in), output = Folder_Path(output_in);
    // The written events would take the sources' place: refuse before any
    // file is written or marked.
    if (job != Event_Sacs_Job::check && Same_Folder(folder, output)) {
        report.status = "The output folder " + output + " is the template folder " + folder +
                        ": the event files would be replaced. Nothing done; choose another output folder.\n";
        return report;
    }
    std::string error;
    std::vector<std::string> names = List_Regular_Files(folder, "*.sacs", &report.messages, &error);
    if (!error.empty()) report.messages.push_back(error);
    int marked = 0;
    double previous = std::nan("");
    std::map<std::string, std::string> written;  // event file -> its source, in this run
    for (const std::string& name : names) {
        std::unique_ptr<ZQ_WaveData> data;
        if (Ends_With_SACS(name))
            data = std::make_unique<ZQ_WaveDataSAC_Ex>();
        else
            data = std::make_unique<ZQ_WaveDataSeed>();
        if (!Load_Or_Report(*data, folder + name, &report.messages)) {
            marked += Mark_Bad(folder, name, &report) ? 1 : 0;
            continue;
        }
        const double key = Start_Key(*data);
        const bool duplicate = std::fabs(key - previous) < 0.00006;
        previous = key;
        if (duplicate) {
            report.messages.push_back(folder + name + ": same start as the file before");
            marked += Mark_Bad(folder, name, &report) ? 1 : 0;
            continue;
        }
        ++report.files_read;
        if (job != Event_Sacs_Job::check) {
            data->BandPass(1.0f, 10.0f);
            data->CutWindow(-5.0f, 55.0f);
            if (job == Event_Sacs_Job::cut_filter_resample) data->Resample(0.02f);
            // A copy of an event under another name gives its event file
            // again: it would replace what this run wrote.
            const std::string path = Write_Sacs_Path(output, *data, 0, -1);
            if (const auto it = written.find(path); it != written.end()) {
                report.messages.push_back(folder + name + ": " + path + " was written from " + it->second +
                                          " in this run, passed over");
                continue;
            }
            if (Write_Sacs(output, data.get(), 0, 0, -1, true, false) != 0) {
                report.messages.push_back(folder + name + ": cannot be written into " + output);
            } else {
                ++report.files_written;
                written.emplace(path, folder + name);
            }
        }
    }
    report.status = Format_Text(" %d files OK, %d files checked \n", report.files_read, static_cast<int>(names.size()));
    if (job != Event_Sacs_Job::check)
        report.status += Format_Text(" %d files written into %s\n", report.files_written, output.c_str());
    report.status += Format_Text(" %d bad files were marked with X_\n", marked);
    return report;
}
