#include "matchloc/scan/correlation_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// Independent oracle: numpy in double precision, cc = sxy/sqrt(sxx·syy + 1e-10)
// over every window of F samples, plain and with both window means removed.
const char* kNumpy_Ncc = R"PY(
import sys, numpy as np
c = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
t = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
w = np.lib.stride_tricks.sliding_window_view(c, len(t))
plain = (w @ t) / np.sqrt((w * w).sum(1) * (t * t).sum() + 1e-10)
wd = w - w.mean(1, keepdims=True)
td = t - t.mean()
dm = (wd @ td) / np.sqrt((wd * wd).sum(1) * (td * td).sum() + 1e-10)
np.concatenate([plain, dm]).tofile(sys.argv[3])
)PY";

struct Oracle {
    std::vector<double> plain, demeaned;
};

void Write_Floats(const std::string& path, const std::vector<float>& v)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(float)));
}

Oracle Numpy_Ncc(const std::vector<float>& c, const std::vector<float>& t)
{
    Temp_Dir dir;
    const std::string script = dir.Path() + "ncc.py", a = dir.Path() + "c.f32", b = dir.Path() + "t.f32",
                      out = dir.Path() + "out.f64";
    std::ofstream(script) << kNumpy_Ncc;
    Write_Floats(a, c);
    Write_Floats(b, t);
    const std::string cmd = std::string(QUORVEL_SYSTEM_PYTHON) + " " + script + " " + a + " " + b + " " + out;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::size_t lags = c.size() - t.size() + 1;
    std::vector<double> all(2 * lags);
    std::ifstream f(out, std::ios::binary);
    f.read(reinterpret_cast<char*>(all.data()), static_cast<std::streamsize>(all.size() * sizeof(double)));
    EXPECT_TRUE(f) << "numpy gave no result";
    return {std::vector<double>(all.begin(), all.begin() + static_cast<long>(lags)),
            std::vector<double>(all.begin() + static_cast<long>(lags), all.end())};
}

