// Writing SACS files piece by piece into an open stream, with the writers'
// messages on failure. Shared by every SACS writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "wavedata/replacing_file.h"
#include "wavedata/sac_header.h"

// Writer_Message of `format` (one %s) with `path`: standard error unless a
// program takes the messages.
void Sacs_Complain(const char* format, const std::string& path);

// The record count, little-endian. False when the write failed.
bool Write_Sacs_Count(std::FILE* f, std::int32_t count);

// `count` samples, each times `factor` (a factor of 1 copies the bits),
// little-endian. False when a write failed.
bool Write_Sacs_Samples(std::FILE* f, const float* samples, std::size_t count, float factor);

// A header, little-endian. False after "Error in writing SAC header for
// writing %s\n".
bool Write_Sacs_Header(std::FILE* f, const SacHeader& h, const std::string& path);

// A header and its npts samples, each times `factor`. False after "Error in
// writing SAC header for writing %s\n" or "Error in writing SAC data for
// writing %s\n".
bool Write_Sacs_Record(std::FILE* f, const SacHeader& h, const float* samples, float factor,
                       const std::string& path);

// Puts the complete file in place. False after "Error in writing SAC data
// for writing %s\n" (the target is then as it was).
bool Finish_Sacs(Replacing_File& file, const std::string& path);
