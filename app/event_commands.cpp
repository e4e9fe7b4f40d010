#include "app/event_commands.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "app/command_support.h"
#include "matchloc/match_loc.h"
#include "matchloc/similarity/cluster_listing.h"
#include "matchloc/similarity/dt_cc_options.h"
#include "platform/list_files.h"
#include "signal/choosers.h"

namespace {

// Hides the wait cursor again on every way out.
// Without an output folder the files go beside the events.
std::string Output_Folder(const CQuorvelDlg& d) { return d.m_strOutPath.empty() ? d.m_strTemplPath : d.m_strOutPath; }

std::int32_t To_Int32(std::uint32_t v)
{
    return static_cast<std::int32_t>(std::min<std::uint32_t>(v, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

ClusterOptions* GetClusterOptions(const CQuorvelDlg& d, ClusterOptions* out)
{
    Init_ClusterOptions(out);
    out->fTimeBeforeP = d.m_fTimeBeforeP;
    out->fTimeAfterP = d.m_fTimeAfterP;
    out->fTaper = d.m_fTaper;
    out->fCCDetect = d.m_fCCDetect;
    out->fCCRepEvt = d.m_fCCRepEvt;
    out->nMode = 1;
    out->bTaper = d.m_fTaper >= 0.001f ? 1 : 0;
    return out;
}

EventCCOptions* GetEventCCOptions(const CQuorvelDlg& d, EventCCOptions* out)
{
    *out = EventCCOptions{};
    out->fTimeShift = d.m_fTimeShift;
    out->fWindowFactor = d.m_fTimeWindow;
    out->fMagMin = d.m_fMagMin;
    out->fMagMax = d.m_fMagMax;
    out->nNumRefSta = d.m_nNumRefSta;
    out->nCompFlags = (d.m_bEW ? 1 : 0) + (d.m_bNS ? 2 : 0) + (d.m_bUD ? 4 : 0);
    out->fIIRfL = d.m_fIIRfL;
    out->fIIRfH = d.m_fIIRfH;
    return out;
}

void Test_Run(CQuorvelDlg& d)
{
    const std::string first = Select_File("Select the 1st SACs file.", "(*.sacs)|*.sacs||");
    if (first.empty()) return;
    const std::string second = Select_File("Select the 2nd SACs file.", "(*.sacs)|*.sacs||");
    if (second.empty()) return;
    std::string status;
    {
        Wait_Cursor wait(d.Window());
        CMatchLoc job;
        // A test run previews what "Full Run.." would compute: the same options.
        GetEventCCOptions(d, &job.event_cc_options);
        status = job.TestRunEventCC(first, second);
    }
    d.ShowStatus(status.c_str());
}

void Full_Run(CQuorvelDlg& d)
{
    if (!Have_Template_Folder(d)) return;
    std::string status;
    {
        Wait_Cursor wait(d.Window());
        CMatchLoc job;
        GetEventCCOptions(d, &job.event_cc_options);
        // Signed, so a range ending before its start is refused, not wrapped.
        status = job.FullRunEventCC(d.m_strTemplPath, Output_Folder(d), static_cast<long long>(d.m_nRangeFrom),
                                    static_cast<long long>(d.m_nRangeTo));
    }
    d.ShowStatus(status.c_str());
}

std::string Dt_CC_Output_Path(const CQuorvelDlg& d, const std::string& out_folder)
{
    if (d.m_nRangeFrom == 1 && d.m_nRangeTo == d.m_nMaxEvents) return out_folder + "dt.cc";
    char name[40];
    std::snprintf(name, sizeof name, "dt_%05u_%05u.cc", d.m_nRangeFrom, d.m_nRangeTo);
    return out_folder + name;
}

void Clusterize(CQuorvelDlg& d)
{
    const std::string report = Select_File("Select the CC_templates.txt file.", "(*.txt)|*.txt||");
    // Nothing was read or written: a success text would be false.
    if (report.empty()) return;
    const std::string listing = Cluster_Listing_Path(report);
    std::string status;
    int n = 0;
    {
        Wait_Cursor wait(d.Window());
        CMatchLoc job;
        ClusterOptions options;
        n = job.ClusterEvents(report, listing, GetClusterOptions(d, &options), &status);
    }
    d.ShowStatus(n > 0 ? (listing + "\nhas been created!\n").c_str() : status.c_str());
}

void Inp_File_Dt_CC(CQuorvelDlg& d, const Document_Opener& open)
{
    const std::string file = Select_File("Select the cc_2_dt.inp file.", "(*.inp)|*.inp||");
    if (file.empty()) return;  // the file set before stays
    d.m_strCC2DtInp = file;
    d.DoDataExchange(false);
    std::string error;
    if (!open(d.m_strCC2DtInp, &error)) d.ShowStatus(error.c_str());
}

void Run_Dt_CC(CQuorvelDlg& d)
{
    if (!Have_Template_Folder(d)) return;
    const std::string& folder = d.m_strTemplPath;
    std::string list_error;
    std::vector<std::string> names = platform::List_Files(folder, "*.sacs", {}, &list_error);
    if (!list_error.empty()) {
        d.ShowStatus(list_error.c_str());
        return;
    }
    if (names.size() > d.m_nMaxEvents) names.resize(d.m_nMaxEvents);
    const std::string out_folder = Output_Folder(d);

    std::string status, note;
    int result = 0;
    {
        Wait_Cursor wait(d.Window());
        CMatchLoc job;
        // Without the file the defaults stand; a set file that cannot be read is said.
        if (!d.m_strCC2DtInp.empty() && !Read_Cc2DtInp(d.m_strCC2DtInp, &job.dtcc_options, &note))
            note += "\n";
        else
            note.clear();
        job.dtcc_options.nFirstEvent = To_Int32(d.m_nRangeFrom);
        job.dtcc_options.nLastEvent = To_Int32(d.m_nRangeTo);
        result = job.MakeDtCC(folder, names, out_folder + "event.sel", Dt_CC_Output_Path(d, out_folder),
                              &job.dtcc_options, &status);
    }
    if (result > 0)
        d.ShowStatus(("Ended!\n" + note + status).c_str());
    else
        d.ShowStatus((note + (status.empty() ? std::string("Failured to load event.sel!") : status)).c_str());
}
