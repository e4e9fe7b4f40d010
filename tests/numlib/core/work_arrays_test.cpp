// Work arrays of a guarded call that a trapped fault abandons are freed at
// the landing; those of a finished call stay with whoever holds them.
#include <gtest/gtest.h>
#include <malloc.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "numlib/core/entry_frame.h"
#include "tests/numlib/support/error_capture.h"

namespace {

constexpr std::size_t kBlock = 48 * 1024;  // below the heap's mmap threshold

std::size_t Heap_In_Use() { return mallinfo2().uordblks; }

// A public that takes work arrays, frees one, then faults (or not).
void* Public_With_Work(bool fault)
{
    return nml::detail::Entry_Frame("nml_i_work", static_cast<void*>(nullptr), [&] {
        nml_err_push_name("l_work_inner");
        void* kept = nml::detail::Work_Malloc(kBlock);
        void* freed = nml::detail::Work_Malloc(kBlock);
        std::memset(kept, 1, kBlock);
        nml::detail::Work_Free(freed);
        void* result = nml::detail::Work_Malloc(kBlock);
        if (fault) std::raise(SIGSEGV);
        nml::detail::Work_Free(kept);
        nml_err_pop_name("l_work_inner");
        return result;
    });
}

TEST(WorkArrays, FaultFreesTheAbandonedCallsArrays)
{
    nml_test::ErrorCapture capture;
    std::free(Public_With_Work(false));  // the heap grows once
    const std::size_t before = Heap_In_Use();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Public_With_Work(true), nullptr);
    EXPECT_TRUE(capture.has(NML_TERMINAL, 102));
    EXPECT_LT(Heap_In_Use(), before + kBlock);
}

// A public that hands a block over through the caller's pointer, then
// faults (or not) before it ends.
void Public_Handing_Over(double** slot, bool fault)
{
    nml::detail::Entry_Frame("nml_i_hand_over", [&] {
        auto* block = static_cast<double*>(nml::detail::Work_Malloc(kBlock));
        for (std::size_t i = 0; i < kBlock / sizeof(double); ++i) block[i] = 1.0;
        nml::detail::Hand_Over(slot, block);
        if (fault) std::raise(SIGSEGV);
    });
}

TEST(WorkArrays, BlockHandedOverSurvivesALaterFault)
{
    nml_test::ErrorCapture capture;
    for (const bool fault : {false, true}) {
        SCOPED_TRACE(fault);
        double* mine = nullptr;
        Public_Handing_Over(&mine, fault);
        EXPECT_EQ(capture.has(NML_TERMINAL, 102), fault);
        ASSERT_NE(mine, nullptr);
        // Still the caller's: the heap does not hand it out again, and it
        // holds what the call wrote (AddressSanitizer checks the reads).
        void* fresh = std::malloc(kBlock);
        EXPECT_NE(fresh, static_cast<void*>(mine));
        std::free(fresh);
        EXPECT_EQ(mine[0], 1.0);
        EXPECT_EQ(mine[kBlock / sizeof(double) - 1], 1.0);
        std::free(mine);
    }
}

TEST(WorkArrays, CallocZeroFillsAndRefusesOverflowingSizes)
{
    nml_test::ErrorCapture capture;
    nml::detail::Entry_Frame("nml_i_calloc", [&] {
        auto* zeros = static_cast<unsigned char*>(nml::detail::Work_Calloc(kBlock, 1));
        ASSERT_NE(zeros, nullptr);
        std::size_t nonzero = 0;
        for (std::size_t i = 0; i < kBlock; ++i) nonzero += zeros[i] != 0 ? 1 : 0;
        EXPECT_EQ(nonzero, 0u);
        nml::detail::Work_Free(zeros);
        EXPECT_EQ(nml::detail::Work_Calloc(SIZE_MAX / 8 + 1, 8), nullptr);
    });
}

TEST(WorkArrays, FinishedCallKeepsItsResult)
{
    nml_test::ErrorCapture capture;
    void* result = Public_With_Work(false);
    ASSERT_NE(result, nullptr);
    // A later fault in another call leaves the caller's block alone.
    Public_With_Work(true);
    std::memset(result, 2, kBlock);
    std::free(result);
}

}  // namespace
