// SAC files named by day and hour, written by the conversion tools. Within
// one run a name can come up twice (two traces of a channel in one hour, a
// day file that runs into the next day's first hour): the later piece is
// then joined to the earlier one or written under a further name, never
// over it. A file an earlier run left under a name (the day before,
// converted alone, reaching into this day's first hour) is joined to the
// same way, this run's samples kept where they overlap; one the piece
// covers whole, or cannot be joined to, is replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "matchloc/tools/convert_tools.h"
#include "wavedata/sac_header.h"

// output + "yyyymmdd/".
std::string Day_Folder(const std::string& output, int year, int month, int day);

// "yyyymmddhh.NET.STA.CHN.sac" with the header's texts made safe for a name.
std::string Hour_Name(int year, int month, int day, int hour, const SacHeader& h);

// The SAC files one run writes.
class Piece_Writer {
public:
    explicit Piece_Writer(Convert_Report* report) : report_(report) {}

    // Writes `count` samples with `header` (npts, b and e set to them) as
    // `folder` + `name` (the folder made when needed). When this run wrote
    // that name before, a piece of the same channel (network, station,
    // location and component as the headers hold them: a name leaves out
    // the location) and rate whose samples meet or overlap it on its sample
    // grid is joined to it (the earlier samples kept where they overlap);
    // otherwise the piece goes to the first free
    // "<name without .sac>.2.sac", ".3.sac", ... Either is said in a message.
    // False, with a message, when a folder or file cannot be written.
    bool Write(const std::string& folder, const std::string& name, const SacHeader& header,
               const float* samples, std::size_t count);
    // The SAC files written so far (a piece joined to another adds none).
    int Files() const { return static_cast<int>(written_.size()); }

private:
    struct Held {
        std::int64_t start_us = 0;  // first sample
        float delta = 0;
        std::int64_t npts = 0;
        bool timed = false;
        std::string channel;  // network, station, location, component
    };
    // True when `header`'s piece of `count` samples can be joined to `held`.
    static bool Meets(const Held& held, const SacHeader& header, std::size_t count);
    // The file at `path` left by an earlier run when the piece can be joined
    // to it and does not cover it whole.
    static std::optional<Held> Earlier_Run_Piece(const std::string& path, const SacHeader& header, std::size_t count);
    bool Join(const std::string& path, Held* held, const SacHeader& header, const float* samples,
              std::size_t count, bool earlier_run);
    bool Put(const std::string& path, const SacHeader& header, const float* samples, std::size_t count);

    Convert_Report* report_;
    std::set<std::string> folders_;          // made in this run
    std::map<std::string, Held> written_;    // path -> what the file holds now
};
