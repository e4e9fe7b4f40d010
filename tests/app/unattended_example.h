// The bundled example as a batch scheduler runs it: one hour of it, the
// output in a folder of the test, the exit status and the one line on
// standard error telling how each run ended. Test files of the program's
// runs derive their cases from it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/quorvel_program.h"
#include "tests/support/temp_dir.h"

inline int Catalogue_Lines(const std::string& text)
{
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) n += line.rfind("2019 01 01 ", 0) == 0;
    return n;
}

// The detection lines of a catalogue's text, in order.
inline std::vector<std::string> Detection_Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("2019 01 01 ", 0) == 0) lines.push_back(line);
    return lines;
}

class UnattendedExample : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(Out()); }

    std::string Out() const { return dir.Path() + "out/"; }
    std::string Log() const { return Out() + "ML_2019010100_2019010101.log"; }

    // The example's parameter file with absolute folders.
    std::string Inp(const std::string& path_out, const std::string& templates = QUORVEL_EXAMPLES "templates/",
                    const std::vector<std::pair<std::string, std::string>>& more = {})
    {
        std::string text = Read(QUORVEL_EXAMPLES "MatchLoc.inp");
        const auto put = [&](const std::string& key, const std::string& value) {
            const std::size_t at = text.find("\n" + key);
            ASSERT_NE(at, std::string::npos) << key;
            text.replace(at + 1, text.find('\n', at + 1) - at - 1, key + value);
        };
        put("path_templ= ", templates);
        put("path_cont= ", QUORVEL_EXAMPLES "continuous/");
        put("path_out= ", path_out);
        put("1D_velmod= ", QUORVEL_EXAMPLES "model.txt");
        for (const auto& [key, value] : more) put(key, value);
        const std::string path = dir.Path() + "MatchLoc.inp";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    Outcome Run_Hour(const std::string& inp) { return Start({inp + ";2019010100;2019010101;"}, dir.Path()); }

    // The catalogue's detection lines of the plain run of the hour, the one
    // a changed run is held against (run once in a test program).
    static const std::vector<std::string>& Plain_Catalogue()
    {
        static const std::vector<std::string> lines = [] {
            struct Plain : UnattendedExample {
                void TestBody() override {}
            } plain;
            plain.SetUp();
            const Outcome run = plain.Run_Hour(plain.Inp(plain.Out()));
            EXPECT_EQ(run.status, 0) << run.err;
            return Detection_Lines(Read(plain.Out() + "ML_detect.eqt"));
        }();
        return lines;
    }

    // Whether the run of one hour of `inp` completed, silent; expects
    // otherwise status 1 or 3 and exactly its line naming the log.
    bool Completed_Or_Ended_With_Its_Line(const Outcome& run, const std::string& inp)
    {
        EXPECT_GE(run.status, 0) << "killed by a signal; " << run.err;
        if (run.status == 0) {
            EXPECT_EQ(run.err, "");
            return true;
        }
        EXPECT_TRUE(run.status == 1 || run.status == 3) << run.status << " " << run.err;
        const std::vector<std::string> lines = Run_Lines(run.err);
        EXPECT_EQ(lines.size(), 1u) << run.err;
        if (lines.empty()) return false;
        const std::string label = run.status == 1 ? "Run not started: " : "Run stopped: ";
        EXPECT_EQ(lines[0].rfind(label + inp + ": ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[0].substr(lines[0].size() - std::min(lines[0].size(), Log().size() + 1)), Log() + ")")
            << lines[0];
        return false;
    }

    Temp_Dir dir;
};
