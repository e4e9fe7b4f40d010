#include "matchloc/output/detection_catalogue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "matchloc/detect/dither.h"
#include "platform/busy_wait.h"
#include "platform/format_text.h"
#include "platform/open_for_writing.h"
#include "signal/date_time.h"

namespace {

// Degrees of latitude per km on a sphere of radius 6367.445 km.
constexpr float DEGREES_PER_KM = 0.008998237f;

std::string Quoted_Name(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    return out;
}

// The origin moved to the nearest 0.01 s, so its printed seconds stay below 60.
double Origin_To_Centisecond(double jd)
{
    constexpr double per_day = 8640000.0;
    return std::round(jd * per_day) / per_day;
}

std::string System_Error(const std::string& path, const char* what, int err)
{
    return "Catalogue " + path + ": " + what + ": " + std::strerror(err);
}

bool Write_All(int fd, const std::string& block)
{
    std::size_t done = 0;
    while (done < block.size()) {
        const ssize_t n = ::write(fd, block.data() + done, block.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Faults of an open or a lock that another attempt may not meet.
bool Passing_Fault(int err)
{
    return err == EINTR || err == EAGAIN || err == EMFILE || err == ENFILE || err == ENOMEM || err == ENOLCK ||
           err == EBUSY || err == ETXTBSY;
}

// Takes the open-file-description lock (it excludes other processes and other
// threads alike), polling for up to `units`. 0 when locked, else the errno of
// the last try (EAGAIN while another run holds it).
int Lock_Whole_File(int fd, int units, void (*wait)(int))
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    for (int waited = 0;; ++waited) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
        const int err = errno;
        if (err != EAGAIN && err != EACCES && err != EINTR) return err;
        if (waited >= units) return EAGAIN;
        wait(1);
    }
}

}  // namespace

std::string Catalogue_Path(const std::string& path_out)
{
    return path_out + CATALOGUE_FILE_NAME;
}

std::string Catalogue_Header(float time_zone)
{
    char zone[64];
    std::snprintf(zone, sizeof zone, "! time zone: %5.2f\n", static_cast<double>(time_zone));
    return std::string(zone) +
           "! Detected event by Matching Filtering and Korvane\n"
           "! \n"
           "yyyy mm dd hh MM ss.ss +nn.nnnn +eee.eeee ddd.dd m.mm CC SNR1 SNR2 numTrc Mtempl dX dY dZ Wave_C "
           "Wave_T\n";
}

bool Catalogue_Line(const Catalogue_Entry& e, std::string* line, std::string* error)
{
    line->clear();
    const float magnitude = e.has_magnitude ? e.magnitude : CATALOGUE_NO_MAGNITUDE;
    const struct {
        const char* name;
        double value;
    } numbers[] = {{"origin", e.origin},       {"latitude", e.latitude},    {"longitude", e.longitude},
                   {"depth", e.depth},         {"magnitude", magnitude},    {"CC", e.cc},
                   {"SNR1", e.snr1},           {"SNR2", e.snr2},            {"Mtempl", e.template_magnitude},
                   {"dX", e.offset.dX},        {"dY", e.offset.dY},         {"dZ", e.offset.dZ}};
    for (const auto& n : numbers)
        if (!std::isfinite(n.value)) {
            if (error) *error = std::string("Detection not written to the catalogue: ") + n.name + " is not finite";
            return false;
        }
    DateTimeRec t;
    JD_To_Date(Origin_To_Centisecond(e.origin), &t, 0.0f);
    const std::string wave_c = Quoted_Name(e.wave_c);
    const std::string wave_t = Quoted_Name(e.wave_t);
    const char* format =
        "%04d %02d %02d %02d %02d %05.2f %08.4f %09.4f %06.2f %04.2f %4.2f %04.1f %04.1f %02d %04.2f %07.4f %07.4f "
        "%07.4f \"%s\" \"%s\"\n";
    *line = Format_Text(format, t.year, t.month, t.day, t.hour, t.minute,
                        static_cast<double>(t.second), static_cast<double>(e.latitude),
                        static_cast<double>(e.longitude), static_cast<double>(e.depth),
                        static_cast<double>(magnitude), static_cast<double>(e.cc), static_cast<double>(e.snr1),
                        static_cast<double>(e.snr2), e.pairs, static_cast<double>(e.template_magnitude),
                        static_cast<double>(e.offset.dX), static_cast<double>(e.offset.dY),
                        static_cast<double>(e.offset.dZ), wave_c.c_str(), wave_t.c_str());
    if (line->empty()) {
        if (error) *error = "Detection not written to the catalogue: formatting failed";
        return false;
    }
    return true;
}

Grid_Offset Catalogue_Offset(const DetectedEvent& event, float step_h, float step_v)
{
    Grid_Offset d{event.fDX, event.fDY, event.fDZ};
    if (d.dX == 0.0f && d.dY == 0.0f && d.dZ == 0.0f && event.fCC >= 0.99f) return d;
    // Keyed by the detection as it is written (template, origin to the
    // 0.01 s), so every run that catalogues it writes the same line.
    const std::uint64_t key = Text_Key("offset " + std::to_string(event.nTemplate));
    const auto centiseconds = static_cast<std::uint64_t>(std::llround(event.dOrigin * 8640000.0));
    d.dX = static_cast<float>(d.dX + Keyed_Uniform(key, 3 * centiseconds, -0.5, 0.5) * step_h);
    d.dY = static_cast<float>(d.dY + Keyed_Uniform(key, 3 * centiseconds + 1, -0.5, 0.5) * step_h);
    d.dZ = static_cast<float>(d.dZ + Keyed_Uniform(key, 3 * centiseconds + 2, -0.5, 0.5) * step_v);
    return d;
}

void Catalogue_Location(float evla, float evlo, float evdp, const Grid_Offset& offset, float* latitude,
                        float* longitude, float* depth)
{
    *latitude = evla + offset.dY * DEGREES_PER_KM;
    *longitude = static_cast<float>(evlo + offset.dX * DEGREES_PER_KM / std::cos(evla * M_PI / 180.0));
    *depth = evdp + offset.dZ;
}

Catalogue_Entry Catalogue_Entry_Of(const DetectedEvent& event, const SacHeader& templ0, const Grid_Offset& offset,
                              const std::string& wave_c, const std::string& wave_t)
{
    Catalogue_Entry e;
    e.origin = event.dOrigin;
    Catalogue_Location(templ0.evla, templ0.evlo, templ0.evdp, offset, &e.latitude, &e.longitude, &e.depth);
    e.has_magnitude = event.bMag;
    e.magnitude = event.fMag;
    e.cc = event.fCC;
    e.snr1 = event.fSNR1;
    e.snr2 = event.fSNR2;
    e.pairs = event.nPairs;
    e.template_magnitude = templ0.user0;
    e.offset = offset;
    e.wave_c = wave_c;
    e.wave_t = wave_t;
    return e;
}

bool Append_Catalogue_Lines(const std::string& path, float time_zone, const std::string& lines,
                            std::string* error, const Catalogue_Retry& retry)
{
    // One run appends at a time within this process too; the file lock does
    // the same between processes.
    static std::mutex in_process;
    const std::lock_guard<std::mutex> guard(in_process);

    void (*wait)(int) = retry.wait ? retry.wait : Busy_Wait;
    std::string fault = "Catalogue " + path + ": not opened";
    for (int attempt = 0; attempt < retry.attempts; ++attempt) {
        const int fd = platform::Open_For_Writing(path, O_WRONLY | O_APPEND | O_CREAT);
        if (fd < 0) {
            const int err = errno;
            fault = System_Error(path, "cannot be opened for appending", err);
            if (!Passing_Fault(err)) break;
            wait(retry.wait_units);
            continue;
        }
        const int lock_error = Lock_Whole_File(fd, retry.wait_units, wait);
        if (lock_error != 0) {
            ::close(fd);
            if (lock_error == EAGAIN) {
                fault = "Catalogue " + path + ": held by another run";
                continue;
            }
            fault = System_Error(path, "cannot be locked", lock_error);
            if (!Passing_Fault(lock_error)) break;
            wait(retry.wait_units);
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            fault = System_Error(path, "cannot be examined", errno);
            ::close(fd);
            break;
        }
        const std::string block = (st.st_size < CATALOGUE_HEADER_BELOW ? Catalogue_Header(time_zone) : "") + lines;
        if (!Write_All(fd, block)) {
            const int err = errno;
            // Nothing of a failed block stays: the file keeps whole lines only.
            const bool restored = ::ftruncate(fd, st.st_size) == 0;
            fault = System_Error(path,
                            restored ? "write failed, lines not saved"
                                     : "write failed, file may end in a partial line",
                            err);
            ::close(fd);
            break;
        }
        if (::close(fd) != 0) {
            fault = System_Error(path, "closing failed, lines may be lost", errno);
            break;
        }
        return true;
    }
    if (error) *error = fault;
    return false;
}
