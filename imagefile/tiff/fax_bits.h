// Bit reader and bit writer of the CCITT codecs: most significant bit first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagefile/tiff/fax_tables.h"

namespace imagefile::fax {

class BitReader {
public:
    void Start(const uint8_t* data, size_t size)
    {
        next_ = data;
        end_ = data + size;
        bits_ = 0;
        count_ = 0;
    }
    // The next n bits (1 to 24); zeros past the end of the data.
    uint32_t Peek(int n)
    {
        if (count_ < 25) Fill();
        return static_cast<uint32_t>(bits_ >> (64 - n));
    }
    void Skip(int n)
    {
        bits_ <<= n;
        count_ -= n;
    }
    // Drops the rest of the partly read byte.
    void Align() { Skip(count_ & 7); }
    // True once more bits were taken than the data holds.
    bool Overrun() const { return count_ < 0; }

private:
    void Fill()
    {
        if (count_ < 0) return;
        if (end_ - next_ >= 8) {
            // Bits below the count are already the next bytes' bits, so
            // or-ing them in again changes nothing.
            uint64_t word = 0;
            for (int i = 0; i < 8; ++i) word = word << 8 | next_[i];
            bits_ |= word >> count_;
            const int take = (63 - count_) >> 3;
            next_ += take;
            count_ += 8 * take;
            return;
        }
        while (count_ <= 56 && next_ < end_) {
            bits_ |= uint64_t{*next_++} << (56 - count_);
            count_ += 8;
        }
    }

    const uint8_t* next_ = nullptr;
    const uint8_t* end_ = nullptr;
    uint64_t bits_ = 0;  // unread bits at the top
    int count_ = 0;      // unread bits held; negative after an overrun
};

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}

    void Put(uint32_t bits, int n)
    {
        bits_ |= uint64_t{bits} << (64 - count_ - n);
        count_ += n;
        if (count_ >= 32) {
            for (int i = 0; i < 4; ++i) out_->push_back(static_cast<uint8_t>(bits_ >> (56 - 8 * i)));
            bits_ <<= 32;
            count_ -= 32;
        }
    }
    void Put(Code code) { Put(code.bits, code.length); }
    // Codes a run with one colour's table: make-up codes, then a terminating one.
    void Put_Run(const Code* table, int run)
    {
        while (run >= 2560) {
            Put(table[kRunCodes - 1]);
            run -= 2560;
        }
        if (run >= 64) {
            Put(table[63 + run / 64]);
            run %= 64;
        }
        Put(table[run]);
    }
    // Pads with zero bits to a byte boundary and hands out every whole byte.
    void Align()
    {
        count_ = (count_ + 7) & ~7;
        for (; count_ > 0; count_ -= 8) {
            out_->push_back(static_cast<uint8_t>(bits_ >> 56));
            bits_ <<= 8;
        }
        bits_ = 0;
    }

private:
    std::vector<uint8_t>* out_;
    uint64_t bits_ = 0;
    int count_ = 0;  // bits held at the top of bits_, below 32
};

}  // namespace imagefile::fax
