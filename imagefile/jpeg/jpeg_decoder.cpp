// JPEG decoding: sequential files MCU row by MCU row straight to the output;
// progressive files, and sequential ones whose components come in separate
// scans, through whole-image coefficient buffers.
#include <algorithm>
#include <cstring>
#include <new>

#include "imagefile/core/codec_error.h"
#include "imagefile/core/image_errors.h"
#include "imagefile/jpeg/jpeg_bit_reader.h"
#include "imagefile/jpeg/jpeg_stream.h"
#include "imagefile/core/untrusted_input.h"

namespace {

constexpr int kEndOfImage = -15;
// Scans decoded at most (libjpeg-turbo's decoder limits them too): each costs
// a pass over the blocks, while a few bytes can code one. Encoders write
// about ten; the image is finished from the scans read.
constexpr int kMaxScans = 100;

enum class BlockKind { Full, DcFirst, DcRefine, AcFirst, AcRefine };

struct Component {
    int h = 1, v = 1;
    int blocksWide = 0, blocksHigh = 0;  // blocks that hold image samples
    int bufferWide = 0, bufferHigh = 0;  // blocks of whole MCUs
    std::uint16_t quant[64] = {};
    std::vector<std::int16_t> coef;      // buffered files only
    std::vector<std::uint8_t> hasAc;     // per buffered block: an AC coefficient is not 0
    std::vector<std::uint8_t> band;      // one MCU row of samples
    int bandStride = 0;
    int dcPredictor = 0;
};

// The buffered block's number in its component.
inline std::size_t BlockIndex(const Component& c, const std::int16_t* blk)
{
    return static_cast<std::size_t>(blk - c.coef.data()) / 64;
}

class Decoder {
public:
    Decoder(JpegStream& s, const JpegOutput& out) : s_(s), out_(out) {}

    int Run();

private:
    int Accept();
    void DecodeSequential(const JpegScanHeader& scan);
    int DecodeBuffered(JpegScanHeader scan);
    int CheckScan(const JpegScanHeader& scan, BlockKind& kind) const;
    void DecodeScan(const JpegScanHeader& scan, BlockKind kind);
    void DecodeBlock(JpegBitReader& br, BlockKind kind, Component& c, const JpegFrameComponent& f,
                     const JpegScanHeader& scan, std::int16_t* blk);
    void EmitBand(int mcuRow);
    void SkipToMarker();

