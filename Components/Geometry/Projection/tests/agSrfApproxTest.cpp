/*
 * Checks that spline approximations of curved, offset and already bicubic surfaces keep to the
 * requested tolerance. The tests build a base surface, run one of the approximation calls and
 * compare the reported error with points they evaluate themselves. An AG_SRF_FN pairs the base
 * with the mapping to follow: the surface itself or its offset. approxGridError uses one as the
 * reference for a dense grid. Results are freed by the tests and so are the bases.
 */
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfApprox.h"
#include "Components/Geometry/Projection/agSrfProjectBox.h"
#include "Components/Geometry/Projection/tests/agUvImageTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// The largest distance from the function's points on a 100 x 100 grid to
// the approximation (each projected from its own (u, v)).
double approxGridError(AG_SURFACE* approx, AG_SRF_FN* fn) {
    // Filled as u min, v min, u max, v max, as the steps below read it.
    double d[4];
    // A failure returns a huge distance, so the caller's comparison with its tolerance fails
    // without a separate check.
    if (ag_domain(fn->base, d) != 0)
        return 1e30;
    double worst = 0;
    // Both ends are included, so 101 * 101 = 10201 points are checked, the borders among them.
    for (int i = 0; i <= 100; ++i)
        for (int j = 0; j <= 100; ++j) {
            // These are declared inside the loop because the projection takes them as its starting
            // guess and may overwrite them.
            double u = d[0] + (d[2] - d[0]) * i / 100, v = d[1] + (d[3] - d[1]) * j / 100;
            double T[3], A[3];
            if (ag_srf_fn_eval(u, v, fn, T, nullptr) != 0)
                return 1e30;
            ag_srf_project_newton(approx, T, &u, &v, A);
            worst = std::max(worst, ag_v_dist(T, A, 3));
        }
    return worst;
}

} // namespace

TEST(SrfApprox, CylinderAndTorusStayWithinTolerance) {
    struct Case {
        const char* name;
        std::function<AG_SURFACE*()> make;
        double tol;
    };
    // The torus curves in both directions and gets ten times the cylinder's tolerance.
    const Case cases[] = {{"cylinder", aguvimg::cylinder, 1e-4}, {"torus", aguvimg::torus, 1e-3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SURFACE* S = c.make();
        double maxErr = -1, avg = -1;
        int samples = 0, status = -1;
        AG_SURFACE* A = ag_srf_approx_srf(S, nullptr, 0, 0, c.tol, 0.99, &maxErr, nullptr, &avg,
                                          &samples, &status);
        ASSERT_NE(A, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(A->mu, 3);
        EXPECT_EQ(A->mv, 3);
        // The bases have circular sections, but the result is polynomial, so it can meet them only
        // within a tolerance.
        EXPECT_EQ(A->ratu, 0);
        EXPECT_GT(samples, 0);
        // Kind 1 stands for the base surface itself; the offset test below uses kind 2 with a
        // distance.
        AG_SRF_FN fn{1, S, nullptr, nullptr, 0};
        // Measured independently of the error that the call reports.
        EXPECT_LT(approxGridError(A, &fn), c.tol);
        ag_srf_free(&A);
        aguvimg::freeSrf(S);
    }
}

TEST(SrfApprox, PlaneOffsetByTwoIsExactWithItsNormals) {
    AG_SURFACE* S = aguvimg::plane();
    AG_SRF_FN fn{2, S, nullptr, nullptr, 2};
    double dev = 1;
    AG_SRF_APPROX_REQ r{&fn, nullptr, 0, 0, 1e-6, 0.99, 0, &dev, 0, 0, 0};
    AG_SURFACE* A = ag_srf_approx_refine(&r);
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(r.status, 0);
    EXPECT_LT(r.maxErr, 1e-9);
    EXPECT_NEAR(dev, 1, 1e-12);
    double P[3], N[3];
    // One normal is enough, since it is the same all over a plane. Taking it from the surface
    // keeps the test free of an assumption about its sign.
    ASSERT_EQ(ag_srf_point_normal(0.5, 0.5, S, 1, P, N), 0);
    // The plane maps (u, v) to x = u, y = v, z = 0, so the offset shows in z alone, as 2 * N[2].
    for (double u : {0.0, 1.3, 4.0})
        for (double v : {0.0, 0.7, 2.0}) {
            double Q[3];
            ASSERT_GE(ag_srf_eval_point(u, v, A, Q), 0);
            EXPECT_NEAR(Q[0], u, 1e-9);
            EXPECT_NEAR(Q[1], v, 1e-9);
            EXPECT_NEAR(Q[2], 2 * N[2], 1e-9);
        }
    ag_srf_free(&A);
    // The offset entry gives the same surface.
    int status = -1;
    double maxErr = -1;
    A = ag_srf_approx_offset(S, nullptr, nullptr, 2, 0, 0, 1e-6, &maxErr, nullptr, nullptr,
                             &status);
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_LT(maxErr, 1e-9);
    ag_srf_free(&A);
    aguvimg::freeSrf(S);
}

TEST(SrfApprox, ABicubicApproximatesItselfAtOnce) {
    AG_SURFACE* S = aguvimg::bicubic(31);
    double maxErr = -1;
    int samples = 0, status = -1;
    AG_SURFACE* A = ag_srf_approx_srf(S, nullptr, 0, 0, 1e-6, 0.99, &maxErr, nullptr, nullptr,
                                      &samples, &status);
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_LT(maxErr, 1e-9);
    // One measurement, no refinement: the base's own knots.
    EXPECT_EQ(A->nu, S->nu);
    // Equal span counts show that no knots were added.
    EXPECT_EQ(A->nv, S->nv);
    EXPECT_LE(samples, 1100);
    ag_srf_free(&A);
    // A tolerance of 0 fits once and measures nothing.
    samples = -1;
    // The count starts at -1, so the 0 expected below must have been written by the call.
    A = ag_srf_approx_srf(S, nullptr, 0, 0, 0, 0.99, &maxErr, nullptr, nullptr, &samples, &status);
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(samples, 0);
    ag_srf_free(&A);
    aguvimg::freeSrf(S);
}
