// Reads a source through a buffer of `capacity` bytes, so that decoders take
// bytes one at a time without a call to the source for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imagefile/core/image_io.h"

class BufferedReader {
public:
    BufferedReader(ImageIO& io, size_t capacity = 98304) : io_(io), buffer_(capacity) {}

    // The next byte, or -1 at the end of the data or on a read error.
    int Next()
    {
        if (at_ == held_ && !Refill()) return -1;
        return buffer_[at_++];
    }
    // Copies up to n bytes; the number copied (short only at the end).
    size_t Take(uint8_t* destination, size_t n)
    {
        size_t done = 0;
        while (done < n) {
            if (at_ == held_ && !Refill()) break;
            const size_t k = std::min(n - done, held_ - at_);
            std::memcpy(destination + done, buffer_.data() + at_, k);
            at_ += k;
            done += k;
        }
        return done;
    }
    // Skips up to n bytes; the number skipped.
    size_t Skip(size_t n)
    {
        size_t done = 0;
        while (done < n) {
            if (at_ == held_ && !Refill()) break;
            const size_t k = std::min(n - done, held_ - at_);
            at_ += k;
            done += k;
        }
        return done;
    }
    bool Failed() const { return failed_; }
    // The bytes held and not yet taken, read ahead so that there are at least
    // `want` (at most the capacity) unless the data ends first; *held says
    // how many. Advance takes them.
    const uint8_t* Window(size_t want, size_t* held)
    {
        if (held_ - at_ < want && !ended_) {
            std::memmove(buffer_.data(), buffer_.data() + at_, held_ - at_);
            held_ -= at_;
            at_ = 0;
            size_t got = 0;
            if (!io_.Read(buffer_.data() + held_, buffer_.size() - held_, &got)) failed_ = true;
            ended_ = got < buffer_.size() - held_;
            held_ += got;
        }
        *held = held_ - at_;
        return buffer_.data() + at_;
    }
    void Advance(size_t n) { at_ += n; }

private:
    bool Refill()
    {
        size_t got = 0;
        if (!io_.Read(buffer_.data(), buffer_.size(), &got)) failed_ = true;
        at_ = 0;
        held_ = got;
        return got != 0;
    }

    ImageIO& io_;
    std::vector<uint8_t> buffer_;
    size_t at_ = 0;
    size_t held_ = 0;
    bool failed_ = false;
    bool ended_ = false;  // a read came back short: nothing more to come
};
