// Reader of the detection parameter file "MatchLoc.inp": 29 required data
// lines in a fixed order and an optional 30th (epicentre polygon, network
// renaming); comment and blank lines take no position.
#pragma once

#include <string>

#include "matchloc/match_loc_params.h"

// Reads `path` (a local file, or an http://, https:// or ftp:// address).
// Returns 1 with `*p` replaced by the values read (absent optional keywords
// take the member defaults; folder fields end with '/' when set). Returns 0
// when the file cannot be read, ends before its 29th data line, holds a
// value that cannot be read, a path longer than 4096 characters or a
// "t_load=" of no length, or when a line begins with the word of another
// position's field (a missing, repeated or misplaced line); `*p` is then
// untouched and `*error` (when given) names the file, the line and the
// field, quoting file text short and escaped.
int ReadMatchLocInp(const std::string& path, MatchLocParams* p, std::string* error);
