// A detection run's window end to end: a layered model file, a template
// event recorded at eight stations (wavelets at the P and S times the earth
// library gives for its hypocentre), continuous SAC files of noise with
// scaled copies of the event planted at known origins and offsets, scanned
// window by window through the job.
#include "matchloc/match_loc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "earth/layered_tt.h"
#include "signal/geodesy.h"
#include "tests/matchloc/match_loc_test_support.h"
#include "tests/support/temp_dir.h"
#include "wavedata/sac_field_table.h"
#include "wavedata/sac_reader_ex.h"

namespace {

constexpr int kRate = 20;                   // run and template rate
constexpr double kDelta = 1.0 / kRate;
constexpr float kEvla = 30.0f, kEvlo = 102.0f, kEvdp = 10.0f, kMag = 2.0f;
constexpr double kKm = 0.008998237;         // degrees of latitude per km
constexpr float kAmplitude = 1000.0f;       // template P and S amplitude
constexpr float kNoise = 10.0f;             // continuous noise, about this rms
constexpr int kWindowSeconds = 600;         // t_load
constexpr int kFileSeconds = 660;

struct Station_Km {
    const char* name;
    double east, north;
};

// From 5 to 30 km around the epicentre, all quadrants.
const Station_Km kStations[] = {{"SA01", 5, 2},    {"SA02", 12, 9},  {"SA03", 0, 18},   {"SA04", -10, 6},
                                {"SA05", -25, -8}, {"SA06", -6, -12}, {"SA07", 4, -28}, {"SA08", 22, -14}};

double Station_Lat(const Station_Km& s) { return kEvla + s.north * kKm; }
double Station_Lon(const Station_Km& s) { return kEvlo + s.east * kKm / std::cos(kEvla * std::numbers::pi / 180.0); }

const char kModel[] =
    "crust of the test area\nnumber of layers=3 format=1\n0 5.8 3.36 2.72\n15 6.5 3.75 2.92\n33 8.04 4.47 3.32\n";

// A source offset from the template hypocentre, km east, north, down.
struct Offset {
    double dx = 0, dy = 0, dz = 0;
};

struct Phase_Times {
    double p = 0, s = 0;
};

// P and S times at every station for a source at `off` from the template
// hypocentre, from the earth library.
std::vector<Phase_Times> Times_For(const ZQ_Earth_LayEHS& model, const Offset& off)
{
    const double lat = kEvla + off.dy * kKm;
    const double lon = kEvlo + off.dx * kKm / std::cos(kEvla * std::numbers::pi / 180.0);
    const float depth = static_cast<float>(kEvdp + off.dz);
    ZQ_LayeredTT tt;
    EXPECT_EQ(tt.SetModel(&model), 1);
    tt.SetDepths(depth, 0.0f);
    std::vector<Phase_Times> out;
    for (const Station_Km& s : kStations) {
        const float dist = Geo_Distance(lon, lat, Station_Lon(s), Station_Lat(s)) * 0.001f;
        Phase_Times t;
        EXPECT_EQ(tt.GetTime(depth, 0.0f, dist, 1, &t.p, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(tt.GetTime(depth, 0.0f, dist, 2, &t.s, nullptr, nullptr, nullptr), 1);
        out.push_back(t);
    }
    return out;
}

// A seeded generator, the same on every machine.
struct Lcg {
    unsigned s;
    double Uniform()
    {
        s = s * 1664525u + 1013904223u;
        return static_cast<double>(s >> 8) / 16777216.0;
    }
    // About unit variance.
    double Noise() { return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * std::sqrt(3.0); }
};

// A phase wavelet tau seconds after its onset: random tones of 1–4 Hz under
// a sharp rise and a 0.7 s decay, so it hardly resembles itself shifted.
struct Wavelet {
    std::vector<double> f, phase;
    explicit Wavelet(unsigned seed)
    {
        Lcg g{seed};
        for (int i = 0; i < 30; ++i) {
            f.push_back(1.0 + 3.0 * g.Uniform());
            phase.push_back(2.0 * std::numbers::pi * g.Uniform());
        }
    }
    double operator()(double tau) const
    {
        if (tau <= 0.0 || tau > 8.0) return 0.0;  // 1e-5 of the peak and less left out
        double s = 0.0;
        for (std::size_t i = 0; i < f.size(); ++i) s += std::sin(2.0 * std::numbers::pi * f[i] * tau + phase[i]);
        return (1.0 - std::exp(-tau / 0.05)) * std::exp(-tau / 0.7) * s / std::sqrt(static_cast<double>(f.size()) / 2.0);
    }
};

// The event's ground motion at station s, component c, t seconds after the
// origin, for phase times `at`.
struct Event_Motion {
    std::vector<Wavelet> p, s;
    Event_Motion()
    {
        for (unsigned k = 0; k < std::size(kStations) * 3; ++k) {
            p.emplace_back(100 + 2 * k);
            s.emplace_back(101 + 2 * k);
        }
    }
    double operator()(std::size_t station, int c, const Phase_Times& at, double t) const
    {
        const std::size_t k = station * 3 + static_cast<std::size_t>(c);
        return kAmplitude * (p[k](t - at.p) + s[k](t - at.s));
    }
};

struct Planted {
    const char* what;
    double origin;   // s from the window start, on a sample
    float magnitude;
    Offset offset;
};

double Window_Start(int hour) { return Julian_Day(2019, 1, 1, hour, 0, 0.0f, 0.0f); }

class ScanWindowEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string model_path = dir.Path() + "crust.mod";
        std::ofstream(model_path, std::ios::binary) << kModel;
        std::string error;
        ASSERT_EQ(job.Model().LoadModel(model_path, &error), 1) << error;
        std::filesystem::create_directory(dir.Path() + "templ");
        std::filesystem::create_directory(dir.Path() + "cont");
        std::filesystem::create_directory(dir.Path() + "out");
        template_times = Times_For(job.Model(), {});
        Write_Template_File(dir.Path() + "templ/t01.sacs");

        p.path_templ = dir.Path() + "templ/";
        p.path_cont = dir.Path() + "cont/";
        p.path_out = dir.Path() + "out/";
        p.num_templ = 1;
        p.sampl_rate = kRate;
        p.len_fft = 2048;
        p.use_fft = 1;
        p.chn_flag = 7;
        p.phase = 1;
        p.t_before = 1.0f;
        p.t_after = 1.0f;  // the P window ends before S at the nearest station
        p.CCmi_1sta = p.CCmi_2sta = p.CCmi_3sta = 0.4f;
        p.SNRmi = 4.0f;
        p.R_H = 2.0f;
        p.R_V = 2.0f;
        p.Grid_num_H = 4;
        p.Grid_num_V = 4;
        p.out_flat = 3;
        p.filt_flag = 0;
        p.f_naming = "YYYY_MM_DD_HH.sta.sac";
        p.f_naming_code = 1;
        p.t_load = kWindowSeconds;
        p.tz_seed_fn = 0;
        p.Hmi = 0;
        p.Hmx = 30;
        p.Mmi = 0;
        p.Mmx = 8;
        p.Rmx = 100;
        ASSERT_EQ(job.OpenLog(dir.Path() + "run.log"), 1);
        templates = job.LoadTemplates(&p);
        ASSERT_EQ(templates.size(), 1u);
        ASSERT_EQ(templates[0]->GetTraceCount(), static_cast<int>(std::size(kStations)) * 3);
    }

    // The template event at the first `stations` stations (Z only when fewer
    // than all).
    void Write_Template_File(const std::string& path, std::size_t stations = std::size(kStations))
    {
        std::vector<SacRecord> records;
        Lcg noise{7};
        for (std::size_t s = 0; s < stations; ++s) {
            for (int c = stations < std::size(kStations) ? 2 : 0; c < 3; ++c) {
                SacRecord r;
                const int npts = 40 * kRate;
                Init_SacHeader(&r.header, static_cast<float>(kDelta), npts, -5.0f);
                SacHeader& h = r.header;
                Set_Reference(&h, 2018, 12, 1, 12, 0);
                h.idep = 7;
                h.evla = kEvla;
                h.evlo = kEvlo;
                h.evdp = kEvdp;
                h.user0 = kMag;
                Put_Text(h.kuser0, "mag");
                h.stla = static_cast<float>(Station_Lat(kStations[s]));
                h.stlo = static_cast<float>(Station_Lon(kStations[s]));
                Put_Text(h.knetwk, "XX");
                Put_Text(h.kstnm, kStations[s].name);
                Put_Text(h.kcmpnm, kComponents[c]);
                h.t1 = static_cast<float>(template_times[s].p);
                h.t2 = static_cast<float>(template_times[s].s);
                for (int k = 0; k < npts; ++k)
                    r.samples.push_back(static_cast<float>(motion(s, c, template_times[s], -5.0 + k * kDelta) +
                                                           0.5 * noise.Noise()));
                records.push_back(std::move(r));
            }
        }
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(Encode_Sacs(records, &bytes));
        Write_File(path, bytes);
    }

    // The continuous files of one hour at `rate`: noise and the planted events.
    void Write_Hour(int hour, int rate, const std::vector<Planted>& events)
    {
        std::vector<std::vector<Phase_Times>> times;
        for (const Planted& e : events) times.push_back(Times_For(job.Model(), e.offset));
        Lcg noise{static_cast<unsigned>(1000 + hour)};
        const int npts = rate * kFileSeconds;
        for (std::size_t s = 0; s < std::size(kStations); ++s) {
            for (int c = 0; c < 3; ++c) {
                SacHeader h;
                Init_SacHeader(&h, 1.0f / static_cast<float>(rate), npts, 0.0f);
                Set_Reference(&h, 2019, 1, 1, hour, 0);
                h.idep = 7;
                Put_Text(h.knetwk, "XX");
                Put_Text(h.kstnm, kStations[s].name);
                Put_Text(h.kcmpnm, kComponents[c]);
                std::vector<float> x(static_cast<std::size_t>(npts));
                for (int k = 0; k < npts; ++k) {
                    const double t = static_cast<double>(k) / rate;
                    double v = kNoise * noise.Noise();
                    for (std::size_t e = 0; e < events.size(); ++e) {
                        const double scale = std::pow(10.0, events[e].magnitude - kMag);
                        v += scale * motion(s, c, times[e][s], t - events[e].origin);
                    }
                    x[static_cast<std::size_t>(k)] = static_cast<float>(v);
                }
                const std::string name = Format_Name(hour, kStations[s].name, kComponents[c]);
                ASSERT_EQ(Write_Sac(p.path_cont + name, h, x.data(), 1.0f), 0);
            }
        }
    }

    static std::string Format_Name(int hour, const char* station, const char* channel)
    {
        char name[64];
        std::snprintf(name, sizeof name, "2019_01_01_%02d.XX.%s.%s.sac", hour, station, channel);
        return name;
    }

    std::string Log_Text()
    {
        job.FlushLog();
        std::ifstream in(dir.Path() + "run.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The catalogue's detection lines (after its four header lines).
    std::vector<std::string> Catalogue_Lines()
    {
        std::ifstream in(p.path_out + "ML_detect.eqt", std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        EXPECT_GE(lines.size(), 4u);
        if (lines.size() < 4) return {};
        EXPECT_EQ(lines[0], "! time zone:  8.00");
        EXPECT_EQ(lines[3].rfind("yyyy mm dd hh MM ss.ss", 0), 0u);
        return {lines.begin() + 4, lines.end()};
    }

    // Chunk starts G and the chunk length w of the window named `name`, from
    // the "Start scanning" lines of the log.
    void Chunks_Of(const std::string& name, std::vector<int>* starts, int* length)
    {
        const std::string log = Log_Text();
        const std::string key = "\nStart scanning " + name + ": (";
        for (std::size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
            int g = 0, w = 0;
            ASSERT_EQ(std::sscanf(log.c_str() + at + key.size(), "%d %d)", &g, &w), 2);
            starts->push_back(g);
            *length = w;
        }
    }

    // Every planted event found exactly once, at its origin within one
    // sample, its offset within one fine step and its magnitude within 0.2;
    // nothing else found.
    void Expect_Found(int hour, const std::vector<Planted>& events, const std::vector<DetectedEvent>& found)
    {
        EXPECT_EQ(found.size(), events.size());
        const double fine_h = p.R_H / static_cast<double>(p.Grid_num_H), fine_v = p.R_V / static_cast<double>(p.Grid_num_V);
        for (const Planted& e : events) {
            SCOPED_TRACE(e.what);
            const double origin = Window_Start(hour) + e.origin / 86400.0;
            int hits = 0;
            for (const DetectedEvent& d : found) {
                if (std::fabs(d.dOrigin - origin) * 86400.0 > 5.0) continue;
                ++hits;
                EXPECT_NEAR((d.dOrigin - origin) * 86400.0, 0.0, kDelta + 1e-3);
                EXPECT_NEAR(d.fDX, e.offset.dx, fine_h + 1e-4);
                EXPECT_NEAR(d.fDY, e.offset.dy, fine_h + 1e-4);
                EXPECT_NEAR(d.fDZ, e.offset.dz, fine_v + 1e-4);
                EXPECT_TRUE(d.bMag);
                EXPECT_NEAR(d.fMag, e.magnitude, 0.2);
                EXPECT_EQ(d.nTemplate, 0);
                EXPECT_EQ(d.nPairs, static_cast<int>(std::size(kStations)) * 3);
            }
            EXPECT_EQ(hits, 1);
        }
    }

    Temp_Dir dir;
    CMatchLoc job;
    MatchLocParams p;
    Template_Array templates;
    std::vector<Phase_Times> template_times;
    Event_Motion motion;
};

TEST_F(ScanWindowEndToEnd, FindsEveryPlantedEventOnceAndNothingInNoise)
{
    // Noise alone: no detection. Its log shows the chunks, which depend only
    // on the window's length and the template: the next window has the same.
    Write_Hour(1, kRate, {});
    std::vector<DetectedEvent> found;
    ASSERT_EQ(job.ScanTimeWindow(Window_Start(1), templates, &p, &found), 1);
    EXPECT_TRUE(found.empty());
    std::vector<int> starts;
    int w = 0;
    Chunks_Of("2019_01_01_01:00:00", &starts, &w);
    ASSERT_GE(starts.size(), 3u) << "the window should need several chunks";
    EXPECT_EQ(starts[0], 0);

    // The farthest P window of the event near the end closes 1.5 s before the
    // window's end.
    double last_s = 0;
    for (const Phase_Times& t : template_times) last_s = std::max(last_s, t.p);
    const double end_origin = std::floor((kWindowSeconds - 1.5 - p.t_after - last_s) / kDelta) * kDelta;
    const double g1 = starts[1] * kDelta, chunk = w * kDelta;
    const std::vector<Planted> events = {
        {"template's own size", 30.0, 2.0f, {}},
        {"smaller event", 125.0, 1.5f, {}},
        {"2 s after the second chunk's start", g1 + 2.0, 1.8f, {}},
        {"phases across the end of the second chunk's data", std::round((g1 + chunk - 6.0) / kDelta) * kDelta, 2.3f, {}},
        {"offset 1 km east, 0.5 km south, 1 km deeper", 300.0, 2.2f, {1.0, -0.5, 1.0}},
        {"near the window's end", end_origin, 1.7f, {}},
    };
    for (std::size_t i = 0; i < events.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            ASSERT_GT(std::fabs(events[i].origin - events[j].origin), 20.0) << events[i].what << " / " << events[j].what;

    Write_Hour(0, kRate, events);
    found.clear();
    ASSERT_EQ(job.ScanTimeWindow(Window_Start(0), templates, &p, &found), 1);
    Expect_Found(0, events, found);

    // One catalogue line per detection, at its origin; the offset event's
    // location within a fine step and the half step of the dither.
    const std::vector<std::string> lines = Catalogue_Lines();
    ASSERT_EQ(lines.size(), events.size());
    for (const Planted& e : events) {
        SCOPED_TRACE(e.what);
        int hits = 0;
        for (const std::string& line : lines) {
            int y, mo, d, h, mi, pairs;
            float sec, lat, lon, depth, mag, cc, snr1, snr2, mtempl, dx, dy, dz;
            char wave_c[64], wave_t[64];
            ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d %d %d %f %f %f %f %f %f %f %f %d %f %f %f %f \"%63[^\"]\" \"%63[^\"]\"",
                                  &y, &mo, &d, &h, &mi, &sec, &lat, &lon, &depth, &mag, &cc, &snr1, &snr2, &pairs,
                                  &mtempl, &dx, &dy, &dz, wave_c, wave_t),
                      20)
                << line;
            const double at = (Julian_Day(y, mo, d, h, mi, sec, 0.0f) - Window_Start(0)) * 86400.0;
            if (std::fabs(at - e.origin) > 3.0) continue;
            ++hits;
            EXPECT_NEAR(at, e.origin, kDelta + 0.01);
            const double reach = 1.5 * p.R_H / p.Grid_num_H;  // a fine step and the dither's half step
            EXPECT_NEAR(lat, kEvla + e.offset.dy * kKm, reach * kKm);
            EXPECT_NEAR(lon, kEvlo + e.offset.dx * kKm / std::cos(kEvla * std::numbers::pi / 180.0),
                        reach * kKm / std::cos(kEvla * std::numbers::pi / 180.0));
            EXPECT_NEAR(depth, kEvdp + e.offset.dz, 1.5 * p.R_V / p.Grid_num_V);
            EXPECT_NEAR(mag, e.magnitude, 0.21);
            EXPECT_EQ(pairs, 24);
            EXPECT_FLOAT_EQ(mtempl, kMag);
            EXPECT_STREQ(wave_c, "2019_01_01_00:00:00");
            EXPECT_STREQ(wave_t, "t01.sacs");
        }
        EXPECT_EQ(hits, 1);
    }

    const std::string log = Log_Text();
    EXPECT_NE(log.find(" Detected events saved in " + p.path_out + "ML_detect.eqt\n"), std::string::npos);
    EXPECT_NE(log.find("\nStart scanning 2019_01_01_00:00:00: (0 " + std::to_string(w) + ") with t01.sacs "),
              std::string::npos);
    EXPECT_NE(log.find(" Potential event detected at "), std::string::npos);
    EXPECT_NE(log.find(" Potential event refined at "), std::string::npos);
    EXPECT_NE(log.find(" Final event detected: 2019/01/01 00:00:30"), std::string::npos);
    EXPECT_NE(log.find("End "), std::string::npos);
    EXPECT_NE(log.find(" template: 1/1 numPairs=24\n"), std::string::npos);
}

TEST_F(ScanWindowEndToEnd, ContinuousDataAtAnotherRate)
{
    // 40 Hz files, brought to the run's 20 Hz by the loading.
    const std::vector<Planted> events = {{"template's size", 100.0, 2.0f, {}}, {"smaller", 300.5, 1.6f, {}}};
    Write_Hour(2, 2 * kRate, events);
    p.out_flat = 6;  // every output file
    std::vector<DetectedEvent> found;
    ASSERT_EQ(job.ScanTimeWindow(Window_Start(2), templates, &p, &found), 1);
    Expect_Found(2, events, found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(job.cc_stack_files, 2);

    // Stack file of each detection: the pair traces and the stack, whose
    // largest value is the detection's, at its origin.
    int mean_files = 0, stack_files = 0, event_files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(p.path_out)) {
        const std::string name = entry.path().filename().string();
        if (name.find("_CC_t0000.sacs") != std::string::npos) {
            ++stack_files;
            ZQ_WaveDataSAC_Ex data;
            ASSERT_EQ(data.LoadFile(entry.path().string(), 1), 1) << name;
            ASSERT_EQ(data.GetTraceCount(), 25);
            const ZQ_WaveTrace& stack = *data.GetTrace(24);
            const float* x = stack.GetData();
            const int top = static_cast<int>(std::max_element(x, x + stack.GetSampleCount()) - x);
            const double at = stack.GetTraceHeader().TIME_BEGIN +
                              (stack.GetSacHeader()->b + top * stack.GetSampleInterval()) / 86400.0;
            int hits = 0;
            for (const DetectedEvent& d : found) {
                if (std::fabs(d.dOrigin - at) * 86400.0 > kDelta / 2) continue;
                ++hits;
                EXPECT_NEAR(x[top] * 1e-6, d.fCC, 1e-4);
            }
            EXPECT_EQ(hits, 1) << name;
        } else if (name.find("_CC.sacs") != std::string::npos) {
            ++mean_files;
        } else if (name.find("_m") != std::string::npos && name.find(".sacs") != std::string::npos) {
            // Event waveforms: the matched continuous traces, zero time at the origin.
            ++event_files;
            ZQ_WaveDataSAC_Ex data;
            ASSERT_EQ(data.LoadFile(entry.path().string(), 1), 1) << name;
            ASSERT_EQ(data.GetTraceCount(), 24) << name;
            const SacHeader& h = *data.GetTrace(0)->GetSacHeader();
            EXPECT_NE(Sac_Text(h.kevnm).find("_CC"), std::string_view::npos);
            EXPECT_NEAR(h.t1, template_times[0].p, 2 * kDelta);
            EXPECT_NEAR(h.evla, kEvla, 1e-3);
        }
    }
    EXPECT_EQ(stack_files, 2);
    EXPECT_EQ(mean_files, 1);  // rewritten by every chunk
    EXPECT_EQ(event_files, 2);
}

TEST_F(ScanWindowEndToEnd, DetectionsTheCatalogueCannotTakeStayInTheLog)
{
    // The output folder does not exist: the catalogue cannot be opened. The
    // scan goes on to the end of the window and reports 0; every detection
    // line is in the log.
    const std::vector<Planted> events = {{"first chunk", 40.0, 2.0f, {}}, {"last chunk", 500.0, 2.0f, {}}};
    Write_Hour(3, kRate, events);
    p.path_out = dir.Path() + "missing/";
    job.catalogue_retry = {2, 20};
    std::unique_ptr<ZQ_WaveData> cont = job.LoadContinuous(Window_Start(3), &p);
    ASSERT_NE(cont, nullptr);
    cont->file_name = "hour3";
    std::vector<DetectedEvent> found;
    EXPECT_EQ(job.ScanWindow(cont.get(), templates, 1, &p, &found), 0);
    Expect_Found(3, events, found);
    const std::string log = Log_Text();
    EXPECT_NE(log.find("these detections are not in the catalogue:\n2019 01 01 03 00 40.00 "), std::string::npos);
    EXPECT_NE(log.find("these detections are not in the catalogue:\n2019 01 01 03 08 20.00 "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(p.path_out));
    EXPECT_EQ(job.Outcome().Status(), Run_Status::output_lost);
    EXPECT_NE(job.Outcome().Reason().find("the detections of hour3 are kept in " + job.LogPath()), std::string::npos)
        << job.Outcome().Reason();
}

TEST_F(ScanWindowEndToEnd, TemplateOfOneChannelIsSkippedAndAnUnsetThresholdRefused)
{
    Write_Template_File(p.path_templ + "t02.sacs", 1);
    p.num_templ = 2;
    templates = job.LoadTemplates(&p);
    ASSERT_EQ(templates.size(), 2u);
    const std::vector<Planted> events = {{"template's size", 200.0, 2.0f, {}}};
    Write_Hour(4, kRate, events);
    std::vector<DetectedEvent> found;
    ASSERT_EQ(job.ScanTimeWindow(Window_Start(4), templates, &p, &found), 1);
    Expect_Found(4, events, found);
    std::string log = Log_Text();
    EXPECT_NE(log.find(" with t02.sacs "), std::string::npos);
    EXPECT_NE(log.find("Numbers of common stations traces are less than 2\n"), std::string::npos);
    EXPECT_NE(log.find(" template: 1/2 numPairs=24\n"), std::string::npos);
    EXPECT_EQ(log.find(" template: 2/2 "), std::string::npos);

    std::unique_ptr<ZQ_WaveData> cont = job.LoadContinuous(Window_Start(4), &p);
    ASSERT_NE(cont, nullptr);
    EXPECT_EQ(job.Outcome().Status(), Run_Status::completed);
    p.CCmi_2sta = 0.0f;  // a threshold line with too few numbers
    found.clear();
    EXPECT_EQ(job.ScanWindow(cont.get(), templates, 2, &p, &found), 0);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(job.Outcome().Status(), Run_Status::stopped);
    EXPECT_NE(Log_Text().find(" CC thresholds 0.4 0 0.4, each must be above 0\n"), std::string::npos);
}

// Too little data for any origin to have its template windows, travel-time
// shifts included, inside them: said, and the run stopped partway.
TEST_F(ScanWindowEndToEnd, WindowShorterThanTheShiftedTemplateIsSaid)
{
    Write_Hour(3, kRate, {});
    std::unique_ptr<ZQ_WaveData> cont = job.LoadContinuous(Window_Start(3), &p);
    ASSERT_NE(cont, nullptr);
    cont->file_name = "hour3";
    for (int i = 0; i < cont->GetTraceCount(); ++i) cont->GetTrace(i)->SetSampleCount(20);
    std::vector<DetectedEvent> found;
    EXPECT_EQ(job.ScanWindow(cont.get(), templates, 1, &p, &found), 0);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(job.Outcome().Status(), Run_Status::stopped);
    EXPECT_NE(job.Outcome().Reason().find("Scan of hour3: 20 samples hold no template window"), std::string::npos)
        << job.Outcome().Reason();
}

TEST_F(ScanWindowEndToEnd, WindowWithoutFilesIsNotScanned)
{
    std::vector<DetectedEvent> found;
    EXPECT_EQ(job.ScanTimeWindow(Window_Start(5), templates, &p, &found), 0);
    EXPECT_TRUE(found.empty());
}

}  // namespace
