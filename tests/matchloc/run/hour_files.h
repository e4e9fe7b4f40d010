// Hour files of continuous data made for whole detection runs: the vertical
// ground motion of the example's stations with events of one template
// family planted at chosen origins, written as one SAC file per station and
// hour or one SACS file per hour, each holding a chosen part of the time
// from its hour on.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "examples/example_data.h"
#include "platform/format_text.h"
#include "tests/matchloc/example_run.h"
#include "tests/support/temp_dir.h"

namespace hour_files {

enum class Kind { sac, sacs };

// The example's stations, noise and model with the template of family 0
// (phases P), written once for a test suite.
class Planted_Hours {
public:
    // Ground motion from 00h over `seconds` at o.rate samples per second,
    // with o.events of family 0 planted.
    Planted_Hours(const example::Options& o, int seconds) : o_(o), rate_(o.rate)
    {
        std::string error;
        std::filesystem::create_directories(root_.Path() + "templates");
        std::ofstream(root_.Path() + "model.txt") << example::kModelText;
        ZQ_Earth_LayEHS model(320000.0, 320000.0);
        EXPECT_TRUE(model.LoadModel(root_.Path() + "model.txt", &error)) << error;
        EXPECT_TRUE(example::Write_Template(root_.Path() + "templates/" + o.families[0].file, o, model, 0, &error))
            << error;
        Make_Motion(model, seconds);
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
    // after the hour (from may be above 0: a file that begins late).
    void Write_Hour(Kind kind, const std::string& folder, int hour, int from, int to) const
    {
        const int first = hour * 3600 + from;
        const int npts = (to - from) * rate_;
        std::vector<SacRecord> records;
        for (std::size_t s = 0; s < o_.stations.size(); ++s) {
            SacRecord r;
            Init_SacHeader(&r.header, 1.0f / static_cast<float>(rate_), npts, static_cast<float>(from));
            example::Set_Reference(&r.header, 2019, 1, 1 + hour / 24, hour % 24, 0);
            r.header.idep = 7;
            r.header.stla = o_.stations[s].lat;
            r.header.stlo = o_.stations[s].lon;
            example::Put_Text(r.header.knetwk, "XX");
            example::Put_Text(r.header.kstnm, o_.stations[s].name);
            example::Put_Text(r.header.kcmpnm, "BHZ");
            ASSERT_LE(static_cast<std::size_t>(first + (to - from)) * rate_, motion_[s].size()) << "hour " << hour;
            const float* x = motion_[s].data() + static_cast<std::size_t>(first) * rate_;
            r.samples.assign(x, x + npts);
            if (kind == Kind::sac) {
                const std::string name = example::Hour_File_Name(hour, o_.stations[s].name, "BHZ");
                ASSERT_EQ(Write_Sac(folder + name, r.header, r.samples.data(), 1.0f), 0) << name;
            } else {
                records.push_back(std::move(r));
            }
        }
        if (kind == Kind::sac) return;
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(Encode_Sacs(records, &bytes));
        std::string error;
        const std::string name = Format_Text("2019%02d%02d%02d.sacs", 1, 1 + hour / 24, hour % 24);
        ASSERT_TRUE(example::Write_Bytes(folder + name, bytes, &error)) << error;
    }

    // The parameter line of the file names of `kind`.
    static const char* Naming(Kind kind)
    {
        return kind == Kind::sac ? "f_naming= YYYYMMDDHH.nt.sta.chn.sac" : "f_naming= YYYYMMDDHH.sacs";
    }

private:
    // Vertical motion of each station from 00h on, one sample series each.
    void Make_Motion(const ZQ_Earth_LayEHS& model, int seconds)
    {
        const example::Family_Motion motion(o_.families[0], o_.stations.size());
        std::vector<std::vector<example::Phase_Times>> times(o_.events.size());
        std::string error;
        for (std::size_t e = 0; e < o_.events.size(); ++e) {
            const example::Planted& ev = o_.events[e];
            EXPECT_TRUE(example::Times_For(model, o_, o_.families[0], ev.dx, ev.dy, ev.dz, &times[e], &error))
                << error;
        }
        motion_.resize(o_.stations.size());
        for (std::size_t s = 0; s < o_.stations.size(); ++s) {
            example::Ground_Noise noise(static_cast<unsigned>(10 * s + 3));
            std::vector<double> v(static_cast<std::size_t>(seconds) * rate_);
            for (std::size_t k = 0; k < v.size(); ++k) v[k] = noise(static_cast<double>(k) / rate_);
            // Each event adds its minute of motion.
            for (std::size_t e = 0; e < o_.events.size(); ++e) {
                if (times[e].empty()) continue;
                const double origin = o_.events[e].origin;
                const std::size_t k0 = static_cast<std::size_t>(std::max(0.0, std::floor(origin * rate_)));
                const std::size_t k1 = std::min(v.size(), static_cast<std::size_t>((origin + 60.0) * rate_) + 2);
                for (std::size_t k = k0; k < k1; ++k) {
                    const double tau = static_cast<double>(k) / rate_ - origin;
                    if (tau >= 0.0 && tau <= 60.0) v[k] += motion(s, 2, times[e][s], o_.events[e].magnitude, tau);
                }
            }
            motion_[s].assign(v.begin(), v.end());
        }
    }

    example::Options o_;
    int rate_;
    Temp_Dir root_;
    std::vector<std::vector<float>> motion_;
};

}  // namespace hour_files
