// Small helpers the scan kernels share: thread counts and indices under
// OpenMP, one thread team per scan with its work handed out as tasks, stage
// timing and the failure result.
#pragma once

#include <chrono>
#include <exception>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "matchloc/scan/scan_types.h"
#include "platform/busy_cores.h"

// Threads a team takes unless told otherwise: those OpenMP offers
// (OMP_NUM_THREADS), at most one per CPU this process may run on (its
// affinity, as OpenMP counts it: the CPUs it started on when it binds
// threads to places). More would only take turns on those CPUs, each with
// buffers of its own, which a count such as 100000 makes larger than any
// memory.
inline int Default_Thread_Count()
{
#ifdef _OPENMP
    // OpenMP gives a count past int's range as what its low bits say (-1
    // for 2^63 - 1): read as no count.
    const int offered = omp_get_max_threads(), cpus = omp_get_num_procs();
    if (cpus < 1) return offered > 0 ? offered : 1;
    return offered > 0 && offered < cpus ? offered : cpus;
#else
    return 1;
#endif
}

// Whether OpenMP offers a team more threads than Default_Thread_Count
// takes.
inline bool Offered_Threads_Cut()
{
#ifdef _OPENMP
    return omp_get_max_threads() != Default_Thread_Count();
#else
    return false;
#endif
}

// Threads a scan uses: the settings' count, or Default_Thread_Count when it
// is 0.
inline int Scan_Thread_Count(const Scan_Settings& s) { return s.threads > 0 ? s.threads : Default_Thread_Count(); }

// Index of the calling thread inside a parallel region; 0 outside.
inline int Scan_Thread_Index()
{
#ifdef _OPENMP
    return omp_get_thread_num();
#else
    return 0;
#endif
}

// Runs `driver` on one thread of a team of `threads`; the other threads run
// the tasks Scan_For_Each makes (so does the driver while it waits for
// them). One team serves a whole scan: no thread waits at a barrier until the
// driver returns, so a thread the kernel holds back delays only its own task.
// Inside a team, or with one thread, the driver simply runs. Cores of this
// process that other processes keep busy are left out of the team, unless
// OpenMP binds threads to places. An exception leaves the team and is
// thrown again here.
template <class F>
void Scan_Team(int threads, F&& driver)
{
#ifdef _OPENMP
    if (threads > 1 && !omp_in_parallel() && omp_get_proc_bind() == omp_proc_bind_false) {
        // A core another process keeps busy would halve the speed of the
        // thread that shares it, and the team waits for its slowest task:
        // leave such cores out, the kernel moves our threads to the free
        // ones. Not when OpenMP binds threads to places (OMP_PROC_BIND,
        // OMP_PLACES): a bound thread cannot leave a busy core, a smaller
        // team would only idle a free one, and this thread's own affinity is
        // then one place, not the team's cores. Results do not depend on
        // the team's size.
        const int free = platform::Cores_Not_Busy_Elsewhere();
        if (free > 0 && free < threads) threads = free;
    }
    if (threads > 1 && !omp_in_parallel()) {
        std::exception_ptr failure;
#pragma omp parallel num_threads(threads) shared(driver, failure)
#pragma omp single
        {
            try {
                driver();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
        return;
    }
#else
    (void)threads;
#endif
    driver();
}

// body(i) for i = 0..count−1, in tasks of about `grain` indices for the team
// the caller runs in (on the calling thread alone outside a team); returns
// when all are done. Each body must write only its own results: the order
// in which tasks run differs from run to run. The first exception is thrown
// again here once all tasks have ended.
template <class F>
void Scan_For_Each(int count, int grain, F&& body)
{
#ifdef _OPENMP
    if (omp_in_parallel()) {
        std::exception_ptr failure;
        std::exception_ptr* first_failure = &failure;
        auto* work = &body;
        grain = grain < 1 ? 1 : grain;
#pragma omp taskgroup
        for (int from = 0; from < count; from += grain) {
            const int to = count - from > grain ? from + grain : count;
#pragma omp task default(none) firstprivate(from, to, work, first_failure)
            for (int i = from; i < to; ++i) {
                try {
                    (*work)(i);
                } catch (...) {
#pragma omp critical(scan_for_each_failure)
                    if (!*first_failure) *first_failure = std::current_exception();
                }
            }
        }
        if (failure) std::rethrow_exception(failure);
        return;
    }
#else
    (void)grain;
#endif
    for (int i = 0; i < count; ++i) body(i);
}

inline double Seconds_Since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Puts `text` into *error (when given) and returns false.
inline bool Scan_Fail(std::string* error, const std::string& text)
{
    if (error) *error = text;
    return false;
}

// Checks what both scans need of their input: a template window of at least
// one sample, a positive interval, grid counts of at least 1, finite grid
// half-widths of 0 or more, every template window of F samples paired with a
// continuous channel, finite times and slownesses, and samples behind every
// continuous count. Returns false with *error naming the fault.
bool Check_Scan_Inputs(const Scan_Settings& s, const std::vector<Scan_Template>& templates,
                       const std::vector<Continuous_Channel>& channels, std::string* error);
