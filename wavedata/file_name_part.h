// Header texts (network, station, channel) made safe to become part of a
// file name.
#pragma once

#include <string>
#include <string_view>

// `text` without trailing blanks and tabs, every separator ('/', '\\') and
// control character replaced by '_', and every ".." by "__", so the part
// can never leave the folder it is written into.
std::string File_Name_Part(std::string_view text);
