// TIFF row coders, chosen from the pixel depth and the Compression value;
// the reader and the writer share the codes.
#pragma once

namespace imagefile::tiff {

enum Decoder {
    kCopy1 = 1, kUnpack = 2, kCopy8 = 3, kCopy24 = 4, kPackBits1 = 5, kPackBits8 = 6, kLzw8 = 7,
    kHuffman = 8, kGroup4 = 9, kCopy16 = 10, kLzw24 = 11, kPackBitsUnpack = 12, kGroup3 = 13, kLzw1 = 14
};

// The coder of a depth and a Compression value, or -9 when the depth does
// not take that compression.
int Lookup_Decoder(int depth, int compression);

inline bool Is_Lzw(int code) { return code == kLzw1 || code == kLzw8 || code == kLzw24; }

}  // namespace imagefile::tiff
