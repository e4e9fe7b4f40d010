#include "tests/numlib/support/error_capture.h"

#include <cstdlib>

#include "numlib/core/error_context.h"

namespace nml_test {
namespace {

// Each thread records its own posts.
thread_local ErrorCapture* g_active = nullptr;
thread_local std::vector<PostedError>* g_sink = nullptr;

// Every test program of the library finds the built message file, unless
// the environment already names one.
const int g_message_path = setenv("NMLERRPATH", NML_TEST_MESSAGE_DIR, 0);

void Record(int type, int code, const char* routine, const nml::detail::Params& params)
{
    if (g_sink == nullptr) return;
    PostedError e;
    e.type = type;
    e.code = code;
    e.routine = routine != nullptr ? routine : "";
    e.ints = params.ints;
    e.reals = params.reals;
    e.strings = params.strings;
    g_sink->push_back(std::move(e));
}

}  // namespace

ErrorCapture::ErrorCapture()
{
    (void)g_message_path;
    auto& c = nml::detail::Options();
    for (std::size_t t = 0; t < print_.size(); ++t) {
        print_[t] = c.print[t];
        stop_[t] = c.stop[t];
    }
    for (int t = 1; t < 8; ++t) {
        c.print[static_cast<std::size_t>(t)] = 0;
        c.stop[static_cast<std::size_t>(t)] = 0;
    }
    c.print[8] = 0;
    outer_ = g_active;
    g_active = this;
    g_sink = &posted_;
    nml::detail::Set_Post_Hook(Record);
}

ErrorCapture::~ErrorCapture()
{
    auto& c = nml::detail::Options();
    for (std::size_t t = 0; t < print_.size(); ++t) {
        c.print[t] = print_[t];
        c.stop[t] = stop_[t];
    }
    g_active = outer_;
    g_sink = outer_ != nullptr ? &outer_->posted_ : nullptr;
    // The hook stays: it records nothing on threads without a capture.
}

const std::vector<PostedError>& ErrorCapture::posted() const { return posted_; }

bool ErrorCapture::has(int type, int code) const
{
    for (const PostedError& e : posted_) {
        if (e.type == type && e.code == code) return true;
    }
    return false;
}

void ErrorCapture::clear() { posted_.clear(); }

}  // namespace nml_test
