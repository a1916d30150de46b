/*
 * Checks the conversion of directions between space and the (u, v) domain of a surface, in both
 * senses, at ordinary points and at poles. Results are compared with references worked out in the
 * tests: combinations of the partials Su and Sv, central differences, or the known derivatives of
 * a circle. The routines return 1 when a direction exists and 0 when they refuse. Outputs are
 * often preset to values such as 5, 7 or 9, so that a zero written on refusal can be told from an
 * argument left alone. Surfaces are built inside the tests and released with freeSrf at the end.
 */
#include "Components/Geometry/Projection/agSrfParamDirs.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using namespace agalgtest;

namespace {

double pdDot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Gives 0 for a zero vector. Callers that divide by it rely on refused cases having left the loop
// first.
double pdLen(const double* a) {
    return std::sqrt(pdDot(a, a));
}

// The sphere of radius 1.5 about the origin: circle in u over [0, 4],
// meridian in v over [0, 2] from the south pole (v = 0) to the north pole.
AG_SURFACE* pdSphere() {
    return agshapes::revolve(agshapes::arcs(0, 0, 1.5, -M_PI / 2, 2), 4, false);
}

} // namespace

// Directions with a tangential part must give a unit (du, dv), while purely normal or NaN
// directions must give 0 and a zeroed pair. The parameters 1.3 and 0.7 lie away from the poles, so
// Su and Sv are both usable.
TEST(SrfParamDirs, GuardedDirectionRefusesTheNormal) {
    AG_SURFACE* S = pdSphere();
    ASSERT_NE(S, nullptr);
    const double u = 1.3, v = 0.7;
    double P[3], Su[3], Sv[3];
    ASSERT_GE(ag_srf_point_deriv(u, v, S, P, Su, Sv), 0);
    // On a sphere about the origin the point itself is normal.
    struct Case {
        const char* name;
        double D[3];
        int result;
    };
    const Case cases[] = {
        {"normal", {P[0], P[1], P[2]}, 0},
        {"inward normal", {-P[0], -P[1], -P[2]}, 0},
        {"along Su", {Su[0], Su[1], Su[2]}, 1},
        {"mixed with a normal part",
         {Su[0] - Sv[0] + P[0], Su[1] - Sv[1] + P[1], Su[2] - Sv[2] + P[2]},
         1},
        {"not a number", {NAN, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double duv[2] = {5, 5};
        // Starts at -1 so that the 0 expected on success has to come from the call.
        int status = -1;
        EXPECT_EQ(ag_srf_dir_uv_guarded(S, c.D, u, v, duv, &status), c.result);
        if (c.result == 0) {
            EXPECT_EQ(duv[0], 0.0);
            EXPECT_EQ(duv[1], 0.0);
            continue;
        }
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(std::hypot(duv[0], duv[1]), 1.0, 1e-12);
        // Its image has the tangential part of D's direction.
        double T[3], Dt[3];
        const double n = pdLen(P);
        // The share of D along the normal P, divided by the squared length because P is not a unit
        // vector. For the mixed case D = Su - Sv + P it comes to 1, as Su and Sv are perpendicular
        // to P, which leaves Dt = Su - Sv.
        const double dn = pdDot(c.D, P) / (n * n);
        for (int g = 0; g < 3; ++g) {
            T[g] = duv[0] * Su[g] + duv[1] * Sv[g];
            Dt[g] = c.D[g] - dn * P[g];
        }
        // The cosine of the angle between the two vectors. Lengths are divided out because duv is
        // normalised and so T does not keep the length of Dt.
        EXPECT_NEAR(pdDot(T, Dt) / (pdLen(T) * pdLen(Dt)), 1.0, 1e-12);
    }
    double duv[2];
    const double D[3] = {1, 0, 0};
    // A NaN parameter and a null surface are refused, and the status pointer may be null.
    EXPECT_EQ(ag_srf_dir_uv_guarded(S, D, NAN, v, duv, nullptr), 0);
    EXPECT_EQ(ag_srf_dir_uv_guarded(nullptr, D, u, v, duv, nullptr), 0);
    freeSrf(S);
}

// D is built as du * Su + dv * Sv, so it lies in the tangent plane and the least-squares residual
// is zero. The solution must then reproduce D itself, length included, unlike the guarded routine,
// which returns a unit pair.
TEST(SrfParamDirs, LeastSquaresLiftsTangentsExactly) {
    // The fixed seed makes the same surfaces and parameters come up on every run, so a failing
    // trace can be reproduced.
    std::mt19937 rng(32);
    // Fractions from 0.05 to 0.95 keep the samples off the borders of the domain.
    std::uniform_real_distribution<double> t(0.05, 0.95), d(-2, 2);
    for (int trial = 0; trial < 6; ++trial) {
        const Flat f = randomFlat(rng, 3, 3, 2, 2, 3, trial % 2 == 1);
        AG_SURFACE* S = build(f);
        ASSERT_NE(S, nullptr);
        for (int p = 0; p < 10; ++p) {
            const double u = f.U.front() + t(rng) * (f.U.back() - f.U.front());
            const double v = f.V.front() + t(rng) * (f.V.back() - f.V.front());
            SCOPED_TRACE(std::to_string(trial) + ": " + std::to_string(u) + " " +
                         std::to_string(v));
            const auto e = deBoor(f, u, v, 1);
            const double *Su = e[1].data(), *Sv = e[2].data();
            const double du = d(rng), dv = d(rng);
            double D[3], N[3];
            for (int g = 0; g < 3; ++g)
                D[g] = du * Su[g] + dv * Sv[g];
            // N = Su x Sv is perpendicular to both partials, so it adds nothing to the right-hand
            // side of the normal equations.
            N[0] = Su[1] * Sv[2] - Su[2] * Sv[1];
            N[1] = Su[2] * Sv[0] - Su[0] * Sv[2];
            N[2] = Su[0] * Sv[1] - Su[1] * Sv[0];
            double duv[2] = {9, 9};
            ASSERT_EQ(ag_srf_dir_lsq_uv(S, D, u, v, duv), 1);
            double image[3];
            for (int g = 0; g < 3; ++g)
                image[g] = duv[0] * Su[g] + duv[1] * Sv[g];
            for (int g = 0; g < 3; ++g)
                EXPECT_NEAR(image[g], D[g], 1e-12 * (1 + std::fabs(D[g])));
            // A normal part of D does not change the answer.
            double Dn[3];
            for (int g = 0; g < 3; ++g)
                Dn[g] = D[g] + 0.7 * N[g];
            double duv2[2];
            ASSERT_EQ(ag_srf_dir_lsq_uv(S, Dn, u, v, duv2), 1);
            EXPECT_NEAR(duv2[0], duv[0], 1e-10 * (1 + std::fabs(du)));
            EXPECT_NEAR(duv2[1], duv[1], 1e-10 * (1 + std::fabs(dv)));
        }
        freeSrf(S);
    }
    // Parallel partials leave the normal equations singular.
    const double a[3] = {1, 2, 3}, D[3] = {0, 1, 0};
    // With both partials equal to (1, 2, 3) the products are all 14, and the determinant is 14 *
    // 14 - 14 * 14 = 0. The preset 4s must be replaced by zeros.
    double du = 4, dv = 4;
    EXPECT_EQ(ag_dir_lsq_uv(D, a, a, &du, &dv), 0);
    EXPECT_EQ(du, 0.0);
    EXPECT_EQ(dv, 0.0);
}

// Goes the other way, from a parameter direction to a unit vector in space. A result of 0 is
// expected where the image du * Su + dv * Sv vanishes, either because duv is zero or because Su
// is.
TEST(SrfParamDirs, UnitTangentOfAParameterDirection) {
    AG_SURFACE* S = pdSphere();
    ASSERT_NE(S, nullptr);
    struct Case {
        const char* name;
        double u, v, du, dv;
        int result;
    };
    const Case cases[] = {
        {"along u", 0.4, 0.9, 1, 0, 1},
        {"diagonal", 2.6, 1.2, -0.3, 0.8, 1},
        // Su vanishes at the pole.
        {"round the pole", 1.0, 0.0, 1, 0, 0},
        {"no direction", 1.0, 1.0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double duv[2] = {c.du, c.dv};
        double P[3], T[3] = {7, 7, 7};
        ASSERT_EQ(ag_srf_uv_dir_unit(S, c.u, c.v, duv, P, T), c.result);
        if (c.result == 0) {
            EXPECT_EQ(T[0], 0.0);
            continue;
        }
        // A finite difference along (du, dv) gives the same direction.
        const double h = 1e-6;
        // The difference is not divided by 2h, since only its direction is compared and pdLen(F)
        // cancels the scale.
        double A[3], B[3], F[3];
        ag_srf_point(c.u - h * c.du, c.v - h * c.dv, S, A);
        ag_srf_point(c.u + h * c.du, c.v + h * c.dv, S, B);
        for (int g = 0; g < 3; ++g)
            F[g] = B[g] - A[g];
        EXPECT_NEAR(pdLen(T), 1.0, 1e-14);
        EXPECT_NEAR(pdDot(T, F) / pdLen(F), 1.0, 1e-9);
        EXPECT_NEAR(pdLen(P), 1.5, 1e-12);
    }
    freeSrf(S);
}

// Feeds in a space curve with known derivatives and expects the lift onto the surface to return
// the same ones, since the curve lies on the sphere. Presets of 9 show which orders were written.
TEST(SrfParamDirs, LiftsALatitudeCircleOfASphere) {
    // The latitude phi of the sphere, parametrised by its angle theta:
    // its derivatives are those of r cos(phi) (cos, sin) in the plane.
    AG_SURFACE* S = pdSphere();
    ASSERT_NE(S, nullptr);
    const double r = 1.5, phi = 0.4, theta = 2.1;
    const double rc = r * std::cos(phi), c = std::cos(theta), s = std::sin(theta);
    const double P[3] = {rc * c, rc * s, r * std::sin(phi)};
    // Successive derivatives by theta at constant height, hence the zero z components. The third
    // is the negative of the first.
    const double D1[3] = {-rc * s, rc * c, 0}, D2[3] = {-rc * c, -rc * s, 0},
                 D3[3] = {rc * s, -rc * c, 0};
    // The parameter curve of that latitude: v fixed, u across the domain.
    double u0 = 0, v0 = 0;
    {
        double uv[2] = {0, 0};
        ASSERT_GE(ag_srf_project_point(S, P, 0, uv), 0);
        u0 = uv[0];
        v0 = uv[1];
    }
    // Two (u, v) points, (0, v0) and (4, v0), joined by a straight segment, so the parameter curve
    // keeps v at the projected value.
    const double line[4] = {0, v0, 4, v0};
    int st = 0;
    AG_SPLINE* pedge = ag_spline_from_data(1, 1, nullptr, 2, line, 2, 0, &st);
    ASSERT_NE(pedge, nullptr);
    struct Case {
        const char* name;
        int k, axis;
        void* pedge;
    };
    // The axis value 2 leaves both parameters free and 0 lets only u move. The latitude runs along
    // u alone, so both must give the same derivatives.
    const Case cases[] = {
        {"projection alone", 3, 2, nullptr},
        {"refined on the parameter curve", 3, 2, pedge},
        {"u only", 3, 0, pedge},
        {"first order only", 1, 2, nullptr},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        double derivs[10][3], first[3] = {9, 9, 9}, second[3] = {9, 9, 9}, third[3] = {9, 9, 9};
        double u = -1, v = -1;
        ASSERT_EQ(ag_srf_lift_curve_derivs(cs.k, cs.axis, P, D1, D2, D3, S, cs.pedge, 0, derivs,
                                           first, second, third, &u, &v),
                  1);
        EXPECT_NEAR(u, u0, 1e-9);
        EXPECT_NEAR(v, v0, 1e-9);
        for (int g = 0; g < 3; ++g) {
            EXPECT_NEAR(derivs[0][g], P[g], 1e-9);
            EXPECT_NEAR(first[g], D1[g], 1e-9);
        }
        // With k = 1 the second and third derivatives must stay untouched at 9.
        if (cs.k == 1) {
            EXPECT_EQ(second[0], 9.0);
            EXPECT_EQ(third[0], 9.0);
            continue;
        }
        for (int g = 0; g < 3; ++g) {
            EXPECT_NEAR(second[g], D2[g], 1e-9);
            EXPECT_NEAR(third[g], D3[g], 1e-9);
        }
    }
    // Holding u fixed leaves only the meridian's share of the tangent.
    double first[3], u, v;
    // D1 is perpendicular to the meridian, so with u held the lifted tangent is zero, yet the call
    // still succeeds. At order 1 the derivs, second and third arguments may be null.
    ASSERT_EQ(ag_srf_lift_curve_derivs(1, 1, P, D1, nullptr, nullptr, S, nullptr, 1, nullptr, first,
                                       nullptr, nullptr, &u, &v),
              1);
    EXPECT_NEAR(pdLen(first), 0.0, 1e-12);
    // A NaN point and then a negative order must both be refused.
    const double off[3] = {NAN, 0, 0};
    EXPECT_EQ(ag_srf_lift_curve_derivs(1, 2, off, D1, nullptr, nullptr, S, nullptr, 1, nullptr,
                                       first, nullptr, nullptr, &u, &v),
              0);
    EXPECT_EQ(ag_srf_lift_curve_derivs(-1, 2, P, D1, nullptr, nullptr, S, nullptr, 1, nullptr,
                                       first, nullptr, nullptr, &u, &v),
              0);
    ag_spline_free(&pedge);
    freeSrf(S);
}

// At a pole a whole side of the domain maps to one point, so the direction has to pick the u of
// the meridian as well as (du, dv). The check therefore steps off the pole and looks where the
// surface goes.
TEST(SrfParamDirs, PoleDirectionsOfSphereAndCone) {
    AG_SURFACE* sphere = pdSphere();
    AG_SURFACE* cone = agshapes::revolve(agshapes::line(0, 0, 2, 2), 3, true);
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(cone, nullptr);
    const double south[3] = {0, 0, -1.5}, apex[3] = {0, 0, 0};
    // One angle in each quadrant, so the search cannot succeed by handling only one part of the
    // circle.
    for (double alpha : {0.3, 1.9, 3.5, 5.6}) {
        SCOPED_TRACE(alpha);
        const double ca = std::cos(alpha), sa = std::sin(alpha);
        struct Case {
            const char* name;
            AG_SURFACE* S;
            const double* pole;
            double D[3];
            int sense;
        };
        // The directions are tangent to the surfaces: horizontal at the south pole of the sphere,
        // and rising at 45 degrees along the cone, whose profile runs from (0, 0) to (2, 2).
        const Case cases[] = {
            {"sphere, leaving", sphere, south, {ca, sa, 0}, 0},
            {"sphere, arriving", sphere, south, {ca, sa, 0}, 1},
            {"cone ruling", cone, apex, {ca, sa, 1}, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            double uv[2] = {-9, -9}, duv[2] = {-9, -9};
            int status = -1;
            ASSERT_EQ(ag_srf_pole_dir_uv(c.S, c.pole, c.D, c.sense, uv, duv, &status), 1);
            EXPECT_EQ(status, 0);
            // A small step along (du, dv) from the pole moves along D
            // (against it when arriving).
            double Q[3], X[3];
            ASSERT_GE(ag_srf_point(uv[0], uv[1], c.S, Q), 0);
            EXPECT_LT(std::sqrt((Q[0] - c.pole[0]) * (Q[0] - c.pole[0]) +
                                (Q[1] - c.pole[1]) * (Q[1] - c.pole[1]) +
                                (Q[2] - c.pole[2]) * (Q[2] - c.pole[2])),
                      1e-12);
            // When arriving, the curve lies behind the pole, so the sample is taken at uv - h *
            // duv. The chord from the pole to it points against D, and the same sign turns it back
            // before the comparison.
            const double h = 1e-7, sgn = c.sense != 0 ? -1.0 : 1.0;
            ASSERT_GE(ag_srf_point(uv[0] + sgn * h * duv[0], uv[1] + sgn * h * duv[1], c.S, X), 0);
            double step[3];
            for (int g = 0; g < 3; ++g)
                step[g] = sgn * (X[g] - c.pole[g]);
            EXPECT_NEAR(pdDot(step, c.D) / (pdLen(step) * pdLen(c.D)), 1.0, 1e-6);
        }
    }
    // Not at a pole: nothing is searched.
    const double D[3] = {1, 0, 0}, equator[3] = {1.5, 0, 0};
    double uv[2], duv[2];
    EXPECT_EQ(ag_srf_pole_dir_uv(sphere, equator, D, 0, uv, duv, nullptr), 0);
    // At a true pole a zero direction is still refused, because it selects no meridian.
    const double none[3] = {0, 0, 0};
    EXPECT_EQ(ag_srf_pole_dir_uv(sphere, south, none, 0, uv, duv, nullptr), 0);
    // A bicubic without poles.
    std::mt19937 rng(3);
    AG_SURFACE* plain = build(randomFlat(rng, 3, 3, 3, 1, 1, false));
    EXPECT_EQ(ag_srf_pole_dir_uv(plain, south, D, 0, uv, duv, nullptr), 0);
    for (AG_SURFACE* S : {sphere, cone, plain})
        freeSrf(S);
}
