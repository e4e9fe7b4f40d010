// A detection run from its parameter file to its last log line.
#include "matchloc/match_loc.h"

#include <cstdio>

#include "matchloc/run_settings.h"
#include "signal/date_time.h"
#include "wavedata/write_sacs.h"

namespace {

// The run mode of a run whose templates are loaded and prepared; their
// results are in the log.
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

}  // namespace

void CMatchLoc::CloseLog()
{
    if (log_) std::fclose(log_);
    log_ = nullptr;
}

int CMatchLoc::Run(const std::string& inp, const char* from, const char* to)
{
    CloseLog();
    MatchLocParams p;
    std::string error;
    if (!ReadMatchLocInp(inp, &p, &error)) {
        std::fprintf(stderr, "Run not started: %s\n", error.c_str());
        return 0;
    }
    if (!Read_Run_Hour(from, "start", &p.scan_start, &error) || !Read_Run_Hour(to, "end", &p.scan_end, &error)) {
        std::fprintf(stderr, "Run not started: %s: %s\n", inp.c_str(), error.c_str());
        return 0;
    }

    // A run without its log still runs; the missing log is said once.
    if (!OpenLog(Run_Log_Name(p)))
        std::fprintf(stderr, "%s: the run log cannot be created; the run goes on without it\n", LogPath().c_str());
    Log("%s", Parameter_Echo(p).c_str());

    // Refused settings end the run before anything is loaded.
    auto refuse = [&](const std::string& why) {
        Log("Run not started: %s\n", why.c_str());
        std::fprintf(stderr, "Run not started: %s: %s\n", inp.c_str(), why.c_str());
        CloseLog();
        return 0;
    };
    if (!Fix_Correlation_Length(&p, &error)) return refuse(error);
    p.f_naming_code = File_Naming_Code(p.f_naming);
    if (!Check_Run_Settings(p, &error)) return refuse(error);
    fft_buffer1_.clear();
    fft_buffer2_.clear();
    if (p.use_fft) {
        fft_buffer1_.assign(static_cast<std::size_t>(p.len_fft), 0.0f);
        fft_buffer2_.assign(static_cast<std::size_t>(p.len_fft) + 2, 0.0f);
    }

    if (!model_.LoadModel(p.velmod_1D, &error)) {
        model_.SetIASPEI91();
        Log("faile to load %s, IASPEI91 is used\n", p.velmod_1D.c_str());
        if (!error.empty()) Log(" %s\n", error.c_str());
    }
    Log("Started: %s\n", Now_Text(0).c_str());

    Template_Array templates;
    if (p.run_flat > 2)
        templates = LoadTemplates(&p);
    else
        p.num_templ = 0;
    FlushLog();
    cc_stack_files = 0;

    if (p.num_templ > 0 && (p.filt_flag & 2)) {
        Log("\nStart bandpass filtering [%f, %f] to template waveforms %s\n", static_cast<double>(p.filter_fl),
            static_cast<double>(p.filter_fh), Now_Text(0).c_str());
        for (auto& templ : templates) {
            Log("\nFiltering, cuting, saving %s\n", templ->file_name.c_str());
            templ->BandPass(p.filter_fl, p.filter_fh);
            templ->CutWindow(static_cast<float>(-p.sac_b), static_cast<float>(p.sac_len - p.sac_b));
            if (p.out_flat > 3 && Write_Sacs(p.path_out, templ.get(), 0, 0, -1, false, false) != 0)
                Log(" Error: template %s not saved in %s\n", templ->file_name.c_str(), p.path_out.c_str());
            templ->UpdateStats(false);
        }
        Log("\nEnd bandpass filtering %s\n", Now_Text(0).c_str());
    }
    FlushLog();

    Run_Mode(*this, templates, &p);

    templates.clear();
    p.pline.clear();
    fft_buffer1_.clear();
    fft_buffer1_.shrink_to_fit();
    fft_buffer2_.clear();
    fft_buffer2_.shrink_to_fit();
    if (IsLogOpen()) {
        Log("Ended: %s\n", Now_Text(0).c_str());
        CloseLog();
    }
    return 1;
}

