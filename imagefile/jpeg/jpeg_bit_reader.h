// Bit reader over the entropy-coded bytes of a scan from the stream's
// position: removes the stuffed 00 after FF and stops at markers; past a
// marker or the end of the bytes it feeds zero bits and counts them, so the
// decoder can tell that it has read beyond the data. The stream's window is
// refilled as the bytes are taken; Sync() leaves its position after them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagefile/core/codec_error.h"
#include "imagefile/jpeg/jpeg_codec.h"
#include "imagefile/jpeg/jpeg_stream.h"

class JpegBitReader {
public:
    explicit JpegBitReader(JpegStream& s) : s_(s), p_(s.data + s.pos), end_(s.data + s.size) {}

    // Next n bits (0..16), most significant first.
    unsigned Get(int n)
    {
        if (bits_ < n) Fill();
        const unsigned v = n ? static_cast<unsigned>(buf_ >> (64 - n)) : 0u;
        buf_ <<= n;
        bits_ -= n;
        return v;
    }

    int Decode(const JpegHuffTable& t)
    {
        if (bits_ < 16) Fill();
        const unsigned e = t.look[buf_ >> (64 - kJpegLookBits)];
        if (e) {
            const int n = static_cast<int>(e >> 8);
            buf_ <<= n;
            bits_ -= n;
            return static_cast<int>(e & 0xFF);
        }
        for (int l = kJpegLookBits + 1; l <= 16; ++l) {
            const int code = static_cast<int>(buf_ >> (64 - l));
            if (code <= t.maxCode[l]) {
                buf_ <<= l;
                bits_ -= l;
                return t.values[(t.valueOffset[l] + code) & 0xFF];
            }
        }
        Fail(IMG_BAD_DATA, JPEG_CODE_TOO_LONG);
    }

    // A run/size symbol with its value when both fit the look-ahead (the
    // table's fastAc entry, bits consumed), else 0 with nothing consumed.
    int FastAc(const JpegHuffTable& t)
    {
        if (bits_ < 16) Fill();
        const int f = t.fastAc[buf_ >> (64 - kJpegLookBits)];
        const int n = f & 15;
        buf_ <<= n;
        bits_ -= n;
        return f;
    }

    // Value of an s-bit magnitude category (T.81 F.2.2.1).
    int Receive(int s)
    {
        if (s == 0) return 0;
        const int v = static_cast<int>(Get(s));
        return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
    }

    // True when bits beyond the data have been consumed.
    bool Overran() const { return padBytes_ * 8 > bits_; }

    // Restart: drop the buffered bits, move past the next marker (skipping
    // anything that is not one) and start afresh after it.
    void Restart()
    {
        buf_ = 0;
        bits_ = 0;
        padBytes_ = 0;
        for (;;) {
            if (end_ - p_ < 2) TopUp();
            if (p_ >= end_) return;
            if (*p_ == 0xFF && p_ + 1 < end_ && p_[1] != 0 && p_[1] != 0xFF) {
                p_ += 2;
                return;
            }
            ++p_;
        }
    }

    // Sets the stream's position to the first byte not yet taken into the
    // bit buffer.
    void Sync() { s_.pos = static_cast<std::size_t>(p_ - s_.data); }

private:
    // Reads more of a file when fewer than kAhead bytes are held: one Fill
    // takes at most 16.
    static constexpr std::ptrdiff_t kAhead = 32;
    void TopUp()
    {
        if (!s_.io || s_.sourceEnded) return;
        Sync();
        RefillJpegStream(s_, kAhead);
        p_ = s_.data + s_.pos;
        end_ = s_.data + s_.size;
    }

    void Fill()
    {
        if (end_ - p_ < kAhead) TopUp();
        // Whole bytes at once while the next eight hold no FF (no stuffing,
        // no marker); otherwise byte by byte.
        if (end_ - p_ >= 8) {
            std::uint64_t next = 0;
            for (int i = 0; i < 8; ++i) next = next << 8 | p_[i];
            constexpr std::uint64_t kOnes = 0x0101010101010101u;
            if ((((~next) - kOnes) & next & (kOnes << 7)) == 0) {
                const int take = (64 - bits_) >> 3;
                buf_ |= next >> (64 - 8 * take) << (64 - bits_ - 8 * take);
                p_ += take;
                bits_ += 8 * take;
                return;
            }
        }
        while (bits_ <= 56) {
            unsigned b = 0;
            if (p_ < end_) {
                b = *p_;
                if (b != 0xFF) {
                    ++p_;
                } else if (p_ + 1 < end_ && p_[1] == 0) {
                    p_ += 2;
                } else {
                    b = 0;
                    ++padBytes_;
                }
            } else {
                ++padBytes_;
            }
            buf_ |= static_cast<std::uint64_t>(b) << (56 - bits_);
            bits_ += 8;
        }
    }

    JpegStream& s_;
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::uint64_t buf_ = 0;
    int bits_ = 0;
    int padBytes_ = 0;
};
