#include "imagefile/tiff/packbits.h"

#include <algorithm>
#include <cstring>

extern "C" int PackBitsDecode(uint8_t* destination, int count, const uint8_t* source, int sourceBytes)
{
    int used = 0;
    int filled = 0;
    while (filled < count) {
        if (used >= sourceBytes) return -1;
        const int n = source[used];
        if (n == 128) {  // no-op header
            ++used;
            continue;
        }
        if (n > 128) {
            if (used + 1 >= sourceBytes) return -1;
            const int length = std::min(257 - n, count - filled);
            std::memset(destination + filled, source[used + 1], static_cast<size_t>(length));
            filled += length;
            used += 2;
        } else {
            const int length = std::min(n + 1, count - filled);
            if (sourceBytes - used - 1 < length) return -1;
            std::memcpy(destination + filled, source + used + 1, static_cast<size_t>(length));
            filled += length;
            used += length + 1;
        }
    }
    return used;
}

namespace {

// Lengths of the runs of equal bytes in source[0 .. count), in order.
int Count_Runs(int* runs, const uint8_t* source, int count)
{
    int n = 0;
    for (int i = 0; i < count;) {
        int j = i + 1;
        while (j < count && source[j] == source[i]) ++j;
        runs[n++] = j - i;
        i = j;
    }
    return n;
}

}  // namespace

extern "C" int PackBitsEncode(uint8_t* destination, const uint8_t* source, int count)
{
    // Chunks of at most 127 bytes keep every literal within 128 bytes and
    // every run within 127 copies, so the no-op header is never written.
    constexpr int kChunk = 127;
    int runs[kChunk + 2];
    uint8_t* out = destination;
    for (int start = 0; start < count; start += kChunk) {
        const uint8_t* chunk = source + start;
        const int n = Count_Runs(runs, chunk, std::min(kChunk, count - start));
        runs[n] = runs[n + 1] = 0;
        int pending = 0;  // single bytes waiting to go out as one literal
        int at = 0;       // chunk offset of the run being looked at
        auto write_literal = [&](int length) {
            *out++ = static_cast<uint8_t>(length - 1);
            std::memcpy(out, chunk + at - pending, static_cast<size_t>(length));
            out += length;
            pending = 0;
        };
        for (int i = 0; i < n;) {
            const int r = runs[i];
            if (r == 1) {
                if (runs[i + 1] == 1) {
                    pending += 2;
                    at += 2;
                    i += 2;
                } else if (runs[i + 1] == 2 && runs[i + 2] == 1) {
                    // A pair between two singles costs less inside the literal.
                    pending += 3;
                    at += 3;
                    i += 2;
                } else {
                    write_literal(pending + 1);
                    at += 1;
                    i += 1;
                }
            } else {
                if (pending > 0) write_literal(pending);
                *out++ = static_cast<uint8_t>(257 - r);
                *out++ = chunk[at];
                at += r;
                i += 1;
            }
        }
        if (pending > 0) write_literal(pending);
    }
    return static_cast<int>(out - destination);
}

extern "C" int PackBitsBound(int count)
{
    // Per chunk of c bytes at most c + (c + 2) / 3 bytes: every literal is
    // followed by a run of at least two bytes or by the chunk's end.
    if (count <= 0) return 0;
    return count + count / 3 + count / 127 + 2;
}
