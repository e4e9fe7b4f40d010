#include "matchloc/similarity/dt_pair.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "platform/format_text.h"
#include "signal/iir_apply.h"
#include "signal/iir_design.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sacs_raw.h"

namespace {

void Append(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string* out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    out->append(Format_Text_V(format, args));
    va_end(args);
}

template <std::size_t N>
std::string Trimmed(const char (&field)[N])
{
    std::string s(Sac_Text(field));
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool Defined(float v) { return std::isfinite(v) && v != SAC_UNDEF_F; }

int Sample_Count(const SacRecord& r)
{
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(r.header.npts, 0)),
                                                  r.samples.size()));
}

// Best correlation of one channel pair over the lags.
struct Row_Best {
    bool found = false;  // some lag gave a CC above 0
    float cc = 0.0f;
    float trough = 0.0f;  // the most negative CC over the lags (0 when none)
    double dt = 0.0;      // tt1 - tt2 at the best lag
};

// A pair of opposite polarity correlates best negatively; its best positive
// CC is then a side lobe half a period off, and its time is wrong.
bool Side_Lobe(const Row_Best& b) { return b.found && -b.trough > b.cc; }

void Log_Side_Lobe(std::string* log, int station, const char* phase, const Row_Best& b)
{
    Append(log, "  Sta:%d %s: CC %.2f outweighs %.2f (opposite polarity), no line\n", station, phase,
           static_cast<double>(b.trough), static_cast<double>(b.cc));
}

Row_Best Correlate_Row(const SacRecord& a, const SacRecord& b, const DtCCOptions& o)
{
    Row_Best best;
    const SacHeader& h1 = a.header;
    const SacHeader& h2 = b.header;
    const double delta = h1.delta;
    // One interval for both windows: pairs sampled differently are not correlated.
    if (!(delta > 0.0) || !Defined(h2.delta) || std::fabs(h2.delta - delta) > 1e-5 * delta) return best;
    const bool p_phase = h1.kcmpnm[2] == 'Z';
    const float pick1 = p_phase ? h1.t1 : h1.t2;
    const float pick2 = p_phase ? h2.t1 : h2.t2;
    const double before = p_phase ? o.t_bP : o.t_bS;
    const double length = p_phase ? o.t_bP + o.t_aP : o.t_bS + o.t_aS;
    if (!Defined(pick1) || !Defined(pick2) || !Defined(h1.b) || !Defined(h2.b)) return best;
    const double n_window = std::floor(length / delta);
    const double n_lag = std::floor(o.t_shift / delta);
    const double start1 = std::floor((pick1 - h1.b - before) / delta + 0.5);
    const double start2 = std::floor((pick2 - h2.b - before) / delta + 0.5);
    const int n1 = Sample_Count(a), n2 = Sample_Count(b);
    // Window 1 must lie wholly inside its trace; so must window 2 at a lag.
    if (!(n_window >= 2.0) || !(n_lag >= 0.0) || !(start1 >= 0.0) || start1 + n_window > n1 ||
        !std::isfinite(start2) || n_lag > n2)
        return best;
    const int n = static_cast<int>(n_window);
    const int s1 = static_cast<int>(start1);
    const int lag = static_cast<int>(n_lag);
    const long long s2 = static_cast<long long>(std::clamp(start2, -1e9, 1e9));
    int best_q = 0;
    for (int q = -lag; q <= lag; ++q) {
        const long long w2 = s2 + q;
        if (w2 < 0 || w2 + n > n2) continue;
        double syy = 0.0, sxx = 0.0, sxy = 0.0;
        WindowDotSums(&syy, &sxx, &sxy, n, b.samples.data() + w2, a.samples.data() + s1);
        const double norm = std::sqrt(sxx * syy);
        const float cc = static_cast<float>(norm) > 0.00001f ? static_cast<float>(sxy / norm) : 0.0f;
        if (best.cc < cc) {
            best.cc = cc;
            best_q = q;
            best.found = true;
        }
        best.trough = std::min(best.trough, cc);
    }
    if (!best.found) return best;
    // The waveform at sample s1 of event 1 sits at s2 + q of event 2: the
    // same point of the phase, so the travel-time difference is that of the
    // two window starts.
    const double o1 = Defined(h1.o) ? h1.o : 0.0;
    const double o2 = Defined(h2.o) ? h2.o : 0.0;
    best.dt = (h1.b + s1 * delta - o1) - (h2.b + static_cast<double>(s2 + best_q) * delta - o2);
    if (!std::isfinite(best.dt)) best = Row_Best{};
    return best;
}

