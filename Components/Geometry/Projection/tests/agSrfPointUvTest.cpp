#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace agalgtest;

namespace {

const double kUvRootHalf = std::sqrt(2.0) / 2;

// A profile in the (radius, height) plane with its weights and knots.
struct UvProfile {
    int m;
    int n;
    std::vector<double> knots;
    std::vector<double> rho, z, w;
};

UvProfile uvLine(double r0, double z0, double r1, double z1) {
    return {1, 1, {0, 1}, {r0, r1}, {z0, z1}, {1, 1}};
}

// Quarter arcs of a circle of radius r about (c, zc), from angle a0.
UvProfile uvArcs(double c, double zc, double r, double a0, int quarters) {
    UvProfile p{2, 2 * quarters - 1, {}, {}, {}, {}};
    for (int k = 0; k <= quarters; ++k) {
        p.knots.push_back(k);
        p.knots.push_back(k);
    }
    for (int k = 0; k <= 2 * quarters; ++k) {
        const double a = a0 + k * M_PI / 4;
        const double s = k % 2 == 1 ? 1 / kUvRootHalf : 1.0;
        p.rho.push_back(c + r * s * std::cos(a));
        p.z.push_back(zc + r * s * std::sin(a));
        p.w.push_back(k % 2 == 1 ? kUvRootHalf : 1.0);
    }
    return p;
}

// The profile turned about the z axis by a full circle; the circle runs
// in v when profileInU, else in u.
AG_SURFACE* uvRevolve(const UvProfile& p, int stype, bool profileInU) {
    const UvProfile circle = uvArcs(0, 0, 1, 0, 4);
    Flat f;
    f.rational = true;
    const UvProfile& pu = profileInU ? p : circle;
    const UvProfile& pv = profileInU ? circle : p;
    f.mu = pu.m;
    f.nu = pu.n;
    f.mv = pv.m;
    f.nv = pv.n;
    f.U = pu.knots;
    f.V = pv.knots;
    f.P.assign(static_cast<size_t>(f.cu() * f.cv() * 4), 0.0);
    for (int j = 0; j < f.cv(); ++j)
        for (int i = 0; i < f.cu(); ++i) {
            const int ic = profileInU ? j : i, ip = profileInU ? i : j;
            double* P = f.at(i, j);
            const double rho = p.rho[static_cast<size_t>(ip)];
            P[0] = circle.rho[static_cast<size_t>(ic)] * rho;
            P[1] = circle.z[static_cast<size_t>(ic)] * rho;
            P[2] = p.z[static_cast<size_t>(ip)];
            P[3] = circle.w[static_cast<size_t>(ic)] * p.w[static_cast<size_t>(ip)];
        }
    AG_SURFACE* s = build(f);
    if (s != nullptr) {
        s->stype = stype;
        ag_srf_set_poles(s);
    }
    return s;
}

AG_SURFACE* uvPlane(std::initializer_list<double> pts, int stype, double u0 = 0, double u1 = 1,
                    double v0 = 0, double v1 = 1) {
    Flat f;
    f.mu = f.mv = 1;
    f.U = {u0, u1};
    f.V = {v0, v1};
    f.P = pts;
    AG_SURFACE* s = build(f);
    s->stype = stype;
    return s;
}

using UvRoutine = int (*)(AG_SURFACE*, const double*, double*, double*, double, int*);

int uvRevolution(AG_SURFACE* s, const double* P, double* u, double* v, double tol, int* status) {
    return ag_revolution_point_uv(s, P, u, v, tol, status, nullptr);
}

// A quadratic profile that is neither a line nor a circle.
const UvProfile kUvBulge{2, 1, {0, 0, 1, 1}, {1, 2, 1.5}, {0, 1, 2}, {1, 1, 1}};

} // namespace

