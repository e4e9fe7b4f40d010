#include "signal/iir_apply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "signal/iir_design.h"
#include "tests/signal/iir_oracle.h"

namespace {

const double kPi = 3.14159265358979323846;

struct Filter {
    double sn[IIR_COEFFICIENTS] = {};
    double sd[IIR_COEFFICIENTS] = {};
    int nsects = 0;
};

Filter Design(const char* pass, const char* prototype, int order, double fl, double fh, double dt)
{
    Filter f;
    EXPECT_TRUE(IIR_Design(order, pass, prototype, 10.0, 0.5, fl, fh, dt, f.sn, f.sd, &f.nsects));
    return f;
}

// The detection band-pass: order 4 Butterworth, 1 to 10 Hz at 100 samples/s.
Filter Detection_Filter() { return Design("BP", "BU", 4, 1.0, 10.0, 0.01); }

TEST(IirApply, LeavesDataUnchangedWhenThereIsNothingToDo)
{
    Filter f = Detection_Filter();
    struct Case {
        int n, nsects;
        bool null_coefficients;
    };
    for (Case c : {Case{0, 4, false}, Case{-5, 4, false}, Case{8, 0, false}, Case{8, -1, false},
                   Case{8, 4, true}}) {
        std::vector<float> data = {1, -2, 3, 4, 0.5f, 6, 7, 8};
        std::vector<float> before = data;
        IIR_Apply(data.data(), c.n, 1, c.null_coefficients ? nullptr : f.sn, f.sd, c.nsects);
        EXPECT_EQ(data, before) << c.n << " " << c.nsects;
    }
    IIR_Apply(nullptr, 8, 0, f.sn, f.sd, f.nsects);  // no crash
}

// Against SciPy's sosfilt (double throughout) over a noise series, one and
// two passes, for section counts that exercise every grouping of sections.
// Between sections the samples are stored as float, hence the tolerance.
TEST(IirApply, MatchesScipySosfilt)
{
    struct Case {
        Filter filter;
        int sections;
    };
    const Case cases[] = {
        {Design("LP", "BU", 1, 0, 5.0, 0.01), 1},   {Design("LP", "BU", 4, 0, 5.0, 0.01), 2},
        {Design("BP", "BU", 3, 1.0, 10.0, 0.01), 3}, {Detection_Filter(), 4},
        {Design("LP", "C1", 9, 0, 8.0, 0.01), 5},   {Design("BR", "BU", 7, 2.0, 5.0, 0.01), 7},
        {Design("BP", "BU", 10, 2.0, 20.0, 0.01), 10},
    };
    const int n = 3000;
    std::mt19937 random(12345);
    std::vector<float> input(n);
    for (float& v : input) v = static_cast<float>(random() % 20001) / 1000.0f - 10.0f;
    input[100] = 500.0f;  // a spike to ring every section

    std::string program = "import numpy as np, scipy.signal as sg\nx = np.array([";
    char text[64];
    for (float v : input) {
        std::snprintf(text, sizeof text, "%.9g,", static_cast<double>(v));
        program += text;
    }
    program += "])\nSOS = [\n";
    for (const Case& c : cases) {
        program += "[";
        for (int i = 0; i < c.filter.nsects; ++i) {
            program += "[";
            for (const double* v : {c.filter.sn + 3 * i, c.filter.sd + 3 * i}) {
                for (int j = 0; j < 3; ++j) {
                    std::snprintf(text, sizeof text, "%.17g,", v[j]);
                    program += text;
                }
            }
            program += "],";
        }
        program += "],\n";
    }
    program += R"(]
for sos in SOS:
    one = sg.sosfilt(np.array(sos), x)
    two = sg.sosfilt(np.array(sos), one[::-1])[::-1]
    print(' '.join('%.17g' % v for v in one))
    print(' '.join('%.17g' % v for v in two))
)";
    std::vector<double> numbers;
    std::string error;
    ASSERT_TRUE(Run_Python(program, &numbers, &error)) << error;
    ASSERT_EQ(numbers.size(), std::size(cases) * 2 * n);

