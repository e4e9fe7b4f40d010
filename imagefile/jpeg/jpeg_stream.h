// Reading side of the codec: the headers of a JPEG stream held in memory
// (markers, tables, frame and scan headers) and the decoder that turns its
// scans into pixel rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagefile/core/image_io.h"
#include "imagefile/jpeg/jpeg_codec.h"

struct JpegInfo;
struct JpegSource;

struct JpegFrameComponent {
    int id = 0;
    int h = 0, v = 0;
    int quantNumber = 0;
    int dcNumber = 0, acNumber = 0;
};

struct JpegScanHeader {
    int count = 0;
    int component[4] = {};  // indexes into the frame's components
    int ss = 0, se = 0, ah = 0, al = 0;
};

struct JpegStream {
    // The bytes held: all of a memory block, or a window over a file.
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    ImageIO* io = nullptr;  // the file the window reads, null for a block
    std::vector<std::uint8_t> window;
    std::size_t windowBytes = 0;  // read at a time
    bool sourceEnded = false;

    bool headerOnly = false;
    bool seenMarker = false;
    bool seenApp0 = false;
    bool frameLocked = false;  // decoding has started: another frame header is refused

    int frameType = -1;
    int width = 0, height = 0, components = 0, precision = 0;
    std::uint8_t sampling[4] = {};
    JpegFrameComponent comp[4];
    bool progressive = false;
    int restartInterval = 0;
    int detail = 0;  // JPEG_DATA_ENDED when a progressive file ended early

    struct Quant {
        bool defined = false;
        std::uint16_t values[64] = {};  // natural order
    } quant[4];
    struct Huff {
        bool defined = false;
        JpegHuffTable table;
    } dc[4], ac[4];
};

// Starts the stream at the source's first byte.
void AttachJpegSource(JpegStream& stream, const JpegSource& source);
// Moves the held bytes from pos to the window's start and reads more, so
// that at least n bytes lie at pos when the source has them: whether they
// do. Throws IMG_BAD_DATA with JPEG_READ_FAILED when a read fails.
bool RefillJpegStream(JpegStream& stream, std::size_t n);
// Whether n bytes lie at stream.pos (reading more when they can be had).
inline bool JpegHave(JpegStream& stream, std::size_t n)
{
    return stream.size - stream.pos >= n || RefillJpegStream(stream, n);
}

// Reads markers from stream.pos. Header-only mode stops at the first start of
// scan (position left at it); full mode reads the scan header into *scan and
// leaves the position after it. Returns 0, IMG_BAD_JPEG for a header that is
// not read, -15 at the end of the image, or JPEG_DATA_ENDED when the bytes
// end (or a segment runs past them) before a scan.
int ParseJpegMarkers(JpegStream& stream, JpegScanHeader* scan);

// Where decoded pixels go: `rows` rows of `columns` pixels of `channels`
// bytes (1 grey, 3 blue-green-red), row r at first + r x stride.
struct JpegOutput {
    std::uint8_t* first = nullptr;
    std::ptrdiff_t stride = 0;
    int columns = 0;
    int rows = 0;
    int channels = 0;
};

// Checks the frame (and, for progressive and multi-scan files, allocates the
// coefficient buffers), then decodes from the start of the stream into the
// output. Returns 0 or an image error code; exceptions of the entropy decoding
// (CodecError with IMG_BAD_DATA and a JpegDetail) pass through.
int DecodeJpeg(JpegStream& stream, const JpegOutput& out);
