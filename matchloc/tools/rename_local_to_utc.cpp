#include "matchloc/tools/rename_tools.h"

#include "matchloc/tools/convert_names.h"
#include "platform/format_text.h"
#include "platform/list_files.h"
#include "signal/date_time.h"
#include "signal/text_fields.h"

std::string Local_To_UTC_Name(const std::string& name, float zone_names, float zone_wanted, std::string* why)
{
    if (why) *why = "no date and time in its name";
    static constexpr int widths[6] = {4, 2, 2, 2, 2, 5};
    const bool underscored = name.size() > 4 && name[4] == '_';
    int v[6] = {0, 0, 0, 0, 0, 0};
    std::size_t pos = 0;
    for (int i = 0; i < 6; ++i) {
        if (i > 0 && underscored) {
            if (pos >= name.size() || name[pos] != '_') return {};
            ++pos;
        }
        if (!Scan_Int(name, &pos, &v[i], widths[i])) return {};
    }
    if (v[5] < 0) return {};
    // Only real dates: a shifted nonsense date would look valid afterwards.
    if (!Is_Calendar_Date(v[0], v[1], v[2]) || v[3] < 0 || v[3] > 23 || v[4] < 0 || v[4] > 59) {
        if (why)
            *why = Format_Text("%04d-%02d-%02d %02d:%02d is no calendar date and time", v[0], v[1], v[2], v[3], v[4]);
        return {};
    }
    const double jd = Julian_Day(v[0], v[1], v[2], v[3], v[4], 0.0f, zone_names);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    float second = 0;
    Julian_Day_To_Calendar(jd, &year, &month, &day, &hour, &minute, &second, zone_wanted);
    if (year < 0 || year > 9999) return {};
    std::string out =
        Format_Text("%04d_%02d_%02d_%02d_%02d_%05d", year, month, day, hour, minute, v[5]);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) out += name.substr(dot);
    return out;
}

Rename_Result Rename_Local_To_UTC(const std::string& folder_path, float zone_names, float zone_wanted)
{
    Rename_Result result;
    if (folder_path.empty()) return result;
    const std::string folder = folder_path.back() == '/' ? folder_path : folder_path + '/';
    std::string error;
    const std::vector<std::string> names = platform::List_Files(folder, "*.*", {}, &error);
    if (!error.empty()) result.messages.push_back(error);
    for (const std::string& name : names) {
        std::string why;
        const std::string to = Local_To_UTC_Name(name, zone_names, zone_wanted, &why);
        if (to.empty()) {
            Count_Rename(&result, "Skipped " + folder + name + ": " + why);
            continue;
        }
        ++result.collected;
        Count_Rename(&result, Rename_In_Folder(folder, name, to));
    }
    return result;
}
