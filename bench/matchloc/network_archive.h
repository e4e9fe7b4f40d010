// A network of a few hundred three-component stations as an archive cut by
// hour and channel: the example's four stations, which record the planted
// events and carry the templates, among others that record noise only.
// Written as SAC files (continuous/) and as miniSEED files packed by
// Debian's libmseed (continuous_mseed/: Steim-2, 512-byte records), one per
// channel and hour, "2019010100.XX.STA.BHZ.sac" / ".mseed".
#pragma once

#include <libmseed.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "examples/example_data.h"
#include "platform/format_text.h"
#include "wavedata/sac_file.h"
#include "wavedata/trace_time.h"

namespace network_archive {

inline void Keep_Record(char* record, int length, void* out)
{
    static_cast<std::string*>(out)->append(record, static_cast<std::size_t>(length));
}

// `values` at `rate` from `start_us` as Steim-2 records of 512 bytes.
inline bool Write_Mseed(const std::string& path, const SacHeader& h, std::vector<std::int32_t> values,
                        std::int64_t start_us, double rate, std::string* error)
{
    MSRecord* msr = msr_init(nullptr);
    auto text = [](char* to, std::size_t size, const char (&field)[8]) {
        std::string s(field, strnlen(field, sizeof field));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        std::snprintf(to, size, "%s", s.c_str());
    };
    text(msr->network, sizeof msr->network, h.knetwk);
    text(msr->station, sizeof msr->station, h.kstnm);
    text(msr->channel, sizeof msr->channel, h.kcmpnm);
    msr->dataquality = 'D';
    msr->starttime = static_cast<hptime_t>(start_us);  // HPTMODULUS is 1e6
    msr->samprate = rate;
    msr->encoding = DE_STEIM2;
    msr->byteorder = 1;
    msr->reclen = 512;
    msr->datasamples = values.data();
    msr->sampletype = 'i';
    msr->numsamples = static_cast<std::int64_t>(values.size());
    std::string bytes;
    std::int64_t packed = 0;
    msr_pack(msr, Keep_Record, &bytes, &packed, 1, 0);
    msr->datasamples = nullptr;
    msr_free(&msr);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out && packed == static_cast<std::int64_t>(values.size())) return true;
    *error = path + ": cannot be written";
    return false;
}

// The example's stations first, then others on a grid around them named
// S001, S002, ...; two events an hour of the example's families.
inline example::Options Network(int stations, int hours, int rate)
{
    static std::deque<std::string> names;  // the options point into them
    example::Options o;
    o.rate = rate;
    o.hours = hours;
    for (int k = static_cast<int>(o.stations.size()); k < stations; ++k) {
        names.push_back(Format_Text("S%03d", k - 3));
        o.stations.push_back({names.back().c_str(), 29.4f + 0.06f * static_cast<float>(k % 16),
                              101.5f + 0.06f * static_cast<float>(k / 16)});
    }
    o.stations.resize(static_cast<std::size_t>(stations));
    o.events.clear();
    for (int e = 0; e < 2 * hours; ++e)
        o.events.push_back({e % 2, 450.0 + 1750.0 * e, 1.8f + 0.2f * static_cast<float>(e % 4),
                            0.4 * (e % 3) - 0.4, 0.3 * (e % 2), 0.2});
    return o;
}

// Writes model.txt, templates/ (the first four stations only), continuous/
// and continuous_mseed/ under `root` (ending in '/'): `stations` stations,
// `hours` hours from 2019-01-01 00h at `rate` samples per second. The
// miniSEED files hold the SAC samples rounded to counts. False with *error
// naming what could not be written.
inline bool Write(const std::string& root, int stations, int hours, int rate, std::string* error)
{
    example::Options o = Network(stations, hours, rate);
    if (!example::Write_Example(root, o, error)) return false;
    // Templates of the example's stations only: a run reads the others'
    // files as a network does, with nothing to pair them with.
    example::Options templ = o;
    templ.stations.resize(std::min<std::size_t>(o.stations.size(), 4));
    ZQ_Earth_LayEHS model(320000.0, 320000.0);
    if (!model.LoadModel(root + "model.txt", error)) return false;
    for (std::size_t f = 0; f < templ.families.size(); ++f)
        if (!example::Write_Template(root + "templates/" + templ.families[f].file, templ, model, f, error))
            return false;

    std::filesystem::create_directories(root + "continuous_mseed");
    for (const auto& file : std::filesystem::directory_iterator(root + "continuous")) {
        const std::optional<SacRecord> r = Read_Sac(file.path().string(), error);
        if (!r) return false;
        std::int64_t start_us = 0;
        if (!Sac_Start_Us(r->header, &start_us)) {
            *error = file.path().string() + ": no start";
            return false;
        }
        std::vector<std::int32_t> counts;
        for (float v : r->samples) counts.push_back(static_cast<std::int32_t>(std::lround(v)));
        const std::string name = file.path().stem().string() + ".mseed";
        if (!Write_Mseed(root + "continuous_mseed/" + name, r->header, std::move(counts), start_us, rate, error))
            return false;
    }
    return true;
}

}  // namespace network_archive
