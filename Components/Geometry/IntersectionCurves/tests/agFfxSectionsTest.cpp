#include "Components/Geometry/IntersectionCurves/agFfxPieces.h"
#include "Components/Geometry/IntersectionCurves/agFfxSections.h"
#include "Components/Geometry/IntersectionCurves/agSrfRevolve.h"
#include "Components/Geometry/IntersectionCurves/agTedl.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using agffxtest::Pair;
using agffxtest::V3;

struct SectRings {
    AG_TEDL* A = nullptr;
    AG_TEDL* B = nullptr;
    SectRings() = default;
    SectRings(const SectRings&) = delete;
    SectRings& operator=(const SectRings&) = delete;
    ~SectRings() {
        ag_tedl_ring_free(&A);
        ag_tedl_ring_free(&B);
    }
};

using SectDist = std::function<double(const V3&)>;

AG_SURFACE* sectCylinder(double r, double z0, double z1) {
    int st = 0;
    const double P[3] = {0, 0, z0}, Q[3] = {0, 0, z1};
    return ag_srf_cylinder(P, Q, r, &st);
}

AG_SURFACE* sectSphere(V3 C, double r) {
    int st = 0;
    return ag_srf_sphere(C.data(), r, &st);
}

// Surface points at n + 1 samples of each B-spline of a parameter curve
// in turn (a curve on a closed surface may jump at the seam).
std::vector<V3> sectImages(AG_SURFACE* srf, AG_CURVE* pc, int n) {
    std::vector<V3> out;
    AG_SPLINE* bs = pc->bs0;
    for (int k = 0; k < pc->nbs && bs != nullptr; ++k, bs = bs->next) {
        const double a = ag_knot(bs->node0), b = ag_knot(bs->noden);
        for (int i = 0; i <= n; ++i) {
            double uv[3] = {}, P[3] = {};
            ag_spline_point_at(a + (b - a) * i / n, bs, uv);
            ag_srf_eval_point(uv[0], uv[1], srf, P);
            out.push_back({P[0], P[1], P[2]});
        }
    }
    return out;
}

// Every record pair: the 3-D edge lies on both surfaces (n samples within
// tol3 of each, by the distance functions), both parameter curves map onto
// the edge (within tolUv), the ends are the given points (or it closes).
void sectCheckRings(const SectRings& r, AG_SURFACE* sA, AG_SURFACE* sB, const SectDist& dA,
                    const SectDist& dB, double tol3, double tolUv) {
    const auto ra = agffxtest::ring(r.A);
    const auto rb = agffxtest::ring(r.B);
    ASSERT_EQ(ra.size(), rb.size());
    for (size_t i = 0; i < ra.size(); ++i) {
        SCOPED_TRACE(i);
        AG_TEDGE* teA = ra[i]->te;
        AG_TEDGE* teB = rb[i]->te;
        ASSERT_NE(teA, nullptr);
        ASSERT_NE(teB, nullptr);
        EXPECT_EQ(teB->twin, teA);
        EXPECT_EQ(teA->e_tol, 0.0);
        auto* c3 = static_cast<AG_CURVE*>(teA->edge);
        ASSERT_NE(c3, nullptr);
        const auto pts = agffxtest::samples(c3, 1000, 3);
        double worstA = 0, worstB = 0;
        for (const V3& P : pts) {
            worstA = std::fmax(worstA, std::fabs(dA(P)));
            worstB = std::fmax(worstB, std::fabs(dB(P)));
        }
        EXPECT_LT(worstA, tol3);
        EXPECT_LT(worstB, tol3);
        // Images of the parameter curves lie on the other surface too.
        for (int side = 0; side < 2; ++side) {
            AG_SURFACE* s = side == 0 ? sA : sB;
            void* pc = side == 0 ? teA->pedge : teB->pedge;
            ASSERT_NE(pc, nullptr);
            const auto img = sectImages(s, static_cast<AG_CURVE*>(pc), 200);
            double w = 0;
            for (const V3& P : img)
                w = std::fmax(w, std::fabs(side == 0 ? dB(P) : dA(P)));
            EXPECT_LT(w, tolUv) << "side " << side;
            // The images start and end where the edge does.
            EXPECT_LT(std::hypot(img.front()[0] - pts.front()[0],
                                 std::hypot(img.front()[1] - pts.front()[1],
                                            img.front()[2] - pts.front()[2])),
                      tolUv);
            EXPECT_LT(std::hypot(
                          img.back()[0] - pts.back()[0],
                          std::hypot(img.back()[1] - pts.back()[1], img.back()[2] - pts.back()[2])),
                      tolUv);
        }
    }
}

