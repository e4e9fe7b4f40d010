#include "imagefile/tiff/fax_codec.h"

#include <cstring>
#include <vector>

#include "imagefile/core/codec_error.h"
#include "imagefile/tiff/fax_coder.h"

using imagefile::fax::FaxDecoder;
using imagefile::fax::FaxEncoder;

extern "C" int FaxDecodeStrip(int compression, uint32_t t4Options, int width, int rows, const uint8_t* source,
                              size_t sourceBytes, uint8_t* destination, size_t rowStride)
{
    if (width <= 0 || rows < 0 || (!source && sourceBytes) || (!destination && rows)) return IMG_BAD_ARGUMENT;
    return Run_Guarded([&] {
        FaxDecoder decoder(compression, t4Options, width);
        decoder.Start_Strip(source, sourceBytes);
        for (int r = 0; r < rows; ++r) {
            const int result = decoder.Decode_Row(destination + static_cast<size_t>(r) * rowStride);
            if (result != 0) return result;
        }
        return 0;
    });
}

extern "C" int FaxEncodeStrip(int compression, int width, int rows, const uint8_t* source, size_t rowStride,
                              uint8_t* destination, size_t capacity, size_t* written)
{
    if (width <= 0 || rows < 0 || (!source && rows) || !written) return IMG_BAD_ARGUMENT;
    *written = 0;
    return Run_Guarded([&] {
        std::vector<uint8_t> out;
        FaxEncoder encoder(compression, width, &out);
        encoder.Start_Strip();
        for (int r = 0; r < rows; ++r) {
            const int result = encoder.Encode_Row(source + static_cast<size_t>(r) * rowStride);
            if (result != 0) return result;
        }
        encoder.Finish_Strip();
        if (out.size() > capacity) return static_cast<int>(IMG_SHORT_WRITE);
        if (!out.empty()) std::memcpy(destination, out.data(), out.size());
        *written = out.size();
        return 0;
    });
}
