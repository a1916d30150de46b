/*
 * Evaluates surfaces at known parameters and asks the point tests for those parameters back. A
 * profile of straight lines or arcs is turned about the z axis into a rational surface with a
 * given type code, and a flat rectangle completes the five analytic kinds, which share one round
 * trip in the first test. The second test takes a point slightly off the plane, then a surface
 * with interior knots for the iso line check, and ends with NaN and null input. Each test frees
 * the surfaces it builds.
 */
#include "Components/Geometry/IntersectionCurves/agSrfPointTest.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace agalgtest;

namespace {

// The cosine of 45 degrees, about 0.7071: the weight of the middle control point of a quarter arc.
const double kPtRootHalf = std::sqrt(2.0) / 2;

// Here m is the degree and n the number of spans, counting the empty ones between repeated knots.
// A profile has m + n control points and n + 2m - 1 knots; the arrays must keep to these sizes.
struct PtProfile {
    int m;
    int n;
    std::vector<double> knots;
    std::vector<double> rho, z, w;
};

// Quarter arcs of radius r about (c, zc), starting at angle a0, as one rational quadratic. Two
// quarters give n = 3, the knots 0, 0, 1, 1, 2, 2 and five control points.
PtProfile ptArcs(double c, double zc, double r, double a0, int quarters) {
    PtProfile p{2, 2 * quarters - 1, {}, {}, {}, {}};
    for (int k = 0; k <= quarters; ++k) {
        p.knots.push_back(k);
        p.knots.push_back(k);
    }
    for (int k = 0; k <= 2 * quarters; ++k) {
        const double a = a0 + k * M_PI / 4;
        // Odd control points are the corners where the end tangents of a quarter meet, so they lie
        // farther out. For a unit circle from angle 0, k = 1 gives (1, 1) with weight 0.7071,
        // between (1, 0) and (0, 1).
        const double s = k % 2 == 1 ? 1 / kPtRootHalf : 1.0;
        p.rho.push_back(c + r * s * std::cos(a));
        p.z.push_back(zc + r * s * std::sin(a));
        p.w.push_back(k % 2 == 1 ? kPtRootHalf : 1.0);
    }
    return p;
}

// The profile (radius, height) turned about the z axis; circle in u.
AG_SURFACE* ptRevolve(const PtProfile& p, int stype) {
    // A unit circle, so that multiplying its coordinates by a profile radius gives the ring at
    // that height.
    const PtProfile circle = ptArcs(0, 0, 1, 0, 4);
    Flat f;
    f.rational = true;
    f.mu = circle.m;
    f.nu = circle.n;
    f.mv = p.m;
    f.nv = p.n;
    f.U = circle.knots;
    f.V = p.knots;
    for (int j = 0; j < f.cv(); ++j)
        for (int i = 0; i < f.cu(); ++i) {
            const double rho = p.rho[static_cast<size_t>(j)];
            f.P.insert(f.P.end(),
                       {circle.rho[static_cast<size_t>(i)] * rho,
                        circle.z[static_cast<size_t>(i)] * rho, p.z[static_cast<size_t>(j)],
                        circle.w[static_cast<size_t>(i)] * p.w[static_cast<size_t>(j)]});
        }
    AG_SURFACE* s = build(f);
    s->stype = stype;
    ag_srf_set_poles(s);
    return s;
}

// The control points span 3 by 2 over a unit domain, so x = 3u and y = 2v.
AG_SURFACE* ptPlane() {
    Flat f;
    f.mu = f.mv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    f.P = {0, 0, 0, 3, 0, 0, 0, 2, 0, 3, 2, 0};
    AG_SURFACE* s = build(f);
    s->stype = 1;
    return s;
}

} // namespace

