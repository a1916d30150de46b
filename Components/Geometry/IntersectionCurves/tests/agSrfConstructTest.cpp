#include "Components/Geometry/IntersectionCurves/agSrfConstruct.h"
#include "Components/Geometry/IntersectionCurves/agSrfRevolve.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Kernel/agSplineBlockPrivate.h"
#include "Components/Geometry/Kernel/agSrfFromCurves.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using V3 = std::array<double, 3>;

const double kSrfConstructPi = 3.14159265358979323846;

struct SrfConstructDomain {
    double u[2];
    double v[2];
};

SrfConstructDomain srfConstructDomainOf(AG_SURFACE* s) {
    SrfConstructDomain d{};
    ag_srf_domain(s, d.u, d.v);
    return d;
}

V3 srfConstructAt(AG_SURFACE* s, double u, double v) {
    V3 P{};
    EXPECT_EQ(ag_srf_point(u, v, s, P.data()), 1);
    return P;
}

// f(P) at an n x n grid of the surface's domain: the largest |f|.
template <typename F>
double srfConstructWorst(AG_SURFACE* s, int n, F f) {
    const SrfConstructDomain d = srfConstructDomainOf(s);
    double worst = 0;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const V3 P = srfConstructAt(s, d.u[0] + (d.u[1] - d.u[0]) * i / n,
                               d.v[0] + (d.v[1] - d.v[0]) * j / n);
            worst = std::max(worst, std::fabs(f(P)));
        }
    return worst;
}

double srfConstructLen(double x, double y, double z) {
    return std::sqrt(x * x + y * y + z * z);
}

std::vector<std::vector<double>> srfConstructNet(AG_SURFACE* s) {
    std::vector<std::vector<double>> out;
    const int w = s->dim + ((s->ratu != 0 || s->ratv != 0) ? 1 : 0);
    for (AG_SNODE* row = s->node0; row != nullptr; row = row->vnext)
        for (AG_SNODE* n = row; n != nullptr; n = n->unext)
            if (n->Pw != nullptr)
                out.emplace_back(n->Pw, n->Pw + w);
    return out;
}

AG_SPLINE* srfConstructLine(V3 P, V3 Q) {
    return ag_spline_line(P.data(), Q.data(), 3);
}

} // namespace

// Two lines combined pointwise by A + B - B0: the parallelogram of the
// four sums; the curve form gives the kernel's net control point for
// control point.
TEST(agSrfConstruct, PointwiseSumOfTwoLines) {
    AG_SPLINE* A = srfConstructLine({0, 0, 0}, {2, 0, 0});
    AG_SPLINE* B = srfConstructLine({1, 1, 0}, {1, 2, 3});
    double O[3] = {1, 1, 0};
    AG_SURFACE* s = ag_srf_from_crv_pair(A, B, ag_srf_translational_cb, O);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ratu, 0);
    EXPECT_EQ(s->ratv, 0);
    const auto net = srfConstructNet(s);
    ASSERT_EQ(net.size(), 4u);
    const double want[4][3] = {{0, 0, 0}, {2, 0, 0}, {0, 1, 3}, {2, 1, 3}};
    for (size_t k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(net[k][static_cast<size_t>(i)], want[k][i]) << k;
    AG_CURVE* ca = ag_curve_from_spline(ag_spline_dup(A));
    AG_CURVE* cb = ag_curve_from_spline(ag_spline_dup(B));
    AG_SURFACE* t = ag_srf_translational(ca, cb);
    AG_SURFACE* k = ag_srf_translational(A, B);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(srfConstructNet(t), srfConstructNet(k));
    EXPECT_EQ(ag_srf_translational_or_null(ca, nullptr), nullptr);
    EXPECT_EQ(ag_srf_from_crv_pair(nullptr, B, ag_srf_translational_cb, O), nullptr);
    ag_srf_free(&s);
    ag_srf_free(&t);
    ag_srf_free(&k);
    ag_free(reinterpret_cast<void**>(&ca));
    ag_free(reinterpret_cast<void**>(&cb));
    ag_spline_free(&A);
    ag_spline_free(&B);
}

// A circle swept along a line is a cylinder: distance to the axis constant
// at 1,000 samples; the rational circle's weights run along every row, and
// the kernel's construction gives the same net.
TEST(agSrfConstruct, TranslationalCircleAlongLineIsACylinder) {
    double C[3] = {0, 0, 0}, N[3] = {0, 0, 1};
    int st = 0;
    AG_SPLINE* circle = ag_spline_circle(C, 1.5, N, 3, &st);
    ASSERT_NE(circle, nullptr);
    AG_SPLINE* line = srfConstructLine({0, 0, 0}, {0, 0, 4});
    AG_CURVE* ca = ag_curve_from_spline(ag_spline_dup(circle));
    AG_CURVE* cl = ag_curve_from_spline(ag_spline_dup(line));
    AG_SURFACE* s = ag_srf_translational(ca, cl);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ratu, 1);
    EXPECT_EQ(s->ratv, 0);
    EXPECT_LT(srfConstructWorst(s, 31, [](const V3& P) { return std::hypot(P[0], P[1]) - 1.5; }), 1e-12);
    AG_SURFACE* k = ag_srf_translational(circle, line);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(srfConstructNet(s), srfConstructNet(k));
    ag_srf_free(&s);
    ag_srf_free(&k);
    ag_free(reinterpret_cast<void**>(&ca));
    ag_free(reinterpret_cast<void**>(&cl));
    ag_spline_free(&circle);
    ag_spline_free(&line);
}

