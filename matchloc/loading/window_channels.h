// The channels a scan window holds, within its limit (kWindow_Channel_Limit).
// A file that would take the window past it is read in part: its channels the
// window holds, and new ones while there is room; its other channels are left
// out, and stay out of the window in later files, so a channel is read from
// all its files or from none. A full window gives the channels of other
// stations it read last up to channels of template stations, so it keeps
// the channels of template stations first, then the others in the order
// read; below the limit nothing is given up.
#pragma once

#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "wavedata/sac_header.h"
#include "wavedata/wave_data.h"

// A channel's identity in a window: network, station, channel and location.
std::string Channel_Identity(const SacHeader& h);

// A channel as the log names it: "XX.KAN.BHZ", or "XX.KAN.00.BHZ" with a
// location.
std::string Channel_Name(const SacHeader& h);

// `count` and `noun`, plural but for one: "1 file", "2 files".
std::string Counted(std::size_t count, const char* noun);

class Window_Channels {
public:
    // `preferred`: station codes of the template stations (blanks around
    // them and ASCII case aside, as file names are matched); none in a run
    // without templates, whose windows keep channels in the order read.
    explicit Window_Channels(const std::vector<std::string>& preferred);

    struct Channel {
        std::string id;    // Channel_Identity, or "#n" for a trace without SAC header
        std::string name;  // Channel_Name
        bool preferred = false;
    };
    // What the window would do with the traces of one file.
    struct Choice {
        std::vector<ZQ_WaveTrace*> kept;      // of channels held or taken in, in the file's order
        std::vector<ZQ_WaveTrace*> left_out;  // of the channels left out
        int fresh = 0;                        // the file's channels the window does not hold
        std::vector<std::string> channels;    // identities of the file's channels
        std::vector<Channel> taken;           // new channels taken in
        std::vector<Channel> refused;         // channels left out, in the file's order
        std::vector<Channel> evicted;         // channels held that give way, the last read first
        int unnamed = 0;                      // traces without SAC header
    };
    // What the window does with `traces`, one file's: changes nothing.
    Choice Choose(std::span<ZQ_WaveTrace* const> traces) const;
    // Holds what `choice` (of Choose, with no Take since) takes of the file
    // at `path`, leaves out what it leaves out.
    void Take(const Choice& choice, const std::string& path);

    int Count() const { return static_cast<int>(held_.size()); }

    // What the window left out over the files given to Take.
    struct Shortfall {
        int unread = 0;    // files none of whose channels it holds
        int in_part = 0;   // files of which it holds some channels
        int channels = 0;  // channels left out
    };
    Shortfall Left_Out() const;

private:
    std::set<std::string> preferred_;          // station codes, lower case
    std::map<std::string, std::string> held_;  // identity -> name
    std::vector<std::string> others_;          // held channels of other stations, in the order read
    std::set<std::string> left_out_;
    std::map<std::string, std::vector<std::string>> files_;  // path -> identities of its channels
    int unnamed_ = 0;  // traces without SAC header met
};

// `channels`' names for a log line, the first three of them: "A, B, C and 9
// more".
std::string Named_Few(const std::vector<Window_Channels::Channel>& channels);

// The traces of `data` of `channels`.
std::vector<ZQ_WaveTrace*> Traces_Of(const ZQ_WaveData& data, const std::vector<Window_Channels::Channel>& channels);
