#include "app/posix_launcher.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/open_document.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"

namespace {

TEST(PosixLauncher, ChildrenGetTheArgumentWholeAndAreReaped)
{
    const Temp_Dir out;
    ASSERT_EQ(setenv("QUORVEL_STUB_OUT", out.Path().c_str(), 1), 0);
    // Blanks, quotes and shell syntax must reach the child untouched.
    const std::string args[] = {
        "/data/my runs/Match Loc.inp;2019030100;2019030124;",
        "/a b/it's \"x\" $(touch " + out.Path() + "INJECTED);0000000000;0000000500;",
    };
    Posix_Launcher launcher(QUORVEL_LAUNCH_STUB);
    for (const auto& a : args) {
        std::string error;
        ASSERT_TRUE(launcher.Launch(a, &error)) << error;
    }
    launcher.Wait_For_Children();

    const auto children = launcher.Children();
    ASSERT_EQ(children.size(), 2u);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Child_Run& c = children[i];
        EXPECT_EQ(c.argument, args[i]);
        EXPECT_TRUE(c.ended);
        ASSERT_TRUE(WIFEXITED(c.status));
        EXPECT_EQ(WEXITSTATUS(c.status), 2);  // argc
        const std::string expected = std::string("2") + '\0' + QUORVEL_LAUNCH_STUB + '\0' + args[i] + '\0';
        EXPECT_EQ(Read_All(out.Path() + std::to_string(c.pid) + ".argv"), expected);
        // Already waited for: no zombie is left behind.
        errno = 0;
        EXPECT_EQ(waitpid(c.pid, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
    EXPECT_FALSE(std::filesystem::exists(out.Path() + "INJECTED"));

    // Each end is handed out once, with what the child said on standard error.
    const std::vector<Child_End> ends = launcher.Take_Ended();
    ASSERT_EQ(ends.size(), 2u);
    for (const Child_End& e : ends) {
        EXPECT_TRUE(e.argument == args[0] || e.argument == args[1]) << e.argument;
        EXPECT_EQ(WEXITSTATUS(e.status), 2);
        EXPECT_EQ(e.err, "stub 2\n");
    }
    EXPECT_TRUE(launcher.Take_Ended().empty());
}

TEST(PosixLauncher, StartFailuresAreReported)
{
    Posix_Launcher launcher("/no/such/folder/quorvel");
    std::string error;
    EXPECT_FALSE(launcher.Launch("p.inp;2019030100;2019030124;", &error));
    EXPECT_NE(error.find("cannot start /no/such/folder/quorvel: No such file"), std::string::npos) << error;
    EXPECT_TRUE(launcher.Children().empty());

    error.clear();
    EXPECT_EQ(Spawn_Reaped("quorvel-no-such-program", {"x"}, true, &error), -1);
    EXPECT_NE(error.find("cannot start quorvel-no-such-program: No such file"), std::string::npos) << error;

    error.clear();
    EXPECT_FALSE(Open_Document("", &error));
    EXPECT_NE(error.find("no file to open"), std::string::npos) << error;
}

TEST(PosixLauncher, DefaultProgramIsOwnExecutable)
{
    EXPECT_EQ(Posix_Launcher().Program(), std::filesystem::read_symlink("/proc/self/exe").string());
}

}  // namespace
