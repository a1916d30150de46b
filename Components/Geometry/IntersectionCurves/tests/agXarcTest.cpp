#include "Components/Geometry/IntersectionCurves/agXarc.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPointInPlane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

// A surface evaluation request with its own storage.
struct Req {
    double uv[2] = {0, 0}, P[3] = {}, Su[3] = {}, Sv[3] = {}, N[3] = {};
    AG_DERIV_NODE grid[3] = {};
    AG_SRF_EVAL_REQ r{};
    explicit Req(AG_SURFACE* s) {
        ag_deriv_grid1_init(&grid[0], &grid[1], &grid[2], P, Su, Sv);
        ag_srf_eval_req_init(s, uv, P, Su, Sv, N, grid, nullptr, &r);
    }
};

// One traced point of the intersection: 3-D point and tangent, (u, v) and
// (du, dv) on both surfaces.
struct Traced {
    double P[3], T[3], uvA[2], uvB[2], duvA[2], duvB[2];
};

// Cylinder A: radius 2 about z for z in [0, 3]. Cylinder B: radius 1.5
// about x for x in [0, 3] (the revolved profile with x and z exchanged).
struct Steinmetz {
    AG_SURFACE* A = agshapes::revolve(agshapes::line(2, 0, 2, 3), 0, false);
    AG_SURFACE* B = agshapes::revolve(agshapes::line(1.5, 0, 1.5, 3), 0, false);
    Steinmetz() {
        for (AG_SNODE* row = B->node0; row != nullptr; row = row->vnext)
            for (AG_SNODE* n = row; n != nullptr; n = n->unext)
                std::swap(n->Pw[0], n->Pw[2]);
        ag_box_reset(B);
    }
    ~Steinmetz() {
        ag_free(&A);
        ag_free(&B);
    }
    // The point of the branch x > 0, z > 0 with the given y, from a rough
    // start: u of the quarter arcs runs about one per quarter turn.
    bool trace(double y, Traced& out, Req& a, Req& b) {
        const double x = std::sqrt(4 - y * y), z = std::sqrt(2.25 - y * y);
        a.uv[0] = std::atan2(y, x) / (M_PI / 2);
        if (a.uv[0] < 0)
            a.uv[0] += 4;
        a.uv[1] = z / 3;
        b.uv[0] = std::atan2(y, z) / (M_PI / 2);
        if (b.uv[0] < 0)
            b.uv[0] += 4;
        b.uv[1] = x / 3;
        const double M[3] = {0, y, 0}, D[3] = {0, 1, 0};
        if (ag_ssx_point_in_plane(&a.r, &b.r, M, D, out.P, 1e-12) <= 0)
            return false;
        // The traced direction, as the shoulder search makes it.
        ag_v_unit_cross(b.N, a.N, out.T);
        int st = 0;
        ag_dir_to_uv(out.T, a.Su, a.Sv, out.duvA, &st);
        ag_dir_to_uv(out.T, b.Su, b.Sv, out.duvB, &st);
        for (int i = 0; i < 2; ++i) {
            out.uvA[i] = a.uv[i];
            out.uvB[i] = b.uv[i];
        }
        return st == 0;
    }
};

} // namespace

TEST(IntersectionArcs, PointInPlaneOnTwoCylinders) {
    Steinmetz s;
    Req a(s.A), b(s.B);
    Traced p{};
    ASSERT_TRUE(s.trace(0.4, p, a, b));
    EXPECT_NEAR(p.P[1], 0.4, 1e-12);
    EXPECT_NEAR(std::hypot(p.P[0], p.P[1]), 2, 1e-12);
    EXPECT_NEAR(std::hypot(p.P[1], p.P[2]), 1.5, 1e-12);
    // The plane y = 1.6 misses cylinder B: no point, requests as they were.
    a.uv[0] = 0.2;
    a.uv[1] = 0.3;
    const double M[3] = {0, 1.6, 0}, D[3] = {0, 1, 0};
    double P[3];
    EXPECT_EQ(ag_ssx_point_in_plane(&a.r, &b.r, M, D, P, 1e-12), 0);
    EXPECT_EQ(a.uv[0], 0.2);
    EXPECT_EQ(ag_ssx_point_in_plane(&a.r, &b.r, M, D, P, 0.0), -1);
}

