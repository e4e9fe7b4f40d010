#include "platform/omp_thread_variable.h"

#include <cstdlib>

namespace platform {
namespace {

constexpr char kName[] = "OMP_NUM_THREADS=";
constexpr int kName_Length = sizeof kName - 1;

// Set before any constructor runs, so plain pointers only: an object with a
// constructor would be set up again after it.
const char* rejected = nullptr;

// C isspace: what strtoul and libgomp skip.
bool Blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads one count at *at as libgomp does, with strtoul (base 10: blanks, an
// optional sign, digits), and leaves *at after it. True when libgomp takes
// it: digits present, no more than ULONG_MAX of them (ERANGE), and the
// value, negated for a '-' as strtoul does (so "-18446744073709551614" is
// 2), above 0 when cast to long, as libgomp casts it.
bool Count(const char** at)
{
    const char* c = *at;
    while (Blank(*c)) ++c;
    const bool negative = *c == '-';
    if (*c == '-' || *c == '+') ++c;
    constexpr unsigned long long kUlong_Max = 18446744073709551615ULL;  // on LP64
    constexpr unsigned long long kLong_Max = 9223372036854775807ULL;
    unsigned long long value = 0;
    bool range = true;
    const char* digits = c;
    for (; *c >= '0' && *c <= '9'; ++c) {
        const unsigned digit = static_cast<unsigned>(*c - '0');
        if (range && value > (kUlong_Max - digit) / 10) range = false;  // strtoul reads on, then says ERANGE
        if (range) value = value * 10 + digit;
    }
    if (c == digits) return false;  // no number: strtoul gives 0
    *at = c;
    if (negative) value = 0 - value;
    return range && value >= 1 && value <= kLong_Max;
}

bool Named(const char* entry)
{
    for (int i = 0; i < kName_Length; ++i)
        if (entry[i] != kName[i]) return false;
    return true;
}

// Before the shared libraries' constructors: the environment array is the
// one libc takes as environ later (environ itself is not set yet).
void Hide_At_Start(int, char**, char** envp) { rejected = Hide_Rejected_Omp_Num_Threads(envp); }

// After them, libgomp has read its variables: put the value back for the
// programs this one starts.
__attribute__((constructor)) void Restore_After_Start()
{
    if (rejected) setenv("OMP_NUM_THREADS", rejected, 1);
}

}  // namespace

__attribute__((section(".preinit_array"), used)) static void (*const hide_at_start)(int, char**, char**) =
    Hide_At_Start;

bool Omp_Num_Threads_Valid(const char* value)
{
    if (!value) return false;
    const char* at = value;
    // An empty or blank value is refused too.
    for (;;) {
        if (!Count(&at)) return false;
        while (Blank(*at)) ++at;
        if (*at == '\0') return true;
        if (*at != ',') return false;
        ++at;
    }
}

const char* Omp_Num_Threads_Taken_As_Unset() { return rejected; }

const char* Hide_Rejected_Omp_Num_Threads(char** envp)
{
    if (!envp) return nullptr;
    const char* value = nullptr;
    char** e = envp;
    for (; *e; ++e)
        if (Named(*e)) {
            value = *e + kName_Length;
            break;
        }
    if (!value || Omp_Num_Threads_Valid(value)) return nullptr;
    char** kept = e;
    for (; *e; ++e)
        if (!Named(*e)) *kept++ = *e;
    *kept = nullptr;
    return value;
}

}  // namespace platform
