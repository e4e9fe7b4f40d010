// A virtual X display (Xvfb) for tests of the windows the program shows
// where a display is set, and a user's ways of closing such a window: a
// key pressed in it, or the close a window manager sends. Include it after
// the others: Xlib defines macros (Status, None, Bool) they may use.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class Virtual_Display {
public:
    // Starts Xvfb on a display number it finds free and connects to it.
    // Given `authority`, a file path, the server lets in only clients that
    // present the cookie it writes there (XAUTHORITY naming that file), as a
    // desktop's server does; otherwise it lets in any.
    explicit Virtual_Display(const std::string& authority = "")
    {
        // A window that goes away while it is looked at is no fault here.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        int fds[2];
        if (pipe(fds) != 0) {
            error_ = "no pipe for Xvfb";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<const char*> argv = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"};
        if (!authority.empty()) {
            Write_Cookie(authority);
            argv.insert(argv.end(), {"-auth", authority.c_str()});
        }
        argv.push_back(nullptr);
        const int spawned =
            posix_spawnp(&server_, "Xvfb", &actions, nullptr, const_cast<char**>(argv.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            server_ = -1;
            close(fds[0]);
            error_ = "cannot start Xvfb (package xvfb)";
            return;
        }
        // Xvfb writes its display number once it takes connections.
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            error_ = "Xvfb gave no display number";
            return;
        }
        name_ = ":" + number;
        const char* had = std::getenv("XAUTHORITY");
        const std::string kept = had ? had : "";
        if (!authority.empty()) setenv("XAUTHORITY", authority.c_str(), 1);
        display_ = XOpenDisplay(name_.c_str());
        if (!authority.empty()) {
            if (had)
                setenv("XAUTHORITY", kept.c_str(), 1);
            else
                unsetenv("XAUTHORITY");
        }
        if (!display_) error_ = "cannot connect to Xvfb on " + name_;
    }

    ~Virtual_Display()
    {
        if (display_) XCloseDisplay(display_);
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
    }

    Virtual_Display(const Virtual_Display&) = delete;
    Virtual_Display& operator=(const Virtual_Display&) = delete;

    bool Ok() const { return display_ != nullptr; }
    const std::string& Error() const { return error_; }
    // The DISPLAY value of this display (":N").
    const std::string& Name() const { return name_; }

    // The shown top-level window of process `pid` (its _NET_WM_PID); 0 when
    // none is shown within `ms`.
    Window Wait_For_Window(pid_t pid, int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        const Atom pid_atom = XInternAtom(display_, "_NET_WM_PID", False);
        do {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            Window found = 0;
            if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
                for (unsigned i = 0; i < count && !found; ++i)
                    if (Pid_Of(children[i], pid_atom) == pid && Shown(children[i])) found = children[i];
                if (children) XFree(children);
            }
            if (found) return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < end);
        return 0;
    }

    // Presses and releases `key` (XK_Escape, XK_Return) in `window`.
    void Press_Key(Window window, KeySym key)
    {
        XKeyEvent e{};
        e.display = display_;
        e.window = window;
        e.root = DefaultRootWindow(display_);
        e.time = CurrentTime;
        e.x = e.y = e.x_root = e.y_root = 1;
        e.same_screen = True;
        e.keycode = XKeysymToKeycode(display_, key);
        e.type = KeyPress;
        XSendEvent(display_, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&e));
        e.type = KeyRelease;
        XSendEvent(display_, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
        XFlush(display_);
    }

    // Asks `window` to close, as a window manager's close button does
    // (WM_DELETE_WINDOW).
    void Ask_To_Close(Window window)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &e);
        XFlush(display_);
    }

private:
    // An authority file of one cookie for any display and host (family
    // "wild", no display number), which the server reads as its own.
    static void Write_Cookie(const std::string& path)
    {
        std::string file = "\xff\xff";
        const auto field = [&](const std::string& v) {
            file += static_cast<char>(v.size() >> 8);
            file += static_cast<char>(v.size() & 0xff);
            file += v;
        };
        field("");
        field("");
        field("MIT-MAGIC-COOKIE-1");
        field("quorvel-cookie16");
        std::ofstream(path, std::ios::binary) << file;
    }

    long Pid_Of(Window w, Atom pid_atom)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(display_, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data && items == 1 && format == 32)
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return pid;
    }

    bool Shown(Window w)
    {
        XWindowAttributes a{};
        return XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable;
    }

    pid_t server_ = -1;
    Display* display_ = nullptr;
    std::string name_;
    std::string error_;
};
