#include "Components/Geometry/IntersectionCurves/agArcReqUv.h"
#include "Components/Geometry/IntersectionCurves/agSrfConstruct.h"
#include "Components/Geometry/IntersectionCurves/agSrfRevolve.h"
#include "Components/Geometry/IntersectionCurves/agXcrvCallbacks.h"
#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// The curve where the cylinder x^2 + y^2 = 1 meets the plane z = h + k x,
// by the angle t about the axis.
struct XcrvCurve {
    double h = 1.0;
    double k = 0.0;
    AG_SURFACE* cyl = nullptr;
    AG_SURFACE* pln = nullptr;
    double vShift = 0; ///< a cylinder callback off the curve by this in z
    int failAt = 0;    ///< the plane callback fails from this call on
    int calls = 0;
};

int xcrvPoint(double t, void* data, double* P, double* T) {
    auto* c = static_cast<XcrvCurve*>(data);
    const double x = std::cos(t), y = std::sin(t);
    if (P != nullptr) {
        P[0] = x;
        P[1] = y;
        P[2] = c->h + c->k * x;
    }
    if (T != nullptr) {
        T[0] = -y;
        T[1] = x;
        T[2] = -c->k * y;
        ag_v_normalize(T, 3);
    }
    return 0;
}

void xcrvUvOn(AG_SURFACE* srf, double t, XcrvCurve* c, double dz, double* uv, double* duv,
              int* status) {
    double P[3], T[3];
    xcrvPoint(t, c, P, T);
    P[2] += dz;
    int err = 0;
    if (ag_analytic_point_uv_global(srf, P, &uv[0], &uv[1], 1e-7, &err) == 0 || err != 0) {
        *status = 5;
        return;
    }
    double S[3], Su[3], Sv[3];
    ag_srf_eval_deriv(uv[0], uv[1], srf, S, Su, Sv);
    int st = 0;
    ag_dir_to_uv(T, Su, Sv, duv, &st);
    if (st != 0)
        *status = 6;
}

void xcrvUvCyl(double t, void* data, double* uv, double* duv, int* status) {
    auto* c = static_cast<XcrvCurve*>(data);
    xcrvUvOn(c->cyl, t, c, c->vShift, uv, duv, status);
}

void xcrvUvPlane(double t, void* data, double* uv, double* duv, int* status) {
    auto* c = static_cast<XcrvCurve*>(data);
    if (c->failAt > 0 && ++c->calls >= c->failAt) {
        *status = 77;
        return;
    }
    xcrvUvOn(c->pln, t, c, 0, uv, duv, status);
}

struct XcrvFixture {
    XcrvCurve curve;
    AG_FACE* fA = nullptr;
    AG_FACE* fB = nullptr;
    AG_SPLINE* bs = nullptr;
    AG_SPLINE* bsA = nullptr;
    AG_SPLINE* bsB = nullptr;
    explicit XcrvFixture(double k) {
        int st = 0;
        const double P[3] = {0, 0, -1}, Q[3] = {0, 0, 4};
        curve.k = k;
        curve.cyl = ag_srf_cylinder(P, Q, 1.0, &st);
        curve.pln = agffxtest::plane({0, 0, curve.h}, {1, 0, k}, {0, 1, 0}, {-2, -2, 2, 2});
        fA = agffxtest::face(curve.cyl, 0, true);
        fB = agffxtest::face(curve.pln, 0, true);
    }
    XcrvFixture(const XcrvFixture&) = delete;
    XcrvFixture& operator=(const XcrvFixture&) = delete;
    ~XcrvFixture() {
        ag_spline_destroy(&bs);
        ag_spline_destroy(&bsA);
        ag_spline_destroy(&bsB);
        ag_free(&fA);
        ag_free(&fB);
    }
    int build(double a, double b, double tol) {
        int st = 0;
        ag_xcrv_build_from_callbacks(a, b, xcrvPoint, &curve, xcrvUvCyl, &curve, xcrvUvPlane,
                                     &curve, &bs, &bsA, &bsB, fA, fB, tol, &st);
        return st;
    }
};

double xcrvDom(AG_SPLINE* bs, int end) {
    return end == 0 ? *bs->node0->t : *bs->noden->t;
}

