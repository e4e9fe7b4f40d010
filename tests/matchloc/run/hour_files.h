// Hour files of continuous data made for whole detection runs: the vertical
// ground motion of the example's stations with events of one template
// family planted at chosen origins, written as one SAC or miniSEED file per
// station and hour or one SACS file per hour, each holding a chosen part of
// the time from its hour on.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "examples/example_data.h"
#include "platform/format_text.h"
#include "tests/matchloc/example_run.h"
#include "tests/support/temp_dir.h"
#include "wavedata/trace_time.h"

#if QUORVEL_LIBMSEED
#include <libmseed.h>
#endif

namespace hour_files {

// miniSEED files are written by Debian's libmseed (FLOAT32 samples in records
// of 512 bytes, 112 samples each), where the tests link it.
enum class Kind { sac, sacs, mseed };

// How a station's file of an hour differs from the others: it begins
// `late` s (and `late_ms` ms, earlier where negative) later, its first
// sample `lag` s (less than a sample) after that, its samples taken between
// those of the motion, and ends `early` s (and `early_ms` ms) sooner; or
// there is none. Its reference time is the hour's,
// b the time of its first sample after it; with `own_reference` its
// reference time is the millisecond at or before its first sample. Samples
// from `gap_from` to `gap_to` s after the hour (when gap_to is above
// gap_from) are not numbers: missing data; so are lone samples, one at each
// instant of `lone_at` (s after the hour) and, with `lone_every`, one every
// lone_every s from the hour. A miniSEED file leaves those samples out (a
// gap), or with `nan_stored` keeps them as they are (FLOAT32 records hold
// them), and with `record_gap` leaves out one sample after every record_gap
// records of its own too.
struct Station_File {
    int late = 0;
    double lag = 0.0;
    bool absent = false;
    int early = 0;
    int gap_from = 0, gap_to = 0;
    int late_ms = 0;
    int early_ms = 0;
    bool own_reference = false;
    std::vector<double> lone_at = {};
    double lone_every = 0.0;
    int record_gap = 0;
    bool nan_stored = false;
};

// The example's stations, noise and model with the templates of its
// families (phases P), written once for a test suite, and their vertical
// ground motion from 00h on, made as far as files ask for it.
class Planted_Hours {
public:
    // o.rate samples per second, o.events planted.
    explicit Planted_Hours(const example::Options& o) : o_(o), rate_(o.rate)
    {
        for (const example::Family& fam : o.families) motions_.emplace_back(fam, o.stations.size());
        std::string error;
        std::filesystem::create_directories(root_.Path() + "templates");
        std::ofstream(root_.Path() + "model.txt") << example::kModelText;
        ZQ_Earth_LayEHS model(320000.0, 320000.0);
        EXPECT_TRUE(model.LoadModel(root_.Path() + "model.txt", &error)) << error;
        for (std::size_t f = 0; f < o.families.size(); ++f)
            EXPECT_TRUE(example::Write_Template(root_.Path() + "templates/" + o.families[f].file, o, model, f, &error))
                << error;
        times_.resize(o_.events.size());
        for (std::size_t e = 0; e < o_.events.size(); ++e) {
            const example::Planted& ev = o_.events[e];
            EXPECT_TRUE(example::Times_For(model, o_, o_.families[static_cast<std::size_t>(ev.family)], ev.dx, ev.dy,
                                           ev.dz, &times_[e], &error))
                << error;
        }
        for (std::size_t s = 0; s < o_.stations.size(); ++s) noise_.emplace_back(static_cast<unsigned>(10 * s + 3));
        series_.resize(o_.stations.size());
    }

    const example::Options& Options() const { return o_; }

    // A data folder for a run: continuous/ (empty) with the suite's
    // templates and model beside it. Returns its path.
    std::string Data_Folder(const Temp_Dir& data) const
    {
        std::filesystem::create_directory(data.Path() + "continuous");
        std::filesystem::create_directory_symlink(root_.Path() + "templates", data.Path() + "templates");
        std::filesystem::create_symlink(root_.Path() + "model.txt", data.Path() + "model.txt");
        return data.Path();
    }