// Uniform noise in [−amp, amp) from a fixed LCG.
std::vector<float> Noise(std::size_t n, unsigned seed, float amp)
{
    std::vector<float> v(n);
    unsigned s = seed;
    for (float& x : v) {
        s = s * 1664525u + 1013904223u;
        x = amp * (static_cast<float>(s >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

// Our three paths over one chunk of N samples of which n hold data.
struct Ours {
    std::vector<float> fft, plain, demeaned;
    long long recomputed = 0;
};

Ours Correlate_All(const std::vector<float>& chunk, int n, const std::vector<float>& t, int N)
{
    const int F = static_cast<int>(t.size());
    Ours r;
    Chunk_Correlator corr;
    EXPECT_TRUE(corr.Prepare(N, F));
    std::vector<float> cs(static_cast<std::size_t>(N)), ts(static_cast<std::size_t>(N));
    std::vector<double> energy(static_cast<std::size_t>(N));
    Sliding_Energy(chunk.data(), n, F, energy.data());
    double et = 0.0;
    for (float v : t) et += static_cast<double>(v) * v;
    corr.Chunk_Spectrum(chunk.data(), n, cs.data());
    corr.Template_Spectrum(t.data(), ts.data());
    r.fft.assign(static_cast<std::size_t>(corr.Lags()), 99.0f);
    corr.Correlate(cs.data(), chunk.data(), n, energy.data(), Sum_Of_Squares(chunk.data(), n), ts.data(), t.data(), et, r.fft.data());
    r.recomputed = corr.Recomputed();
    const int lags = n - F + 1;
    r.plain.resize(static_cast<std::size_t>(lags));
    r.demeaned.resize(static_cast<std::size_t>(lags));
    Correlate_Plain(chunk.data(), t.data(), F, lags, energy.data(), r.plain.data());
    Correlate_Demeaned(chunk.data(), t.data(), F, lags, r.demeaned.data());
    return r;
}

void Expect_Close(const std::vector<float>& ours, const std::vector<double>& ref, std::size_t count, double tol,
                  const char* what)
{
    double worst = 0.0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double d = std::fabs(ours[i] - ref[i]);
        if (!(d <= worst)) {
            worst = d;
            at = i;
        }
    }
    EXPECT_LE(worst, tol) << what << " worst at lag " << at << ": " << ours[at] << " vs " << ref[at];
}

void Expect_Bounded(const std::vector<float>& cc, const char* what)
{
    for (std::size_t i = 0; i < cc.size(); ++i) {
        ASSERT_TRUE(std::isfinite(cc[i])) << what << " lag " << i;
        ASSERT_LE(std::fabs(cc[i]), 1.0f + 1e-5f) << what << " lag " << i;
    }
}

TEST(Correlation_Trace, AgreesWithNumpyOnNoiseWithPlantedCopies)
{
    const int N = 4096, F = 300;
    const std::vector<float> t = Noise(F, 7, 2.0f);
    for (int n : {N, 3000}) {  // a full chunk and the short last chunk of a window
        std::vector<float> c = Noise(static_cast<std::size_t>(N), 11, 1.0f);
        for (int at : {100, 2200, n - F})  // the last one ends on the chunk's last sample
            for (int j = 0; j < F; ++j) c[static_cast<std::size_t>(at + j)] += 0.5f * t[static_cast<std::size_t>(j)] + 3.0f;
        for (int i = n; i < N; ++i) c[static_cast<std::size_t>(i)] = 0.0f;
        const std::vector<float> data(c.begin(), c.begin() + n);
        const Oracle ref = Numpy_Ncc(data, t);
        const Ours ours = Correlate_All(c, n, t, N);
        const std::size_t lags = static_cast<std::size_t>(n - F + 1);
        SCOPED_TRACE(n);
        Expect_Close(ours.fft, ref.plain, lags, 1e-5, "fft");
        Expect_Close(ours.plain, ref.plain, lags, 1e-6, "time domain");
        Expect_Close(ours.demeaned, ref.demeaned, lags, 1e-6, "demeaned");
        // Lags beyond the data are no correlations: 0, never wrap-around values.
        for (std::size_t i = lags; i < ours.fft.size(); ++i) ASSERT_EQ(ours.fft[i], 0.0f) << i;
        EXPECT_EQ(ours.recomputed, 0);
        EXPECT_GT(ours.demeaned[static_cast<std::size_t>(2200)], 0.4f);
    }
}

TEST(Correlation_Trace, HugeEventThenQuietNoiseAndFlatData)
{
    const int N = 8192, F = 400;
    const std::vector<float> t = Noise(F, 3, 1.0f);
    std::vector<float> c = Noise(static_cast<std::size_t>(N), 5, 1.0f);  // quiet: 1 nm
    const std::vector<float> big = Noise(600, 9, 1e6f);
    for (int i = 0; i < 600; ++i) c[static_cast<std::size_t>(500 + i)] = big[static_cast<std::size_t>(i)];
    for (int i = 3000; i < 4000; ++i) c[static_cast<std::size_t>(i)] = 0.0f;     // dead channel
    for (int i = 5000; i < 6000; ++i) c[static_cast<std::size_t>(i)] = 250.0f;   // clipped, flat
    for (int j = 0; j < F; ++j) c[static_cast<std::size_t>(1500 + j)] += t[static_cast<std::size_t>(j)];
    const Oracle ref = Numpy_Ncc(c, t);
    const Ours ours = Correlate_All(c, N, t, N);
    Expect_Bounded(ours.fft, "fft");
    Expect_Bounded(ours.plain, "time domain");
    Expect_Bounded(ours.demeaned, "demeaned");
    const std::size_t lags = static_cast<std::size_t>(N - F + 1);
    Expect_Close(ours.fft, ref.plain, lags, 1e-5, "fft");
    Expect_Close(ours.plain, ref.plain, lags, 1e-6, "time domain");
    Expect_Close(ours.demeaned, ref.demeaned, lags, 1e-6, "demeaned");
    for (int i = 3000; i + F <= 4000; ++i) {
        EXPECT_EQ(ours.fft[static_cast<std::size_t>(i)], 0.0f) << i;
        EXPECT_EQ(ours.plain[static_cast<std::size_t>(i)], 0.0f) << i;
        EXPECT_EQ(ours.demeaned[static_cast<std::size_t>(i)], 0.0f) << i;
    }
    for (int i = 5000; i + F <= 6000; ++i) EXPECT_LE(std::fabs(ours.demeaned[static_cast<std::size_t>(i)]), 1e-6f) << i;
    // The copy planted in the quiet noise (of equal power) is seen at 1/sqrt(2).
    EXPECT_NEAR(ours.fft[1500], 0.707f, 0.03f);
    EXPECT_GT(ours.recomputed, 0);
}

TEST(Correlation_Trace, SlidingEnergyIsExactPerWindow)
{
    std::vector<float> x = Noise(1000, 2, 1.0f);
    for (int i = 100; i < 130; ++i) x[static_cast<std::size_t>(i)] = 3e7f;
    for (int F : {1, 7, 64, 1000}) {
        std::vector<double> e(x.size() - static_cast<std::size_t>(F) + 1);
        Sliding_Energy(x.data(), static_cast<int>(x.size()), F, e.data());
        for (std::size_t i = 0; i < e.size(); ++i) {
            double ref = 0.0;
            for (int j = 0; j < F; ++j) ref += static_cast<double>(x[i + static_cast<std::size_t>(j)]) * x[i + static_cast<std::size_t>(j)];
            ASSERT_NEAR(e[i], ref, 1e-13 * ref) << "F " << F << " window " << i;
        }
    }
}

TEST(Correlation_Trace, CorrelatorRefusesBadSizes)
{
    Chunk_Correlator c;
    EXPECT_FALSE(c.Prepare(1000, 10));  // not a power of two
    EXPECT_FALSE(c.Prepare(1024, 0));
    EXPECT_FALSE(c.Prepare(1024, 1025));
    EXPECT_EQ(c.Lags(), 0);
    EXPECT_TRUE(c.Prepare(1024, 1024));
    EXPECT_EQ(c.Lags(), 1);
}

}  // namespace
