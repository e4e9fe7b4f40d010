// Where the rows of uncompressed files land: files Pillow writes at every
// row padding, bottom-up and turned top-down, whole and cut short, loaded
// from a file and from memory into the whole image, a band of its rows, a
// narrower area and images larger than the file. Pillow decodes the same
// files; every byte outside what the file fills keeps its old value.
#include "imagefile/bmp/bmp_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "imagefile/core/image_errors.h"
#include "imagefile/image_table.h"
#include "tests/imagefile/format_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

// Writes Pillow's files and, beside each, Pillow's decoding as a PPM file.
// Widths 1 to 17 give every row padding; 30001 pixels of 32 bits are a row
// longer than the reader's usual buffer. Top-down copies have their rows
// reversed and the height negated.
const char kPillowFiles[] = R"(
import struct, sys
from PIL import Image
folder = sys.argv[1]
def ppm(path):
    im = Image.open(path).convert("RGB")
    open(path + ".ppm", "wb").write(b"P6\n%d %d\n255\n" % im.size + im.tobytes())
sizes = [(w, h) for w in (1, 2, 3, 4, 5, 7, 8, 16, 17) for h in (1, 6)] + [(30001, 2)]
for w, h in sizes:
    rgb = Image.new("RGB", (w, h))
    rgb.putdata([((x * 37 + y * 11) % 256, (x * 5 + y * 70) % 256, (x * x + y) % 256)
                 for y in range(h) for x in range(w)])
    for mode, bits in (("L", 8), ("P", 8), ("RGB", 24), ("RGBA", 32)):
        im = rgb.quantize(37) if mode == "P" else rgb.convert(mode)
        path = f"{folder}/{mode}_{w}x{h}"
        im.save(path + ".bmp")
        ppm(path + ".bmp")
        data = open(path + ".bmp", "rb").read()
        off = struct.unpack_from("<I", data, 10)[0]
        stride = (w * bits + 31) // 32 * 4
        rows = [data[off + i * stride: off + (i + 1) * stride] for i in range(h)]
        top = data[:22] + struct.pack("<i", -h) + data[26:off] + b"".join(reversed(rows))
        open(path + "_top.bmp", "wb").write(top)
        ppm(path + "_top.bmp")
)";

struct Bmp_File {
    std::string path;
    std::vector<uint8_t> bytes;
    Rgb pillow;          // Pillow's decoding of the whole file
    int width, height;
    int bits;            // of the file
    bool topDown;
    uint32_t pixelOffset;
    size_t rowBytes;     // a stored row, padding included
};

Bmp_File Read_File(const std::string& path)
{
    Bmp_File f{path, Read_Bytes(path), Read_Ppm(path + ".ppm"), 0, 0, 0, false, 0, 0};
    auto le = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | f.bytes[at + size_t(i)];
        return v;
    };
    const auto height = static_cast<int32_t>(le(22, 4));
    f.width = static_cast<int>(le(18, 4));
    f.height = std::abs(height);
    f.topDown = height < 0;
    f.bits = static_cast<int>(le(28, 2));
    f.pixelOffset = le(10, 4);
    f.rowBytes = (size_t(f.width) * size_t(f.bits) + 31) / 32 * 4;
    return f;
}

// Where a load puts the file: the image's size, its area, the value every
// byte holds before the load, and pixels more per row than the image's
// header says (a caller's descriptor with longer rows).
struct Placement {
    const char* what;
    int width, height;
    uint32_t left, top, right, bottom;
    uint8_t fill;
    int longerRows = 0;
};

std::vector<Placement> Placements(const Bmp_File& f)
{
    const uint32_t w = uint32_t(f.width), h = uint32_t(f.height);
    return {
        {"whole image", f.width, f.height, 0, 0, w - 1, h - 1, 0x77},
        {"band of rows", f.width, f.height, 0, h / 3, w - 1, h - 1 - h / 4, 0x77},
        {"narrower area", f.width, f.height, w > 1 ? 1u : 0u, 0, w - 1, h - 1, 0x77},
        {"taller image", f.width, f.height + 2, 0, 0, w - 1, h + 1, 0x77},
        {"larger image", f.width + 3, f.height + 2, 0, 0, w + 2, h + 1, 0x77},
        {"longer rows", f.width, f.height, 0, 0, w - 1, h - 1, 0x77, 4},
    };
}

