#include "Components/Geometry/IntersectionCurves/agXpiece.h"

#include "Components/Geometry/IntersectionCurves/agArcCubic.h"
#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPointInPlane.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// A surface evaluation request with its own storage.
struct XpieceReq {
    double uv[2] = {0, 0}, P[3] = {}, Su[3] = {}, Sv[3] = {}, N[3] = {};
    AG_DERIV_NODE grid[3] = {};
    AG_SRF_EVAL_REQ r{};
    explicit XpieceReq(AG_SURFACE* s) {
        ag_deriv_grid1_init(&grid[0], &grid[1], &grid[2], P, Su, Sv);
        ag_srf_eval_req_init(s, uv, P, Su, Sv, N, grid, nullptr, &r);
    }
};

// The unit sphere and the plane z = 0.5: their circle of radius sqrt 0.75.
struct XpieceCircle {
    agsweeptest::Rigid lift;
    AG_SURFACE* A;
    AG_SURFACE* B;
    const double r = std::sqrt(0.75);
    XpieceCircle() {
        lift.t[2] = 0.5;
        A = agsweeptest::sphere(1.0, agsweeptest::Rigid{});
        B = agsweeptest::rectangle(-2, 2, -2, 2, lift);
    }
    ~XpieceCircle() {
        agsweeptest::freeSrf(A);
        agsweeptest::freeSrf(B);
    }
    // The traced point of the circle at angle a: point, direction
    // unit(nB x nA), (u, v) and (du, dv) on both surfaces.
    void at(double a, AG_SSX_POINT* p) const {
        std::memset(p, 0, sizeof(AG_SSX_POINT));
        p->next = p->prev = p;
        const double P[3] = {r * std::cos(a), r * std::sin(a), 0.5};
        ag_v_copy(P, p->V, 3);
        double nA[3], nB[3], Q[3], Su[3], Sv[3];
        int err = 0;
        p->sideA.pV[0] = p->sideA.pV[1] = 0.5;
        p->sideB.pV[0] = p->sideB.pV[1] = 0.5;
        ag_srf_closest_uv(A, P, p->sideA.pV, &err);
        ag_srf_closest_uv(B, P, p->sideB.pV, &err);
        ag_srf_point_unit_normal(p->sideA.pV[0], p->sideA.pV[1], A, Q, nA);
        ag_srf_point_unit_normal(p->sideB.pV[0], p->sideB.pV[1], B, Q, nB);
        ag_v_cross(nB, nA, p->dV);
        ag_v_normalize(p->dV, 3);
        int st = 0;
        ag_srf_point_deriv(p->sideA.pV[0], p->sideA.pV[1], A, Q, Su, Sv);
        ag_dir_to_uv(p->dV, Su, Sv, p->sideA.dpV, &st);
        ag_srf_point_deriv(p->sideB.pV[0], p->sideB.pV[1], B, Q, Su, Sv);
        ag_dir_to_uv(p->dV, Su, Sv, p->sideB.dpV, &st);
    }
};

// Mid storage of a piece request.
struct XpieceMid {
    double Pm[3] = {}, Tm[3] = {}, uvmA[2] = {}, duvmA[2] = {}, uvmB[2] = {}, duvmB[2] = {};
    double t0 = 0, tm = 0, t2 = 2;
    void aim(AG_XPIECE_REQ* req) {
        ag_xpiece_req_set_mid_params(Pm, Tm, uvmA, duvmA, uvmB, duvmB, &t0, &tm, &t2, req);
    }
};

// The point of S at uv.
void xpiecePoint(AG_SURFACE* S, const double* uv, double* P) {
    ag_srf_point(uv[0], uv[1], S, P);
}

} // namespace

