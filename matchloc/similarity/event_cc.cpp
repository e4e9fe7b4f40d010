// Station-by-station similarity of two recorded events.
#include "matchloc/similarity/event_cc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/list_files.h"
#include "signal/line_reader.h"
#include "signal/sorting.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sac_reader_ex.h"

namespace {

constexpr float SAC_UNDEFINED = -12345.0f;

bool Defined(float v) { return std::isfinite(v) && v != SAC_UNDEFINED; }

// A header text for a report line: control characters would break the
// line structure the matrix and cluster readers rely on.
std::string Report_Text(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    return s;
}

// One channel pair with everything the lag loop needs, checked once.
struct Pair_Window {
    const float* x = nullptr;  // event-1 samples
    const float* y = nullptr;  // event-2 samples
    int i1 = 0, i2 = 0;        // P-pick samples
    int n1 = 0, n2 = 0;        // samples held
    int w = 0;                 // window length before cutting to the samples; 0: not usable
};

int Sample_Count(const Event_Channel& c) { return std::max(0, std::min(c.count, c.header->npts)); }

// The pick sample of `t` in a trace of `n` samples, truncated toward zero;
// -1 when undefined or outside the samples.
int Pick_Sample(float t, float b, float delta, int n)
{
    if (!Defined(t) || !std::isfinite(b)) return -1;
    const float p = (t - b) / delta;
    if (!(p > -1.0f) || !(p < static_cast<float>(n))) return -1;
    return static_cast<int>(p);
}

Pair_Window Prepare_Pair(const Event_Channel& a, const Event_Channel& b, float window_factor)
{
    Pair_Window p;
    const SacHeader& h1 = *a.header;
    const SacHeader& h2 = *b.header;
    if (!(h1.delta > 0.0f) || !(h2.delta > 0.0f) || !std::isfinite(h1.delta) || !std::isfinite(h2.delta)) return p;
    // Index-by-index products of different intervals mean nothing.
    if (std::fabs(h1.delta - h2.delta) > 1e-4f * h1.delta) return p;
    p.x = a.samples;
    p.y = b.samples;
    p.n1 = Sample_Count(a);
    p.n2 = Sample_Count(b);
    p.i1 = Pick_Sample(h1.t1, h1.b, h1.delta, p.n1);
    p.i2 = Pick_Sample(h2.t1, h2.b, h2.delta, p.n2);
    if (p.i1 < 0 || p.i2 < 0 || !p.x || !p.y || !Defined(h1.t2) || !Defined(h2.t2)) return p;
    const double w = static_cast<double>(h1.t2 + h2.t2) * 0.5 * window_factor / h1.delta;
    if (!(w >= 1.0)) return p;
    p.w = static_cast<int>(std::min(w, static_cast<double>(std::max(p.n1, p.n2))));
    return p;
}

// Normalised correlation of the pair at lag k; 0 for an empty or silent
// window or non-finite samples.
float Pair_CC(const Pair_Window& p, int k)
{
    if (p.w <= 0) return 0.0f;
    const int a = k < 0 ? -k : k;
    const int w = std::min({p.w, p.n1 - p.i1 - a, p.n2 - p.i2 - a});
    if (w <= 0) return 0.0f;
    const float* x = p.x + p.i1 + (k < 0 ? a : 0);
    const float* y = p.y + p.i2 + (k > 0 ? a : 0);
    // Four running sums per product, added in a fixed order: the same
    // result on every run, and loops the compiler can widen.
    double sxy[4] = {}, sxx[4] = {}, syy[4] = {};
    int i = 0;
    for (; i + 4 <= w; i += 4) {
        for (int l = 0; l < 4; ++l) {
            const double xv = x[i + l], yv = y[i + l];
            sxy[l] += xv * yv;
            sxx[l] += xv * xv;
            syy[l] += yv * yv;
        }
    }
    for (; i < w; ++i) {
        const double xv = x[i], yv = y[i];
        sxy[0] += xv * yv;
        sxx[0] += xv * xv;
        syy[0] += yv * yv;
    }
    const double xy = (sxy[0] + sxy[1]) + (sxy[2] + sxy[3]);
    const double xx = (sxx[0] + sxx[1]) + (sxx[2] + sxx[3]);
    const double yy = (syy[0] + syy[1]) + (syy[2] + syy[3]);
    const double norm = std::sqrt(xx * yy);
    if (!(static_cast<float>(norm) > 0.00001f) || !std::isfinite(norm)) return 0.0f;
    const double cc = xy / norm;
    return std::isfinite(cc) ? static_cast<float>(cc) : 0.0f;
}

bool Component_Taken(char letter, int flags)
{
    if (letter == 'E') return flags & 1;
    if (letter == 'N') return flags & 2;
    if (letter == 'Z') return flags & 4;
    return true;
}

struct Station_Group {
    std::string_view network, station;
    std::vector<Pair_Window> pairs;
};

}  // namespace

