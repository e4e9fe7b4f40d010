// The bundled example of a detection run: a layered crust, two template
// events recorded at a few three-component stations, and hours of
// continuous SAC data of realistic noise (microseism swell and
// broadband ground noise) with smaller events of the two families planted
// at known origins, offsets and magnitudes. make_example writes it into
// examples/; the run-sequence tests write a short one of their own.
#pragma once

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "earth/earth_layehs.h"
#include "earth/layered_tt.h"
#include "signal/date_time.h"
#include "signal/geodesy.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_file.h"
#include "wavedata/sacs_codec.h"

namespace example {

// Degrees of latitude per km, as the catalogue converts offsets.
constexpr double kKm = 0.008998237;

struct Station {
    const char* name;
    float lat, lon;
};

// A template event: hypocentre, magnitude and the seed of its waveforms
// (events of one family share them).
struct Family {
    const char* file;  // template file name
    float lat, lon, depth, magnitude;
    unsigned seed;
};

// A planted event: family, origin in seconds after the first hour's start,
// magnitude and offset from the family's hypocentre in km east, north, down.
struct Planted {
    int family;
    double origin;
    float magnitude;
    double dx, dy, dz;
};

struct Options {
    int rate = 10;   // samples per second of every trace
    int hours = 2;   // hour files per channel from 2019-01-01 00h
    std::vector<Station> stations = {
        {"KAN", 30.020f, 101.985f}, {"LUB", 29.880f, 102.170f}, {"MOX", 30.090f, 102.230f},
        {"TIA", 29.640f, 101.800f}};
    std::vector<Family> families = {{"20181201120000_M2.8.sacs", 30.000f, 102.000f, 10.0f, 2.8f, 11},
                                    {"20181215063000_M2.3.sacs", 30.040f, 102.060f, 7.0f, 2.3f, 29}};
    std::vector<Planted> events = {{0, 450.0, 2.1f, 0.8, -0.6, 0.4},  {1, 1450.0, 1.7f, 0.0, 0.0, 0.0},
                                   {0, 2505.0, 2.6f, -1.0, 0.5, -0.5}, {1, 4340.0, 1.9f, 0.5, 0.5, 0.0},
                                   {0, 5885.0, 1.5f, 0.3, 0.9, 0.2}};
};

inline const char* const kComponents[] = {"BHE", "BHN", "BHZ"};

// A layered crust over the mantle: a velocity-model file of format 1.
inline const char kModelText[] =
    "Example crust, 3 layers\n"
    "number of layers=3 format=1\n"
    "! top(km) Vp Vs density\n"
    "0   5.80 3.36 2.72\n"
    "18  6.50 3.75 2.92\n"
    "40  8.04 4.47 3.32\n";

inline double First_Hour() { return Julian_Day(2019, 1, 1, 0, 0, 0.0f, 0.0f); }

// A seeded generator, the same on every machine.
struct Lcg {
    unsigned s;
    double Uniform()
    {
        s = s * 1664525u + 1013904223u;
        return static_cast<double>(s >> 8) / 16777216.0;
    }
    // About unit variance.
    double Normal() { return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * std::sqrt(3.0); }
};

// One phase at one channel, tau seconds after its onset: tones of 1.2-4 Hz
// under a sharp rise and an exponential decay (longer for S), so it hardly
// resembles itself shifted.
struct Wavelet {
    std::vector<double> f, phase;
    double decay = 0.8;
    Wavelet(unsigned seed, double decay_s) : decay(decay_s)
    {
        Lcg g{seed};
        for (int i = 0; i < 24; ++i) {
            f.push_back(1.2 + 2.8 * g.Uniform());
            phase.push_back(2.0 * std::numbers::pi * g.Uniform());
        }
    }
    double operator()(double tau) const
    {
        if (tau <= 0.0 || tau > 12.0 * decay) return 0.0;
        double s = 0.0;
        for (std::size_t i = 0; i < f.size(); ++i) s += std::sin(2.0 * std::numbers::pi * f[i] * tau + phase[i]);
        return (1.0 - std::exp(-tau / 0.05)) * std::exp(-tau / decay) * s / std::sqrt(static_cast<double>(f.size()) / 2.0);
    }
};

struct Phase_Times {
    double p = 0, s = 0, dist = 0;
};

// The ground motion of one family's events: P strongest on Z, S on the
// horizontals, amplitudes growing 10x per magnitude unit and falling with
// hypocentral distance.
class Family_Motion {
public:
    Family_Motion(const Family& fam, std::size_t stations)
    {
        for (unsigned k = 0; k < stations * 3; ++k) {
            p_.emplace_back(fam.seed * 1000 + 2 * k, 0.6);
            s_.emplace_back(fam.seed * 1000 + 2 * k + 1, 1.4);
        }
    }
    // nm/s at station `st`, component c (0 E, 1 N, 2 Z), t s after the origin.
    double operator()(std::size_t st, int c, const Phase_Times& at, float magnitude, double t) const
    {
        const std::size_t k = st * 3 + static_cast<std::size_t>(c);
        const double size = 3000.0 * std::pow(10.0, magnitude - 2.0) * 10.0 / std::max(at.dist, 5.0);
        const double p_gain = c == 2 ? 1.0 : 0.35, s_gain = c == 2 ? 0.6 : 1.6;
        return size * (p_gain * p_[k](t - at.p) + s_gain * s_[k](t - at.s));
    }

private:
    std::vector<Wavelet> p_, s_;
};

// Ground noise: a microseism swell of 0.12-0.3 Hz and broadband noise
// reddened by a one-pole filter, different for every channel and hour.
class Ground_Noise {
public:
    explicit Ground_Noise(unsigned seed) : g_{seed}
    {
        for (int i = 0; i < 6; ++i) {
            f_[i] = 0.12 + 0.18 * g_.Uniform();
            ph_[i] = 2.0 * std::numbers::pi * g_.Uniform();
        }
    }
    double operator()(double t)
    {
        double swell = 0.0;
        for (int i = 0; i < 6; ++i) swell += std::sin(2.0 * std::numbers::pi * f_[i] * t + ph_[i]);
        red_ = 0.6 * red_ + g_.Normal();
        return 40.0 * swell + 6.0 * red_;
    }

private:
    Lcg g_;
    double f_[6] = {}, ph_[6] = {};
    double red_ = 0.0;
};

inline void Put_Text(char (&field)[8], const char* s)
{
    std::snprintf(field, sizeof field, "%s", s);
}

inline double Station_Distance_Km(const Station& st, double lat, double lon)
{
    return Geo_Distance(lon, lat, st.lon, st.lat) * 0.001;
}

// P and S times at every station from a source `dx`, `dy`, `dz` km from the
// family's hypocentre. False (with *error) when the model gives no ray.
inline bool Times_For(const ZQ_Earth_LayEHS& model, const Options& o, const Family& fam, double dx, double dy,
                      double dz, std::vector<Phase_Times>* out, std::string* error)
{
    const double lat = fam.lat + dy * kKm;
    const double lon = fam.lon + dx * kKm / std::cos(fam.lat * std::numbers::pi / 180.0);
    const float depth = static_cast<float>(fam.depth + dz);
    ZQ_LayeredTT tt;
    if (!tt.SetModel(&model)) {
        *error = "velocity model: " + tt.Error();
        return false;
    }
    tt.SetDepths(depth, 0.0f);
    out->clear();
    for (const Station& st : o.stations) {
        Phase_Times t;
        const float dist = static_cast<float>(Station_Distance_Km(st, lat, lon));
        if (!tt.GetTime(depth, 0.0f, dist, 1, &t.p, nullptr, nullptr, nullptr) ||
            !tt.GetTime(depth, 0.0f, dist, 2, &t.s, nullptr, nullptr, nullptr)) {
            *error = std::string("no ray to ") + st.name;
            return false;
        }
        t.dist = std::hypot(static_cast<double>(dist), static_cast<double>(depth));
        out->push_back(t);
    }
    return true;
}

inline void Set_Reference(SacHeader* h, int year, int month, int day, int hour, int minute)
{
    h->nzyear = year;
    h->nzjday = Day_Of_Year(year, month, day);
    h->nzhour = hour;
    h->nzmin = minute;
    h->nzsec = 0;
    h->nzmsec = 0;
}

inline bool Write_Bytes(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out) return true;
    *error = path + ": cannot be written";
    return false;
}