    // The file(s) of `hour` into `folder`, holding the seconds [from, to)
    // after the hour (from may be above 0: a file that begins late), each
    // station's as files[s] (when given) says.
    void Write_Hour(Kind kind, const std::string& folder, int hour, int from, int to,
                    const std::vector<Station_File>& files = {})
    {
        std::vector<SacRecord> records;
        for (std::size_t s = 0; s < o_.stations.size(); ++s) {
            const Station_File file = s < files.size() ? files[s] : Station_File{};
            if (file.absent) continue;
            const int skipped = file.late * rate_ + file.late_ms * rate_ / 1000;  // whole samples
            const int first = (hour * 3600 + from) * rate_ + skipped;
            const int npts = (to - from - file.early) * rate_ - file.early_ms * rate_ / 1000 - skipped;
            Make_Motion(static_cast<std::size_t>(first) + static_cast<std::size_t>(npts) + 1);
            SacRecord r;
            const double lag = file.lag;
            const double after = from + file.late + file.late_ms * 0.001 + lag;  // s after the hour
            Init_SacHeader(&r.header, 1.0f / static_cast<float>(rate_), npts, static_cast<float>(after));
            example::Set_Reference(&r.header, 2019, 1, 1 + hour / 24, hour % 24, 0);
            if (file.own_reference) {
                constexpr std::int64_t kFirst_Hour_Ms = 1546300800000;  // 2019-01-01 00:00
                const std::int64_t us = (kFirst_Hour_Ms + hour * std::int64_t{3600000}) * 1000 +
                                        std::llround(after * 1e6);
                const std::int64_t ms = us / 1000;
                Set_Sac_Reference_Ms(&r.header, ms);
                r.header.b = static_cast<float>(static_cast<double>(us - ms * 1000) * 1e-6);
                r.header.e = static_cast<float>(r.header.b + (npts - 1) / static_cast<double>(rate_));
            }
            r.header.idep = 7;
            r.header.stla = o_.stations[s].lat;
            r.header.stlo = o_.stations[s].lon;
            example::Put_Text(r.header.knetwk, "XX");
            example::Put_Text(r.header.kstnm, o_.stations[s].name);
            example::Put_Text(r.header.kcmpnm, "BHZ");
            const float* x = series_[s].data() + static_cast<std::size_t>(first);
            const double part = lag * rate_;
            for (int k = 0; k < npts; ++k)
                r.samples.push_back(static_cast<float>((1.0 - part) * x[k] + part * x[k + 1]));
            const int gap_first = (file.gap_from - from - file.late) * rate_, gap_end = (file.gap_to - from - file.late) * rate_;
            for (int k = std::max(gap_first, 0); k < std::min(gap_end, npts); ++k)
                r.samples[static_cast<std::size_t>(k)] = std::numeric_limits<float>::quiet_NaN();
            // Lone samples, by their sample from the hour.
            const int at_hour = from * rate_ + skipped;
            auto lone = [&](long long i) {
                if (i >= at_hour && i < at_hour + npts)
                    r.samples[static_cast<std::size_t>(i - at_hour)] = std::numeric_limits<float>::quiet_NaN();
            };
            for (const double t : file.lone_at) lone(std::llround(t * rate_));
            const long long every = std::llround(file.lone_every * rate_);
            for (long long i = every; every > 0 && i < at_hour + npts; i += every) lone(i);
            if (kind == Kind::mseed) {
                const std::string name = example::Hour_File_Name(hour, o_.stations[s].name, "BHZ");
                constexpr std::int64_t kFirst_Hour_Us = 1546300800000000;  // 2019-01-01 00:00
                Write_Mseed(folder + name.substr(0, name.size() - 3) + "mseed", o_.stations[s].name, r.samples,
                            kFirst_Hour_Us + hour * std::int64_t{3600000000} + std::llround(after * 1e6),
                            file.record_gap, file.nan_stored);
                continue;
            }
            if (kind == Kind::sac) {
                const std::string name = example::Hour_File_Name(hour, o_.stations[s].name, "BHZ");
                ASSERT_EQ(Write_Sac(folder + name, r.header, r.samples.data(), 1.0f), 0) << name;
            } else {
                records.push_back(std::move(r));
            }
        }
        if (kind != Kind::sacs) return;
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(Encode_Sacs(records, &bytes));
        std::string error;
        const std::string name = Format_Text("2019%02d%02d%02d.sacs", 1, 1 + hour / 24, hour % 24);
        ASSERT_TRUE(example::Write_Bytes(folder + name, bytes, &error)) << error;
    }

    // The parameter line of the file names of `kind`.
    static const char* Naming(Kind kind)
    {
        return kind == Kind::sacs ? "f_naming= YYYYMMDDHH.sacs" : "f_naming= YYYYMMDDHH.nt.sta.chn.sac";
    }

