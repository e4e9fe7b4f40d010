#include "imagefile/tiff/tiff_directory.h"

#include <algorithm>
#include <cstring>

#include "imagefile/core/codec_error.h"
#include "imagefile/core/field_order.h"

namespace imagefile::tiff {

namespace {

int Type_Size(uint16_t type)
{
    switch (type) {
    case 1:
    case 2: return 1;
    case 3: return 2;
    case 4: return 4;
    case 5: return 8;
    default: return 0;
    }
}

// Directories are small: one read of this many bytes usually holds one whole.
constexpr size_t kCacheBytes = 4096;

}  // namespace

std::unique_ptr<ImageIO> Open_Tiff(const char* name, const void* block, size_t size)
{
    std::unique_ptr<ImageIO> io = Open_Source_For_Read(name, block, size);
    if (!io) Fail(IMG_CANNOT_OPEN);
    return io;
}

TiffFile::TiffFile(ImageIO& io) : io_(io)
{
    const int64_t end = io.Seek(0, ImageIO::from_end);
    Require(end >= 8, IMG_BAD_TIFF);
    size_ = static_cast<uint64_t>(end);
    const uint8_t* header = Bytes(0, 8);
    if (header[0] == 'I' && header[1] == 'I')
        bigEndian_ = false;
    else if (header[0] == 'M' && header[1] == 'M')
        bigEndian_ = true;
    else
        Fail(IMG_BAD_TIFF);
    Require(U16(2) == 42, IMG_BAD_TIFF);
    firstIfd_ = U32(4);
}

const uint8_t* TiffFile::Bytes(uint64_t at, size_t n) const
{
    Require(at <= size_ && n <= size_ - at, IMG_BAD_TIFF);
    if (at >= cacheAt_ && at - cacheAt_ + n <= cacheHeld_) return cache_.data() + (at - cacheAt_);
    const size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(n, kCacheBytes), size_ - at));
    if (cache_.size() < want) cache_.resize(want);
    cacheHeld_ = 0;
    Seek_Or_Fail(io_, static_cast<int64_t>(at), IMG_BAD_TIFF);
    Read_Or_Fail(io_, cache_.data(), want, IMG_BAD_TIFF);
    cacheAt_ = at;
    cacheHeld_ = want;
    return cache_.data();
}

uint16_t TiffFile::U16(uint64_t at) const
{
    const uint8_t* p = Bytes(at, 2);
    return bigEndian_ ? Get_BE16(p) : Get_LE16(p);
}

uint32_t TiffFile::U32(uint64_t at) const
{
    const uint8_t* p = Bytes(at, 4);
    return bigEndian_ ? Get_BE32(p) : Get_LE32(p);
}

void TiffFile::Check_Values(const ValueRef& ref) const
{
    Require(ref.type == 3 || ref.type == 4, IMG_BAD_TIFF);
    const uint64_t size = static_cast<uint64_t>(Type_Size(ref.type));
    Require(ref.location <= size_ && size * ref.count <= size_ - ref.location, IMG_BAD_TIFF);
}

uint32_t TiffFile::Value(const ValueRef& ref, uint32_t i) const
{
    return ref.type == 3 ? U16(ref.location + 2 * uint64_t{i}) : U32(ref.location + 4 * uint64_t{i});
}

std::vector<uint32_t> TiffFile::Values(const ValueRef& ref) const
{
    Check_Values(ref);
    std::vector<uint32_t> values(ref.count);
    for (uint32_t i = 0; i < ref.count; ++i) values[i] = Value(ref, i);
    return values;
}

