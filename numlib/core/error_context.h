// The one error context of the process and the internal operations on it.
#pragma once

#include <array>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <string>

#include "numlib/core/nml_error.h"

namespace nml::detail {

inline constexpr int kTypeCount = 9;
inline constexpr int kStackSize = 200;
inline constexpr int kJumpBuffers = 100;
inline constexpr int kSlots = 10;

struct RoutineRec {
    unsigned char type = 0;
    unsigned char user_level = 0;
    int code = 0;
    const char* name = "";
};

struct Params {
    std::array<int, kSlots> ints{};
    std::array<double, kSlots> reals{};
    std::array<std::array<double, 2>, kSlots> complexes{};
    // Copies, so a caller's temporary text cannot dangle before expansion.
    std::array<std::string, kSlots> strings{};
};

struct ErrorContext {
    int guard_depth = 0;
    int signal_caught = 0;
    Params params;
    bool search_path_set = false;
    std::string search_path;
    std::string file_name;
    std::array<sigjmp_buf, kJumpBuffers> jumps{};
    int level0_type = 0, level1_type = 0, level0_code = 0, level1_code = 0;
    std::string message;
    std::array<RoutineRec, kStackSize> stack{};
    int top = 0;
    nml_err_printer printer = nullptr;
    int print_mode = NML_PRINT_STDERR;
    int full_traceback = 0;
    std::array<signed char, kTypeCount> print{}, stop{}, traceback{}, immediate{};

    ErrorContext();
    RoutineRec& Top() { return stack[static_cast<std::size_t>(top)]; }
};

// Inline: every push, pop and posting asks for it.
inline ErrorContext& Context()
{
    static ErrorContext context;
    return context;
}

// Called with every posting that sets a type, before it is printed; for
// test fixtures that record what was posted.
using PostHook = void (*)(int type, int code, const char* routine, const Params& params);
void Set_Post_Hook(PostHook hook);

// Changes the process-wide signal-trapping flag.
void Set_Signal_Trapping(int flag);

// Ends the process with the given exit status.
[[noreturn]] void Stop(int status);

// Prints the traceback of the routine stack on the error stream.
void Print_Traceback();

// The error stream (unit 3).
FILE* Error_Stream();

// Expands a message template with the parameters into text.
std::string Expand_Message(const char* message_template, const Params& params);

// The template and the code name of a code, from the message file or the
// fallback; valid until the next lookup.
const char* Message_Text(int code);
const char* Code_Name(int code);

}  // namespace nml::detail

// The three error printers.
extern "C" void l_err_print_stderr(int type, int code, const char* routine, char* message);
extern "C" void l_err_print_message_box(int type, int code, const char* routine, char* message);
extern "C" void l_err_print_console(int type, int code, const char* routine, char* message);
