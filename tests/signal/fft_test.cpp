#include "signal/fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "signal/fft_correlate.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs a script with Debian's Python (numpy and scipy) and returns what it
// prints; empty on failure.
std::string Python(const std::string& script)
{
    Temp_Dir dir;
    const std::string path = dir.Path() + "oracle.py";
    std::ofstream(path) << script;
    std::string cmd = std::string(QUORVEL_SYSTEM_PYTHON) + " '" + path + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buf[65536];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, got);
    return pclose(pipe) == 0 ? out : std::string();
}

std::vector<float> Read_Floats(std::istream& in, size_t count)
{
    std::vector<float> v(count);
    for (float& x : v) in >> x;
    return v;
}

// Largest difference relative to the largest expected magnitude.
double Relative_Error(const std::vector<float>& got, const std::vector<float>& want)
{
    double err = 0, scale = 1e-30;
    for (size_t i = 0; i < want.size(); ++i) {
        err = std::max(err, std::fabs(double(got[i]) - want[i]));
        scale = std::max(scale, std::fabs(double(want[i])));
    }
    return err / scale;
}

std::vector<float> Noise(size_t n, unsigned seed)
{
    std::vector<float> v(n);
    unsigned s = seed;
    for (float& x : v) {
        s = s * 1664525u + 1013904223u;
        x = static_cast<float>(s >> 8) / 8388608.0f - 1.0f;
    }
    return v;
}

// numpy's fft has exponent −; sign 1 here is n·ifft. For each n the script
// prints n, the 2n input floats (a complex series, or 2n real samples), and
// FFT_Complex with sign 1, with sign −1, and FFT_Real with sign 1 (packed).
const char* kTransform_Oracle = R"(
import numpy as np
rng = np.random.default_rng(7)
for n in (1, 2, 4, 8, 16, 32, 64, 128, 256, 2048, 4096):
    x = rng.uniform(-1, 1, 2 * n).astype(np.float32).astype(np.float64)
    z = x[0::2] + 1j * x[1::2]
    plus = np.fft.ifft(z) * n
    minus = np.fft.fft(z)
    r = np.fft.fft(x).conj()
    packed = [r[0].real, r[n].real]
    for k in range(1, n):
        packed += [r[k].real, r[k].imag]
    il = lambda c: [v for p in zip(c.real, c.imag) for v in p]
    print(n, *('%.9g' % v for v in list(x) + il(plus) + il(minus) + packed))
)";

TEST(FFT, TransformsMatchNumpy)
{
    std::istringstream in(Python(kTransform_Oracle));
    int n, sizes = 0;
    while (in >> n) {
        ++sizes;
        const size_t len = 2 * static_cast<size_t>(n);
        std::vector<float> x = Read_Floats(in, len), plus = Read_Floats(in, len),
                           minus = Read_Floats(in, len), packed = Read_Floats(in, len);
        std::vector<float> y = x;
        ASSERT_TRUE(FFT_Complex(y.data(), n, 1));
        EXPECT_LT(Relative_Error(y, plus), 2e-6) << "FFT_Complex +1, n = " << n;
        y = x;
        ASSERT_TRUE(FFT_Complex(y.data(), n, -1));
        EXPECT_LT(Relative_Error(y, minus), 2e-6) << "FFT_Complex -1, n = " << n;
        y = x;
        ASSERT_TRUE(FFT_Real(y.data(), n, 1));
        EXPECT_LT(Relative_Error(y, packed), 2e-6) << "FFT_Real, n = " << n;

        // FFT_TwoReal: the spectra of the real and the imaginary parts.
        std::vector<float> a(n), b(n), fa(len), fb(len), ca(len, 0), cb(len, 0);
        for (int j = 0; j < n; ++j) {
            a[j] = ca[2 * j] = x[2 * j];
            b[j] = cb[2 * j] = x[2 * j + 1];
        }
        ASSERT_TRUE(FFT_TwoReal(a.data(), b.data(), fa.data(), fb.data(), n));
        FFT_Complex(ca.data(), n, 1);
        FFT_Complex(cb.data(), n, 1);
        EXPECT_LT(Relative_Error(fa, ca), 2e-6) << "FFT_TwoReal a, n = " << n;
        EXPECT_LT(Relative_Error(fb, cb), 2e-6) << "FFT_TwoReal b, n = " << n;
    }
    EXPECT_EQ(sizes, 11) << "oracle output missing: needs " << QUORVEL_SYSTEM_PYTHON << " with numpy";
}