    JpegStream& s_;
    JpegOutput out_;
    Component comp_[3];
    int n_ = 0;
    int hMax_ = 1, vMax_ = 1;
    int mcusWide_ = 0, mcusHigh_ = 0;
    int mcusNeeded_ = 0;  // MCU rows that hold output rows
    int eobrun_ = 0;
    std::vector<std::uint8_t> rowY_, rowCb_, rowCr_;
};

int Decoder::Accept()
{
    if (s_.frameType < 0 || s_.frameType > 2) return IMG_BAD_JPEG;
    if (s_.width == 0 || s_.width > kJpegLargestSide || s_.height == 0 || s_.height > kJpegLargestSide)
        return IMG_BAD_ARGUMENT;
    if (s_.components != 1 && s_.components != 3) return IMG_BAD_JPEG;
    if (s_.precision != 8) return IMG_BAD_JPEG;
    n_ = s_.components;
    int blocks = 0;
    for (int i = 0; i < n_; ++i) {
        const JpegFrameComponent& f = s_.comp[i];
        if (f.h < 1 || f.h > 4 || f.v < 1 || f.v > 4) return IMG_BAD_JPEG;
        if (f.quantNumber > 3 || !s_.quant[f.quantNumber].defined) return IMG_BAD_JPEG;
        hMax_ = std::max(hMax_, f.h);
        vMax_ = std::max(vMax_, f.v);
        blocks += f.h * f.v;
    }
    if (blocks > 10) return IMG_BAD_JPEG;
    if (out_.channels != n_) return IMG_BAD_DEPTH;
    // One component is coded non-interleaved whatever its factors say.
    if (n_ == 1) s_.comp[0].h = s_.comp[0].v = hMax_ = vMax_ = 1;
    for (int i = 0; i < n_; ++i)
        if (hMax_ % s_.comp[i].h || vMax_ % s_.comp[i].v) return IMG_BAD_JPEG;
    mcusWide_ = (s_.width + 8 * hMax_ - 1) / (8 * hMax_);
    mcusHigh_ = (s_.height + 8 * vMax_ - 1) / (8 * vMax_);
    mcusNeeded_ = std::min(mcusHigh_, (out_.rows + 8 * vMax_ - 1) / (8 * vMax_));
    for (int i = 0; i < n_; ++i) {
        Component& c = comp_[i];
        c.h = s_.comp[i].h;
        c.v = s_.comp[i].v;
        const int samplesWide = (s_.width * c.h + hMax_ - 1) / hMax_;
        const int samplesHigh = (s_.height * c.v + vMax_ - 1) / vMax_;
        c.blocksWide = (samplesWide + 7) / 8;
        c.blocksHigh = (samplesHigh + 7) / 8;
        c.bufferWide = mcusWide_ * c.h;
        c.bufferHigh = mcusNeeded_ * c.v;  // buffered files keep the rows output
        std::memcpy(c.quant, s_.quant[s_.comp[i].quantNumber].values, sizeof c.quant);
        c.bandStride = c.bufferWide * 8;
        c.band.assign(static_cast<std::size_t>(c.bandStride) * 8 * c.v, 0);
    }
    rowCb_.resize(static_cast<std::size_t>(mcusWide_) * 8 * hMax_);
    rowCr_.resize(rowCb_.size());
    rowY_.resize(rowCb_.size());
    s_.frameLocked = true;
    return 0;
}

int Decoder::Run()
{
    JpegScanHeader scan;
    s_.pos = 0;
    int rc = ParseJpegMarkers(s_, &scan);
    if (rc == kEndOfImage || rc == JPEG_DATA_ENDED) return IMG_BAD_JPEG;
    if (rc) return rc;
    rc = Accept();
    if (rc) return rc;
    if (!s_.progressive && scan.count == n_) {
        BlockKind kind;
        rc = CheckScan(scan, kind);
        if (rc) return rc;
        DecodeSequential(scan);
        return 0;
    }
    return DecodeBuffered(scan);
}

int Decoder::CheckScan(const JpegScanHeader& scan, BlockKind& kind) const
{
    bool needDc = false, needAc = false;
    if (!s_.progressive) {
        kind = BlockKind::Full;
        needDc = needAc = true;
    } else {
        if (scan.ss == 0 ? scan.se != 0 : (scan.se < scan.ss || scan.se > 63 || scan.count != 1))
            return IMG_BAD_JPEG;
        if ((scan.ah != 0 && scan.al != scan.ah - 1) || scan.al > 13) return IMG_BAD_JPEG;
        if (scan.ss == 0) {
            kind = scan.ah ? BlockKind::DcRefine : BlockKind::DcFirst;
            needDc = scan.ah == 0;
        } else {
            kind = scan.ah ? BlockKind::AcRefine : BlockKind::AcFirst;
            needAc = true;
        }
    }
    int blocks = 0;
    for (int i = 0; i < scan.count; ++i) {
        const JpegFrameComponent& f = s_.comp[scan.component[i]];
        if (needDc && !s_.dc[f.dcNumber].defined) return IMG_BAD_JPEG;
        if (needAc && !s_.ac[f.acNumber].defined) return IMG_BAD_JPEG;
        blocks += f.h * f.v;
    }
    return blocks > 10 ? IMG_BAD_JPEG : 0;
}

void Decoder::DecodeBlock(JpegBitReader& br, BlockKind kind, Component& c,
                          const JpegFrameComponent& f, const JpegScanHeader& scan,
                          std::int16_t* blk)
{
    switch (kind) {
    case BlockKind::Full: {
        const JpegHuffTable& ac = s_.ac[f.acNumber].table;
        const int s = br.Decode(s_.dc[f.dcNumber].table);
        c.dcPredictor = static_cast<std::int16_t>(c.dcPredictor + br.Receive(s));
        blk[0] = static_cast<std::int16_t>(c.dcPredictor);
        for (int k = 1; k < 64; ++k) {
            const int fast = br.FastAc(ac);
            if (fast) {
                k += fast >> 4 & 15;
                if (k > 63) break;
                blk[kJpegNaturalOrder[k]] = static_cast<std::int16_t>(fast >> 8);
                continue;
            }
            const int rs = br.Decode(ac);
            const int r = rs >> 4, sz = rs & 15;
            if (sz) {
                k += r;
                if (k > 63) break;
                blk[kJpegNaturalOrder[k]] = static_cast<std::int16_t>(br.Receive(sz));
            } else {
                if (r != 15) break;
                k += 15;
            }
        }
        return;
    }
    case BlockKind::DcFirst: {
        const int s = br.Decode(s_.dc[f.dcNumber].table);
        c.dcPredictor = static_cast<std::int16_t>(c.dcPredictor + br.Receive(s));
        blk[0] = static_cast<std::int16_t>(c.dcPredictor * (1 << scan.al));
        return;
    }
    case BlockKind::DcRefine:
        if (br.Get(1)) blk[0] = static_cast<std::int16_t>(blk[0] | (1 << scan.al));
        return;
    case BlockKind::AcFirst: {
        if (eobrun_ > 0) {
            --eobrun_;
            return;
        }
        const JpegHuffTable& ac = s_.ac[f.acNumber].table;
        for (int k = scan.ss; k <= scan.se; ++k) {
            const int rs = br.Decode(ac);
            const int r = rs >> 4, sz = rs & 15;
            if (sz) {
                k += r;
                if (k > 63) break;
                blk[kJpegNaturalOrder[k]] = static_cast<std::int16_t>(br.Receive(sz) * (1 << scan.al));
                c.hasAc[BlockIndex(c, blk)] = 1;
            } else if (r == 15) {
                k += 15;
            } else {
                eobrun_ = (1 << r) - 1;
                if (r) eobrun_ += static_cast<int>(br.Get(r));
                break;
            }
        }
        return;
    }
    case BlockKind::AcRefine: {
        const int p1 = 1 << scan.al;
        const int m1 = -p1;
        const JpegHuffTable& ac = s_.ac[f.acNumber].table;
        auto refine = [&](std::int16_t& coef) {
            if (br.Get(1) && (coef & p1) == 0)
                coef = static_cast<std::int16_t>(coef + (coef >= 0 ? p1 : m1));
        };
        int k = scan.ss;
        if (eobrun_ == 0) {
            for (; k <= scan.se; ++k) {
                const int rs = br.Decode(ac);
                int r = rs >> 4;
                int s = rs & 15;
                if (s) {
                    s = br.Get(1) ? p1 : m1;
                } else if (r != 15) {
                    eobrun_ = 1 << r;
                    if (r) eobrun_ += static_cast<int>(br.Get(r));
                    break;
                }
                for (; k <= scan.se; ++k) {
                    std::int16_t& coef = blk[kJpegNaturalOrder[k]];
                    if (coef != 0) {
                        refine(coef);
                    } else if (--r < 0) {
                        break;
                    }
                }
                if (s && k <= scan.se) {
                    blk[kJpegNaturalOrder[k]] = static_cast<std::int16_t>(s);
                    c.hasAc[BlockIndex(c, blk)] = 1;
                }
            }
        }
        if (eobrun_ > 0) {
            // A block without AC coefficients (most, in a long run) has
            // nothing to refine, and its coefficients are not read.
            if (c.hasAc[BlockIndex(c, blk)]) {
                for (; k <= scan.se; ++k) {
                    std::int16_t& coef = blk[kJpegNaturalOrder[k]];
                    if (coef != 0) refine(coef);
                }
            }
            --eobrun_;
        }
        return;
    }
    }
}

void Decoder::DecodeSequential(const JpegScanHeader& scan)
{
    JpegBitReader br(s_);
    const int interval = s_.restartInterval;
    int todo = interval;
    alignas(16) std::int16_t blk[64];
    const int mcuHeight = 8 * vMax_;
    for (int my = 0; my < mcusHigh_ && my * mcuHeight < out_.rows; ++my) {
        for (int mx = 0; mx < mcusWide_; ++mx) {
            if (interval) {
                if (todo == 0) {
                    if (br.Overran()) Fail(IMG_BAD_DATA, JPEG_DATA_ENDED);
                    br.Restart();
                    for (int i = 0; i < n_; ++i) comp_[i].dcPredictor = 0;
                    todo = interval;
                }
                --todo;
            }
            for (int i = 0; i < scan.count; ++i) {
                const int ci = scan.component[i];
                Component& c = comp_[ci];
                for (int j = 0; j < c.v; ++j)
                    for (int b = 0; b < c.h; ++b) {
                        std::memset(blk, 0, sizeof blk);
                        DecodeBlock(br, BlockKind::Full, c, s_.comp[ci], scan, blk);
                        JpegInverseDct(blk, c.quant,
                                       c.band.data() + j * 8 * c.bandStride + (mx * c.h + b) * 8,
                                       c.bandStride);
                    }
            }
        }
        if (br.Overran()) Fail(IMG_BAD_DATA, JPEG_DATA_ENDED);
        EmitBand(my);
    }
}

void Decoder::DecodeScan(const JpegScanHeader& scan, BlockKind kind)
{
    JpegBitReader br(s_);
    const int interval = s_.restartInterval;
    int todo = interval;
    eobrun_ = 0;
    for (int i = 0; i < n_; ++i) comp_[i].dcPredictor = 0;
    auto restart = [&] {
        if (!interval) return;
        if (todo == 0) {
            if (br.Overran()) Fail(IMG_BAD_DATA, JPEG_DATA_ENDED);
            br.Restart();
            for (int i = 0; i < n_; ++i) comp_[i].dcPredictor = 0;
            eobrun_ = 0;
            todo = interval;
        }
        --todo;
    };
    if (scan.count == 1) {
        // Non-interleaved: one block per MCU over the blocks that hold samples.
        const int ci = scan.component[0];
        Component& c = comp_[ci];
        const int blockRows = std::min(c.blocksHigh, c.bufferHigh);
        for (int by = 0; by < blockRows; ++by) {
            for (int bx = 0; bx < c.blocksWide; ++bx) {
                restart();
                std::int16_t* blk =
                    c.coef.data() + (static_cast<std::size_t>(by) * c.bufferWide + bx) * 64;
                DecodeBlock(br, kind, c, s_.comp[ci], scan, blk);
            }
            if (br.Overran()) Fail(IMG_BAD_DATA, JPEG_DATA_ENDED);
        }
    } else {
        for (int my = 0; my < mcusNeeded_; ++my) {
            for (int mx = 0; mx < mcusWide_; ++mx) {
                restart();
                for (int i = 0; i < scan.count; ++i) {
                    const int ci = scan.component[i];
                    Component& c = comp_[ci];
                    for (int j = 0; j < c.v; ++j)
                        for (int b = 0; b < c.h; ++b) {
                            std::int16_t* blk =
                                c.coef.data() +
                                ((static_cast<std::size_t>(my) * c.v + j) * c.bufferWide +
                                 mx * c.h + b) * 64;
                            DecodeBlock(br, kind, c, s_.comp[ci], scan, blk);
                        }
                }
            }
            if (br.Overran()) Fail(IMG_BAD_DATA, JPEG_DATA_ENDED);
        }
    }
    br.Sync();
    // Rows below the output are not decoded: their bytes are passed over to
    // the marker that ends the scan.
    const bool cut = scan.count == 1 ? comp_[scan.component[0]].bufferHigh < comp_[scan.component[0]].blocksHigh
                                     : mcusNeeded_ < mcusHigh_;
    if (cut) SkipToMarker();
}

void Decoder::SkipToMarker()
{
    for (;;) {
        if (!JpegHave(s_, 2)) {
            s_.pos = s_.size;
            return;
        }
        const std::uint8_t m = s_.data[s_.pos + 1];
        if (s_.data[s_.pos] == 0xFF && m != 0 && m != 0xFF && (m < 0xD0 || m > 0xD7)) return;
        ++s_.pos;
    }
}

int Decoder::DecodeBuffered(JpegScanHeader scan)
{
    std::size_t total = 0;
    for (int i = 0; i < n_; ++i)
        total += static_cast<std::size_t>(comp_[i].bufferWide) * comp_[i].bufferHigh * 128;
    if (total > kMaxDecodeBytes) return IMG_TOO_LARGE;
    for (int i = 0; i < n_; ++i) {
        comp_[i].coef.assign(static_cast<std::size_t>(comp_[i].bufferWide) * comp_[i].bufferHigh * 64, 0);
        comp_[i].hasAc.assign(static_cast<std::size_t>(comp_[i].bufferWide) * comp_[i].bufferHigh, 0);
    }
    int completed = 0;
    for (;;) {
        BlockKind kind;
        int rc = CheckScan(scan, kind);
        if (rc) return rc;
        try {
            DecodeScan(scan, kind);
        } catch (const CodecError& e) {
            // The end of the data after a complete scan finishes the image
            // from what has been read.
            if (e.detail != JPEG_DATA_ENDED || completed == 0) throw;
            s_.detail = JPEG_DATA_ENDED;
            break;
        }
        if (++completed >= kMaxScans) break;
        rc = ParseJpegMarkers(s_, &scan);
        if (rc == kEndOfImage) break;
        if (rc == JPEG_DATA_ENDED) {
            s_.detail = JPEG_DATA_ENDED;
            break;
        }
        if (rc) return rc;
    }
    for (int my = 0; my < mcusHigh_ && my * 8 * vMax_ < out_.rows; ++my) {
        for (int i = 0; i < n_; ++i) {
            Component& c = comp_[i];
            for (int j = 0; j < c.v; ++j) {
                const std::int16_t* blk =
                    c.coef.data() + (static_cast<std::size_t>(my) * c.v + j) * c.bufferWide * 64;
                for (int bx = 0; bx < c.bufferWide; ++bx, blk += 64)
                    JpegInverseDct(blk, c.quant, c.band.data() + j * 8 * c.bandStride + bx * 8,
                                   c.bandStride);
            }
        }
        EmitBand(my);
    }
    return 0;
}

void Decoder::EmitBand(int mcuRow)
{
    const int mcuHeight = 8 * vMax_;
    const int y0 = mcuRow * mcuHeight;
    const int rows = std::min(mcuHeight, out_.rows - y0);
    const int columns = out_.columns;
    for (int r = 0; r < rows; ++r) {
        std::uint8_t* dst = out_.first + (y0 + r) * out_.stride;
        const Component& luma = comp_[0];
        const std::uint8_t* y = luma.band.data() + (r * luma.v / vMax_) * luma.bandStride;
        if (n_ == 1) {
            std::memcpy(dst, y, static_cast<std::size_t>(columns));
            continue;
        }
        const std::uint8_t* src[2];
        for (int k = 0; k < 2; ++k) {
            const Component& c = comp_[k + 1];
            src[k] = c.band.data() + (r * c.v / vMax_) * c.bandStride;
        }
        if (hMax_ == 2 && luma.h == 2 && comp_[1].h == 1 && comp_[2].h == 1) {
            // 4:2:x, the common case: replication folded into the conversion.
            JpegYccToBgrHalfChroma(y, src[0], src[1], dst, columns);
            continue;
        }
        const std::uint8_t* chroma[2];
        std::uint8_t* rows2[2] = {rowCb_.data(), rowCr_.data()};
        for (int k = 0; k < 2; ++k) {
            const int f = hMax_ / comp_[k + 1].h;
            if (f == 1) {
                chroma[k] = src[k];
            } else {
                // Pixel replication.
                std::uint8_t* w = rows2[k];
                const int n = (columns + f - 1) / f;
                if (f == 2) {
                    for (int x = 0; x < n; ++x, w += 2) w[0] = w[1] = src[k][x];
                } else {
                    for (int x = 0; x < n; ++x)
                        for (int i = 0; i < f; ++i) *w++ = src[k][x];
                }
                chroma[k] = rows2[k];
            }
        }
        if (hMax_ != luma.h) {
            // Luma below the largest factor (rare): widen it too.
            const int f = hMax_ / luma.h;
            for (int x = 0; x < columns; ++x) rowY_[x] = y[x / f];
            y = rowY_.data();
        }
        JpegYccToBgr(y, chroma[0], chroma[1], dst, columns);
    }
}

}  // namespace

int DecodeJpeg(JpegStream& stream, const JpegOutput& out)
{
    Decoder decoder(stream, out);
    return decoder.Run();
}
