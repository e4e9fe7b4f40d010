// The CCITT codecs against libtiff: strips libtiff codes decode to the same
// rows, strips we code decode in libtiff to the same rows and are the bytes
// libtiff writes, and damaged strips end with an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "imagefile/core/byte_order.h"
#include "imagefile/tiff/fax_codec.h"
#include "imagefile/core/image_errors.h"
#include "tests/imagefile/libtiff_bilevel.h"

namespace {

struct PageCase {
    PageKind kind;
    int width;
    int height;
};

// Odd widths, a byte's width, the fax widths 1728 and 2481, and runs beyond
// the 2560 make-up code.
std::vector<PageCase> Page_Cases()
{
    std::vector<PageCase> cases;
    for (PageKind kind : {PageKind::random_blocks, PageKind::text, PageKind::all_white, PageKind::all_black,
                          PageKind::alternating})
        for (int width : {1, 7, 8, 1728, 2481}) cases.push_back({kind, width, 37});
    cases.push_back({PageKind::long_runs, 2700, 20});
    return cases;
}

struct Coding {
    int compression;
    uint32_t group3Options;
};

// Decodes libtiff's strips with our decoder: 0 or the first error.
int Decode_Strips(const LibtiffStrips& coded, const Coding& coding, int fillOrder, BilevelPage* page)
{
    for (size_t s = 0; s < coded.strips.size(); ++s) {
        std::vector<uint8_t> strip = coded.strips[s];
        if (fillOrder == FILLORDER_LSB2MSB) ReverseBitOrder(strip.data(), static_cast<int>(strip.size()));
        const int first = static_cast<int>(s) * coded.rowsPerStrip;
        const int rows = std::min(coded.rowsPerStrip, page->height - first);
        const int result = FaxDecodeStrip(coding.compression, coding.group3Options, page->width, rows, strip.data(),
                                          strip.size(), page->Row(first), page->Row_Bytes());
        if (result != 0) return result;
    }
    return 0;
}

// Our strips of the page, rowsPerStrip rows each.
int Encode_Strips(const BilevelPage& page, int compression, int rowsPerStrip, std::vector<std::vector<uint8_t>>* strips)
{
    for (int first = 0; first < page.height; first += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, page.height - first);
        std::vector<uint8_t> strip(static_cast<size_t>(page.width) * 2 * static_cast<size_t>(rows) + 64);
        size_t written = 0;
        const int result = FaxEncodeStrip(compression, page.width, rows, page.Row(first), page.Row_Bytes(),
                                          strip.data(), strip.size(), &written);
        if (result != 0) return result;
        strip.resize(written);
        strips->push_back(std::move(strip));
    }
    return 0;
}

BilevelPage Blank_Like(const BilevelPage& page)
{
    BilevelPage blank = page;
    std::fill(blank.bits.begin(), blank.bits.end(), uint8_t{0x5A});
    return blank;
}

TEST(FaxCodec, DecodesStripsLibtiffCodes)
{
    const Coding codings[] = {{COMPRESSION_CCITTRLE, 0},
                              {COMPRESSION_CCITTFAX3, 0},
                              {COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS},
                              {COMPRESSION_CCITTFAX4, 0}};
    for (const Coding& coding : codings)
        for (const PageCase& c : Page_Cases())
            for (int fillOrder : {FILLORDER_MSB2LSB, FILLORDER_LSB2MSB})
                for (int rowsPerStrip : {0, 7}) {
                    SCOPED_TRACE(::testing::Message() << "compression " << coding.compression << " options "
                                                      << coding.group3Options << " " << Page_Kind_Name(c.kind) << " "
                                                      << c.width << "x" << c.height << " fill order " << fillOrder
                                                      << " rows per strip " << rowsPerStrip);
                    const BilevelPage page = Make_Page(c.kind, c.width, c.height);
                    const LibtiffStrips coded = Libtiff_Encode(
                        page, {coding.compression, fillOrder, rowsPerStrip, coding.group3Options});
                    BilevelPage ours = Blank_Like(page);
                    ASSERT_EQ(Decode_Strips(coded, coding, fillOrder, &ours), 0);
                    ASSERT_EQ(Page_Bits(ours), Page_Bits(page));
                }
}

TEST(FaxCodec, LibtiffDecodesStripsWeCode)
{
    for (int compression : {COMPRESSION_CCITTRLE, COMPRESSION_CCITTFAX4})
        for (const PageCase& c : Page_Cases())
            for (int rowsPerStrip : {c.height, 7}) {
                SCOPED_TRACE(::testing::Message() << "compression " << compression << " " << Page_Kind_Name(c.kind)
                                                  << " " << c.width << "x" << c.height << " rows per strip "
                                                  << rowsPerStrip);
                const BilevelPage page = Make_Page(c.kind, c.width, c.height);
                const LibtiffLayout layout = {compression, FILLORDER_MSB2LSB, rowsPerStrip, 0};
                // libtiff's one-dimensional decoder holds one run too few for
                // a row that starts black and changes at every pixel of a
                // width that is a multiple of 32: it cannot read its own
                // coding of such pages either.
                if (Libtiff_Decode(page.width, page.height, layout, Libtiff_Encode(page, layout).strips).bits.empty())
                    continue;
                std::vector<std::vector<uint8_t>> strips;
                ASSERT_EQ(Encode_Strips(page, compression, rowsPerStrip, &strips), 0);
                const BilevelPage decoded = Libtiff_Decode(page.width, page.height, layout, strips);
                ASSERT_EQ(Page_Bits(decoded), Page_Bits(page));
            }
}