    std::size_t next = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(c.filter.nsects, c.sections);
        for (int two_pass : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.sections) + " sections, two_pass " +
                         std::to_string(two_pass));
            std::vector<float> data = input;
            IIR_Apply(data.data(), n, two_pass, c.filter.sn, c.filter.sd, c.filter.nsects);
            double peak = 0.0, worst = 0.0;
            for (int i = 0; i < n; ++i) peak = std::max(peak, std::fabs(numbers[next + i]));
            for (int i = 0; i < n; ++i)
                worst = std::max(worst, std::fabs(data[i] - numbers[next + i]));
            next += n;
            EXPECT_GT(peak, 1.0);
            EXPECT_LE(worst, 1e-6 * peak);
        }
    }
}

// Amplitude and phase of a least-squares fit of a sinusoid of frequency f
// (Hz) to data[first, last).
std::complex<double> Fit_Sinusoid(const std::vector<float>& data, int first, int last, double f,
                                  double dt)
{
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (int i = first; i < last; ++i) {
        double s = std::sin(2 * kPi * f * i * dt), c = std::cos(2 * kPi * f * i * dt);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += data[i] * s;
        yc += data[i] * c;
    }
    double det = ss * cc - sc * sc;
    double a = (ys * cc - yc * sc) / det;  // sine part
    double b = (yc * ss - ys * sc) / det;  // cosine part
    return {a, b};  // a sin + b cos = Im((a + i b) e^{i w t})
}

// Sinusoids through the detection band-pass: the measured steady state has
// gain 1 at the (pre-warped) centre and 1/sqrt(2) at the corners, and the
// phase of the designed transfer function; two passes square the gain and
// cancel the phase.
TEST(IirApply, MeasuredSinusoidResponseOfTheDetectionBandPass)
{
    const double dt = 0.01, fl = 1.0, fh = 10.0;
    Filter filter = Detection_Filter();
    double centre = std::atan(std::sqrt(std::tan(kPi * fl * dt) * std::tan(kPi * fh * dt))) /
                    (kPi * dt);
    struct Case {
        double f, gain;  // gain: the closed-form Butterworth magnitude, or < 0 for "small"
    };
    for (Case c : {Case{centre, 1.0}, Case{fl, std::sqrt(0.5)}, Case{fh, std::sqrt(0.5)},
                   Case{0.1, -1}, Case{40.0, -1}}) {
        SCOPED_TRACE("f = " + std::to_string(c.f));
        std::complex<double> h = Section_Response(filter.sn, filter.sd, filter.nsects, c.f, dt);
        for (int two_pass : {0, 1}) {
            const int n = 6000;  // 60 s; fit the middle 20 s, far from both transients
            std::vector<float> data(n);
            for (int i = 0; i < n; ++i)
                data[i] = static_cast<float>(std::sin(2 * kPi * c.f * i * dt));
            IIR_Apply(data.data(), n, two_pass, filter.sn, filter.sd, filter.nsects);
            std::complex<double> got = Fit_Sinusoid(data, 2000, 4000, c.f, dt);
            std::complex<double> want = two_pass ? std::norm(h) : h;
            EXPECT_NEAR(got.real(), want.real(), 1e-7) << "two_pass " << two_pass;
            EXPECT_NEAR(got.imag(), want.imag(), 1e-7) << "two_pass " << two_pass;
            if (c.gain > 0) {
                EXPECT_NEAR(std::abs(got), two_pass ? c.gain * c.gain : c.gain, 1e-7);
            } else {
                EXPECT_LT(std::abs(got), two_pass ? 1e-4 : 1e-2);
            }
        }
    }
}

TEST(IirApply, TwoPassImpulseResponseIsSymmetric)
{
    Filter filter = Detection_Filter();
    const int n = 2001, mid = 1000;
    std::vector<float> data(n, 0.0f);
    data[mid] = 1.0f;
    IIR_Apply(data.data(), n, 1, filter.sn, filter.sd, filter.nsects);
    float peak = data[mid];
    EXPECT_GT(peak, 0.1f);
    for (int k = 1; k <= mid; ++k) {
        EXPECT_LE(std::fabs(data[mid + k]), peak);
        ASSERT_NEAR(data[mid + k], data[mid - k], 1e-6f * peak) << "k = " << k;
    }
}

}  // namespace