// The ruled surface through two curves holds both as its iso curves and is
// linear between them over [0, mean control-point distance].
TEST(agSrfConstruct, RuledSurfaceContainsItsCurves) {
    double C0[3] = {0, 0, 0}, C1[3] = {0.5, 0, 2}, N[3] = {0, 0, 1};
    int st = 0;
    AG_SPLINE* a = ag_spline_circle(C0, 1.0, N, 3, &st);
    double N2[3] = {0, 0, 1};
    AG_SPLINE* b = ag_spline_circle(C1, 2.0, N2, 3, &st);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Compatible: the same knots.
    ag_spline_reparam(b, *a->node0->t, *a->noden->t);
    a->next = b;
    b->prev = a;
    b->next = nullptr;
    AG_SURFACE* s = ag_srf_ruled_from_curves(2, a);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mv, 1);
    EXPECT_EQ(a->next, b);
    const SrfConstructDomain d = srfConstructDomainOf(s);
    EXPECT_EQ(d.v[0], 0.0);
    EXPECT_GT(d.v[1], 0.0);
    for (int k = 0; k <= 40; ++k) {
        const double t = *a->node0->t + (*a->noden->t - *a->node0->t) * k / 40;
        V3 Pa{}, Pb{};
        ag_eval_point(t, a, Pa.data());
        ag_eval_point(t, b, Pb.data());
        const V3 Sa = srfConstructAt(s, t, d.v[0]), Sb = srfConstructAt(s, t, d.v[1]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(Sa[static_cast<size_t>(i)], Pa[static_cast<size_t>(i)], 1e-12);
            EXPECT_NEAR(Sb[static_cast<size_t>(i)], Pb[static_cast<size_t>(i)], 1e-12);
        }
    }
    a->next = a;
    a->prev = a;
    b->next = b;
    b->prev = b;
    ag_srf_free(&s);
    ag_spline_free(&a);
    ag_spline_free(&b);
}

TEST(agSrfConstruct, PlanarAndBilinearPatches) {
    // Three points with PQ perpendicular to PR: a rectangle whose
    // parameters are arc lengths.
    const double P[3] = {1, 1, 0}, Q[3] = {4, 1, 0}, R[3] = {1, 3, 0};
    AG_SURFACE* s = ag_srf_plane_3pt(P, Q, R);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->stype, 1);
    const SrfConstructDomain d = srfConstructDomainOf(s);
    EXPECT_DOUBLE_EQ(d.u[1] - d.u[0], 3.0);
    EXPECT_DOUBLE_EQ(d.v[1] - d.v[0], 2.0);
    const V3 M = srfConstructAt(s, 1.5, 0.5);
    EXPECT_NEAR(M[0], 2.5, 1e-14);
    EXPECT_NEAR(M[1], 1.5, 1e-14);
    const V3 far = srfConstructAt(s, 3, 2);
    EXPECT_NEAR(far[0], 4, 1e-14);
    EXPECT_NEAR(far[1], 3, 1e-14);
    ag_srf_free(&s);
    // A bow-tie in one plane gives nothing; lifted off the plane it is a
    // plain bilinear patch; a convex planar quad is a planar quad.
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0}, e[3] = {1, 1, 0},
                 lifted[3] = {0, 1, 0.5};
    EXPECT_EQ(ag_srf_bilinear_4pt(a, b, c, e, 1, 1), nullptr);
    s = ag_srf_bilinear_4pt(a, b, lifted, e, 1, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->stype, 0);
    ag_srf_free(&s);
    s = ag_srf_bilinear_4pt(a, b, e, c, 1, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->stype, 21);
    ag_srf_free(&s);
    // The covering square of a box (0, 0, 0)-(1, 2, 3) has side 9.
    const double lo[3] = {0, 0, 0}, hi[3] = {1, 2, 3}, O[3] = {0, 0, -5}, Nz[3] = {0, 0, 2};
    s = ag_srf_plane_cover_box(O, Nz, lo, hi);
    ASSERT_NE(s, nullptr);
    const SrfConstructDomain q = srfConstructDomainOf(s);
    EXPECT_NEAR(q.u[1] - q.u[0], 9.0, 1e-12);
    EXPECT_NEAR(q.v[1] - q.v[0], 9.0, 1e-12);
    const V3 centre = srfConstructAt(s, 4.5, 4.5);
    EXPECT_NEAR(centre[0], 0.5, 1e-12);
    EXPECT_NEAR(centre[1], 1.0, 1e-12);
    EXPECT_NEAR(centre[2], -5.0, 1e-12);
    ag_srf_free(&s);
    // P = Q: the side v = 0 is a pole.
    s = ag_srf_quad_4pt(a, a, e, c);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->polev & 1, 0);
    ag_srf_free(&s);
    // A plane over a parameter rectangle; short vectors give nothing.
    const double A[3] = {1, 0, 0}, B[3] = {0, 2, 0}, rect[4] = {-1, 0, 1, 2}, tiny[3] = {1e-12, 0, 0};
    s = ag_srf_plane_rect(O, A, B, rect);
    ASSERT_NE(s, nullptr);
    const V3 X = srfConstructAt(s, 0.5, 1.5);
    EXPECT_NEAR(X[0], 0.5, 1e-14);
    EXPECT_NEAR(X[1], 3.0, 1e-14);
    ag_srf_free(&s);
    EXPECT_EQ(ag_srf_plane_rect(O, tiny, B, rect), nullptr);
    // Not a number gives nothing.
    const double nan3[3] = {std::nan(""), 0, 0};
    EXPECT_EQ(ag_srf_plane_3pt(nan3, Q, R), nullptr);
    // Three points on one line span no plane: R on the line through P and
    // Q, beyond it, between, or off it by less than the point tolerance.
    {
        const double P0[3] = {1, 2, 3}, Q0[3] = {2, 4, 5};
        const double onLine[][3] = {{3, 6, 7}, {0, 0, 1}, {1.5, 3, 4}, {3, 6, 7 + 1e-8}};
        for (const auto& R0 : onLine) {
            SCOPED_TRACE(R0[2]);
            EXPECT_EQ(ag_srf_plane_3pt(P0, Q0, R0), nullptr);
        }
        const double off[3] = {3, 6, 7.001};
        AG_SURFACE* ok = ag_srf_plane_3pt(P0, Q0, off);
        EXPECT_NE(ok, nullptr);
        ag_srf_free(&ok);
    }
    EXPECT_EQ(ag_srf_bilinear_bezier(a, b, nan3, e), nullptr);
    s = ag_srf_bilinear_bezier(a, c, b, e);
    ASSERT_NE(s, nullptr);
    const V3 m = srfConstructAt(s, 1, 0);
    EXPECT_EQ(m, (V3{1, 0, 0}));
    ag_srf_free(&s);
}

