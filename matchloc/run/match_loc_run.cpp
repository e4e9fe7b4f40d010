// A detection run from its parameter file to its last log line.
#include "matchloc/match_loc.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "matchloc/output/output_folder.h"
#include "matchloc/run/run_settings.h"
#include "matchloc/run/run_threads.h"
#include "matchloc/scan/scan_threads.h"
#include "platform/format_text.h"
#include "platform/omp_thread_variable.h"
#include "signal/date_time.h"
#include "signal/quote_text.h"
#include "wavedata/write_sacs.h"
#include "wavedata/writer_messages.h"

namespace {

// The run mode of a run whose templates are loaded and prepared; what it
// meets is in the log and the job's outcome.
void Run_Mode(CMatchLoc& job, const Template_Array& templates, MatchLocParams* p)
{
    const int count = p->num_templ;
    if (p->run_flat >= 11)
        job.ExportPairs(templates, count, p);
    else if (p->f_naming_code == 5)
        job.RunFileList(templates, count, p);
    else
        job.RunTimeWindows(templates, count, p);
}

// Whether the run mode appends detections to the catalogue.
bool Writes_Catalogue(const MatchLocParams& p)
{
    return p.run_flat < 11 && (p.run_flat == 3 || File_Naming_Code(p.f_naming) == 5);
}

// While a run goes on, the file writers' failure messages go into its log
// beside the run's own line on what was lost: standard error keeps the one
// line that says how the run ended.
class Log_Writer_Messages final : public Writer_Message_Taker {
public:
    explicit Log_Writer_Messages(CMatchLoc& job) : job_(job), before_(Route_Writer_Messages(this)) {}
    ~Log_Writer_Messages() { Route_Writer_Messages(before_); }
    Log_Writer_Messages(const Log_Writer_Messages&) = delete;
    Log_Writer_Messages& operator=(const Log_Writer_Messages&) = delete;

    void Take_Writer_Message(const std::string& text) override { job_.Log(" %s", text.c_str()); }

private:
    CMatchLoc& job_;
    Writer_Message_Taker* before_;
};

// The fault of a model file as its reader words it, less the path in
// front, which the run's line names once.
std::string Model_Fault(std::string why, const std::string& path)
{
    for (const std::string& named : {"cannot open " + path + ": ", path + ": ", path + ", "})
        if (why.rfind(named, 0) == 0) return why.substr(named.size());
    return why;
}

}  // namespace

void CMatchLoc::Load_Velocity_Model(const std::string& path)
{
    std::string error;
    model_replaced_.clear();
    if (model_.LoadModel(path, &error)) return;
    model_.SetIASPEI91();
    Log("faile to load %s, IASPEI91 is used\n", path.c_str());
    if (!error.empty()) Log(" %s\n", error.c_str());
    model_replaced_ = "velocity model " + path + " cannot be read (" +
                      Model_Fault(error.empty() ? "unknown fault" : error, path) + "): IASPEI91 was used";
}

