// A toolkit platform that starts but has no screen (linuxfb where there is
// no framebuffer): the dialog faulted (SIGSEGV) sizing its window on the
// missing screen. A run now goes on without a window, as without a display
// (status, silence and catalogue of the plain run); the bare program says
// why and how to start a run, status 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run_argument.h"
#include "tests/app/unattended_example.h"

namespace {

TEST_F(UnattendedExample, PlatformWithoutAScreenRunsWithoutAWindow)
{
    if (std::filesystem::exists("/dev/fb0")) GTEST_SKIP() << "this machine has a framebuffer";
    const std::vector<std::string> platform = {"QT_QPA_PLATFORM=linuxfb"};
    const std::string inp = Inp(Out());

    const Outcome run = Start({inp + ";2019010100;2019010101;"}, dir.Path(), platform);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Detection_Lines(Read(Out() + "ML_detect.eqt")), Plain_Catalogue());

    const Outcome bare = Start({}, dir.Path(), platform);
    EXPECT_EQ(bare.status, 2) << bare.err;
    EXPECT_NE(bare.err.find("quorvel: the platform \"linuxfb\" has no screen for the dialog\n"), std::string::npos)
        << bare.err;
    EXPECT_NE(bare.err.find(kRun_Usage), std::string::npos) << bare.err;
}

}  // namespace