// Largest distance of n samples of the spline's image (or the 3-D spline
// itself for srf null) from the cylinder and from the plane.
void xcrvOffsets(AG_SPLINE* bs, AG_SURFACE* srf, const XcrvCurve& c, int n, double* offCyl,
                 double* offPlane) {
    *offCyl = *offPlane = 0;
    const double a = xcrvDom(bs, 0), b = xcrvDom(bs, 1);
    for (int i = 0; i <= n; ++i) {
        double X[4] = {}, P[3] = {};
        ag_spline_point_at(a + (b - a) * i / n, bs, X);
        if (srf != nullptr)
            ag_srf_eval_point(X[0], X[1], srf, P);
        else
            ag_v_copy(X, P, 3);
        *offCyl = std::fmax(*offCyl, std::fabs(std::hypot(P[0], P[1]) - 1));
        *offPlane = std::fmax(*offPlane, std::fabs(P[2] - c.h - c.k * P[0]) / std::hypot(1, c.k));
    }
}

// Largest distance of n samples of the parameter curve's image from the
// 3-D spline (a dense polyline of it).
double xcrvImageDist(AG_SPLINE* pc, AG_SURFACE* srf, AG_SPLINE* bs, int n) {
    std::vector<std::array<double, 3>> poly;
    const double a = xcrvDom(bs, 0), b = xcrvDom(bs, 1);
    for (int i = 0; i <= 20 * n; ++i) {
        double X[4] = {};
        ag_spline_point_at(a + (b - a) * i / (20.0 * n), bs, X);
        poly.push_back({X[0], X[1], X[2]});
    }
    double worst = 0;
    const double c = xcrvDom(pc, 0), d = xcrvDom(pc, 1);
    for (int i = 0; i <= n; ++i) {
        double uv[4] = {}, P[3] = {};
        ag_spline_point_at(c + (d - c) * i / n, pc, uv);
        ag_srf_eval_point(uv[0], uv[1], srf, P);
        double best = 1e300;
        for (size_t k = 0; k + 1 < poly.size(); ++k) {
            double e[3], q[3];
            ag_v_sub(poly[k + 1].data(), poly[k].data(), e, 3);
            ag_v_sub(P, poly[k].data(), q, 3);
            const double L2 = ag_v_dot(e, e, 3);
            double s = L2 > 0 ? ag_v_dot(q, e, 3) / L2 : 0;
            s = std::fmin(1, std::fmax(0, s));
            double r[3];
            ag_v_add_scaled(poly[k].data(), s, e, r, 3);
            best = std::fmin(best, ag_v_dist(r, P, 3));
        }
        worst = std::fmax(worst, best);
    }
    return worst;
}

TEST(agArcReqUv, HalvesShareTheMidBuffers) {
    double P0[3] = {0, 0, 0}, Pm[3] = {1, 1, 0}, P2[3] = {2, 0, 0};
    double T0[3] = {1, 0, 0}, Tm[3] = {1, 0, 0}, T2[3] = {1, 0, 0};
    double t0 = 0, tm = 1, t2 = 2;
    double uv[6][2] = {}, duv[6][2] = {};
    AG_XARC_REQ whole{};
    ag_arc_req_set(P0, Pm, P2, T0, Tm, T2, &t0, &tm, &t2, &whole.arc);
    whole.uv0A = uv[0];
    whole.uv0B = uv[1];
    whole.uv2A = uv[4];
    whole.uv2B = uv[5];
    whole.duv0A = duv[0];
    whole.duv0B = duv[1];
    whole.duv2A = duv[4];
    whole.duv2B = duv[5];
    ag_arc_req_uv_bind_mid(Pm, Tm, uv[2], duv[2], uv[3], duv[3], &tm, &whole);
    whole.arc.kind = AG_ARC_KIND_MEET;
    AG_XARC_REQ first{}, second{};
    double own[3] = {};
    first.arc.kind = AG_ARC_KIND_SKEW;
    first.arc.Pm = own;
    ag_arc_req_uv_split(&whole, &first, &second);
    EXPECT_EQ(first.arc.P0, P0);
    EXPECT_EQ(first.arc.P2, Pm);
    EXPECT_EQ(second.arc.P0, Pm);
    EXPECT_EQ(second.arc.P2, P2);
    EXPECT_EQ(first.arc.t2, &tm);
    EXPECT_EQ(second.arc.t0, &tm);
    EXPECT_EQ(first.uv2A, uv[2]);
    EXPECT_EQ(first.duv2B, duv[3]);
    EXPECT_EQ(second.uv0B, uv[3]);
    EXPECT_EQ(second.duv2A, duv[4]);
    // The halves' own kinds and mid slots are not touched.
    EXPECT_EQ(first.arc.kind, AG_ARC_KIND_SKEW);
    EXPECT_EQ(first.arc.Pm, own);
    // Writing the whole's mid buffer is seen by both halves.
    Pm[0] = 7;
    uv[3][1] = 5;
    EXPECT_EQ(first.arc.P2[0], 7);
    EXPECT_EQ(second.arc.P0[0], 7);
    EXPECT_EQ(first.uv2B[1], 5);
    EXPECT_EQ(second.uv0B[1], 5);
}

