#include "matchloc/loading/window_channels.h"

#include <algorithm>
#include <cctype>

#include "matchloc/loading/window_pieces.h"
#include "matchloc/match_loc.h"
#include "wavedata/sac_field_table.h"

namespace {

// A station code as file names are matched: blanks around it and ASCII case
// aside.
std::string Station_Code(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    std::string code(s.substr(first, s.find_last_not_of(" \t") - first + 1));
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return code;
}

std::string Trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

}  // namespace

std::string Channel_Identity(const SacHeader& h) { return Channel_Key(h) + "|" + Channel_Location(h); }

std::string Channel_Name(const SacHeader& h)
{
    const std::string location = Channel_Location(h);
    return Trimmed(Sac_Text(h.knetwk)) + "." + Trimmed(Sac_Text(h.kstnm)) + "." +
           (location.empty() ? "" : location + ".") + Trimmed(Sac_Text(h.kcmpnm));
}

std::string Counted(std::size_t count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string Named_Few(const std::vector<Window_Channels::Channel>& channels)
{
    constexpr std::size_t kNamed = 3;
    std::string text;
    for (std::size_t i = 0; i < channels.size() && i < kNamed; ++i) text += (i ? ", " : "") + channels[i].name;
    if (channels.size() > kNamed) text += " and " + std::to_string(channels.size() - kNamed) + " more";
    return text;
}

Window_Channels::Window_Channels(const std::vector<std::string>& preferred)
{
    for (const std::string& station : preferred) preferred_.insert(Station_Code(station));
}

Window_Channels::Choice Window_Channels::Choose(std::span<ZQ_WaveTrace* const> traces) const
{
    Choice choice;
    // Each trace's channel; the file's channels the window does not hold, in
    // the file's order.
    std::vector<std::string> ids;
    std::vector<Channel> fresh;
    std::set<std::string> met;
    for (const ZQ_WaveTrace* trace : traces) {
        const SacHeader* h = trace->GetSacHeader();
        Channel c;
        if (h) {
            c = {Channel_Identity(*h), Channel_Name(*h), preferred_.count(Station_Code(Sac_Text(h->kstnm))) > 0};
        } else {
            c = {"#" + std::to_string(unnamed_ + choice.unnamed), "a trace without SAC header", false};
            ++choice.unnamed;
        }
        ids.push_back(c.id);
        if (!met.insert(c.id).second) continue;
        choice.channels.push_back(c.id);
        if (held_.count(c.id)) continue;
        ++choice.fresh;
        if (left_out_.count(c.id))
            choice.refused.push_back(c);
        else
            fresh.push_back(c);
    }
    // Template stations' channels first; each takes the room left, or the
    // place of another station's channel read last (not one of this file's).
    std::stable_partition(fresh.begin(), fresh.end(), [](const Channel& c) { return c.preferred; });
    int room = kWindow_Channel_Limit - Count();
    auto evictable = others_.rbegin();
    for (const Channel& c : fresh) {
        while (c.preferred && room <= 0 && evictable != others_.rend() && met.count(*evictable)) ++evictable;
        if (room > 0) {
            --room;
        } else if (c.preferred && evictable != others_.rend()) {
            choice.evicted.push_back({*evictable, held_.at(*evictable), false});
            ++evictable;
        } else {
            choice.refused.push_back(c);
            continue;
        }
        choice.taken.push_back(c);
    }
    std::map<std::string, std::size_t> place;  // in the file
    for (std::size_t i = 0; i < choice.channels.size(); ++i) place[choice.channels[i]] = i;
    std::sort(choice.refused.begin(), choice.refused.end(),
              [&](const Channel& a, const Channel& b) { return place.at(a.id) < place.at(b.id); });
    std::set<std::string> refused;
    for (const Channel& c : choice.refused) refused.insert(c.id);
    for (std::size_t i = 0; i < ids.size(); ++i)
        (refused.count(ids[i]) ? choice.left_out : choice.kept).push_back(traces[i]);
    return choice;
}

void Window_Channels::Take(const Choice& choice, const std::string& path)
{
    for (const Channel& c : choice.evicted) {
        held_.erase(c.id);
        others_.erase(std::find(others_.begin(), others_.end(), c.id));
        left_out_.insert(c.id);
    }
    for (const Channel& c : choice.taken) {
        held_.emplace(c.id, c.name);
        // A trace without SAC header is not found again to give way.
        if (!c.preferred && c.id[0] != '#') others_.push_back(c.id);
    }
    for (const Channel& c : choice.refused) left_out_.insert(c.id);
    unnamed_ += choice.unnamed;
    files_[path] = choice.channels;
}

Window_Channels::Shortfall Window_Channels::Left_Out() const
{
    Shortfall s;
    for (const auto& [path, channels] : files_) {
        const auto out = std::count_if(channels.begin(), channels.end(),
                                       [&](const std::string& id) { return left_out_.count(id) > 0; });
        if (out > 0 && out == static_cast<std::ptrdiff_t>(channels.size()))
            ++s.unread;
        else if (out > 0)
            ++s.in_part;
    }
    s.channels = static_cast<int>(left_out_.size());
    return s;
}

std::vector<ZQ_WaveTrace*> Traces_Of(const ZQ_WaveData& data, const std::vector<Window_Channels::Channel>& channels)
{
    std::set<std::string> ids;
    for (const auto& c : channels) ids.insert(c.id);
    std::vector<ZQ_WaveTrace*> traces;
    for (int i = 0; i < data.GetTraceCount(); ++i) {
        const SacHeader* h = data.GetTrace(i)->GetSacHeader();
        if (h && ids.count(Channel_Identity(*h))) traces.push_back(data.GetTrace(i));
    }
    return traces;
}
