#include "matchloc/tools/piece_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

#include "matchloc/tools/convert_names.h"
#include "wavedata/replacing_file.h"
#include "wavedata/sac_codec.h"
#include "wavedata/trace_time.h"

namespace {

bool Same_Rate(float a, float b) { return a > 0 && std::fabs(a - b) <= 1e-6f * a; }

// The channel's texts as stored: two locations of one station share a name.
std::string Channel_Of(const SacHeader& h)
{
    std::string id;
    for (const char(*field)[8] : {&h.knetwk, &h.kstnm, &h.khole, &h.kcmpnm}) id.append(*field, sizeof *field);
    return id;
}

// Header and `count` samples as one SAC file, built beside the target and
// moved into place only when complete; a failure is named in `*report`.
bool Write_Sac_Piece(const std::string& path, const SacHeader& header, const float* samples,
                     std::size_t count, Convert_Report* report)
{
    Replacing_File file(path);
    std::FILE* f = file.Open();
    bool ok = f != nullptr;
    if (ok) {
        unsigned char head[sizeof(SacHeader)];
        Encode_Sac_Header(header, head);
        ok = std::fwrite(head, 1, sizeof head, f) == sizeof head;
        std::vector<unsigned char> bytes(4 * count);
        Encode_Sac_Samples(samples, count, 1.0f, bytes.data());
        ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        ok = ok && file.Commit();
    }
    if (!ok) report->messages.push_back(path + ": cannot write SAC file");
    return ok;
}

}  // namespace

std::string Day_Folder(const std::string& output, int year, int month, int day)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d/", year, month, day);
    return output + text;
}

std::string Hour_Name(int year, int month, int day, int hour, const SacHeader& h)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d.", year, month, day, hour);
    return text + Sac_Name_Part(h.knetwk) + "." + Sac_Name_Part(h.kstnm) + "." + Sac_Name_Part(h.kcmpnm) + ".sac";
}

bool Piece_Writer::Put(const std::string& path, const SacHeader& header, const float* samples,
                       std::size_t count)
{
    if (!Write_Sac_Piece(path, header, samples, count, report_)) return false;
    Held held;
    held.timed = Sac_Start_Us(header, &held.start_us);
    held.delta = header.delta;
    held.npts = static_cast<std::int64_t>(count);
    held.channel = Channel_Of(header);
    written_[path] = held;
    return true;
}

bool Piece_Writer::Join(const std::string& path, Held* held, const SacHeader& header, const float* samples,
                        std::size_t count, bool earlier_run)
{
    std::optional<SacRecord> old = Read_Sac_As_Stored(path, &report_->messages);
    if (!old || old->header.npts != held->npts) {
        report_->messages.push_back(path + ": cannot read back to join a piece to it");
        return false;
    }
    const double interval_us = Decimal_Interval(held->delta) * 1e6;
    std::int64_t start_us = 0;
    Sac_Start_Us(header, &start_us);
    const auto offset = static_cast<std::int64_t>(std::llround(static_cast<double>(start_us - held->start_us) / interval_us));
    const std::int64_t first = std::min<std::int64_t>(0, offset);
    const std::int64_t end = std::max<std::int64_t>(held->npts, offset + static_cast<std::int64_t>(count));
    std::vector<float> joined(static_cast<std::size_t>(end - first));
    // Within a run the earlier piece wins where they overlap; over an earlier
    // run's file this run's samples do, so a run done again refreshes it.
    if (!earlier_run) std::copy(samples, samples + count, joined.begin() + (offset - first));
    std::copy(old->samples.begin(), old->samples.end(), joined.begin() + (0 - first));
    if (earlier_run) std::copy(samples, samples + count, joined.begin() + (offset - first));

    SacHeader h = old->header;
    const float length = h.e - h.b;  // keeps the file's own convention for e
    h.b = static_cast<float>(h.b + static_cast<double>(first) * interval_us * 1e-6);
    h.npts = static_cast<std::int32_t>(joined.size());
    h.e = h.b + length + static_cast<float>(static_cast<double>(end - first - held->npts) * h.delta);
    if (!Write_Sac_Piece(path, h, joined.data(), joined.size(), report_)) return false;
    held->start_us += std::llround(static_cast<double>(first) * interval_us);
    held->npts = static_cast<std::int64_t>(joined.size());
    report_->messages.push_back(path + (earlier_run ? ": joined with the piece of the same channel an earlier run wrote"
                                                    : ": joined with the piece of the same channel written before in this run"));
    return true;
}

