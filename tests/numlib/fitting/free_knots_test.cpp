// Free-knot least squares and the one-dimensional search that moves each
// knot: a known kink is found, every end of the search is reached, and
// degenerate data end instead of dividing by zero or spinning.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

#include "numlib/fitting/free_knots.h"
#include "numlib/fitting/knot_search.h"
#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

namespace {

struct SearchResult {
    double x, fx;
    int evaluations;
};

SearchResult run_search(const std::function<double(double)>& f, double lo, double hi, double x0, double step,
                        double tol, int maxev)
{
    nml_knot_search_rec_d state{};
    int status = 0;
    double fx = 0, xnew = 0;
    int evaluations = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        nml::fit::knot_search(&status, &fx, lo, hi, x0, step, tol, maxev, &xnew, &state);
        if (status != 1) break;
        fx = f(xnew);
        ++evaluations;
    }
    EXPECT_EQ(status, 2);
    return {xnew, fx, evaluations};
}

TEST(KnotSearch, ReachesEachEnd)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto bowl = [](double x) { return (x - 0.3) * (x - 0.3); };
    auto flat = [](double) { return 2.0; };
    struct Case {
        const char* what;
        std::function<double(double)> f;
        double lo, hi, x0, step, tol;
        int maxev;
        int type, code;  // 0: a normal end
        double best;     // NaN: not checked
    };
    const Case cases[] = {
        {"converged", bowl, 0, 1, 0.9, 0.1, 1e-7, 100, 0, 0, 0.3},
        {"tolerance covers the room", bowl, 0, 1, 0.5, 0.1, 0.6, 100, NML_WARNING, 3061, 0.5},
        {"a step that is not a number has no room", bowl, 0, 1, 0.5, nan, 1e-7, 100, NML_WARNING, 3061, 0.5},
        {"no improvement next to the best point", flat, 0, 1, 0.0, 0.1, 1e-7, 100, NML_WARNING, 3064, 0.0},
        {"evaluation limit", bowl, 0, 1, 0.9, 0.1, 1e-7, 1, NML_WARNING, 3065, 0.9},
        {"no distinguishable point", bowl, 0, 1, 0.9, 0.1, 0.0, 10000, NML_WARNING, 3063, 0.3},
        {"start outside the bounds", bowl, 0, 1, 1.5, 0.1, 1e-7, 100, NML_TERMINAL, 3062, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nml_test::ErrorCapture errors;
        const SearchResult r = run_search(c.f, c.lo, c.hi, c.x0, c.step, c.tol, c.maxev);
        if (c.type == 0) {
            EXPECT_TRUE(errors.posted().empty());
        } else {
            ASSERT_EQ(errors.posted().size(), 1u);
            EXPECT_EQ(errors.posted()[0].type, c.type);
            EXPECT_EQ(errors.posted()[0].code, c.code);
            EXPECT_EQ(errors.posted()[0].routine, "NML_B7VLS ");
        }
        EXPECT_NEAR(r.x, c.best, 1e-6);
        EXPECT_EQ(r.fx, c.f(r.x));
        EXPECT_LE(r.evaluations, c.maxev);
    }
}

// |x - 0.37| on 41 points of [0, 1]: a linear spline with one interior
// knot fits it exactly once the knot sits at the kink (SciPy's fit with the
// knot at 0.5 leaves a root sum of squares of 0.3207). The search resolves
// the knot to the tolerance of its last pass, a few thousandths here.
struct Kink {
    std::vector<double> x, f;
    Kink(double scale, double shift) : x(41), f(41)
    {
        for (int i = 0; i < 41; ++i) {
            const double u = i / 40.0;
            x[static_cast<std::size_t>(i)] = u * scale + shift;
            f[static_cast<std::size_t>(i)] = std::fabs(u - 0.37);
        }
    }
};

TEST(FreeKnots, RecoversAKinkAtAnyScale)
{
    struct Case {
        double scale, shift;
    };
    std::vector<double> mapped;  // the knot found on [0, 1], then on the scaled data
    for (const Case& c : {Case{1, 0}, Case{1000, 5}}) {
        SCOPED_TRACE(c.scale);
        nml_test::ErrorCapture errors;
        Kink d(c.scale, c.shift);
        const double guess[] = {c.shift, c.shift, 0.5 * c.scale + c.shift, c.scale + c.shift, c.scale + c.shift};
        double fixed_sse = 0, sse = 0;
        nml_spline_rec_d* fixed = nml_d_spline_least_squares(41, d.x.data(), d.f.data(), 3, NML_SPLINE_ORDER, 2,
                                                             NML_SPLINE_KNOTS, guess, NML_RETURN_SSE, &fixed_sse, 0);
        nml_spline_rec_d* sp = nml_d_spline_least_squares(41, d.x.data(), d.f.data(), 3, NML_SPLINE_ORDER, 2,
                                                          NML_SPLINE_KNOTS, guess, NML_OPTIMIZE_KNOTS,
                                                          NML_RETURN_SSE, &sse, 0);
        ASSERT_NE(fixed, nullptr);
        ASSERT_NE(sp, nullptr);
        EXPECT_NEAR(std::sqrt(fixed_sse), 0.3207, 1e-4);
        mapped.push_back((sp->knots[0][2] - c.shift) / c.scale);
        EXPECT_NEAR(mapped.back(), 0.37, 2e-3);
        EXPECT_LT(sse, 1e-4 * fixed_sse);
        EXPECT_EQ(sp->knots[0][0], c.shift);
        EXPECT_NEAR(nml_d_spline_value(0.37 * c.scale + c.shift, sp, 0), 0.0, 2e-3);
        for (const auto& e : errors.posted()) EXPECT_LE(e.type, NML_WARNING);
        std::free(fixed);
        std::free(sp);
    }
    // The iteration runs on data mapped to [0, 1]: the same knot either way.
    EXPECT_NEAR(mapped[1], mapped[0], 1e-9);
}

TEST(FreeKnots, GuessStaysAndOneAbscissaGivesTheGuessFit)
{
    nml_test::ErrorCapture errors;
    const int k = 2, n = 3;
    const double guess[] = {0, 0, 0.5, 1, 1};
    struct Case {
        double x[5];
    };
    // Spread data, then data all at one abscissa (no room to map or move).
    const Case cases[] = {{{0.1, 0.3, 0.6, 0.8, 1.0}}, {{0.5, 0.5, 0.5, 0.5, 0.5}}};
    const double f[] = {1, 2, 4, 3, 1};
    const double w[] = {1, 1, 1, 1, 1};
    for (const Case& c : cases) {
        double t[5], bcoef[3], rsse = -1;
        int iwork[5];
        std::vector<double> work(static_cast<std::size_t>(nml::fit::free_knot_work_size(5, k, n)));
        nml::fit::free_knot_fit(5, c.x, f, w, k, n, guess, t, bcoef, &rsse, iwork, work.data());
        EXPECT_TRUE(std::isfinite(rsse));
        const double copy[] = {0, 0, 0.5, 1, 1};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(guess[i], copy[i]);
        for (double v : bcoef) EXPECT_TRUE(std::isfinite(v));
    }
    EXPECT_TRUE(errors.posted().empty());
}

}  // namespace