TEST(SrfPointUv, ClosedFormsInvertChosenParameters) {
    struct Case {
        const char* name;
        AG_SURFACE* S;
        int type;
        UvRoutine routine;
    };
    Case cases[] = {
        {"plane", uvPlane({1, 0, 0, 4, 0, 1, 1, 2, 0, 4, 2, 1}, 1, 2, 5, -1, 1), 1,
         ag_plane_point_uv},
        {"cylinder, axis in u", uvRevolve(uvLine(2, -1, 2, 3), 2, true), 2, ag_cylinder_point_uv},
        {"cylinder, axis in v", uvRevolve(uvLine(2, -1, 2, 3), 2, false), 2, ag_cylinder_point_uv},
        {"cone, large end first", uvRevolve(uvLine(3, 0, 1, 2), 3, true), 3, ag_cone_point_uv},
        {"cone, axis in v", uvRevolve(uvLine(1, 0, 3, 2), 3, false), 3, ag_cone_point_uv},
        {"sphere, meridian in v", uvRevolve(uvArcs(0, 0, 1.5, -M_PI / 2, 2), 4, false), 4,
         ag_sphere_point_uv},
        {"sphere, meridian in u", uvRevolve(uvArcs(0, 0, 1.5, -M_PI / 2, 2), 4, true), 4,
         ag_sphere_point_uv},
        {"torus", uvRevolve(uvArcs(3, 0, 1, 0, 4), 5, false), 5, ag_torus_point_uv},
        {"torus, tube in u", uvRevolve(uvArcs(3, 0, 1, 0, 4), 5, true), 5, ag_torus_point_uv},
        {"revolution, profile in v", uvRevolve(kUvBulge, 6, false), 6, uvRevolution},
        {"revolution, profile in u", uvRevolve(kUvBulge, 6, true), 6, uvRevolution},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.S, nullptr);
        ASSERT_EQ(ag_srf_analytic_type(c.S), c.type);
        double dom[4];
        ASSERT_EQ(ag_domain(c.S, dom), 0);
        // Interior values, values a hair from the arc ends and the sides.
        const double fr[] = {0.013, 0.21, 0.25 + 1e-7, 0.37, 0.5 - 2e-9, 0.64, 0.751, 0.9999999, 1};
        for (double a : fr)
            for (double b : fr) {
                const double u = dom[0] + a * (dom[2] - dom[0]);
                const double v = dom[1] + b * (dom[3] - dom[1]);
                // Near a pole the angle around the axis is ill-conditioned
                // (rounding of the point over its distance from the axis);
                // the poles have their own case.
                const double meridian = c.S->polev != 0 ? b : a;
                if (c.type == 4 && (meridian > 0.99 || meridian < 0.02))
                    continue;
                SCOPED_TRACE(std::to_string(u) + " " + std::to_string(v));
                double X[3];
                ASSERT_GE(ag_srf_point(u, v, c.S, X), 0);
                double ru = -9, rv = -9;
                int status = -1;
                ASSERT_NE(c.routine(c.S, X, &ru, &rv, 1e-9, &status), 0);
                EXPECT_EQ(status, 0);
                // The full circle's end is its start again.
                const bool uWraps = c.type >= 2 && a == 1 && std::fabs(ru - dom[0]) < 1e-12;
                const bool vWraps = c.type >= 2 && b == 1 && std::fabs(rv - dom[1]) < 1e-12;
                if (!uWraps) {
                    EXPECT_NEAR(ru, u, 1e-12);
                }
                if (!vWraps) {
                    EXPECT_NEAR(rv, v, 1e-12);
                }
                // The dispatchers give the same.
                double gu = 0, gv = 0;
                EXPECT_NE(ag_analytic_point_uv_global(c.S, X, &gu, &gv, 1e-9, &status), 0);
                EXPECT_EQ(gu, ru);
                EXPECT_EQ(gv, rv);
            }
        // A point off the surface is refused.
        double X[3];
        ag_srf_point(0.5 * (dom[0] + dom[2]), 0.5 * (dom[1] + dom[3]), c.S, X);
        // Moved away from the axis (and so off every one of these shapes).
        X[0] *= 1.05;
        X[1] *= 1.05;
        double ru = 0, rv = 0;
        EXPECT_EQ(c.routine(c.S, X, &ru, &rv, 1e-9, nullptr), 0);
        // And another type's routine refuses the surface.
        UvRoutine other = c.type == 1 ? ag_cylinder_point_uv : ag_plane_point_uv;
        EXPECT_EQ(other(c.S, X, &ru, &rv, 1e-9, nullptr), 0);
        freeSrf(c.S);
    }
}

