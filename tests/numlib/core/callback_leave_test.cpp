// A caller may leave a call by a long jump from its error callback or its
// printer, and from a callback with trapping switched off: the call then
// holds nothing, neither the text of the message it was posting, nor the
// result it was about to hand back, nor its work arrays. The release build
// sees a leak in the heap in use, the sanitizer build through
// LeakSanitizer too.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstddef>

#include "numlib/core/entry_frame.h"
#include "numlib/nml.h"
#include "tests/numlib/core/trap_test_support.h"
#include "tests/numlib/support/trapped_fault.h"

namespace {

constexpr int kCalls = 400;
constexpr std::size_t kBlock = 8192;
constexpr std::size_t kBound = 4096;  // of the heap's growth over kCalls calls

sigjmp_buf g_out;
int g_leave_at = -1;  // the type of posting the callback and printer leave at

void Leaving_Callback(int type, int, const char*)
{
    if (type == g_leave_at) siglongjmp(g_out, 1);
}

void Leaving_Printer(int type, int, const char*, char*)
{
    if (type == g_leave_at) siglongjmp(g_out, 1);
}

void Jump_Out(void*) { siglongjmp(g_out, 1); }

// The heap's growth over kCalls calls, each of which the caller leaves.
template <class Call>
std::size_t Growth_Leaving(Call call)
{
    return nml_test::Heap_Growth(kCalls, [&] {
        if (sigsetjmp(g_out, 1) == 0) {
            call();
            ADD_FAILURE() << "the call was not left";
        }
    });
}

// A TERMINAL error is reported at once, inside the posting; its message
// template is longer than a string keeps without the heap.
void Public_Posting()
{
    nml::detail::Entry_Frame("nml_i_posting", [] {
        nml_err_param_string(1, "x");
        nml_err_post(NML_TERMINAL, 150);
    });
}

TEST(CallbackLeave, LeavingAPostingFromTheCallbackOrPrinterLeaksNoText)
{
    g_leave_at = NML_TERMINAL;
    nml_error_options(NML_SET_STOP, NML_TERMINAL, 0, 0);
    nml_err_set_callback(&Leaving_Callback);
    EXPECT_LT(Growth_Leaving(&Public_Posting), kBound) << "error callback";
    nml_err_set_callback(nullptr);
    nml_error_options(NML_SET_PRINT, NML_TERMINAL, 1, NML_ERROR_PRINTER, &Leaving_Printer, 0);
    EXPECT_LT(Growth_Leaving(&Public_Posting), kBound) << "printer";
    nml_error_options(NML_ERROR_PRINTER, nullptr, NML_SET_STOP, NML_TERMINAL, 1, 0);
}

// The callback hears of the call's success after its result is made.
void* Public_With_Result()
{
    return nml::detail::Entry_Frame("nml_i_result", static_cast<void*>(nullptr),
                                    [] { return nml::detail::Work_Malloc(kBlock); });
}

TEST(CallbackLeave, LeavingTheSuccessCallbackFreesTheResult)
{
    g_leave_at = NML_NO_ERROR;
    nml_err_set_callback(&Leaving_Callback);
    EXPECT_LT(Growth_Leaving(&Public_With_Result), kBound);
    nml_err_set_callback(nullptr);
    // The call left last is dropped by the next one.
    std::free(Public_With_Result());
}

// A public with a work array that calls back into the caller, as the
// fitting publics call residual functions.
void Public_With_Work_Calling_Back(trap_test::Callback callback)
{
    nml::detail::Entry_Frame("nml_i_work_callback", [&] {
        void* work = nml::detail::Work_Malloc(kBlock);
        nml_err_push_name("l_calls_back");
        nml_err_user_code("ON");
        callback(nullptr);
        nml_err_user_code("OFF");
        nml_err_pop_name("l_calls_back");
        nml::detail::Work_Free(work);
    });
}

TEST(CallbackLeave, LeavingACallbackFreesTheWorkArraysWithTrappingOnOrOff)
{
    for (const int trapping : {1, 0}) {
        SCOPED_TRACE(trapping);
        nml_error_options(NML_SIGNAL_TRAPPING, trapping, 0);
        EXPECT_LT(Growth_Leaving([] { Public_With_Work_Calling_Back(&Jump_Out); }), kBound);
        Public_With_Work_Calling_Back(&trap_test::Nothing);
    }
    nml_error_options(NML_SIGNAL_TRAPPING, 1, 0);
}

}  // namespace