// The ellipse z = k x on the cylinder x^2 + y^2 = 1 at angle t, with its
// tangent along increasing t (sign +1) or decreasing t (-1).
V3 sectEllipse(double k, double t) {
    return {std::cos(t), std::sin(t), k * std::cos(t)};
}
V3 sectEllipseDir(double k, double t, double sign) {
    V3 d{-std::sin(t), std::cos(t), -k * std::sin(t)};
    const double L = std::hypot(d[0], std::hypot(d[1], d[2]));
    for (double& c : d)
        c *= sign / L;
    return d;
}

struct SectCylPlane {
    double k;
    Pair p;
    explicit SectCylPlane(double kk)
        : k(kk),
          p(agffxtest::face(sectCylinder(1.0, -2, 2), 0, true),
            agffxtest::face(agffxtest::plane({0, 0, 0}, {1, 0, kk}, {0, 1, 0}, {-3, -3, 3, 3}), 0,
                            true)) {}
    AG_SURFACE* sA() const { return static_cast<AG_SURFACE*>(p.A()->srf); }
    AG_SURFACE* sB() const { return static_cast<AG_SURFACE*>(p.B()->srf); }
    SectDist dCyl() const {
        return [](const V3& P) { return std::hypot(P[0], P[1]) - 1; };
    }
    SectDist dPlane() const {
        const double kk = k;
        return [kk](const V3& P) { return (P[2] - kk * P[0]) / std::hypot(1, kk); };
    }
};

TEST(agFfxSections, CylinderCutObliquelyGivesAnEllipseArc) {
    SectCylPlane c(0.5);
    // Entering at angle 5, leaving at angle 2, running backwards in angle
    // (the sense in which B's normal crossed with the tangent lies along
    // A's normal).
    c.p.add(sectEllipse(0.5, 5.0), sectEllipseDir(0.5, 5.0, -1), -1, 21);
    c.p.add(sectEllipse(0.5, 2.0), sectEllipseDir(0.5, 2.0, -1), 1, 22);
    SectRings r;
    int err = 0;
    const double x = 1e-7;
    ag_ffx_cylinder_plane(c.p.pair, x, &r.A, &r.B, &err);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(agffxtest::ring(r.A).size(), 1u);
    EXPECT_EQ(r.A->V_id0, 21);
    EXPECT_EQ(r.A->V_id1, 22);
    EXPECT_EQ(r.A->lhs, 1);
    EXPECT_EQ(r.A->rhs, -1);
    EXPECT_EQ(r.B->lhs, -1);
    EXPECT_EQ(r.B->rhs, 1);
    EXPECT_EQ(r.A->te->pe_tol, x);
    EXPECT_EQ(r.B->te->pe_tol, 0.0);
    sectCheckRings(r, c.sA(), c.sB(), c.dCyl(), c.dPlane(), 1e-9, 10 * x);
    // The ellipse about the origin: semi-axes sqrt(1 + k^2) along (1, 0, k)
    // and 1 along y.
    const auto pts = agffxtest::samples(r.A->te->edge, 1000, 3);
    const double a = std::hypot(1, 0.5);
    for (const V3& P : pts) {
        const double xa = (P[0] + 0.5 * P[2]) / a;
        EXPECT_NEAR(xa * xa / (a * a) + P[1] * P[1], 1.0, 1e-9);
    }
    EXPECT_LT(std::hypot(pts.front()[0] - std::cos(5.0), pts.front()[1] - std::sin(5.0)), 1e-12);
    EXPECT_LT(std::hypot(pts.back()[0] - std::cos(2.0), pts.back()[1] - std::sin(2.0)), 1e-12);
    // The side codes agree with the surfaces' normals along the edge.
    AG_SPLINE* bs = static_cast<AG_CURVE*>(r.A->te->edge)->bs0;
    int c0 = 0, c1 = 0, lhs = 0, rhs = 0, tangent = 0, st = 0;
    ASSERT_EQ(ag_ffx_spline_piece_codes(bs, c.p.A(), c.p.B(), &c0, &c1, &lhs, &rhs, &tangent, &st),
              1);
    EXPECT_EQ(lhs, r.A->lhs);
    EXPECT_EQ(rhs, r.A->rhs);
}

