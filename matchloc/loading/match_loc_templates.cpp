// Template loading and preparation: the event files of the template folder
// selected by depth, magnitude and epicentre polygon, then given distances,
// predicted travel times, ray parameters and peak amplitudes per trace.
#include "matchloc/match_loc.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "earth/layered_tt.h"
#include "matchloc/loading/non_finite_samples.h"
#include "platform/list_files.h"
#include "platform/regular_file.h"
#include "signal/geodesy.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sac_trace_build.h"

namespace {

bool Same_NoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A latitude and longitude that are real coordinates, not the undefined value.
bool Position_Set(float lat, float lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90.0f && std::fabs(lon) <= 360.0f;
}

bool Depth_Set(float depth) { return std::isfinite(depth) && depth > -12340.0f; }

std::string Trace_Name(const SacHeader& h)
{
    return std::string(Sac_Text(h.knetwk)) + "." + std::string(Sac_Text(h.kstnm)) + "." +
           std::string(Sac_Text(h.kcmpnm));
}

// Predicted time, ray parameter and depth derivative of one phase from times
// at the source depth and 0.1 km above and below it.
struct Phase_Times {
    double time = 0;
    double p = 0;     // ray parameter of the call 0.1 km above the source
    double dtdz = 0;  // (T(z + 0.1) - T(z - 0.1)) / 0.2
};

bool Get_Phase_Times(ZQ_LayeredTT& tt, float evdp, float dist, int phase, Phase_Times* out)
{
    double below = 0, above = 0;
    if (!tt.GetTime(evdp, 0.0f, dist, phase, &out->time, nullptr, nullptr, nullptr)) return false;
    if (!tt.GetTime(static_cast<float>(evdp + 0.1), 0.0f, dist, phase, &below, nullptr, nullptr, nullptr))
        return false;
    if (!tt.GetTime(static_cast<float>(evdp - 0.1), 0.0f, dist, phase, &above, nullptr, &out->p, nullptr))
        return false;
    out->dtdz = (below - above) / 0.2;
    return true;
}

// True when (x, y) lies on the segment a-b (within 1e-9 degrees).
bool On_Segment(const Polygon_Vertex& a, const Polygon_Vertex& b, double x, double y)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    const double cross = dx * (y - a.y) - dy * (x - a.x);
    if (std::fabs(cross) > 1e-9 * std::max(length, 1.0)) return false;
    return x >= std::min(a.x, b.x) - 1e-9 && x <= std::max(a.x, b.x) + 1e-9 && y >= std::min(a.y, b.y) - 1e-9 &&
           y <= std::max(a.y, b.y) + 1e-9;
}

}  // namespace

int Point_In_Polygon(const std::vector<Polygon_Vertex>& vertices, double x, double y)
{
    const std::size_t n = vertices.size();
    if (n < 3) return 1;
    // The angle sum of a point on an edge is pi or 2 pi or 0 depending on
    // the sign atan2 gives the edge's half-turn, so edges are tested first.
    for (std::size_t i = 0; i < n; ++i)
        if (On_Segment(vertices[i], vertices[(i + 1) % n], x, y)) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Polygon_Vertex& a = vertices[i];
        const Polygon_Vertex& b = vertices[(i + 1) % n];
        double d = std::atan2(b.x - x, b.y - y) - std::atan2(a.x - x, a.y - y);
        if (d < -3.1416)
            d += 6.2832;
        else if (d > 3.1416)
            d -= 6.2832;
        sum += d;
    }
    const double s = std::fabs(sum);
    if (s > 6.28316) return 1;
    if (s > 3.14158 && s < 3.1416) return 0;
    return -1;
}

Template_Array CMatchLoc::LoadTemplates(MatchLocParams* p)
{
    Template_Array templates;
    Log("\n Load templates from %s\n", p->path_templ.c_str());
    stations_.clear();
    if (p->num_templ < 1) {
        Log(" num_templ is %d: no template is loaded\n", p->num_templ);
        p->num_templ = 0;
        Log("number of template: %d\n\n", 0);
        return templates;
    }
    if (p->renam_net.size() > 7)
        Log(" renam_net %s is longer than 7 characters, %s is used\n", p->renam_net.c_str(),
            Renamed_Network(*p).c_str());

    std::string folder = p->path_templ;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    std::string error;
    // A folder named like a template is named and left out as a FIFO is,
    // not passed over: the run would lack its events unseen.
    const std::vector<std::string> names =
        platform::List_Files(folder, "*.sacs", {.skip_folders = false}, &error);
    if (!error.empty()) {
        Log(" %s\n", error.c_str());
        outcome_.Raise(Run_Status::not_started, error);
    }

    const auto count = static_cast<std::size_t>(p->num_templ);
    std::unique_ptr<ZQ_WaveDataSAC_Ex> templ;  // reused while files are rejected
    for (const std::string& name : names) {
        Log("  loading %s (%d)...", name.c_str(), static_cast<int>(templates.size()));
        if (!templ) templ = std::make_unique<ZQ_WaveDataSAC_Ex>();
        std::string why = platform::Folder_In_Place_Of_File(folder + name);
        if (!why.empty() || templ->LoadFile(folder + name, 1) < 1) {
            if (why.empty()) why = templ->LastError();
            Log(" failed !\n");
            Log("  %s\n", why.c_str());
            outcome_.Raise(Run_Status::stopped, "template " + folder + name + " not loaded: " + why);
            FlushLog();
            continue;
        }
        Log(" !\n");
        // Before the filter spreads them over whole traces.
        if (const long long bad = Fill_Non_Finite(*templ, 0))
            Log("  %s: %lld samples not finite, taken as missing\n", name.c_str(), bad);
        FlushLog();
        templ->SortStations(2);

        const SacHeader* h = templ->GetTrace(0) ? templ->GetTrace(0)->GetSacHeader() : nullptr;
        if (!h) continue;
        // Negated tests, so that a value that is not a number is rejected.
        if (!(h->evdp >= p->Hmi && h->evdp <= p->Hmx)) continue;
        if (!(h->user0 >= p->Mmi && h->user0 <= p->Mmx)) continue;
        if (p->pline.size() > 2 && Point_In_Polygon(p->pline, h->evlo, h->evla) < 0) continue;

        if (p->sampl_rate > 0) templ->Resample(1.0f / static_cast<float>(p->sampl_rate));
        templ->file_name = name;
        if (PrepareTemplate(templ.get(), p) < 1) {
            Log("  %s: no usable trace left, skipped\n", name.c_str());
            continue;
        }
        templates.push_back(std::move(templ));
        if (templates.size() == count) break;
    }
    p->num_templ = static_cast<int>(templates.size());
    Log("number of template: %d\n\n", p->num_templ);
    return templates;
}

