#include "matchloc/tools/rename_tools.h"

#include "matchloc/tools/convert_names.h"
#include "platform/format_text.h"
#include "platform/list_files.h"
#include "signal/date_time.h"
#include "signal/text_fields.h"
#include "wavedata/file_name_part.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string_view>
#include <sys/stat.h>

namespace {

std::string With_Slash(const std::string& path)
{
    return path.empty() || path.back() == '/' ? path : path + '/';
}

// Year of a year folder: "%d" of its last 5 characters ("2016/").
bool Folder_Year(const std::string& folder, int* year)
{
    const std::string_view tail =
        std::string_view(folder).substr(folder.size() > 5 ? folder.size() - 5 : 0);
    std::size_t pos = 0;
    return Scan_Int(tail, &pos, year);
}

// Days of year bounded by "%2d%2d %2d%2d" (first and last month and day).
bool Day_Range(const std::string& mmdd, int year, int* first, int* last)
{
    int v[4] = {0, 0, 0, 0};
    std::size_t pos = 0;
    for (int& x : v)
        if (!Scan_Int(mmdd, &pos, &x, 2)) return false;
    *first = Day_Of_Year(year, v[0], v[1]);
    *last = Day_Of_Year(year, v[2], v[3]);
    return true;
}

// The field of `name` from `start` up to the next '.'; "" when `start` lies
// outside the name. `*end` gets the index just past the field.
std::string Field_At(const std::string& name, std::size_t start, std::size_t* end)
{
    if (start >= name.size()) return {};
    std::string out;
    const int n = Copy_To_Char(std::string_view(name).substr(start), '.', &out);
    *end = start + static_cast<std::size_t>(n);
    return out;
}

// Network, station and channel of a long SAC file name; false when the
// name is too short for its layout or a field is empty.
bool Name_Fields(const std::string& name, std::string* net, std::string* sta, std::string* chn)
{
    const bool dated = name[0] >= '1' && name[0] <= '9';
    std::size_t end = 0;
    *net = Field_At(name, dated ? 23 : 0, &end);
    *sta = Field_At(name, end + 1, &end);
    *chn = Field_At(name, end + (dated ? 4 : 18), &end);
    *net = File_Name_Part(*net);
    *sta = File_Name_Part(*sta);
    *chn = File_Name_Part(*chn);
    return !net->empty() && !sta->empty() && !chn->empty();
}

// Year, month, day and day of year of an old day folder name
// "%04d%02d%02d.%03d.000000.000" (digits only); false for any other name.
bool Old_Day_Folder_Name(const std::string& name, int* year, int* month, int* day, int* doy)
{
    static constexpr std::string_view tail = ".000000.000";
    if (name.size() != 12 + tail.size() || name[8] != '.' || name.compare(12, tail.size(), tail) != 0) return false;
    for (std::size_t i = 0; i < 12; ++i)
        if (i != 8 && (name[i] < '0' || name[i] > '9')) return false;
    auto number = [&name](std::size_t at, std::size_t width) {
        int v = 0;
        for (std::size_t i = at; i < at + width; ++i) v = v * 10 + (name[i] - '0');
        return v;
    };
    *year = number(0, 4);
    *month = number(4, 2);
    *day = number(6, 2);
    *doy = number(9, 3);
    return true;
}

}  // namespace

Rename_Result Rename_SAC_Files(const std::string& year_path, const std::string& mmdd)
{
    Rename_Result result;
    const std::string year_folder = With_Slash(year_path);
    int year = 0, first = 0, last = 0;
    if (!Folder_Year(year_folder, &year)) {
        result.messages.push_back("No year in the folder name " + year_folder);
        return result;
    }
    if (!Day_Range(mmdd, year, &first, &last)) {
        result.messages.push_back("No day range in \"" + mmdd + "\"");
        return result;
    }
    for (int doy = first; doy <= last; ++doy) {
        int month = 0, day = 0;
        Doy_To_Month_Day(doy, year, &month, &day);
        if (month == 0) continue;  // past the year's end
        const std::string folder = year_folder + Format_Text("%04d%02d%02d/", year, month, day);
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        std::vector<std::string> names;
        for (std::string& name : platform::List_Files(folder, "*.*"))
            if (name.size() >= 25) names.push_back(std::move(name));
        if (names.empty()) continue;
        result.collected += static_cast<int>(names.size());
        const int renamed_before = result.renamed;
        for (const std::string& name : names) {
            std::string net, sta, chn;
            std::string message;
            if (!Name_Fields(name, &net, &sta, &chn))
                message = "Skipped " + folder + name + ": no network, station and channel in its name";
            else
                message = Rename_In_Folder(
                    folder, name,
                    Format_Text("%04d%02d%02d.%s.%s.%s.sac", year, month, day, net.c_str(),
                                sta.c_str(), chn.c_str()));
            Count_Rename(&result, std::move(message));
        }
        result.status += Format_Text("%s: %d SAC files have been comverted to SACex file\n",
                                     folder.c_str(), result.renamed - renamed_before);
    }
    result.status += Format_Text("%4d completed\n", year);
    return result;
}

Rename_Result Rename_SAC_Folder(const std::string& path)
{
    Rename_Result result;
    const std::string folder = With_Slash(path);
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec) result.messages.push_back(folder + ": cannot list: " + ec.message());
    std::sort(names.begin(), names.end());
    std::set<int> years;
    for (const std::string& from : names) {
        int year = 0, month = 0, day = 0, doy = 0;
        if (!Old_Day_Folder_Name(from, &year, &month, &day, &doy)) continue;
        ++result.collected;
        if (!Is_Calendar_Date(year, month, day) || Day_Of_Year(year, month, day) != doy) {
            Count_Rename(&result, "Skipped " + folder + from + ": its date and day of year name no day");
            continue;
        }
        years.insert(year);
        Count_Rename(&result, Rename_In_Folder(folder, from, Format_Text("%04d%02d%02d", year, month, day)));
    }
    for (const int year : years) result.status += Format_Text("%4d completed\n", year);
    result.status += Format_Text("%d folders renamed\n", result.renamed);
    return result;
}
