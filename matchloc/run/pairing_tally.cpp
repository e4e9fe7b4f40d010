#include "matchloc/run/pairing_tally.h"

#include <algorithm>

#include "matchloc/match_loc.h"
#include "platform/format_text.h"
#include "wavedata/sac_field_table.h"

namespace {

// The first few names, and how many more there are.
std::string Some_Of(const std::vector<std::string>& names)
{
    constexpr std::size_t kNamed = 3;
    if (names.empty()) return "none";
    std::string text;
    for (std::size_t n = 0; n < names.size() && n < kNamed; ++n) text += (n ? ", " : "") + names[n];
    if (names.size() > kNamed) text += Format_Text(" and %zu more", names.size() - kNamed);
    return text;
}

// The channels' names in order, those of `first_stations` before the others.
std::vector<std::string> Names(const std::set<Named_Channel>& channels,
                               const std::set<std::string>& first_stations = {})
{
    std::vector<std::string> first, others;
    for (const Named_Channel& c : channels) (first_stations.count(c.station) ? first : others).push_back(c.Text());
    first.insert(first.end(), others.begin(), others.end());
    return first;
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

std::string Named_Channel::Text() const
{
    return network + "." + station + (location.empty() ? "" : "." + location) + "." + channel;
}

Named_Channel Named_Channel_Of(const SacHeader& h)
{
    return {std::string(Sac_Text(h.knetwk)), std::string(Sac_Text(h.kstnm)), Channel_Location(h),
            std::string(Sac_Text(h.kcmpnm))};
}

void Pairing_Tally::Scanned()
{
    if (scanned_++ == 0)
        for (auto& channels : channels_) channels.clear();
}

void Pairing_Tally::Missed(Scan_Miss why, const ZQ_WaveData& data, const std::vector<int>* traces)
{
    ++missed_;
    ++met_[Index(why)];
    if (scanned_ > 0) return;
    std::set<Named_Channel>& named = channels_[Index(why)];
    auto name = [&](int i) {
        if (i < 0 || i >= data.GetTraceCount()) return;
        if (const SacHeader* h = data.GetTrace(i)->GetSacHeader()) named.insert(Named_Channel_Of(*h));
    };
    if (traces)
        for (const int i : *traces) name(i);
    else
        for (int i = 0; i < data.GetTraceCount(); ++i) name(i);
}

Scan_Miss Pairing_Tally::Most_Met() const
{
    return static_cast<Scan_Miss>(std::max_element(met_.begin(), met_.end()) - met_.begin());
}

std::string Unpaired_Reason(const Pairing_Tally& tally, const Template_Array& templates, int count,
                            const MatchLocParams& p, const std::string& where)
{
    count = std::clamp(count, 0, static_cast<int>(templates.size()));
    std::set<Named_Channel> usable;
    std::set<std::string> stations;  // the templates' own
    constexpr std::array kFaults = {Trace_Fault::no_header, Trace_Fault::flat,         Trace_Fault::component,
                                    Trace_Fault::distance,  Trace_Fault::short_record, Trace_Fault::no_amplitude};
    std::array<int, kFaults.size()> faults{};
    int traces = 0;
    for (int t = 0; t < count; ++t) {
        const ZQ_WaveData& templ = *templates[static_cast<std::size_t>(t)];
        for (int k = 0; k < templ.GetTraceCount(); ++k, ++traces) {
            const ZQ_WaveTrace& trace = *templ.GetTrace(k);
            if (const SacHeader* h = trace.GetSacHeader()) stations.insert(std::string(Sac_Text(h->kstnm)));
            const Trace_Fault fault = Template_Trace_Fault(trace, p);
            if (fault == Trace_Fault::none)
                usable.insert(Named_Channel_Of(*trace.GetSacHeader()));
            else
                ++faults[static_cast<std::size_t>(std::find(kFaults.begin(), kFaults.end(), fault) - kFaults.begin())];
        }
    }
    if (usable.empty()) {
        std::string why = Format_Text("no template trace can pair with the data %s: of %d template traces",
                                      where.c_str(), traces);
        for (std::size_t f = 0; f < kFaults.size(); ++f)
            if (faults[f] > 0) why += Format_Text(", %d %s", faults[f], Fault_Words(kFaults[f], p).c_str());
        return why;
    }
    const Scan_Miss why = tally.Most_Met();
    const std::string paired = ": paired channels " + Some_Of(Names(tally.Channels(why)));
    switch (why) {
    case Scan_Miss::keys: break;
    case Scan_Miss::left_out:
        return "every channel pair with the data " + where +
               " was left out for its sample interval or template window" + paired;
    case Scan_Miss::unrecorded:
        return "no channel paired with the data " + where + " has a recorded sample in the time scanned" + paired;
    case Scan_Miss::too_few: return "no template pairs with 2 channels or more of the data " + where + paired;
    case Scan_Miss::no_own_data:
        return "the channels paired with the data " + where + " have no data under any origin a window owns" + paired;
    }
    return "no template channel pairs with the data " + where + ": template channels " + Some_Of(Names(usable)) +
           "; data channels " + Some_Of(Names(tally.Channels(Scan_Miss::keys), stations));
}
