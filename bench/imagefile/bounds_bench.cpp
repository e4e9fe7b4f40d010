// Files whose few bytes ask for much work or memory, each read in a child
// process so that its peak memory is its own: the wall time (median of the
// repeats, run interleaved), the largest peak resident size and the largest
// peak of mapped memory (which counts allocations never touched).
//   bounds_bench [repeats] [jpeg side] [png rows] [text the cases run hold]
// Cases: a 700 MB TIFF (sparse) described and loaded into 64 x 48 pixels,
// beside libtiff opening it; a chain of 400,000 empty TIFF directories
// counted, beside libtiff counting them; a grey progressive JPEG of 1000
// refinement scans loaded whole and into 37 x 23 pixels, beside libjpeg
// decoding it; a PNG one pixel wide loaded into 23 rows, beside libpng
// reading 23 rows; a PNG taller than the loaders take through the table.
#include <fcntl.h>

#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "imagefile/imagefile.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { Put16(p, v), Put16(p + 2, v >> 16); }

bool Write_File(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// One uncompressed grey strip of 35000 x 20000 pixels, the directory behind it.
void Sparse_Tiff(const std::string& path)
{
    constexpr uint32_t w = 35000, h = 20000;
    const uint64_t ifd = 8 + uint64_t{w} * h;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    uint8_t header[8] = {'I', 'I', 42, 0};
    Put32(header + 4, uint32_t(ifd));
    const uint32_t e[][3] = {{256, 4, w}, {257, 4, h}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                             {273, 4, 8}, {277, 3, 1}, {278, 4, h}, {279, 4, w * h}};
    uint8_t dir[2 + 9 * 12 + 4] = {};
    Put16(dir, 9);
    for (int i = 0; i < 9; ++i) {
        uint8_t* p = dir + 2 + 12 * i;
        Put16(p, e[i][0]), Put16(p + 2, e[i][1]), Put32(p + 4, 1), Put32(p + 8, e[i][2]);
    }
    if (::pwrite(fd, header, 8, 0) != 8 || ::pwrite(fd, dir, sizeof dir, off_t(ifd)) != ssize_t(sizeof dir)) std::exit(2);
    ::close(fd);
}

Bytes Directory_Chain(uint32_t count)
{
    Bytes f(8 + 6 * size_t{count});
    std::memcpy(f.data(), "II*\0", 4);
    Put32(f.data() + 4, 8);
    for (uint32_t i = 0; i < count; ++i) Put32(f.data() + 8 + 6 * size_t{i} + 2, i + 1 < count ? 8 + 6 * (i + 1) : 0);
    return f;
}

class BitWriter {
public:
    explicit BitWriter(Bytes& out) : out_(out) {}
    void Put(uint32_t bits, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            byte_ = uint8_t(byte_ << 1 | (bits >> i & 1));
            if (++used_ == 8) Flush_Byte();
        }
    }
    void Finish()
    {
        while (used_ != 0) Put(1, 1);
    }

private:
    void Flush_Byte()
    {
        out_.push_back(byte_);
        if (byte_ == 0xFF) out_.push_back(0);
        byte_ = 0, used_ = 0;
    }
    Bytes& out_;
    uint8_t byte_ = 0;
    int used_ = 0;
};

