// The allocator of the curve-fitting routines.
#include "numlib/fitting/fit_common.h"

namespace nml::fit {
namespace {
Allocator g_allocator = nullptr;
}  // namespace

void* fit_malloc(std::size_t bytes)
{
    return g_allocator != nullptr ? g_allocator(bytes) : detail::Work_Malloc(bytes);
}

void set_allocator(Allocator allocator) { g_allocator = allocator; }

}  // namespace nml::fit
