#include "imagefile/tiff/tiff_walk.h"

#include <algorithm>
#include <iterator>

#include "imagefile/core/field_order.h"
#include "imagefile/core/untrusted_input.h"

namespace imagefile::tiff {

namespace {

constexpr uint32_t kPageNumber = 297;

}  // namespace

// Directories that do not overlap hold at most one 12-byte entry for every
// 12 bytes of the file.
ChainReader::ChainReader(const TiffFile& file)
    : file_(file), blocks_(file.Source(), file.Size()), scanBudget_(file.Size() / 12)
{
}

uint16_t ChainReader::U16(uint64_t at)
{
    uint8_t b[2];
    blocks_.Get(at, 2, b);
    return file_.Big_Endian() ? Get_BE16(b) : Get_LE16(b);
}

uint32_t ChainReader::U32(uint64_t at)
{
    uint8_t b[4];
    blocks_.Get(at, 4, b);
    return file_.Big_Endian() ? Get_BE32(b) : Get_LE32(b);
}

PageLink ChainReader::Read(uint32_t offset, PageNumbers numbers)
{
    PageLink d;
    d.offset = offset;
    const uint32_t count = U16(offset);
    const uint64_t first = uint64_t{offset} + 2;
    Require(first + 12 * uint64_t{count} + 4 <= file_.Size(), IMG_BAD_TIFF);
    d.nextIfdAt = first + 12 * uint64_t{count};
    d.nextIfd = U32(d.nextIfdAt);
    if (numbers == PageNumbers::skipped) return d;
    const int64_t index = Find_Page_Number(first, count);
    if (index >= 0) {
        d.pageNumberEntry = first + 12 * static_cast<uint64_t>(index);
        Page_Number(d.pageNumberEntry, d);
    }
    return d;
}

void ChainReader::Page_Number(uint64_t entry, PageLink& d)
{
    struct Form {
        uint16_t type;
        uint8_t size;  // bytes a value
        uint16_t max;  // the largest value read
    };
    // BYTE, SHORT, LONG, SBYTE, SSHORT, SLONG, LONG8 and SLONG8, each with
    // the largest value libtiff takes: none above 65535, and no signed value
    // below 0 (read unsigned, it lies above the largest).
    static constexpr Form kForms[] = {{1, 1, 255},  {3, 2, 65535}, {4, 4, 65535},  {6, 1, 127},
                                      {8, 2, 32767}, {9, 4, 65535}, {16, 8, 65535}, {17, 8, 65535}};
    const uint16_t type = U16(entry + 2);
    const Form* form = std::find_if(std::begin(kForms), std::end(kForms), [&](const Form& f) { return f.type == type; });
    if (form == std::end(kForms) || U32(entry + 4) != 2) return;
    const uint64_t bytes = 2 * uint64_t{form->size};
    uint8_t b[2 * 8];
    if (bytes <= 4) {
        blocks_.Get(entry + 8, static_cast<size_t>(bytes), b);
    } else {
        // Values elsewhere, maybe far from any block read.
        d.valuesAt = U32(entry + 8);
        d.valuesSize = bytes;
        if (d.valuesAt > file_.Size() || bytes > file_.Size() - d.valuesAt) return;
        blocks_.Get_Few(d.valuesAt, static_cast<size_t>(bytes), b);
    }
    uint64_t values[2] = {};
    for (size_t i = 0; i < 2; ++i) {
        for (size_t k = 0; k < form->size; ++k) {
            const size_t byte = file_.Big_Endian() ? k : form->size - 1 - k;
            values[i] = values[i] << 8 | b[i * form->size + byte];
        }
        if (values[i] > form->max) return;
    }
    d.pageNumber = static_cast<int>(values[0]);
    d.hasPageNumber = true;
}

ChainReader::Search ChainReader::Search_Sorted(uint64_t first, uint32_t count)
{
    auto tag = [&](int64_t i) -> uint32_t { return U16(first + 12 * static_cast<uint64_t>(i)); };
    // Tags up to lo are below PageNumber, those from hi on at least it; every
    // tag probed lies between the nearest probed below and above it, the
    // first and last entries' tags bounding the rest.
    int64_t lo = -1, hi = count;
    uint32_t low = tag(0), high = tag(hi - 1);
    bool ordered = low <= high;
    while (ordered && hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        const uint32_t t = tag(mid);
        if (t < low || t > high) {
            ordered = false;
        } else if (t < kPageNumber) {
            lo = mid;
            low = t;
        } else {
            hi = mid;
            high = t;
        }
    }
    return {ordered && hi < int64_t{count} && high == kPageNumber ? hi : -1, ordered};
}

int64_t ChainReader::Scan(uint64_t first, uint32_t count)
{
    auto find = [&](const uint8_t* entries, uint32_t n) -> int64_t {
        for (uint32_t k = 0; k < n; ++k) {
            const uint8_t* tag = entries + 12 * size_t{k};
            if ((file_.Big_Endian() ? Get_BE16(tag) : Get_LE16(tag)) == kPageNumber) return k;
        }
        return -1;
    };
    // A small directory lies in the blocks its count and link were read
    // from; a large one is read in runs of its own, past the cache.
    constexpr uint32_t kSmall = BlockCache::kBlock / 12;
    if (count <= kSmall) {
        uint8_t entries[12 * kSmall];
        blocks_.Get(first, 12 * size_t{count}, entries);
        return find(entries, count);
    }
    constexpr uint32_t kRun = 4096;  // entries a read
    std::vector<uint8_t> run(12 * size_t{std::min(count, kRun)});
    for (uint32_t i = 0; i < count; i += kRun) {
        const uint32_t n = std::min(kRun, count - i);
        Seek_Or_Fail(file_.Source(), static_cast<int64_t>(first + 12 * uint64_t{i}), IMG_BAD_TIFF);
        Read_Or_Fail(file_.Source(), run.data(), 12 * size_t{n}, IMG_BAD_TIFF);
        const int64_t found = find(run.data(), n);
        if (found >= 0) return i + found;
    }
    return -1;
}

int64_t ChainReader::Find_Page_Number(uint64_t first, uint32_t count)
{
    if (count == 0) return -1;
    if (count <= scanBudget_) {
        scanBudget_ -= count;
        return Scan(first, count);
    }
    // More entries than the file holds: the directories overlap, and none is
    // read in full again.
    scanBudget_ = 0;
    const Search search = Search_Sorted(first, count);
    Require(search.ordered, IMG_BAD_TIFF);
    return search.index;
}

bool OffsetSet::Insert(uint32_t offset)
{
    if (2 * (count_ + 1) > table_.size()) {
        std::vector<uint32_t> old(2 * table_.size(), 0);
        old.swap(table_);
        count_ = 0;
        for (uint32_t o : old)
            if (o) Insert(o);
    }
    const size_t mask = table_.size() - 1;
    for (size_t i = (offset * size_t{0x9E3779B1u}) >> 7 & mask;; i = (i + 1) & mask) {
        if (table_[i] == offset) return false;
        if (table_[i] == 0) {
            table_[i] = offset;
            ++count_;
            return true;
        }
    }
}

}  // namespace imagefile::tiff
