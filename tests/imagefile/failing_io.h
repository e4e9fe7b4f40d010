// A destination that takes `limit` bytes and then fails every write: for
// checking that a short write is reported and never taken for success.
#pragma once

#include <cstring>

#include "imagefile/core/image_io.h"

class FailingIO final : public ImageIO {
public:
    explicit FailingIO(size_t limit) : limit_(limit) {}

    bool Read(void* destination, size_t count, size_t* got) override { return inner_.Read(destination, count, got); }
    bool Write(const void* source, size_t count, size_t* put) override
    {
        const size_t room = written_ < limit_ ? limit_ - written_ : 0;
        const size_t n = count < room ? count : room;
        if (!inner_.Write(source, n, put)) return false;
        written_ += n;
        return n == count;
    }
    int64_t Seek(int64_t distance, int origin) override { return inner_.Seek(distance, origin); }
    bool Close() override { return true; }

private:
    MemWriter inner_;
    size_t limit_;
    size_t written_ = 0;
};