TEST(agFfxSections, CylinderCutAcrossItsAxisGivesACircleStraightOnTheCylinder) {
    SectCylPlane c(0.0);
    c.p.add(sectEllipse(0, 4.5), sectEllipseDir(0, 4.5, -1), -1, 1);
    c.p.add(sectEllipse(0, 2.5), sectEllipseDir(0, 2.5, -1), 1, 2);
    SectRings r;
    int err = 0;
    ag_ffx_cylinder_plane(c.p.pair, 1e-7, &r.A, &r.B, &err);
    ASSERT_EQ(agffxtest::ring(r.A).size(), 1u);
    auto* pc = static_cast<AG_CURVE*>(r.A->te->pedge);
    EXPECT_EQ(pc->bs0->m, 1);
    EXPECT_EQ(pc->bs0->n, 1);
    EXPECT_EQ(r.A->te->pe_tol, 1e-7);
    EXPECT_EQ(r.B->te->pe_tol, 0.0);
    sectCheckRings(r, c.sA(), c.sB(), c.dCyl(), c.dPlane(), 1e-9, 1e-9);
}

TEST(agFfxSections, AdapterRunsTheCylinderPlaneRoutine) {
    SectCylPlane c(0.5);
    c.p.add(sectEllipse(0.5, 5.0), sectEllipseDir(0.5, 5.0, -1), -1, 21);
    c.p.add(sectEllipse(0.5, 2.0), sectEllipseDir(0.5, 2.0, -1), 1, 22);
    SectRings r;
    int st = 0;
    EXPECT_EQ(ag_ffx_cyl_plane(c.p.pair, 1e-7, &r.A, &r.B, &st), 1);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(agffxtest::ring(r.A).size(), 1u);
    EXPECT_EQ(agffxtest::ring(r.B).size(), 1u);
}

TEST(agFfxSections, WalkPicksTheNearestLeavingPointAhead) {
    // Two pieces on one ellipse: 5 -> 4 and 3 -> 2 (angles decreasing); a
    // leaving point with the entering point's id closes a full turn only
    // when nothing nearer leaves.
    SectCylPlane c(0.5);
    c.p.add(sectEllipse(0.5, 5.0), sectEllipseDir(0.5, 5.0, -1), -1, 1);
    c.p.add(sectEllipse(0.5, 4.0), sectEllipseDir(0.5, 4.0, -1), 1, 2);
    c.p.add(sectEllipse(0.5, 3.0), sectEllipseDir(0.5, 3.0, -1), -1, 3);
    c.p.add(sectEllipse(0.5, 2.0), sectEllipseDir(0.5, 2.0, -1), 1, 4);
    SectRings r;
    int err = 0;
    ag_ffx_cylinder_plane(c.p.pair, 1e-7, &r.A, &r.B, &err);
    const auto ra = agffxtest::ring(r.A);
    ASSERT_EQ(ra.size(), 2u);
    EXPECT_EQ(ra[0]->V_id0, 1);
    EXPECT_EQ(ra[0]->V_id1, 2);
    EXPECT_EQ(ra[1]->V_id0, 3);
    EXPECT_EQ(ra[1]->V_id1, 4);
    sectCheckRings(r, c.sA(), c.sB(), c.dCyl(), c.dPlane(), 1e-9, 1e-6);
}

