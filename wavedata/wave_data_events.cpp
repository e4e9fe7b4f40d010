// Stepping through a numbered series of event files.
#include "wavedata/wave_data.h"

#include "platform/chooser.h"
#include "signal/paths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The leading-digit value of `text` (blanks, a sign, digits), 0 when none;
// saturated at the int range.
int Leading_Int(const std::string& text)
{
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > 2147483647L) return 2147483647;
    if (v < -2147483647L - 1) return -2147483647 - 1;
    return static_cast<int>(v);
}

std::string Event_Name(const std::string& prefix, int number, const std::string& suffix)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06d", number);
    return prefix + digits + suffix;
}

// Renames without replacing an existing file.
void Rename_If_Free(const std::string& from, const std::string& to)
{
    std::error_code ec;
    if (std::filesystem::exists(to, ec)) return;
    std::rename(from.c_str(), to.c_str());
}

}  // namespace

int ZQ_WaveData::GetEventNumber() const
{
    if (event_number >= 0) return event_number;
    std::string name = file_name;
    const std::string ext = Path_Ext(name);
    if (!ext.empty() && ext.find_first_of("/\\") == std::string::npos)
        name.resize(name.size() - ext.size() - 1);
    if (name.size() > 5) name.erase(0, name.size() - 5);
    return Leading_Int(name);
}

int ZQ_WaveData::LoadNextEvent(int step, int naming)
{
    const std::string current = file_name;
    const std::size_t len = current.size();
    const std::string last10 = current.substr(len > 10 ? len - 10 : 0);
    const std::size_t us = last10.find("_s");
    const std::size_t d = (us != std::string::npos && us > 0) ? 8 : 4;
    if (len < d + 6) return -1;  // no six-digit number before the suffix
    const std::string suffix = current.substr(len - d);
    const std::string stem = current.substr(0, len - d - 6);
    const int number = Leading_Int(current.substr(len - d - 6));

    std::string found;
    long long candidate = static_cast<long long>(number) + step;
    for (int attempt = 1; attempt <= 30000; ++attempt) {
        if (candidate < 0 || candidate > 2147483647LL) return -1;
        const std::string name = Event_Name(stem, static_cast<int>(candidate), suffix);
        if (File_Exists(name)) {
            found = name;
            break;
        }
        if (attempt % 1000 == 0) {
            const std::string question =
                Event_Name("event# ", static_cast<int>(candidate), " was not found, continue?");
            if (!platform::Current_Chooser().Ask_Yes_No(question)) return -1;
        }
        candidate += step;
    }
    if (found.empty()) return -1;

    // Load before touching the current file, so a failed load loses nothing.
    if (!LoadFile(found, 1)) return -1;
    const std::string folder = Path_Folder(found);
    switch (naming) {
    case 1: std::remove(current.c_str()); break;
    case 2: Rename_If_Free(current, Event_Name(folder + "S_", number, suffix)); break;
    case 3: Rename_If_Free(current, Event_Name(folder + "X_", number, suffix)); break;
    case -1: Rename_If_Free(current, Event_Name(folder, number, suffix)); break;
    default: break;
    }
    file_name = found;
    event_number = static_cast<int>(candidate);
    return event_number;
}