TEST(IntersectionArcs, ArcsOfACurveOnTwoCylindersStayOnBoth) {
    Steinmetz s;
    Req a(s.A), b(s.B);
    Traced p0{}, p2{}, p4{};
    ASSERT_TRUE(s.trace(-1.2, p0, a, b));
    ASSERT_TRUE(s.trace(0.1, p2, a, b));
    ASSERT_TRUE(s.trace(1.3, p4, a, b));
    // Travel the way the traced tangents point.
    if (p0.T[1] < 0)
        std::swap(p0, p4);
    const double tol = 1e-4;
    double Pm[3], Tm[3], uvmA[2], duvmA[2], uvmB[2], duvmB[2], t0 = 0, tm = 0, t2 = 0;
    AG_XARC_REQ req{};
    ag_arc_req_set(p0.P, Pm, p2.P, p0.T, Tm, p2.T, &t0, &tm, &t2, &req.arc);
    req.uv0A = p0.uvA;
    req.uv0B = p0.uvB;
    req.duv0A = p0.duvA;
    req.duv0B = p0.duvB;
    req.uv2A = p2.uvA;
    req.uv2B = p2.uvB;
    req.duv2A = p2.duvA;
    req.duv2B = p2.duvB;
    ag_xarc_req_set_mid(Pm, Tm, uvmA, duvmA, uvmB, duvmB, &t0, &tm, &t2, &req);
    int status = 0;
    AG_SPLINE* bs = ag_xarc_first(&a.r, &b.r, &req, tol, &status);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(std::hypot(Pm[0], Pm[1]), 2, 1e-9);
    EXPECT_NEAR(std::hypot(Pm[1], Pm[2]), 1.5, 1e-9);
    EXPECT_DOUBLE_EQ(t2, ag_v_dist(p0.P, Pm, 3) + ag_v_dist(Pm, p2.P, 3));
    bs->node = bs->node0;
    EXPECT_EQ(ag_xarc_check(0, bs, &a.r, &b.r, tol, &req, &status), 1);
    EXPECT_EQ(status, 0);
    const int firstSpans = bs->n;
    EXPECT_GT(firstSpans, 1); // not a conic: it had to split

    // The next piece appended after the last knot, then checked.
    const double end = *bs->noden->t;
    double Pm2[3], Tm2[3], uvmA2[2], duvmA2[2], uvmB2[2], duvmB2[2], s0 = 0, sm = 0, s2 = 0;
    AG_XARC_REQ next{};
    ag_arc_req_set(p2.P, Pm2, p4.P, p2.T, Tm2, p4.T, &s0, &sm, &s2, &next.arc);
    next.uv0A = p2.uvA;
    next.uv0B = p2.uvB;
    next.duv0A = p2.duvA;
    next.duv0B = p2.duvB;
    next.uv2A = p4.uvA;
    next.uv2B = p4.uvB;
    next.duv2A = p4.duvA;
    next.duv2B = p4.duvB;
    ag_xarc_req_set_mid(Pm2, Tm2, uvmA2, duvmA2, uvmB2, duvmB2, &s0, &sm, &s2, &next);
    ASSERT_EQ(ag_xarc_append(bs, &a.r, &b.r, &next, tol, &status), 1);
    EXPECT_EQ(bs->n, firstSpans + 3);
    EXPECT_DOUBLE_EQ(s0, end);
    EXPECT_DOUBLE_EQ(*bs->noden->t, s2);
    AG_CNODE* nd = bs->node0;
    while (nd->next != nullptr && *nd->next->t <= end)
        nd = nd->next;
    bs->node = nd;
    EXPECT_EQ(ag_xarc_check(0, bs, &a.r, &b.r, tol, &next, &status), 1);
    EXPECT_EQ(ag_check(bs), 0);

    // Every arc on both cylinders within the tolerance, passing through the
    // traced points.
    for (AG_CNODE* q = bs->node0; q != bs->noden; q = q->next) {
        const double u0 = *q->t, u1 = *q->next->t;
        if (!(u1 > u0))
            continue;
        for (int k = 0; k <= 200; ++k) {
            double X[3];
            ag_eval_point(u0 + (u1 - u0) * k / 200, bs, X);
            EXPECT_NEAR(std::hypot(X[0], X[1]), 2, tol);
            EXPECT_NEAR(std::hypot(X[1], X[2]), 1.5, tol);
        }
    }
    double X[3];
    ag_eval_point(end, bs, X);
    EXPECT_NEAR(ag_v_dist(X, p2.P, 3), 0, 1e-12);
    ag_eval_point(*bs->noden->t, bs, X);
    EXPECT_NEAR(ag_v_dist(X, p4.P, 3), 0, 1e-12);

    // Past the depth limit nothing is refined.
    bs->node = bs->node0;
    EXPECT_EQ(ag_xarc_check(17, bs, &a.r, &b.r, tol, &req, &status), 0);
    ag_spline_destroy(&bs);
}

TEST(IntersectionArcs, StraightnessOfIntersectionRequests) {
    double P0[3] = {0, 0, 0}, Pm[3] = {1, 0, 0}, P2[3] = {2, 0, 0}, T[3] = {1, 0, 0};
    double t0 = 0, tm = 0, t2 = 0;
    AG_XARC_REQ req{};
    ag_arc_req_set(P0, Pm, P2, T, T, T, &t0, &tm, &t2, &req.arc);
    EXPECT_EQ(ag_xarc_is_straight(&req, 1e-6), 1);
    EXPECT_EQ(ag_xarc_kind(2, 1, &req, 1e-6), 1);
    ag_xarc_req_chord_params(&req);
    EXPECT_EQ(t2, 2);
    EXPECT_EQ(tm, 1);
    // A shoulder behind the start along T0 is not straight.
    Pm[0] = -0.5;
    EXPECT_EQ(ag_xarc_is_straight(&req, 1e-6), 0);
    EXPECT_EQ(ag_xarc_kind(2, 1, &req, 1e-6), 3);
    EXPECT_EQ(ag_xarc_kind(2, 0, &req, 1e-6), 0);
}