TEST(agFfxSections, PlaneAlongTheAxisGivesTwoLines) {
    // The plane x = 0.6 contains two rulings of the cylinder.
    Pair p(agffxtest::face(sectCylinder(1.0, -2, 2), 0, true),
           agffxtest::face(agffxtest::plane({0.6, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-3, -3, 3, 3}), 0,
                           true));
    const double y = 0.8;
    p.add({0.6, y, -1}, {0, 0, 1}, -1, 1);
    p.add({0.6, y, 1}, {0, 0, 1}, 1, 2);
    p.add({0.6, -y, 1}, {0, 0, -1}, -1, 3);
    p.add({0.6, -y, -1}, {0, 0, -1}, 1, 4);
    SectRings r;
    int err = 0;
    ag_ffx_cylinder_plane(p.pair, 1e-7, &r.A, &r.B, &err);
    EXPECT_EQ(agffxtest::ring(r.A).size(), 2u);
    EXPECT_EQ(agffxtest::ring(r.B).size(), 2u);
}

TEST(agFfxSections, SpherePlaneClosedCircleIsOneLoop) {
    const double R = 2.0, h = 0.5;
    Pair p(agffxtest::face(sectSphere({0, 0, 0}, R), 0, true),
           agffxtest::face(agffxtest::plane({0, 0, h}, {1, 0, 0}, {0, 1, 0}, {-3, -3, 3, 3}), 0,
                           true));
    SectRings r;
    int err = 0, counter = 40;
    ag_ffx_sphere_plane(&counter, p.pair, 1e-7, &r.A, &r.B, &err);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(agffxtest::ring(r.A).size(), 1u);
    EXPECT_EQ(counter, 41);
    for (AG_TEDL* d : {r.A, r.B}) {
        EXPECT_EQ(d->V_id0, 41);
        EXPECT_EQ(d->V_id1, 41);
        EXPECT_EQ(d->ff_tan0, 0);
        EXPECT_EQ(d->ff_tan1, 0);
        EXPECT_EQ(d->lhs, 1);
        EXPECT_EQ(d->rhs, -1);
    }
    const double rho = std::sqrt(R * R - h * h);
    const auto pts = agffxtest::samples(r.A->te->edge, 1000, 3);
    for (const V3& P : pts) {
        EXPECT_NEAR(std::hypot(P[0], P[1]), rho, 1e-9 * rho);
        EXPECT_NEAR(P[2], h, 1e-12);
    }
    EXPECT_LT(std::hypot(pts.front()[0] - pts.back()[0], pts.front()[1] - pts.back()[1]), 1e-12);
    sectCheckRings(
        r, static_cast<AG_SURFACE*>(p.A()->srf), static_cast<AG_SURFACE*>(p.B()->srf),
        [R](const V3& P) { return std::hypot(P[0], std::hypot(P[1], P[2])) - R; },
        [h](const V3& P) { return P[2] - h; }, 1e-9, 1e-6);
}