// A grey progressive file: a DC scan, then `scans` AC refinement scans each
// an end-of-band run over every block.
Bytes Progressive_Jpeg(int side, int scans)
{
    Bytes f = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    f.insert(f.end(), 64, 1);
    const uint8_t frame[] = {0xFF, 0xC2, 0x00, 0x0B, 8, uint8_t(side >> 8), uint8_t(side), uint8_t(side >> 8),
                             uint8_t(side), 1, 1, 0x11, 0};
    f.insert(f.end(), std::begin(frame), std::end(frame));
    // DC category 0 and the AC run of 2^14 + 14 bits both coded "0".
    const uint8_t dc[] = {0xFF, 0xC4, 0x00, 0x14, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
    const uint8_t ac[] = {0xFF, 0xC4, 0x00, 0x14, 0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0};
    f.insert(f.end(), std::begin(dc), std::end(dc));
    f.insert(f.end(), std::begin(ac), std::end(ac));
    const uint64_t blocks = uint64_t((side + 7) / 8) * uint64_t((side + 7) / 8);
    const uint8_t dcScan[] = {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 0, 0x00};
    f.insert(f.end(), std::begin(dcScan), std::end(dcScan));
    {
        BitWriter w(f);
        for (uint64_t b = 0; b < blocks; ++b) w.Put(0, 1);
        w.Finish();
    }
    for (int s = 0; s < scans; ++s) {
        const uint8_t acScan[] = {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 1, 63, 0x10};
        f.insert(f.end(), std::begin(acScan), std::end(acScan));
        BitWriter w(f);
        // Runs of 16384 to 32767 blocks; the last may run past the end.
        for (uint64_t left = blocks; left > 0;) {
            const uint64_t run = std::clamp<uint64_t>(left, 16384, 32767);
            w.Put(0, 1), w.Put(uint32_t(run - 16384), 14);
            left -= std::min(left, run);
        }
        w.Finish();
    }
    f.insert(f.end(), {0xFF, 0xD9});
    return f;
}

Bytes Tall_Png(uint32_t width, uint32_t height)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const Bytes& data) {
        const auto n = uint32_t(data.size());
        for (int i = 0; i < 4; ++i) png.push_back(uint8_t(n >> (24 - 8 * i)));
        const size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        const auto crc = uint32_t(crc32(0, png.data() + start, uInt(png.size() - start)));
        for (int i = 0; i < 4; ++i) png.push_back(uint8_t(crc >> (24 - 8 * i)));
    };
    Bytes header = {0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) header[i] = uint8_t(width >> (24 - 8 * i)), header[4 + i] = uint8_t(height >> (24 - 8 * i));
    chunk("IHDR", header);
    z_stream z{};
    deflateInit(&z, 9);
    const Bytes zeros(1 << 20, 0);
    Bytes out(1 << 20), idat;
    const uint64_t total = uint64_t{height} * (width + 1);
    for (uint64_t done = 0; done < total || z.avail_in;) {
        const auto n = uInt(std::min<uint64_t>(zeros.size(), total - done));
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = n;
        done += n;
        const int flush = done == total ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            idat.insert(idat.end(), out.data(), out.data() + (out.size() - z.avail_out));
        } while (z.avail_out == 0);
        if (flush == Z_FINISH) break;
    }
    deflateEnd(&z);
    chunk("IDAT", idat);
    chunk("IEND", {});
    return png;
}

// --- the operations, each run in a child ---------------------------------

int Load_Into(int (*load)(const char*, ImageDescriptor*), const std::string& path, int w, int h, int bits)
{
    ImageDescriptor image{};
    if (AllocateImage(&image, w, h, bits) != 0) return -1000;
    const int r = load(path.c_str(), &image);
    FreeImage(&image);
    return r;
}

int Libtiff_Info(const std::string& path)
{
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return -1;
    uint32_t w = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFClose(t);
    return w ? 0 : -1;
}

int Libtiff_Pages(const std::string& path)
{
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return -1;
    const int n = TIFFNumberOfDirectories(t);
    TIFFClose(t);
    return n > 0 ? 0 : -1;
}

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg decoding `rows` rows of the file (all of them when 0).
int Libjpeg_Load(const std::string& path, int rows)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    jpeg_decompress_struct d{};
    JpegError e{};
    d.err = jpeg_std_error(&e.mgr);
    e.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
    e.mgr.emit_message = [](j_common_ptr, int) {};
    if (setjmp(e.jump)) {
        jpeg_destroy_decompress(&d);
        std::fclose(f);
        return -1;
    }
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    std::vector<JSAMPLE> row(size_t(d.output_width) * size_t(d.output_components));
    const unsigned want = rows ? unsigned(rows) : d.output_height;
    while (d.output_scanline < want) {
        JSAMPROW p = row.data();
        jpeg_read_scanlines(&d, &p, 1);
    }
    jpeg_abort_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    return 0;
}

int Libpng_Rows(const std::string& path, int rows)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_set_user_limits(p, 0x7FFFFFFF, 0x7FFFFFFF);
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_read_struct(&p, &info, nullptr);
        std::fclose(f);
        return -1;
    }
    png_init_io(p, f);
    png_read_info(p, info);
    std::vector<png_byte> row(png_get_rowbytes(p, info));
    for (int y = 0; y < rows; ++y) png_read_row(p, row.data(), nullptr);
    png_destroy_read_struct(&p, &info, nullptr);
    std::fclose(f);
    return 0;
}

int Our_Tiff_Describe(const std::string& path)
{
    TiffInfo info{};
    int pages = 0;
    const int r = TiffReadInfo(path.c_str(), &info);
    return r ? r : TiffPageCount(path.c_str(), &pages, nullptr, 0);
}

int Our_Pages(const std::string& path)
{
    int pages = 0;
    return TiffPageCount(path.c_str(), &pages, nullptr, 0);
}

// --- measurement -----------------------------------------------------------

struct Sample {
    double seconds;
    long peakKb;     // resident
    long addressKb;  // mapped: allocations not yet touched count here
    int result;
};