bool Piece_Writer::Meets(const Held& held, const SacHeader& header, std::size_t count)
{
    std::int64_t start_us = 0;
    if (!Sac_Start_Us(header, &start_us) || !held.timed || !Same_Rate(held.delta, header.delta) ||
        held.channel != Channel_Of(header))
        return false;
    const double interval_us = Decimal_Interval(held.delta) * 1e6;
    const double lag = static_cast<double>(start_us - held.start_us) / interval_us;
    const double offset = std::round(lag);
    const double room = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    // On the same grid (within a tenth of a sample) and touching.
    return std::fabs(lag - offset) <= 0.1 && offset <= static_cast<double>(held.npts) &&
           offset + static_cast<double>(count) >= 0 &&
           std::max(static_cast<double>(held.npts), offset + static_cast<double>(count)) - std::min(0.0, offset) <= room;
}

std::optional<Piece_Writer::Held> Piece_Writer::Earlier_Run_Piece(const std::string& path, const SacHeader& header,
                                                                  std::size_t count)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::vector<std::string> unread;
    std::optional<SacRecord> old = Read_Sac_As_Stored(path, &unread);
    if (!old) return std::nullopt;
    // A file of any origin: times far outside an archive's are not joined to
    // (their microseconds would overflow).
    const SacHeader& h = old->header;
    if (h.nzyear < 1800 || h.nzyear > 2300 || h.nzjday < 1 || h.nzjday > 366 || h.nzhour < 0 || h.nzhour > 23 ||
        h.nzmin < 0 || h.nzmin > 59 || h.nzsec < 0 || h.nzsec > 60 || h.nzmsec < 0 || h.nzmsec > 999 ||
        !(std::fabs(h.b) <= 1e8f))
        return std::nullopt;
    Held held;
    held.timed = Sac_Start_Us(old->header, &held.start_us);
    held.delta = old->header.delta;
    held.npts = old->header.npts;
    held.channel = Channel_Of(old->header);
    if (!Meets(held, header, count)) return std::nullopt;
    // A file this piece covers whole is simply replaced.
    std::int64_t start_us = 0;
    Sac_Start_Us(header, &start_us);
    const double offset = std::round(static_cast<double>(start_us - held.start_us) / (Decimal_Interval(held.delta) * 1e6));
    if (offset <= 0 && offset + static_cast<double>(count) >= static_cast<double>(held.npts)) return std::nullopt;
    return held;
}

bool Piece_Writer::Write(const std::string& folder, const std::string& name, const SacHeader& header,
                         const float* samples, std::size_t count)
{
    if (folders_.count(folder) == 0) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec && !std::filesystem::is_directory(folder)) {
            report_->messages.push_back(folder + ": cannot create folder: " + ec.message());
            return false;
        }
        folders_.insert(folder);
    }
    const bool sac = name.size() > 4 && name.compare(name.size() - 4, 4, ".sac") == 0;
    const std::string stem = sac ? name.substr(0, name.size() - 4) : name;
    // Every name taken in this run is tried at most once.
    for (std::size_t k = 1; k <= written_.size() + 1; ++k) {
        const std::string path = folder + (k == 1 ? name : stem + "." + std::to_string(k) + ".sac");
        auto it = written_.find(path);
        if (it == written_.end()) {
            if (k > 1)
                report_->messages.push_back(folder + name + ": taken by a piece of this run that this one does not meet; written as " +
                                            path);
            // An earlier run's piece of the hour (the day before converted
            // alone) keeps the samples this piece does not hold.
            if (std::optional<Held> earlier = k == 1 ? Earlier_Run_Piece(path, header, count) : std::nullopt) {
                if (!Join(path, &*earlier, header, samples, count, true)) return false;
                written_[path] = *earlier;
                return true;
            }
            return Put(path, header, samples, count);
        }
        if (!Meets(it->second, header, count)) continue;
        return Join(path, &it->second, header, samples, count, false);
    }
    return false;
}
