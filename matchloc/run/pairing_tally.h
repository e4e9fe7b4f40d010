// Whether the scans of a run paired any template channel with the data. A
// run whose every window (or numbered file) read data that no template
// channel paired with scanned nothing, as one that found no data file: it
// is not started, and its line names channels on both sides that did not
// meet or, where no template trace can pair at all, why none can.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

class ZQ_WaveData;
class ZQ_WaveDataSAC_Ex;
struct MatchLocParams;

class Pairing_Tally {
public:
    // Back to no scan counted.
    void Reset() { *this = Pairing_Tally(); }
    // One scan of `data`: whether some template channel paired with it.
    void Count(bool paired, const ZQ_WaveData& data);
    // Whether scans were counted and none of them paired.
    bool Nothing_Paired() const { return paired_ == 0 && unpaired_ > 0; }
    // The channels (Channel_Name) of the data scanned while none paired.
    const std::set<std::string>& Data_Channels() const { return data_channels_; }

private:
    int paired_ = 0, unpaired_ = 0;
    std::set<std::string> data_channels_;
};

// Why nothing paired, for the run's line; `where` names the data ("in
// <folder> over ..."). Where some trace of templates[0 .. count-1] can pair
// (Template_Trace_Pairs): "no template channel pairs with the data <where>:
// template channels A, B, C and 9 more; data channels D, E, F and 9 more".
// Where none can: "no template trace can pair with the data <where>: of 24
// template traces, 24 ending less than t_after (500 s) after the pick (t2)",
// each fault of Template_Trace_Fault met with its count.
std::string Unpaired_Reason(const Pairing_Tally& tally,
                            const std::vector<std::unique_ptr<ZQ_WaveDataSAC_Ex>>& templates, int count,
                            const MatchLocParams& p, const std::string& where);