// One station's channel pairs: rows 0 and 1 the first two horizontals, row 2 the vertical.
struct Station_Rows {
    std::string key;
    int row[3] = {-1, -1, -1};  // index into the channel pairs
};

std::string Station_Key(const SacHeader& h)
{
    return std::string(Sac_Text(h.knetwk)) + '\x1f' + std::string(Sac_Text(h.kstnm)) + '\x1f' +
           std::string(Sac_Text(h.khole));
}

}  // namespace

float Calc_EpiDistance(float lon1, double lat1, double lon2, double lat2)
{
    constexpr double rad = 0.017453292519943295;
    const float lo1 = static_cast<float>(lon1 * rad);
    const double la1 = lat1 * rad, lo2 = lon2 * rad, la2 = lat2 * rad;
    const double c = std::sin(la1) * std::sin(la2) + std::cos(la1) * std::cos(la2) * std::cos(lo1 - lo2);
    return static_cast<float>(6367445.0 * std::acos(std::clamp(c, -1.0, 1.0)));
}

void WindowDotSums(double* sum_yy, double* sum_xx, double* sum_xy, int n, const float* y, const float* x)
{
    double yy = 0.0, xx = 0.0, xy = 0.0;
    for (int i = 0; i < n; ++i) {
        const double xi = x[i], yi = y[i];
        xy += xi * yi;
        xx += xi * xi;
        yy += yi * yi;
    }
    *sum_yy += yy;
    *sum_xx += xx;
    *sum_xy += xy;
}

std::string Dt_GrowClust_Station(const SacHeader& h)
{
    std::string s = Trimmed(h.kstnm);
    if (s.size() < 5) s.resize(5, ' ');
    return s;
}

bool Load_Dt_Event(const std::string& path, const DtCCOptions& o, const std::vector<Dt_Event_Entry>& table,
                   Dt_Event* out, std::string* error)
{
    out->path = path;
    out->loaded = false;
    out->id = -1;
    out->traces.clear();
    std::string why;
    if (ReadSacsRaw(path, &out->traces, &why) < 1) {
        *error = why.empty() ? "The event file " + path + " holds no trace" : why;
        out->traces.clear();
        return false;
    }
    if (o.F_Low < o.F_High) {
        double sn[30], sd[30];
        int nsects = 0;
        float designed_for = -1.0f;
        for (SacRecord& r : out->traces) {
            if (r.header.delta != designed_for) {
                designed_for = r.header.delta;
                if (!IIR_Design(4, "BP", "BU", 1.0, 1.0, o.F_Low, o.F_High, r.header.delta, sn, sd, &nsects))
                    nsects = 0;
            }
            IIR_Apply(r.samples.data(), Sample_Count(r), 0, sn, sd, nsects);
        }
    }
    int date = 0, time = 0;
    Dt_Event_Codes(out->traces[0].header, o.fTzEvt2Sac, &date, &time);
    out->id = Dt_Event_Identifier(date, time, table);
    out->loaded = true;
    return true;
}

