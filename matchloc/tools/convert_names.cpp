#include "matchloc/tools/convert_names.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/input_source.h"
#include "platform/list_files.h"
#include "wavedata/file_name_part.h"
#include "wavedata/wave_data.h"

std::string Folder_Path(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string Sac_Name_Part(const char (&field)[8])
{
    return File_Name_Part(std::string_view(field, strnlen(field, sizeof field)));
}

bool Is_Leap_Year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool Is_Calendar_Date(int year, int month, int day)
{
    static constexpr int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > days[month - 1]) return false;
    return month != 2 || day < 29 || Is_Leap_Year(year);
}

int Year_Of_Folder(const std::string& year_folder)
{
    int year = 0;
    if (year_folder.size() < 5 || std::sscanf(year_folder.c_str() + year_folder.size() - 5, "%d", &year) != 1 ||
        year < 1)
        return 0;
    return year;
}

int Year_Of_Folder(const std::string& year_folder, std::vector<std::string>* messages)
{
    const int year = Year_Of_Folder(year_folder);
    if (year == 0) messages->push_back(year_folder + ": no year in the folder name");
    return year;
}

bool Is_Hour_Channel(const std::string& name)
{
    return name.find(".UHE.") != std::string::npos || name.find(".UHN.") != std::string::npos ||
           name.find(".UHZ.") != std::string::npos;
}

bool Name_Has_Station(const std::string& name, const std::vector<std::string>& stations)
{
    if (stations.empty()) return true;
    for (const std::string& s : stations)
        if (name.find(s) != std::string::npos) return true;
    return false;
}

std::vector<std::string> List_Regular_Files(const std::string& folder, std::string_view pattern,
                                            std::vector<std::string>* messages, std::string* error)
{
    std::vector<std::string> others;
    platform::List_Options options;
    options.regular_files_only = true;
    options.not_regular = &others;
    std::vector<std::string> names = platform::List_Files(folder, pattern, options, error);
    for (const std::string& name : others) messages->push_back(folder + name + ": not a regular file, passed over");
    return names;
}

bool Load_Or_Report(ZQ_WaveData& data, const std::string& path, std::vector<std::string>* messages)
{
    if (data.LoadFile(path, 1)) {
        messages->insert(messages->end(), data.LastDamage().begin(), data.LastDamage().end());
        return true;
    }
    messages->push_back(data.LastError().empty() ? path + ": cannot load" : data.LastError());
    return false;
}

std::optional<SacRecord> Read_Sac_Or_Report(const std::string& path, std::vector<std::string>* messages)
{
    std::string error;
    std::optional<SacRecord> record = Read_Sac(path, &error);
    if (!record) messages->push_back(error.empty() ? path + ": cannot read" : error);
    return record;
}

std::optional<SacRecord> Read_Sac_As_Stored(const std::string& path, std::vector<std::string>* messages)
{
    std::string why;
    std::unique_ptr<platform::InputSource> in = platform::Is_Network_Path(path) ? nullptr : platform::Open_Input(path, &why);
    SacRecord record;
    Sac_Byte_Order order;
    if (!in || !Read_Sac_Header(*in, &record.header, &order, &why)) {
        messages->push_back(why.empty() ? path + ": cannot read" : why);
        return std::nullopt;
    }
    // npts is bounded by the file's size, so this allocation is too.
    const auto n = static_cast<std::size_t>(record.header.npts);
    record.samples.resize(n);
    if (Read_Sac_Samples(*in, order, 0, n, record.samples.data()) != n) {
        messages->push_back(path + ": cannot read the SAC samples");
        return std::nullopt;
    }
    return record;
}
