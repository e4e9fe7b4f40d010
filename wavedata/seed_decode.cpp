#include "wavedata/seed_decode.h"

#include <cstring>

#include "wavedata/seed_bytes.h"

namespace {

constexpr std::size_t Frame_Bytes = 64;

// Signed value of the `bits`-wide field of `word` whose lowest bit is `shift`.
std::int32_t Field(std::uint32_t word, int shift, int bits)
{
    const std::uint32_t v = (word >> shift) & ((1u << bits) - 1u);
    const std::uint32_t sign = 1u << (bits - 1);
    return static_cast<std::int32_t>((v ^ sign) - sign);
}

// Integrates the differences of a frame sequence. The first difference of
// the record is replaced by the forward integration constant.
class Integrator {
public:
    Integrator(std::int32_t x0, int count, float* dest) : x0_(x0), count_(count), dest_(dest) {}

    void Add(std::int32_t d)
    {
        if (decoded_ == 0)
            value_ = x0_;
        else
            value_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(value_) + static_cast<std::uint32_t>(d));
        if (decoded_ < count_) dest_[decoded_] = static_cast<float>(value_);
        if (decoded_ == count_ - 1) last_ = value_;
        ++decoded_;
    }
    int Decoded() const { return decoded_; }
    // The record's last sample (of `count`), exact where a float is not.
    std::int32_t Last() const { return last_; }

private:
    std::int32_t x0_;
    std::int32_t value_ = 0;
    int count_;
    float* dest_;
    int decoded_ = 0;
    std::int32_t last_ = 0;
};

// Steim-2 differences of a word of code 2 or 3; false for a decode nibble
// the code has no packing for.
bool Steim2_Word(int code, std::uint32_t w, Integrator& sum)
{
    const unsigned dnib = w >> 30;
    int n = 0, bits = 0;
    if (code == 2) {
        if (dnib == 1) n = 1, bits = 30;
        if (dnib == 2) n = 2, bits = 15;
        if (dnib == 3) n = 3, bits = 10;
    } else {
        if (dnib == 0) n = 5, bits = 6;
        if (dnib == 1) n = 6, bits = 5;
        if (dnib == 2) n = 7, bits = 4;
    }
    for (int k = 0; k < n; ++k) sum.Add(Field(w, (n - 1 - k) * bits, bits));
    return n > 0;
}

// A record carries its own check: the nibble word and the integration
// constants are marked as no data, every Steim-2 word has a packing, and
// the last sample equals the reverse integration constant Xn. A record that
// fails it is damaged: a flipped bit shifts every sample after it. Words
// after the one that holds the last sample are padding, not read (a record
// whose samples fill it in part may leave anything there).
template <int Version>
int Decode_Steim(std::span<const std::uint8_t> frames, bool big, int count, float* dest, std::string* why)
{
    if (count <= 0) return 0;
    const std::size_t nframes = frames.size() / Frame_Bytes;
    if (nframes == 0) {
        *why = "no whole Steim frame in the record";
        return -1;
    }
    const std::string steim = Version == 1 ? "Steim-1 " : "Steim-2 ";
    const std::uint8_t* f = frames.data();
    Integrator sum(static_cast<std::int32_t>(Seed_U32(f + 4, big)), count, dest);
    const std::int32_t xn = static_cast<std::int32_t>(Seed_U32(f + 8, big));
    for (std::size_t i = 0; i < nframes && sum.Decoded() < count; ++i, f += Frame_Bytes) {
        const std::uint32_t codes = Seed_U32(f, big);
        // Words 1 and 2 of the first frame hold the integration constants.
        const int first = i == 0 ? 3 : 1;
        for (int k = 0; k < 16 && sum.Decoded() < count; ++k) {
            const int code = static_cast<int>(codes >> (30 - 2 * k)) & 3;
            if (k < first) {
                if (code == 0) continue;
                *why = steim + "frame " + std::to_string(i) + ": word " + std::to_string(k) + " has code " +
                       std::to_string(code) + ", it holds no differences";
                return -1;
            }
            const std::uint8_t* wp = f + 4 * k;
            if (code == 1) {
                for (int b = 0; b < 4; ++b) sum.Add(static_cast<std::int8_t>(wp[b]));
            } else if (code == 2 && Version == 1) {
                // Two halfwords in byte order, each in the word order.
                sum.Add(static_cast<std::int16_t>(Seed_U16(wp, big)));
                sum.Add(static_cast<std::int16_t>(Seed_U16(wp + 2, big)));
            } else if (code == 3 && Version == 1) {
                sum.Add(static_cast<std::int32_t>(Seed_U32(wp, big)));
            } else if (code >= 2 && !Steim2_Word(code, Seed_U32(wp, big), sum)) {
                *why = steim + "frame " + std::to_string(i) + " word " + std::to_string(k) + ": code " +
                       std::to_string(code) + " with decode nibble " + std::to_string(Seed_U32(wp, big) >> 30) +
                       " is no packing";
                return -1;
            }
        }
    }
    if (sum.Decoded() < count) {
        *why = "Steim frames hold " + std::to_string(sum.Decoded()) + " samples, the header says " +
               std::to_string(count);
        return -1;
    }
    if (sum.Last() != xn) {
        *why = steim + "integrity check failed: last sample " + std::to_string(sum.Last()) + ", Xn " +
               std::to_string(xn);
        return -1;
    }
    return sum.Decoded();
}

