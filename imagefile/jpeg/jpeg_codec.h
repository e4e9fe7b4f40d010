// Pieces the JPEG reader and writer share: the codec's exception, the
// zig-zag order, Huffman tables and the block transforms.
#pragma once

#include <cstdint>

// Detail codes of the JPEG operations (the cause behind a result code).
enum JpegDetail {
    JPEG_DATA_ENDED = -101,  // entropy-coded data end before the image does
    JPEG_READ_FAILED = -104,
    JPEG_CODE_TOO_LONG = -105,  // no Huffman code of 16 bits or less matches
    JPEG_SHORT_WRITE = -115
};

// The largest width and height decoded (the load wrapper refuses larger
// ones before it re-allocates the caller's image).
constexpr int kJpegLargestSide = 32767;

// Zig-zag position k -> natural (row-major) index; 16 extra entries so that a
// run that overshoots the band on bad data still indexes inside the table.
extern const std::uint8_t kJpegNaturalOrder[64 + 16];

// Quantisation tables K.1 (luminance) and K.2 (chrominance) in natural order.
extern const std::uint8_t kJpegBaseLuminance[64];
extern const std::uint8_t kJpegBaseChrominance[64];

// Standard Huffman tables K.3 to K.6: 16 code counts, then the values.
struct JpegStandardTable {
    std::uint8_t counts[16];
    const std::uint8_t* values;
};
extern const JpegStandardTable kJpegStdDcLuminance;
extern const JpegStandardTable kJpegStdDcChrominance;
extern const JpegStandardTable kJpegStdAcLuminance;
extern const JpegStandardTable kJpegStdAcChrominance;

constexpr int kJpegLookBits = 9;

struct JpegHuffTable {
    std::uint8_t counts[17] = {};  // counts[1..16]
    std::uint8_t values[256] = {};
    int valueCount = 0;
    // Reader: codes of up to kJpegLookBits bits by one look-up (length << 8 |
    // symbol, 0 for a longer code); longer ones through maxCode/valueOffset.
    std::uint16_t look[1 << kJpegLookBits] = {};
    // Reader: run/size symbols whose code and extra bits together fit the
    // look-ahead, decoded whole: value << 8 | run << 4 | bits used (0 for
    // any other).
    std::int32_t fastAc[1 << kJpegLookBits] = {};
    std::int32_t maxCode[18] = {};
    std::int32_t valueOffset[17] = {};
    // Writer: code word and length of each symbol.
    std::uint16_t code[256] = {};
    std::uint8_t size[256] = {};
};

// Builds both halves of a table from 16 counts and the values. Returns false
// when the counts exceed 256 values or do not form a prefix code, or when a
// DC table holds a symbol above 15.
bool BuildJpegHuffTable(JpegHuffTable& table, const std::uint8_t counts[16],
                        const std::uint8_t* values, bool isDc);

// Counts and values of an optimal table (code lengths at most 16, no code of
// all one-bits) for the symbol frequencies; frequencies[256] is overwritten.
// Returns the number of values.
int OptimalJpegHuffTable(long frequencies[257], std::uint8_t counts[16], std::uint8_t values[256]);

// Sample range limiting as the inverse DCT needs it: index 128 + (x & 1023)
// of kJpegIdctLimit gives x + 128 clamped to 0..255 for |x| < 384 and wraps
// beyond, as the reference integer decoder does.
extern const std::uint8_t* const kJpegIdctLimit;

// Clamps a sample x in -256..639 to 0..255: kJpegSampleLimit[x].
extern const std::uint8_t* const kJpegSampleLimit;

// Colour conversion of n pixels: Y, Cb, Cr rows to blue-green-red triples,
// and back.
void JpegYccToBgr(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                  std::uint8_t* bgr, int n);
// The same with Cb and Cr at half the horizontal resolution (pixel i takes
// chroma sample i / 2), as replicating them first would give.
void JpegYccToBgrHalfChroma(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                            std::uint8_t* bgr, int n);
void JpegBgrToYcc(const std::uint8_t* bgr, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr, int n);

// Dequantises and inverse-transforms one block of coefficients (natural
// order) into 8 rows of 8 samples, `stride` bytes apart.
void JpegInverseDct(const std::int16_t* coef, const std::uint16_t* quant, std::uint8_t* out,
                    int stride);
