// Image blocks are zero-filled and registered, so that "is this pointer one
// of our live blocks" can be answered without touching foreign memory.
// Blocks of 32 MiB and more are mapped in 2 MiB pages where the kernel has
// them: malloc would map such a block afresh for every image anyway, and
// faulting it in 4 KiB at a time costs more than filling it.
#pragma once

#include <cstddef>

// A zero-filled block of `size` bytes, registered; null on failure.
void* Allocate_Block(size_t size);
// Unregisters and frees a registered block; false (nothing done) otherwise.
bool Free_Block(void* block);
// True when [pointer, pointer + length) lies inside one live block.
bool Is_Live_Range(const void* pointer, size_t length);
