#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "imagefile/core/field_order.h"
#include "imagefile/core/image_rows.h"
#include "imagefile/png/png_codec.h"
#include "imagefile/core/untrusted_input.h"

namespace {

// The compressed bytes of consecutive IDAT chunks, each chunk's CRC checked
// when its end is reached; another chunk type ends the data.
class IdatStream {
public:
    IdatStream(ImageIO& io, uint32_t firstLength) : io_(io), left_(firstLength)
    {
        static const uint8_t kIdat[4] = {'I', 'D', 'A', 'T'};
        crc_ = Png_Crc(0, kIdat, 4);
    }

    // Up to `capacity` bytes; 0 once the image data has ended.
    size_t Fill(uint8_t* buffer, size_t capacity)
    {
        while (left_ == 0 && !ended_) Next_Chunk();
        if (ended_) return 0;
        const size_t n = std::min<size_t>(capacity, left_);
        if (!io_.Read_All(buffer, n)) Png_Fail(png_short_read);
        crc_ = Png_Crc(crc_, buffer, n);
        left_ -= static_cast<uint32_t>(n);
        return n;
    }
    bool Bytes_Left() const { return left_ != 0; }
    // Checks the CRC of the last chunk of image data; compressed bytes after
    // the stream's end are an error.
    void Finish()
    {
        while (!ended_) {
            if (left_ != 0) Png_Fail(png_bad_stream_end);
            Next_Chunk();
        }
    }

private:
    void Next_Chunk()
    {
        uint8_t b[12];
        if (!io_.Read_All(b, 12)) Png_Fail(png_short_read);
        if (Get_BE32(b) != crc_ && kPngCheckCrc) Png_Fail(png_bad_crc);
        if (std::memcmp(b + 8, "IDAT", 4) != 0) {
            ended_ = true;
            return;
        }
        left_ = Get_BE32(b + 4);
        if (left_ > 0x7FFFFFFFu) Png_Fail(png_short_read);
        crc_ = Png_Crc(0, b + 8, 4);
    }

    ImageIO& io_;
    uint32_t left_;
    uint32_t crc_;
    bool ended_ = false;
};

class Inflater {
public:
    Inflater(ImageIO& io, uint32_t firstLength) : idat_(io, firstLength)
    {
        std::memset(&z_, 0, sizeof z_);
        if (inflateInit2(&z_, 15) != Z_OK) Png_Fail(png_zlib_init);
    }
    ~Inflater() { inflateEnd(&z_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Fills `row` whole with decompressed bytes.
    void Row(uint8_t* row, size_t n)
    {
        z_.next_out = row;
        z_.avail_out = static_cast<uInt>(n);
        while (z_.avail_out > 0) {
            if (z_.avail_in == 0) {
                z_.next_in = input_;
                z_.avail_in = static_cast<uInt>(idat_.Fill(input_, sizeof input_));
            }
            if (ended_) Png_Fail(png_bad_stream_end);
            const int status = inflate(&z_, Z_PARTIAL_FLUSH);
            if (status == Z_STREAM_END) {
                ended_ = true;
                if (z_.avail_out > 0 || z_.avail_in > 0 || idat_.Bytes_Left()) Png_Fail(png_bad_stream_end);
                return;
            } else if (status == Z_BUF_ERROR && z_.avail_in == 0) {
                Png_Fail(png_bad_stream_end);  // the data ended before the image
            } else if (status != Z_OK) {
                Png_Fail(png_corrupt_data);
            }
        }
    }

    // Reads the stream to its end, so that its checksum and the CRC of the
    // last chunk are checked too.
    void Finish()
    {
        while (!ended_) {
            if (z_.avail_in == 0) {
                z_.next_in = input_;
                z_.avail_in = static_cast<uInt>(idat_.Fill(input_, sizeof input_));
            }
            uint8_t extra = 0;
            z_.next_out = &extra;
            z_.avail_out = 1;
            const int status = inflate(&z_, Z_PARTIAL_FLUSH);
            if (z_.avail_out == 0) Png_Fail(png_bad_stream_end);  // bytes beyond the last row
            if (status == Z_STREAM_END)
                ended_ = true;
            else if (status == Z_BUF_ERROR && z_.avail_in == 0)
                Png_Fail(png_bad_stream_end);
            else if (status != Z_OK)
                Png_Fail(png_corrupt_data);
        }
        if (z_.avail_in > 0 || idat_.Bytes_Left()) Png_Fail(png_bad_stream_end);
        idat_.Finish();
    }

private:
    IdatStream idat_;
    z_stream z_;
    uint8_t input_[8192];
    bool ended_ = false;
};

void Unfilter(uint8_t* row, const uint8_t* previous, size_t n, size_t bpp, int type)
{
    switch (type) {
    case 1:
        for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
        break;
    case 2:
        for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + previous[i]);
        break;
    case 3:
        for (size_t i = 0; i < bpp && i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + previous[i] / 2);
        for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + (row[i - bpp] + previous[i]) / 2);
        break;
    case 4:
        for (size_t i = 0; i < bpp && i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + previous[i]);
        for (size_t i = bpp; i < n; ++i)
            row[i] = static_cast<uint8_t>(row[i] + Png_Paeth(row[i - bpp], previous[i], previous[i - bpp]));
        break;
    default: break;  // 0, and the undefined types 5 to 255, leave the row
    }
}

// Sample k of a row of `depth`-bit samples (the high byte of 16-bit ones).
inline int Sample(const uint8_t* row, size_t k, int depth)
{
    switch (depth) {
    case 8: return row[k];
    case 16: return row[2 * k];
    default: {
        const size_t bit = k * size_t(depth);
        return row[bit / 8] >> (8 - depth - bit % 8) & ((1 << depth) - 1);
    }
    }
}

// Stores `count` pixels of an unfiltered pass row at columns x0, x0 + dx, ...
// of the destination row (columns counted from the area's left edge).
void Store(const PngInfo& info, const uint8_t* src, size_t count, uint8_t* out, uint32_t left, int x0, int dx)
{
    const int depth = info.bitDepth, channels = info.channels;
    if (info.loadBits == 24) {
        for (size_t k = 0; k < count; ++k) {
            uint8_t* o = out + 3 * (left + x0 + k * size_t(dx));
            const size_t s = k * size_t(channels);
            o[0] = static_cast<uint8_t>(Sample(src, s + 2, depth));
            o[1] = static_cast<uint8_t>(Sample(src, s + 1, depth));
            o[2] = static_cast<uint8_t>(Sample(src, s, depth));
        }
    } else if (info.loadBits == 8) {
        if (depth == 8 && channels == 1 && dx == 1) {
            std::memcpy(out + left + x0, src, count);
            return;
        }
        const int scale = info.colorType == 0 && depth == 2 ? 85 : info.colorType == 0 && depth == 4 ? 17 : 1;
        for (size_t k = 0; k < count; ++k)
            out[left + x0 + k * size_t(dx)] = static_cast<uint8_t>(Sample(src, k * size_t(channels), depth) * scale);
    } else {
        for (size_t k = 0; k < count; ++k) {
            const size_t bit = left + x0 + k * size_t(dx);
            const auto mask = static_cast<uint8_t>(0x80u >> (bit % 8));
            if (src[k / 8] >> (7 - k % 8) & 1)
                out[bit / 8] = static_cast<uint8_t>(out[bit / 8] | mask);
            else
                out[bit / 8] = static_cast<uint8_t>(out[bit / 8] & ~mask);
        }
    }
}

}  // namespace

