#include "wavedata/init_sac_header.h"

#include <cstring>

SacHeader* Init_SacHeader(SacHeader* out, float delta, int npts, float b)
{
    // Word by word through the bytes: the record's layout is the file's.
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    for (int i = 0; i < SAC_FLOAT_WORDS; ++i) std::memcpy(bytes + 4 * i, &SAC_UNDEF_F, 4);
    for (int i = 0; i < SAC_INT_WORDS; ++i)
        std::memcpy(bytes + 4 * (SAC_FLOAT_WORDS + i), &SAC_UNDEF_I, 4);

    SacHeader& h = *out;
    h.delta = delta;
    h.b = b;
    h.e = static_cast<float>(b + static_cast<double>(delta) * (static_cast<double>(npts) - 1.0));
    h.o = 0.0f;
    h.npts = npts;
    h.nvhdr = 6;
    h.iftype = 1;
    h.iztype = 11;
    h.leven = 1;

    // "-12345" in every 8-byte slot but the second half of kevnm, blanks after.
    constexpr int text_start = 4 * (SAC_FLOAT_WORDS + SAC_INT_WORDS);
    std::memset(bytes + text_start, ' ', SAC_HEADER_BYTES - text_start);
    for (int slot = 0; text_start + 8 * slot < SAC_HEADER_BYTES; ++slot)
        if (slot != 2) std::memcpy(bytes + text_start + 8 * slot, "-12345", 6);
    return out;
}
