// Small helpers the conversion tools share for folders and output names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wavedata/sac_file.h"

// `folder` with a trailing '/' (empty stays empty).
std::string Folder_Path(std::string folder);

// An 8-byte header text field, not necessarily terminated, trimmed and made
// safe as part of a file name.
std::string Sac_Name_Part(const char (&field)[8]);

// True for leap years of the Gregorian calendar.
bool Is_Leap_Year(int year);

// True when month and day name a day of `year` (no 29 February of a common
// year, no 31 April).
bool Is_Calendar_Date(int year, int month, int day);

// The year read from the last five characters of a year folder ("2016/");
// 0 when there is none.
int Year_Of_Folder(const std::string& year_folder);

// The same, adding "<folder>: no year in the folder name" to `messages` when
// there is none: what the tools that walk a year folder report.
int Year_Of_Folder(const std::string& year_folder, std::vector<std::string>* messages);

// True for names of the hourly channels the tools leave alone (".UHE.",
// ".UHN.", ".UHZ.").
bool Is_Hour_Channel(const std::string& name);

// True when `stations` is empty or `name` holds one of its "NET.STA" texts.
bool Name_Has_Station(const std::string& name, const std::vector<std::string>& stations);

// The names of `folder` matching `pattern` (platform::List_Files) that are
// regular files, links followed. Every other entry but a folder (a FIFO,
// whose reading would wait for a writer, a socket, a device, a link leading
// nowhere) is left out and named in `messages`: "<folder><name>: not a
// regular file, passed over". `error` as List_Files gives it.
std::vector<std::string> List_Regular_Files(const std::string& folder, std::string_view pattern,
                                            std::vector<std::string>* messages, std::string* error = nullptr);

class ZQ_WaveData;

// Loads `path` into `data` (clearing it). Returns true; false with a message
// naming the file appended to `messages`. What a load read only in part left
// out (LastDamage) is appended too.
bool Load_Or_Report(ZQ_WaveData& data, const std::string& path, std::vector<std::string>* messages);

// Reads the SAC file `path`; nothing, with a message naming the file
// appended to `messages`, when it cannot be read.
std::optional<SacRecord> Read_Sac_Or_Report(const std::string& path, std::vector<std::string>* messages);

// Reads the SAC file `path` with its header exactly as stored (an undefined
// o stays undefined, kcmpnm as it is); nothing, with a message naming the
// file appended to `messages`, when it cannot be read.
std::optional<SacRecord> Read_Sac_As_Stored(const std::string& path, std::vector<std::string>* messages);
