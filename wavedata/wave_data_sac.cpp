// SAC header copies for traces that have none.
#include "wavedata/wave_data.h"

#include "signal/date_time.h"
#include "signal/geodesy.h"
#include "wavedata/header_start.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Copies up to N characters of `text` into a SAC text field, the rest zeroed.
template <std::size_t N>
void Set_Sac_Text(char (&field)[N], std::string_view text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N));
}

void Trim_Trailing_Blanks(std::string& s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
}

// The reference time of the data set from the general header, each part
// SAC_UNDEF_I when its text cannot be read: the nz fields are copied one by
// one, not stamped from a date record that has no undefined parts.
struct Start_Time {
    int year = SAC_UNDEF_I, jday = SAC_UNDEF_I, hour = SAC_UNDEF_I, minute = SAC_UNDEF_I;
    int sec = SAC_UNDEF_I, msec = SAC_UNDEF_I;
};

Start_Time Read_Start_Time(const ZQ_WaveHeader& h)
{
    Start_Time s;
    const Header_Start read = Read_Header_Start(h);
    if (read.date_fields == 3) {
        s.year = read.year;
        s.jday = Day_Of_Year(read.year, read.month, read.day);
    }
    if (read.time_fields >= 2) {
        s.hour = read.hour;
        s.minute = read.minute;
    }
    // The seconds of the time text (with or without a fraction) plus the
    // microseconds field give the start to the millisecond.
    if (read.time_fields == 3 && read.second >= 0 && read.second < 61) {
        const long long us = std::llround(read.second * 1e6) + read.usec;
        const long long ms = (us + 500) / 1000;
        if (ms >= 0) {
            s.sec = static_cast<int>(ms / 1000);
            s.msec = static_cast<int>(ms % 1000);
        }
    }
    return s;
}

}  // namespace

SacHeader* ZQ_WaveData::MakeSacHeader(SacHeader* out, float delta, int npts, float b)
{
    if (!out) return nullptr;
    float floats[SAC_FLOAT_WORDS];
    std::int32_t ints[SAC_INT_WORDS];
    std::fill(std::begin(floats), std::end(floats), SAC_UNDEF_F);
    std::fill(std::begin(ints), std::end(ints), SAC_UNDEF_I);
    unsigned char bytes[SAC_HEADER_BYTES];
    std::memcpy(bytes, floats, sizeof floats);
    std::memcpy(bytes + sizeof floats, ints, sizeof ints);
    for (std::size_t at = sizeof floats + sizeof ints; at < SAC_HEADER_BYTES; at += 8)
        std::memcpy(bytes + at, "-12345 ", 8);  // seven characters and the terminator
    std::memcpy(out, bytes, SAC_HEADER_BYTES);
    std::memcpy(out->kevnm, "-12345         ", 16);

    out->delta = delta;
    out->b = b;
    out->e = b + delta * static_cast<float>(npts - 1);
    out->o = 0;
    out->nvhdr = 6;
    out->npts = npts;
    out->iftype = 1;
    out->iztype = 11;
    out->leven = 1;
    return out;
}

int ZQ_WaveData::BuildSacHeaders()
{
    std::vector<ZQ_WaveTrace*> all;
    all.reserve(traces_.size());
    for (const auto& t : traces_) all.push_back(t.get());
    return BuildSacHeaders(all);
}

int ZQ_WaveData::BuildSacHeaders(std::span<ZQ_WaveTrace* const> traces)
{
    const Start_Time start = Read_Start_Time(header_);

    for (ZQ_WaveTrace* t : traces) {
        CStationObj* st = t->GetStation();
        if (!st) continue;
        Trim_Trailing_Blanks(st->network);
        Trim_Trailing_Blanks(st->station);
        st->key = st->network + st->station;
    }

    for (ZQ_WaveTrace* t : traces) {
        if (t->GetSacHeader()) continue;
        const ZQ_TraceHeader& h = t->GetTraceHeader();
        const int npts = t->GetSampleCount();
        const float delta = static_cast<float>(h.SAMPLE_INTERVAL);
        SacHeader sac;
        MakeSacHeader(&sac, delta, npts, static_cast<float>(h.DELAY));
        sac.nzyear = start.year;
        sac.nzjday = start.jday;
        sac.nzhour = start.hour;
        sac.nzmin = start.minute;
        sac.nzsec = start.sec;
        sac.nzmsec = start.msec;
        Set_Sac_Text(sac.kcmpnm, h.channel.View());
        sac.evlo = static_cast<float>(h.SOURCE_LOCATION[0]);
        sac.evla = static_cast<float>(h.SOURCE_LOCATION[1]);
        sac.evdp = static_cast<float>(-0.001 * h.SOURCE_LOCATION[2]);  // height in m to depth in km
        sac.evel = 0;
        sac.stdp = 0;
        sac.user0 = static_cast<float>(h.magnitude);
        Set_Sac_Text(sac.kuser0, "mag");
        sac.b = static_cast<float>(h.DELAY);
        sac.o = 0;
        sac.e = static_cast<float>(npts * h.SAMPLE_INTERVAL + h.DELAY);
        sac.idep = 7;
        sac.user3 = 0;
        if (CStationObj* st = t->GetStation()) {
            Set_Sac_Text(sac.knetwk, st->network);
            Set_Sac_Text(sac.kstnm, st->station);
            sac.stlo = st->longitude;
            sac.stla = st->latitude;
            sac.stel = st->elevation;
            // Longitude -181 marks a station without position.
            if (st->longitude >= -180.0f) {
                sac.az = Geo_Azimuth_From_End(sac.evlo, sac.evla, sac.stlo, sac.stla);
                sac.dist = Geo_Distance(sac.evlo, sac.evla, sac.stlo, sac.stla) / 1000.0f;
            }
            st->p_amplitude = 0;
        }
        t->SetSacHeader(&sac);
    }
    return 0;
}