TEST(agFfxSections, LatitudeOnASphereIsAnExactPolylineInItsParameters) {
    // A plane normal to the sphere's pole axis cuts a latitude: the curve
    // on the sphere is straight in (u, v), broken at the arc's knots where
    // it carries the exact varying coordinate.
    const double R = 2.0;
    AG_SURFACE* sph = sectSphere({0, 0, 0}, R);
    int st = 0;
    const auto* sd = static_cast<const AG_SPHERE_DATA*>(ag_srf_analytic_data(sph, &st));
    ASSERT_NE(sd, nullptr);
    const V3 ax{sd->axis[0], sd->axis[1], sd->axis[2]};
    const V3 e1{sd->ref[0], sd->ref[1], sd->ref[2]};
    const V3 e2{ax[1] * e1[2] - ax[2] * e1[1], ax[2] * e1[0] - ax[0] * e1[2],
                ax[0] * e1[1] - ax[1] * e1[0]};
    const double h = 0.6, rho = std::sqrt(R * R - h * h);
    // The plane through h ax spanned by e1, e2.
    Pair p(
        agffxtest::face(sph, 0, true),
        agffxtest::face(agffxtest::plane({h * ax[0], h * ax[1], h * ax[2]}, e1, e2, {-3, -3, 3, 3}),
                        0, true));
    auto at = [&](double t) {
        V3 P{};
        for (int i = 0; i < 3; ++i)
            P[i] = h * ax[i] + rho * (std::cos(t) * e1[i] + std::sin(t) * e2[i]);
        return P;
    };
    auto dir = [&](double t) {
        V3 d{};
        for (int i = 0; i < 3; ++i)
            d[i] = -std::sin(t) * e1[i] + std::cos(t) * e2[i];
        return d;
    };
    p.add(at(0.5), dir(0.5), -1, 1);
    p.add(at(4.0), dir(4.0), 1, 2);
    SectRings r;
    int err = 0, counter = 0;
    ag_ffx_sphere_plane(&counter, p.pair, 1e-7, &r.A, &r.B, &err);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(agffxtest::ring(r.A).size(), 1u);
    auto* pc = static_cast<AG_CURVE*>(r.A->te->pedge);
    EXPECT_EQ(pc->bs0->m, 1);
    EXPECT_GE(pc->bs0->n, 2);
    EXPECT_EQ(r.A->te->pe_tol, 0.0);
    const auto dS = [R](const V3& P) { return std::hypot(P[0], std::hypot(P[1], P[2])) - R; };
    const auto dP = [ax, h](const V3& P) { return P[0] * ax[0] + P[1] * ax[1] + P[2] * ax[2] - h; };
    sectCheckRings(r, sph, static_cast<AG_SURFACE*>(p.B()->srf), dS, dP, 1e-9, 1e-9);
    // At every breakpoint the polyline sits exactly on the arc's point.
    AG_SPLINE* line = pc->bs0;
    AG_SPLINE* arc = static_cast<AG_CURVE*>(r.A->te->edge)->bs0;
    for (AG_CNODE* nd = line->node0; nd != nullptr; nd = nd->next) {
        double uv[3] = {}, P[3] = {}, Q[4] = {};
        ag_spline_point_at(*nd->t, line, uv);
        ag_srf_eval_point(uv[0], uv[1], sph, P);
        ag_spline_point_at(*nd->t, arc, Q);
        EXPECT_LT(std::hypot(P[0] - Q[0], std::hypot(P[1] - Q[1], P[2] - Q[2])), 1e-9);
        if (nd == line->noden)
            break;
    }
}

TEST(agFfxSections, SphereSphereCircleHasTheClosedFormRadius) {
    const double R1 = 2.0, R2 = 1.5, d = 2.5;
    Pair p(agffxtest::face(sectSphere({0, 0, 0}, R1), 0, true),
           agffxtest::face(sectSphere({0, 0, d}, R2), 0, true));
    SectRings r;
    int err = 0, counter = 0;
    ag_ffx_sphere_sphere(&counter, p.pair, 1e-7, &r.A, &r.B, &err);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(agffxtest::ring(r.A).size(), 1u);
    EXPECT_EQ(counter, 1);
    const double z = (d * d + R1 * R1 - R2 * R2) / (2 * d);
    const double rho = std::sqrt(R1 * R1 - z * z);
    for (const V3& P : agffxtest::samples(r.A->te->edge, 1000, 3)) {
        EXPECT_NEAR(std::hypot(P[0], P[1]), rho, 1e-9 * rho);
        EXPECT_NEAR(P[2], z, 1e-9);
    }
    sectCheckRings(
        r, static_cast<AG_SURFACE*>(p.A()->srf), static_cast<AG_SURFACE*>(p.B()->srf),
        [R1](const V3& P) { return std::hypot(P[0], std::hypot(P[1], P[2])) - R1; },
        [R2, d](const V3& P) { return std::hypot(P[0], std::hypot(P[1], P[2] - d)) - R2; }, 1e-9,
        1e-6);
}

