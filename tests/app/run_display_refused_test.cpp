// Where no display the toolkit would try takes the connection (no server
// or compositor there), the bare program's line says so, apart from one
// that takes it and never answers within the bound.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/display_probe.h"
#include "tests/app/silent_listener.h"
#include "tests/app/unattended_example.h"

namespace {

TEST_F(UnattendedExample, BareProgramTellsARefusedDisplayFromASilentOne)
{
    const std::string runtime = dir.Path() + "runtime";
    std::filesystem::create_directories(runtime);
    Silent_Listener quiet;
    ASSERT_TRUE(Listen_Unix(&quiet, runtime + "/wayland-hung"));
    const struct {
        const char* what;
        std::string socket;
        std::string line;
    } cases[] = {
        {"no compositor there", "wayland-9", "quorvel: no display accepts the connection: Wayland display \"" +
                                                 runtime + "/wayland-9\"\n"},
        {"a compositor that never answers", "wayland-hung",
         "quorvel: no display answers within " + std::to_string(kDisplay_Answer_Ms / 1000) +
             " s: Wayland display \"" + runtime + "/wayland-hung\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome bare = Start({}, dir.Path(), {"WAYLAND_DISPLAY=" + c.socket, "XDG_RUNTIME_DIR=" + runtime});
        EXPECT_EQ(bare.status, 2) << bare.err;
        EXPECT_EQ(bare.err.rfind(c.line, 0), 0u) << bare.err;
    }
}

}  // namespace
