#include "imagefile/tiff/tiff_codes.h"

#include <algorithm>
#include <vector>

#include "imagefile/core/image_errors.h"

namespace imagefile::tiff {

int Lookup_Decoder(int depth, int compression)
{
    struct Entry {
        int compression, code;
    };
    static const std::vector<Entry> tables[4] = {
        {{1, kCopy1}, {32773, kPackBits1}, {2, kHuffman}, {4, kGroup4}, {5, kLzw1}},
        {{1, kCopy8}, {5, kLzw8}, {32773, kPackBits8}},
        {{1, kCopy16}},
        {{1, kCopy24}, {5, kLzw24}},
    };
    static const std::vector<Entry> nibbles = {{1, kUnpack}, {32773, kPackBitsUnpack}};
    const std::vector<Entry>& table = depth >= 4 && depth <= 6 ? nibbles : tables[std::clamp(depth / 8, 0, 3)];
    for (const Entry& e : table)
        if (e.compression == compression) return e.code;
    return IMG_UNSUPPORTED;
}

}  // namespace imagefile::tiff
