#include "app/file_tool_commands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/command_support.h"
#include "matchloc/match_loc.h"
#include "matchloc/tools/convert_tools.h"
#include "matchloc/tools/event_file_tools.h"
#include "matchloc/tools/rename_tools.h"
#include "matchloc/tools/sacs_tools.h"
#include "matchloc/tools/station_file.h"
#include "signal/choosers.h"
#include "signal/date_time.h"

namespace {

void Show(CQuorvelDlg& d, const std::string& status, const std::vector<std::string>& messages)
{
    std::string text = status;
    for (const std::string& m : messages) {
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += m;
    }
    d.ShowStatus(text.c_str());
}

// The folder and "*.<ext>" pattern of the first SEED file; false on cancel.
bool First_Seed(std::string* folder, std::string* pattern)
{
    const std::string file = Select_File("Select the 1st SEED file.", "(*.seed)|*.seed||");
    if (file.empty()) return false;
    const std::size_t slash = file.find_last_of("/\\");
    *folder = slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    *pattern = "*." + (dot == std::string::npos ? std::string() : name.substr(dot + 1));
    return true;
}

// The "NET.STA" texts of the chosen station file; a cancelled chooser means
// all stations (empty list), and the dialog's list follows either way.
std::vector<std::string> Selected_Stations(CQuorvelDlg& d, float lat, float lon, float max_km,
                                           std::vector<std::string>* messages)
{
    const std::string file =
        Select_File("File for selected stations, <CABCEL> to select all stations", "(*.txt)|*.txt||");
    d.m_StationList.clear();
    if (!file.empty()) Load_Station_File(file, lat, lon, max_km, &d.m_StationList, messages);
    std::vector<std::string> keys;
    for (const auto& s : d.m_StationList) keys.push_back(s->network + "." + s->station);
    return keys;
}

// m_strMMDD as "%4d %4d"; false when it does not parse.
bool Mmdd_Range(const CQuorvelDlg& d, int* first, int* last)
{
    return std::sscanf(d.m_strMMDD.c_str(), "%4d %4d", first, last) == 2;
}

// m_strMMDD as days of year of `year` ("%2d%2d %2d%2d").
bool Doy_Range(const CQuorvelDlg& d, const std::string& year_folder, int* first, int* last)
{
    int m1 = 0, d1 = 0, m2 = 0, d2 = 0, year = 0;
    if (std::sscanf(d.m_strMMDD.c_str(), "%2d%2d %2d%2d", &m1, &d1, &m2, &d2) != 4) return false;
    if (year_folder.size() < 5 || std::sscanf(year_folder.c_str() + year_folder.size() - 5, "%d", &year) != 1)
        return false;
    if (m1 < 1 || m1 > 12 || m2 < 1 || m2 > 12) return false;
    *first = Day_Of_Year(year, m1, d1);
    *last = Day_Of_Year(year, m2, d2);
    return true;
}

void Show_Rename(CQuorvelDlg& d, const Rename_Result& r)
{
    std::string status = r.status;
    if (status.empty()) status = std::to_string(r.renamed) + " files renamed\n";
    Show(d, status, r.messages);
}

}  // namespace

