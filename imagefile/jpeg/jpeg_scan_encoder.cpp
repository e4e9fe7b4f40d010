// Entropy coding of the writer: sequential blocks with the standard tables,
// and the two-pass scans (statistics, then optimised tables and data) of the
// optimised sequential and the progressive modes (T.81 G.1.2).
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imagefile/jpeg/jpeg_writer.h"

namespace {

int BitLength(int v)
{
    return std::bit_width(static_cast<unsigned>(v));
}

// The magnitude category of v and its bits (one's complement when negative).
struct Category {
    int size;
    unsigned bits;
    explicit Category(int v)
        : size(BitLength(v < 0 ? -v : v)), bits(static_cast<unsigned>(v < 0 ? v - 1 : v))
    {
    }
};

// A symbol's code and the low n bits of v in one write.
inline void PutCoded(JpegBitWriter& sink, const JpegHuffTable& t, int symbol, int n, unsigned v)
{
    sink.Clean(t.size[symbol] + n, static_cast<unsigned>(t.code[symbol]) << n | (v & ((1u << n) - 1)));
}

// For each row g of a block and each pattern of its non-zero coefficients
// (bit i for column i), the same coefficients as bits at their zig-zag
// positions.
struct ZigzagBits {
    std::uint64_t bits[8][256];
    constexpr ZigzagBits() : bits()
    {
        int position[64] = {};  // natural index -> zig-zag position
        int k = 0;
        for (int sum = 0; sum < 15; ++sum) {
            const int low = sum < 8 ? 0 : sum - 7, high = sum < 8 ? sum : 7;
            for (int i = 0; i <= high - low; ++i) {
                const int row = sum % 2 == 0 ? high - i : low + i;
                position[row * 8 + sum - row] = k++;
            }
        }
        for (int g = 0; g < 8; ++g)
            for (int pattern = 0; pattern < 256; ++pattern)
                for (int i = 0; i < 8; ++i)
                    if (pattern >> i & 1) bits[g][pattern] |= std::uint64_t{1} << position[g * 8 + i];
    }
};
constexpr ZigzagBits kZigzagBits;

// Bit k set where the coefficient at zig-zag position k is not zero: the
// non-zero coefficients of each row as a byte (bit i for column i), mapped
// to zig-zag positions.
std::uint64_t ZigzagNonZero(const std::int16_t* blk)
{
    std::uint64_t natural = 0;
#if defined(__SSE2__)
    // Two rows a step: compare with zero, narrow to bytes, take the signs.
    const __m128i zero = _mm_setzero_si128();
    for (int g = 0; g < 8; g += 2) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blk + 8 * g));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blk + 8 * g + 8));
        const auto zeros = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero))));
        natural |= std::uint64_t{~zeros & 0xFFFFu} << (8 * g);
    }
#else
    for (int k = 0; k < 64; ++k) natural |= std::uint64_t{blk[k] != 0} << k;
#endif
    std::uint64_t mask = 0;
    for (int g = 0; g < 8; ++g) mask |= kZigzagBits.bits[g][natural >> (8 * g) & 255];
    return mask;
}

// One block of a sequential scan (DC difference, then run/size symbols),
// through an output that counts or emits each symbol with its extra bits.
// The non-zero coefficients are found from a mask in zig-zag order.
template <class Out>
void SequentialBlock(Out& out, const std::int16_t* blk, int table, int& predictor)
{
    const Category dc(blk[0] - predictor);
    predictor = blk[0];
    out.Put(false, table, dc.size, dc.size, dc.bits);
    int last = 0;
    for (std::uint64_t rest = ZigzagNonZero(blk) & ~std::uint64_t{1}; rest != 0;) {
        const int k = std::countr_zero(rest);
        rest &= rest - 1;
        int r = k - last - 1;
        last = k;
        for (; r > 15; r -= 16) out.Put(true, table, 0xF0, 0, 0);
        const Category ac(blk[kJpegNaturalOrder[k]]);
        out.Put(true, table, (r << 4) + ac.size, ac.size, ac.bits);
    }
    if (last != 63) out.Put(true, table, 0, 0, 0);
}

struct ScanScript {
    int count;
    int component[3];  // indexes
    int ss, se, ah, al;
};

const ScanScript kSequential[] = {{3, {0, 1, 2}, 0, 63, 0, 0}};
const ScanScript kProgressiveGrey[] = {{1, {0}, 0, 0, 0, 1},  {1, {0}, 1, 5, 0, 2},
                                       {1, {0}, 6, 63, 0, 2}, {1, {0}, 1, 63, 2, 1},
                                       {1, {0}, 0, 0, 1, 0},  {1, {0}, 1, 63, 1, 0}};
