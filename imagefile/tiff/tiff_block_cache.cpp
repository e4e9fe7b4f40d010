#include "imagefile/tiff/tiff_block_cache.h"

#include <algorithm>
#include <cstring>

#include "imagefile/core/untrusted_input.h"

namespace imagefile::tiff {

void BlockCache::Get(uint64_t at, size_t n, uint8_t* out)
{
    Require(n <= kBlock && at <= size_ && n <= size_ - at, IMG_BAD_TIFF);
    while (n > 0) {
        const size_t within = static_cast<size_t>(at % kBlock);
        const size_t part = std::min(n, kBlock - within);
        std::memcpy(out, Block(at / kBlock) + within, part);
        out += part;
        at += part;
        n -= part;
    }
}

void BlockCache::Get_Few(uint64_t at, size_t n, uint8_t* out)
{
    Require(n <= kFew && at <= size_ && n <= size_ - at, IMG_BAD_TIFF);
    if (n == 0) return;
    if (Holds(at / kBlock) && Holds((at + n - 1) / kBlock)) {
        Get(at, n, out);
        return;
    }
    Spend(n);
    Seek_Or_Fail(io_, static_cast<int64_t>(at), IMG_BAD_TIFF);
    Read_Or_Fail(io_, out, n, IMG_BAD_TIFF);
}

void BlockCache::Spend(uint64_t n)
{
    Require(n <= budget_, IMG_BAD_TIFF);
    budget_ -= n;
}

size_t BlockCache::Slot(uint64_t index) const
{
    // A search probes at strides of powers of two: hashed slots keep such
    // blocks from landing on one slot.
    return (size_ + kBlock - 1) / kBlock <= kSlots ? static_cast<size_t>(index)
                                                   : static_cast<size_t>((index * 0x9E3779B97F4A7C15u) >> 40) % kSlots;
}

const uint8_t* BlockCache::Block(uint64_t index)
{
    if (!bytes_) {
        // A small file gets a slot for each of its blocks, no more.
        const auto slots = static_cast<size_t>(std::min<uint64_t>((size_ + kBlock - 1) / kBlock, kSlots));
        bytes_.reset(new uint8_t[slots * kBlock]);
        held_.assign(slots, ~uint64_t{0});
    }
    const size_t slot = Slot(index);
    uint8_t* block = bytes_.get() + slot * kBlock;
    if (held_[slot] != index) {
        held_[slot] = ~uint64_t{0};
        const uint64_t start = index * kBlock;
        const uint64_t length = std::min<uint64_t>(kBlock, size_ - start);
        Spend(length);
        Seek_Or_Fail(io_, static_cast<int64_t>(start), IMG_BAD_TIFF);
        Read_Or_Fail(io_, block, static_cast<size_t>(length), IMG_BAD_TIFF);
        held_[slot] = index;
    }
    return block;
}

}  // namespace imagefile::tiff