// Exact primitives have their closed-form dimensions and are recognised by
// the analytic descriptions.
TEST(agSrfConstruct, ExactPrimitives) {
    int status = -1;
    const double P[3] = {0, 0, 0}, Q[3] = {0, 0, 10};
    AG_SURFACE* cyl = ag_srf_cylinder(P, Q, 2.0, &status);
    ASSERT_NE(cyl, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(cyl->stype, 2);
    EXPECT_LT(srfConstructWorst(cyl, 40, [](const V3& X) { return std::hypot(X[0], X[1]) - 2.0; }), 1e-12);
    EXPECT_LT(srfConstructWorst(cyl, 40, [](const V3& X) { return X[2] < -1e-12 || X[2] > 10 + 1e-12; }),
              0.5);
    EXPECT_EQ(ag_srf_analytic_type(cyl), 2);
    ag_srf_free(&cyl);

    // A cone with its apex at P: radius grows linearly with height.
    AG_SURFACE* cone = ag_srf_cone_cyl(P, Q, 0.0, 3.0, &status);
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->stype, 3);
    EXPECT_LT(srfConstructWorst(cone, 40, [](const V3& X) { return std::hypot(X[0], X[1]) - 0.3 * X[2]; }),
              1e-12);
    EXPECT_EQ(ag_srf_analytic_type(cone), 3);
    ag_srf_free(&cone);

    const double C[3] = {1, -2, 0.5};
    AG_SURFACE* sph = ag_srf_sphere(C, 1.5, &status);
    ASSERT_NE(sph, nullptr);
    EXPECT_EQ(sph->stype, 4);
    EXPECT_LT(srfConstructWorst(sph, 40,
                       [&](const V3& X) {
                           return srfConstructLen(X[0] - C[0], X[1] - C[1], X[2] - C[2]) - 1.5;
                       }),
              1e-12);
    EXPECT_EQ(ag_srf_analytic_type(sph), 4);
    ag_srf_free(&sph);

    const double Ax[3] = {0, 0, 2};
    AG_SURFACE* tor = ag_srf_torus(C, Ax, 3.0, 1.0, &status);
    ASSERT_NE(tor, nullptr);
    EXPECT_EQ(tor->stype, 5);
    auto torusDist = [&](const V3& X) {
        const double rho = std::hypot(X[0] - C[0], X[1] - C[1]);
        return std::hypot(rho - 3.0, X[2] - C[2]) - 1.0;
    };
    EXPECT_LT(srfConstructWorst(tor, 40, torusDist), 1e-12);
    EXPECT_EQ(ag_srf_analytic_type(tor), 5);
    ag_srf_free(&tor);
}