TEST(SrfPointUv, CornersApexPolesAndTheTorusAxis) {
    AG_SURFACE* plane = uvPlane({1, 0, 0, 4, 0, 1, 1, 2, 0, 4, 2, 1}, 1, 2, 5, -1, 1);
    double u = 0, v = 0;
    const double corner[3] = {4 + 1e-13, 2, 1};
    EXPECT_EQ(ag_plane_point_uv(plane, corner, &u, &v, 1e-9, nullptr), 1);
    EXPECT_EQ(u, 5.0);
    EXPECT_EQ(v, 1.0);
    // 2 x tolerance above the plane: refused.
    const double N[3] = {-1 / std::sqrt(10.0), 0, 3 / std::sqrt(10.0)};
    double above[3];
    ag_v_add_scaled(corner, 2e-9, N, above, 3);
    EXPECT_EQ(ag_plane_point_uv(plane, above, &u, &v, 1e-9, nullptr), 0);
    freeSrf(plane);

    // The apex of a cone: the start of the angular domain.
    AG_SURFACE* cone = uvRevolve(uvLine(0, 0, 2, 2), 3, true);
    ASSERT_EQ(ag_srf_analytic_type(cone), 3);
    const double apex[3] = {0, 0, 0};
    u = v = 7;
    EXPECT_EQ(ag_cone_point_uv(cone, apex, &u, &v, 1e-9, nullptr), 1);
    EXPECT_EQ(u, 0.0);
    EXPECT_EQ(v, 0.0);
    freeSrf(cone);

    // The poles of a sphere: v from the meridian, u the start of its arcs.
    AG_SURFACE* sphere = uvRevolve(uvArcs(0, 0, 1.5, -M_PI / 2, 2), 4, false);
    ASSERT_EQ(ag_srf_analytic_type(sphere), 4);
    for (double z : {-1.5, 1.5}) {
        SCOPED_TRACE(z);
        const double pole[3] = {0, 0, z};
        u = v = 7;
        EXPECT_EQ(ag_sphere_point_uv(sphere, pole, &u, &v, 1e-9, nullptr), 1);
        EXPECT_EQ(u, 0.0);
        EXPECT_EQ(v, z < 0 ? 0.0 : 2.0);
    }
    freeSrf(sphere);

    // On the axis of a torus there is no point of it.
    AG_SURFACE* torus = uvRevolve(uvArcs(3, 0, 1, 0, 4), 5, false);
    const double onAxis[3] = {0, 0, 0.5};
    EXPECT_EQ(ag_torus_point_uv(torus, onAxis, &u, &v, 1e-9, nullptr), 0);
    freeSrf(torus);
}

TEST(SrfPointUv, BilinearPatchesAndTheFallback) {
    // A planar quadrilateral (type 21) and a twisted bilinear patch.
    AG_SURFACE* quad = uvPlane({0, 0, 0, 2, 0, 0, 0, 3, 0, 5, 4, 0}, 21);
    AG_SURFACE* twisted = uvPlane({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1}, 0);
    for (AG_SURFACE* S : {quad, twisted})
        for (double a : {0.0, 0.3, 0.77, 1.0})
            for (double b : {0.0, 0.45, 1.0}) {
                SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b));
                double X[3], u = 0, v = 0;
                ag_srf_point(a, b, S, X);
                const int r = ag_bilinear_point_uv(S, X, &u, &v, 1e-9);
                if (S == quad) {
                    EXPECT_EQ(r, 1);
                    EXPECT_NEAR(u, a, 1e-12);
                    EXPECT_NEAR(v, b, 1e-12);
                }
                // The dispatchers: closed form for the quadrilateral, the
                // numeric search for the twisted patch.
                double gu = 0.5, gv = 0.5;
                int status = 0;
                EXPECT_NE(ag_analytic_point_uv_global(S, X, &gu, &gv, 1e-9, &status), 0);
                EXPECT_NEAR(gu, a, 1e-9);
                EXPECT_NEAR(gv, b, 1e-9);
                double lu = 0.5, lv = 0.5, Y[3] = {X[0], X[1], X[2]};
                EXPECT_NE(ag_analytic_point_uv_local(S, Y, &lu, &lv, 1e-9, &status), 0);
                EXPECT_NEAR(lu, a, 1e-9);
                EXPECT_NEAR(lv, b, 1e-9);
                // Through the service table.
                double uv[2] = {0.5, 0.5};
                EXPECT_NE(ag_services.srf_point_uv(S, X, uv, 1e-9, &status), 0);
                EXPECT_NEAR(uv[0], a, 1e-9);
            }
    // A triangle: the collapsed corner gives its code.
    AG_SURFACE* tri = uvPlane({0, 0, 0, 2, 0, 0, 1, 2, 0, 1, 2, 0}, 21);
    const double top[3] = {1, 2, 0};
    double u = 0, v = 0;
    EXPECT_EQ(ag_bilinear_point_uv(tri, top, &u, &v, 1e-9), 4);
    EXPECT_EQ(v, 1.0);
    const double outside[3] = {5, 5, 0};
    EXPECT_EQ(ag_bilinear_point_uv(quad, outside, &u, &v, 1e-9), 0);
    for (AG_SURFACE* S : {quad, twisted, tri})
        freeSrf(S);
}
