// The CCITT decoders on arbitrary strips. The first four bytes choose the
// coding, the width and the rows; a strip that decodes is coded again and
// must decode to the same rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/imagefile/size_limit.h"
#include "imagefile/tiff/fax_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    static const int kCodings[4][2] = {{2, 0}, {3, 0}, {3, 4}, {4, 0}};
    const int* coding = kCodings[data[0] & 3];
    const int width = 1 + (data[1] | (data[2] & 0x3F) << 8);  // up to 16384: past the change list's limit
    const int rows = 1 + data[3] % 64;
    const size_t rowBytes = static_cast<size_t>((width + 7) / 8);
    std::vector<uint8_t> page(rowBytes * static_cast<size_t>(rows));
    const int result = FaxDecodeStrip(coding[0], static_cast<uint32_t>(coding[1]), width, rows, data + 4, size - 4,
                                      page.data(), rowBytes);
    if (result != 0) return 0;

    const int compression = coding[0] == 4 ? 4 : 2;
    std::vector<uint8_t> strip(rowBytes * static_cast<size_t>(rows) * 16 + 64);
    size_t written = 0;
    if (FaxEncodeStrip(compression, width, rows, page.data(), rowBytes, strip.data(), strip.size(), &written) != 0)
        abort();
    std::vector<uint8_t> again(page.size());
    if (FaxDecodeStrip(compression, 0, width, rows, strip.data(), written, again.data(), rowBytes) != 0) abort();
    if (again != page) abort();
    return 0;
}