TEST(agSrfConstruct, PrimitivesWithinTolerance) {
    int status = -1;
    const double C[3] = {0, 0, 0}, Ax[3] = {0, 0, 1};
    AG_SURFACE* tor = ag_srf_torus_tol(C, Ax, 3.0, 1.0, 0.001, &status);
    ASSERT_NE(tor, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(tor->ratu, 0);
    EXPECT_EQ(tor->ratv, 0);
    EXPECT_EQ(tor->stype, 0);
    auto torusDist = [](const V3& X) {
        return std::hypot(std::hypot(X[0], X[1]) - 3.0, X[2]) - 1.0;
    };
    EXPECT_LT(srfConstructWorst(tor, 60, torusDist), 0.001);
    ag_srf_free(&tor);
    AG_SURFACE* sph = ag_srf_sphere_tol(C, 2.0, 0.001, &status);
    ASSERT_NE(sph, nullptr);
    EXPECT_EQ(sph->stype, 0);
    EXPECT_LT(srfConstructWorst(sph, 60, [](const V3& X) { return srfConstructLen(X[0], X[1], X[2]) - 2.0; }), 0.001);
    ag_srf_free(&sph);
}

// Revolutions of a line and of an arc about an axis through a general
// point give the cone and the torus of their closed-form dimensions.
TEST(agSrfConstruct, RevolutionsOfLinesAndArcs) {
    const double A[3] = {1, 1, 1}, U[3] = {0, 0, 3};
    AG_SPLINE* line = srfConstructLine({2, 1, 1}, {4, 1, 3});
    int status = -1;
    AG_SURFACE* cone = ag_srf_revolve(line, A, U, 0, 0.0, &status);
    ASSERT_NE(cone, nullptr);
    EXPECT_EQ(cone->stype, 6);
    EXPECT_LT(srfConstructWorst(cone, 30,
                       [](const V3& X) { return std::hypot(X[0] - 1, X[1] - 1) - (X[2] - 1) - 1; }),
              1e-12);
    // Unswapped: u follows the profile; the turn's knots (two chords of
    // each eighth of the unit circle) are scaled by the mean end radius
    // (of 1 and 3).
    const SrfConstructDomain d = srfConstructDomainOf(cone);
    EXPECT_NEAR(d.v[1] - d.v[0], 2.0 * 16 * std::sin(kSrfConstructPi / 8), 1e-9);
    ag_srf_free(&cone);
    // A half turn from the profile.
    AG_SURFACE* half = ag_srf_revolve_angles(line, A, U, 0, kSrfConstructPi, 0, 0.0, &status);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_LT(srfConstructWorst(half, 30,
                       [](const V3& X) { return std::hypot(X[0] - 1, X[1] - 1) - (X[2] - 1) - 1; }),
              1e-12);
    // Unswapped, v runs from the end of the turn back to the profile, by
    // way of the quarter turn right-handed about z.
    const SrfConstructDomain h = srfConstructDomainOf(half);
    const V3 start = srfConstructAt(half, h.u[0], h.v[1]);
    EXPECT_NEAR(start[0], 2, 1e-12);
    EXPECT_NEAR(start[1], 1, 1e-12);
    const V3 quarter = srfConstructAt(half, h.u[0], 0.5 * (h.v[0] + h.v[1]));
    EXPECT_NEAR(quarter[0], 1, 1e-12);
    EXPECT_NEAR(quarter[1], 2, 1e-12);
    const V3 end = srfConstructAt(half, h.u[0], h.v[0]);
    EXPECT_NEAR(end[0], 0, 1e-12);
    EXPECT_NEAR(end[1], 1, 1e-12);
    ag_srf_free(&half);
    ag_spline_free(&line);
    // A quarter circle about (3, 0, 0) turned about the z axis: a quarter
    // of the torus of radii 3 and 1.
    const double P0[3] = {4, 0, 0}, Pm[3] = {3 + std::sqrt(0.5), 0, std::sqrt(0.5)},
                 P1[3] = {3, 0, 1}, O[3] = {0, 0, 0};
    AG_SPLINE* arc = ag_spline_arc_3pt(P0, Pm, P1, 3, &status);
    ASSERT_NE(arc, nullptr);
    AG_SURFACE* tor = ag_srf_revolve(arc, O, U, 1, 0.0, &status);
    ASSERT_NE(tor, nullptr);
    EXPECT_LT(srfConstructWorst(tor, 30,
                       [](const V3& X) { return std::hypot(std::hypot(X[0], X[1]) - 3, X[2]) - 1; }),
              1e-12);
    ag_srf_free(&tor);
    ag_spline_free(&arc);
    // A profile on the axis (along it, or off it by less than the point
    // tolerance) sweeps no surface: status 3 from both turns.
    const V3 onAxis[][2] = {{V3{1, 1, 0}, V3{1, 1, 5}}, {V3{1, 1, -1}, V3{1 + 1e-8, 1, 4}}};
    for (const auto& e : onAxis) {
        SCOPED_TRACE(e[1][0]);
        AG_SPLINE* p = srfConstructLine(e[0], e[1]);
        ASSERT_NE(p, nullptr);
        status = -1;
        EXPECT_EQ(ag_srf_revolve(p, A, U, 0, 0.0, &status), nullptr);
        EXPECT_EQ(status, 3);
        status = -1;
        EXPECT_EQ(ag_srf_revolve_angles(p, A, U, 0, 1, 0, 0.0, &status), nullptr);
        EXPECT_EQ(status, 3);
        ag_spline_free(&p);
    }
}

namespace {

// The knots of a surface along one direction, node by node (a repeated
// knot shows as repeated values).
std::vector<double> srfConstructKnots(AG_SURFACE* s, bool alongU) {
    std::vector<double> out;
    auto knot = [alongU](const AG_SNODE* n) { return alongU ? n->u : n->v; };
    for (AG_SNODE* n = s->node0; n != nullptr; n = alongU ? n->unext : n->vnext)
        if (knot(n) != nullptr)
            out.push_back(*knot(n));
    for (AG_SNODE* n = s->node0 != nullptr ? (alongU ? s->node0->uprev : s->node0->vprev) : nullptr;
         n != nullptr; n = alongU ? n->uprev : n->vprev)
        if (knot(n) != nullptr)
            out.insert(out.begin(), *knot(n));
    return out;
}

struct SrfConstructTurnCase {
    const char* name;
    V3 P, Q; // the profile, a line, or the ends of an arc through M
    bool arc;
    V3 M;
    V3 A, U; // the axis
    int swap;
};

const SrfConstructTurnCase kSrfConstructTurns[] = {
    {"line, profile along u", {2, 1, 1}, {4, 1, 3}, false, {}, {1, 1, 1}, {0, 0, 3}, 0},
    {"line, turn along u", {2, 1, 1}, {4, 1, 3}, false, {}, {1, 1, 1}, {0, 0, 3}, 1},
    {"arc, profile along u",
     {4, 0, 0},
     {3, 0, 1},
     true,
     {3.7071067811865475, 0, 0.7071067811865475},
     {0, 0, 0},
     {0, 0.2, 1},
     0},
    {"arc, turn along u",
     {4, 0, 0},
     {3, 0, 1},
     true,
     {3.7071067811865475, 0, 0.7071067811865475},
     {0, 0, 0},
     {0, 0.2, 1},
     1},
};

AG_SPLINE* srfConstructTurnProfile(const SrfConstructTurnCase& c) {
    if (!c.arc)
        return srfConstructLine(c.P, c.Q);
    int st = 0;
    return ag_spline_arc_3pt(c.P.data(), c.M.data(), c.Q.data(), 3, &st);
}

// What an exact full turn must hold, made from a circle of the kernel's
// own made for this turn alone: the net, and the turn's knots up to the
// scale the revolve gives them.
struct SrfConstructTurnRef {
    std::vector<std::vector<double>> net; // rows along the profile
    std::vector<double> profileKnots, turnKnots;
    int profileForm = 0, turnForm = 0;
};

SrfConstructTurnRef srfConstructTurnRef(const SrfConstructTurnCase& c) {
    SrfConstructTurnRef r;
    AG_SPLINE* prof = srfConstructTurnProfile(c);
    const double P1[2] = {1, 0}, Pa[2] = {0, 1}, Pb[2] = {0, -1};
    int st = 0;
    AG_SPLINE* circle = c.swap != 0 ? ag_spline_circle_3pt(P1, Pb, Pa, 2, &st)
                                    : ag_spline_circle_3pt(P1, Pa, Pb, 2, &st);
    AG_REVOLVE_AXIS axis{};
    ag_v_copy(c.A.data(), axis.A, 3);
    ag_v_copy(c.U.data(), axis.U, 3);
    ag_v_normalize(axis.U, 3);
    AG_SURFACE* s = ag_srf_from_crv_pair(prof, circle, ag_srf_revolve_eval, &axis);
    EXPECT_NE(s, nullptr);
    if (s != nullptr) {
        r.net = srfConstructNet(s);
        r.profileKnots = srfConstructKnots(s, true);
        r.turnKnots = srfConstructKnots(s, false);
        r.profileForm = s->formu;
        r.turnForm = s->formv;
    }
    ag_srf_free(&s);
    ag_spline_free(&circle);
    ag_spline_free(&prof);
    return r;
}

// got against the reference: the same net bit for bit (exchanged when the
// turn runs along u), the profile's knots bit for bit, and the turn's
// knots as many, repeated where the circle's are, at one scale.
void srfConstructExpectTurn(AG_SURFACE* got, const SrfConstructTurnCase& c,
                            const SrfConstructTurnRef& ref) {
    ASSERT_NE(got, nullptr);
    const std::vector<std::vector<double>> net = srfConstructNet(got);
    ASSERT_EQ(net.size(), ref.net.size());
    const std::vector<double> pk = srfConstructKnots(got, c.swap == 0),
                              tk = srfConstructKnots(got, c.swap != 0);
    EXPECT_EQ(pk, ref.profileKnots);
    EXPECT_EQ(c.swap == 0 ? got->formu : got->formv, ref.profileForm);
    EXPECT_EQ(c.swap == 0 ? got->formv : got->formu, ref.turnForm);
    ASSERT_EQ(tk.size(), ref.turnKnots.size());
    const double scale = (tk.back() - tk.front()) / (ref.turnKnots.back() - ref.turnKnots.front());
    for (size_t k = 0; k < tk.size(); ++k) {
        EXPECT_NEAR(tk[k] - tk.front(), scale * (ref.turnKnots[k] - ref.turnKnots.front()),
                    1e-12 * std::fabs(tk.back()))
            << "turn knot " << k;
        if (k > 0) {
            EXPECT_EQ(tk[k] == tk[k - 1], ref.turnKnots[k] == ref.turnKnots[k - 1])
                << "turn knot " << k;
        }
    }
    // The reference's rows run along the profile, one per turn control
    // point; a surface whose u is the turn has them as its columns.
    size_t nProfile = 0;
    for (AG_SNODE* n = got->node0; n != nullptr && n->Pw != nullptr;
         n = c.swap == 0 ? n->unext : n->vnext)
        ++nProfile;
    ASSERT_GT(nProfile, 0u);
    const size_t nTurn = net.size() / nProfile;
    ASSERT_EQ(nTurn * nProfile, net.size());
    for (size_t j = 0; j < nTurn; ++j)
        for (size_t i = 0; i < nProfile; ++i) {
            const size_t at = c.swap == 0 ? j * nProfile + i : i * nTurn + j;
            EXPECT_EQ(net[at], ref.net[j * nProfile + i]) << "control point " << i << ", " << j;
        }
}

} // namespace

// An exact full turn holds the net of the kernel's unit circle swept by
// the profile, in either sense, every time it is asked for, on any thread
// (the circle is made once for each and lent to every later turn).
TEST(agSrfConstruct, ExactTurnsHoldTheKernelsCircleEveryTimeOnEveryThread) {
    for (const SrfConstructTurnCase& c : kSrfConstructTurns) {
        SCOPED_TRACE(c.name);
        const SrfConstructTurnRef ref = srfConstructTurnRef(c);
        AG_SPLINE* prof = srfConstructTurnProfile(c);
        ASSERT_NE(prof, nullptr);
        auto turn = [&] {
            int st = -1;
            AG_SURFACE* s = ag_srf_revolve(prof, c.A.data(), c.U.data(), c.swap, 0.0, &st);
            EXPECT_EQ(st, 0);
            return s;
        };
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            AG_SURFACE* s = turn();
            srfConstructExpectTurn(s, c, ref);
            ag_srf_free(&s);
        }
        // A turn within the tolerance between them, and the exact turn in
        // the other sense, leave the exact one as it was.
        int st = -1;
        AG_SURFACE* approx = ag_srf_revolve(prof, c.A.data(), c.U.data(), c.swap, 1e-3, &st);
        EXPECT_NE(approx, nullptr);
        ag_srf_free(&approx);
        AG_SURFACE* other = ag_srf_revolve(prof, c.A.data(), c.U.data(), 1 - c.swap, 0.0, &st);
        EXPECT_NE(other, nullptr);
        ag_srf_free(&other);
        AG_SURFACE* again = turn();
        srfConstructExpectTurn(again, c, ref);
        ag_srf_free(&again);
        // A thread of its own makes its circle anew, first thing.
        AG_SURFACE* fromThread = nullptr;
        std::thread([&] { fromThread = turn(); }).join();
        srfConstructExpectTurn(fromThread, c, ref);
        ag_srf_free(&fromThread);
        // Under other tolerances the turn is the one made under them.
        {
            const double savedPt = AG_TOL_PT;
            ag_tol_derive_point(0.01);
            const SrfConstructTurnRef coarse = srfConstructTurnRef(c);
            AG_SURFACE* s = turn();
            srfConstructExpectTurn(s, c, coarse);
            ag_srf_free(&s);
            ag_tol_derive_point(savedPt);
        }
        AG_SURFACE* back = turn();
        srfConstructExpectTurn(back, c, ref);
        ag_srf_free(&back);
        ag_spline_free(&prof);
    }
}

