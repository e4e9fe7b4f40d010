// Little-endian numbers and texts of the plot files, written into a byte
// string and read back with every read bounded by the bytes left.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace plot_bytes {

inline void Put_U32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
inline void Put_I32(std::string& out, std::int32_t v) { Put_U32(out, static_cast<std::uint32_t>(v)); }
inline void Put_F64(std::string& out, double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
}
inline void Put_F32(std::string& out, float v)
{
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    Put_U32(out, u);
}
inline void Put_Text(std::string& out, const std::string& text)
{
    Put_U32(out, static_cast<std::uint32_t>(text.size()));
    out += text;
}

// The whole file at `path` into *out; false when it cannot be read.
inline bool Read_Whole_File(const std::string& path, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// At most the first `limit` bytes of the file at `path` into *out; false when
// it cannot be read.
inline bool Read_File_Start(const std::string& path, std::size_t limit, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->clear();
    char chunk[1 << 16];
    while (out->size() < limit && in) {
        in.read(chunk, static_cast<std::streamsize>(std::min(sizeof chunk, limit - out->size())));
        out->append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    return !in.bad();
}

// Reads from `bytes`; a read past the end fails and leaves the reader failed.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}

    void Skip(std::size_t n) { Take(n); }
    std::size_t Left() const { return ok_ ? bytes_.size() - at_ : 0; }
    bool Ok() const { return ok_; }

    std::uint32_t U32()
    {
        std::uint32_t v = 0;
        if (!Take(4)) return 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_ - 4 + static_cast<std::size_t>(i)])) << (8 * i);
        return v;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    double F64()
    {
        std::uint64_t u = 0;
        if (!Take(8)) return 0;
        for (int i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[at_ - 8 + static_cast<std::size_t>(i)])) << (8 * i);
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    float F32()
    {
        const std::uint32_t u = U32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    // A text stored by Put_Text; its length is checked before anything is
    // allocated.
    std::string Text()
    {
        const std::uint32_t n = U32();
        if (!Take(n)) return "";
        return bytes_.substr(at_ - n, n);
    }

private:
    bool Take(std::size_t n)
    {
        if (!ok_ || bytes_.size() - at_ < n) {
            ok_ = false;
            return false;
        }
        at_ += n;
        return true;
    }

    const std::string& bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace plot_bytes