void Do_Convert(CQuorvelDlg& d)
{
    const int item = d.Selected_Item(1058);
    std::string folder, pattern, output;
    switch (item) {
    case 0:
    case 1: {
        if (!First_Seed(&folder, &pattern)) return;
        output = Select_Folder(item == 0 ? "Select output path" : "Select the path of template files", 0);
        if (output.empty()) return;
        Wait_Cursor busy(d.Window());
        const Convert_Report r = item == 0 ? Seed_To_SAC(folder, pattern, output)
                                           : Seed_To_SACex(folder, pattern, output, d.m_nSamplingRate);
        Show(d, r.status, r.messages);
        return;
    }
    case 2: {
        folder = Select_Folder("Select the year path of SAC files", 0);
        if (folder.empty()) return;
        output = Select_Folder("Select output path for Hourly SACs files", 0);
        if (output.empty()) return;
        Wait_Cursor busy(d.Window());
        const Convert_Report r = SAC_To_SACex(folder, output);
        Show(d, r.status, r.messages);
        return;
    }
    case 3: {
        if (!First_Seed(&folder, &pattern)) return;
        output = Select_Folder("Select output path for Hourly SAC files", 0);
        if (output.empty()) return;
        std::vector<std::string> notes;
        const std::vector<std::string> stations = Selected_Stations(d, 29.5f, 104.5f, 150000.0f, &notes);
        int first = 0, last = 0;
        if (!Mmdd_Range(d, &first, &last)) {
            d.ShowStatus(("MM DD: \"" + d.m_strMMDD + "\" is not \"MMDD MMDD\".").c_str());
            return;
        }
        Wait_Cursor busy(d.Window());
        Convert_Report r = DaySeed_To_HourSAC(folder, pattern, output, first, last, stations);
        r.messages.insert(r.messages.begin(), notes.begin(), notes.end());
        Show(d, r.status, r.messages);
        return;
    }
    case 4: {
        folder = Select_Folder("Select the year path of SAC files", 0);
        if (folder.empty()) return;
        output = Select_Folder("Select output path for Hourly SACs files", 0);
        if (output.empty()) return;
        std::vector<std::string> notes;
        const std::vector<std::string> stations = Selected_Stations(d, 0.0f, 0.0f, -1.0f, &notes);
        int first = 0, last = 0;
        if (!Doy_Range(d, folder, &first, &last)) {
            d.ShowStatus(("MM DD: \"" + d.m_strMMDD + "\" or the year folder " + folder +
                          " does not give a day range.").c_str());
            return;
        }
        Wait_Cursor busy(d.Window());
        Convert_Report r = DaySAC_To_HourSAC(folder, output, first, last, stations);
        r.messages.insert(r.messages.begin(), notes.begin(), notes.end());
        Show(d, r.status, r.messages);
        return;
    }
    case 5: {
        folder = Select_Folder("Select the year path of SAC files", 0);
        if (folder.empty()) return;
        Wait_Cursor busy(d.Window());
        Show_Rename(d, Rename_SAC_Files(folder, d.m_strMMDD));
        return;
    }
    case 6: {
        folder = Select_Folder("Select the year path of SAC files", 0);
        if (folder.empty()) return;
        Wait_Cursor busy(d.Window());
        Show_Rename(d, Rename_SAC_Folder(folder));
        return;
    }
    case 7: {
        folder = Select_Folder("Folder of seed/SACs files for renaming", 0);
        if (folder.empty()) return;
        Wait_Cursor busy(d.Window());
        Show_Rename(d, Rename_Local_To_UTC(folder, 8.0f, 0.0f));
        return;
    }
    case 8: {
        folder = Select_Folder("Folder of SAC files", 0);
        if (folder.empty()) return;
        Wait_Cursor busy(d.Window());
        const Convert_Report r = SAC_To_SACs(folder);
        Show(d, r.status, r.messages);
        return;
    }
    case 9: {
        CMatchLoc job;
        std::string report;
        job.TestDateConversion(&report);
        d.ShowStatus(report.c_str());
        return;
    }
    default: return;  // no selection: nothing to run
    }
}

void Do_Event_Sacs(CQuorvelDlg& d)
{
    const int item = d.Selected_Item(1054);
    if (item < 0 || item > 2) return;
    if (!Have_Template_Folder(d)) return;
    std::string output;
    if (item > 0) {
        output = Select_Folder("Specify output folder", 0);
        if (output.empty()) return;
    }
    Wait_Cursor busy(d.Window());
    const Convert_Report r = Check_Event_Sacs(d.m_strTemplPath, static_cast<Event_Sacs_Job>(item), output);
    Show(d, r.status, r.messages);
}
