// Image blocks are calloc'd and registered, so that "is this pointer one of
// our live blocks" can be answered without touching foreign memory.
#pragma once

#include <cstddef>

// A zero-filled block of `size` bytes, registered; null on failure.
void* Allocate_Block(size_t size);
// Unregisters and frees a registered block; false (nothing done) otherwise.
bool Free_Block(void* block);
// True when [pointer, pointer + length) lies inside one live block.
bool Is_Live_Range(const void* pointer, size_t length);
