// Runs over hour files whose edges lack samples, started as a batch job
// starts them: a sample missing at or near the end of one hour file, with
// the next file recorded beside it, is judged as one inside a file, and one
// missing where files overlap is the next file's where that recorded it.
// The run ends 0 without a word, and its catalogue is the one of the
// complete files, or, where the stretch across the files is too long or too
// dense to bridge, lacks the one station whose windows it lies under.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "tests/app/unattended_example.h"
#include "tests/matchloc/example_run.h"
#include "tests/matchloc/run/hour_files.h"

namespace {

using hour_files::Station_File;

constexpr int kRate = 10;  // the example's sampl_rate
constexpr double kAcross = 3600.0 - 2.5;  // KAN's windows of it span 01h

// The example's stations and templates with an event mid-hour and one
// whose windows at KAN span 01h.
example::Options Edge_Options()
{
    example::Options o;
    o.rate = kRate;
    o.events = {{0, 1800.0, 2.0f, 0.0, 0.0, 0.0}, {0, kAcross, 2.0f, 0.0, 0.0, 0.0}};
    return o;
}

class RunFileEdges : public UnattendedExample {
protected:
    static void SetUpTestSuite() { hours_ = new hour_files::Planted_Hours(Edge_Options()); }
    static void TearDownTestSuite() { delete hours_; }

    // Runs the hour 00h as a batch job into `folder` over files 00h (of
    // `seconds`) and 01h of every station, as `of_00h` and `of_01h` say.
    // Returns its outcome; *lines the catalogue's detection lines.
    Outcome Run(const std::string& folder, int seconds, const Station_File& of_00h, const Station_File& of_01h,
                std::vector<std::string>* lines)
    {
        const Temp_Dir& data = data_.emplace_back();
        const std::string root = hours_->Data_Folder(data);
        hours_->Write_Hour(hour_files::Kind::sac, root + "continuous/", 0, 0, seconds,
                           std::vector<Station_File>(4, of_00h));
        hours_->Write_Hour(hour_files::Kind::sac, root + "continuous/", 1, 0, 3600,
                           std::vector<Station_File>(4, of_01h));
        std::filesystem::create_directories(folder);
        const Outcome run = Run_Hour(Inp(folder, root + "templates/",
                                         {{"path_cont= ", root + "continuous/"},
                                          {"1D_velmod= ", root + "model.txt"},
                                          {"phase= ", "1"},
                                          {"Grid_num_H= ", "4"},
                                          {"Grid_num_V= ", "4"}}));
        *lines = Detection_Lines(Read(folder + "ML_detect.eqt"));
        return run;
    }

    static hour_files::Planted_Hours* hours_;
    std::deque<Temp_Dir> data_;
};

hour_files::Planted_Hours* RunFileEdges::hours_ = nullptr;

Station_File Lone_At(std::vector<double> t, int late_ms = 0)
{
    Station_File f;
    f.lone_at = std::move(t);
    f.late_ms = late_ms;
    return f;
}

}  // namespace

// The oracle is the same samples missing inside one file: 00h's file of
// 3700 s, which the window reads up to its end, lacking them (and 01h's
// lacking those of 01h, which it would give); whether they are bridged is
// decided there as it always was. The catalogues agree line
// for line, also where the stretch is fill: KAN is then not counted for
// the event across 01h.
TEST_F(RunFileEdges, AStretchAtAnHourFilesEdgeIsCataloguedAsInsideAFile)
{
    struct Case {
        const char* what;
        Station_File last_of_00h, first_of_01h;
        std::vector<double> inside;  // the samples missing, s after 00h
        bool kan_counted;            // for the event across 01h
    };
    const double last = 3600.0 - 1.0 / kRate;
    const Case cases[] = {
        {"the last sample of 00h", Lone_At({last}), {}, {last}, true},
        {"the first sample of 01h", {}, Lone_At({0.0}), {3600.0}, true},
        {"both, and one between", Lone_At({last}), Lone_At({0.1}, 100), {last, 3600.0, 3600.1}, true},
        {"two of 00h, one between and one of 01h", Lone_At({last - 0.1, last}), Lone_At({0.1}, 100),
         {last - 0.1, last, 3600.0, 3600.1}, false},
        {"one of every four across the hour", Lone_At({last - 0.8, last - 0.4, last}), Lone_At({0.3, 0.7}),
         {last - 0.8, last - 0.4, last, 3600.3, 3600.7}, false},
        {"the last of 00h and the first two of 01h, one four before", Lone_At({last - 0.4, last}),
         Lone_At({0.0, 0.1}), {last - 0.4, last, 3600.0, 3600.1}, false},
        {"none at the edges, two near each", Lone_At({last - 0.5, last - 0.2}), Lone_At({0.2, 0.5}),
         {last - 0.5, last - 0.2, 3600.2, 3600.5}, false},
        {"one 00h bridged on its own, counted across the hour", Lone_At({last - 1.4, last - 0.7}),
         Lone_At({0.1, 0.2}), {last - 1.4, last - 0.7, 3600.1, 3600.2}, false},
    };
    std::vector<std::string> complete;
    ASSERT_EQ(Run(Out() + "complete/", 3600, {}, {}, &complete).status, 0);
    ASSERT_EQ(complete.size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string at = Out() + std::to_string(&c - cases);
        std::vector<std::string> got, inside;
        const Outcome run = Run(at + "/", 3600, c.last_of_00h, c.first_of_01h, &got);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // 01h's file lacks those of 01h too: it would give them else.
        std::vector<double> in_01h;
        for (const double t : c.inside)
            if (t >= 3600.0) in_01h.push_back(t - 3600.0);
        ASSERT_EQ(Run(at + "-inside/", 3700, Lone_At(c.inside), Lone_At(in_01h), &inside).status, 0);
        EXPECT_EQ(got, inside);
        const std::vector<example_run::Catalogue_Line> lines = example_run::Catalogue_Lines(at + "/");
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1].traces, c.kan_counted ? 4 : 3) << lines[1].text;
    }
}

// 00h's files run into 01h, and lack samples there that 01h's files
// recorded: the run uses 01h's, and its catalogue is the one of the
// complete files line for line.
TEST_F(RunFileEdges, SamplesAFileLacksWhereTheNextRecordedThemAreTheNextFiles)
{
    struct Case {
        const char* what;
        int seconds;  // of 00h's files
        Station_File of_00h;
    };
    Station_File last_second;
    last_second.gap_from = 3600;
    last_second.gap_to = 3601;
    const Case cases[] = {
        {"the second 00h's files hold of 01h", 3601, last_second},
        {"the last sample 00h's files hold of 01h", 3601, Lone_At({3601.0 - 1.0 / kRate})},
    };
    std::vector<std::string> complete;
    ASSERT_EQ(Run(Out() + "complete/", 3600, {}, {}, &complete).status, 0);
    ASSERT_EQ(complete.size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> got;
        const Outcome run = Run(Out() + "overlap" + std::to_string(&c - cases) + "/", c.seconds, c.of_00h, {}, &got);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(got, complete);
    }
}