// A turn whose n-th allocation fails, each n in turn, on a thread that has
// not made its circle yet and on one that has: no surface or the whole
// one, and nothing left allocated once it is freed; the circle the thread
// keeps is never given to the allocation hooks.
TEST(agSrfConstruct, ExactTurnsFailingAnAllocationLeaveNothingBehind) {
    const SrfConstructTurnCase& c = kSrfConstructTurns[2];
    const SrfConstructTurnRef ref = srfConstructTurnRef(c);
    for (const bool warm : {false, true}) {
        SCOPED_TRACE(warm ? "circle made" : "first turn of the thread");
        bool finished = false;
        for (long n = 1; n < 400 && !finished; ++n) {
            SCOPED_TRACE(n);
            std::thread([&] {
                AG_SPLINE* prof = srfConstructTurnProfile(c);
                ASSERT_NE(prof, nullptr);
                int st = -1;
                if (warm) {
                    AG_SURFACE* first =
                        ag_srf_revolve(prof, c.A.data(), c.U.data(), c.swap, 0.0, &st);
                    ASSERT_NE(first, nullptr);
                    ag_srf_free(&first);
                }
                {
                    agalgtest::AllocCounter counter;
                    counter.failAt(n);
                    AG_SURFACE* s = ag_srf_revolve(prof, c.A.data(), c.U.data(), c.swap, 0.0, &st);
                    if (s != nullptr) {
                        finished = counter.calls() < n;
                        if (finished)
                            srfConstructExpectTurn(s, c, ref);
                        ag_srf_free(&s);
                    }
                    EXPECT_EQ(counter.live(), 0);
                    EXPECT_EQ(counter.sizeMismatches(), 0);
                }
                // The thread's next turn is whole.
                AG_SURFACE* after = ag_srf_revolve(prof, c.A.data(), c.U.data(), c.swap, 0.0, &st);
                srfConstructExpectTurn(after, c, ref);
                ag_srf_free(&after);
                ag_spline_free(&prof);
            }).join();
        }
        EXPECT_TRUE(finished) << "the turn needs fewer than 400 allocations";
    }
}