    // The parameter file of a run over the files of `kind` in `root` into
    // `out`, with the correlation-length line `length`: phases P, 4 fine
    // steps a side, the files' rate (or `sampl_rate` when positive). Returns
    // its path.
    std::string Run_Inp(const std::string& root, const std::string& out, Kind kind, const char* length,
                        int sampl_rate = 0) const
    {
        return example_run::Write_Inp(root, out, length,
                                      {{"f_naming=", Naming(kind)},
                                       {"sampl_rate=", Format_Text("sampl_rate= %d", sampl_rate > 0 ? sampl_rate : rate_)},
                                       {"phase=", "phase= 1"},
                                       {"Grid_num_H=", "Grid_num_H= 4"},
                                       {"Grid_num_V=", "Grid_num_V= 4"}});
    }

private:
    // Writes station's samples x, the first at `start_us` (microseconds since
    // 1970), as a miniSEED file: every run of samples that are numbers packed
    // on its own, at its time (with `nan_stored` those that are not along
    // with them), and with `record_gap` one sample left out after every
    // record_gap full records.
    void Write_Mseed(const std::string& path, const char* station, const std::vector<float>& x,
                     std::int64_t start_us, int record_gap, bool nan_stored) const
    {
#if QUORVEL_LIBMSEED
        constexpr std::size_t kPer_Record = 112;
        std::ofstream out(path, std::ios::binary);
        auto keep = [](char* record, int length, void* file) {
            static_cast<std::ofstream*>(file)->write(record, length);
        };
        auto pack = [&](std::size_t first, std::size_t end) {
            if (end <= first) return;
            std::vector<float> samples(x.begin() + static_cast<std::ptrdiff_t>(first),
                                       x.begin() + static_cast<std::ptrdiff_t>(end));
            MSRecord* msr = msr_init(nullptr);
            std::snprintf(msr->network, sizeof msr->network, "XX");
            std::snprintf(msr->station, sizeof msr->station, "%s", station);
            std::snprintf(msr->channel, sizeof msr->channel, "BHZ");
            msr->dataquality = 'D';
            msr->starttime = static_cast<hptime_t>(start_us + std::llround(static_cast<double>(first) * 1e6 / rate_)) *
                             (HPTMODULUS / 1000000);
            msr->samprate = rate_;
            msr->encoding = DE_FLOAT32;
            msr->byteorder = 1;
            msr->reclen = 512;
            msr->datasamples = samples.data();
            msr->sampletype = 'f';
            msr->numsamples = static_cast<std::int64_t>(samples.size());
            std::int64_t packed = 0;
            msr_pack(msr, keep, &out, &packed, 1, 0);
            msr->datasamples = nullptr;
            msr_free(&msr);
            EXPECT_EQ(packed, static_cast<std::int64_t>(samples.size())) << path;
        };
        const std::size_t run = record_gap > 0 ? kPer_Record * static_cast<std::size_t>(record_gap) : x.size();
        std::size_t first = 0;
        for (std::size_t k = 0; k <= x.size(); ++k) {
            if (k < x.size() && (std::isfinite(x[k]) || nan_stored) && k - first < run) continue;
            pack(first, k);
            first = k + 1;  // the sample at k is left out
        }
        ASSERT_TRUE(out.good()) << path;
#else
        static_cast<void>(path), static_cast<void>(station), static_cast<void>(x), static_cast<void>(start_us),
            static_cast<void>(record_gap), static_cast<void>(nan_stored);
        GTEST_FAIL() << "miniSEED files need libmseed";
#endif
    }

    // Makes the motion of every station up to sample `samples`: the noise
    // goes on where it stopped, each event adds its minute.
    void Make_Motion(std::size_t samples)
    {
        const std::size_t have = series_.empty() ? 0 : series_[0].size();
        if (samples <= have) return;
        for (std::size_t s = 0; s < o_.stations.size(); ++s) {
            std::vector<double> v(samples - have);
            for (std::size_t k = have; k < samples; ++k) v[k - have] = noise_[s](static_cast<double>(k) / rate_);
            for (std::size_t e = 0; e < o_.events.size(); ++e) {
                if (times_[e].empty()) continue;
                const double origin = o_.events[e].origin;
                const std::size_t k0 = std::max(have, static_cast<std::size_t>(std::max(0.0, std::floor(origin * rate_))));
                const std::size_t k1 = std::min(samples, static_cast<std::size_t>((origin + 60.0) * rate_) + 2);
                for (std::size_t k = k0; k < k1; ++k) {
                    const double tau = static_cast<double>(k) / rate_ - origin;
                    if (tau >= 0.0 && tau <= 60.0)
                        v[k - have] += motions_[static_cast<std::size_t>(o_.events[e].family)](
                            s, 2, times_[e][s], o_.events[e].magnitude, tau);
                }
            }
            series_[s].insert(series_[s].end(), v.begin(), v.end());
        }
    }

    example::Options o_;
    int rate_;
    Temp_Dir root_;
    std::vector<example::Family_Motion> motions_;
    std::vector<std::vector<example::Phase_Times>> times_;
    std::vector<example::Ground_Noise> noise_;
    std::vector<std::vector<float>> series_;  // by station, from 00h
};

}  // namespace hour_files