TEST(SrfPointTest, AnalyticSurfacesGiveTheChosenParameters) {
    const PtProfile cyl{1, 1, {0, 1}, {2, 2}, {-1, 3}, {1, 1}};
    const PtProfile cone{1, 1, {0, 1}, {1, 3}, {0, 2}, {1, 1}};
    struct Case {
        const char* name;
        AG_SURFACE* S;
        int type;
    };
    Case cases[] = {
        {"plane", ptPlane(), 1},
        {"cylinder", ptRevolve(cyl, 2), 2},
        {"cone", ptRevolve(cone, 3), 3},
        {"sphere", ptRevolve(ptArcs(0, 0, 1.5, -M_PI / 2, 2), 4), 4},
        {"torus", ptRevolve(ptArcs(3, 0, 1, 0, 4), 5), 5},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ag_srf_analytic_type(c.S), c.type);
        double dom[4];
        ag_domain(c.S, dom);
        // These fractions stay off the knots and the sphere's poles, where a point could have more
        // than one parameter pair. On a circle with domain 0 to 4 they give u = 0.4, 1.32 and 3.2.
        for (double a : {0.1, 0.33, 0.8})
            for (double b : {0.2, 0.45, 0.7}) {
                const double u = dom[0] + a * (dom[2] - dom[0]), v = dom[1] + b * (dom[3] - dom[1]);
                double X[3];
                ag_srf_point(u, v, c.S, X);
                // The distance starts at 1, so the check for 0 passes only if the call writes it.
                double ru = 0, rv = 0, d = 1;
                EXPECT_NE(ag_srf_point_on_uv(c.S, X, &ru, &rv, 1e-7, &d, nullptr), 0);
                EXPECT_NEAR(ru, u, 1e-12);
                EXPECT_NEAR(rv, v, 1e-12);
                EXPECT_NEAR(d, 0.0, 1e-12);
                double uv[2];
                AG_SRF_POINT_TEST rec;
                EXPECT_EQ(ag_srf_point_test(X, c.S, 1e-7, uv, &rec, nullptr), 1);
                EXPECT_EQ(rec.on_surface, 1);
                EXPECT_NEAR(rec.uv[0], u, 1e-12);
                EXPECT_NEAR(ag_v_dist(rec.foot, X, 3), 0.0, 1e-12);
            }
        freeSrf(c.S);
    }
}

TEST(SrfPointTest, DeviationAboveAPlaneAndKnotIsoLines) {
    AG_SURFACE* plane = ptPlane();
    const double tol = 1e-7;
    // Twice the tolerance above the rectangle: the answer is no, yet the distance must still be
    // reported.
    const double P[3] = {1, 1, 2 * tol};
    double u = 0, v = 0, d = 0;
    EXPECT_EQ(ag_srf_point_on_uv(plane, P, &u, &v, tol, &d, nullptr), 0);
    EXPECT_NEAR(d, 2 * tol, 1e-20);
    AG_SRF_POINT_TEST rec;
    double uv[2];
    EXPECT_EQ(ag_srf_point_test(P, plane, tol, uv, &rec, nullptr), 0);
    EXPECT_NEAR(rec.dist, 2 * tol, 1e-20);
    freeSrf(plane);

    // A bicubic with interior knots: a point on the iso line at the knot
    // u = 0.5 is recognised there, an inner point is not on any.
    Flat f;
    f.nu = 2;
    f.nv = 2;
    // The only interior knot is 0.5, in both directions.
    f.U = {0, 0, 0, 0.5, 1, 1, 1};
    f.V = f.U;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            f.P.insert(f.P.end(), {i / 4.0, j / 4.0, 0.1 * std::sin(i + 2.0 * j)});
    AG_SURFACE* S = build(f);
    double X[3];
    ag_srf_point(0.5, 0.3, S, X);
    EXPECT_EQ(ag_srf_point_test(X, S, tol, uv, &rec, nullptr), 1);
    EXPECT_EQ(rec.on_surface, 1);
    EXPECT_EQ(ag_srf_point_on_knot_iso(S, X, &rec, tol), 1);
    EXPECT_EQ(rec.on_u_iso, 1);
    EXPECT_EQ(rec.u_iso, 0.5);
    EXPECT_EQ(rec.on_v_iso, 0);
    ag_srf_point(0.3, 0.2, S, X);
    EXPECT_EQ(ag_srf_point_on_knot_iso(S, X, &rec, tol), 0);
    // The general path's (u, v) and the careless inputs.
    EXPECT_NE(ag_srf_point_on_uv(S, X, &u, &v, tol, &d, nullptr), 0);
    EXPECT_NEAR(u, 0.3, 1e-9);
    EXPECT_NEAR(v, 0.2, 1e-9);
    const double nanP[3] = {std::nan(""), 0, 0};
    EXPECT_EQ(ag_srf_point_on_uv(S, nanP, &u, &v, tol, &d, nullptr), 0);
    EXPECT_EQ(ag_srf_point_test(nanP, S, tol, uv, &rec, nullptr), 0);
    EXPECT_EQ(ag_srf_point_on_uv(nullptr, X, &u, &v, tol, &d, nullptr), 0);
    freeSrf(S);
}
