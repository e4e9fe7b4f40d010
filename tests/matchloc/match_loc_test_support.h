// A small synthetic template and continuous data set for the job tests:
// 3-component stations around an event, SACS template files written with
// the SACS codec and single-trace SAC hour files written with Write_Sac.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "signal/date_time.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sac_file.h"
#include "wavedata/sacs_codec.h"

struct Test_Station {
    const char* name;
    float lat, lon;
};

// Six stations within about 35 km of (30.0, 102.0) and one 161 km north.
inline const std::vector<Test_Station> kTestStations = {
    {"ST01", 30.20f, 102.00f}, {"ST02", 30.00f, 102.30f}, {"ST03", 29.80f, 101.80f},
    {"ST04", 30.10f, 101.75f}, {"ST05", 29.85f, 102.20f}, {"ST06", 30.25f, 102.25f},
    {"FAR7", 31.45f, 102.00f}};
inline const char* const kComponents[] = {"BHE", "BHN", "BHZ"};

inline void Put_Text(char (&field)[8], const char* s)
{
    std::memset(field, 0, sizeof field);
    std::strncpy(field, s, 7);
}

inline void Set_Reference(SacHeader* h, int year, int month, int day, int hour, int minute)
{
    h->nzyear = year;
    h->nzjday = Day_Of_Year(year, month, day);
    h->nzhour = hour;
    h->nzmin = minute;
    h->nzsec = 0;
    h->nzmsec = 0;
}

struct Test_Event {
    float lat = 30.0f, lon = 102.0f, depth = 10.0f, mag = 2.0f;
};

// Records of one template: every station x E, N, Z, 50 Hz, 60 s from
// b = -5 s, reference 2018-12-01 12:00. Samples are sines of amplitude
// 100 nm/s. Picks undefined (to be predicted) except t1 = 3.2 s on the
// first trace.
inline std::vector<SacRecord> Template_Records(const Test_Event& ev)
{
    std::vector<SacRecord> records;
    for (std::size_t s = 0; s < kTestStations.size(); ++s) {
        for (int c = 0; c < 3; ++c) {
            SacRecord r;
            const int npts = 3000;
            Init_SacHeader(&r.header, 0.02f, npts, -5.0f);
            SacHeader& h = r.header;
            Set_Reference(&h, 2018, 12, 1, 12, 0);
            h.idep = 7;
            h.evla = ev.lat;
            h.evlo = ev.lon;
            h.evdp = ev.depth;
            h.user0 = ev.mag;
            Put_Text(h.kuser0, "mag");
            h.stla = kTestStations[s].lat;
            h.stlo = kTestStations[s].lon;
            Put_Text(h.knetwk, "XX");
            Put_Text(h.kstnm, kTestStations[s].name);
            Put_Text(h.kcmpnm, kComponents[c]);
            if (records.empty()) h.t1 = 3.2f;
            for (int k = 0; k < npts; ++k)
                r.samples.push_back(100.0f * static_cast<float>(std::sin(0.3 * k + c + static_cast<double>(s))));
            records.push_back(std::move(r));
        }
    }
    return records;
}

inline void Write_File(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void Write_Template(const std::string& path, const Test_Event& ev)
{
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(Encode_Sacs(Template_Records(ev), &bytes));
    Write_File(path, bytes);
}

// A continuous SAC file starting 2019-01-01 00:00:00 of `seconds` at
// `rate` samples per second whose sample at time τ (s) is 50 τ, so every
// rate gives the same value at the same instant.
inline void Write_Continuous(const std::string& path, const char* station, const char* channel, int rate,
                             int seconds)
{
    const int npts = rate * seconds;
    SacHeader h;
    Init_SacHeader(&h, 1.0f / static_cast<float>(rate), npts, 0.0f);
    Set_Reference(&h, 2019, 1, 1, 0, 0);
    h.idep = 7;
    Put_Text(h.knetwk, "XX");
    Put_Text(h.kstnm, station);
    Put_Text(h.kcmpnm, channel);
    std::vector<float> x(static_cast<std::size_t>(npts));
    for (int k = 0; k < npts; ++k) x[static_cast<std::size_t>(k)] = 50.0f * static_cast<float>(k) / static_cast<float>(rate);
    ASSERT_EQ(Write_Sac(path, h, x.data(), 1.0f), 0);
}
