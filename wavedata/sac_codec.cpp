#include "wavedata/sac_codec.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kNumericWords = SAC_FLOAT_WORDS + SAC_INT_WORDS;
constexpr std::size_t kTextStart = 4 * kNumericWords;
constexpr std::size_t kNvhdrOffset = offsetof(SacHeader, nvhdr);

std::uint32_t Load_Word(const unsigned char* p, Sac_Byte_Order order)
{
    if (order == Sac_Byte_Order::big)
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
               std::uint32_t{p[3]};
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 |
           std::uint32_t{p[0]};
}

void Store_Word_Little(std::uint32_t w, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(w);
    p[1] = static_cast<unsigned char>(w >> 8);
    p[2] = static_cast<unsigned char>(w >> 16);
    p[3] = static_cast<unsigned char>(w >> 24);
}

std::string Format(const char* format, auto... args)
{
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace

Sac_Byte_Order Sac_Path_Byte_Order(std::string_view path)
{
    return path.find("BIGENDIAN") != std::string_view::npos ? Sac_Byte_Order::big
                                                             : Sac_Byte_Order::little;
}

Sac_Byte_Order Detect_Sac_Byte_Order(const unsigned char* bytes, Sac_Byte_Order assumed)
{
    Sac_Byte_Order other = assumed == Sac_Byte_Order::big ? Sac_Byte_Order::little
                                                            : Sac_Byte_Order::big;
    if (Load_Word(bytes + kNvhdrOffset, assumed) != 6 && Load_Word(bytes + kNvhdrOffset, other) == 6)
        return other;
    return assumed;
}

void Decode_Sac_Header(const unsigned char* bytes, Sac_Byte_Order order, SacHeader* out)
{
    // The record's layout is the file's: word i lies at byte 4 i in both.
    auto* dst = reinterpret_cast<unsigned char*>(out);
    for (int i = 0; i < kNumericWords; ++i) {
        std::uint32_t w = Load_Word(bytes + 4 * i, order);
        std::memcpy(dst + 4 * i, &w, 4);
    }
    std::memcpy(dst + kTextStart, bytes + kTextStart, SAC_HEADER_BYTES - kTextStart);
}

void Encode_Sac_Header(const SacHeader& header, unsigned char* bytes)
{
    const auto* src = reinterpret_cast<const unsigned char*>(&header);
    for (int i = 0; i < kNumericWords; ++i) {
        std::uint32_t w;
        std::memcpy(&w, src + 4 * i, 4);
        Store_Word_Little(w, bytes + 4 * i);
    }
    std::memcpy(bytes + kTextStart, src + kTextStart, SAC_HEADER_BYTES - kTextStart);
}

void Decode_Sac_Samples(const unsigned char* bytes, std::size_t count, Sac_Byte_Order order,
                        float* out)
{
    const bool host_order = (order == Sac_Byte_Order::little) == (std::endian::native == std::endian::little);
    if (host_order) {
        // The words are already the host's: in place there is nothing to do.
        if (count > 0 && bytes != reinterpret_cast<const unsigned char*>(out)) std::memmove(out, bytes, 4 * count);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t w;
        std::memcpy(&w, bytes + 4 * i, 4);
        w = __builtin_bswap32(w);
        std::memcpy(out + i, &w, 4);
    }
}

void Encode_Sac_Samples(const float* samples, std::size_t count, float factor,
                        unsigned char* bytes)
{
    for (std::size_t i = 0; i < count; ++i)
        Store_Word_Little(std::bit_cast<std::uint32_t>(samples[i] * factor), bytes + 4 * i);
}

std::string Check_Sac_Header(const SacHeader& header, std::uint64_t file_size)
{
    if (header.npts < 0) return Format("npts %d is negative", header.npts);
    std::uint64_t present = file_size > SAC_HEADER_BYTES ? (file_size - SAC_HEADER_BYTES) / 4 : 0;
    if (static_cast<std::uint64_t>(header.npts) > present)
        return Format("npts %d but only %llu samples follow the header", header.npts,
                      static_cast<unsigned long long>(present));
    if (!std::isfinite(header.delta) || header.delta <= 0.0f)
        return Format("delta %g is not a positive sample interval", static_cast<double>(header.delta));
    return std::string();
}

bool Decode_Sac_Header_Checked(const unsigned char* bytes, std::uint64_t file_size,
                               std::string_view name, SacHeader* out, Sac_Byte_Order* order,
                               std::string* error)
{
    std::string why;
    if (file_size < SAC_HEADER_BYTES) {
        why = Format("%llu bytes are too few for a SAC header of %d bytes",
                     static_cast<unsigned long long>(file_size), SAC_HEADER_BYTES);
    } else {
        *order = Detect_Sac_Byte_Order(bytes, Sac_Path_Byte_Order(name));
        Decode_Sac_Header(bytes, *order, out);
        why = Check_Sac_Header(*out, file_size);
    }
    if (why.empty()) return true;
    if (error) *error = std::string(name) + ": not a readable SAC file: " + why;
    return false;
}

bool Decode_Sac(const unsigned char* data, std::size_t size, std::string_view name, SacRecord* out,
                std::string* error)
{
    Sac_Byte_Order order;
    if (!Decode_Sac_Header_Checked(data, size, name, &out->header, &order, error)) return false;
    // npts is bounded by the bytes present, so this allocation is too.
    auto n = static_cast<std::size_t>(out->header.npts);
    out->samples.resize(n);
    Decode_Sac_Samples(data + SAC_HEADER_BYTES, n, order, out->samples.data());
    return true;
}