Directory TiffFile::Read_Directory(uint32_t offset) const
{
    Directory d;
    d.info.byteOrder = bigEndian_ ? 0x4D4D : 0x4949;
    d.info.bitsPerSample = 1;
    d.info.compression = 1;
    d.info.samplesPerPixel = 1;
    d.info.photometric = 1;
    d.info.planarConfig = 1;
    const uint64_t count = U16(offset);
    const uint64_t first = uint64_t{offset} + 2;
    Require(first + 12 * count + 4 <= size_, IMG_BAD_TIFF);
    // The entries are copied: reading a value elsewhere refills the cache.
    std::vector<uint8_t> entries(static_cast<size_t>(12 * count));
    if (count) std::memcpy(entries.data(), Bytes(first, entries.size()), entries.size());
    auto u16 = [&](size_t at) { return bigEndian_ ? Get_BE16(entries.data() + at) : Get_LE16(entries.data() + at); };
    auto u32 = [&](size_t at) { return bigEndian_ ? Get_BE32(entries.data() + at) : Get_LE32(entries.data() + at); };
    for (size_t e = 0; e < entries.size(); e += 12) {
        const uint16_t tag = u16(e);
        ValueRef ref{u16(e + 2), u32(e + 4), first + e + 8};
        const uint64_t bytes = uint64_t{ref.count} * static_cast<uint64_t>(Type_Size(ref.type));
        if (bytes > 4) ref.location = u32(e + 8);
        // A single SHORT or LONG value; a LONG one is taken modulo 65536.
        auto single = [&]() -> int {
            Require(ref.count == 1 && (ref.type == 3 || ref.type == 4), IMG_BAD_TIFF);
            return ref.type == 3 ? u16(e + 8) : static_cast<int>(u32(e + 8) & 0xFFFF);
        };
        switch (tag) {
        case 256: d.info.width = single(); break;
        case 257: d.info.height = single(); break;
        case 259: d.info.compression = single(); break;
        case 262:
            d.info.photometric = single();
            d.photometricTag = true;
            break;
        case 266: d.fillOrder = single(); break;
        case 277: d.info.samplesPerPixel = single(); break;
        case 278: d.rowsPerStrip = single(); break;
        case 284: d.info.planarConfig = single(); break;
        case 292: d.t4Options = ref.type == 4 && ref.count == 1 ? u32(e + 8) : static_cast<uint32_t>(single()); break;
        case 317: d.predictor = single(); break;
        case 258: {
            Require(ref.count >= 1 && ref.count <= 4, IMG_BAD_TIFF);
            const std::vector<uint32_t> bits = Values(ref);
            d.info.bitsPerSample = static_cast<int>(bits[0]);
            d.pixelDepth = ref.count >= 3 && bits[2] == 8 ? 24 : static_cast<int>(bits[0]);
            break;
        }
        case 273:
            d.stripOffsets = ref;
            d.hasStripOffsets = true;
            break;
        case 279:
            d.stripByteCounts = ref;
            d.hasStripByteCounts = true;
            break;
        case 322:
        case 323:
        case 324:
        case 325: d.tiled = true; break;
        case 320: d.colorMap = ref; break;
        default: break;
        }
    }
    if (d.info.compression == 2 && !d.photometricTag) d.info.photometric = 0;
    d.info.bitsPerPixel = d.info.samplesPerPixel >= 3 ? 24 : d.info.bitsPerSample;
    return d;
}

StripTable::StripTable(const TiffFile& file, const Directory& d) : file_(file), d_(d)
{
    file.Check_Values(d.stripOffsets);
    const size_t n = d.stripOffsets.count;
    bool counted = false;
    if (d.hasStripByteCounts) {
        file.Check_Values(d.stripByteCounts);
        counted = d.stripByteCounts.count == n;
    }
    // With one strip, no byte counts, or a first count beyond the file, the
    // counts are the gaps between the offsets.
    derive_ = n == 1 || !counted || (n > 0 && file.Value(d.stripByteCounts, 0) > file.Size());
}

uint32_t StripTable::Value(const ValueRef& ref, Block& block, uint32_t i) const
{
    constexpr uint32_t kBlock = 1024;
    if (i < block.first || i - block.first >= block.values.size()) {
        block.first = i - i % kBlock;
        block.values.resize(std::min(kBlock, ref.count - block.first));
        for (uint32_t k = 0; k < block.values.size(); ++k) block.values[k] = file_.Value(ref, block.first + k);
    }
    return block.values[i - block.first];
}

void StripTable::Get(size_t i, uint64_t* offset, uint64_t* length) const
{
    const uint64_t size = file_.Size();
    const auto index = static_cast<uint32_t>(i);
    const uint64_t start = Value(d_.stripOffsets, offsets_, index);
    *offset = start;
    *length = 0;
    if (start >= size) return;
    uint64_t n = 0;
    if (!derive_) {
        n = Value(d_.stripByteCounts, lengths_, index);
    } else if (i + 1 < Count()) {
        const uint64_t next = Value(d_.stripOffsets, offsets_, index + 1);
        n = next > start ? next - start : size - start;
    } else {
        n = size - start;
    }
    *length = std::min<uint64_t>(n, size - start);
}

}  // namespace imagefile::tiff