const ScanScript kProgressiveColour[] = {
    {3, {0, 1, 2}, 0, 0, 0, 1}, {1, {0}, 1, 5, 0, 2},  {1, {2}, 1, 63, 0, 1},
    {1, {1}, 1, 63, 0, 1},      {1, {0}, 6, 63, 0, 2}, {1, {0}, 1, 63, 2, 1},
    {3, {0, 1, 2}, 0, 0, 1, 0}, {1, {2}, 1, 63, 1, 0}, {1, {1}, 1, 63, 1, 0},
    {1, {0}, 1, 63, 1, 0}};

class ScanCoder {
public:
    ScanCoder(JpegEncodeState& st, JpegByteSink& sink) : st_(st), sink_(sink) {}

    void Code(ScanScript scan);
    void Pass(const ScanScript& scan);
    void Block(const std::int16_t* blk, int table, int& predictor);
    void Symbol(bool isAc, int table, int symbol) { Put(isAc, table, symbol, 0, 0); }
    // A symbol followed by the low n bits of v.
    void Put(bool isAc, int table, int symbol, int n, unsigned v)
    {
        if (gathering_) {
            ++(isAc ? acFreq_ : dcFreq_)[table][symbol];
        } else {
            JpegBitWriter writer(sink_);
            PutCoded(writer, isAc ? st_.ac[table] : st_.dc[table], symbol, n, v);
        }
    }
    void Bits(int n, unsigned v)
    {
        if (!gathering_) sink_.Bits(n, v);
    }

private:
    void Dc(int diff, int table)
    {
        const Category dc(diff);
        Put(false, table, dc.size, dc.size, dc.bits);
    }
    void FlushEobrun();
    void AcFirst(const std::int16_t* blk);
    void AcRefine(const std::int16_t* blk);

    JpegEncodeState& st_;
    JpegByteSink& sink_;
    ScanScript scan_{};
    bool gathering_ = false;
    int acTable_ = 0;
    int eobrun_ = 0;
    int be_ = 0;
    std::uint8_t correction_[1000] = {};
    long dcFreq_[2][257] = {};
    long acFreq_[2][257] = {};
};

void ScanCoder::FlushEobrun()
{
    if (eobrun_ > 0) {
        const int n = BitLength(eobrun_) - 1;
        Symbol(true, acTable_, n << 4);
        Bits(n, static_cast<unsigned>(eobrun_));
        eobrun_ = 0;
        for (int i = 0; i < be_; ++i) Bits(1, correction_[i]);
    }
    be_ = 0;
}

void ScanCoder::AcFirst(const std::int16_t* blk)
{
    int r = 0;
    for (int k = scan_.ss; k <= scan_.se; ++k) {
        int t = blk[kJpegNaturalOrder[k]];
        int coded;
        if (t < 0) {
            t = -t >> scan_.al;
            coded = ~t;
        } else {
            t >>= scan_.al;
            coded = t;
        }
        if (t == 0) {
            ++r;
            continue;
        }
        FlushEobrun();
        for (; r > 15; r -= 16) Symbol(true, acTable_, 0xF0);
        const int n = BitLength(t);
        Symbol(true, acTable_, (r << 4) + n);
        Bits(n, static_cast<unsigned>(coded));
        r = 0;
    }
    if (r > 0 && ++eobrun_ == 0x7FFF) FlushEobrun();
}

void ScanCoder::AcRefine(const std::int16_t* blk)
{
    int absolute[64];
    int eob = 0;
    for (int k = scan_.ss; k <= scan_.se; ++k) {
        const int c = blk[kJpegNaturalOrder[k]];
        absolute[k] = (c < 0 ? -c : c) >> scan_.al;
        if (absolute[k] == 1) eob = k;
    }
    int r = 0;
    int br = 0;
    int brStart = be_;
    auto emitBuffered = [&] {
        for (int i = 0; i < br; ++i) Bits(1, correction_[brStart + i]);
        brStart = 0;
        br = 0;
    };
    for (int k = scan_.ss; k <= scan_.se; ++k) {
        const int a = absolute[k];
        if (a == 0) {
            ++r;
            continue;
        }
        while (r > 15 && k <= eob) {
            FlushEobrun();
            Symbol(true, acTable_, 0xF0);
            r -= 16;
            emitBuffered();
        }
        if (a > 1) {
            correction_[brStart + br++] = static_cast<std::uint8_t>(a & 1);
            continue;
        }
        FlushEobrun();
        Symbol(true, acTable_, (r << 4) + 1);
        Bits(1, blk[kJpegNaturalOrder[k]] < 0 ? 0u : 1u);
        emitBuffered();
        r = 0;
    }
    if (r > 0 || br > 0) {
        ++eobrun_;
        be_ += br;
        if (eobrun_ == 0x7FFF || be_ > 937) FlushEobrun();
    }
}

