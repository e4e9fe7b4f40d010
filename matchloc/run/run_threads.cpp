#include "matchloc/run/run_threads.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

// A stack size as OpenMP reads it from its environment: a number with B, K,
// M or G after it (K when none), blanks around; 0 when unset or unreadable,
// where OpenMP too keeps the default of new threads.
std::size_t Stack_Size_From(const char* text)
{
    if (!text) return 0;
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    if (!std::isdigit(static_cast<unsigned char>(*text))) return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(text, &end, 10);
    if (errno == ERANGE) return 0;
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    unsigned long long unit = 1024;
    switch (std::tolower(static_cast<unsigned char>(*end))) {
    case 'b': unit = 1, ++end; break;
    case 'k': ++end; break;
    case 'm': unit = 1024ULL * 1024, ++end; break;
    case 'g': unit = 1024ULL * 1024 * 1024, ++end; break;
    default: break;
    }
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (*end != '\0' || n > static_cast<unsigned long long>(SIZE_MAX) / unit) return 0;
    return static_cast<std::size_t>(n * unit);
}

// The stack OpenMP gives the threads it starts (OMP_STACKSIZE, then
// GOMP_STACKSIZE); 0 for the default of new threads.
std::size_t OpenMP_Stack_Size()
{
    const std::size_t omp = Stack_Size_From(std::getenv("OMP_STACKSIZE"));
    return omp > 0 ? omp : Stack_Size_From(std::getenv("GOMP_STACKSIZE"));
}

// Threads that wait, started, until the probe lets them all end.
struct Probe_Gate {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t opened = PTHREAD_COND_INITIALIZER;
    bool open = false;
};

void* Wait_At_Gate(void* arg)
{
    Probe_Gate& gate = *static_cast<Probe_Gate*>(arg);
    pthread_mutex_lock(&gate.lock);
    while (!gate.open) pthread_cond_wait(&gate.opened, &gate.lock);
    pthread_mutex_unlock(&gate.lock);
    return nullptr;
}

// Address space reserved, not used: it counts against the limit while held,
// a data limit's too (which counts only writable private mappings).
class Reservation {
public:
    explicit Reservation(double bytes)
    {
        if (!(bytes > 0.0)) return;
        const double page = static_cast<double>(sysconf(_SC_PAGESIZE));
        const double rounded = std::ceil(bytes / page) * page;
        if (!(rounded < static_cast<double>(SIZE_MAX / 2))) {
            failed_ = true;
            return;
        }
        size_ = static_cast<std::size_t>(rounded);
        at_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        failed_ = at_ == MAP_FAILED;
    }
    ~Reservation()
    {
        if (size_ > 0 && at_ != MAP_FAILED) munmap(at_, size_);
    }
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    bool Failed() const { return failed_; }

private:
    void* at_ = MAP_FAILED;
    std::size_t size_ = 0;
    bool failed_ = false;
};

// How many of `count` threads can start now, each with the stack OpenMP
// would give it, while `keep_free` bytes stay reserved beside them.
int Startable_Threads(int count, double keep_free)
{
    std::vector<pthread_t> started;
    started.reserve(static_cast<std::size_t>(count));
    const Reservation room(keep_free);
    if (room.Failed()) return 0;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return 0;
    // A size the kernel refuses leaves OpenMP's threads the default too.
    if (const std::size_t stack = OpenMP_Stack_Size(); stack > 0) (void)pthread_attr_setstacksize(&attr, stack);
    Probe_Gate gate;
    for (int i = 0; i < count; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, &attr, Wait_At_Gate, &gate) != 0) break;
        started.push_back(thread);
    }
    pthread_attr_destroy(&attr);
    pthread_mutex_lock(&gate.lock);
    gate.open = true;
    pthread_cond_broadcast(&gate.opened);
    pthread_mutex_unlock(&gate.lock);
    for (const pthread_t thread : started) pthread_join(thread, nullptr);
    return static_cast<int>(started.size());
}

}  // namespace

bool Address_Space_Limited()
{
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return true;
    }
    return false;
}

void Fit_Allocator_To_Address_Space()
{
    if (Address_Space_Limited()) mallopt(M_ARENA_MAX, 1);
}

int Start_Thread_Team(int wanted, double keep_free)
{
#ifdef _OPENMP
    if (wanted < 2 || omp_in_parallel() || !Address_Space_Limited()) return wanted;
    // The calling thread is one of the team.
    const int team = Startable_Threads(wanted - 1, keep_free) + 1;
    if (team > 1) {
        // Formed now, while the room the probe's threads had is free.
#pragma omp parallel num_threads(team)
        {
        }
    }
    return team;
#else
    (void)keep_free;
    return wanted;
#endif
}
