// The detection catalogue "ML_detect.eqt": its header, the line of one
// detection, the offsets and location written for it, and the locked append
// that lets several runs share one catalogue.
#pragma once

#include <string>

#include "matchloc/scan/offset_grid.h"
#include "matchloc/scan/scan_types.h"
#include "wavedata/sac_header.h"

// File name of the catalogue inside the output folder.
inline constexpr const char* CATALOGUE_FILE_NAME = "ML_detect.eqt";

// Written in the magnitude column (as "-12345.00", the SAC "undefined" value)
// when no magnitude could be measured. Never NaN.
inline constexpr float CATALOGUE_NO_MAGNITUDE = -12345.0f;

// A catalogue file shorter than this gets the header before its lines.
inline constexpr long CATALOGUE_HEADER_BELOW = 10;

// One detection as it is written.
struct Catalogue_Entry {
    double origin = 0.0;              // Julian date, time base of the continuous data (zone 0)
    float latitude = 0.0f;            // degrees
    float longitude = 0.0f;           // degrees
    float depth = 0.0f;               // km
    bool has_magnitude = false;       // false: CATALOGUE_NO_MAGNITUDE is written
    float magnitude = 0.0f;
    float cc = 0.0f;
    float snr1 = 0.0f;
    float snr2 = 0.0f;
    int pairs = 0;
    float template_magnitude = 0.0f;  // SAC user0 of the template's trace 0
    Grid_Offset offset;               // km east, north, down, as written (dithered)
    std::string wave_c;               // continuous data set name
    std::string wave_t;               // template data set name
};

// path_out + CATALOGUE_FILE_NAME.
std::string Catalogue_Path(const std::string& path_out);

// The four header lines, each ending in '\n'.
std::string Catalogue_Header(float time_zone);

// The detection line, '\n' included, into *line. The origin is rounded to
// 0.01 s before it is split into date and time, so the seconds never read
// "60.00". A '"' or control character in the names becomes '_' (a name
// cannot break its column or the line). Returns false, *line empty and
// *error saying which value, when a written number is not finite.
bool Catalogue_Line(const Catalogue_Entry& entry, std::string* line, std::string* error);

// Offsets written for a detection: its offsets in km, spread over the cell of
// its grid node by three draws in [-0.5, 0.5) (east and north times step_h,
// down times step_v) keyed by its template and its origin to the 0.01 s, so
// the same detection gets the same offsets in every run; except for a
// detection at the template hypocentre itself with fCC >= 0.99, which keeps
// 0, 0, 0.
Grid_Offset Catalogue_Offset(const DetectedEvent& event, float step_h, float step_v);

// Location of a detection `offset` km from the template hypocentre (evla,
// evlo in degrees, evdp in km): 0.008998237 degrees per km north and
// 0.008998237/cos(evla) per km east, depth evdp + dZ. Not finite at a pole.
void Catalogue_Location(float evla, float evlo, float evdp, const Grid_Offset& offset, float* latitude,
                        float* longitude, float* depth);

// The entry of a detection written with `offset` (Catalogue_Offset): its
// location from the hypocentre of `templ0` (SAC header of the template's
// trace 0, whose user0 is the template magnitude), its values, the names.
Catalogue_Entry Catalogue_Entry_Of(const DetectedEvent& event, const SacHeader& templ0, const Grid_Offset& offset,
                                   const std::string& wave_c, const std::string& wave_t);

// Attempts to open and lock the catalogue, and the wait (1/1024 s units)
// after a failed attempt; while another run holds the lock the wait is spent
// polling for it. Only a fault that can pass is tried again (a lock held,
// too many open files, an interrupted call); a missing or unwritable
// folder, a catalogue that is a folder, a full disk fail at once.
struct Catalogue_Retry {
    int attempts = 10;
    int wait_units = 500;
    void (*wait)(int units) = nullptr;  // the pause; null: Busy_Wait
};

// Appends `lines` (whole lines) to the catalogue `path` under an exclusive
// lock of the whole file, which concurrent runs share: the header (when the
// file is shorter than CATALOGUE_HEADER_BELOW bytes once locked) and the
// lines go in as one block, so no other run's lines come between them.
// Returns true when everything is in the file; false when the file could not
// be opened and locked within the attempts, or a write failed, with nothing
// of the block left in the file and *error (when given) naming the file and
// the fault.
bool Append_Catalogue_Lines(const std::string& path, float time_zone, const std::string& lines,
                            std::string* error, const Catalogue_Retry& retry = {});
