// Decodes arbitrary bytes as a SACS image. What decodes must encode back to
// the bytes it came from (a little-endian image, up to its last record) and
// decode again to the same records; what does not must say which file. Read
// as a file with each record's samples placed straight into a trace, or a
// part of each, the bytes must give the same fault or the same records; a
// container's window read of them must end in a result.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "fuzz/support/memory_file.h"
#include "platform/input_source.h"
#include "wavedata/sac_reader_ex.h"
#include "wavedata/sacs_codec.h"
#include "wavedata/wave_trace.h"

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

bool Same_Bits(const std::vector<float>& a, const ZQ_WaveTrace& t)
{
    return a.size() == static_cast<std::size_t>(t.GetSampleCount()) &&
           (a.empty() || std::memcmp(a.data(), t.GetData(), 4 * a.size()) == 0);
}

// The bytes as a file (an anonymous one, named through /proc), read into
// traces the way the container readers do.
void Check_Placed(const std::uint8_t* data, std::size_t size, Sacs_Fault fault,
                  const std::vector<SacRecord>& records)
{
    const Memory_File file(data, size);
    const std::string& path = file.Path();
    std::unique_ptr<platform::InputSource> in = platform::Open_Input(path);
    if (in) {
        std::vector<std::pair<SacHeader, std::unique_ptr<ZQ_WaveTrace>>> placed;
        auto place = [&placed](const SacHeader& h) {
            placed.emplace_back(h, std::make_unique<ZQ_WaveTrace>(h.npts, ZQ_WaveTrace::Unfilled{}));
            return placed.back().second->GetData();
        };
        std::string error;
        if (Read_Sacs_Into(*in, place, &error) != fault) std::abort();
        if (fault != Sacs_Fault::none && error.find(path) == std::string::npos) std::abort();
        if (fault == Sacs_Fault::none) {
            if (placed.size() != records.size()) std::abort();
            for (std::size_t i = 0; i < records.size(); ++i)
                if (std::memcmp(&placed[i].first, &records[i].header, sizeof(SacHeader)) != 0 ||
                    !Same_Bits(records[i].samples, *placed[i].second))
                    std::abort();
        }
    }
    // A part of each record: the same fault, the records' samples of the part.
    in = platform::Open_Input(path);
    if (in) {
        std::vector<std::pair<std::size_t, std::vector<float>>> parts;  // first, samples
        auto place = [&parts](const SacHeader& h) {
            const std::size_t n = h.npts > 0 ? static_cast<std::size_t>(h.npts) : 0;
            parts.emplace_back(n / 3, std::vector<float>(n / 3));
            return Sacs_Room{parts.back().second.data(), n / 3, n / 3};
        };
        std::string error;
        if (Read_Sacs_Parts_Into(*in, place, &error) != fault) std::abort();
        if (fault == Sacs_Fault::none) {
            if (parts.size() != records.size()) std::abort();
            for (std::size_t i = 0; i < records.size(); ++i) {
                const auto& [first, samples] = parts[i];
                const std::vector<float> slice(records[i].samples.begin() + static_cast<std::ptrdiff_t>(first),
                                               records[i].samples.begin() +
                                                   static_cast<std::ptrdiff_t>(first + samples.size()));
                if (!Same_Bits(slice, samples)) std::abort();
            }
        }
    }
    // The container's window read of hostile headers ends in a result.
    ZQ_WaveDataSAC_Ex window;
    if (window.LoadTimeWindow(path, 1, 2459275.5, 60.0f) == 0 && window.LastError().empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<SacRecord> records;
    std::string error;
    Sacs_Fault fault = Decode_Sacs(data, size, "fuzz.sacs", &records, &error);
    Check_Placed(data, size, fault, records);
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
