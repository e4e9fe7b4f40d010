// The list of work arrays of this thread's calls, which the landing of a
// trapped signal frees (Run_Guarded, signal_trap.cpp), as does dropping a
// call its caller left (call_frames.h), with trapping on or off. Blocks are
// mostly freed in the reverse order of their allocation: the search runs
// from the newest block, so those frees cost one comparison.
#include <cstdint>
#include <cstdlib>
#include <new>

#include "numlib/core/entry_frame.h"
#include "numlib/core/error_context.h"

namespace nml::detail {
namespace {

// Lists block in the innermost call, if there is one; NULL (the block
// freed) when the list cannot grow.
void* Listed(void* block)
{
    ErrorContext* c = t_context;
    if (block == nullptr || c == nullptr || c->frame_count <= 0) return block;
    try {
        c->work_blocks.push_back(block);
    } catch (const std::bad_alloc&) {
        std::free(block);
        return nullptr;
    }
    return block;
}

// Takes block off the list, if it is on it.
void Unlist(void* block)
{
    ErrorContext* c = t_context;
    if (c == nullptr) return;
    auto& blocks = c->work_blocks;
    for (std::size_t i = blocks.size(); i-- > 0;) {
        if (blocks[i] == block) {
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

}  // namespace

void* Work_Malloc(std::size_t bytes) { return Listed(std::malloc(bytes)); }

void* Work_Calloc(std::size_t count, std::size_t size)
{
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    return Listed(std::calloc(count, size));
}

void Work_Free(void* block)
{
    if (block == nullptr) return;
    Unlist(block);
    std::free(block);
}

void Work_Hand_Over(void* block)
{
    if (block != nullptr) Unlist(block);
}

void Work_Rearranged(void (*back)(void* array, int rows, int cols), void* array, int rows, int cols)
{
    ErrorContext& c = Context();
    if (c.rearranged_count < kRearranged) {
        c.rearranged[static_cast<std::size_t>(c.rearranged_count)] = {back, array, rows, cols};
    }
    ++c.rearranged_count;
}

void Work_Restored()
{
    ErrorContext& c = Context();
    if (c.rearranged_count > 0) --c.rearranged_count;
}

}  // namespace nml::detail