TEST(agSrfConstruct, CarelessPrimitiveInputIsRefused) {
    int status = -1;
    const double C[3] = {0, 0, 0}, Z[3] = {0, 0, 1}, zero[3] = {0, 0, 0};
    EXPECT_EQ(ag_srf_sphere(C, 1e-20, &status), nullptr);
    EXPECT_EQ(status, 1);
    // Coinciding axis points, whether the radii agree or not.
    EXPECT_EQ(ag_srf_cone_cyl(C, C, 1.0, 2.0, &status), nullptr);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(ag_srf_cone_cyl(C, C, 1.0, 1.0, &status), nullptr);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(ag_srf_cone_cyl(C, Z, 0.0, 0.0, &status), nullptr);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(ag_srf_cone_cyl(C, Z, -1.0, 1.0, &status), nullptr);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(ag_srf_torus(C, Z, 0.0, 1.0, &status), nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ag_srf_torus(C, zero, 2.0, 1.0, &status), nullptr);
    EXPECT_EQ(status, 2);
    const double nan3[3] = {std::nan(""), 0, 0};
    EXPECT_EQ(ag_srf_cylinder(nan3, Z, 1.0, &status), nullptr);
    EXPECT_EQ(ag_srf_sphere(nan3, 1.0, &status), nullptr);
}

// Skinning through circles of one cone holds every section as an iso
// curve; with end code 3 the cross curves leave and arrive with zero
// derivative.
TEST(agSrfConstruct, SkinningThroughConeSections) {
    std::vector<AG_SPLINE*> circles;
    for (int k = 1; k <= 4; ++k) {
        double C[3] = {0, 0, static_cast<double>(k)}, N[3] = {0, 0, 1};
        int st = 0;
        AG_SPLINE* c = ag_spline_circle(C, 0.5 * k, N, 3, &st);
        ASSERT_NE(c, nullptr);
        if (!circles.empty())
            ag_spline_reparam(c, *circles[0]->node0->t, *circles[0]->noden->t);
        circles.push_back(c);
    }
    for (size_t k = 0; k < circles.size(); ++k) {
        circles[k]->next = k + 1 < circles.size() ? circles[k + 1] : nullptr;
        circles[k]->prev = k > 0 ? circles[k - 1] : nullptr;
    }
    for (int code : {1, 3}) {
        int status = -1;
        AG_SURFACE* s =
            ag_srf_skin_curves(4, circles[0], 1e-6, nullptr, nullptr, code, code, 0, &status);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(s->mv, 3);
        double u[2], v[2];
        ag_srf_domain(s, u, v);
        // The sections sit at the shared cross knots.
        std::vector<double> vk;
        for (AG_SNODE* nd = s->node0; nd != nullptr; nd = nd->vnext)
            if (vk.empty() || *nd->v > vk.back())
                vk.push_back(*nd->v);
        ASSERT_EQ(vk.size(), 4u);
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i <= 24; ++i) {
                const double t = u[0] + (u[1] - u[0]) * i / 24;
                V3 C{};
                ag_eval_point(t, circles[static_cast<size_t>(k)], C.data());
                const V3 P = srfConstructAt(s, t, vk[static_cast<size_t>(k)]);
                EXPECT_LT(srfConstructLen(P[0] - C[0], P[1] - C[1], P[2] - C[2]), 1e-9) << k;
            }
        if (code == 3)
            for (double vv : {v[0], v[1]})
                for (int i = 0; i <= 8; ++i) {
                    V3 P{}, Su{}, Sv{};
                    ag_srf_point_deriv(u[0] + (u[1] - u[0]) * i / 8, vv, s, P.data(), Su.data(),
                                       Sv.data());
                    EXPECT_LT(srfConstructLen(Sv[0], Sv[1], Sv[2]), 1e-9);
                }
        ag_srf_free(&s);
    }
    int status = -1;
    EXPECT_EQ(ag_srf_skin_curves(1, circles[0], 0, nullptr, nullptr, 1, 1, 0, &status), nullptr);
    EXPECT_EQ(status, 1);
    for (AG_SPLINE* c : circles) {
        c->next = c;
        c->prev = c;
    }
    for (AG_SPLINE*& c : circles)
        ag_spline_free(&c);
}

