// What the tests of a fault trapped inside a public check: that it was
// trapped, that the caller's pointers got nothing, and how much the heap
// in use grew over repeated calls (a release build's view of a leak; the
// sanitizer build has LeakSanitizer). Blocks the heap maps apart (128 kB
// and up by default) do not count in that growth: keep them smaller.
#pragma once

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <initializer_list>

#include "numlib/core/nml_error.h"
#include "tests/numlib/support/error_capture.h"

namespace nml_test {

// An access violation was trapped: TERMINAL 511, then 102.
inline bool Trapped(const ErrorCapture& capture)
{
    return capture.has(NML_TERMINAL, 511) && capture.has(NML_TERMINAL, 102);
}

// Each of the caller's result pointers is still NULL (freed if not, so
// that a failure leaks nothing).
template <class T>
void Expect_Nothing_Handed_Over(std::initializer_list<T*> results)
{
    for (T* r : results) {
        EXPECT_EQ(r, nullptr);
        std::free(r);
    }
}

// Bytes the heap in use grew over `times` runs of call, after one run
// that lets the library's own state (error context, message file) settle;
// 0 when it shrank.
template <class Call>
std::size_t Heap_Growth(int times, Call&& call)
{
    call();
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < times; ++i) call();
    const std::size_t after = mallinfo2().uordblks;
    return after > before ? after - before : 0;
}

// An array of count elements of which only the first `readable` can be
// read and written: the rest lies on pages that are not accessible, so a
// public that reads the array faults there.
template <class T>
class UnreadableTail {
 public:
    UnreadableTail(std::size_t count, std::size_t readable)
    {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t head = (readable * sizeof(T) + page - 1) / page * page;
        const std::size_t tail = ((count - readable) * sizeof(T) + page - 1) / page * page;
        bytes_ = head + tail;
        void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return;
        base_ = static_cast<char*>(p);
        mprotect(base_ + head, tail, PROT_NONE);
        data_ = reinterpret_cast<T*>(base_ + head) - readable;
        for (std::size_t i = 0; i < readable; ++i) data_[i] = static_cast<T>(i % 7);
    }
    ~UnreadableTail()
    {
        if (base_ != nullptr) munmap(base_, bytes_);
    }
    UnreadableTail(const UnreadableTail&) = delete;
    UnreadableTail& operator=(const UnreadableTail&) = delete;

    T* data() const { return data_; }

 private:
    char* base_ = nullptr;
    std::size_t bytes_ = 0;
    T* data_ = nullptr;
};

}  // namespace nml_test
