// Writing side of the codec: quantisation tables from the quality, the
// marker segments, the MCU loop (colour conversion, downsampling, FDCT,
// quantisation) and the entropy coding of the sequential and progressive
// scans.
#pragma once

#include <cstdint>
#include <vector>

#include "imagefile/core/image_io.h"
#include "imagefile/jpeg/jpeg_codec.h"

// Forward transform of 8 rows of 8 samples (`stride` apart), then
// quantisation by the table.
struct JpegQuantTable;
void JpegForwardDct(const std::uint8_t* in, int stride, const JpegQuantTable& quant,
                    std::int16_t* coef);

// Stored quantisers (8 x the quantiser, natural order) of one table, and
// whether it needs 16-bit entries in the file.
struct JpegQuantTable {
    std::uint16_t divisors[64];
    std::uint32_t reciprocals[64];  // floor(2^32 / divisor) + 1: exact division below 2^17
    bool wide = false;
};
void JpegQuantFromQuality(int quality, const std::uint8_t* base, JpegQuantTable& table);

// Bytes to the destination through a 64 KiB buffer, with the bit writer
// that stuffs a 00 after every FF of coded data. Coded bits collect in a
// 64-bit word and leave it 32 at a time.
class JpegByteSink {
public:
    explicit JpegByteSink(ImageIO& io) : io_(io), buffer_(kSize) {}

    void Bytes(const void* data, std::size_t n);
    void Byte(int b)
    {
        if (used_ == kSize) Flush();
        buffer_[used_++] = static_cast<std::uint8_t>(b);
    }
    void Word(int w) { Byte(w >> 8); Byte(w & 0xFF); }
    // The low n bits of value (n <= 32), most significant first.
    inline void Bits(int n, std::uint32_t value);
    // Pads the coded segment to a whole byte with one-bits.
    void EndSegment()
    {
        Bits(7, 0x7F);
        for (; count_ >= 8; count_ -= 8) CodedByte(static_cast<std::uint8_t>(put_ >> (count_ - 8)));
        count_ = 0;
        put_ = 0;
    }
    void Flush();

private:
    friend class JpegBitWriter;
    void CodedByte(std::uint8_t b)
    {
        buffer_[used_++] = b;
        if (b == 0xFF) buffer_[used_++] = 0;
    }
    void Emit32(std::uint32_t w)
    {
        if (used_ + 8 > kSize) Flush();
        // Only a word without an FF byte can go out as it is.
        const std::uint32_t inverted = ~w;
        if (((inverted - 0x01010101u) & ~inverted & 0x80808080u) == 0) {
            std::uint8_t* to = buffer_.data() + used_;
            to[0] = static_cast<std::uint8_t>(w >> 24);
            to[1] = static_cast<std::uint8_t>(w >> 16);
            to[2] = static_cast<std::uint8_t>(w >> 8);
            to[3] = static_cast<std::uint8_t>(w);
            used_ += 4;
            return;
        }
        for (int shift = 24; shift >= 0; shift -= 8) CodedByte(static_cast<std::uint8_t>(w >> shift));
    }

    static constexpr std::size_t kSize = 65536;
    ImageIO& io_;
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0;
    std::uint64_t put_ = 0;
    int count_ = 0;
};

// The sink's bit state held in a local object for a run of Bits calls: a
// local stays in registers, where the members must be reloaded after every
// byte stored into the buffer (a byte store may alias anything).
class JpegBitWriter {
public:
    explicit JpegBitWriter(JpegByteSink& sink) : sink_(sink), put_(sink.put_), count_(sink.count_) {}
    ~JpegBitWriter()
    {
        sink_.put_ = put_;
        sink_.count_ = count_;
    }
    JpegBitWriter(const JpegBitWriter&) = delete;
    JpegBitWriter& operator=(const JpegBitWriter&) = delete;

    void Bits(int n, std::uint32_t value) { Clean(n, value & static_cast<std::uint32_t>((std::uint64_t{1} << n) - 1)); }
    // The same for a value known to fit n bits.
    void Clean(int n, std::uint32_t value)
    {
        put_ = put_ << n | value;
        count_ += n;
        if (count_ >= 32) {
            count_ -= 32;
            sink_.Emit32(static_cast<std::uint32_t>(put_ >> count_));
        }
    }

private:
    JpegByteSink& sink_;
    std::uint64_t put_;
    int count_;
};

void JpegByteSink::Bits(int n, std::uint32_t value)
{
    JpegBitWriter(*this).Bits(n, value);
}

struct JpegEncodeComponent {
    int id = 1;
    int h = 1, v = 1;
    int table = 0;  // quantisation and Huffman table number
    int blocksWide = 0, blocksHigh = 0;
    int bufferWide = 0, bufferHigh = 0;
    std::vector<std::int16_t> coef;  // modes 1 and 2
};

struct JpegEncodeState {
    int mode = 0;
    int components = 1;
    JpegEncodeComponent comp[3];
    int mcusWide = 0, mcusHigh = 0;
    JpegHuffTable dc[2], ac[2];
};

// Modes 1 and 2: every scan of the mode's script, each coded twice (symbol
// statistics, then the optimised tables and the data).
void EncodeJpegScans(JpegEncodeState& state, JpegByteSink& sink);

// Mode 0: one block coded with the component's standard tables.
void EncodeJpegBlock(JpegByteSink& sink, const JpegHuffTable& dc, const JpegHuffTable& ac,
                     int& predictor, const std::int16_t* block);

// DHT segment of 16 counts and their values; number | (isAc << 4).
void WriteJpegHuffTable(JpegByteSink& sink, int tcTh, const std::uint8_t counts[16],
                        const std::uint8_t* values);
