// Reading side of the codec: the headers of a JPEG stream held in memory
// (markers, tables, frame and scan headers) and the decoder that turns its
// scans into pixel rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagefile/jpeg_codec.h"

struct JpegInfo;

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
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;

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