// The skin's working splines come from blocks while blocks are used: the
// surface is the same bit for bit as when every record is its own, with
// two to five sections (one-span cross curves keep their records), each
// end code and both spacings, and no block outlives the call.
TEST(agSrfConstruct, SkinsFromWorkingBlocksMatchSkinsFromRecords) {
    std::vector<AG_SPLINE*> circles;
    for (int k = 1; k <= 5; ++k) {
        double C[3] = {0.1 * k, 0, static_cast<double>(k)}, N[3] = {0, 0.05 * k, 1};
        int st = 0;
        AG_SPLINE* c = ag_spline_circle(C, 0.5 * k + 0.1 * k * k, N, 3, &st);
        ASSERT_NE(c, nullptr);
        if (!circles.empty())
            ag_spline_reparam(c, *circles[0]->node0->t, *circles[0]->noden->t);
        circles.push_back(c);
    }
    for (size_t k = 0; k < circles.size(); ++k) {
        circles[k]->next = k + 1 < circles.size() ? circles[k + 1] : nullptr;
        circles[k]->prev = k > 0 ? circles[k - 1] : nullptr;
    }
    auto net = [](AG_SURFACE* s) {
        std::vector<double> out;
        for (AG_SNODE* r = s->node0; r != nullptr; r = r->vnext)
            for (AG_SNODE* nd = r; nd != nullptr; nd = nd->unext) {
                out.insert(out.end(), nd->Pw, nd->Pw + 3);
                out.push_back(*nd->u);
                out.push_back(*nd->v);
            }
        return out;
    };
    for (int a = 2; a <= 5; ++a)
        for (int code : {1, 2, 3})
            for (int uniform : {0, 1}) {
                if (code == 2 && a < 4)
                    continue;
                SCOPED_TRACE(testing::Message() << a << " sections, code " << code
                                                << (uniform != 0 ? ", uniform" : ""));
                const long before = agPrivate::splineBlockCount();
                int status = -1, plainStatus = -1;
                AG_SURFACE* s = ag_srf_skin_curves(a, circles[0], 1e-6, nullptr, nullptr, code,
                                                   code, uniform, &status);
                const bool was = agPrivate::splineBlocksEnable(false);
                AG_SURFACE* plain = ag_srf_skin_curves(a, circles[0], 1e-6, nullptr, nullptr, code,
                                                       code, uniform, &plainStatus);
                agPrivate::splineBlocksEnable(was);
                ASSERT_NE(s, nullptr);
                ASSERT_NE(plain, nullptr);
                EXPECT_EQ(status, plainStatus);
                EXPECT_EQ(net(s), net(plain));
                ag_srf_free(&s);
                ag_srf_free(&plain);
                EXPECT_EQ(agPrivate::splineBlockCount(), before);
            }
    for (AG_SPLINE* c : circles) {
        c->next = c;
        c->prev = c;
    }
    for (AG_SPLINE*& c : circles)
        ag_spline_free(&c);
}

// Zones lie on their sphere and torus and span the asked angles; the
// quartic seam circle turns a line into the same cone as the exact turn.
TEST(agSrfConstruct, ZonesAndQuarticTurns) {
    int status = -1;
    const double C[3] = {1, 2, 3}, Ax[3] = {0, 0, 2}, P[3] = {5, 2, 3};
    AG_SURFACE* zone = ag_srf_sphere_zone(C, 2.0, Ax, P, 0.5, 2.0, 1.5, 0.0, &status);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(zone->stype, 4);
    double lo = 1e9, hi = -1e9;
    const double worst = srfConstructWorst(zone, 30, [&](const V3& X) {
        lo = std::min(lo, X[2] - C[2]);
        hi = std::max(hi, X[2] - C[2]);
        return srfConstructLen(X[0] - C[0], X[1] - C[1], X[2] - C[2]) - 2.0;
    });
    EXPECT_LT(worst, 1e-12);
    // Polar angles 0.5 .. 2.0 from the axis: heights 2 cos 2 .. 2 cos 0.5.
    EXPECT_NEAR(lo, 2 * std::cos(2.0), 1e-9);
    EXPECT_NEAR(hi, 2 * std::cos(0.5), 1e-9);
    ag_srf_free(&zone);

    AG_SURFACE* tz = ag_srf_torus_zone(C, Ax, 3.0, 1.0, P, 0.0, 2.0, -1.0, 1.0, &status);
    ASSERT_NE(tz, nullptr);
    EXPECT_EQ(tz->stype, 5);
    EXPECT_LT(srfConstructWorst(tz, 30,
                       [&](const V3& X) {
                           const double rho = std::hypot(X[0] - C[0], X[1] - C[1]);
                           return std::hypot(rho - 3.0, X[2] - C[2]) - 1.0;
                       }),
              1e-12);
    ag_srf_free(&tz);
    EXPECT_EQ(ag_srf_torus_zone(C, Ax, 3.0, 1.0, C, 0.0, 2.0, -1.0, 1.0, &status), nullptr);
    EXPECT_EQ(status, 3);

    const double A[3] = {0, 0, 0}, U[3] = {0, 0, 1};
    AG_SPLINE* line = srfConstructLine({1, 0, 0}, {3, 0, 2});
    AG_SURFACE* q = ag_srf_revolve_seam(line, A, U, 0.3, 1, &status);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->stype, 6);
    EXPECT_LT(srfConstructWorst(q, 30, [](const V3& X) { return std::hypot(X[0], X[1]) - (1 + X[2]); }),
              1e-12);
    ag_srf_free(&q);
    ag_spline_free(&line);
}

namespace {

// A partial turn asked of the revolution: its angles in degrees.
struct SrfConstructTurn {
    double start, end;
    int swap;
    double tol;
};

} // namespace

