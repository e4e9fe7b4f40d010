// Building SACS files for the container tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/wavedata/sac_test_support.h"
#include "wavedata/init_sac_header.h"
#include "wavedata/sacs_codec.h"

// A record of `npts` samples 0, 1, 2 ... (plus `offset`) at `delta`, station
// NET.STA channel CHN, reference time 2021-03-02 (day 61) 04:05:06.250.
inline SacRecord Sacs_Record(const char* net, const char* sta, const char* chn, float delta, int npts,
                             float offset = 0)
{
    SacRecord r;
    Init_SacHeader(&r.header, delta, npts, 0.0f);
    r.header.nzyear = 2021;
    r.header.nzjday = 61;
    r.header.nzhour = 4;
    r.header.nzmin = 5;
    r.header.nzsec = 6;
    r.header.nzmsec = 250;
    r.header.idep = 7;
    auto text = [](char(&field)[8], const char* s) {
        std::memset(field, 0, sizeof field);
        std::strncpy(field, s, 7);
    };
    text(r.header.knetwk, net);
    text(r.header.kstnm, sta);
    text(r.header.kcmpnm, chn);
    for (int k = 0; k < npts; ++k) r.samples.push_back(static_cast<float>(k) + offset);
    return r;
}

inline std::vector<unsigned char> Sacs_Image(const std::vector<SacRecord>& records)
{
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(Encode_Sacs(records, &bytes));
    return bytes;
}

inline void Write_Sacs_File(const std::string& path, const std::vector<SacRecord>& records)
{
    Write_Bytes(path, Sacs_Image(records));
}
