// The walk over a TIFF file's chain of directories: it counts the pages,
// finds the one asked for and tells the append what to patch. A page's place
// needs only a directory's entry count and its link, and its number the
// PageNumber entry besides, so the walk reads those and leaves the other
// entries to the page that is loaded.
//
// A page's number is read as libtiff reads it: from the first PageNumber
// entry in file order (libtiff passes over any later one), when that entry
// holds exactly two values of an integer type (BYTE, SHORT, LONG, their
// signed forms, LONG8 or SLONG8), each from 0 to 65535, within the file;
// another entry gives the page no number and refuses nothing. Only a reading
// of the entries tells which PageNumber entry comes first, so a directory's
// entries are read in full, its tags only, while the entries so read fit in
// the file: the directories of a sound file do not overlap, so theirs always
// fit. Past that, directories share bytes (a damaged file, where each of
// thousands of directories may claim 65,535 entries over the same bytes):
// a binary search over the tags, sorted as they should be, finds PageNumber
// among 65,535 entries in 17 reads; its answer stands where its probes met
// the tags in order, and a directory met out of order refuses the file when
// its number is needed. Every walk thus reads at most the file's size in
// entries and some 20 probes a directory, and directories lie at distinct
// offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagefile/core/codec_error.h"
#include "imagefile/tiff/tiff_block_cache.h"
#include "imagefile/tiff/tiff_directory.h"

namespace imagefile::tiff {

// Whether a walk reads the pages' PageNumber entries: page numbers, and the
// append's renumbering, need them; places do not.
enum class PageNumbers { skipped, read };

struct PageLink {  // what the walk reads of a directory
    uint32_t offset = 0;           // of the directory
    bool hasPageNumber = false;    // false when skipped, or when none is read
    int pageNumber = 0;            // the PageNumber tag's first value
    uint64_t pageNumberEntry = 0;  // the file position of that entry, which an append rewrites
    // Where the values of that entry lie when they do not fit in it and its
    // form is one libtiff reads a number from, whatever they hold, even past
    // the file's end: bytes an append must not change. valuesSize 0: none.
    uint64_t valuesAt = 0;
    uint64_t valuesSize = 0;
    uint32_t nextIfd = 0;
    uint64_t nextIfdAt = 0;        // the file position of the next-IFD offset
};

// Reads directories for one walk, keeping the count of entries it may still
// read in full.
class ChainReader {
public:
    explicit ChainReader(const TiffFile& file);

    // The directory at `offset`, its PageNumber entry read or skipped.
    // Throws -6 when its entries or its link lie beyond the file, or when
    // its tags are met out of order after the directories were found to
    // overlap.
    PageLink Read(uint32_t offset, PageNumbers numbers);

private:
    struct Search {
        int64_t index;  // of the first PageNumber entry, or -1
        bool ordered;   // false when the probed tags were out of order
    };
    // Binary search of the `count` entries from `first`.
    Search Search_Sorted(uint64_t first, uint32_t count);
    // The index of the first PageNumber entry among all `count` entries from
    // `first` (within the file), or -1.
    int64_t Scan(uint64_t first, uint32_t count);
    // The index of the first PageNumber entry, or -1: read in full while the
    // budget allows, else searched.
    int64_t Find_Page_Number(uint64_t first, uint32_t count);
    // The PageNumber entry at `entry` into d: its number as libtiff reads
    // it (hasPageNumber false when libtiff reads none) and where its values
    // lie.
    void Page_Number(uint64_t entry, PageLink& d);
    uint16_t U16(uint64_t at);
    uint32_t U32(uint64_t at);

    const TiffFile& file_;
    BlockCache blocks_;
    uint64_t scanBudget_;  // entries that may still be read in full
};

// The directory offsets a walk has met, in an open-addressed table at most
// half full: 16 bytes an entry at most, one entry for each offset of the file
// at most.
class OffsetSet {
public:
    // False when the offset (never 0) was there already.
    bool Insert(uint32_t offset);
    size_t Size() const { return count_; }

private:
    std::vector<uint32_t> table_ = std::vector<uint32_t>(64, 0);  // 0: an empty slot
    size_t count_ = 0;
};

// Visits every directory in file order with its page number (the PageNumber
// tag's first value, else the previous page's number + 1 from 0; the
// position when the numbers are skipped) and its position; the visitor
// returns true to stop. A chain that loops, or a directory that Read
// refuses, throws -6.
template <class Visit>
void Walk_Pages(const TiffFile& file, PageNumbers numbers, Visit&& visit)
{
    ChainReader chain(file);
    OffsetSet seen;
    int number = 0;
    for (uint32_t offset = file.First_Ifd();;) {
        if (offset == 0 || !seen.Insert(offset) || seen.Size() > 0x7FFFFFFF) Fail(IMG_BAD_TIFF);
        const PageLink d = chain.Read(offset, numbers);
        if (d.hasPageNumber) number = d.pageNumber;
        if (visit(d, number, static_cast<int>(seen.Size()) - 1) || d.nextIfd == 0) return;
        ++number;
        offset = d.nextIfd;
    }
}

}  // namespace imagefile::tiff
