// Decodes arbitrary bytes as a SACS image. What decodes must encode back to
// the bytes it came from (a little-endian image, up to its last record) and
// decode again to the same records; what does not must say which file.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "wavedata/sacs_codec.h"

namespace {

bool All_Little(const std::vector<SacRecord>& records, const std::uint8_t* data, std::size_t size)
{
    std::size_t at = SACS_COUNT_BYTES;
    for (const SacRecord& r : records) {
        if (at + SAC_HEADER_BYTES > size ||
            Detect_Sac_Byte_Order(data + at, Sac_Byte_Order::little) != Sac_Byte_Order::little)
            return false;
        at += SAC_HEADER_BYTES + 4 * r.samples.size();
    }
    return true;
}

// Sample by sample as bits: NaNs compare too.
bool Same_Bits(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::bit_cast<std::uint32_t>(a[k]) != std::bit_cast<std::uint32_t>(b[k])) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<SacRecord> records;
    std::string error;
    Sacs_Fault fault = Decode_Sacs(data, size, "fuzz.sacs", &records, &error);
    if (fault != Sacs_Fault::none) {
        if (!records.empty() || error.find("fuzz.sacs") == std::string::npos) std::abort();
        return 0;
    }
    for (const SacRecord& r : records)
        if (r.header.npts < 0 || r.samples.size() != static_cast<std::size_t>(r.header.npts)) std::abort();

    std::vector<unsigned char> image;
    if (!Encode_Sacs(records, &image) || image.size() > size) std::abort();
    if (All_Little(records, data, size) && std::memcmp(image.data(), data, image.size()) != 0) std::abort();

    std::vector<SacRecord> again;
    if (Decode_Sacs(image.data(), image.size(), "again.sacs", &again, &error) != Sacs_Fault::none ||
        again.size() != records.size())
        std::abort();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (std::memcmp(&again[i].header, &records[i].header, sizeof(SacHeader)) != 0 ||
            !Same_Bits(again[i].samples, records[i].samples))
            std::abort();
    return 0;
}