// Checks every byte of the image after loading the first `size` bytes of
// the file: the file's top rows from the area's top row (or, for a shorter
// file, so that its last row is the area's bottom row) and its left columns
// from the area's left; Pillow's colours there, the old byte everywhere
// else, row padding included. A row is stored when the pixels of it that
// reach the area are there.
void Expect_Placed(const ImageDescriptor& image, const Bmp_File& f, size_t size, uint8_t fill)
{
    const int bytesPerPixel = image.header->biBitCount / 8;
    const int64_t areaRows = std::min<int64_t>(f.height, int64_t{image.bottom} - image.top + 1);
    const int64_t areaWidth = std::min<int64_t>(f.width, int64_t{image.right} - image.left + 1);
    const size_t present = size - f.pixelOffset, kept = (size_t(areaWidth) * size_t(f.bits) + 7) / 8;
    const int64_t stored = int64_t(present / f.rowBytes + (present % f.rowBytes >= kept ? 1 : 0));
    const int64_t height = image.header->biHeight;
    int wrong = 0;
    for (int64_t y = 0; y < height; ++y) {
        // The file's row (counted from its top) that lands on image row y.
        const int64_t fy = y - (int64_t{image.bottom} - areaRows + 1);
        const int64_t k = f.topDown ? fy : f.height - 1 - fy;  // its place in the file
        const bool filled = fy >= 0 && fy < areaRows && k < stored;
        const uint8_t* row = image.pixels + (height - 1 - y) * image.rowBytes;
        for (int64_t i = 0; i < image.rowBytes; ++i) {
            const int64_t x = i / bytesPerPixel - image.left;
            if (!filled || i < int64_t{image.left} * bytesPerPixel || x >= areaWidth) {
                wrong += row[i] != fill;
                continue;
            }
            if (i % bytesPerPixel) continue;
            const uint8_t* bgr = bytesPerPixel == 3 ? row + i : image.palette + 4 * row[i];
            const uint8_t* rgb = f.pillow.pixels.data() + 3 * (fy * f.width + x);
            wrong += bgr[0] != rgb[2] || bgr[1] != rgb[1] || bgr[2] != rgb[0];
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(BmpLoad, RowsOfEveryPaddingLandInTheAreaAsPillowDecodesThem)
{
    if (!Have_Pillow()) GTEST_SKIP() << "Pillow is not installed";
    Temp_Dir dir;
    const std::string command = std::string(QUORVEL_SYSTEM_PYTHON) + " -c '" + kPillowFiles + "' " + dir.Path();
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().extension() == ".bmp") paths.push_back(entry.path());
    EXPECT_EQ(paths.size(), 152u);
    for (const std::string& name : paths) {
        const Bmp_File f = Read_File(name);
        SCOPED_TRACE(f.path);
        ASSERT_EQ(f.pillow.width, f.width);
        // Whole, and cut one byte short of the pixels of the row after half
        // of them.
        for (const bool whole : {true, false}) {
            SCOPED_TRACE(whole);
            std::vector<uint8_t> bytes = f.bytes;
            const size_t pixels = (size_t(f.width) * size_t(f.bits) + 7) / 8;
            if (!whole) bytes.resize(f.pixelOffset + size_t(f.height / 2) * f.rowBytes + pixels - 1);
            const std::string path = Write_Made_File(dir.Path() + "loaded", bytes);
            for (const Placement& p : Placements(f)) {
                SCOPED_TRACE(p.what);
                for (const bool memory : {false, true}) {
                    OwnedImage image(p.width + p.longerRows, p.height, f.bits == 32 ? 24 : f.bits);
                    image.d.header->biWidth = p.width;
                    std::memset(image.d.pixels, p.fill, image.d.header->biSizeImage);
                    image.d.left = p.left, image.d.top = p.top, image.d.right = p.right, image.d.bottom = p.bottom;
                    if (memory && bytes.size() < 100) {
                        EXPECT_EQ(BmpLoadMemory(bytes.data(), bytes.size(), &image.d), IMG_SHORT_MEMORY_BLOCK);
                        continue;
                    }
                    ASSERT_EQ(memory ? BmpLoadMemory(bytes.data(), bytes.size(), &image.d)
                                     : BmpLoad(path.c_str(), &image.d),
                              0)
                        << memory;
                    Expect_Placed(image.d, f, bytes.size(), p.fill);
                }
            }
            // The table's wrapper makes the image at least 16 x 16.
            OwnedImage wrapped;
            ASSERT_EQ(Image_Load_Bmp(path.c_str(), &wrapped.d), 0);
            Expect_Placed(wrapped.d, f, bytes.size(), 0);
        }
    }
}

}  // namespace