// The codings leave no choice: every run and mode is fixed by the rows, so a
// strip must be the very bytes libtiff writes, end-of-block code, padding
// and strip restarts included.
TEST(FaxCodec, StripsAreTheBytesLibtiffWrites)
{
    for (int compression : {COMPRESSION_CCITTRLE, COMPRESSION_CCITTFAX4})
        for (const PageCase& c : Page_Cases()) {
            SCOPED_TRACE(::testing::Message() << "compression " << compression << " " << Page_Kind_Name(c.kind) << " "
                                              << c.width);
            const BilevelPage page = Make_Page(c.kind, c.width, c.height);
            const LibtiffStrips theirs = Libtiff_Encode(page, {compression, FILLORDER_MSB2LSB, 7, 0});
            std::vector<std::vector<uint8_t>> ours;
            ASSERT_EQ(Encode_Strips(page, compression, theirs.rowsPerStrip, &ours), 0);
            ASSERT_EQ(ours, theirs.strips);
        }
}

// Group 4 rows are listed as at most 8191 changes; one-dimensional rows have
// no such limit.
TEST(FaxCodec, RowsWithMoreChangesThanTheListHolds)
{
    struct Case {
        int width;
        int compression;
        int expected;
    };
    // One row that starts white: a change at every pixel but the first.
    const Case cases[] = {{8192, COMPRESSION_CCITTFAX4, 0},  // 8191 changes
                          {8193, COMPRESSION_CCITTFAX4, IMG_TOO_MANY_CHANGES},
                          {8193, COMPRESSION_CCITTRLE, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " compression " << c.compression);
        const BilevelPage page = Make_Page(PageKind::alternating, c.width, 1);
        std::vector<std::vector<uint8_t>> strips;
        EXPECT_EQ(Encode_Strips(page, c.compression, 1, &strips), c.expected);
        const LibtiffStrips coded = Libtiff_Encode(page, {c.compression, FILLORDER_MSB2LSB, 0, 0});
        BilevelPage ours = Blank_Like(page);
        EXPECT_EQ(Decode_Strips(coded, {c.compression, 0}, FILLORDER_MSB2LSB, &ours), c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(Page_Bits(ours), Page_Bits(page));
        }
    }
}

TEST(FaxCodec, RefusesCodingsItDoesNotHandle)
{
    // Two-dimensional Group 3 data are refused rather than read as one-dimensional.
    const BilevelPage page = Make_Page(PageKind::text, 64, 30);
    const LibtiffStrips coded =
        Libtiff_Encode(page, {COMPRESSION_CCITTFAX3, FILLORDER_MSB2LSB, 0, GROUP3OPT_2DENCODING});
    BilevelPage ours = Blank_Like(page);
    EXPECT_EQ(Decode_Strips(coded, {COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING}, FILLORDER_MSB2LSB, &ours),
              IMG_UNSUPPORTED);
    const uint8_t strip[4] = {};
    uint8_t row[8] = {};
    size_t written = 0;
    EXPECT_EQ(FaxDecodeStrip(COMPRESSION_CCITTFAX3, GROUP3OPT_UNCOMPRESSED, 64, 1, strip, 4, row, 8), IMG_UNSUPPORTED);
    EXPECT_EQ(FaxDecodeStrip(COMPRESSION_LZW, 0, 64, 1, strip, 4, row, 8), IMG_UNSUPPORTED);
    EXPECT_EQ(FaxEncodeStrip(COMPRESSION_CCITTFAX3, 64, 1, row, 8, row, 8, &written), IMG_UNSUPPORTED);
    EXPECT_EQ(FaxDecodeStrip(COMPRESSION_CCITTFAX4, 0, 0, 1, strip, 4, row, 8), IMG_BAD_ARGUMENT);
    // A strip that does not fit the destination.
    EXPECT_EQ(FaxEncodeStrip(COMPRESSION_CCITTFAX4, 64, 1, row, 8, row, 1, &written), IMG_SHORT_WRITE);
}

// Cut strips must end with an error once rows are missing, and flipped bits
// may give other rows but never a read outside the strip (the sanitizer
// build watches) or a hang.
TEST(FaxCodec, DamagedStripsEndWithAnError)
{
    std::mt19937 rng(7);
    for (int compression : {COMPRESSION_CCITTRLE, COMPRESSION_CCITTFAX3, COMPRESSION_CCITTFAX4})
        for (PageKind kind : {PageKind::text, PageKind::random_blocks, PageKind::all_white}) {
            SCOPED_TRACE(::testing::Message() << "compression " << compression << " " << Page_Kind_Name(kind));
            const BilevelPage page = Make_Page(kind, 301, 40);
            const std::vector<uint8_t> strip = Libtiff_Encode(page, {compression, FILLORDER_MSB2LSB, 0, 0}).strips.at(0);
            BilevelPage out = Blank_Like(page);
            for (size_t keep = 0; keep < strip.size() / 2; keep += 1 + keep / 8)
                EXPECT_EQ(FaxDecodeStrip(compression, 0, page.width, page.height, strip.data(), keep, out.bits.data(),
                                         out.Row_Bytes()),
                          IMG_BAD_TIFF)
                    << keep << " of " << strip.size() << " bytes";
            for (int trial = 0; trial < 200; ++trial) {
                std::vector<uint8_t> damaged = strip;
                for (int flips = 0; flips < 3; ++flips)
                    damaged[rng() % damaged.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
                const int result = FaxDecodeStrip(compression, 0, page.width, page.height, damaged.data(),
                                                  damaged.size(), out.bits.data(), out.Row_Bytes());
                EXPECT_TRUE(result == 0 || result == IMG_BAD_TIFF) << result;
            }
        }
}

}  // namespace