long Peak_Address_Kb()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmPeak: %ld", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

Sample Measure(const std::function<int()>& op)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) std::exit(3);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int result = op();
        const long kb = Peak_Address_Kb();
        if (write(pipe_fds[1], &kb, sizeof kb) != ssize_t(sizeof kb)) _exit(99);
        _exit(result & 0xFF);
    }
    close(pipe_fds[1]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long address = -1;
    if (read(pipe_fds[0], &address, sizeof address) != ssize_t(sizeof address)) address = -1;
    close(pipe_fds[0]);
    const int code = WIFEXITED(status) ? static_cast<int8_t>(WEXITSTATUS(status)) : -999;
    return {s, usage.ru_maxrss, address, code};
}

struct Case {
    std::string name;
    std::function<int()> op;
    std::vector<Sample> samples;
};

double Load_Average()
{
    double a = 0;
    return getloadavg(&a, 1) == 1 ? a : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 3;
    const int side = argc > 2 ? std::atoi(argv[2]) : 8000;
    const uint32_t pngRows = argc > 3 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 0x7FFFFFFFu;
    const std::string only = argc > 4 ? argv[4] : "";
    char folder[] = "/tmp/bounds-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string dir = folder, tiff = dir + "/large.tif", chain = dir + "/chain.tif", jpeg = dir + "/scans.jpg",
                      png = dir + "/tall.png", taller = dir + "/taller.png";
    Sparse_Tiff(tiff);
    if (!Write_File(chain, Directory_Chain(400000)) || !Write_File(jpeg, Progressive_Jpeg(side, 1000)) ||
        !Write_File(png, Tall_Png(1, pngRows)) || !Write_File(taller, Tall_Png(8192, 40000)))
        return 1;
    std::printf("files: TIFF 700 MB sparse; chain %zu bytes; JPEG %d x %d, 1000 scans; PNG 1 x %u\n",
                size_t(8 + 6 * 400000), side, side, pngRows);

    std::vector<Case> cases = {
        {"TIFF 700 MB: info + page count", [&] { return Our_Tiff_Describe(tiff); }, {}},
        {"  libtiff: open, width", [&] { return Libtiff_Info(tiff); }, {}},
        {"TIFF 700 MB: load into 64 x 48", [&] { return Load_Into(TiffLoad, tiff, 64, 48, 8); }, {}},
        {"TIFF 400,000 directories: page count", [&] { return Our_Pages(chain); }, {}},
        {"  libtiff: number of directories", [&] { return Libtiff_Pages(chain); }, {}},
        {"JPEG 1000 scans: load whole", [&] { return Load_Into(JpegLoad, jpeg, side, side, 8); }, {}},
        {"JPEG 1000 scans: load into 37 x 23", [&] { return Load_Into(JpegLoad, jpeg, 37, 23, 8); }, {}},
        {"  libjpeg: 23 rows", [&] { return Libjpeg_Load(jpeg, 23); }, {}},
        {"PNG 1 pixel wide: load into 37 x 23", [&] { return Load_Into(PngLoad, png, 37, 23, 8); }, {}},
        {"  libpng: 23 rows", [&] { return Libpng_Rows(png, 23); }, {}},
        {"PNG 8192 x 40000 through the table", [&] { return Load_Into(Image_Load_Png, taller, 16, 16, 8); }, {}},
    };
    cases.erase(std::remove_if(cases.begin(), cases.end(),
                               [&](const Case& c) { return c.name.find(only) == std::string::npos; }),
                cases.end());
    for (int r = 0; r < repeats; ++r)
        for (Case& c : cases) c.samples.push_back(Measure(c.op));
    std::printf("load average %.2f; %d repeats, interleaved\n%-42s %10s %12s %12s %7s\n", Load_Average(), repeats,
                "case", "median s", "resident MB", "mapped MB", "result");
    for (Case& c : cases) {
        std::vector<double> t;
        long peak = 0, mapped = 0;
        for (const Sample& s : c.samples)
            t.push_back(s.seconds), peak = std::max(peak, s.peakKb), mapped = std::max(mapped, s.addressKb);
        std::sort(t.begin(), t.end());
        std::printf("%-42s %10.3f %12.1f %12.1f %7d\n", c.name.c_str(), t[t.size() / 2], double(peak) / 1024,
                    double(mapped) / 1024, c.samples.back().result);
    }
    std::remove(tiff.c_str()), std::remove(chain.c_str()), std::remove(jpeg.c_str());
    std::remove(png.c_str()), std::remove(taller.c_str()), rmdir(folder);
    return 0;
}
