// quorvel asks the display before it starts the dialog program; the dialog
// program asked it again, doubling what a run waits before it begins. A
// compositor that answers the probe's round trip counts how often it was
// asked: once per start. The toolkit has no Wayland platform here and
// shows the run's window offscreen, the next platform of the list.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "app/window_choice.h"
#include "tests/app/silent_listener.h"
#include "tests/app/unattended_example.h"

namespace {

// Answers each connection that opens with the probe's wl_display.sync with
// one byte; counts them.
class Counting_Compositor {
public:
    explicit Counting_Compositor(const std::string& path)
    {
        if (!Listen_Unix(&listener_, path)) return;
        serving_ = std::thread([this] { Serve(); });
    }
    ~Counting_Compositor()
    {
        stop_ = true;
        if (serving_.joinable()) serving_.join();
    }
    bool Ok() const { return serving_.joinable(); }
    int Asked() const { return asked_; }

private:
    void Serve()
    {
        const std::uint32_t sync[3] = {1, 12u << 16, 2};
        while (!stop_) {
            pollfd p{listener_.fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const int c = accept(listener_.fd, nullptr, nullptr);
            if (c < 0) continue;
            std::uint32_t got[3] = {};
            pollfd r{c, POLLIN, 0};
            if (poll(&r, 1, 2000) > 0 && recv(c, got, sizeof got, MSG_WAITALL) == sizeof got &&
                std::memcmp(got, sync, sizeof sync) == 0) {
                ++asked_;
                (void)!write(c, "\0", 1);
            }
            close(c);
        }
    }
    Silent_Listener listener_;
    std::atomic<bool> stop_{false};
    std::atomic<int> asked_{0};
    std::thread serving_;
};

TEST_F(UnattendedExample, DisplayIsAskedOnceForARunInItsWindow)
{
    const std::string runtime = dir.Path() + "runtime";
    std::filesystem::create_directories(runtime);
    Counting_Compositor compositor(runtime + "/wayland-count");
    ASSERT_TRUE(compositor.Ok());
    const std::string inp = Inp(Out());
    const Outcome run = Start({inp + ";2019010100;2019010101;"}, dir.Path(),
                              {"WAYLAND_DISPLAY=wayland-count", "XDG_RUNTIME_DIR=" + runtime,
                               "QT_QPA_PLATFORM=wayland;offscreen"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Detection_Lines(Read(Out() + "ML_detect.eqt")), Plain_Catalogue());
    EXPECT_EQ(compositor.Asked(), 1);
}

// The mark quorvel leaves for the dialog program goes with its reading: a
// run the dialog starts asks its display as any other. Only quorvel's own
// mark counts: one left in the environment (a job script's, a shell's)
// would have the dialog skip asking a display that may not answer, and
// wait on it for ever.
TEST(DisplayAnswered, OnlyTheMarkOfThisProcessIsTakenAndEveryMarkGoes)
{
    for (const std::string& value : {std::string("1"), std::string(""), std::string("0"),
                                    std::to_string(getpid() + 1), Display_Answered_Mark()}) {
        SCOPED_TRACE("\"" + value + "\"");
        const Scoped_Env mark(kDisplay_Answered_Variable, value.c_str());
        EXPECT_EQ(Take_Display_Answered(), value == std::to_string(getpid()));
        EXPECT_EQ(std::getenv(kDisplay_Answered_Variable), nullptr);
        EXPECT_FALSE(Take_Display_Answered());
    }
}

}  // namespace