EventCCOptions* Init_EventCCOptions(EventCCOptions* out)
{
    EventCCOptions d;
    d.fIIRfL = out->fIIRfL;
    d.fIIRfH = out->fIIRfH;
    *out = d;
    return out;
}

std::vector<Event_Channel> Event_Channels(ZQ_WaveDataSAC_Ex& event)
{
    std::vector<Event_Channel> out;
    out.reserve(static_cast<std::size_t>(event.RawCount()));
    for (int i = 0; i < event.RawCount(); ++i) {
        const SacHeader* h = event.RawHeader(i);
        if (!h) continue;
        out.push_back({h, event.RawSamples(i), event.GetTrace(i)->GetSampleCount()});
    }
    return out;
}

Event_Pair_CC Compare_Events(const std::vector<Event_Channel>& event1, const std::vector<Event_Channel>& event2,
                             const EventCCOptions& options)
{
    Event_Pair_CC result;
    const int flags = options.nCompFlags > 0 ? options.nCompFlags : 7;

    // Pairing by identical network, station and channel texts; each event-2
    // trace serves one pair at most.
    std::vector<Station_Group> groups;
    std::vector<char> taken(event2.size(), 0);
    const SacHeader* first = nullptr;
    int max_samples = 0;
    for (const Event_Channel& a : event1) {
        const SacHeader& h1 = *a.header;
        if (!Component_Taken(h1.kcmpnm[2], flags)) continue;
        const std::string_view net = Sac_Text(h1.knetwk), sta = Sac_Text(h1.kstnm), cha = Sac_Text(h1.kcmpnm);
        for (std::size_t j = 0; j < event2.size(); ++j) {
            const SacHeader& h2 = *event2[j].header;
            if (taken[j] || Sac_Text(h2.knetwk) != net || Sac_Text(h2.kstnm) != sta || Sac_Text(h2.kcmpnm) != cha)
                continue;
            taken[j] = 1;
            if (!first) first = &h1;
            auto g = std::find_if(groups.begin(), groups.end(),
                                  [&](const Station_Group& s) { return s.network == net && s.station == sta; });
            if (g == groups.end()) g = groups.insert(groups.end(), Station_Group{net, sta, {}});
            g->pairs.push_back(Prepare_Pair(a, event2[j], options.fWindowFactor));
            max_samples = std::max({max_samples, Sample_Count(a), Sample_Count(event2[j])});
            break;
        }
    }
    if (groups.empty()) return result;

    // Lags beyond the samples give empty windows and change nothing.
    int lags = 0;
    if (first->delta > 0.0f) {
        const float l = options.fTimeShift / first->delta;
        if (l >= 1.0f) lags = static_cast<int>(std::min(l, static_cast<float>(max_samples) + 1.0f));
    }

    const int count = static_cast<int>(groups.size());
    std::vector<float> best(static_cast<std::size_t>(count), 0.0f);
    std::vector<int> best_lag(static_cast<std::size_t>(count), 0);
    for (int s = 0; s < count; ++s) {
        const std::vector<Pair_Window>& pairs = groups[static_cast<std::size_t>(s)].pairs;
        const float n = static_cast<float>(pairs.size());
        for (int k = -lags; k < lags; ++k) {
            float sum = 0.0f;
            for (const Pair_Window& p : pairs) sum += Pair_CC(p, k);
            const float mean = sum / n;
            if (best[static_cast<std::size_t>(s)] < mean) {
                best[static_cast<std::size_t>(s)] = mean;
                best_lag[static_cast<std::size_t>(s)] = k;
            }
        }
    }

    std::vector<float> sorted = best;
    std::vector<int> index(static_cast<std::size_t>(count));
    for (int s = 0; s < count; ++s) index[static_cast<std::size_t>(s)] = s;
    Quicksort_Index(count, sorted.data(), index.data());

    // A reference count below 1 would average over no station.
    const int refs = std::max(1, options.nNumRefSta);
    float sum_h = 0.0f, sum_a = 0.0f;
    for (int p = count - 1; p >= 0; --p) {
        const int s = index[static_cast<std::size_t>(p)];
        const float cc = best[static_cast<std::size_t>(s)];
        if (cc > options.fCCStation) ++result.similar;
        if (p >= count - refs) sum_h += cc;
        sum_a += cc;
        const Station_Group& g = groups[static_cast<std::size_t>(s)];
        result.stations.push_back({cc, best_lag[static_cast<std::size_t>(s)], Report_Text(g.network) + Report_Text(g.station)});
    }
    result.cc_mean_h = sum_h / static_cast<float>(std::min(refs, count));
    result.cc_mean_a = sum_a / static_cast<float>(count);
    result.similar_events = result.similar >= refs;
    return result;
}

