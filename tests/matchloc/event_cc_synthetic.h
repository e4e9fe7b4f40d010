// Synthetic recorded events for the similarity tests: SACS files of a few
// stations whose channels are copies of source waveforms with chosen
// delays, amplitudes and noise.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "wavedata/init_sac_header.h"
#include "wavedata/sacs_raw.h"

namespace event_cc_test {

constexpr float kDelta = 0.01f;

// Uniform values in [-1, 1) from a fixed LCG.
inline std::vector<float> Lcg_Noise(std::size_t n, unsigned seed)
{
    std::vector<float> v(n);
    unsigned s = seed * 2654435761u + 12345u;
    for (float& x : v) {
        s = s * 1664525u + 1013904223u;
        x = static_cast<float>(s >> 8) / 8388608.0f - 1.0f;
    }
    return v;
}

// A band-limited burst: smoothed noise under a decaying envelope that
// starts at `onset` (samples), zero before.
inline std::vector<float> Burst(std::size_t n, std::size_t onset, unsigned seed)
{
    const std::vector<float> raw = Lcg_Noise(n + 8, seed);
    std::vector<float> v(n, 0.0f);
    for (std::size_t i = onset; i < n; ++i) {
        float s = 0.0f;
        for (std::size_t k = 0; k < 8; ++k) s += raw[i + k];
        const double t = static_cast<double>(i - onset) * kDelta;
        v[i] = static_cast<float>(1000.0 * s * std::exp(-t / 2.5));
    }
    return v;
}

inline void Set_Text(char (&field)[8], const std::string& text)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), 7));
}

// One trace: header with network, station, channel, P pick t1 and S pick
// t2 (seconds after b = 0), and its samples.
inline SacRecord Record(const std::string& net, const std::string& sta, const std::string& cha, float t1, float t2,
                        std::vector<float> samples, float delta = kDelta)
{
    SacRecord r;
    Init_SacHeader(&r.header, delta, static_cast<int>(samples.size()), 0.0f);
    Set_Text(r.header.knetwk, net);
    Set_Text(r.header.kstnm, sta);
    Set_Text(r.header.kcmpnm, cha);
    r.header.t1 = t1;
    r.header.t2 = t2;
    r.samples = std::move(samples);
    return r;
}

// `samples` moved later by `delay` samples (earlier for a negative delay),
// scaled by `gain`, plus uniform noise of amplitude `noise`.
inline std::vector<float> Copy_Shifted(const std::vector<float>& samples, int delay, float gain, float noise,
                                       unsigned seed, std::size_t n = 0)
{
    if (n == 0) n = samples.size();
    const std::vector<float> e = Lcg_Noise(n, seed);
    std::vector<float> v(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        const long src = static_cast<long>(i) - delay;
        const float x = src >= 0 && src < static_cast<long>(samples.size()) ? samples[static_cast<std::size_t>(src)] : 0.0f;
        v[i] = gain * x + noise * e[i];
    }
    return v;
}

}  // namespace event_cc_test