TEST(FFT, ForwardThenInverseGivesNTimesInput)
{
    for (int n : {1, 2, 16, 32, 64, 128, 512, 8192, 32768}) {
        const std::vector<float> x = Noise(2 * static_cast<size_t>(n), static_cast<unsigned>(n));
        std::vector<float> want(x.size());
        for (size_t i = 0; i < x.size(); ++i) want[i] = static_cast<float>(n) * x[i];

        std::vector<float> y = x;
        FFT_Complex(y.data(), n, 1);
        FFT_Complex(y.data(), n, -1);
        EXPECT_LT(Relative_Error(y, want), 2e-6) << "FFT_Complex, n = " << n;

        y = x;
        FFT_Real(y.data(), n, 1);
        FFT_Real(y.data(), n, -1);
        EXPECT_LT(Relative_Error(y, want), 2e-6) << "FFT_Real, n = " << n;

        FFT_Plan plan;
        ASSERT_TRUE(plan.Prepare(n));
        std::vector<float> packed(x.size());
        plan.Real_Forward(x.data(), packed.data());
        y = x;
        plan.Real(y.data(), 1);
        EXPECT_EQ(packed, y) << "Real_Forward out of place, n = " << n;
    }
}

TEST(FFT, RefusesLengthsThatAreNotPowersOfTwo)
{
    std::vector<float> x(24, 1.0f), keep = x;
    for (int n : {0, -4, 3, 12}) {
        EXPECT_FALSE(FFT_Complex(x.data(), n, 1));
        EXPECT_FALSE(FFT_Real(x.data(), n, 1));
        EXPECT_FALSE(FFT_TwoReal(x.data(), x.data(), x.data(), x.data(), n));
    }
    EXPECT_EQ(x, keep);
    FFT_Plan plan;
    EXPECT_FALSE(plan.Prepare(1 << 28));
    EXPECT_EQ(plan.Size(), 0);
}

// c(k) = sum_j a[j+k]·b[j] in double, for k = −(nb−1)..na−1.
double Direct(const std::vector<float>& a, const std::vector<float>& b, int k)
{
    double s = 0;
    for (int j = std::max(0, -k); j < static_cast<int>(b.size()) && j + k < static_cast<int>(a.size()); ++j)
        s += double(a[j + k]) * b[j];
    return s;
}

double Energy(const std::vector<float>& v)
{
    double s = 0;
    for (float x : v) s += double(x) * x;
    return s;
}

TEST(FFTCorrelate, EveryLagMatchesDirectSum)
{
    for (int n : {1, 2, 1000, 1024, 3001}) {
        const std::vector<float> a = Noise(n, 11), b = Noise(n, 12);
        std::vector<float> out(2 * static_cast<size_t>(n) - 1, 99.0f);
        ASSERT_TRUE(FFT_Correlate(a.data(), b.data(), n, out.data()));
        const double tol = 1e-5 * std::sqrt(Energy(a) * Energy(b));
        for (int k = -(n - 1); k < n; ++k) {
            int pos = k >= 0 ? k : 2 * n - 1 + k;
            ASSERT_NEAR(out[pos], Direct(a, b, k), tol) << "n = " << n << ", lag " << k;
        }
    }
    float v = 1;
    EXPECT_FALSE(FFT_Correlate(&v, &v, 0, &v));
}

TEST(FFTCorrelate, TemplateAgainstSeriesOfOtherLengths)
{
    FFT_Correlator corr;
    ASSERT_TRUE(corr.Prepare(5000, 300));
    EXPECT_EQ(corr.Transform_Size(), 8192);
    const std::vector<float> t = Noise(300, 3);
    ASSERT_TRUE(corr.Set_Template(t.data(), 300));
    // One template, several series (shorter ones after longer ones).
    for (int na : {5000, 17, 4000, 1}) {
        const std::vector<float> a = Noise(na, static_cast<unsigned>(na));
        const int len = na + 299;
        std::vector<float> out(len);
        ASSERT_TRUE(corr.Correlate(a.data(), na, out.data()));
        const double tol = 1e-5 * std::sqrt(Energy(a) * Energy(t));
        for (int k = -299; k < na; ++k) ASSERT_NEAR(out[k >= 0 ? k : len + k], Direct(a, t, k), tol) << na << " " << k;
    }
    // A chunk of N samples gives its N − nb + 1 complete lags; the template
    // moves with the correlator.
    FFT_Correlator moved = std::move(corr);
    EXPECT_EQ(corr.Transform_Size(), 0);
    corr = std::move(moved);
    const std::vector<float> chunk = Noise(8192, 5);
    std::vector<float> lags(8192 - 299);
    ASSERT_TRUE(corr.Correlate_Lags(chunk.data(), 8192, 8192 - 299, lags.data()));
    const double tol = 1e-5 * std::sqrt(Energy(chunk) * Energy(t));
    for (int k = 0; k < 8192 - 299; k += 7) ASSERT_NEAR(lags[k], Direct(chunk, t, k), tol) << k;
    // Requests that would wrap around are refused.
    std::vector<float> big(9000);
    EXPECT_FALSE(corr.Correlate(big.data(), 7894, big.data()));
    EXPECT_FALSE(corr.Correlate_Lags(big.data(), 8193, 10, big.data()));
    EXPECT_FALSE(corr.Correlate_Lags(big.data(), 8192, 8192 - 298, big.data()));
    EXPECT_FALSE(corr.Set_Template(t.data(), 0));
    EXPECT_FALSE(corr.Correlate(chunk.data(), 10, big.data()));  // no template after a refusal
    FFT_Correlator empty;
    EXPECT_FALSE(empty.Set_Template(t.data(), 1));
    EXPECT_FALSE(empty.Prepare(0, 10));
}