// A partial turn covers exactly the angles asked, turning right-handed
// about the axis from the profile: every point of the turn's iso lines is
// the closed-form circle point F + cos(a) R + sin(a) (U x R) for an angle
// a between start and end, the angles met leave no gap, the turn's ends
// are the circle points at start and end, and the normal points away from
// the axis as the full turn's does.
TEST(agSrfConstruct, PartialTurnsCoverTheirAnglesAboutTheAxis) {
    const SrfConstructTurn turns[] = {
        {0, 90, 0, 0},     {0, 90, 1, 0},     {-30, 120, 0, 0},   {-30, 120, 1, 0},
        {-150, -20, 0, 0}, {-150, -20, 1, 0}, {45, 300, 0, 0},    {45, 300, 1, 0},
        {-200, 10, 1, 0},  {170, 190, 0, 0},  {0, 360, 0, 0},     {-90, 270, 1, 0},
        {-30, 120, 1, 1e-6}, {20, 250, 0, 1e-6},
    };
    // A tilted axis and a profile leaning towards it (a cone zone).
    const V3 A = {1, -2, 0.5};
    const V3 U = {1.0 / 3, 2.0 / 3, 2.0 / 3};
    // R0, W0: unit vectors at right angles to U; the profile starts on R0.
    const V3 R0 = {2.0 / 3, 1.0 / 3, -2.0 / 3};
    const V3 W0 = {U[1] * R0[2] - U[2] * R0[1], U[2] * R0[0] - U[0] * R0[2],
                   U[0] * R0[1] - U[1] * R0[0]};
    auto along = [&](double h, double r) {
        return V3{A[0] + h * U[0] + r * R0[0], A[1] + h * U[1] + r * R0[1],
                  A[2] + h * U[2] + r * R0[2]};
    };
    AG_SPLINE* line = srfConstructLine(along(-0.5, 1.5), along(1.5, 0.5));
    auto dot = [](const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    for (const SrfConstructTurn& t : turns) {
        SCOPED_TRACE(::testing::Message() << t.start << " .. " << t.end << " swap " << t.swap
                                          << " tol " << t.tol);
        const double s = t.start * kSrfConstructPi / 180, e = t.end * kSrfConstructPi / 180;
        int status = -1;
        AG_SURFACE* srf = ag_srf_revolve_angles(line, A.data(), U.data(), s, e, t.swap, t.tol,
                                                &status);
        ASSERT_NE(srf, nullptr);
        EXPECT_EQ(status, 0);
        const SrfConstructDomain d = srfConstructDomainOf(srf);
        const double* turn = t.swap != 0 ? d.u : d.v;
        const double* prof = t.swap != 0 ? d.v : d.u;
        auto at = [&](double tt, double pp) {
            return t.swap != 0 ? srfConstructAt(srf, tt, pp) : srfConstructAt(srf, pp, tt);
        };
        // The closed-form point of the profile point P turned by angle a.
        auto closed = [&](const V3& P, double a) {
            V3 q{P[0] - A[0], P[1] - A[1], P[2] - A[2]};
            const double h = dot(q, U), r = std::hypot(dot(q, R0), dot(q, W0));
            V3 X{};
            for (int i = 0; i < 3; ++i)
                X[i] = A[i] + h * U[i] + r * (std::cos(a) * R0[i] + std::sin(a) * W0[i]);
            return X;
        };
        const double slack = t.tol > 0 ? 2 * t.tol : 1e-12;
        const int n = 720;
        for (double f : {0.0, 0.37, 1.0}) {
            const double pp = prof[0] + f * (prof[1] - prof[0]);
            std::vector<double> met;
            double worst = 0;
            int outside = 0;
            for (int k = 0; k <= n; ++k) {
                const V3 X = at(turn[0] + (turn[1] - turn[0]) * k / n, pp);
                const V3 q{X[0] - A[0], X[1] - A[1], X[2] - A[2]};
                double a = std::atan2(dot(q, W0), dot(q, R0));
                // The angle within [start, start + 2 pi).
                a = s + std::fmod(std::fmod(a - s, 2 * kSrfConstructPi) + 2 * kSrfConstructPi,
                                  2 * kSrfConstructPi);
                if (a > e && a - e < 1e-9)
                    a = e;
                if (a > e + 1e-9)
                    ++outside;
                const V3 C = closed(X, a);
                worst = std::max(worst, std::hypot(X[0] - C[0], X[1] - C[1], X[2] - C[2]));
                met.push_back(a);
            }
            EXPECT_LE(worst, slack);
            EXPECT_EQ(outside, 0) << "samples turned outside the angles asked";
            met.push_back(s);
            met.push_back(e);
            std::sort(met.begin(), met.end());
            double gap = 0;
            for (size_t k = 1; k < met.size(); ++k)
                gap = std::max(gap, met[k] - met[k - 1]);
            EXPECT_LT(gap, 0.05) << "the turn leaves angles uncovered";
            // The turn's ends: with swap set the turn runs from start to
            // end, without it from end to start (the full turn's sense).
            const V3 P = at(turn[0], pp), Q = at(turn[1], pp);
            const V3 Ps = closed(P, t.swap != 0 ? s : e), Qe = closed(P, t.swap != 0 ? e : s);
            EXPECT_LE(std::hypot(P[0] - Ps[0], P[1] - Ps[1], P[2] - Ps[2]), slack);
            EXPECT_LE(std::hypot(Q[0] - Qe[0], Q[1] - Qe[1], Q[2] - Qe[2]), slack);
        }
        // Outward normal at the middle of the domain, by differences.
        const double um = 0.5 * (d.u[0] + d.u[1]), vm = 0.5 * (d.v[0] + d.v[1]);
        const double du = 1e-6 * (d.u[1] - d.u[0]), dv = 1e-6 * (d.v[1] - d.v[0]);
        const V3 M = srfConstructAt(srf, um, vm), Mu = srfConstructAt(srf, um + du, vm),
                 Mv = srfConstructAt(srf, um, vm + dv);
        const V3 a{Mu[0] - M[0], Mu[1] - M[1], Mu[2] - M[2]};
        const V3 b{Mv[0] - M[0], Mv[1] - M[1], Mv[2] - M[2]};
        const V3 N{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        V3 out{M[0] - A[0], M[1] - A[1], M[2] - A[2]};
        const double h = dot(out, U);
        for (int i = 0; i < 3; ++i)
            out[i] -= h * U[i];
        EXPECT_GT(dot(N, out), 0) << "the normal points at the axis";
        ag_srf_free(&srf);
    }
    ag_spline_free(&line);
}
