// Spline records: one block in the documented order, copies of the knots
// and coefficients, and the reading of the option list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "numlib/nml.h"
#include "tests/numlib/support/error_capture.h"

namespace {

const char* byte(const void* p) { return static_cast<const char*>(p); }

TEST(SplineRecord, OneBlockInLayoutOrder)
{
    nml_test::ErrorCapture errors;
    struct Case {
        int d, m;
        int order[2], num_coef[2];
        int reals;  // knots of all dimensions + m * P
    };
    const Case cases[] = {{1, 1, {4, 0}, {10, 0}, 14 + 10}, {2, 2, {3, 2}, {3, 5}, (6 + 7) + 2 * 15}};
    for (const Case& c : cases) {
        nml_spline_rec_d* sp = nml_d_spline_create(c.d, c.m, c.order, c.num_coef, 0);
        ASSERT_NE(sp, nullptr);
        const char* p = byte(sp) + sizeof(nml_spline_rec_d);
        EXPECT_EQ(byte(sp->knots), p);
        EXPECT_EQ(byte(sp->coef), p + c.d * sizeof(double*));
        const char* reals = p + (c.d + c.m) * sizeof(double*);
        EXPECT_EQ(byte(sp->knots[0]), reals);
        EXPECT_EQ(byte(sp->coef[0]), reals + (sp->num_knots[0] + (c.d > 1 ? sp->num_knots[1] : 0)) * sizeof(double));
        EXPECT_EQ(byte(sp->order), reals + c.reals * sizeof(double));
        EXPECT_EQ(sp->num_coef, sp->order + c.d);
        EXPECT_EQ(sp->num_knots, sp->order + 2 * c.d);
        for (int j = 0; j < c.d; ++j) EXPECT_EQ(sp->num_knots[j], c.order[j] + c.num_coef[j]);
        std::free(sp);
    }
    EXPECT_TRUE(errors.posted().empty());
}

TEST(SplineRecord, CopiesKnotsAndAllCoefficientsOfEachComponent)
{
    nml_test::ErrorCapture errors;
    const int order[] = {2, 3};
    const int num_coef[] = {3, 5};
    float k0[5] = {0, 0, 1, 2, 2}, k1[8] = {0, 0, 0, 1, 2, 3, 3, 3};
    float c0[15], c1[15];
    for (int i = 0; i < 15; ++i) {
        c0[i] = static_cast<float>(i);
        c1[i] = static_cast<float>(100 + i);
    }
    float* knots[] = {k0, k1};
    float* coef[] = {c0, c1};
    nml_spline_rec_f* sp = nml_f_spline_create(2, 2, order, num_coef, NML_SPLINE_KNOTS, knots, NML_SPLINE_COEF, coef, 0);
    ASSERT_NE(sp, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(sp->knots[1][i], k1[i]);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(sp->coef[0][i], c0[i]);
        EXPECT_EQ(sp->coef[1][i], c1[i]);
    }
    std::free(sp);
}

TEST(SplineRecord, UnknownCodesAreReportedAndGiveNull)
{
    const int order[] = {4};
    const int num_coef[] = {6};
    double k[10] = {};
    double* knots[] = {k};
    // An unknown code consumes no value, so the valid group after it is read.
    nml_test::ErrorCapture errors;
    EXPECT_EQ(nml_d_spline_create(1, 1, order, num_coef, 777, NML_SPLINE_KNOTS, knots, 0), nullptr);
    ASSERT_EQ(errors.posted().size(), 1u);
    EXPECT_EQ(errors.posted()[0].code, 103);
    EXPECT_EQ(errors.posted()[0].ints[1], 777);
    EXPECT_EQ(errors.posted()[0].ints[2], 5);
    errors.clear();
    // A negative word ends the list and is reported at its position.
    EXPECT_EQ(nml_d_spline_create(1, 1, order, num_coef, NML_SPLINE_KNOTS, knots, -4, 0), nullptr);
    ASSERT_EQ(errors.posted().size(), 1u);
    EXPECT_EQ(errors.posted()[0].ints[1], -4);
    EXPECT_EQ(errors.posted()[0].ints[2], 7);
}

TEST(SplineRecord, NegativeOrHugeShapesAreRefusedBeforeAnyWrite)
{
    nml_test::ErrorCapture errors;
    const int big[] = {1 << 30, 1 << 30};
    const int neg[] = {-5};
    const int four[] = {4};
    EXPECT_EQ(nml_d_spline_create(2, 4, big, big, 0), nullptr);
    EXPECT_EQ(nml_d_spline_create(1, 1, four, neg, 0), nullptr);
    ASSERT_EQ(errors.posted().size(), 2u);
    for (const auto& e : errors.posted()) {
        EXPECT_EQ(e.type, NML_FATAL);
        EXPECT_EQ(e.code, 202);
    }
}

// A record with no dimension or no component has nothing for the value
// functions to read: refused at creation, and a hand-made one at evaluation.
TEST(SplineRecord, EmptyDomainOrTargetIsRefused)
{
    const int four[] = {4};
    const struct {
        int d, m;
        const char* name;
        int value;
    } cases[] = {
        {0, 1, "domain_dim", 0}, {1, 0, "target_dim", 0}, {0, 0, "domain_dim", 0}, {1, -1, "target_dim", -1},
        {-3, 1, "domain_dim", -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d << " " << c.m);
        nml_test::ErrorCapture errors;
        nml_spline_rec_d* sp = nml_d_spline_create(c.d, c.m, four, four, 0);
        EXPECT_EQ(sp, nullptr);
        std::free(sp);
        EXPECT_EQ(nml_f_spline_create(c.d, c.m, four, four, 0), nullptr);
        ASSERT_EQ(errors.posted().size(), 2u);
        for (const auto& e : errors.posted()) {
            EXPECT_EQ(e.type, NML_TERMINAL);
            EXPECT_EQ(e.code, 3030);
            EXPECT_EQ(e.strings[1], c.name);
            EXPECT_EQ(e.ints[1], c.value);
        }
    }

    nml_test::ErrorCapture errors;
    int order = 1, num_coef = 1, num_knots = 2;
    double t[2] = {0, 1}, c[1] = {5};
    double* knots[1] = {t};
    double* coef[1] = {c};
    nml_spline_rec_d hand_made = {1, 0, &order, &num_coef, &num_knots, knots, coef};
    EXPECT_TRUE(std::isnan(nml_d_spline_value(0.5, &hand_made, 0)));
    hand_made.target_dim = 1;
    hand_made.domain_dim = 0;
    EXPECT_TRUE(std::isnan(nml_d_spline_value(0.5, &hand_made, 0)));
    ASSERT_EQ(errors.posted().size(), 2u);
    EXPECT_EQ(errors.posted()[0].code, 3030);
    EXPECT_EQ(errors.posted()[1].code, 3030);
    hand_made.domain_dim = 1;
    EXPECT_EQ(nml_d_spline_value(0.5, &hand_made, 0), 5.0);
}

}  // namespace
