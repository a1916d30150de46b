/*
 * Checks the fitting of a parameter-space curve to a 3D curve that lies on a surface. A test
 * builds a surface and a curve with a known image, runs ag_spline_to_pcurve or ag_pc_fit, and then
 * checks either the refusal or the end parameters, the shape of the result and how closely it maps
 * back onto the 3D curve. The hard spots covered are a pole, where u is undetermined, and a closed
 * seam, where one point has two u values.
 */
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agSplineClass.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Projection/agPcFit.h"
#include "Components/Geometry/Projection/tests/agUvImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Owns what a test builds. A failed ASSERT returns from the test at once, so the release has to
// sit in the destructor. In the refusal tests out is still null when it gets there.
struct PcFitCase {
    AG_SURFACE* srf = nullptr;
    AG_SPLINE* crv = nullptr;
    AG_SPLINE* out = nullptr;
    ~PcFitCase() {
        ag_free(&out);
        ag_free(&crv);
        aguvimg::freeSrf(srf);
    }
};

// The arc runs from P through Q to R. The status is dropped, so callers must test the returned
// pointer.
AG_SPLINE* pcFitArc(const double* P, const double* Q, const double* R) {
    int st = 0;
    return ag_spline_arc_3pt(P, Q, R, 3, &st);
}

} // namespace

TEST(PcFit, SphereCurveFromThePoleTakesTheMeridiansU) {
    PcFitCase c;
    c.srf = aguvimg::sphere();
    ASSERT_NE(c.srf, nullptr);
    // The meridian at 45 degrees (u = 0.5) from the north pole to the equator.
    const double s = std::sqrt(0.5), a = std::cos(M_PI / 8), b = std::sin(M_PI / 8);
    // M lies 22.5 degrees down from the pole on the same meridian: (0.271, 0.271, 0.924).
    const double N[3] = {0, 0, 1}, M[3] = {s * b, s * b, a}, E[3] = {s, s, 0};
    c.crv = pcFitArc(N, M, E);
    ASSERT_NE(c.crv, nullptr);
    double d[2];
    ASSERT_EQ(ag_spline_domain(c.crv, d), 0);
    // With null for the end data, the call has to work out both ends from the curve itself.
    ASSERT_EQ(ag_spline_to_pcurve(c.srf, c.crv, d[0], nullptr, nullptr, d[1], nullptr, nullptr,
                                  1e-6, 8, &c.out),
              0);
    ASSERT_NE(c.out, nullptr);
    double uv0[2], uv1[2];
    ASSERT_GE(ag_spline_end_point(c.out, 0, uv0), 0);
    ASSERT_GE(ag_spline_end_point(c.out, 1, uv1), 0);
    // At the pole each u gives the same point, so 0.5 can only come from the direction in which
    // the curve leaves it.
    EXPECT_NEAR(uv0[0], 0.5, 1e-5);
    EXPECT_NEAR(uv0[1], 2.0, 1e-9);
    EXPECT_NEAR(uv1[0], 0.5, 1e-5);
    EXPECT_NEAR(uv1[1], 1.0, 1e-6);
    EXPECT_LT(aguvimg::imageDeviation(c.crv, c.out, c.srf, 200), 1e-5);
}

TEST(PcFit, CircleLeavingTheSeamBackwardsStartsAtTheDomainEnd) {
    PcFitCase c;
    c.srf = aguvimg::cylinder();
    ASSERT_NE(c.srf, nullptr);
    ASSERT_GE(c.srf->formu, 1);
    const double s = std::sqrt(0.5);
    // A quarter turn clockwise seen from above, so u falls along the curve.
    const double P[3] = {1, 0, 1}, Q[3] = {s, -s, 1}, R[3] = {0, -1, 1};
    c.crv = pcFitArc(P, Q, R);
    ASSERT_NE(c.crv, nullptr);
    double d[2];
    ASSERT_EQ(ag_spline_domain(c.crv, d), 0);
    ASSERT_EQ(ag_spline_to_pcurve(c.srf, c.crv, d[0], nullptr, nullptr, d[1], nullptr, nullptr,
                                  1e-6, 8, &c.out),
              0);
    double uv0[2], uv1[2];
    ASSERT_GE(ag_spline_end_point(c.out, 0, uv0), 0);
    ASSERT_GE(ag_spline_end_point(c.out, 1, uv1), 0);
    // The start point has both u = 0 and u = 4. Only from 4 can u decrease and stay inside the
    // domain, ending at 3.
    EXPECT_NEAR(uv0[0], 4.0, 1e-9);
    EXPECT_NEAR(uv1[0], 3.0, 1e-6);
    EXPECT_NEAR(uv0[1], 0.5, 1e-9);
    // The whole curve covers one unit of u, about 0.005 per step over 200 steps. A jump across the
    // seam would be a step of nearly 4.
    EXPECT_LT(aguvimg::largestStep(c.out, 0, 200), 0.1);
    EXPECT_LT(aguvimg::imageDeviation(c.crv, c.out, c.srf, 200), 1e-5);
}

