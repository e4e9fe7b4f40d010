// Station files: text lines of stations after a line holding "[DATA-SHORT]".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "wavedata/station.h"

using Station_List = std::vector<std::unique_ptr<CStationObj>>;

// Reads the stations of `path` into `*list` (emptied first in every case).
// Each line after the first one holding "[DATA-SHORT]" is: longitude,
// latitude, elevation, three integers, network, station, separated by tabs
// when the line holds a tab, else by blanks. With `max_km` > 0 only stations
// at most that far from (latitude, longitude) are taken. Lines with fewer
// than eight fields, or non-numbers where numbers belong, are passed over
// with a line naming file and line number in `*messages` when given.
// Returns 1 when the file was read to its end after the marker, 0 when it
// cannot be opened (message in `*messages`) or holds no marker.
int Load_Station_File(const std::string& path, float latitude, float longitude, float max_km,
                      Station_List* list, std::vector<std::string>* messages = nullptr);

// Writes `stations` as a station file: a "[DATA-SHORT]" line, then one
// tab-separated line per station (longitude, latitude, elevation, 0, 0, 0,
// network, station) that Load_Station_File reads back. A station whose
// network or station code is empty, holds a control byte (0x00-0x1F, 0x7F)
// or ends in a blank, or whose position is not a number, is refused and
// nothing is written. The file is written under a temporary name and renamed
// into place when complete. Returns "" on success, else a message naming the
// file.
std::string Write_Station_File(const std::string& path, const Station_List& stations);