// The template of family f: 60 s of every channel from 5 s before the
// origin (the SAC reference time), P and S picks in t1 and t2, the
// magnitude in user0 ("mag").
inline bool Write_Template(const std::string& path, const Options& o, const ZQ_Earth_LayEHS& model, std::size_t f,
                           std::string* error)
{
    const Family& fam = o.families[f];
    std::vector<Phase_Times> at;
    if (!Times_For(model, o, fam, 0, 0, 0, &at, error)) return false;
    const Family_Motion motion(fam, o.stations.size());
    const double delta = 1.0 / o.rate;
    std::vector<SacRecord> records;
    for (std::size_t s = 0; s < o.stations.size(); ++s) {
        for (int c = 0; c < 3; ++c) {
            SacRecord r;
            const int npts = 60 * o.rate;
            Init_SacHeader(&r.header, static_cast<float>(delta), npts, -5.0f);
            SacHeader& h = r.header;
            Set_Reference(&h, 2018, 12, 1 + static_cast<int>(f) * 14, 12, 0);
            h.idep = 7;
            h.o = 0.0f;
            h.evla = fam.lat;
            h.evlo = fam.lon;
            h.evdp = fam.depth;
            h.user0 = fam.magnitude;
            Put_Text(h.kuser0, "mag");
            h.stla = o.stations[s].lat;
            h.stlo = o.stations[s].lon;
            Put_Text(h.knetwk, "XX");
            Put_Text(h.kstnm, o.stations[s].name);
            Put_Text(h.kcmpnm, kComponents[c]);
            h.t1 = static_cast<float>(at[s].p);
            h.t2 = static_cast<float>(at[s].s);
            Ground_Noise noise(7000u + static_cast<unsigned>(f * 100 + s * 3) + static_cast<unsigned>(c));
            for (int k = 0; k < npts; ++k) {
                const double t = -5.0 + k * delta;
                r.samples.push_back(static_cast<float>(motion(s, c, at[s], fam.magnitude, t) + 0.2 * noise(t)));
            }
            records.push_back(std::move(r));
        }
    }
    std::vector<unsigned char> bytes;
    if (!Encode_Sacs(records, &bytes)) {
        *error = path + ": template records cannot be encoded";
        return false;
    }
    return Write_Bytes(path, bytes, error);
}