int Png_Load_From(ImageIO& io, ImageDescriptor* image)
{
    const PngLayout layout = Png_Read_Layout(io);
    const PngInfo& info = layout.info;
    Require_Depth(image, info.loadBits);
    const int64_t areaWidth = std::min<int64_t>(info.width, Area_Width(image));
    const int64_t areaRows = std::min<int64_t>(info.height, Area_Height(image));
    const uint64_t lineBytes = Checked_Row_Bytes(info.width, uint64_t(info.pixelBits), 1, IMG_PNG_ERROR);
    std::vector<uint8_t> row = Bounded_Buffer(lineBytes + 1), previous = Bounded_Buffer(lineBytes + 1);
    const size_t bpp = size_t(info.pixelBits + 7) / 8;

    Seek_Or_Fail(io, layout.idatOffset, IMG_PNG_ERROR, png_short_read);
    Inflater inflater(io, layout.idatLength);
    const int passes = info.interlaced ? 7 : 1;
    // Rows below the destination's are not inflated once no later pass needs
    // the stream: then the rest of the file goes unchecked.
    int lastPass = 0;
    for (int p = 0; p < passes; ++p)
        if (int64_t{info.width} > (info.interlaced ? kAdam7[p] : kNoInterlace).x0) lastPass = p;
    for (int p = 0; p < passes; ++p) {
        const PngPass pass = info.interlaced ? kAdam7[p] : kNoInterlace;
        if (int64_t{info.width} <= pass.x0) continue;
        const uint64_t pixels = (uint64_t{info.width} - uint64_t(pass.x0) + uint64_t(pass.dx) - 1) / uint64_t(pass.dx);
        const size_t bytes = static_cast<size_t>((pixels * uint64_t(info.pixelBits) + 7) / 8);
        const size_t stored = areaWidth > pass.x0 ? static_cast<size_t>((areaWidth - pass.x0 + pass.dx - 1) / pass.dx) : 0;
        std::fill(previous.begin(), previous.end(), uint8_t{0});
        for (int64_t r = pass.y0; r < int64_t{info.height}; r += pass.dy) {
            if (p == lastPass && r >= areaRows) return IMG_OK;
            inflater.Row(row.data(), bytes + 1);
            Unfilter(row.data() + 1, previous.data() + 1, bytes, bpp, row[0]);
            if (r < areaRows && stored > 0)
                Store(info, row.data() + 1, stored, Image_Row(image, image->top + r), image->left, pass.x0, pass.dx);
            std::swap(row, previous);
        }
    }
    inflater.Finish();
    return IMG_OK;
}
