#include "imagefile/tiff/fax_coder.h"

#include <algorithm>
#include <cstdlib>

#include "imagefile/core/codec_error.h"
#include "imagefile/tiff/fax_changes.h"

namespace imagefile::fax {

FaxEncoder::FaxEncoder(int compression, int width, std::vector<uint8_t>* out)
    : compression_(compression), width_(width), limit_(std::min(width, kMaxChanges)), out_(out)
{
    if ((compression != kModifiedHuffman && compression != kGroup4) || width <= 0) Fail(IMG_UNSUPPORTED);
    if (Two_Dimensional(compression)) {
        reference_.resize(static_cast<size_t>(limit_ + kSentinels));
        current_.resize(static_cast<size_t>(limit_ + kSentinels));
    }
}

void FaxEncoder::Start_Strip()
{
    std::fill_n(reference_.begin(), std::min<size_t>(kSentinels, reference_.size()), width_);
}

int FaxEncoder::Encode_Row(const uint8_t* row)
{
    if (Two_Dimensional(compression_)) {
        if (Find_Changes(row, width_, current_.data(), limit_) < 0) return IMG_TOO_MANY_CHANGES;
        Encode_Row_2D(current_.data());
        reference_.swap(current_);
        return 0;
    }
    // One dimension: alternate white and black runs, the first white run
    // perhaps empty, then the row ends on a byte boundary.
    const Code* tables[2] = {kWhiteCodes, kBlackCodes};
    for (int at = 0, colour = 0; at < width_; colour ^= 1) {
        const int end = Run_End(row, width_, at, colour);
        out_.Put_Run(tables[colour], end - at);
        at = end;
    }
    out_.Align();
    return 0;
}

void FaxEncoder::Encode_Row_2D(const int* a)
{
    const Code* tables[2] = {kWhiteCodes, kBlackCodes};
    const int* b = reference_.data();
    int a0 = -1;
    int colour = 0;
    size_t i = 0;  // a1 = a[i], the coding line's next change right of a0
    size_t j = 0;  // first reference change right of a0
    while (a0 < width_) {
        while (b[j] <= a0) ++j;
        const size_t k = j + ((j ^ static_cast<size_t>(colour)) & 1);
        const int b1 = b[k];
        const int b2 = b[k + 1];
        const int a1 = a[i];
        if (b2 < a1) {
            out_.Put(kModeCodes[kPass]);
            a0 = b2;
        } else if (std::abs(a1 - b1) <= 3) {
            out_.Put(kModeCodes[kV0 + (b1 - a1)]);
            a0 = a1;
            colour ^= 1;
            ++i;
        } else {
            const int a2 = a[i + 1];
            out_.Put(kModeCodes[kHorizontal]);
            out_.Put_Run(tables[colour], a1 - std::max(a0, 0));
            out_.Put_Run(tables[colour ^ 1], a2 - a1);
            a0 = a2;
            i += 2;
        }
    }
}

void FaxEncoder::Finish_Strip()
{
    if (Two_Dimensional(compression_)) {
        out_.Put(kEol);  // end of facsimile block: two end-of-line codes
        out_.Put(kEol);
    }
    out_.Align();
}

}  // namespace imagefile::fax
