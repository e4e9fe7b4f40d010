// Whether the display the toolkit would use answers: a Wayland compositor
// made by the installed Wayland server library must count as one (else
// a desktop's runs would lose their windows), one that takes the
// connection and never answers must not; of a list of platforms the
// toolkit tries each in turn.
#include "app/display_probe.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/socket.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/app/silent_listener.h"
#include "tests/support/temp_dir.h"

namespace {

// A compositor of the installed libwayland-server offering nothing but the
// display itself, listening at each path given; not Ok() where the library
// is not installed.
class Server_Library_Compositor {
public:
    Server_Library_Compositor()
    {
        lib_ = dlopen("libwayland-server.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib_) return;
        create_ = reinterpret_cast<void* (*)()>(dlsym(lib_, "wl_display_create"));
        add_fd_ = reinterpret_cast<int (*)(void*, int)>(dlsym(lib_, "wl_display_add_socket_fd"));
        loop_of_ = reinterpret_cast<void* (*)(void*)>(dlsym(lib_, "wl_display_get_event_loop"));
        dispatch_ = reinterpret_cast<int (*)(void*, int)>(dlsym(lib_, "wl_event_loop_dispatch"));
        flush_ = reinterpret_cast<void (*)(void*)>(dlsym(lib_, "wl_display_flush_clients"));
        destroy_ = reinterpret_cast<void (*)(void*)>(dlsym(lib_, "wl_display_destroy"));
        if (create_ && add_fd_ && loop_of_ && dispatch_ && flush_ && destroy_) display_ = create_();
    }
    ~Server_Library_Compositor()
    {
        stop_ = true;
        if (serving_.joinable()) serving_.join();
        if (display_) destroy_(display_);
        if (lib_) dlclose(lib_);
    }
    bool Ok() const { return display_ != nullptr; }

    // Listens at `path` too; the display then serves until destroyed.
    bool Listen(const std::string& path)
    {
        Silent_Listener socket;
        if (!display_ || !Listen_Unix(&socket, path) || add_fd_(display_, socket.fd) != 0) return false;
        socket.fd = -1;  // the display's now
        if (!serving_.joinable())
            serving_ = std::thread([this] {
                void* loop = loop_of_(display_);
                while (!stop_) {
                    dispatch_(loop, 20);
                    flush_(display_);
                }
            });
        return true;
    }

private:
    void* lib_ = nullptr;
    void* display_ = nullptr;
    void* (*create_)() = nullptr;
    int (*add_fd_)(void*, int) = nullptr;
    void* (*loop_of_)(void*) = nullptr;
    int (*dispatch_)(void*, int) = nullptr;
    void (*flush_)(void*) = nullptr;
    void (*destroy_)(void*) = nullptr;
    std::atomic<bool> stop_{false};
    std::thread serving_;
};

TEST(DisplayProbe, AnswersOfCompositorsAndPlatformLists)
{
    Temp_Dir dir;
    const std::string runtime = dir.Path().substr(0, dir.Path().size() - 1);
    Server_Library_Compositor compositor;
    if (!compositor.Ok()) GTEST_SKIP() << "no libwayland-server.so.0 (package libwayland-server0)";
    ASSERT_TRUE(compositor.Listen(runtime + "/wayland-live"));
    ASSERT_TRUE(compositor.Listen(runtime + "/wayland-0"));
    Silent_Listener hung;
    ASSERT_TRUE(Listen_Unix(&hung, runtime + "/wayland-hung"));
    const std::string live = runtime + "/wayland-live";

    const struct {
        const char* what;
        Display_Names names;
        std::string silent;  // "" where a display answers
    } cases[] = {
        {"a compositor", {nullptr, "wayland-live", nullptr, runtime.c_str()}, ""},
        {"WAYLAND_DISPLAY as a path", {nullptr, live.c_str(), nullptr, nullptr}, ""},
        {"the platform named, WAYLAND_DISPLAY unset", {nullptr, nullptr, "wayland", runtime.c_str()}, ""},
        {"a compositor that never answers",
         {nullptr, "wayland-hung", nullptr, runtime.c_str()},
         "Wayland display \"" + runtime + "/wayland-hung\""},
        {"no compositor",
         {nullptr, "wayland-9", nullptr, runtime.c_str()},
         "Wayland display \"" + runtime + "/wayland-9\""},
        {"no XDG_RUNTIME_DIR",
         {nullptr, "wayland-live", nullptr, nullptr},
         "Wayland display \"wayland-live\" (XDG_RUNTIME_DIR not set)"},
        {"a later platform of the list answers", {nullptr, "wayland-live", "xcb;wayland-egl", runtime.c_str()}, ""},
        {"then the offscreen one, which nobody sees",
         {nullptr, "wayland-9", "xcb;wayland;offscreen", runtime.c_str()},
         "X display (DISPLAY not set), Wayland display \"" + runtime + "/wayland-9\""},
        {"platform names in any case, as the toolkit takes them",
         {nullptr, "wayland-9", "XCB;Wayland;Offscreen", runtime.c_str()},
         "X display (DISPLAY not set), Wayland display \"" + runtime + "/wayland-9\""},
        {"a platform this cannot try: the toolkit decides", {nullptr, nullptr, "xcb;eglfs", nullptr}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Silent_Displays(c.names, 500), c.silent) << c.what;
}

}  // namespace
