#include "imagefile/tiff_directory.h"

#include <algorithm>

#include "imagefile/codec_error.h"
#include "imagefile/field_order.h"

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

}  // namespace

std::vector<uint8_t> Read_Whole(const char* name, const void* block, size_t size)
{
    std::unique_ptr<ImageIO> io = Open_Source_For_Read(name, block, size);
    if (!io) Fail(IMG_CANNOT_OPEN);
    const int64_t end = io->Seek(0, ImageIO::from_end);
    Require(end >= 0, IMG_BAD_TIFF);
    std::vector<uint8_t> bytes = Bounded_Buffer(static_cast<uint64_t>(end));
    Seek_Or_Fail(*io, 0, IMG_BAD_TIFF);
    Read_Or_Fail(*io, bytes.data(), bytes.size(), IMG_BAD_TIFF);
    io->Close();
    return bytes;
}

TiffFile::TiffFile(const uint8_t* data, size_t size) : data_(data), size_(size)
{
    Require(size >= 8, IMG_BAD_TIFF);
    if (data[0] == 'I' && data[1] == 'I')
        bigEndian_ = false;
    else if (data[0] == 'M' && data[1] == 'M')
        bigEndian_ = true;
    else
        Fail(IMG_BAD_TIFF);
    Require(U16(2) == 42, IMG_BAD_TIFF);
    firstIfd_ = U32(4);
}

uint16_t TiffFile::U16(uint64_t at) const
{
    Require(at + 2 <= size_, IMG_BAD_TIFF);
    return bigEndian_ ? Get_BE16(data_ + at) : Get_LE16(data_ + at);
}

uint32_t TiffFile::U32(uint64_t at) const
{
    Require(at + 4 <= size_, IMG_BAD_TIFF);
    return bigEndian_ ? Get_BE32(data_ + at) : Get_LE32(data_ + at);
}

std::vector<uint32_t> TiffFile::Values(const ValueRef& ref) const
{
    Require(ref.type == 3 || ref.type == 4, IMG_BAD_TIFF);
    const uint64_t size = Type_Size(ref.type);
    Require(ref.location + size * ref.count <= size_, IMG_BAD_TIFF);
    std::vector<uint32_t> values(ref.count);
    for (uint32_t i = 0; i < ref.count; ++i)
        values[i] = ref.type == 3 ? U16(ref.location + 2 * uint64_t{i}) : U32(ref.location + 4 * uint64_t{i});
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
    for (uint64_t e = first; e < first + 12 * count; e += 12) {
        const uint16_t tag = U16(e);
        ValueRef ref{U16(e + 2), U32(e + 4), e + 8};
        const uint64_t bytes = uint64_t{ref.count} * static_cast<uint64_t>(Type_Size(ref.type));
        if (bytes > 4) ref.location = U32(e + 8);
        // A single SHORT or LONG value; a LONG one is taken modulo 65536.
        auto single = [&]() -> int {
            Require(ref.count == 1 && (ref.type == 3 || ref.type == 4), IMG_BAD_TIFF);
            return ref.type == 3 ? U16(e + 8) : static_cast<int>(U32(e + 8) & 0xFFFF);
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
        case 292: d.t4Options = ref.type == 4 && ref.count == 1 ? U32(e + 8) : static_cast<uint32_t>(single()); break;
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
        case 297:
            Require(ref.type == 3 && ref.count >= 1, IMG_BAD_TIFF);
            d.pageNumber = U16(ref.location);
            d.pageNumberValues = ref;
            d.hasPageNumber = true;
            break;
        case 320: d.colorMap = ref; break;
        default: break;
        }
    }
    d.nextIfdAt = first + 12 * count;
    d.nextIfd = U32(d.nextIfdAt);
    if (d.info.compression == 2 && !d.photometricTag) d.info.photometric = 0;
    d.info.bitsPerPixel = d.info.samplesPerPixel >= 3 ? 24 : d.info.bitsPerSample;
    return d;
}

void TiffFile::Strip_Table(const Directory& d, std::vector<uint64_t>* offsets, std::vector<uint64_t>* counts) const
{
    const std::vector<uint32_t> starts = Values(d.stripOffsets);
    std::vector<uint32_t> lengths;
    if (d.hasStripByteCounts) lengths = Values(d.stripByteCounts);
    const size_t n = starts.size();
    // With one strip, no byte counts, or a first count beyond the file, the
    // counts are the gaps between the offsets.
    const bool derive = n == 1 || lengths.size() != n || (n > 0 && lengths[0] > size_);
    offsets->assign(starts.begin(), starts.end());
    counts->assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t start = starts[i];
        if (start >= size_) continue;  // an empty strip: its rows end early
        uint64_t length = lengths.empty() || derive ? 0 : lengths[i];
        if (derive) length = i + 1 < n && starts[i + 1] > start ? starts[i + 1] - start : size_ - start;
        (*counts)[i] = std::min<uint64_t>(length, size_ - start);
    }
}

}  // namespace imagefile::tiff
