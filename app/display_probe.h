// Whether the display the toolkit would show the dialog on answers. The
// toolkit ends the whole process (SIGABRT) when no platform it tries can
// start: DISPLAY naming no X server (":99", or "localhost:10.0" left behind
// by ssh -X in a batch job), WAYLAND_DISPLAY with no compositor behind it,
// QT_QPA_PLATFORM=xcb without DISPLAY; and it waits for ever on a server
// that takes the connection and never answers. So the program asks first,
// in a child it ends after a bound, as the toolkit itself would connect.
#pragma once

#include <string>

// How long the display has to answer.
inline constexpr int kDisplay_Answer_Ms = 5000;

// The environment that names the display (null or empty when unset):
// DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM and XDG_RUNTIME_DIR.
struct Display_Names {
    const char* display = nullptr;
    const char* wayland = nullptr;
    const char* platform = nullptr;
    const char* runtime_dir = nullptr;
};

// "" when a display the toolkit would try answers within `answer_ms`: an X
// server that completes the connection set-up (its authorisation included),
// as the toolkit's own X library makes it, or a Wayland compositor that
// answers a round trip. Also "" when QT_QPA_PLATFORM names first a platform
// this cannot try (eglfs, vnc, ...): the toolkit decides there. Otherwise
// the displays tried, for a line that says why no window shows. Every wait
// is bounded by `answer_ms`; nothing is written. `refused`, when given, is
// set where none answers and none took the connection (no server there, or
// each refused it at once) rather than one leaving it unanswered.
std::string Silent_Displays(const Display_Names& names, int answer_ms = kDisplay_Answer_Ms,
                            bool* refused = nullptr);
