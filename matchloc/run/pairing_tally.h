// Whether the scans of a run stacked anything. A run whose every window (or
// numbered file) read data and scanned nothing, as one that found no data
// file, is not started; its line says why: channels on both sides that did
// not meet, why no template trace can pair at all, or what left the pairs
// there were without an origin to stack.
#pragma once

#include <array>
#include <compare>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ZQ_WaveData;
class ZQ_WaveDataSAC_Ex;
struct MatchLocParams;
struct SacHeader;

// A channel as the run's line names it.
struct Named_Channel {
    std::string network, station, location, channel;
    auto operator<=>(const Named_Channel&) const = default;
    // "XX.KAN.BHE", or "XX.KAN.00.BHE" with a location.
    std::string Text() const;
};
Named_Channel Named_Channel_Of(const SacHeader& h);

// Why the scan of a window or file stacked no origin of its own, in the
// order a scan meets them.
enum class Scan_Miss {
    keys,          // no template channel key met one of the data's
    left_out,      // every pair left out: its sample interval, its template window
    unrecorded,    // no paired channel recorded in the window's own time
    too_few,       // no template paired with 2 channels or more
    no_own_data,   // no origin the window owns lies under its paired channels' data
};

class Pairing_Tally {
public:
    // Back to no scan counted.
    void Reset() { *this = Pairing_Tally(); }
    // A scan that stacked origins of its own.
    void Scanned();
    // A scan that stacked none, for `why`; it names the channels of the
    // traces `traces` of `data` (the pairs it had last; every trace when
    // null).
    void Missed(Scan_Miss why, const ZQ_WaveData& data, const std::vector<int>* traces = nullptr);
    // Whether scans were counted and none of them stacked.
    bool Nothing_Scanned() const { return scanned_ == 0 && missed_ > 0; }
    // The reason met by most scans that missed (the first in Scan_Miss
    // order among equals), and the channels those scans named.
    Scan_Miss Most_Met() const;
    const std::set<Named_Channel>& Channels(Scan_Miss why) const { return channels_[Index(why)]; }

private:
    static constexpr std::size_t kReasons = 5;
    static std::size_t Index(Scan_Miss why) { return static_cast<std::size_t>(why); }
    int scanned_ = 0, missed_ = 0;
    std::array<int, kReasons> met_{};
    std::array<std::set<Named_Channel>, kReasons> channels_;  // while nothing stacked
};

// Why nothing was scanned, for the run's line; `where` names the data ("in
// <folder> over ..."). Where no trace of templates[0 .. count-1] can pair
// (Template_Trace_Pairs): "no template trace can pair with the data
// <where>: of 24 template traces, 24 ending less than t_after (500 s) after
// the pick (t2)", each fault of Template_Trace_Fault met with its count.
// Otherwise by the reason most met (Most_Met): keys that did not meet,
// "no template channel pairs with the data <where>: template channels A, B,
// C and 9 more; data channels D, E, F and 9 more" (the data channels of
// the templates' stations first); or the pairs' fault and "paired channels
// A, B, C".
std::string Unpaired_Reason(const Pairing_Tally& tally,
                            const std::vector<std::unique_ptr<ZQ_WaveDataSAC_Ex>>& templates, int count,
                            const MatchLocParams& p, const std::string& where);
