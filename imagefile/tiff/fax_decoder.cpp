#include "imagefile/tiff/fax_coder.h"

#include <algorithm>
#include <cstring>

#include "imagefile/core/bit_copy.h"
#include "imagefile/core/codec_error.h"

namespace imagefile::fax {

FaxDecoder::FaxDecoder(int compression, uint32_t t4Options, int width)
    : compression_(compression), width_(width), limit_(std::min(width, kMaxChanges))
{
    const bool known = compression == kModifiedHuffman || compression == kGroup4 ||
                       (compression == kGroup3 && (t4Options & 3) == 0);
    if (!known || width <= 0) Fail(IMG_UNSUPPORTED);
    if (Two_Dimensional(compression)) {
        reference_.resize(static_cast<size_t>(limit_ + kSentinels));
        current_.resize(static_cast<size_t>(limit_ + kSentinels));
    }
}

void FaxDecoder::Start_Strip(const uint8_t* data, size_t size)
{
    in_.Start(data, size);
    std::fill_n(reference_.begin(), std::min<size_t>(kSentinels, reference_.size()), width_);
}

int FaxDecoder::Decode_Row(uint8_t* row)
{
    const int result = Two_Dimensional(compression_) ? Decode_Row_2D(row) : Decode_Row_1D(row);
    if (result == 0 && in_.Overrun()) return IMG_BAD_TIFF;
    return result;
}

// A run of one colour: make-up codes, then a terminating code. -1 for bits
// that begin no code or a run longer than `room`.
int FaxDecoder::Decode_Run(const RunEntry* table, int room)
{
    int total = 0;
    for (;;) {
        const RunEntry e = table[in_.Peek(kRunBits)];
        if (e.length == 0) return -1;
        in_.Skip(e.length);
        total += e.run;
        if (total > room) return -1;
        if (e.run < 64) return total;
    }
}

// Group 3 rows follow an end-of-line code, perhaps after zero fill bits.
bool FaxDecoder::Skip_To_Row()
{
    for (;;) {
        const uint32_t next = in_.Peek(12);
        if (next > kEol.bits) return true;
        in_.Skip(next == kEol.bits ? kEol.length : 1);
        if (in_.Overrun()) return false;
    }
}

int FaxDecoder::Decode_Row_1D(uint8_t* row)
{
    std::memset(row, 0, static_cast<size_t>((width_ + 7) / 8));
    if (compression_ == kGroup3 && !Skip_To_Row()) return IMG_BAD_TIFF;
    const RunEntry* tables[2] = {White_Run_Table(), Black_Run_Table()};
    int colour = 0;  // 0 white, 1 black
    for (int at = 0; at < width_; colour ^= 1) {
        const int run = Decode_Run(tables[colour], width_ - at);
        if (run < 0) return IMG_BAD_TIFF;
        if (colour == 0)
            SetBitRun(static_cast<unsigned>(at), row, static_cast<unsigned>(run), static_cast<unsigned>(width_));
        at += run;
    }
    if (compression_ == kModifiedHuffman) in_.Align();
    return 0;
}

// Records a change of colour. A change where the last one was ends an empty
// run: both go, so that the list describes the pixels and serves the next
// row as its reference line however the coder spelled it.
int FaxDecoder::Record(int position)
{
    if (position >= width_) return 0;
    if (count_ > 0 && current_[count_ - 1] == position) {
        --count_;
        return 0;
    }
    if (count_ == limit_) return IMG_TOO_MANY_CHANGES;
    current_[count_++] = position;
    return 0;
}

int FaxDecoder::Decode_Row_2D(uint8_t* row)
{
    const RunEntry* tables[2] = {White_Run_Table(), Black_Run_Table()};
    const ModeEntry* modes = Mode_Table();
    const int* b = reference_.data();
    count_ = 0;
    int a0 = -1;  // before the row's first pixel
    int colour = 0;
    size_t j = 0;  // first reference change right of a0
    while (a0 < width_) {
        const ModeEntry m = modes[in_.Peek(kModeBits)];
        if (m.length == 0) return IMG_BAD_TIFF;
        in_.Skip(m.length);
        while (b[j] <= a0) ++j;
        const size_t k = j + ((j ^ static_cast<size_t>(colour)) & 1);  // b1: its colour is not a0's
        const int start = std::max(a0, 0);
        int result = 0;
        if (m.mode == kPass) {
            a0 = b[k + 1];
        } else if (m.mode == kHorizontal) {
            const int r1 = Decode_Run(tables[colour], width_ - start);
            if (r1 < 0) return IMG_BAD_TIFF;
            const int r2 = Decode_Run(tables[colour ^ 1], width_ - start - r1);
            if (r2 < 0) return IMG_BAD_TIFF;
            result = Record(start + r1);
            if (result == 0) result = Record(start + r1 + r2);
            a0 = start + r1 + r2;
        } else {
            const int a1 = b[k] + 3 - m.mode;
            if (a1 < start || a1 > width_) return IMG_BAD_TIFF;
            result = Record(a1);
            colour ^= 1;
            a0 = a1;
        }
        if (result != 0) return result;
        if (in_.Overrun()) return IMG_BAD_TIFF;
    }
    Fill_Row(row, width_, current_.data(), count_);
    for (int s = 0; s < kSentinels; ++s) current_[count_ + s] = width_;
    reference_.swap(current_);
    return 0;
}

}  // namespace imagefile::fax
