// CCITT coding of bilevel rows for TIFF: modified Huffman (Compression 2),
// Group 3 one-dimensional (3) and Group 4 (4). Rows hold (width + 7) / 8
// bytes, most significant bit first, 1 for white. Each strip starts afresh:
// byte-aligned, against an all-white reference line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagefile/tiff/fax_bits.h"
#include "imagefile/tiff/fax_changes.h"

namespace imagefile::fax {

enum Compression { kModifiedHuffman = 2, kGroup3 = 3, kGroup4 = 4 };

// Whether rows of this coding are listed as changes, and so limited to
// kMaxChanges changes a row.
constexpr bool Two_Dimensional(int compression) { return compression == kGroup4; }

class FaxDecoder {
public:
    // Throws CodecError -9 for a coding or Group 3 options it does not
    // decode (two-dimensional or uncompressed-mode data).
    FaxDecoder(int compression, uint32_t t4Options, int width);

    void Start_Strip(const uint8_t* data, size_t size);
    // Decodes the strip's next row into `row`: 0, -6 for damaged data or
    // data that end early, -44 for a row with too many changes.
    int Decode_Row(uint8_t* row);

private:
    int Decode_Run(const RunEntry* table, int room);
    int Decode_Row_1D(uint8_t* row);
    int Decode_Row_2D(uint8_t* row);
    bool Skip_To_Row();
    int Record(int position);

    int compression_;
    int width_;
    int limit_;
    BitReader in_;
    std::vector<int> reference_;
    std::vector<int> current_;
    int count_ = 0;  // changes in current_
};

class FaxEncoder {
public:
    // Writes to *out; throws CodecError -9 for a coding it does not write.
    FaxEncoder(int compression, int width, std::vector<uint8_t>* out);

    void Start_Strip();
    // 0, or -44 when a row has more changes than two-dimensional coding takes.
    int Encode_Row(const uint8_t* row);
    // Ends the strip on a byte boundary (Group 4: after the end-of-block code).
    void Finish_Strip();

private:
    void Encode_Row_2D(const int* a);

    int compression_;
    int width_;
    int limit_;
    BitWriter out_;
    std::vector<int> reference_;
    std::vector<int> current_;
};

}  // namespace imagefile::fax
