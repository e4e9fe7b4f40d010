// The platform an entry of QT_QPA_PLATFORM ("name:options") names.
#pragma once

#include <string>

// The name before any ':' in lower case: the toolkit matches platform names
// in any case ("XCB", "Offscreen").
inline std::string Qpa_Platform_Name(const std::string& entry)
{
    std::string name = entry.substr(0, entry.find(':'));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}
