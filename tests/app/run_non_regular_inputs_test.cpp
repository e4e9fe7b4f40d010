// Inputs of a run that are no regular files: a data file, a template or the
// velocity model that is a FIFO (or a link to one) made the run wait in its
// open for ever, with no output; a device was read as data; a folder named
// like one was passed over unseen. The run names each in its log and its
// line and goes on with the rest.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/unattended_example.h"

namespace {

constexpr int kDeadline_s = 120;

class RunNonRegularInputs : public UnattendedExample {
protected:
    // One hour of `inp`, killed when it has not ended after kDeadline_s;
    // the output folder emptied first.
    Limited_Outcome Run_In_Time(const std::string& inp)
    {
        std::filesystem::remove_all(Out());
        std::filesystem::create_directories(Out());
        rlimit now{};
        getrlimit(RLIMIT_AS, &now);
        return Start_Limited({inp + ";2019010100;2019010101;"}, dir.Path(), now.rlim_max, {}, kDeadline_s);
    }

    // A copy of the example's folder `name` ("continuous", "templates") in
    // `folder`; its path.
    static std::string Copy_Of(const std::string& name, const std::string& folder)
    {
        const std::string copy = folder + name + "/";
        std::filesystem::create_directories(folder);
        std::filesystem::copy(QUORVEL_EXAMPLES + name, copy);
        return copy;
    }

    // A FIFO at `path`; `path` again.
    static std::string Fifo(const std::string& path)
    {
        EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
        return path;
    }
};

// The hour file of a station's channel that stands in for a file that is
// no regular file; the oracle is the run with that file removed.
const std::string kData_File = "2019010100.XX.KAN.BHZ.sac";

TEST_F(RunNonRegularInputs, FileThatIsNoRegularFileIsNamedAndTheRunGoesOn)
{
    // The run without that data file at all.
    const std::string without = Copy_Of("continuous", dir.Path() + "without/");
    std::filesystem::remove(without + kData_File);
    const Limited_Outcome oracle = Run_In_Time(Inp(Out(), QUORVEL_EXAMPLES "templates/", {{"path_cont= ", without}}));
    ASSERT_TRUE(oracle.in_time);
    const std::vector<std::string> without_file = Detection_Lines(Read(Out() + "ML_detect.eqt"));
    ASSERT_NE(without_file, Plain_Catalogue()) << "the oracle does not tell the two runs apart";

    const std::string fifo = Fifo(dir.Path() + "fifo");
    struct Case {
        const char* what;
        const char* folder;  // of the example copied, the one put in the case's place
        std::string name;    // of what is put there
        std::function<void(const std::string& path)> put;
        const char* reason;
        const std::vector<std::string>* catalogue;
    };
    const auto link_to = [](const std::string& target) {
        return [target](const std::string& path) { std::filesystem::create_symlink(target, path); };
    };
    const auto replace_by = [](const std::function<void(const std::string&)>& put) {
        return [put](const std::string& path) {
            std::filesystem::remove(path);
            put(path);
        };
    };
    const auto fifo_at = [](const std::string& path) { Fifo(path); };
    const auto folder_at = [](const std::string& path) { std::filesystem::create_directory(path); };
    const Case cases[] = {
        {"data file that is a FIFO", "continuous", kData_File, replace_by(fifo_at), "it is a FIFO", &without_file},
        {"data file that is a link to a FIFO", "continuous", kData_File, replace_by(link_to(fifo)), "it is a FIFO",
         &without_file},
        {"data file that is a link to a device", "continuous", kData_File, replace_by(link_to("/dev/zero")),
         "it is a character device", &without_file},
        {"template that is a FIFO", "templates", "20181101000000_M2.0.sacs", fifo_at, "it is a FIFO",
         &Plain_Catalogue()},
        {"template that is a link to a FIFO", "templates", "20181101000000_M2.0.sacs", link_to(fifo),
         "it is a FIFO", &Plain_Catalogue()},
        // A mistaken mkdir, an archive unpacked: passed over, the run ended
        // with 0 and lacked what the name promised.
        {"data file that is a folder", "continuous", kData_File, replace_by(folder_at), "it is a folder",
         &without_file},
        {"data file that is a link to a folder", "continuous", kData_File, replace_by(link_to(dir.Path())),
         "it is a folder", &without_file},
        {"template that is a folder", "templates", "20181101000000_M2.3.sacs", folder_at, "it is a folder",
         &Plain_Catalogue()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string copy = Copy_Of(c.folder, dir.Path() + "case" + std::to_string(++n) + "/");
        const std::string path = copy + c.name;
        c.put(path);
        const bool data = std::string(c.folder) == "continuous";
        const std::string inp = data ? Inp(Out(), QUORVEL_EXAMPLES "templates/", {{"path_cont= ", copy}})
                                     : Inp(Out(), copy);
        const Limited_Outcome run = Run_In_Time(inp);
        if (!run.in_time) {
            ADD_FAILURE() << "killed after " << kDeadline_s << " s; " << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_FALSE(Completed_Or_Ended_With_Its_Line(run, inp));
        const std::string why = "cannot open " + path + ": " + c.reason + ", not a regular file";
        const std::string reason = (data ? "" : "template " + path + " not loaded: ") + why;
        const std::vector<std::string> lines = Run_Lines(run.err);
        if (!lines.empty()) {
            EXPECT_EQ(lines[0].rfind("Run stopped: " + inp + ": " + reason, 0), 0u) << lines[0];
        }
        EXPECT_NE(Read(Log()).find(why), std::string::npos) << "not named in the log";
        EXPECT_EQ(Detection_Lines(Read(Out() + "ML_detect.eqt")), *c.catalogue);
    }
}

// The model is replaced by IASPEI91 as a model that cannot be read is; the
// status is that rule's. A folder is named as it was before folders among
// templates and data files were named "not a regular file".
TEST_F(RunNonRegularInputs, ModelThatIsAFifoOrAFolderIsNamedAndTheRunEndsInTime)
{
    struct Case {
        const char* what;
        const char* reason;  // as the log and the run's line give it
    } const cases[] = {
        {"FIFO", "it is a FIFO, not a regular file"},
        {"link to a FIFO", "it is a FIFO, not a regular file"},
        {"folder", "it is a folder"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string at = dir.Path() + "model" + std::to_string(++n) + "/";
        std::filesystem::create_directories(at);
        std::string model = at + "model.txt";
        if (std::string(c.what) == "folder") {
            std::filesystem::create_directory(model);
        } else if (std::string(c.what) == "link to a FIFO") {
            std::filesystem::create_symlink(Fifo(at + "target"), model);
        } else {
            Fifo(model);
        }
        const std::string inp = Inp(Out(), QUORVEL_EXAMPLES "templates/", {{"1D_velmod= ", model}});
        const Limited_Outcome run = Run_In_Time(inp);
        if (!run.in_time) {
            ADD_FAILURE() << "killed after " << kDeadline_s << " s; " << run.err;
            continue;
        }
        Completed_Or_Ended_With_Its_Line(run, inp);
        const std::string log = Read(Log());
        EXPECT_NE(log.find("faile to load " + model + ", IASPEI91 is used"), std::string::npos) << log;
        EXPECT_NE(log.find("cannot open " + model + ": " + c.reason + "\n"), std::string::npos) << log;
        EXPECT_NE(run.err.find("velocity model " + model + " cannot be read (" + c.reason + "): IASPEI91 was used"),
                  std::string::npos)
            << run.err;
    }
}

}  // namespace
