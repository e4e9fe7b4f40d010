// Small reads scattered over a file: a directory's entry count, its link and
// the few entries a search probes. Each would cost a seek and a read of its
// own; 128 blocks of 2 KiB are kept instead, so that a walk over directories
// that lie close together, or overlap, reads each block it touches about
// once for each place of a probe. Probes of directories scattered over a
// large file can still miss every time, so the bytes the cache reads are
// budgeted to a multiple of the file's size: a sound file's walk reads each
// block about once, and past the budget the file is refused, not walked for
// minutes. The few value bytes a directory points to elsewhere (a page
// number's) are read by themselves when no block holds them, and spend only
// their own bytes of the budget: each directory costs a block at most.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imagefile/core/image_io.h"

namespace imagefile::tiff {

class BlockCache {
public:
    // The source must outlive the cache; `size` is the file's size.
    BlockCache(ImageIO& io, uint64_t size)
        : io_(io), size_(size), budget_(kBudgetBase + std::min<uint64_t>(size, uint64_t{1} << 56) * kBudgetPerByte)
    {
    }

    // Copies the n (at most kBlock) bytes at `at` to out: throws -6 when
    // they do not lie within the file, cannot be read, or reading them would
    // pass the budget.
    void Get(uint64_t at, size_t n, uint8_t* out);
    // The same for a few bytes (at most kFew) that may lie far from the
    // blocks read: copied from the blocks held, else read by themselves.
    void Get_Few(uint64_t at, size_t n, uint8_t* out);

    static constexpr size_t kBlock = 2048;
    // Bytes a cache may read: kBudgetPerByte for each byte of the file, and
    // kBudgetBase besides, for small files.
    static constexpr uint64_t kBudgetPerByte = 64;
    static constexpr uint64_t kBudgetBase = uint64_t{1} << 20;
    static constexpr size_t kFew = 16;

private:
    static constexpr size_t kSlots = 128;

    // The slot that holds the block of the file that starts at index * kBlock.
    size_t Slot(uint64_t index) const;
    bool Holds(uint64_t index) const { return bytes_ && held_[Slot(index)] == index; }
    // That block, read if need be.
    const uint8_t* Block(uint64_t index);
    // Spends n bytes of the budget: throws -6 when they are not there.
    void Spend(uint64_t n);

    ImageIO& io_;
    uint64_t size_;
    uint64_t budget_;                   // bytes that may still be read
    std::unique_ptr<uint8_t[]> bytes_;  // kSlots blocks, allocated at the first read
    std::vector<uint64_t> held_;        // the block index in each slot, or ~0
};

}  // namespace imagefile::tiff