void ScanCoder::Block(const std::int16_t* blk, int table, int& predictor)
{
    if (scan_.ss == 0 && scan_.se == 63) {
        SequentialBlock(*this, blk, table, predictor);
    } else if (scan_.ss == 0 && scan_.ah == 0) {
        const int t = blk[0] >> scan_.al;
        const int diff = t - predictor;
        predictor = t;
        Dc(diff, table);
    } else if (scan_.ss == 0) {
        Bits(1, static_cast<unsigned>(blk[0] >> scan_.al) & 1u);
    } else if (scan_.ah == 0) {
        AcFirst(blk);
    } else {
        AcRefine(blk);
    }
}

void ScanCoder::Pass(const ScanScript& scan)
{
    int predictor[3] = {};
    eobrun_ = 0;
    be_ = 0;
    if (scan.count == 1) {
        JpegEncodeComponent& c = st_.comp[scan.component[0]];
        for (int by = 0; by < c.blocksHigh; ++by)
            for (int bx = 0; bx < c.blocksWide; ++bx)
                Block(c.coef.data() + (static_cast<std::size_t>(by) * c.bufferWide + bx) * 64,
                      c.table, predictor[0]);
    } else {
        for (int my = 0; my < st_.mcusHigh; ++my)
            for (int mx = 0; mx < st_.mcusWide; ++mx)
                for (int i = 0; i < scan.count; ++i) {
                    JpegEncodeComponent& c = st_.comp[scan.component[i]];
                    for (int j = 0; j < c.v; ++j)
                        for (int b = 0; b < c.h; ++b)
                            Block(c.coef.data() +
                                      ((static_cast<std::size_t>(my) * c.v + j) * c.bufferWide +
                                       mx * c.h + b) * 64,
                                  c.table, predictor[i]);
                }
    }
    FlushEobrun();
}

void ScanCoder::Code(ScanScript scan)
{
    scan_ = scan;
    const bool dcFirst = scan.ss == 0 && scan.ah == 0;
    const bool usesDc = dcFirst;  // also true for sequential scans
    const bool usesAc = scan.ss > 0 || scan.se == 63;
    acTable_ = st_.comp[scan.component[0]].table;

    std::memset(dcFreq_, 0, sizeof dcFreq_);
    std::memset(acFreq_, 0, sizeof acFreq_);
    gathering_ = true;
    Pass(scan);
    gathering_ = false;

    bool built[2][2] = {};
    for (int i = 0; i < scan.count; ++i) {
        const int t = st_.comp[scan.component[i]].table;
        for (int isAc = 0; isAc < 2; ++isAc) {
            if (!(isAc ? usesAc : usesDc) || built[isAc][t]) continue;
            built[isAc][t] = true;
            std::uint8_t counts[16], values[256];
            OptimalJpegHuffTable(isAc ? acFreq_[t] : dcFreq_[t], counts, values);
            BuildJpegHuffTable(isAc ? st_.ac[t] : st_.dc[t], counts, values, false);
            WriteJpegHuffTable(sink_, isAc << 4 | t, counts, values);
        }
    }
    // Scan header.
    sink_.Word(0xFFDA);
    sink_.Word(6 + 2 * scan.count);
    sink_.Byte(scan.count);
    for (int i = 0; i < scan.count; ++i) {
        const JpegEncodeComponent& c = st_.comp[scan.component[i]];
        int td = c.table, ta = c.table;
        if (st_.mode == 1) {
            if (scan.ss == 0) {
                ta = 0;
                if (scan.ah) td = 0;
            } else {
                td = 0;
            }
        }
        sink_.Byte(c.id);
        sink_.Byte(td << 4 | ta);
    }
    sink_.Byte(scan.ss);
    sink_.Byte(scan.se);
    sink_.Byte(scan.ah << 4 | scan.al);
    Pass(scan);
    sink_.EndSegment();
}

}  // namespace

void EncodeJpegScans(JpegEncodeState& state, JpegByteSink& sink)
{
    ScanCoder coder(state, sink);
    if (state.mode == 2) {
        ScanScript scan = kSequential[0];
        scan.count = state.components;
        coder.Code(scan);
        return;
    }
    if (state.components == 1) {
        for (const ScanScript& s : kProgressiveGrey) coder.Code(s);
    } else {
        for (const ScanScript& s : kProgressiveColour) coder.Code(s);
    }
}

void EncodeJpegBlock(JpegByteSink& sink, const JpegHuffTable& dc, const JpegHuffTable& ac,
                     int& predictor, const std::int16_t* block)
{
    JpegBitWriter writer(sink);
    struct Fixed {
        JpegBitWriter& sink;
        const JpegHuffTable& dc;
        const JpegHuffTable& ac;
        void Put(bool isAc, int, int symbol, int n, unsigned v)
        {
            PutCoded(sink, isAc ? ac : dc, symbol, n, v);
        }
    } out{writer, dc, ac};
    SequentialBlock(out, block, 0, predictor);
}