TEST(agXcrvCallbacks, IsoCircleIsStraightOnTheCylinderAndRefinedOnThePlane) {
    agalgtest::AllocCounter counter;
    {
        XcrvFixture f(0.0);
        const double tol = 1e-6;
        ASSERT_EQ(f.build(1.8, 4.0, tol), 0);
        ASSERT_NE(f.bs, nullptr);
        ASSERT_NE(f.bsA, nullptr);
        ASSERT_NE(f.bsB, nullptr);
        // On the cylinder the circle is a line of constant v: one straight span.
        EXPECT_EQ(f.bsA->m, 1);
        EXPECT_EQ(f.bsA->n, 1);
        // On the plane it is a circle: one conic span holds it exactly.
        EXPECT_EQ(f.bsB->m, 2);
        double c = 0, p = 0;
        xcrvOffsets(f.bs, nullptr, f.curve, 1000, &c, &p);
        EXPECT_LT(c, tol);
        EXPECT_LT(p, 1e-12);
        xcrvOffsets(f.bsA, f.curve.cyl, f.curve, 1000, &c, &p);
        EXPECT_LT(p, 1e-9);
        xcrvOffsets(f.bsB, f.curve.pln, f.curve, 1000, &c, &p);
        EXPECT_LT(c, 2 * tol);
        EXPECT_LT(xcrvImageDist(f.bsA, f.curve.cyl, f.bs, 200), 2 * tol);
        EXPECT_LT(xcrvImageDist(f.bsB, f.curve.pln, f.bs, 200), 2 * tol);
        // The three splines share one parameter interval.
        EXPECT_DOUBLE_EQ(xcrvDom(f.bs, 0), xcrvDom(f.bsA, 0));
        EXPECT_DOUBLE_EQ(xcrvDom(f.bs, 1), xcrvDom(f.bsB, 1));
        EXPECT_EQ(ag_arc_reversed, 0);
    }
    EXPECT_EQ(counter.live(), 0);
}

TEST(agXcrvCallbacks, ObliqueSectionRefinesAllThreeCurves) {
    XcrvFixture f(0.6);
    const double tol = 1e-6;
    ASSERT_EQ(f.build(2.0, 4.5, tol), 0);
    EXPECT_GE(f.bsA->n, 2);
    // On the plane the section is an ellipse: one conic span holds it.
    EXPECT_EQ(f.bsB->m, 2);
    double c = 0, p = 0;
    xcrvOffsets(f.bs, nullptr, f.curve, 1000, &c, &p);
    EXPECT_LT(c, tol);
    EXPECT_LT(p, tol);
    xcrvOffsets(f.bsA, f.curve.cyl, f.curve, 1000, &c, &p);
    EXPECT_LT(p, 2 * tol);
    xcrvOffsets(f.bsB, f.curve.pln, f.curve, 1000, &c, &p);
    EXPECT_LT(c, 2 * tol);
    EXPECT_LT(xcrvImageDist(f.bsA, f.curve.cyl, f.bs, 200), 2 * tol);
    EXPECT_LT(xcrvImageDist(f.bsB, f.curve.pln, f.bs, 200), 2 * tol);
    // Ends: the callbacks' points at a and b.
    double P[4], Q[3], T[3];
    ag_spline_point_at(xcrvDom(f.bs, 0), f.bs, P);
    xcrvPoint(2.0, &f.curve, Q, T);
    EXPECT_LT(ag_v_dist(P, Q, 3), 1e-12);
}

