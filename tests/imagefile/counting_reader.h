// A memory source that counts the bytes read from it and, past a limit,
// fails every read: a reader that would read far more than it should ends
// at once with an error instead of running on.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "imagefile/core/image_io.h"

class CountingReader final : public ImageIO {
public:
    explicit CountingReader(const std::vector<uint8_t>& bytes, uint64_t limit = std::numeric_limits<uint64_t>::max())
        : inner_(bytes.data(), bytes.size()), limit_(limit)
    {
    }
    bool Read(void* destination, size_t count, size_t* got) override
    {
        if (count > limit_ - read) {
            *got = 0;
            overrun = true;
            return false;
        }
        const bool ok = inner_.Read(destination, count, got);
        read += *got;
        return ok;
    }
    bool Write(const void*, size_t, size_t* put) override
    {
        *put = 0;
        return false;
    }
    int64_t Seek(int64_t distance, int origin) override { return inner_.Seek(distance, origin); }
    bool Close() override { return true; }

    uint64_t read = 0;     // bytes read so far
    bool overrun = false;  // a read would have passed the limit

private:
    MemReader inner_;
    uint64_t limit_;
};
