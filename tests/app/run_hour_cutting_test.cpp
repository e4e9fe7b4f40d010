// Hour cutting (run_flat 1) of the bundled example's hour as a batch job
// runs it. Time of the hour that the cutting rule leaves in no piece (the
// last window too short for a piece) is named in the log, and the run still
// ends 0 and silent: it is the rule, not a failure. A piece that cannot be
// written ends the run with status 4 and its one line. Where later data are
// there, the last window reads into them and cuts a piece.
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/list_files.h"
#include "tests/app/unattended_example.h"

class RunHourCutting : public UnattendedExample {};

TEST_F(RunHourCutting, TimeOfTheHourInNoPieceIsLoggedAndOnlyAPieceNotWrittenLosesOutput)
{
    struct Case {
        const char* name;
        const char* len_fft;  // from 40 on it sets t_load (10 samples per second)
        bool next_hour;       // the files of 01 h are there
        const char* blocked;  // a piece's name taken by a folder, "" for none
        int status;
        std::vector<std::string> pieces;
        const char* line;  // of the log, "" for none; with status 4 the one line's reason too
    };
    const std::vector<std::string> of_1200 = {"2019_01_01_00_00_00000.sacs", "2019_01_01_00_18_20000.sacs",
                                              "2019_01_01_00_36_40000.sacs"};
    std::vector<std::string> to_01 = of_1200;
    to_01.push_back("2019_01_01_00_55_00000.sacs");
    const Case cases[] = {
        {"windows of the hour", "14", false, "", 0, {"2019_01_01_00_00_00000.sacs"}, ""},
        {"windows of 1200 s, the last one reading into 01 h", "12000", true, "", 0, to_01, ""},
        {"windows of 1200 s, the data ending at 01 h", "12000", false, "", 0, of_1200,
         "No hour piece holds 2019/01/01 00:58:20.000 to 2019/01/01 01:00:00.000 (100.0 s): the window at "
         "2019_01_01_00:55:00 wrote none: its 300.0 s are not more than a quarter piece (925 s)"},
        {"a piece whose name a folder takes", "14", false, "2019_01_01_00_00_00000.sacs", 4, {},
         "Hour piece of 2019_01_01_00:00:00 from sample 0 not written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.len_fft) + (c.next_hour ? "_next" : "") + (*c.blocked ? "_blocked" : "");
        const std::string out = Out() + name + "/", cont = dir.Path() + "cont_" + name + "/";
        std::filesystem::create_directories(out);
        std::filesystem::create_directories(cont);
        if (*c.blocked) std::filesystem::create_directory(out + c.blocked);
        for (const auto& e : std::filesystem::directory_iterator(QUORVEL_EXAMPLES "continuous/"))
            if (c.next_hour || e.path().filename().string().rfind("2019010100.", 0) == 0)
                std::filesystem::create_symlink(e.path(), cont + e.path().filename().string());
        const std::string inp = Inp(out, QUORVEL_EXAMPLES "templates/",
                                    {{"run_flat= ", "1"}, {"len_fft= ", c.len_fft}, {"path_cont= ", cont}});
        const Outcome run = Run_Hour(inp);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(platform::List_Files(out, "*.sacs"), c.pieces);
        const std::string log = out + "ML_2019010100_2019010101.log";
        if (c.status == 4) {
            const std::string reason = char(std::tolower(c.line[0])) + std::string(c.line + 1);
            EXPECT_EQ(run.err, "Run lost output: " + inp + ": " + reason + " (see " + log + ")\n");
        } else {
            EXPECT_EQ(run.err, "");
        }
        if (*c.line) {
            EXPECT_NE(Read(log).find(std::string(" ") + c.line + "\n"), std::string::npos) << Read(log);
        } else {
            EXPECT_EQ(Read(log).find("piece"), std::string::npos) << Read(log);
        }
    }
}
