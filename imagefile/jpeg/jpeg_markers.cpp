// Marker parser of the JPEG reader: every segment is bounded by the bytes
// held, and table selectors, counts and scan parameters are checked before
// they are used.
#include <cstring>

#include "imagefile/core/image_errors.h"
#include "imagefile/jpeg/jpeg_stream.h"

namespace {

constexpr int kEndOfImage = -15;

// What running out of bytes means: a bad header, or (between scans) the end.
int Ended(const JpegStream& s) { return s.headerOnly ? int{IMG_BAD_JPEG} : int{JPEG_DATA_ENDED}; }

int Word(const std::uint8_t* p) { return p[0] << 8 | p[1]; }

// seg points at the marker; len is the segment length after it.
int ReadFrame(JpegStream& s, int type, const std::uint8_t* seg, int len)
{
    if (s.frameLocked) return IMG_BAD_JPEG;
    if (len < 8) return IMG_BAD_JPEG;
    const int nf = seg[9];
    const int kept = nf < 4 ? nf : 4;
    if (len < 8 + 3 * kept) return IMG_BAD_JPEG;
    s.frameType = type;
    s.precision = seg[4];
    s.height = Word(seg + 5);
    s.width = Word(seg + 7);
    s.components = nf;
    for (int i = 0; i < 4; ++i) {
        s.sampling[i] = 0;
        s.comp[i] = JpegFrameComponent{};
    }
    for (int i = 0; i < kept; ++i) {
        const std::uint8_t* c = seg + 10 + 3 * i;
        s.sampling[i] = c[1];
        s.comp[i].id = c[0];
        s.comp[i].h = c[1] >> 4;
        s.comp[i].v = c[1] & 15;
        s.comp[i].quantNumber = c[2];
    }
    if (type == 2) s.progressive = true;
    return 0;
}

int ReadHuffmanTables(JpegStream& s, const std::uint8_t* seg, int len)
{
    int off = 4;
    while (off < len + 2) {
        if (off + 17 > len + 2) return IMG_BAD_JPEG;
        const int tcth = seg[off];
        const int number = tcth & 15;
        const int cls = tcth >> 4;
        if (number > 3 || cls > 1) return IMG_BAD_JPEG;
        int total = 0;
        for (int i = 0; i < 16; ++i) total += seg[off + 1 + i];
        if (total > 256 || off + 17 + total > len + 2) return IMG_BAD_JPEG;
        JpegStream::Huff& slot = cls == 0 ? s.dc[number] : s.ac[number];
        if (!BuildJpegHuffTable(slot.table, seg + off + 1, seg + off + 17, cls == 0))
            return IMG_BAD_JPEG;
        slot.defined = true;
        off += 17 + total;
    }
    return 0;
}

int ReadQuantTables(JpegStream& s, const std::uint8_t* seg, int len)
{
    int off = 4;
    while (off < len + 2) {
        const int pq = seg[off] >> 4;
        const int tq = seg[off] & 15;
        if (pq > 1 || tq > 3 || off + 65 + 64 * pq > len + 2) return IMG_BAD_JPEG;
        // Tables met after decoding started keep the ones the first scan used.
        if (!s.frameLocked) {
            JpegStream::Quant& q = s.quant[tq];
            for (int k = 0; k < 64; ++k) {
                const std::uint8_t* e = seg + off + 1 + k * (pq + 1);
                int value = pq ? Word(e) : e[0];
                if (value == 0) value = 1;
                q.values[kJpegNaturalOrder[k]] = static_cast<std::uint16_t>(value);
            }
            q.defined = true;
        }
        off += 65 + 64 * pq;
    }
    return 0;
}

int ReadScanHeader(JpegStream& s, const std::uint8_t* seg, int len, JpegScanHeader& scan)
{
    if (len < 6) return IMG_BAD_JPEG;
    const int ns = seg[4];
    const int frameComponents = s.components < 4 ? s.components : 4;
    if (ns < 1 || ns > frameComponents || len < 6 + 2 * ns) return IMG_BAD_JPEG;
    scan.count = ns;
    bool used[4] = {};
    for (int i = 0; i < ns; ++i) {
        const int cs = seg[5 + 2 * i];
        const int tables = seg[6 + 2 * i];
        int found = -1;
        for (int c = 0; c < frameComponents; ++c)
            if (s.comp[c].id == cs && !used[c]) {
                found = c;
                break;
            }
        if (found < 0 || (tables >> 4) > 3 || (tables & 15) > 3) return IMG_BAD_JPEG;
        used[found] = true;
        scan.component[i] = found;
        s.comp[found].dcNumber = tables >> 4;
        s.comp[found].acNumber = tables & 15;
    }
    const std::uint8_t* tail = seg + 2 + len - 3;
    scan.ss = tail[0];
    scan.se = tail[1];
    scan.ah = tail[2] >> 4;
    scan.al = tail[2] & 15;
    return 0;
}

bool IsJfif(const std::uint8_t* seg, int len)
{
    // The text at segment offset 4 must be exactly "JFIF" with its NUL.
    return len >= 7 && std::memcmp(seg + 4, "JFIF", 5) == 0;
}

}  // namespace

int ParseJpegMarkers(JpegStream& s, JpegScanHeader* scan)
{
    for (;;) {
        if (!JpegHave(s, 1)) return Ended(s);
        if (s.data[s.pos] != 0xFF) {
            ++s.pos;
            continue;
        }
        if (!JpegHave(s, 2)) return Ended(s);
        const int m = s.data[s.pos + 1];
        if (s.headerOnly && !s.seenMarker && m != 0xD8) return IMG_BAD_JPEG;
        s.seenMarker = true;
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {
            s.pos += 2;
            continue;
        }
        if (m == 0xFF) {
            ++s.pos;
            continue;
        }
        if (m == 0xD9) return s.headerOnly ? int{IMG_BAD_JPEG} : kEndOfImage;
        if (s.headerOnly && m == 0xDA) return 0;
        // Every other marker starts a segment that must lie within the bytes.
        if (!JpegHave(s, 4)) return Ended(s);
        const int len = Word(s.data + s.pos + 2);
        if (len < 2) return IMG_BAD_JPEG;
        if (!JpegHave(s, 2 + static_cast<std::size_t>(len))) return Ended(s);
        const std::uint8_t* p = s.data + s.pos;
        int rc = 0;
        switch (m) {
        case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC9: case 0xCA: case 0xCB:
            rc = ReadFrame(s, m - 0xC0, p, len);
            break;
        case 0xC4:
            rc = ReadHuffmanTables(s, p, len);
            break;
        case 0xDB:
            rc = ReadQuantTables(s, p, len);
            break;
        case 0xDD:
            if (len < 4) return IMG_BAD_JPEG;
            s.restartInterval = Word(p + 4);
            break;
        case 0xE0:
            if (s.headerOnly && !s.seenApp0 && !IsJfif(p, len)) return IMG_BAD_JPEG;
            s.seenApp0 = true;
            break;
        case 0xDA:
            if (!scan) return IMG_BAD_JPEG;
            rc = ReadScanHeader(s, p, len, *scan);
            break;
        default:
            break;
        }
        if (rc) return rc;
        s.pos += 2 + static_cast<std::size_t>(len);
        if (m == 0xDA) return 0;
    }
}