TEST(agXcrvCallbacks, BackwardPieceRunsFromAToB) {
    XcrvFixture f(0.4);
    ASSERT_EQ(f.build(4.2, 2.2, 1e-6), 0);
    EXPECT_EQ(ag_arc_reversed, 1);
    double P[4], D[4], Q[3], T[3];
    ag_spline_deriv_at(xcrvDom(f.bs, 0), f.bs, P, D);
    xcrvPoint(4.2, &f.curve, Q, T);
    EXPECT_LT(ag_v_dist(P, Q, 3), 1e-12);
    EXPECT_LT(ag_v_dot(D, T, 3), 0);
    // The plane's parameter curve starts at a's (u, v) and leaves it along
    // the traversal too.
    double uv[2], duv[2], X[3], Xd[3];
    int st = 0;
    xcrvUvPlane(4.2, &f.curve, uv, duv, &st);
    ag_spline_deriv_at(xcrvDom(f.bsB, 0), f.bsB, X, Xd);
    EXPECT_NEAR(X[0], uv[0], 1e-12);
    EXPECT_NEAR(X[1], uv[1], 1e-12);
    EXPECT_LT(Xd[0] * duv[0] + Xd[1] * duv[1], 0);
    ag_arc_reversed_reset();
}

TEST(agXcrvCallbacks, CallbacksThatNeverAgreeStopAtTheDepthBound) {
    agalgtest::AllocCounter counter;
    {
        // The cylinder callback runs 0.01 above the curve: no span on the
        // cylinder can ever pass, so the refinement must stop by itself.
        XcrvFixture f(0.3);
        f.curve.vShift = 0.01;
        EXPECT_EQ(f.build(2.0, 3.5, 1e-6), 6754);
    }
    EXPECT_EQ(counter.live(), 0);
}

TEST(agXcrvCallbacks, CallbackFailureComesBackThroughTheStatus) {
    for (int failAt : {1, 4, 9}) {
        SCOPED_TRACE(failAt);
        XcrvFixture f(0.6);
        f.curve.failAt = failAt;
        EXPECT_EQ(f.build(2.0, 4.5, 1e-6), 77);
    }
}

TEST(agXcrvCallbacks, CarelessInputIsRefused) {
    XcrvFixture f(0.0);
    int st = 0;
    ag_xcrv_build_from_callbacks(1.0, 1.0, xcrvPoint, &f.curve, xcrvUvCyl, &f.curve, xcrvUvPlane,
                                 &f.curve, &f.bs, &f.bsA, &f.bsB, f.fA, f.fB, 1e-6, &st);
    EXPECT_NE(st, 0);
    st = 0;
    ag_xcrv_build_from_callbacks(0.0, std::nan(""), xcrvPoint, &f.curve, xcrvUvCyl, &f.curve,
                                 xcrvUvPlane, &f.curve, &f.bs, &f.bsA, &f.bsB, f.fA, f.fB, 1e-6,
                                 &st);
    EXPECT_NE(st, 0);
    EXPECT_EQ(f.bs, nullptr);
}

TEST(agXcrvCallbacks, StraightUvPiece) {
    const double uv0[2] = {0, 0}, uv2[2] = {2, 1};
    const double d[2] = {2 / std::sqrt(5.0), 1 / std::sqrt(5.0)};
    const double bent[2] = {1, 0};
    const double zero[2] = {0, 0};
    int st = 0;
    AG_SPLINE* line = ag_uv_piece_line(uv0, d, 0, 3, 1e-10, d, uv2, &st, 2);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m, 1);
    EXPECT_DOUBLE_EQ(*line->noden->t, 3.0);
    ag_spline_destroy(&line);
    EXPECT_EQ(ag_uv_piece_line(uv0, bent, 0, 3, 1e-10, d, uv2, &st, 2), nullptr);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(ag_uv_piece_line(uv0, d, 0, 3, 1e-10, zero, uv2, &st, 2), nullptr);
    EXPECT_EQ(st, 1);
}

} // namespace