TEST(agXpiece, MidPointOfACircleArcOnBothSurfaces) {
    XpieceCircle c;
    AG_SSX_POINT p0, p2;
    const double a0 = 0.3, a2 = 1.1, am = 0.7;
    c.at(a0, &p0);
    c.at(a2, &p2);
    AG_XPIECE_REQ req{};
    XpieceMid mid;
    ag_xpiece_req_set_ends(&p0, &p2, &req);
    mid.aim(&req);
    double X0[3], X2[3], M[3], D[3];
    const int code =
        ag_tangent_lines_closest(req.arc.P0, req.arc.T0, req.arc.P2, req.arc.T2, X0, X2);
    ASSERT_NE(ag_arc_mid_plane(req.arc.P0, X0, X2, req.arc.P2, code, M, D), 0);
    XpieceReq ra(c.A), rb(c.B);
    int status = 0;
    ASSERT_EQ(ag_xpiece_mid_point(M, D, &ra.r, &rb.r, &req, &status), 1);
    EXPECT_EQ(status, 0);
    // The circle's point halfway between the ends, found at fraction 1/2.
    const double want[3] = {c.r * std::cos(am), c.r * std::sin(am), 0.5};
    EXPECT_LT(ag_v_dist(mid.Pm, want, 3), 1e-9);
    EXPECT_NEAR(mid.tm, 1.0, 1e-15);
    // Tangent to the circle, in the ends' sense, and the (u, v) and
    // (du, dv) on both surfaces lead there.
    const double T[3] = {-std::sin(am), std::cos(am), 0};
    EXPECT_NEAR(std::fabs(ag_v_dot(mid.Tm, T, 3)), 1.0, 1e-9);
    EXPECT_GT(ag_v_dot(mid.Tm, p0.dV, 3), 0);
    for (auto [S, uv, duv] : {std::tuple{c.A, mid.uvmA, mid.duvmA}, {c.B, mid.uvmB, mid.duvmB}}) {
        double P[3], Q[3], step[2];
        xpiecePoint(S, uv, P);
        EXPECT_LT(ag_v_dist(P, want, 3), 1e-8);
        ag_v_combine(1.0, uv, 1e-6, duv, step, 2);
        xpiecePoint(S, step, Q);
        double d[3];
        ag_v_sub(Q, P, d, 3);
        ag_v_normalize(d, 3);
        EXPECT_GT(ag_v_dot(d, mid.Tm, 3), 1 - 1e-6);
    }
    // One face planar: the sphere's point on the line across the chord's
    // middle within the plane is the same point; the piece is arc-like.
    XpieceMid mid2;
    mid2.aim(&req);
    XpieceReq pa(c.A), pb(c.B);
    status = 0;
    ASSERT_EQ(ag_xpiece_mid_point_planar(2, &pa.r, &pb.r, c.A, c.B, 1e-6, &req, &status), 1);
    EXPECT_LT(ag_v_dist(mid2.Pm, want, 3), 1e-8);
    EXPECT_NEAR(mid2.tm, 1.0, 1e-9);
    EXPECT_EQ(req.arc.kind, 2);
    double P[3];
    xpiecePoint(c.B, mid2.uvmB, P);
    EXPECT_LT(ag_v_dist(P, want, 3), 1e-8);
    // A chord along the plane's normal has no line across it in the plane.
    AG_SSX_POINT q2 = p0;
    q2.next = q2.prev = &q2;
    q2.V[2] += 1.0;
    AG_XPIECE_REQ bad = req;
    bad.arc.P2 = q2.V;
    EXPECT_EQ(ag_xpiece_mid_point_planar(2, &pa.r, &pb.r, c.A, c.B, 1e-6, &bad, &status), 0);
}

TEST(agXpiece, SplitAndChordParameters) {
    double P0[3] = {0, 0, 0}, Pm[3] = {3, 4, 0}, P2[3] = {3, 4, 12};
    double T[3] = {1, 0, 0}, t0 = 5, tm = 0, t2 = 0;
    double uv[12][2] = {};
    AG_XPIECE_REQ w{};
    w.arc.P0 = P0;
    w.arc.P2 = P2;
    w.arc.T0 = w.arc.T2 = T;
    w.uv0A = uv[0];
    w.uv0B = uv[1];
    w.uv2A = uv[2];
    w.uv2B = uv[3];
    w.duv0A = uv[4];
    w.duv0B = uv[5];
    w.duv2A = uv[6];
    w.duv2B = uv[7];
    double Tm[3] = {0, 1, 0};
    ag_xpiece_req_set_mid_params(Pm, Tm, uv[8], uv[9], uv[10], uv[11], &t0, &tm, &t2, &w);
    ag_xpiece_arc_params(&w);
    EXPECT_EQ(t0, 0.0);
    EXPECT_EQ(t2, 17.0);
    EXPECT_EQ(tm, 8.5);
    AG_XPIECE_REQ a{}, b{};
    a.arc.kind = b.arc.kind = 7;
    ag_xpiece_req_split(&w, &a, &b);
    EXPECT_EQ(a.arc.P0, P0);
    EXPECT_EQ(a.arc.P2, Pm);
    EXPECT_EQ(a.arc.T2, Tm);
    EXPECT_EQ(a.arc.t2, &tm);
    EXPECT_EQ(a.uv2A, uv[8]);
    EXPECT_EQ(a.duv2B, uv[11]);
    EXPECT_EQ(b.arc.P0, Pm);
    EXPECT_EQ(b.arc.t0, &tm);
    EXPECT_EQ(b.uv0B, uv[10]);
    EXPECT_EQ(b.arc.P2, P2);
    EXPECT_EQ(b.duv2A, uv[6]);
    EXPECT_EQ(a.arc.Pm, nullptr);
    EXPECT_EQ(a.arc.kind, 7);
}