bool Enough(std::span<const std::uint8_t> data, int count, std::size_t width, std::string* why)
{
    if (count < 0 || data.size() / width < static_cast<std::size_t>(count)) {
        *why = "record holds fewer samples than its header says";
        return false;
    }
    return true;
}

}  // namespace

int Decode_Steim1(std::span<const std::uint8_t> frames, bool big, int count, float* dest, std::string* why)
{
    return Decode_Steim<1>(frames, big, count, dest, why);
}

int Decode_Steim2(std::span<const std::uint8_t> frames, bool big, int count, float* dest, std::string* why)
{
    return Decode_Steim<2>(frames, big, count, dest, why);
}

int Decode_Int16(std::span<const std::uint8_t> data, bool big, int count, float* dest, std::string* why)
{
    if (!Enough(data, count, 2, why)) return -1;
    for (int i = 0; i < count; ++i)
        dest[i] = static_cast<float>(static_cast<std::int16_t>(Seed_U16(data.data() + 2 * i, big)));
    return count;
}

int Decode_Int32(std::span<const std::uint8_t> data, bool big, int count, float* dest, std::string* why)
{
    if (!Enough(data, count, 4, why)) return -1;
    for (int i = 0; i < count; ++i)
        dest[i] = static_cast<float>(static_cast<std::int32_t>(Seed_U32(data.data() + 4 * i, big)));
    return count;
}

int Decode_Float32(std::span<const std::uint8_t> data, bool big, int count, float* dest, std::string* why)
{
    if (!Enough(data, count, 4, why)) return -1;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t bits = Seed_U32(data.data() + 4 * i, big);
        std::memcpy(dest + i, &bits, 4);
    }
    return count;
}

int Decode_Float64(std::span<const std::uint8_t> data, bool big, int count, float* dest, std::string* why)
{
    if (!Enough(data, count, 8, why)) return -1;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p = data.data() + 8 * i;
        const std::uint64_t hi = Seed_U32(big ? p : p + 4, big), lo = Seed_U32(big ? p + 4 : p, big);
        const std::uint64_t bits = hi << 32 | lo;
        double v;
        std::memcpy(&v, &bits, 8);
        dest[i] = static_cast<float>(v);
    }
    return count;
}

int Decode_Seed_Samples(std::uint8_t encoding, std::span<const std::uint8_t> data, bool big, int count,
                        float* dest, std::string* why)
{
    switch (encoding) {
    case 1: return Decode_Int16(data, big, count, dest, why);
    case 3: return Decode_Int32(data, big, count, dest, why);
    case 4: return Decode_Float32(data, big, count, dest, why);
    case 5: return Decode_Float64(data, big, count, dest, why);
    case 10: return Decode_Steim1(data, big, count, dest, why);
    case 11: return Decode_Steim2(data, big, count, dest, why);
    default: *why = "unsupported sample encoding " + std::to_string(encoding); return -1;
    }
}