int CMatchLoc::Run(const std::string& inp, const char* from, const char* to)
{
    CloseLog();
    outcome_.Reset();
    Fit_Allocator_To_Address_Space();
    MatchLocParams p;
    std::string error;

    // A run refused before anything is loaded: the reason as the log's last
    // line and as one line on standard error.
    auto refuse = [&](const std::string& subject, const std::string& why) {
        outcome_.Raise(Run_Status::not_started, why);
        Log("Run not started: %s\n", why.c_str());
        // The line names the log where the log took the reason.
        const std::string line = outcome_.Line(subject, IsLogOpen() && FlushLog() ? LogPath() : "");
        CloseLog();
        std::fputs(line.c_str(), stderr);
        return 0;
    };
    if (!ReadMatchLocInp(inp, &p, &error)) return refuse("", error);
    if (!Read_Run_Hour(from, "start", &p.scan_start, &error) || !Read_Run_Hour(to, "end", &p.scan_end, &error))
        return refuse(inp, error);

    // A run that could not write what it finds does not start: the folder,
    // the catalogue and the log are tried first, the log with a real write.
    if (!Check_Output_Folder(p.path_out, Writes_Catalogue(p), &error)) return refuse(inp, error);
    if (!OpenLog(Run_Log_Name(p), Log_Start::append)) return refuse(inp, LogError());
    Log_Writer_Messages writer_messages(*this);
    Log("%s", Parameter_Echo(p).c_str());
    if (!FlushLog()) {
        const std::string why = outcome_.Reason();
        outcome_.Reset();
        return refuse(inp, why);
    }

    // A value OpenMP would have warned of on standard error was hidden from
    // it as the program started: the run names it here instead.
    if (const char* threads = platform::Omp_Num_Threads_Taken_As_Unset())
        Log(" OMP_NUM_THREADS %s is not a thread count OpenMP takes: taken as unset\n", Quote_Text(threads).c_str());
    // One it takes that asks for more threads than there are CPUs is cut.
    if (const char* threads = std::getenv("OMP_NUM_THREADS"); threads && Offered_Threads_Cut())
        Log(" OMP_NUM_THREADS %s asks for more threads than the %d CPUs the run may use: one per CPU taken\n",
            Quote_Text(threads).c_str(), Default_Thread_Count());

    if (!Fix_Correlation_Length(&p, &error)) return refuse(inp, error);
    p.f_naming_code = File_Naming_Code(p.f_naming);
    if (!Check_Run_Settings(p, &error)) return refuse(inp, error);

    Load_Velocity_Model(p.velmod_1D);
    Log("Started: %s\n", Now_Text(0).c_str());

    Template_Array templates;
    bool scanning = false;
    try {
        if (p.run_flat > 2) {
            templates = LoadTemplates(&p);
        } else {
            // Cutting and reporting need no template: they read every file
            // of a window, whatever its station.
            p.num_templ = 0;
            stations_.clear();
        }
        FlushLog();
        cc_stack_files = 0;

        if (p.num_templ > 0 && (p.filt_flag & 2)) {
            for (const auto& templ : templates)
                if (const std::string fault = templ->BandPassFault(p.filter_fl, p.filter_fh); !fault.empty())
                    return refuse(inp, Format_Text("template %s: the band-pass [%f, %f] cannot be designed: %s",
                                                   templ->file_name.c_str(), static_cast<double>(p.filter_fl),
                                                   static_cast<double>(p.filter_fh), fault.c_str()));
            Log("\nStart bandpass filtering [%f, %f] to template waveforms %s\n", static_cast<double>(p.filter_fl),
                static_cast<double>(p.filter_fh), Now_Text(0).c_str());
            for (auto& templ : templates) {
                Log("\nFiltering, cuting, saving %s\n", templ->file_name.c_str());
                templ->BandPass(p.filter_fl, p.filter_fh);
                templ->CutWindow(static_cast<float>(-p.sac_b), static_cast<float>(p.sac_len - p.sac_b));
                if (p.out_flat > 3 && Write_Sacs(p.path_out, templ.get(), 0, 0, -1, false, false) != 0) {
                    Log(" Error: template %s not saved in %s\n", templ->file_name.c_str(), p.path_out.c_str());
                    outcome_.Raise(Run_Status::output_lost,
                                   "template " + templ->file_name + " not saved in " + p.path_out);
                }
                templ->UpdateStats(false);
            }
            Log("\nEnd bandpass filtering %s\n", Now_Text(0).c_str());
        }
        FlushLog();

        if (outcome_.Status() != Run_Status::not_started) {
            scanning = true;
            if (!model_replaced_.empty() && Uses_Velocity_Model(p))
                outcome_.Raise_Once(Run_Status::stopped, model_replaced_);
            Run_Mode(*this, templates, &p);
        }
    } catch (const std::bad_alloc&) {
        Run_Stopped(scanning ? Run_Status::stopped : Run_Status::not_started, "not enough memory for the run");
    } catch (const std::exception& e) {
        Run_Stopped(scanning ? Run_Status::stopped : Run_Status::not_started, e.what());
    }

    templates.clear();
    p.pline.clear();
    if (IsLogOpen()) Log("Ended: %s\n", Now_Text(0).c_str());
    const std::string log = LogPath();
    CloseLog();
    const std::string line = outcome_.Line(inp, log);
    if (!line.empty()) std::fputs(line.c_str(), stderr);
    return outcome_.Status() == Run_Status::not_started ? 0 : 1;
}
