// Taking paths apart. Both '/' and '\\' count as folder separators, so paths
// written on Windows in parameter files split the same way.
#pragma once

#include <string>
#include <string_view>

// The path up to and including its last separator; "" when it has none.
std::string Path_Folder(std::string_view path);

// The text after the last '.' of the whole path (folders included); "" when
// there is no '.' or the only place it stands is the first character.
std::string Path_Ext(std::string_view path);

// The name after the last separator (the whole path when there is none); with
// `strip` nonzero, cut before the last '.' of that name if it has one.
std::string Path_Title(std::string_view path, int strip);

// Nonzero when `text` ends with `suffix`, ASCII case ignored; 0 when `text` is
// shorter than `suffix`.
int Ends_With_NoCase(std::string_view text, std::string_view suffix);

// 1 when `path` is a regular file that can be opened for reading, else 0
// (folders give 0). Local paths only.
int File_Exists(const std::string& path);