TEST(PcFit, StraightResultIsOneSpanLineOverTheSameDomain) {
    PcFitCase c;
    c.srf = aguvimg::plane();
    const double P[3] = {0.5, 0.25, 0}, Q[3] = {3.5, 1.75, 0}, R[3] = {2, 1, 0};
    (void)R;
    // The domain [2, 5] differs from the usual [0, 1], so a result that lost the curve's
    // parametrisation would show.
    c.crv = ag_spline_line_on(2, 5, P, Q, 3);
    ASSERT_NE(c.crv, nullptr);
    ASSERT_EQ(ag_spline_to_pcurve(c.srf, c.crv, 2, nullptr, nullptr, 5, nullptr, nullptr, 1e-6, 8,
                                  &c.out),
              0);
    EXPECT_EQ(c.out->m, 1);
    EXPECT_EQ(c.out->n, 1);
    double d[2], a[2], b[2];
    ASSERT_EQ(ag_spline_domain(c.out, d), 0);
    EXPECT_EQ(d[0], 2);
    EXPECT_EQ(d[1], 5);
    ASSERT_GE(ag_spline_end_point(c.out, 0, a), 0);
    ASSERT_GE(ag_spline_end_point(c.out, 1, b), 0);
    EXPECT_NEAR(a[0], 0.5, 1e-9);
    EXPECT_NEAR(a[1], 0.25, 1e-9);
    EXPECT_NEAR(b[0], 3.5, 1e-9);
    EXPECT_NEAR(b[1], 1.75, 1e-9);
}

TEST(PcFit, AlongTheSeamWithBothEndsGivenIsRefusedOnlyInStrictMode) {
    PcFitCase c;
    c.srf = aguvimg::cylinder();
    const double P[3] = {1, 0, 0.2}, Q[3] = {1, 0, 1.8};
    c.crv = ag_spline_line_on(0, 1, P, Q, 3);
    AG_PC_CONTEXT ctx;
    ASSERT_EQ(ag_pc_ctx_init(&ctx, c.srf), 0);
    // The initialiser is given just the surface, so the curve must be set before the fit.
    ctx.curve = c.crv;
    ctx.tol = 1e-6;
    // v is half the height here: z = 0.2 gives 0.1 and z = 1.8 gives 0.9.
    const double uv0[2] = {0, 0.1}, uv1[2] = {0, 0.9}, duv0[2] = {0, 1}, duv1[2] = {0, 1};
    int fix = -7;
    // The two requests differ only in the flag before the last field: 1 refuses this case, 0
    // accepts it.
    AG_PC_FIT_REQ strict{&ctx, 0, 1, uv0, duv0, uv1, duv1, 8, &c.out, 1, &fix};
    EXPECT_EQ(ag_pc_fit(&strict), -1);
    // The refusal must leave out null, since the second request writes to the same pointer.
    EXPECT_EQ(c.out, nullptr);
    EXPECT_EQ(fix, 2);
    AG_PC_FIT_REQ loose{&ctx, 0, 1, uv0, duv0, uv1, duv1, 8, &c.out, 0, &fix};
    EXPECT_EQ(ag_pc_fit(&loose), 0);
    ASSERT_NE(c.out, nullptr);
    EXPECT_LT(aguvimg::imageDeviation(c.crv, c.out, c.srf, 100), 1e-5);
}

TEST(PcFit, CarelessInputIsRefused) {
    PcFitCase c;
    c.srf = aguvimg::plane();
    const double P[3] = {0.5, 0.25, 0}, Q[3] = {3.5, 1.75, 0};
    c.crv = ag_spline_line_on(0, 1, P, Q, 3);
    const double nan = std::nan("");
    EXPECT_EQ(ag_spline_to_pcurve(nullptr, c.crv, 0, nullptr, nullptr, 1, nullptr, nullptr, 1e-6, 8,
                                  &c.out),
              -1);
    // A spline pointer is accepted by the compiler as the surface argument, so the wrong kind of
    // object has to be caught at run time.
    EXPECT_EQ(ag_spline_to_pcurve(c.crv, c.crv, 0, nullptr, nullptr, 1, nullptr, nullptr, 1e-6, 8,
                                  &c.out),
              -1);
    EXPECT_EQ(ag_spline_to_pcurve(c.srf, c.crv, nan, nullptr, nullptr, 1, nullptr, nullptr, 1e-6, 8,
                                  &c.out),
              -1);
    // Start and end coincide, which leaves no curve to fit.
    EXPECT_EQ(ag_spline_to_pcurve(c.srf, c.crv, 0.5, nullptr, nullptr, 0.5, nullptr, nullptr, 1e-6,
                                  8, &c.out),
              -1);
    EXPECT_EQ(
        ag_spline_to_pcurve(c.srf, c.crv, 0, nullptr, nullptr, 1, nullptr, nullptr, 0, 8, &c.out),
        -1);
    EXPECT_EQ(c.out, nullptr);
}
