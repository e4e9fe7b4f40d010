// Decodes arbitrary bytes as a SAC file, in both byte-order assumptions, and
// prepares what decodes. A decoded file must encode back to the bytes it
// came from (little-endian input) and decode again to the same header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wavedata/sac_codec.h"
#include "wavedata/sac_prepare.h"

namespace {

void Check_Round_Trip(const std::uint8_t* data, const char* name, const SacRecord& record)
{
    unsigned char bytes[SAC_HEADER_BYTES];
    Encode_Sac_Header(record.header, bytes);
    if (Detect_Sac_Byte_Order(data, Sac_Path_Byte_Order(name)) == Sac_Byte_Order::little &&
        std::memcmp(bytes, data, SAC_HEADER_BYTES) != 0)
        std::abort();
    SacHeader again;
    Decode_Sac_Header(bytes, Sac_Byte_Order::little, &again);
    if (std::memcmp(&again, &record.header, sizeof again) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const char* name : {"fuzz.sac", "fuzz_BIGENDIAN.sac"}) {
        SacRecord record;
        std::string error;
        if (!Decode_Sac(data, size, name, &record, &error)) {
            if (error.find(name) == std::string::npos) std::abort();
            continue;
        }
        if (record.samples.size() != static_cast<std::size_t>(record.header.npts)) std::abort();
        Check_Round_Trip(data, name, record);
        SacPrepared prepared = Prepare_Sac_Header(&record.header);
        if (prepared.unit_index < 0 || prepared.unit_index > 5) std::abort();
    }
    return 0;
}