std::string Format_Event_Pair(const Event_Pair_CC& pair)
{
    if (pair.stations.empty()) return "CC_mean = 0.0 (0.0, 0.0), numSta= 0 / 0\n";
    // CCs lie within -1 .. 1 and names within two 8-byte fields, so every
    // line fits its buffer; snprintf cuts rather than overruns regardless.
    std::string out;
    char line[192];
    for (const Station_CC& s : pair.stations) {
        std::snprintf(line, sizeof line, "%.4f %+04d \"%s\"\n", static_cast<double>(s.cc), s.lag, s.name.c_str());
        out += line;
    }
    std::snprintf(line, sizeof line,
                  "CC_mean_h = %.4f, CC_mean_a = %.4f, CC_max =%.4f, CC_min = %.4f, numSta=%d /%d",
                  static_cast<double>(pair.cc_mean_h), static_cast<double>(pair.cc_mean_a),
                  static_cast<double>(pair.stations.front().cc), static_cast<double>(pair.stations.back().cc),
                  pair.similar, static_cast<int>(pair.stations.size()));
    out += line;
    out += pair.similar_events ? " !Similar events\n" : "\n";
    return out;
}

float Event_Name_Magnitude(const std::string& name)
{
    float m = Key_Float(name, "_M", 10.0f);
    if (m > 9.9f) m = Key_Float(name, "_m", 10.0f) * 0.01f;
    return m;
}

std::vector<std::string> Select_Event_Files(const std::string& folder, long long count, float mag_min,
                                            float mag_max, std::string* error)
{
    std::vector<std::string> taken;
    if (count <= 0) {
        if (error) error->clear();
        return taken;
    }
    for (std::string& name : platform::List_Files(folder, "*.sacs", {}, error)) {
        const float m = Event_Name_Magnitude(name);
        if (m >= 9.9f || (mag_min <= m && m <= mag_max)) taken.push_back(std::move(name));
        if (static_cast<long long>(taken.size()) >= count) break;
    }
    return taken;
}

std::string Join_Event_Path(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}
