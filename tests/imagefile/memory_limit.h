// A limit on the address space of a death test's child, so that a reader
// that holds a whole large file fails there. AddressSanitizer reserves more
// address space than any such limit allows: QUORVEL_ASAN tells the tests to
// skip.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_ASAN 1
#endif
#endif

// Bytes of address space this process has mapped.
inline uint64_t Mapped_Bytes()
{
    unsigned long pages = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
    std::fclose(f);
    return uint64_t{pages} * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Lets the process map `extra` bytes more than it has: true when set.
inline bool Limit_Address_Space(uint64_t extra)
{
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = Mapped_Bytes() + extra;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}
