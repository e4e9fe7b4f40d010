#include "imagefile/tiff/tiff_ifd_block.h"

#include <cstring>

#include "imagefile/core/field_order.h"
#include "imagefile/core/untrusted_input.h"

namespace imagefile::tiff {

namespace {

enum Type : uint16_t { kAscii = 2, kShort = 3, kLong = 4, kRational = 5 };

// Places of the values kept after the entries, from the block's start.
constexpr uint32_t kXResolutionAt = 234;
constexpr uint32_t kYResolutionAt = 242;
constexpr uint32_t kBitsPerSampleAt = 250;
constexpr uint32_t kDocumentNameAt = 256;
constexpr char kDocumentName[] = "Voduve";

class Entries {
public:
    explicit Entries(uint8_t* block) : block_(block) {}
    void Add(uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
    {
        uint8_t* e = block_ + 2 + 12 * count_++;
        Put_LE16(e, tag);
        Put_LE16(e + 2, type);
        Put_LE32(e + 4, count);
        // A single SHORT sits in the first two bytes of the value field.
        Put_LE32(e + 8, value);
    }
    // Two SHORT values in one field: throws -9 for a value a SHORT does not hold.
    void Add_Pair(uint16_t tag, uint32_t first, uint32_t second)
    {
        Require(first <= 0xFFFF && second <= 0xFFFF, IMG_UNSUPPORTED);
        Add(tag, kShort, 2, first | second << 16);
    }
    void Finish()
    {
        Put_LE16(block_, count_);
        Put_LE32(block_ + 2 + 12 * count_, 0);  // no next IFD
    }

private:
    uint8_t* block_;
    uint32_t count_ = 0;
};

}  // namespace

std::array<uint8_t, kIfdBlockBytes> Ifd_Block(const PageTags& t, uint32_t at)
{
    std::array<uint8_t, kIfdBlockBytes> block{};
    uint8_t* b = block.data();
    for (uint32_t place : {kXResolutionAt, kYResolutionAt}) {
        Put_LE32(b + place, 300);
        Put_LE32(b + place + 4, 1);
    }
    for (int i = 0; i < 3; ++i) Put_LE16(b + kBitsPerSampleAt + 2 * i, 8);
    std::memcpy(b + kDocumentNameAt, kDocumentName, sizeof kDocumentName);

    const bool rgb = t.bits == 24;
    Entries e(b);
    e.Add(254, kLong, 1, t.hasPages ? 2 : 0);
    e.Add(255, kShort, 1, t.hasPages ? 3 : 1);
    e.Add(256, kShort, 1, t.width);
    e.Add(257, kShort, 1, t.rows);
    if (rgb)
        e.Add(258, kShort, 3, at + kBitsPerSampleAt);
    else
        e.Add(258, kShort, 1, static_cast<uint32_t>(t.bits));
    e.Add(259, kShort, 1, static_cast<uint32_t>(t.compression));
    e.Add(262, kShort, 1, static_cast<uint32_t>(t.photometric));
    // A bilevel page in one strip names its fill order; others carry the
    // document name in that place.
    if (t.bits == 1 && t.strips == 1)
        e.Add(266, kShort, 1, 1);
    else
        e.Add(269, kAscii, sizeof kDocumentName, at + kDocumentNameAt);
    e.Add(273, kLong, t.strips, t.stripOffsets);
    e.Add(277, kShort, 1, rgb ? 3 : 1);
    e.Add(278, kLong, 1, t.rowsPerStrip);
    e.Add(279, kLong, t.strips, t.stripByteCounts);
    e.Add(282, kRational, 1, at + kXResolutionAt);
    e.Add(283, kRational, 1, at + kYResolutionAt);
    e.Add(284, kShort, 1, 1);
    e.Add(296, kShort, 1, 2);
    if (t.hasPages) e.Add_Pair(297, t.pageNumber, t.pageCount);
    if (t.compression == 5) e.Add(317, kShort, 1, 1);
    if (t.mapValues) e.Add(320, kShort, t.mapValues, t.mapOffset);
    e.Finish();
    return block;
}

}  // namespace imagefile::tiff