// The continuous file name of one channel and hour: "YYYYMMDDHH.XX.STA.CHN.sac".
inline std::string Hour_File_Name(int hour, const char* station, const char* channel)
{
    char name[80];
    std::snprintf(name, sizeof name, "2019%02d%02d%02d.XX.%s.%s.sac", 1, 1 + hour / 24, hour % 24, station, channel);
    return name;
}

// Writes model.txt, templates/ and continuous/ under `root` (a folder ending
// in '/', created when missing). Returns false with *error naming the file
// that could not be written.
inline bool Write_Example(const std::string& root, const Options& o, std::string* error)
{
    std::error_code ec;
    std::filesystem::create_directories(root + "templates", ec);
    std::filesystem::create_directories(root + "continuous", ec);
    {
        std::ofstream model_file(root + "model.txt", std::ios::binary);
        model_file << kModelText;
        if (!model_file) {
            *error = root + "model.txt: cannot be written";
            return false;
        }
    }
    ZQ_Earth_LayEHS model(320000.0, 320000.0);
    if (!model.LoadModel(root + "model.txt", error)) return false;

    for (std::size_t f = 0; f < o.families.size(); ++f)
        if (!Write_Template(root + "templates/" + o.families[f].file, o, model, f, error)) return false;

    std::vector<std::vector<Phase_Times>> times(o.events.size());
    std::vector<Family_Motion> motions;
    for (const Family& fam : o.families) motions.emplace_back(fam, o.stations.size());
    for (std::size_t e = 0; e < o.events.size(); ++e) {
        const Planted& ev = o.events[e];
        if (!Times_For(model, o, o.families[static_cast<std::size_t>(ev.family)], ev.dx, ev.dy, ev.dz, &times[e],
                       error))
            return false;
    }

    const int npts = 3600 * o.rate;
    std::vector<float> x(static_cast<std::size_t>(npts));
    for (int hour = 0; hour < o.hours; ++hour) {
        for (std::size_t s = 0; s < o.stations.size(); ++s) {
            for (int c = 0; c < 3; ++c) {
                SacHeader h;
                Init_SacHeader(&h, 1.0f / static_cast<float>(o.rate), npts, 0.0f);
                Set_Reference(&h, 2019, 1, 1 + hour / 24, hour % 24, 0);
                h.idep = 7;
                h.stla = o.stations[s].lat;
                h.stlo = o.stations[s].lon;
                Put_Text(h.knetwk, "XX");
                Put_Text(h.kstnm, o.stations[s].name);
                Put_Text(h.kcmpnm, kComponents[c]);
                Ground_Noise noise(static_cast<unsigned>(hour * 1000 + static_cast<int>(s) * 10 + c + 1));
                for (int k = 0; k < npts; ++k) {
                    const double t = hour * 3600.0 + static_cast<double>(k) / o.rate;
                    double v = noise(t);
                    for (std::size_t e = 0; e < o.events.size(); ++e) {
                        const Planted& ev = o.events[e];
                        const double tau = t - ev.origin;
                        if (tau < 0.0 || tau > 60.0) continue;
                        v += motions[static_cast<std::size_t>(ev.family)](s, c, times[e][s], ev.magnitude, tau);
                    }
                    x[static_cast<std::size_t>(k)] = static_cast<float>(v);
                }
                const std::string path = root + "continuous/" + Hour_File_Name(hour, o.stations[s].name, kComponents[c]);
                if (Write_Sac(path, h, x.data(), 1.0f) != 0) {
                    *error = path + ": cannot be written";
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace example
