// The error context of each thread, the options all threads share, and the
// internal operations on them.
#pragma once

#include <array>
#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "numlib/core/nml_error.h"

// The three error printers.
extern "C" void l_err_print_stderr(int type, int code, const char* routine, char* message);
extern "C" void l_err_print_message_box(int type, int code, const char* routine, char* message);
extern "C" void l_err_print_console(int type, int code, const char* routine, char* message);

namespace nml::detail {

inline constexpr int kTypeCount = 9;
inline constexpr int kStackSize = 200;
inline constexpr int kJumpBuffers = 100;
inline constexpr int kSlots = 10;
inline constexpr int kRearranged = 16;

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

// One public call of this thread: running, or left by its caller without
// returning (a long jump out of a callback) and not yet dropped; see
// call_frames.h.
struct FrameRec {
    const void* scope = nullptr;                   // the call's FrameScope, in its entry frame
    const void* top = nullptr;                     // the caller's stack pointer at the call
    void* cleanup = nullptr;                       // the call's cleanup buffer (in its FrameScope)
    void* cleanup_prev = nullptr;                  // the thread's cleanup chain below the call's buffer
    const void* caller_code = nullptr;             // where it called the caller's code that runs now
    int caller_names = 0;                          // routine-stack top then
    std::uint64_t serial = 0;                      // its number on the thread, kept in its FrameScope too
    volatile bool left = false;                    // the caller jumped out (set by the cleanup buffer)
    int names = 0;                                 // routine-stack top before its name was pushed
    int lock_depth = 0;                            // the thread's library-lock depth before the call
    int lock_out = 0;                              // depth given up while the caller's code runs
    int guard = -1;                                // its jump point in jumps, -1 when none
    bool trapped = false;                          // counted in trap_depth
    bool armed = false;                            // the handler may jump to its jump point
    std::size_t work_mark = 0;                     // work blocks of the calls outside it
    int rearranged_mark = 0;                       // rearranged arrays of the calls outside it
};

// What one thread's calls leave behind: its routine stack, levels,
// message and parameters, and the jump points of its guarded calls.
struct ErrorContext {
    int guard_depth = 0;
    int signal_caught = 0;
    int trap_depth = 0;
    volatile std::sig_atomic_t signal = 0;
    Params params;
    std::array<sigjmp_buf, kJumpBuffers> jumps{};
    int level0_type = 0, level1_type = 0, level0_code = 0, level1_code = 0;
    std::string message;
    std::string post_template;  // the template nml_err_post is posting
    std::array<RoutineRec, kStackSize> stack{};
    int top = 0;
    // Work arrays of the thread's calls, innermost last, freed when a
    // trapped signal abandons a call or its caller leaves it.
    std::vector<void*> work_blocks;
    // The caller's arrays its calls have rearranged in place, innermost
    // last (entry_frame.h); rearranged_count may exceed what is kept.
    struct Rearranged {
        void (*back)(void* array, int rows, int cols);
        void* array;
        int rows;
        int cols;
    };
    std::array<Rearranged, kRearranged> rearranged{};
    int rearranged_count = 0;
    // The public calls in progress, innermost last, and how many of them
    // still ran when the last trapped signal struck.
    std::array<FrameRec, kStackSize> frames{};
    int frame_count = 0;
    int live_at_signal = 0;
    // This thread's own stack, its guard included ([stack_low, stack_high),
    // empty when unknown): stack positions compare only between frames on
    // it (call_frames.h). The main thread's is the room it may grow into,
    // where other mappings may lie (stack_grows).
    std::uintptr_t stack_low = 0;
    std::uintptr_t stack_high = 0;
    bool stack_grows = false;
    std::uintptr_t page_size = 4096;
    std::uint64_t calls_made = 0;  // numbers the calls' records
    // A cleanup buffer the library keeps on the chain for a moment, above
    // the calls' ones (an entry's before its record is made, a probe).
    void* volatile pushing = nullptr;

    ErrorContext();
    RoutineRec& Top() { return stack[static_cast<std::size_t>(top)]; }
};

// The options every thread shares: set by nml_error_options, read by every
// posting. Flags and pointers are atomic so that a thread posting while
// another sets options reads whole values.
struct SharedOptions {
    std::atomic<nml_err_printer> printer{l_err_print_stderr};
    std::atomic<int> print_mode{NML_PRINT_STDERR};
    std::atomic<int> full_traceback{0};
    std::array<std::atomic<signed char>, kTypeCount> print, stop, traceback, immediate;
    // The message-file search path and name: under Message_Lock().
    bool search_path_set = false;
    std::string search_path;
    std::string file_name;

    SharedOptions();
};

SharedOptions& Options();

// The error callback of nml_err_set_callback; every thread's.
inline constinit std::atomic<nml_err_callback> g_callback{nullptr};

// The lock of the message file and its path.
std::mutex& Message_Lock();

// This thread's context, made on its first use and freed when the thread
// ends. A thread that has none yet is at user level with no error.
extern constinit thread_local ErrorContext* t_context;
ErrorContext& Make_Context();
inline ErrorContext& Context()
{
    ErrorContext* c = t_context;
    return c != nullptr ? *c : Make_Context();
}

// What push and pop of a public that posts nothing leave behind, without
// either: the levels read 0, a deferred message from user level is dropped
// and the callback hears of the success. For scalar publics whose work
// reads no caller memory and found nothing to post.
void Quiet_Success_Slow(ErrorContext* c);
inline void Quiet_Success()
{
    ErrorContext* c = t_context;
    if (g_callback.load(std::memory_order_relaxed) == nullptr) {
        // A thread without a context has nothing to reset.
        if (c == nullptr) return;
        if (c->top == 0) {
            c->message.clear();
            c->level0_type = c->level1_type = c->level0_code = c->level1_code = 0;
            if (c->stack[0].type == 0) c->stack[0].code = 0;
            return;
        }
    }
    Quiet_Success_Slow(c);
}

// Called with every posting that sets a type, before it is printed; for
// test fixtures that record what was posted.
using PostHook = void (*)(int type, int code, const char* routine, const Params& params);
void Set_Post_Hook(PostHook hook);

// Leaves the routines above index top as a return from each would: their
// type and code pass down when at least the caller's.
void Unwind_Routines(ErrorContext& c, int top);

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
// fallback; valid until this thread's next lookup.
const char* Message_Text(int code);
const char* Code_Name(int code);

// Called before each message the library prints: loads the message file if
// no lookup has, and writes the report of its failure, once per process.
void Report_Message_File();

}  // namespace nml::detail

