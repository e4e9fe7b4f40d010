#include "matchloc/run/pairing_tally.h"

#include <algorithm>
#include <array>

#include "matchloc/match_loc.h"
#include "platform/format_text.h"

namespace {

// A channel as the line names it: its key, and its location when it has one.
std::string Channel_Name(const SacHeader& h)
{
    const std::string location = Channel_Location(h);
    return Channel_Key(h) + (location.empty() ? "" : "." + location);
}

// The first few names, and how many more there are.
std::string Some_Of(const std::set<std::string>& names)
{
    constexpr std::size_t kNamed = 3;
    if (names.empty()) return "none";
    std::string text;
    std::size_t n = 0;
    for (auto it = names.begin(); it != names.end() && n < kNamed; ++it, ++n) text += (n ? ", " : "") + *it;
    if (names.size() > kNamed) text += Format_Text(" and %zu more", names.size() - kNamed);
    return text;
}

std::string Fault_Words(Trace_Fault fault, const MatchLocParams& p)
{
    switch (fault) {
    case Trace_Fault::no_header: return "without a SAC header";
    case Trace_Fault::flat: return "flat";
    case Trace_Fault::component: return Format_Text("of a component chn_flag %d leaves out", p.chn_flag < 1 ? 7 : p.chn_flag);
    case Trace_Fault::distance: return Format_Text("farther than Rmx (%g km)", static_cast<double>(p.Rmx));
    case Trace_Fault::short_record:
        return Format_Text("ending less than t_after (%g s) after the pick (t%d)", static_cast<double>(p.t_after),
                           p.phase == 1 ? 1 : 2);
    case Trace_Fault::no_amplitude: return "without amplitude in the phase window (user9)";
    case Trace_Fault::none: break;
    }
    return "";
}

}  // namespace

void Pairing_Tally::Count(bool paired, const ZQ_WaveData& data)
{
    if (paired) {
        ++paired_;
        data_channels_.clear();
        return;
    }
    ++unpaired_;
    if (paired_ > 0) return;
    for (int i = 0; i < data.GetTraceCount(); ++i)
        if (const SacHeader* h = data.GetTrace(i)->GetSacHeader()) data_channels_.insert(Channel_Name(*h));
}

std::string Unpaired_Reason(const Pairing_Tally& tally, const Template_Array& templates, int count,
                            const MatchLocParams& p, const std::string& where)
{
    count = std::clamp(count, 0, static_cast<int>(templates.size()));
    std::set<std::string> usable;
    constexpr std::array kFaults = {Trace_Fault::no_header, Trace_Fault::flat,         Trace_Fault::component,
                                    Trace_Fault::distance,  Trace_Fault::short_record, Trace_Fault::no_amplitude};
    std::array<int, kFaults.size()> faults{};
    int traces = 0;
    for (int t = 0; t < count; ++t) {
        const ZQ_WaveData& templ = *templates[static_cast<std::size_t>(t)];
        for (int k = 0; k < templ.GetTraceCount(); ++k, ++traces) {
            const ZQ_WaveTrace& trace = *templ.GetTrace(k);
            const Trace_Fault fault = Template_Trace_Fault(trace, p);
            if (fault == Trace_Fault::none)
                usable.insert(Channel_Name(*trace.GetSacHeader()));
            else
                ++faults[static_cast<std::size_t>(std::find(kFaults.begin(), kFaults.end(), fault) - kFaults.begin())];
        }
    }
    if (!usable.empty())
        return "no template channel pairs with the data " + where + ": template channels " + Some_Of(usable) +
               "; data channels " + Some_Of(tally.Data_Channels());
    std::string why = Format_Text("no template trace can pair with the data %s: of %d template traces", where.c_str(),
                                  traces);
    for (std::size_t f = 0; f < kFaults.size(); ++f)
        if (faults[f] > 0) why += Format_Text(", %d %s", faults[f], Fault_Words(kFaults[f], p).c_str());
    return why;
}