int CMatchLoc::PrepareTemplate(ZQ_WaveData* templ, const MatchLocParams* p)
{
    if (!templ || !p) return 0;
    ZQ_LayeredTT tt;
    if (!tt.SetModel(&model_)) Log(" Error: velocity model: %s\n", tt.Error().c_str());
    for (int k = 0; k < templ->GetTraceCount(); ++k) {
        if (const SacHeader* h = templ->GetTrace(k)->GetSacHeader()) {
            tt.SetDepths(h->evdp, 0.0f);
            break;
        }
    }
    const std::string network = Renamed_Network(*p);

    bool kept = false;
    int k = 0;
    while (k < templ->GetTraceCount()) {
        ZQ_WaveTrace& trace = *templ->GetTrace(k);
        SacHeader* h = trace.GetSacHeader();
        if (!h) {
            Log(" Error: No SAC head in tenplate!\n");
            ++k;
            continue;
        }
        if (!Position_Set(h->evla, h->evlo) || !Depth_Set(h->evdp) || !Position_Set(h->stla, h->stlo)) {
            Log(" Error: %s %s: event or station position not set, trace removed\n", templ->file_name.c_str(),
                Trace_Name(*h).c_str());
            templ->RemoveTrace(k);
            continue;
        }
        // a, b: distance and azimuth; traces beyond Rmx go.
        const float az = Geo_Azimuth_From_End(h->evlo, h->evla, h->stlo, h->stla);
        const float dist = Geo_Distance(h->evlo, h->evla, h->stlo, h->stla) * 0.001f;
        if (p->Rmx < dist) {
            templ->RemoveTrace(k);
            continue;
        }
        h->az = az;
        h->dist = dist;

        // c, d: P and S. A ray that cannot be found gives no usable time:
        // the trace goes rather than carrying an invented one.
        Phase_Times tp, ts;
        if (!Get_Phase_Times(tt, h->evdp, dist, 1, &tp) || !Get_Phase_Times(tt, h->evdp, dist, 2, &ts)) {
            Log(" Error: %s %s: no ray at %.2f km (%s), trace removed\n", templ->file_name.c_str(),
                Trace_Name(*h).c_str(), static_cast<double>(dist), tt.Error().c_str());
            templ->RemoveTrace(k);
            continue;
        }
        h->t7 = static_cast<float>(tp.dtdz);
        h->t6 = static_cast<float>(tp.p);
        if (h->t1 < 0) h->t1 = static_cast<float>(tp.time);
        h->t9 = static_cast<float>(ts.dtdz);
        h->t8 = static_cast<float>(ts.p);
        if (h->t2 < 0) h->t2 = static_cast<float>(ts.time);

        // e, f: peak absolute amplitude in the template window.
        const double pick = p->phase == 1 ? h->t1 : h->t2;
        const double delta = h->delta;
        const int npts = trace.GetSampleCount();
        float peak = 0;
        if (delta > 0) {
            const double first = std::trunc((pick - h->b - p->t_before) / delta);
            const double last =
                std::trunc(std::min<double>(npts, first + (static_cast<double>(p->t_before) + p->t_after) / delta));
            const float* x = trace.GetData();
            const double begin = std::max(first, 0.0);
            if (x && last > begin) {
                for (int i = static_cast<int>(begin); i < static_cast<int>(last); ++i)
                    peak = std::max(peak, std::fabs(x[i]));
            }
        }
        if (peak > 1e10f) {
            Log(" Descaling factor might be wrong. corrected!\n");
            float* x = trace.GetData();
            for (int i = 0; i < npts; ++i) x[i] *= 1e-6f;
            peak *= 1e-6f;
            trace.UpdateStats(false);
        }
        h->user9 = static_cast<float>(peak * trace.GetDescalingFactor());

        // g: the common network code, so template and continuous keys meet.
        if (!network.empty()) Put_Sac_Field(h->knetwk, network);
        kept = true;
        ++k;
    }

    // h: every station of a template that keeps a trace, once per network
    // and station (two networks may share a station code).
    if (kept) {
        for (const auto& st : templ->GetStationList()) {
            const bool known = std::any_of(stations_.begin(), stations_.end(),
                                           [&](const auto& s) { return Same_NoCase(s->key, st->key); });
            if (!known) stations_.push_back(Clone_Station(st.get()));
        }
    }
    return templ->GetTraceCount();
}