TEST(FFTCorrelate, FindsAShiftedTemplateInNoise)
{
    const int nt = 256, shift = 1234;
    const std::vector<float> t = Noise(nt, 21);
    std::vector<float> a = Noise(6000, 22);
    for (float& x : a) x *= 0.7f;
    for (int j = 0; j < nt; ++j) a[shift + j] += t[j];
    FFT_Correlator corr;
    ASSERT_TRUE(corr.Prepare(6000, nt));
    ASSERT_TRUE(corr.Set_Template(t.data(), nt));
    std::vector<float> out(6000);
    ASSERT_TRUE(corr.Correlate_Lags(a.data(), 6000, 6000, out.data()));
    EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), shift);
}

// Band-limited periodic signal: exact at any sample position t (in input samples).
double Tone(double t, int n)
{
    const double w = 2 * std::numbers::pi / n;
    return std::sin(5 * w * t + 0.3) + 0.5 * std::cos(17 * w * t);
}

TEST(FFTResample, SinusoidUpAndDown)
{
    const int n = 400;
    struct Case { int a, b, len; } cases[] = {{2, 1, 800}, {3, 1, 1200}, {1, 2, 200}, {5, 7, 286}, {1, 1, 400}};
    for (const Case& c : cases) {
        std::vector<float> x(std::max(n, c.len));
        for (int j = 0; j < n; ++j) x[j] = static_cast<float>(Tone(j, n));
        ASSERT_EQ(FFT_Resample_Length(n, c.a, c.b), c.len);
        ASSERT_EQ(FFT_Resample(x.data(), n, c.a, c.b), c.len) << c.a << "/" << c.b;
        for (int i = 0; i < c.len; ++i)
            ASSERT_NEAR(x[i], Tone(double(i) * n / c.len, n), 2e-5) << c.a << "/" << c.b << " sample " << i;
        for (int i = c.len; i < n; ++i) ASSERT_EQ(x[i], 0.0f);
    }
}

// scipy.signal.resample is the same Fourier method; it checks the Nyquist
// handling of even lengths and the odd lengths.
const char* kResample_Oracle = R"(
import numpy as np
from scipy.signal import resample
rng = np.random.default_rng(3)
for n, a, b in ((100, 2, 1), (64, 1, 2), (37, 5, 3), (250, 3, 4), (1001, 1, 3), (96, 7, 2)):
    x = rng.uniform(-1, 1, n).astype(np.float32).astype(np.float64)
    L = (2 * n * a + b) // (2 * b)
    print(n, a, b, L, *('%.9g' % v for v in list(x) + list(resample(x, L))))
)";

TEST(FFTResample, MatchesScipy)
{
    std::istringstream in(Python(kResample_Oracle));
    int n, a, b, len, cases = 0;
    while (in >> n >> a >> b >> len) {
        ++cases;
        std::vector<float> x = Read_Floats(in, n), want = Read_Floats(in, len);
        x.resize(std::max(n, len));
        ASSERT_EQ(FFT_Resample(x.data(), n, a, b), len);
        x.resize(len);
        EXPECT_LT(Relative_Error(x, want), 1e-5) << n << " " << a << "/" << b;
    }
    EXPECT_EQ(cases, 6) << "oracle output missing: needs " << QUORVEL_SYSTEM_PYTHON << " with scipy";
}

TEST(FFTResample, RefusesDegenerateInput)
{
    std::vector<float> x{1, 2, 3}, keep = x;
    EXPECT_EQ(FFT_Resample(x.data(), 0, 2, 1), 0);
    EXPECT_EQ(FFT_Resample(x.data(), 3, 0, 1), 0);
    EXPECT_EQ(FFT_Resample(x.data(), 3, 1, -1), 0);
    EXPECT_EQ(FFT_Resample(x.data(), 1, 1, 3), 0);             // rounds to no sample
    EXPECT_EQ(FFT_Resample(x.data(), 3, 1 << 30, 1), 0);       // far too long
    EXPECT_EQ(x, keep);
    std::vector<float> one{2.5f, 0, 0};
    EXPECT_EQ(FFT_Resample(one.data(), 1, 3, 1), 3);           // a constant stays constant
    for (float v : one) EXPECT_NEAR(v, 2.5f, 1e-6);
}

}  // namespace
