// The array-taking publics of the numerical library and its distributions
// over sizes, options and values taken from the input, NaN, infinities,
// zeros, huge and tiny numbers included: every call must return (libFuzzer's
// -timeout turns a hang into a failure), with no crash and no leak.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "numlib/nml.h"
#include "numlib/fitting/nml_lin_least_squares.h"
#include "numlib/fitting/nml_spline.h"
#include "numlib/linalg/nml_linalg.h"
#include "numlib/special/nml_distributions.h"
#include "numlib/stats/nml_regression.h"
#include "numlib/stats/nml_stats.h"

namespace {

class Input {
 public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte()
    {
        return pos_ < size_ ? data_[pos_++] : 0;
    }
    int Size(int most) { return 1 + Byte() % most; }
    // Mostly ordinary numbers, often a special one.
    double Value()
    {
        static const double kSpecial[] = {0.0,  -0.0, 1.0, -1.0, 0.5, 2.0, 1e-300, -1e-300, 4.9e-324, 1e300,
                                          -1e300, 1.7976931348623157e308, std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                                          1e9, 1e12, 2147483647.0, 1e-8, 3.0};
        const std::uint8_t kind = Byte();
        if (kind < 64) return kSpecial[kind % (sizeof kSpecial / sizeof kSpecial[0])];
        std::int16_t raw = static_cast<std::int16_t>(Byte() | (Byte() << 8));
        const int exponent = static_cast<int>(Byte() % 41) - 20;
        return std::ldexp(raw / 32768.0, exponent);
    }
    std::vector<double> Values(std::size_t n)
    {
        std::vector<double> v(n);
        for (double& x : v) x = Value();
        return v;
    }

 private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

void Linear_System(Input& in)
{
    const int n = in.Size(12);
    auto a = in.Values(static_cast<std::size_t>(n) * n);
    auto b = in.Values(static_cast<std::size_t>(n));
    double cond = 0;
    std::free(in.Byte() % 2 ? nml_d_lin_sol_gen(n, a.data(), b.data(), NML_CONDITION, &cond, 0)
                            : nml_d_lin_sol_gen(n, a.data(), b.data(), NML_TRANSPOSE, 0));
}

void Eigensystem(Input& in)
{
    const int n = in.Size(16);
    auto a = in.Values(static_cast<std::size_t>(n) * n);
    if (in.Byte() % 2) {
        nml_cplx_d* vec = nullptr;
        std::free(nml_d_eig_gen(n, a.data(), NML_VECTORS_ALLOC, &vec, 0));
        std::free(vec);
    } else {
        std::vector<float> af(a.begin(), a.end());
        std::free(nml_f_eig_gen(n, af.data(), 0));
    }
}

void Zeros(Input& in)
{
    const int n = in.Size(30);
    auto c = in.Values(static_cast<std::size_t>(n) + 1);
    std::free(in.Byte() % 2 ? nml_d_zeros_poly(n, c.data(), NML_BY_COMPANION_MATRIX, 0) : nml_d_zeros_poly(n, c.data(), 0));
}

void Least_Squares(Input& in)
{
    const int m = in.Size(12), n = in.Size(8);
    auto a = in.Values(static_cast<std::size_t>(m) * n);
    auto b = in.Values(static_cast<std::size_t>(m));
    std::free(nml_d_lin_least_squares_gen(m, n, a.data(), b.data(), 0));
}

void Spline(Input& in)
{
    const int n = in.Size(20);
    auto x = in.Values(static_cast<std::size_t>(n));
    auto f = in.Values(static_cast<std::size_t>(n));
    const int dim = in.Size(n);
    nml_spline_rec_d* sp = nml_d_spline_least_squares(n, x.data(), f.data(), dim, 0);
    if (sp != nullptr) (void)nml_d_spline_value(in.Value(), sp, 0);
    std::free(sp);
}

void Statistics(Input& in)
{
    const int rows = in.Size(12), cols = in.Size(4);
    auto x = in.Values(static_cast<std::size_t>(rows) * cols);
    std::free(nml_d_simple_statistics(rows, cols, x.data(), 0));
    auto y = in.Values(static_cast<std::size_t>(rows));
    std::free(nml_d_regression(rows, cols, x.data(), y.data(), 0));
}

void Distributions(Input& in)
{
    const double a = in.Value(), b = in.Value(), c = in.Value();
    (void)nml_d_normal_cdf(a);
    (void)nml_d_normal_inverse_cdf(a);
    (void)nml_d_chi_squared_cdf(a, b);
    (void)nml_d_chi_squared_inverse_cdf(a, b);
    (void)nml_d_beta_incomplete(a, b, c);
    (void)nml_d_t_inverse(a, b);
    (void)nml_d_F_cdf(a, b, c);
    (void)nml_f_F_cdf(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c));
    (void)nml_f_beta_incomplete(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c));
    const double k = std::fabs(b) < 2147483647.0 ? b : 2147483647.0;
    (void)nml_d_poisson_cdf(std::isnan(k) ? 0 : static_cast<int>(k), c);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Errors are expected: no printing, no stopping.
    for (int type = 1; type <= 7; ++type) nml_error_options(NML_SET_PRINT, type, 0, NML_SET_STOP, type, 0, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    switch (in.Byte() % 7) {
    case 0: Linear_System(in); break;
    case 1: Eigensystem(in); break;
    case 2: Zeros(in); break;
    case 3: Least_Squares(in); break;
    case 4: Spline(in); break;
    case 5: Statistics(in); break;
    default: Distributions(in); break;
    }
    return 0;
}
