// A run log or catalogue that is a FIFO: nobody reading it, the run waited in
// its open for ever. It fails at once as a file that cannot be written, by
// the paths such a file takes (the log refuses the run, the catalogue loses
// its lines to the log); with a reader it is written as before. Each run is
// killed at a deadline, so a hang fails.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/unattended_example.h"
#include "tests/support/fifo_reader.h"

namespace {

constexpr int kDeadline_s = 120;

class RunFifoOutputs : public UnattendedExample {
protected:
    Limited_Outcome Run_In_Time(const std::string& inp)
    {
        rlimit now{};
        getrlimit(RLIMIT_AS, &now);
        return Start_Limited({inp + ";2019010100;2019010101;"}, dir.Path(), now.rlim_max, {}, kDeadline_s);
    }
};

TEST_F(RunFifoOutputs, FifoNobodyReadsFailsAtOnceAndOneWithAReaderIsWritten)
{
    const std::string inp = Inp(Out());
    const std::string log = Log(), catalogue = Out() + "ML_detect.eqt";
    const std::string elsewhere = dir.Path() + "fifo";
    const std::string unreadable_log = "Run not started: " + inp + ": run log " + log +
                                       " cannot be created: No such device or address";
    const std::string lost_catalogue = "Run lost output: " + inp + ": Catalogue " + catalogue +
                                       ": cannot be opened for appending: No such device or address";
    struct Case {
        const char* what;
        std::string fifo;  // made there
        std::string link;  // the output's name, a link to `fifo` where that differs
        bool read;         // a reader drains it while the run goes on
        int status;
        std::string line;  // the start of the run's one line ("" none)
    };
    const Case cases[] = {
        {"run log that is a FIFO", log, log, false, 1, unreadable_log},
        {"run log that is a link to a FIFO", elsewhere, log, false, 1, unreadable_log},
        {"catalogue that is a FIFO", catalogue, catalogue, false, 4, lost_catalogue},
        {"catalogue that is a link to a FIFO", elsewhere, catalogue, false, 4, lost_catalogue},
        {"run log that is a FIFO with a reader", log, log, true, 0, ""},
        {"catalogue that is a FIFO with a reader", catalogue, catalogue, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& path : {log, catalogue, elsewhere}) std::filesystem::remove(path);
        ASSERT_EQ(::mkfifo(c.fifo.c_str(), 0644), 0);
        if (c.link != c.fifo) std::filesystem::create_symlink(c.fifo, c.link);
        std::unique_ptr<Fifo_Reader> reader = c.read ? std::make_unique<Fifo_Reader>(c.fifo) : nullptr;
        const Limited_Outcome run = Run_In_Time(inp);
        if (!run.in_time) {
            ADD_FAILURE() << "killed after " << kDeadline_s << " s";
            continue;
        }
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::vector<std::string> lines = Run_Lines(run.err);
        if (c.line.empty()) {
            EXPECT_EQ(run.err, "");
            EXPECT_GT(reader->Bytes(), 0u) << "nothing written to the FIFO";
        } else {
            ASSERT_EQ(lines.size(), 1u) << run.err;
            EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
        }
        // The detections are in the catalogue, or where it took none, in the log.
        if (c.link == log && c.line.empty()) {
            EXPECT_EQ(Detection_Lines(Read(catalogue)), Plain_Catalogue());
        }
        if (c.link == catalogue && !c.line.empty()) {
            EXPECT_EQ(Detection_Lines(Read(log)), Plain_Catalogue());
        }
    }
}

}  // namespace