TEST(agFfxSections, CoaxialSphereCylinderGivesCircles) {
    // A sphere of radius 2 on the axis of a cylinder of radius 1 cuts it in
    // the circles z = +-sqrt(3); a piece on the upper one.
    const double zc = std::sqrt(3.0);
    Pair p(agffxtest::face(sectSphere({0, 0, 0}, 2.0), 0, true),
           agffxtest::face(sectCylinder(1.0, -3, 3), 0, true));
    auto at = [&](double t) { return V3{std::cos(t), std::sin(t), zc}; };
    auto dir = [&](double t) { return V3{std::sin(t), -std::cos(t), 0}; };
    p.add(at(4.0), dir(4.0), -1, 7);
    p.add(at(2.5), dir(2.5), 1, 8);
    SectRings r;
    int err = 0;
    EXPECT_EQ(ag_ffx_sphere_cylinder(p.pair, 1e-7, &r.A, &r.B, &err), 1);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(agffxtest::ring(r.A).size(), 1u);
    for (const V3& P : agffxtest::samples(r.A->te->edge, 1000, 3)) {
        EXPECT_NEAR(std::hypot(P[0], P[1]), 1.0, 1e-9);
        EXPECT_NEAR(P[2], zc, 1e-9);
    }
    // On the cylinder the circle is an iso line: a straight exact segment.
    EXPECT_EQ(static_cast<AG_CURVE*>(r.B->te->pedge)->bs0->m, 1);
    EXPECT_EQ(r.B->te->pe_tol, 0.0);
    sectCheckRings(
        r, static_cast<AG_SURFACE*>(p.A()->srf), static_cast<AG_SURFACE*>(p.B()->srf),
        [](const V3& P) { return std::hypot(P[0], std::hypot(P[1], P[2])) - 2; },
        [](const V3& P) { return std::hypot(P[0], P[1]) - 1; }, 1e-9, 1e-6);
    // Off the axis the pair is left to the general method.
    Pair off(agffxtest::face(sectSphere({0.3, 0, 0}, 2.0), 0, true),
             agffxtest::face(sectCylinder(1.0, -3, 3), 0, true));
    SectRings r2;
    EXPECT_EQ(ag_ffx_sphere_cylinder(off.pair, 1e-7, &r2.A, &r2.B, &err), 0);
    EXPECT_EQ(r2.A, nullptr);
}

