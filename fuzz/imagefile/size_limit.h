// Fuzzing runs within libFuzzer's 2 GB malloc limit: images and decode
// buffers are held to 1 GiB, not to half of the machine's memory.
#pragma once

#include <cstdint>

#include "imagefile/core/image_descriptor.h"

inline const bool fuzz_size_limit_set = (SetImageSizeLimit(uint64_t{1} << 30), true);
