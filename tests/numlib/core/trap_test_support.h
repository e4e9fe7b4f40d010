// What the tests of the signal trap share: a guarded public that calls back
// into the program (as the fitting publics call residual functions), a
// thread that sits inside a guarded call until told to leave, the
// program's own signal actions, and checks that end a child process.
//
// The trap is process-wide, so each of these tests runs in a child: a
// threadsafe death test starts a fresh process where no guard has run.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <thread>

#include "numlib/core/entry_frame.h"
#include "numlib/nml.h"

namespace trap_test {

using Callback = void (*)(void*);

// A guarded public whose inner routine calls callback(arg) the way the
// fitting publics call residual functions; returns 1, or 0 when a trapped
// fault interrupted it.
inline int Public_With_Callback(Callback callback, void* arg)
{
    return nml::detail::Entry_Frame("nml_i_callback", 0, [&] {
        nml_err_push_name("l_calls_back");
        nml_err_user_code("ON");
        callback(arg);
        nml_err_user_code("OFF");
        nml_err_pop_name("l_calls_back");
        return 1;
    });
}

inline void Nothing(void*) {}

// An address no program maps; writing there is an access violation.
inline int* volatile g_bad_address = reinterpret_cast<int*>(16);
inline void Write_Bad_Address() { *g_bad_address = 1; }
inline void Write_Bad_Address_Cb(void*) { Write_Bad_Address(); }

// Async-signal-safe: writes text and a newline on standard error.
inline void Say(const char* text)
{
    (void)!write(2, text, std::strlen(text));
    (void)!write(2, "\n", 1);
}

// In a child: ends it with status 1 and says what failed unless ok.
inline void Require(bool ok, const char* what)
{
    if (ok) return;
    Say(what);
    _exit(1);
}

// A thread inside a guarded call (its callback waiting) until Leave().
class Sitter {
 public:
    // In a child: ends it unless the thread gets inside within seconds.
    Sitter()
    {
        for (int i = 0; i < 5000 && !inside_.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Require(inside_.load(), "a thread cannot get inside a guarded call");
    }
    ~Sitter()
    {
        if (thread_.joinable()) Leave();
    }
    Sitter(const Sitter&) = delete;
    Sitter& operator=(const Sitter&) = delete;

    // Returns once the thread's call has ended.
    void Leave()
    {
        leave_.store(true);
        if (thread_.joinable()) thread_.join();
    }

 private:
    static void Sit(void* self)
    {
        auto* s = static_cast<Sitter*>(self);
        s->inside_.store(true);
        while (!s->leave_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::atomic<bool> inside_{false};
    std::atomic<bool> leave_{false};
    std::thread thread_{[this] { Public_With_Callback(&Sit, this); }};
};

using Action_Function = void (*)(int, siginfo_t*, void*);

// Puts in the program's own action for sig (a three-argument handler when
// flags hold SA_SIGINFO).
inline void Set_Program_Action(int sig, void* handler, int flags, const sigset_t* mask = nullptr)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    if ((flags & SA_SIGINFO) != 0) {
        action.sa_sigaction = reinterpret_cast<Action_Function>(handler);
    } else {
        action.sa_handler = reinterpret_cast<void (*)(int)>(handler);
    }
    action.sa_flags = flags;
    if (mask != nullptr) {
        action.sa_mask = *mask;
    } else {
        sigemptyset(&action.sa_mask);
    }
    sigaction(sig, &action, nullptr);
}

// The handler function of the action that stands for sig now.
inline void* Current_Handler(int sig)
{
    struct sigaction now;
    sigaction(sig, nullptr, &now);
    return (now.sa_flags & SA_SIGINFO) != 0 ? reinterpret_cast<void*>(now.sa_sigaction)
                                            : reinterpret_cast<void*>(now.sa_handler);
}

// The program's action set before any call: says so and ends with 3.
inline void Program_Handler(int)
{
    Say("program's handler");
    _exit(3);
}

inline void* Program_Handler_Address() { return reinterpret_cast<void*>(&Program_Handler); }

// The same with siginfo (SA_SIGINFO), for the program's own fault only:
// the write to g_bad_address.
inline void Program_Handler_At_Its_Address(int, siginfo_t* info, void*)
{
    Require(info != nullptr && info->si_addr == static_cast<void*>(g_bad_address),
            "the program's handler got a fault at another address");
    Say("program's handler");
    _exit(3);
}

// An action set after a thread was cancelled: only the test's last fault,
// outside the library (g_outside set), may reach it; ends with 4.
inline volatile std::sig_atomic_t g_outside = 0;
inline void Later_Handler(int)
{
    Require(g_outside != 0, "a fault inside a guarded call reached the program's handler");
    Say("handler set after the cancel");
    _exit(4);
}

inline void* Later_Handler_Address() { return reinterpret_cast<void*>(&Later_Handler); }

// Sleeps at a cancellation point until the thread is cancelled.
inline std::atomic<bool> g_sleeping{false};
inline void Sleep_Until_Cancelled()
{
    g_sleeping.store(true);
    const timespec pause{0, 1000000};
    for (;;) nanosleep(&pause, nullptr);
}

// In a child: runs body on a new thread, cancels it once it sleeps in
// Sleep_Until_Cancelled, and waits for it to end cancelled.
inline void Cancel_When_Asleep(void* (*body)(void*))
{
    pthread_t thread;
    Require(pthread_create(&thread, nullptr, body, nullptr) == 0, "no thread");
    while (!g_sleeping.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pthread_cancel(thread);
    void* status = nullptr;
    pthread_join(thread, &status);
    Require(status == PTHREAD_CANCELED, "the thread was not cancelled");
}

// AddressSanitizer (gcc 12) stops in its own checks when a cancelled
// thread ends, with or without the library.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_THREAD_CANCELLATION() GTEST_SKIP() << "thread cancellation under AddressSanitizer"
#else
#define SKIP_THREAD_CANCELLATION() (void)0
#endif

// True when another thread gets through a public within a few seconds:
// nobody holds the library lock for good.
inline bool Other_Thread_Enters()
{
    // Left behind when the thread stays stuck: the child ends soon.
    auto* done = new std::atomic<bool>(false);
    std::thread other([done] {
        Public_With_Callback(&Nothing, nullptr);
        done->store(true);
    });
    for (int i = 0; i < 5000 && !done->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!done->load()) {
        other.detach();
        return false;
    }
    other.join();
    delete done;
    return true;
}

}  // namespace trap_test
