#include "matchloc/similarity/dt_event_list.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/regular_file.h"
#include "signal/date_time.h"
#include "signal/quote_text.h"

namespace {

// Days from 1 March of year 0 (proleptic Gregorian) of a calendar date.
long long Day_Number(int year, int month, int day)
{
    const long long y = year - (month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long mp = (month + 9) % 12;
    const long long doy = (153 * mp + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

// Hundredths of a second since the day-number epoch; false for codes that
// name no calendar time.
bool Code_Hundredths(int date_code, int time_code, long long* out)
{
    const int year = date_code / 10000, month = date_code / 100 % 100, day = date_code % 100;
    const int hour = time_code / 1000000, minute = time_code / 10000 % 100, cs = time_code % 10000;
    if (month < 1 || month > 12 || day < 1 || day > 31 || time_code < 0 || hour > 23 || minute > 59 ||
        cs >= 6000)
        return false;
    *out = Day_Number(year, month, day) * 8640000LL + hour * 360000LL + minute * 6000LL + cs;
    return true;
}

}  // namespace

bool Read_Event_Sel(const std::string& path, std::vector<Dt_Event_Entry>* entries, std::string* error)
{
    // Only a regular file: a FIFO would hold the dialog for ever, a device
    // fill memory. It is read whole, then split as std::getline splits it.
    std::string why;
    const int fd = platform::Open_Regular_File(path, &why);
    if (fd < 0) {
        // Where it is there but no regular file, what it is.
        *error = "Cannot open the event list " + path + (errno == 0 ? why.substr(("cannot open " + path).size()) : "");
        return false;
    }
    std::string text;
    bool read_fault = false;
    char buffer[4096];
    for (;;) {  // ends at the end of the file's bytes
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        read_fault = got < 0;
        break;
    }
    ::close(fd);
    if (read_fault) {
        *error = "Cannot read the event list " + path;
        return false;
    }
    std::istringstream in(text);
    std::vector<Dt_Event_Entry> read;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        Dt_Event_Entry e;
        float f[7];
        const int n = std::sscanf(line.c_str(), "%d %d %f %f %f %f %f %f %f %d", &e.date_code, &e.time_code,
                                  &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &e.id);
        long long t = 0;
        if (n < 10 || !Code_Hundredths(e.date_code, e.time_code, &t)) {
            *error = "The event list " + path + " line " + std::to_string(number) +
                     (n < 10 ? " has fewer than ten fields (date, time, lat, lon, depth, mag, eh, ez, rms, id): "
                             : " has no valid date yyyymmdd and time hhmmsscc: ") +
                     Quote_Text(line);
            return false;
        }
        read.push_back(e);
    }
    *entries = std::move(read);
    return true;
}

void Dt_Event_Codes(const SacHeader& h, float zone_hours, int* date_code, int* time_code)
{
    const float seconds = static_cast<float>(h.nzsec) + static_cast<float>(h.nzmsec) * 0.001f;
    const double jd = Julian_Day(h.nzyear, 1, 0, h.nzhour, h.nzmin, seconds, 0.0f) + h.nzjday - h.b / 86400.0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    float second = 0.0f;
    Julian_Day_To_Calendar(jd, &year, &month, &day, &hour, &minute, &second, zone_hours);
    *date_code = year * 10000 + month * 100 + day;
    *time_code = static_cast<int>(hour * 1000000.0 + minute * 10000.0 + second * 100.0 + 0.01);  // float seconds such as 7.99 sit just below
}

int Dt_Event_Identifier(int date_code, int time_code, const std::vector<Dt_Event_Entry>& entries)
{
    long long t = 0;
    if (!Code_Hundredths(date_code, time_code, &t)) return -1;
    for (const Dt_Event_Entry& e : entries) {
        long long te = 0;
        if (Code_Hundredths(e.date_code, e.time_code, &te) && std::llabs(te - t) < 800) return e.id;
    }
    return -1;
}