TEST(agFfxSections, ConeCutObliquelyGivesAnEllipse) {
    int st = 0;
    const double P0[3] = {0, 0, 0}, P1[3] = {0, 0, 2};
    // Radius 2 at z = 0 shrinking to 0.5 at z = 2: apex at z = 8/3.
    AG_SURFACE* cone = ag_srf_cone_cyl(P0, P1, 2.0, 0.5, &st);
    ASSERT_NE(cone, nullptr);
    const double k = 0.3, z0 = 1.0;
    Pair p(agffxtest::face(cone, 0, true),
           agffxtest::face(agffxtest::plane({0, 0, z0}, {1, 0, k}, {0, 1, 0}, {-4, -4, 4, 4}), 0,
                           true));
    // Points of the conic: on the ray at angle t, radius rho(z) = 2 - 0.75 z
    // and z = z0 + k x; solved for the radius.
    auto at = [&](double t) {
        const double rho = (2 - 0.75 * z0) / (1 + 0.75 * k * std::cos(t));
        return V3{rho * std::cos(t), rho * std::sin(t), z0 + k * rho * std::cos(t)};
    };
    auto dir = [&](double t) {
        const V3 a = at(t - 1e-6), b = at(t + 1e-6);
        V3 d{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
        const double L = std::hypot(d[0], std::hypot(d[1], d[2]));
        for (double& c : d)
            c /= L;
        return d;
    };
    p.add(at(5.0), dir(5.0), -1, 1);
    p.add(at(2.0), dir(2.0), 1, 2);
    SectRings r;
    int err = 0;
    ag_ffx_cone_plane(p.pair, 1e-7, &r.A, &r.B, &err);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(agffxtest::ring(r.A).size(), 1u);
    sectCheckRings(
        r, cone, static_cast<AG_SURFACE*>(p.B()->srf),
        [](const V3& P) { return (std::hypot(P[0], P[1]) - (2 - 0.75 * P[2])) * 0.8; },
        [k, z0](const V3& P) { return (P[2] - z0 - k * P[0]) / std::hypot(1, k); }, 1e-9, 1e-6);
}

TEST(agFfxSections, CarelessInputGivesNothing) {
    SectCylPlane c(0.5);
    SectRings r;
    int err = 0;
    // No boundary points.
    ag_ffx_cylinder_plane(c.p.pair, 1e-7, &r.A, &r.B, &err);
    EXPECT_EQ(r.A, nullptr);
    c.p.add(sectEllipse(0.5, 5.0), sectEllipseDir(0.5, 5.0, -1), -1, 21);
    c.p.add(sectEllipse(0.5, 2.0), sectEllipseDir(0.5, 2.0, -1), 1, 22);
    for (double x : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        ag_ffx_cylinder_plane(c.p.pair, x, &r.A, &r.B, &err);
        EXPECT_EQ(r.A, nullptr);
    }
    // The faces the other way round are not a cylinder and a plane.
    Pair swapped(
        agffxtest::face(agffxtest::plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-3, -3, 3, 3}), 0, true),
        agffxtest::face(sectCylinder(1.0, -2, 2), 0, true));
    swapped.add({1, 0, 0}, {0, 1, 0}, -1, 1);
    ag_ffx_cylinder_plane(swapped.pair, 1e-7, &r.A, &r.B, &err);
    EXPECT_EQ(r.A, nullptr);
    ag_ffx_cylinder_plane(nullptr, 1e-7, &r.A, &r.B, &err);
    // A boundary point with NaN data starts nothing.
    SectCylPlane d(0.5);
    d.p.add({std::nan(""), 0, 0}, {0, 1, 0}, -1, 1);
    d.p.add(sectEllipse(0.5, 2.0), sectEllipseDir(0.5, 2.0, -1), 1, 22);
    ag_ffx_cylinder_plane(d.p.pair, 1e-7, &r.A, &r.B, &err);
    EXPECT_EQ(r.A, nullptr);
}

TEST(agFfxSections, FailedStorageFreesWhatThePieceMade) {
    // Every allocation of the routine in turn fails: whatever the rings
    // hold then is freed with them and nothing else stays allocated.
    for (long n = 1; n < 400; n += 3) {
        SCOPED_TRACE(n);
        SectCylPlane c(0.5);
        c.p.add(sectEllipse(0.5, 5.0), sectEllipseDir(0.5, 5.0, -1), -1, 21);
        c.p.add(sectEllipse(0.5, 2.0), sectEllipseDir(0.5, 2.0, -1), 1, 22);
        // The analytic descriptions are cached on the surfaces first.
        int st = 0;
        ag_srf_analytic_data(c.sA(), &st);
        ag_srf_analytic_data(c.sB(), &st);
        agalgtest::AllocCounter counter;
        {
            SectRings r;
            int err = 0;
            counter.failAt(n);
            ag_ffx_cylinder_plane(c.p.pair, 1e-7, &r.A, &r.B, &err);
            counter.failAt(0);
            EXPECT_EQ(agffxtest::ring(r.A).size(), agffxtest::ring(r.B).size());
        }
        EXPECT_EQ(counter.live(), 0);
    }
}

} // namespace
