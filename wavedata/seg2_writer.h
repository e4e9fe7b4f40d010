// A data set saved as a SEG-2 file (revision 1, little-endian).
#pragma once

#include "wavedata/wave_data.h"

#include <string>
#include <string_view>

// Keyword texts of SEG-2 files and of the keyword text: 0 .. 13 file
// keywords, 14 a separator, 15 .. 30 trace keywords.
extern const char* const kSeg2Keywords[31];

// Appends one SEG-2 string: uint16 total length (2 + text + 1), the text and
// the terminator 0. Returns the number of bytes appended.
std::size_t Write_Seg2String(std::string* out, std::string_view text);

// Bytes per sample of the formats the writer uses, by SEG-2 format code:
// 1 int16, 2 int32, anything else float32 (code 4).
int Seg2_Bytes_Per_Sample(int format);

// Writes traces 0 .. header trace count - 1 from sample `first` on (count < 1:
// every sample, first = 0), each cut to the samples it has, as a SEG-2 file
// with sample format `format` (1, 2; anything else 4). The extended keyword
// set is written when the path ends in "SG2" (any case); each trace
// descriptor block is padded with zeros to a multiple of 4 bytes. Sets every trace's
// statistics (UpdateStats, no demean) and SEG-2 sample format. The file
// appears only when complete. Returns 1 when written; 0 when it cannot be
// created or written, or there are more than 16383 traces.
int Write_Seg2(const std::string& path, ZQ_WaveHeader* header, ZQ_WaveData::Trace_List& traces, int first,
               int count, int format);

// True when the last three characters of `path`, upper-cased, are `suffix`.
bool Path_Ends_With_Upper(std::string_view path, std::string_view suffix);