Dt_Pair_Result Correlate_Dt_Events(const Dt_Event& e1, const Dt_Event& e2, const DtCCOptions& o)
{
    Dt_Pair_Result r;
    if (!e1.loaded) {
        Append(&r.log, "Failed loding %s\n", e1.path.c_str());
        return r;
    }
    const SacHeader& f1 = e1.traces[0].header;
    if (o.maxDistSR < f1.dist) return r;
    if (!e2.loaded) {
        Append(&r.log, "Failed loding %s\n", e2.path.c_str());
        return r;
    }
    const SacHeader& f2 = e2.traces[0].header;
    const float separation = Calc_EpiDistance(f1.evlo, f1.evla, f2.evlo, f2.evla) * 0.001f;
    if (o.maxDistSR < f2.dist || !(separation <= o.maxDistSep)) return r;
    Append(&r.log, "EvtInd: %d, %d\n", e1.id, e2.id);
    if (e1.id == -1) {
        r.status = -1;
        return r;
    }
    if (e2.id == -1) {
        r.status = -2;
        return r;
    }

    // Channel pairs, grouped by station in the order of event 1's traces.
    std::vector<std::pair<int, int>> pairs;
    std::vector<Station_Rows> stations;
    for (std::size_t i = 0; i < e1.traces.size(); ++i) {
        const SacHeader& a = e1.traces[i].header;
        for (std::size_t j = 0; j < e2.traces.size(); ++j) {
            const SacHeader& b = e2.traces[j].header;
            if (Sac_Text(a.knetwk) != Sac_Text(b.knetwk) || Sac_Text(a.kstnm) != Sac_Text(b.kstnm) ||
                Sac_Text(a.khole) != Sac_Text(b.khole) || Sac_Text(a.kcmpnm) != Sac_Text(b.kcmpnm))
                continue;
            const int index = static_cast<int>(pairs.size());
            pairs.emplace_back(static_cast<int>(i), static_cast<int>(j));
            const std::string key = Station_Key(a);
            auto s = std::find_if(stations.begin(), stations.end(), [&](const Station_Rows& x) { return x.key == key; });
            if (s == stations.end()) {
                stations.push_back({key, {-1, -1, -1}});
                s = stations.end() - 1;
            }
            if (a.kcmpnm[2] == 'Z') {
                if (s->row[2] < 0) s->row[2] = index;
            } else if (s->row[0] < 0) {
                s->row[0] = index;
            } else if (s->row[1] < 0) {
                s->row[1] = index;
            }
            break;
        }
    }
    Append(&r.log, "%d matched straces\n", static_cast<int>(pairs.size()));
    if (pairs.empty()) return r;

    std::string dt_lines, gc_lines;
    int links = 0;
    for (std::size_t s = 0; s < stations.size(); ++s) {
        Row_Best best[3];
        for (int k = 0; k < 3; ++k) {
            const int p = stations[s].row[k];
            if (p >= 0)
                best[k] = Correlate_Row(e1.traces[static_cast<std::size_t>(pairs[static_cast<std::size_t>(p)].first)],
                                        e2.traces[static_cast<std::size_t>(pairs[static_cast<std::size_t>(p)].second)], o);
        }
        Append(&r.log, "  Sta:%d CC %.2f %.2f %.2f\n", static_cast<int>(s), static_cast<double>(best[0].cc),
               static_cast<double>(best[1].cc), static_cast<double>(best[2].cc));
        int s_row = best[1].cc < best[0].cc ? 0 : 1;  // the better horizontal: row 0 ("S v") or row 1 ("S h")
        // A side lobe on the better horizontal leaves the S line to the other.
        if (Side_Lobe(best[s_row]) && best[1 - s_row].found && !Side_Lobe(best[1 - s_row])) {
            if (best[s_row].cc >= o.ccmi)
                Log_Side_Lobe(&r.log, static_cast<int>(s), s_row == 0 ? "S v" : "S h", best[s_row]);
            s_row = 1 - s_row;
        }
        const bool vertical = s_row == 0;
        struct Line {
            int row;
            const char* phase;
        };
        for (const Line line : {Line{2, "P"}, Line{s_row, vertical ? "S v" : "S h"}}) {
            const Row_Best& b = best[line.row];
            if (!b.found || !(b.cc >= o.ccmi)) continue;
            if (Side_Lobe(b)) {
                Log_Side_Lobe(&r.log, static_cast<int>(s), line.phase, b);
                continue;
            }
            const SacHeader& h = e1.traces[static_cast<std::size_t>(
                                                pairs[static_cast<std::size_t>(stations[s].row[line.row])].first)]
                                     .header;
            Append(&dt_lines, "%s%s %.4f %.3f %s\n", Trimmed(h.knetwk).c_str(), Trimmed(h.kstnm).c_str(), b.dt,
                   static_cast<double>(b.cc), line.phase);
            Append(&gc_lines, "%s %.4f %.3f %s\n", Dt_GrowClust_Station(h).c_str(), b.dt, static_cast<double>(b.cc),
                   line.phase);
            ++links;
            ++(line.row == 2 ? r.p_lines : r.s_lines);
        }
    }
    if (links > o.minNumLink) {
        Append(&r.dt, "# %d %d 0.0\n", e1.id, e2.id);
        r.dt += dt_lines;
        Append(&r.growclust, "# %d %d 0.0\n", e1.id, e2.id);
        r.growclust += gc_lines;
    } else {
        r.p_lines = r.s_lines = 0;
    }
    r.status = 2 * static_cast<int>(pairs.size());
    return r;
}
