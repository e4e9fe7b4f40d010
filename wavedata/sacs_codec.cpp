#include "wavedata/sacs_codec.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

using ull = unsigned long long;

std::string Format(const char* format, auto... args)
{
    char text[200];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::int32_t Load_Int(const unsigned char* p, Sac_Byte_Order order)
{
    std::uint32_t w = order == Sac_Byte_Order::big
                          ? std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]}
                          : std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 |
                                std::uint32_t{p[1]} << 8 | std::uint32_t{p[0]};
    return std::bit_cast<std::int32_t>(w);
}

void Store_Little(std::uint32_t w, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(w);
    p[1] = static_cast<unsigned char>(w >> 8);
    p[2] = static_cast<unsigned char>(w >> 16);
    p[3] = static_cast<unsigned char>(w >> 24);
}

class Memory_Bytes {
public:
    Memory_Bytes(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    bool Take(void* out, std::size_t n)
    {
        if (n > size_ - pos_) return false;
        if (n) std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    bool Skip(std::uint64_t n)
    {
        if (n > size_ - pos_) return false;
        pos_ += static_cast<std::size_t>(n);
        return true;
    }
    std::string Why() const { return std::string(); }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// An input read from its start.
class Input_Bytes {
public:
    explicit Input_Bytes(platform::InputSource& in) : in_(in) {}
    bool Take(void* out, std::size_t n)
    {
        if (n == 0) return true;
        const std::size_t got = in_.Read(out, n);
        pos_ += got;
        return got == n;
    }
    bool Skip(std::uint64_t n)
    {
        if (n == 0) return true;
        if (!in_.Seek(pos_ + n)) return false;
        pos_ += n;
        return true;
    }
    std::string Why() const { return in_.Error().empty() ? std::string() : " (" + in_.Error() + ")"; }

private:
    platform::InputSource& in_;
    std::uint64_t pos_ = 0;
};

// Decodes the records of an image of `size` bytes read from `src`, each
// record's samples into the room `place` gives; on failure says why (without
// the name) and where.
template <class Source>
Sacs_Fault Decode_Records(Source& src, std::uint64_t size, const Sacs_Place_Part& place, std::string* why)
{
    unsigned char count_bytes[SACS_COUNT_BYTES];
    if (size < SACS_COUNT_BYTES) {
        *why = Format("%llu bytes are too few for the record count", static_cast<ull>(size));
        return Sacs_Fault::header;
    }
    if (!src.Take(count_bytes, SACS_COUNT_BYTES)) {
        *why = "cannot read the record count" + src.Why();
        return Sacs_Fault::header;
    }
    // `left` counts the bytes from the current record's header on.
    std::uint64_t left = size - SACS_COUNT_BYTES;
    unsigned char head[SAC_HEADER_BYTES];
    Sac_Byte_Order order = Sac_Byte_Order::little;
    if (left >= SAC_HEADER_BYTES) {
        if (!src.Take(head, SAC_HEADER_BYTES)) {
            *why = "cannot read the first SAC header" + src.Why();
            return Sacs_Fault::header;
        }
        order = Detect_Sac_Byte_Order(head, Sac_Byte_Order::little);
    }
    std::int32_t n = Load_Int(count_bytes, order);
    if (n < 0) {
        *why = Format("record count %d is negative", n);
        return Sacs_Fault::header;
    }
    // Every record needs at least its header: this bounds the count by the
    // bytes present.
    if (static_cast<std::uint64_t>(n) > left / SAC_HEADER_BYTES) {
        *why = Format("record count %d but the %llu bytes after it hold at most %llu SAC headers", n,
                      static_cast<ull>(left), static_cast<ull>(left / SAC_HEADER_BYTES));
        return Sacs_Fault::header;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        std::string where = Format("record %d of %d: ", i + 1, n);
        if (i > 0) {
            if (left < SAC_HEADER_BYTES) {
                *why = where + Format("%llu bytes are too few for a SAC header", static_cast<ull>(left));
                return Sacs_Fault::header;
            }
            if (!src.Take(head, SAC_HEADER_BYTES)) {
                *why = where + "cannot read the SAC header" + src.Why();
                return Sacs_Fault::header;
            }
            order = Detect_Sac_Byte_Order(head, Sac_Byte_Order::little);
        }
        SacHeader header;
        Decode_Sac_Header(head, order, &header);
        std::string bad = Check_Sac_Header(header, left);
        left -= SAC_HEADER_BYTES;
        if (!bad.empty()) {
            *why = where + bad;
            bool short_of_samples = header.npts >= 0 && static_cast<std::uint64_t>(header.npts) > left / 4;
            return short_of_samples ? Sacs_Fault::data : Sacs_Fault::header;
        }
        // npts is bounded by the bytes left, so the room asked for is too.
        const auto npts = static_cast<std::uint64_t>(header.npts);
        Sacs_Room room = place(header);
        room.first = std::min(room.first, npts);
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(room.count, npts - room.first));
        if (count > 0 && !room.samples) {
            *why = where + Format("no memory for %llu samples", static_cast<ull>(count));
            return Sacs_Fault::data;
        }
        const std::uint64_t after = npts - room.first - count;
        if (!src.Skip(4 * room.first) || !src.Take(room.samples, 4 * count) || !src.Skip(4 * after)) {
            *why = where + "cannot read the samples" + src.Why();
            return Sacs_Fault::data;
        }
        Decode_Sac_Samples(reinterpret_cast<const unsigned char*>(room.samples), count, order, room.samples);
        left -= 4 * npts;
    }
    return Sacs_Fault::none;
}

// Decodes with `place`; on failure puts the message naming `name` into
// `*error` when given.
template <class Source>
Sacs_Fault Decode_Named(Source& src, std::uint64_t size, std::string_view name, const Sacs_Place_Part& place,
                        std::string* error)
{
    std::string why;
    Sacs_Fault fault = Decode_Records(src, size, place, &why);
    if (fault != Sacs_Fault::none && error) *error = std::string(name) + ": not a readable SACS file: " + why;
    return fault;
}

// A record kept whole where `place` says.
Sacs_Place_Part Whole_Records(const Sacs_Place& place)
{
    return [place](const SacHeader& header) {
        return Sacs_Room{place(header), 0, static_cast<std::size_t>(header.npts)};
    };
}

// Decodes into locals and hands the records over only when all are whole.
template <class Source>
Sacs_Fault Decode_Whole(Source& src, std::uint64_t size, std::string_view name,
                        std::vector<SacRecord>* out, std::string* error)
{
    std::vector<SacRecord> records;
    auto place = [&records](const SacHeader& header) -> float* {
        SacRecord& r = records.emplace_back();
        r.header = header;
        try {
            r.samples.resize(static_cast<std::size_t>(header.npts));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        return r.samples.data();
    };
    Sacs_Fault fault = Decode_Named(src, size, name, Whole_Records(place), error);
    if (fault == Sacs_Fault::none) *out = std::move(records);
    return fault;
}

// The input from its start with its size, or false with `*error`.
bool Input_Size(platform::InputSource& in, std::uint64_t* size, std::string* error)
{
    std::int64_t bytes = in.Size();
    if (bytes < 0 || !in.Seek(0)) {
        if (error) *error = in.Path() + ": not a readable SACS file: cannot tell its size or go to its start";
        return false;
    }
    *size = static_cast<std::uint64_t>(bytes);
    return true;
}

}  // namespace

Sacs_Fault Decode_Sacs(const unsigned char* data, std::size_t size, std::string_view name,
                       std::vector<SacRecord>* out, std::string* error)
{
    Memory_Bytes src(data, size);
    return Decode_Whole(src, size, name, out, error);
}

Sacs_Fault Read_Sacs(platform::InputSource& in, std::vector<SacRecord>* out, std::string* error)
{
    std::uint64_t size;
    if (!Input_Size(in, &size, error)) return Sacs_Fault::header;
    Input_Bytes src(in);
    return Decode_Whole(src, size, in.Path(), out, error);
}

Sacs_Fault Read_Sacs_Into(platform::InputSource& in, const Sacs_Place& place, std::string* error)
{
    std::uint64_t size;
    if (!Input_Size(in, &size, error)) return Sacs_Fault::header;
    Input_Bytes src(in);
    return Decode_Named(src, size, in.Path(), Whole_Records(place), error);
}

Sacs_Fault Read_Sacs_Parts_Into(platform::InputSource& in, const Sacs_Place_Part& place, std::string* error)
{
    std::uint64_t size;
    if (!Input_Size(in, &size, error)) return Sacs_Fault::header;
    Input_Bytes src(in);
    return Decode_Named(src, size, in.Path(), place, error);
}

void Encode_Sacs_Count(std::int32_t count, unsigned char* bytes)
{
    Store_Little(static_cast<std::uint32_t>(count), bytes);
}

void Encode_Sacs_Samples(const float* samples, std::size_t count, unsigned char* bytes)
{
    // Bit copies: even a signalling NaN comes back as it was decoded.
    for (std::size_t i = 0; i < count; ++i)
        Store_Little(std::bit_cast<std::uint32_t>(samples[i]), bytes + 4 * i);
}

bool Encode_Sacs(const std::vector<SacRecord>& records, std::vector<unsigned char>* out)
{
    if (records.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
    std::size_t total = SACS_COUNT_BYTES;
    for (const SacRecord& r : records) {
        if (r.header.npts < 0 || static_cast<std::size_t>(r.header.npts) > r.samples.size()) return false;
        total += SAC_HEADER_BYTES + 4 * static_cast<std::size_t>(r.header.npts);
    }
    std::vector<unsigned char> bytes(total);
    Encode_Sacs_Count(static_cast<std::int32_t>(records.size()), bytes.data());
    std::size_t at = SACS_COUNT_BYTES;
    for (const SacRecord& r : records) {
        Encode_Sac_Header(r.header, bytes.data() + at);
        at += SAC_HEADER_BYTES;
        auto count = static_cast<std::size_t>(r.header.npts);
        Encode_Sacs_Samples(r.samples.data(), count, bytes.data() + at);
        at += 4 * count;
    }
    *out = std::move(bytes);
    return true;
}
