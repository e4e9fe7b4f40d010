// A parameter file whose reading takes all the memory the run may have (a
// link to /dev/zero: one endless line) aborted the program with the C++
// runtime's words. It is refused as any unreadable parameter file is:
// status 1 and the one line naming the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/unattended_example.h"

namespace {

TEST_F(UnattendedExample, ParameterFileThatExhaustsMemoryIsRefusedWithItsLine)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    constexpr rlim_t kMiB = 1024 * 1024;
    const std::string link = dir.Path() + "MatchLoc.inp";
    std::filesystem::create_symlink("/dev/zero", link);
    for (const std::string& inp : {std::string("/dev/zero"), link}) {
        SCOPED_TRACE(inp);
        const Limited_Outcome run = Start_Limited({inp + ";2019010100;2019010101;"}, dir.Path(), 512 * kMiB, {}, 120);
        ASSERT_TRUE(run.in_time) << "killed after 120 s; " << run.err;
        EXPECT_EQ(run.signal, 0) << run.err;
        EXPECT_EQ(run.status, 1) << run.err;
        const std::vector<std::string> lines = Run_Lines(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_EQ(lines[0], "Run not started: " + inp + ": not enough memory to read it") << lines[0];
    }
}

}  // namespace