TEST(agXpiece, KindsOfStraightArcAndOtherPieces) {
    const double s = std::sqrt(0.5);
    struct Case {
        double P0[3], Pm[3], P2[3], T0[3], Tm[3], T2[3];
        int kind3d;
        int straight;
    };
    const Case cases[] = {
        // Straight: on the chord, tangents along it.
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, 1, 1},
        // A quarter circle: the mid point between chord and apex.
        {{1, 0, 0}, {s, s, 0}, {0, 1, 0}, {0, 1, 0}, {-s, s, 0}, {-1, 0, 0}, 2, 0},
        // The same ends with the mid point beyond the apex.
        {{1, 0, 0}, {1.2, 1.2, 0}, {0, 1, 0}, {0, 1, 0}, {-s, s, 0}, {-1, 0, 0}, 0, 0},
        // The mid point on the other side of the chord.
        {{1, 0, 0}, {0.3, 0.3, 0}, {0, 1, 0}, {0, 1, 0}, {-s, s, 0}, {-1, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        Case k = c;
        AG_XPIECE_REQ req{};
        req.arc.P0 = k.P0;
        req.arc.Pm = k.Pm;
        req.arc.P2 = k.P2;
        req.arc.T0 = k.T0;
        req.arc.Tm = k.Tm;
        req.arc.T2 = k.T2;
        double M[3], N[3];
        ag_v_midpoint(k.P0, k.P2, M, 3);
        // Heights across the chord, in the plane of the piece.
        double chord[3], z[3] = {0, 0, 1};
        ag_v_sub(k.P2, k.P0, chord, 3);
        ag_v_cross(z, chord, N);
        ag_v_normalize(N, 3);
        if (ag_v_dot(N, k.T0, 3) < 0)
            ag_v_negate(N, N, 3);
        EXPECT_EQ(ag_xpiece_kind_3d(1e-6, M, &req, N), c.kind3d);
        EXPECT_EQ(req.arc.kind, c.kind3d);
        EXPECT_EQ(ag_xpiece_is_straight(&req, 1e-6), c.straight);
        EXPECT_EQ(ag_xpiece_kind_set(0, 0, &req, 1e-6), c.straight);
        EXPECT_EQ(req.arc.kind, c.straight);
        EXPECT_EQ(ag_xpiece_kind_set(2, 1, &req, 1e-6), 3);
        EXPECT_EQ(ag_xpiece_kind_set(2, 0, &req, 1e-6), c.straight);
        // The same piece in A's parameter plane.
        double uv0[2] = {k.P0[0], k.P0[1]}, uvm[2] = {k.Pm[0], k.Pm[1]},
               uv2[2] = {k.P2[0], k.P2[1]};
        double d0[2] = {k.T0[0], k.T0[1]}, d2[2] = {k.T2[0], k.T2[1]};
        req.uv0A = uv0;
        req.uvmA = uvm;
        req.uv2A = uv2;
        req.duv0A = d0;
        req.duv2A = d2;
        int status = 0;
        EXPECT_EQ(ag_xpiece_uv_kind(1, &req, &status), c.kind3d);
        EXPECT_EQ(req.kindA, c.kind3d);
        EXPECT_EQ(status, 0);
        req.uv2A = uv0;
        req.kindA = 9;
        EXPECT_EQ(ag_xpiece_uv_kind(1, &req, &status), -1);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(req.kindA, 9);
    }
}

TEST(agXpiece, PointsAlong) {
    const double p[2] = {1, 0}, q[2] = {1, 1};
    const double ahead[2] = {3, 1}, behind[2] = {-1, 1}, aside[2] = {3, 1.1}, same[2] = {1, 1};
    EXPECT_EQ(ag_v2_points_along(p, q, ahead), 1);
    EXPECT_EQ(ag_v2_points_along(p, q, behind), 0);
    EXPECT_EQ(ag_v2_points_along(p, q, aside), 0);
    EXPECT_EQ(ag_v2_points_along(p, q, same), 0);
}

// A piece whose mid point cannot be found from the halfway start but from
// the quarter one: A is a flat triangle (a quad whose v = 1 side collapses
// to a point) in z = 0.5, B the wall y = 0. Their line runs close to the
// collapsed side; the end directions on A bend the parameter cubic so that
// its halfway point lies on that side, where A has no v-cross direction
// and the solver cannot step. The quarter start lies inside and succeeds:
// tm is a quarter of the way.
TEST(agXpiece, MidPointFoundAtAQuarterWhenHalfwayFails) {
    AG_SURFACE* A = agsweeptest::quad({-2, -2, 0.5}, {2, -2, 0.5}, {0, 0.1, 0.5}, {0, 0.1, 0.5}, 0);
    AG_SURFACE* B = agsweeptest::quad({-2, 0, -1}, {2, 0, -1}, {-2, 0, 2}, {2, 0, 2}, 1);
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    // On A the line y = 0 is v = vl, x = (1 - vl)(4u - 2).
    const double vl = 2 / 2.1, u0 = 0.25, u2 = 0.75, L = u2 - u0;
    const double s = 4 * (1 - vl) / L, c = std::sqrt(1 - s * s);
    AG_SSX_POINT p0{}, p2{};
    for (auto [p, u] : {std::pair{&p0, u0}, {&p2, u2}}) {
        p->next = p->prev = p;
        p->V[0] = (1 - vl) * (4 * u - 2);
        p->V[2] = 0.5;
        p->dV[0] = 1;
        p->sideA.pV[0] = u;
        p->sideA.pV[1] = vl;
        p->sideA.dpV[0] = c;
        p->sideA.dpV[1] = p == &p0 ? s : -s;
        p->sideB.pV[0] = (p->V[0] + 2) / 4;
        p->sideB.pV[1] = 0.5;
        p->sideB.dpV[0] = 1;
    }
    AG_XPIECE_REQ req{};
    XpieceMid mid;
    ag_xpiece_req_set_ends(&p0, &p2, &req);
    mid.aim(&req);
    const double M[3] = {0, 0, 0.5}, D[3] = {1, 0, 0};
    // The halfway starts lie on the collapsed side: no point from there.
    {
        XpieceReq ra(A), rb(B);
        ag_uv_cubic_at(0.5, req.uv0A, req.duv0A, req.uv2A, req.duv2A, ra.uv);
        ag_uv_cubic_at(0.5, req.uv0B, req.duv0B, req.uv2B, req.duv2B, rb.uv);
        EXPECT_NEAR(ra.uv[1], 1.0, 1e-12);
        double P[3];
        EXPECT_LE(ag_ssx_point_in_plane(&ra.r, &rb.r, M, D, P, 1e-8), 0);
    }
    XpieceReq ra(A), rb(B);
    int status = 0;
    ASSERT_EQ(ag_xpiece_mid_point(M, D, &ra.r, &rb.r, &req, &status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(mid.tm, mid.t0 + (mid.t2 - mid.t0) / 4, 1e-15);
    const double want[3] = {0, 0, 0.5};
    EXPECT_LT(ag_v_dist(mid.Pm, want, 3), 1e-8);
    EXPECT_NEAR(std::fabs(mid.Tm[0]), 1.0, 1e-9);
    double P[3];
    xpiecePoint(A, mid.uvmA, P);
    EXPECT_LT(ag_v_dist(P, want, 3), 1e-8);
    xpiecePoint(B, mid.uvmB, P);
    EXPECT_LT(ag_v_dist(P, want, 3), 1e-8);
    agsweeptest::freeSrf(A);
    agsweeptest::freeSrf(B);
}
