// The parameter checks and stopping tests of the nonlinear solvers, driven
// directly: replacements with their warnings, and the outcomes that a solve
// reaches only through its trial points.
#include <gtest/gtest.h>

#include <vector>

#include "numlib/fitting/nls.h"
#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

namespace {

using nml::fit::NlsLimits;
using nml::fit::NlsReals;
using nml::fit::StepState;
using nml_test::ErrorCapture;

NlsReals<double> good_reals() { return {1e-6, 1e-10, 1e-12, 1e-20, 1e-14, 10, 1}; }

TEST(NlsChecks, BadRecordsAreReplacedWithWarnings)
{
    struct Case {
        const char* what;
        void (*spoil)(NlsLimits&, NlsReals<double>&);
        int code;  // 0: replaced silently
        bool (*replaced)(const NlsLimits&, const NlsReals<double>&);
    };
    const std::vector<Case> cases = {
        {"digits", [](NlsLimits& l, NlsReals<double>&) { l.digits = 0; }, 8068,
         [](const NlsLimits& l, const NlsReals<double>&) { return l.digits == 24; }},
        {"iterations", [](NlsLimits& l, NlsReals<double>&) { l.itmax = -1; }, 8069,
         [](const NlsLimits& l, const NlsReals<double>&) { return l.itmax == 100; }},
        {"evaluations", [](NlsLimits& l, NlsReals<double>&) { l.fcn_limit = 0; }, 8070,
         [](const NlsLimits& l, const NlsReals<double>&) { return l.fcn_limit == 400; }},
        {"gradient tolerance", [](NlsLimits&, NlsReals<double>& r) { r.gtol = -1; }, 8072,
         [](const NlsLimits&, const NlsReals<double>& r) { return r.gtol > 0; }},
        {"step tolerance", [](NlsLimits&, NlsReals<double>& r) { r.stol = -1; }, 8058,
         [](const NlsLimits&, const NlsReals<double>& r) { return r.stol > 0; }},
        {"false convergence", [](NlsLimits&, NlsReals<double>& r) { r.fctol = -1; }, 0,
         [](const NlsLimits&, const NlsReals<double>& r) { return r.fctol == 100 * 0x1p-52; }},
        {"step bound -999", [](NlsLimits&, NlsReals<double>& r) { r.stepmx = -999; }, 0,
         [](const NlsLimits&, const NlsReals<double>& r) { return r.stepmx == 1000 * 5.0; }},
        {"step bound -1", [](NlsLimits&, NlsReals<double>& r) { r.stepmx = -1; }, 8062,
         [](const NlsLimits&, const NlsReals<double>& r) { return r.stepmx == 1000 * 5.0; }},
        {"trust radius", [](NlsLimits&, NlsReals<double>& r) { r.delta = -2; }, 8063,
         [](const NlsLimits&, const NlsReals<double>& r) { return r.delta == -999; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ErrorCapture errors;
        NlsLimits lim;
        lim.digits = 15;
        NlsReals<double> r = good_reals();
        c.spoil(lim, r);
        double x[2] = {3, 4};  // |D x| = 5 > |d| = sqrt(2)
        double d[2] = {1, 1};
        double f_scale[2] = {1, 1};
        nml::fit::check_records(2, x, d, 2, f_scale, false, lim, r);
        EXPECT_TRUE(c.replaced(lim, r));
        if (c.code == 0) {
            EXPECT_TRUE(errors.posted().empty());
        } else {
            ASSERT_EQ(errors.posted().size(), 1u);
            EXPECT_EQ(errors.posted()[0].type, NML_WARNING_IMMEDIATE);
            EXPECT_EQ(errors.posted()[0].code, c.code);
        }
    }
}

TEST(NlsChecks, StoppingOutcomesAfterAStep)
{
    const double x[1] = {1};
    const double s[1] = {0.5};
    const double g[1] = {1};
    const double d[1] = {1};
    const NlsReals<double> r = good_reals();
    struct Case {
        int code_in;
        int type;
        int code;
    };
    for (const Case& c : std::vector<Case>{{2, NML_WARNING, 8064}, {3, NML_FATAL, 8051}}) {
        ErrorCapture errors;
        NlsLimits lim;
        lim.itn = 1;
        StepState<double> st;
        int code = c.code_in;
        EXPECT_TRUE(nml::fit::stop_tests(1, x, s, 1.0, g, d, &code, lim, false, false, r, st));
        EXPECT_TRUE(errors.has(c.type, c.code));
    }
    // The fifth step of maximum length, not in a row, warns.
    ErrorCapture errors;
    NlsLimits lim;
    StepState<double> st;
    int code = 0;
    EXPECT_FALSE(nml::fit::stop_tests(1, x, s, 1.0, g, d, &code, lim, false, false, r, st));  // start point
    const bool flags[] = {true, true, false, true, true, true};
    for (bool flag : flags) {
        ++lim.itn;
        const bool stop = nml::fit::stop_tests(1, x, s, 1.0, g, d, &code, lim, false, flag, r, st);
        EXPECT_EQ(stop, lim.itn == 6);
    }
    EXPECT_TRUE(errors.has(NML_WARNING, 8032));
}

}  // namespace
