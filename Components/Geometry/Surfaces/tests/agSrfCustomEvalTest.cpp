#include "Components/Geometry/Surfaces/agSrfCustomEval.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Surfaces/agSlab.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfCut.h"
#include "Components/Geometry/Surfaces/agSrfElevate.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace agalgtest;

namespace {

// A sphere of radius 2 by formulas: theta = u pi/2 over u in [0, 4],
// phi = (v - 1) pi/2 over v in [0, 2].
constexpr double kCeR = 2.0;
int gCeFreed = 0;
bool gCeFail = false;
int gCeCalls = 0;

// The (a, b)-th derivative in (u, v) of the formula sphere.
void ceSphere(double u, double v, int a, int b, double* out) {
    const double h = M_PI / 2, th = u * h, ph = (v - 1) * h;
    const double sa = std::pow(h, a + b);
    const double cp = std::cos(ph + b * h), sp = std::sin(ph + b * h);
    out[0] = kCeR * sa * cp * std::cos(th + a * h);
    out[1] = kCeR * sa * cp * std::sin(th + a * h);
    out[2] = a == 0 ? kCeR * sa * sp : 0.0;
}

int ceEval(double u, double v, int ku, int kv, AG_SURFACE*, double** list) {
    ++gCeCalls;
    if (gCeFail)
        return 3;
    const int K = ku > kv ? ku : kv;
    int idx = 0;
    for (int jv = 0; jv <= kv; ++jv)
        for (int iu = 0; iu <= ku && iu <= K - jv; ++iu, ++idx)
            if (list[idx] != nullptr)
                ceSphere(u, v, iu, jv, list[idx]);
    return 0;
}

void ceFree(AG_SRF_CUSTOM_EVAL**) {
    ++gCeFreed;
}

AG_SURFACE* ceMake() {
    // The net of a sphere of the same domain carries the record.
    AG_SURFACE* S = agshapes::revolve(agshapes::arcs(0, 0, kCeR, -M_PI / 2, 2), 4, false);
    if (S == nullptr)
        return nullptr;
    AG_SRF_CUSTOM_EVAL* r =
        ag_srf_custom_eval_new(S, 0.5, 7, nullptr, nullptr, ceEval, nullptr, ceFree);
    if (ag_srf_custom_eval_attach(S, r) != 1)
        return nullptr;
    return S;
}

} // namespace

TEST(SrfCustomEval, FormulaSphereEvaluatesCopiesAndFrees) {
    gCeFreed = 0;
    gCeFail = false;
    AG_SURFACE* S = ceMake();
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(ag_srf_has_custom_eval(S), 1);
    for (double u : {0.3, 1.7, 3.9})
        for (double v : {0.2, 1.0, 1.6}) {
            SCOPED_TRACE(std::to_string(u) + " " + std::to_string(v));
            double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
            ASSERT_GE(ag_srf_point_deriv2(u, v, S, P, Su, Sv, Suu, Suv, Svv), 0);
            const double* got[6] = {P, Su, Sv, Suu, Suv, Svv};
            const int ab[6][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}};
            for (int e = 0; e < 6; ++e) {
                double want[3];
                ceSphere(u, v, ab[e][0], ab[e][1], want);
                for (int g = 0; g < 3; ++g)
                    EXPECT_NEAR(got[e][g], want[g], 1e-14) << e;
            }
        }
    // A copy gets a record of its own and evaluates the same.
    AG_SURFACE* C = ag_srf_copy(S, nullptr);
    ASSERT_NE(C, nullptr);
    AG_SRF_CUSTOM_EVAL* rc = ag_srf_custom_eval_record(C);
    ASSERT_NE(rc, nullptr);
    EXPECT_NE(rc, ag_srf_custom_eval_record(S));
    EXPECT_EQ(rc->owner, C);
    EXPECT_EQ(rc->value, 0.5);
    EXPECT_EQ(rc->flag, 7);
    double P[3], Q[3];
    ASSERT_GE(ag_srf_point(2.2, 0.7, C, P), 0);
    ceSphere(2.2, 0.7, 0, 0, Q);
    for (int g = 0; g < 3; ++g)
        EXPECT_NEAR(P[g], Q[g], 1e-14);
    // Only the record that owns its table runs the release callback.
    freeSrf(C);
    EXPECT_EQ(gCeFreed, 0);
    freeSrf(S);
    EXPECT_EQ(gCeFreed, 1);
    EXPECT_EQ(ag_srf_custom_eval(0.5, 0.5, 0, 0, nullptr, nullptr), 0);
}

TEST(SrfCustomEval, SampledBoxAndPoles) {
    gCeFail = false;
    AG_SURFACE* S = ceMake();
    ASSERT_NE(S, nullptr);
    AG_BOX* box = ag_box_new(3);
    ASSERT_EQ(ag_srf_custom_box(S, 0, box), 0);
    for (int g = 0; g < 3; ++g) {
        EXPECT_LE(box->min[g], -kCeR + 1e-3);
        EXPECT_GE(box->min[g], -kCeR - 0.05);
        EXPECT_GE(box->max[g], kCeR - 1e-3);
        EXPECT_LE(box->max[g], kCeR + 0.05);
    }
    ag_box_free(&box, 3);
    S->poleu = S->polev = 0;
    EXPECT_EQ(ag_srf_custom_poles(S), 0);
    EXPECT_EQ(S->polev, 3);
    EXPECT_EQ(S->poleu, 0);
    freeSrf(S);
}

TEST(SrfCustomEval, FailingEvaluatorIsReportedOnce) {
    AG_SURFACE* S = ceMake();
    ASSERT_NE(S, nullptr);
    gCeFail = true;
    gCeCalls = 0;
    double P[3];
    EXPECT_LT(ag_srf_point(1.0, 1.0, S, P), 0);
    EXPECT_LE(gCeCalls, 2);
    EXPECT_EQ(ag_srf_custom_refresh(S), -1);
    gCeFail = false;
    // Refreshed: the net holds the formula's samples at the node knots.
    EXPECT_EQ(ag_srf_custom_refresh(S), 0);
    EXPECT_EQ(S->stype, 0);
    EXPECT_EQ(S->polev, 3);
    freeSrf(S);
}

namespace {

// A one-patch formula surface F(u, v) = (u, v, 0.3 sin u cos v) over [0, 1]^2
// on a bicubic net.
bool gCePatchCollapse = false;
void cePatchF(double u, double v, int a, int b, double* out) {
    if (gCePatchCollapse) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    out[0] = a == 0 && b == 0 ? u : (a == 1 && b == 0 ? 1 : 0);
    out[1] = a == 0 && b == 0 ? v : (a == 0 && b == 1 ? 1 : 0);
    // d^a/du^a sin u = sin(u + a pi/2), likewise cos.
    out[2] = 0.3 * std::sin(u + a * M_PI / 2) * std::cos(v + b * M_PI / 2);
}

int cePatchEval(double u, double v, int ku, int kv, AG_SURFACE*, double** list) {
    const int K = ku > kv ? ku : kv;
    int idx = 0;
    for (int jv = 0; jv <= kv; ++jv)
        for (int iu = 0; iu <= ku && iu <= K - jv; ++iu, ++idx)
            if (list[idx] != nullptr)
                cePatchF(u, v, iu, jv, list[idx]);
    return 0;
}

// The formula surface on a bicubic net of the given knots (one patch by
// default).
AG_SURFACE* cePatchMake(std::vector<double> U = {0, 0, 0, 1, 1, 1},
                        std::vector<double> V = {0, 0, 0, 1, 1, 1}) {
    Flat f;
    f.U = std::move(U);
    f.V = std::move(V);
    // Clamped cubic knots: the first and last value three times each.
    f.nu = static_cast<int>(f.U.size()) - 2 * f.mu + 1;
    f.nv = static_cast<int>(f.V.size()) - 2 * f.mv + 1;
    f.P.assign(static_cast<size_t>(f.cu() * f.cv() * 3), 0.0);
    AG_SURFACE* S = build(f);
    AG_SRF_CUSTOM_EVAL* r =
        ag_srf_custom_eval_new(S, 0.25, 3, nullptr, nullptr, cePatchEval, nullptr, ceFree);
    if (ag_srf_custom_eval_attach(S, r) != 1 || ag_srf_custom_refresh(S) != 0)
        return nullptr;
    return S;
}

// Every control point equals the formula at its node's knots, and points
// inside the domain evaluate to the formula.
void ceExpectOnFormula(AG_SURFACE* S) {
    for (AG_SNODE* c = S->node0; c != nullptr; c = c->unext)
        for (AG_SNODE* n = c; n != nullptr; n = n->vnext) {
            if (n->Pw == nullptr)
                continue;
            double F[3];
            cePatchF(*n->u, *n->v, 0, 0, F);
            for (int g = 0; g < 3; ++g)
                EXPECT_DOUBLE_EQ(n->Pw[g], F[g]);
        }
    const double u0 = *S->node0->u, v0 = *S->node0->v, u1 = *S->noden->u, v1 = *S->noden->v;
    for (double s : {0.0, 0.3, 1.0}) {
        const double u = u0 + s * (u1 - u0), v = v1 - s * (v1 - v0);
        double P[3], F[3];
        ASSERT_GE(ag_srf_point(u, v, S, P), 0);
        cePatchF(u, v, 0, 0, F);
        for (int g = 0; g < 3; ++g)
            EXPECT_NEAR(P[g], F[g], 1e-15);
    }
}

} // namespace

TEST(SrfCustomEval, IsoCurvesEvaluateOnTheFormula) {
    gCeFail = false;
    AG_SURFACE* S = ceMake();
    ASSERT_NE(S, nullptr);
    // Along u at v = 0.7, then along v at u = 1.3.
    AG_SPLINE* cu = ag_srf_custom_iso(S, nullptr, 1, 0.7);
    ASSERT_NE(cu, nullptr);
    AG_SPLINE* cv = ag_srf_custom_iso(S, nullptr, 0, 1.3);
    ASSERT_NE(cv, nullptr);
    for (double t : {0.0, 0.45, 1.0, 2.6, 3.999}) {
        SCOPED_TRACE(t);
        double P[3], D[3], want[3], wantD[3];
        double* out[2] = {P, D};
        ASSERT_GE(ag_eval(t, cu, 1, 1, out), 0);
        ceSphere(t, 0.7, 0, 0, want);
        ceSphere(t, 0.7, 1, 0, wantD);
        for (int g = 0; g < 3; ++g) {
            EXPECT_NEAR(P[g], want[g], 1e-14);
            EXPECT_NEAR(D[g], wantD[g], 1e-14);
        }
        const double tv = t / 2;
        ASSERT_GE(ag_eval(tv, cv, 1, 1, out), 0);
        ceSphere(1.3, tv, 0, 0, want);
        ceSphere(1.3, tv, 0, 1, wantD);
        for (int g = 0; g < 3; ++g) {
            EXPECT_NEAR(P[g], want[g], 1e-14);
            EXPECT_NEAR(D[g], wantD[g], 1e-14);
        }
    }
    // The control points are the formula's samples at their knots.
    for (AG_CNODE* n = cu->node0; n != nullptr; n = n->next) {
        if (n->Pw == nullptr || n->t == nullptr)
            continue;
        double want[3];
        ceSphere(*n->t, 0.7, 0, 0, want);
        for (int g = 0; g < 3; ++g)
            EXPECT_NEAR(n->Pw[g], want[g], 1e-14);
    }
    // A given curve is refilled for another value; its old evaluator goes.
    ASSERT_EQ(ag_srf_custom_iso(S, cu, 1, 1.6), cu);
    double P[3], want[3];
    ASSERT_GE(ag_eval_point(2.2, cu, P), 0);
    ceSphere(2.2, 1.6, 0, 0, want);
    for (int g = 0; g < 3; ++g)
        EXPECT_NEAR(P[g], want[g], 1e-14);
    // A spline without iso data answers 2; a plain surface makes none.
    AG_SURFACE* plain = agshapes::revolve(agshapes::arcs(0, 0, kCeR, -M_PI / 2, 2), 4, false);
    EXPECT_EQ(ag_srf_custom_iso(plain, nullptr, 1, 0.5), nullptr);
    AG_SPLINE* bare = ag_srf_iso_v(0.5, plain, nullptr);
    ASSERT_NE(bare, nullptr);
    double* out[1] = {P};
    EXPECT_EQ(ag_iso_custom_eval(0.5, 0, bare, out), 2);
    ag_free(&bare);
    freeSrf(plain);
    ag_free(&cu);
    ag_free(&cv);
    freeSrf(S);
}

// A net of several patches splits as well, through a knot of full
// multiplicity, inside a span or at a knot; both parts follow the formula
// at their nodes and inside (sampled against the formula itself). A split
// value at or beyond the domain's ends is refused and changes nothing.
TEST(SrfCustomEval, SplitOfANetOfSeveralPatches) {
    gCeFail = false;
    gCePatchCollapse = false;
    const struct {
        const char* name;
        int dir;
        double x;
        int want;
    } rows[] = {
        {"u inside a span", 0, 0.4, 0},  {"u at a knot", 0, 0.5, 0},
        {"v inside a span", 1, 0.55, 0}, {"v at a knot", 1, 0.3, 0},
        {"u at the start", 0, 0.0, 1},   {"v beyond the end", 1, 1.5, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        AG_SURFACE* S = cePatchMake({0, 0, 0, 0.5, 1, 1, 1}, {0, 0, 0, 0.3, 0.7, 1, 1, 1});
        ASSERT_NE(S, nullptr);
        ASSERT_EQ(S->nu, 2);
        ASSERT_EQ(S->nv, 3);
        AG_SURFACE* other = ag_srf_copy(S, nullptr);
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(ag_srf_custom_split(S, r.dir, r.x, other), r.want);
        double d[4];
        ASSERT_EQ(ag_domain(S, d), 0);
        if (r.want != 0) {
            EXPECT_EQ(S->nu, 2);
            EXPECT_EQ(S->nv, 3);
            EXPECT_EQ(d[r.dir], 0.0);
            EXPECT_EQ(d[r.dir + 2], 1.0);
        } else {
            // S keeps [x, 1] in the split direction, other [0, x]; the other
            // direction is whole on both.
            double o[4];
            ASSERT_EQ(ag_domain(other, o), 0);
            EXPECT_DOUBLE_EQ(d[r.dir], r.x);
            EXPECT_DOUBLE_EQ(d[r.dir + 2], 1.0);
            EXPECT_DOUBLE_EQ(o[r.dir], 0.0);
            EXPECT_DOUBLE_EQ(o[r.dir + 2], r.x);
            EXPECT_EQ(d[1 - r.dir], 0.0);
            EXPECT_EQ(o[3 - r.dir], 1.0);
            AG_SRF_CUSTOM_EVAL* ro = ag_srf_custom_eval_record(other);
            ASSERT_NE(ro, nullptr);
            EXPECT_EQ(ro->owner, other);
            EXPECT_EQ(ag_srf_custom_eval_record(S)->owner, S);
        }
        ceExpectOnFormula(S);
        if (r.want == 0)
            ceExpectOnFormula(other);
        freeSrf(other);
        freeSrf(S);
    }
}

TEST(SrfCustomEval, SplitKeepsTheFormulaOnBothParts) {
    gCeFail = false;
    gCeFreed = 0;
    for (int dir = 0; dir < 2; ++dir) {
        SCOPED_TRACE(dir);
        AG_SURFACE* S = cePatchMake();
        ASSERT_NE(S, nullptr);
        ceExpectOnFormula(S);
        AG_SURFACE* other = ag_srf_copy(S, nullptr);
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(ag_srf_custom_split(S, dir, 0.4, other), 0);
        // S keeps [0.4, 1] in the split direction, other [0, 0.4].
        EXPECT_DOUBLE_EQ(dir == 0 ? *S->node0->u : *S->node0->v, 0.4);
        EXPECT_DOUBLE_EQ(dir == 0 ? *other->noden->u : *other->noden->v, 0.4);
        AG_SRF_CUSTOM_EVAL* ro = ag_srf_custom_eval_record(other);
        ASSERT_NE(ro, nullptr);
        EXPECT_EQ(ro->owner, other);
        EXPECT_EQ(ro->value, 0.25);
        EXPECT_NE(ro->table, ag_srf_custom_eval_record(S)->table);
        ceExpectOnFormula(S);
        ceExpectOnFormula(other);
        // A split value outside the part is refused and changes nothing.
        EXPECT_EQ(ag_srf_custom_split(S, dir, 0.2, other), 1);
        EXPECT_DOUBLE_EQ(dir == 0 ? *S->node0->u : *S->node0->v, 0.4);
        freeSrf(other);
        freeSrf(S);
    }
    // The release callback ran once per original record.
    EXPECT_EQ(gCeFreed, 2);
    AG_SURFACE* plain = agshapes::revolve(agshapes::arcs(0, 0, kCeR, -M_PI / 2, 2), 4, false);
    AG_SURFACE* other = ag_srf_copy(plain, nullptr);
    EXPECT_EQ(ag_srf_custom_split(plain, 0, 0.5, other), 1);
    freeSrf(other);
    freeSrf(plain);
}

TEST(SrfCustomEval, ClosestPointsOnTheFormulaSphere) {
    gCeFail = false;
    AG_SURFACE* S = ceMake();
    ASSERT_NE(S, nullptr);
    // Points outside and inside the sphere along known directions project
    // onto 2 P / |P|, at (theta / (pi/2), phi / (pi/2) + 1).
    for (double th : {0.4, 1.9, 3.3, 5.7})
        for (double ph : {-1.2, -0.3, 0.5, 1.1})
            for (double r : {3.5, 1.2}) {
                SCOPED_TRACE(testing::Message() << th << " " << ph << " " << r);
                const double P[3] = {r * std::cos(ph) * std::cos(th),
                                     r * std::cos(ph) * std::sin(th), r * std::sin(ph)};
                double uv[2] = {0, 0};
                int err = -1;
                ASSERT_EQ(ag_srf_closest_uv(S, P, uv, &err), 1);
                EXPECT_EQ(err, 0);
                // Within the point tolerance the projection works to
                // (a parameter step moves the point at least R cos phi).
                EXPECT_NEAR(uv[0], th / (M_PI / 2), ag_tol_point);
                EXPECT_NEAR(uv[1], ph / (M_PI / 2) + 1, ag_tol_point);
                double Q[3];
                ASSERT_GE(ag_srf_point(uv[0], uv[1], S, Q), 0);
                for (int g = 0; g < 3; ++g)
                    EXPECT_NEAR(Q[g], kCeR * P[g] / r, ag_tol_point);
            }
    // A patch taken out of it evaluates through the same formula, on the
    // surface's own parameters.
    S->node = S->node0;
    int err = -1;
    AG_SURFACE* B = ag_srf_patch_bezier(S, nullptr, &err);
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(ag_srf_has_custom_eval(B), 1);
    double P[3], want[3];
    ASSERT_GE(ag_srf_point(0.3, 0.4, B, P), 0);
    ceSphere(0.3, 0.4, 0, 0, want);
    for (int g = 0; g < 3; ++g)
        EXPECT_NEAR(P[g], want[g], 1e-15);
    freeSrf(B);
    freeSrf(S);
}

TEST(SrfCustomEval, SampledFrameHoldsTheSurface) {
    gCeFail = false;
    gCePatchCollapse = false;
    AG_SURFACE* S = cePatchMake();
    ASSERT_NE(S, nullptr);
    AG_SLAB slab{};
    ASSERT_EQ(ag_srf_custom_frame(S, &slab), 0);
    // The frame is the tangent plane at the centre.
    double C[3], Su[3], Sv[3];
    cePatchF(0.5, 0.5, 1, 0, Su);
    cePatchF(0.5, 0.5, 0, 1, Sv);
    cePatchF(0.5, 0.5, 0, 0, C);
    double n[3] = {Su[1] * Sv[2] - Su[2] * Sv[1], Su[2] * Sv[0] - Su[0] * Sv[2],
                   Su[0] * Sv[1] - Su[1] * Sv[0]};
    const double ln = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int g = 0; g < 3; ++g)
        EXPECT_NEAR(slab.normal[g], n[g] / ln, 1e-14);
    // Every point of the surface lies in the slab, and the slab is not
    // much larger than the surface needs.
    double worstC = 1;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) {
            double P[3], N[3], a[3], b[3];
            cePatchF(i / 20.0, j / 20.0, 0, 0, P);
            EXPECT_EQ(ag_rect_slab_contains(&slab, P, 1e-12, nullptr, nullptr), 1) << i << " " << j;
            cePatchF(i / 20.0, j / 20.0, 1, 0, a);
            cePatchF(i / 20.0, j / 20.0, 0, 1, b);
            N[0] = a[1] * b[2] - a[2] * b[1];
            N[1] = a[2] * b[0] - a[0] * b[2];
            N[2] = a[0] * b[1] - a[1] * b[0];
            const double l = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
            const double c =
                (N[0] * slab.normal[0] + N[1] * slab.normal[1] + N[2] * slab.normal[2]) / l;
            worstC = std::fmin(worstC, c);
        }
    EXPECT_LT(slab.ext1, 1.3);
    EXPECT_LT(slab.ext2, 1.3);
    // The spread bounds the turn of the normals and stays below the stop.
    EXPECT_GE(slab.cone, 1 - worstC * worstC - 1e-3);
    EXPECT_LT(slab.cone, 0.25);
    // The slab of a custom patch is this frame.
    AG_SLAB viaSlab{};
    ASSERT_EQ(ag_srf_slab(S, &viaSlab), 0);
    EXPECT_EQ(viaSlab.ext1, slab.ext1);
    EXPECT_EQ(viaSlab.cone, slab.cone);
    // A collapsed evaluator has no tangent plane.
    gCePatchCollapse = true;
    EXPECT_EQ(ag_srf_custom_frame(S, &slab), 2);
    gCePatchCollapse = false;
    freeSrf(S);
    // The sphere's normals turn past 30 degrees: the spread is 1.
    AG_SURFACE* sphere = ceMake();
    ASSERT_EQ(ag_srf_custom_frame(sphere, &slab), 0);
    EXPECT_EQ(slab.cone, 1.0);
    freeSrf(sphere);
}

// Every operation with a custom-evaluator branch, one at a time on the
// one-patch formula surface: what it makes evaluates through the formula,
// or, where the operation drops attributes, through the net alone.
TEST(SrfCustomEval, EachOperationHonoursTheFormula) {
    gCeFail = false;
    gCePatchCollapse = false;
    auto extraAttr = [](AG_SURFACE* s) {
        void* v = ag_alloc(64);
        ASSERT_EQ(ag_attr_set(&s->attr, v, AG_ATTR_PLANE, 64, 1), 1);
    };
    struct Row {
        const char* name;
        std::function<void(AG_SURFACE*)> check;
    };
    const Row rows[] = {
        {"copy into a surface with attributes of its own",
         [&](AG_SURFACE* S) {
             AG_SURFACE* dst = ag_srf_copy(S, nullptr);
             ASSERT_NE(dst, nullptr);
             ag_attr_free_all(&dst->attr);
             extraAttr(dst);
             ASSERT_EQ(ag_srf_copy(S, dst), dst);
             EXPECT_EQ(ag_attr_find(&dst->attr, AG_ATTR_PLANE), nullptr);
             ASSERT_NE(ag_srf_custom_eval_record(dst), nullptr);
             EXPECT_EQ(ag_srf_custom_eval_record(dst)->owner, dst);
             ceExpectOnFormula(dst);
             freeSrf(dst);
         }},
        {"copy of a surface with another attribute",
         [&](AG_SURFACE* S) {
             extraAttr(S);
             AG_SURFACE* C = ag_srf_copy(S, nullptr);
             ASSERT_NE(C, nullptr);
             EXPECT_EQ(ag_attr_find(&C->attr, AG_ATTR_PLANE), nullptr);
             ceExpectOnFormula(C);
             freeSrf(C);
         }},
        {"Bezier split along u",
         [&](AG_SURFACE* S) {
             AG_SURFACE* B = ag_srf_copy(S, nullptr);
             ASSERT_EQ(ag_srf_bezier_split_u(S, 0.4, B), 1);
             EXPECT_DOUBLE_EQ(*S->node0->u, 0.4);
             EXPECT_DOUBLE_EQ(*B->noden->u, 0.4);
             ASSERT_NE(ag_srf_custom_eval_record(B), nullptr);
             ceExpectOnFormula(S);
             ceExpectOnFormula(B);
             freeSrf(B);
         }},
        {"Bezier split along v",
         [&](AG_SURFACE* S) {
             AG_SURFACE* B = ag_srf_copy(S, nullptr);
             ASSERT_EQ(ag_srf_bezier_split_v(S, 0.7, B), 1);
             EXPECT_DOUBLE_EQ(*S->node0->v, 0.7);
             ceExpectOnFormula(S);
             ceExpectOnFormula(B);
             freeSrf(B);
         }},
        // The sphere's net reaches out to 2 sqrt 2 at its arcs' middle
        // points; the formula stays within radius 2.
        {"box of the current patch of the formula sphere",
         [&](AG_SURFACE*) {
             AG_SURFACE* Q = ceMake();
             ASSERT_NE(Q, nullptr);
             Q->node = Q->node0;
             AG_BOX* box = ag_srf_patch_box(Q, nullptr);
             ASSERT_NE(box, nullptr);
             // The first patch: theta and phi over a quarter each.
             const double lo[3] = {0, 0, -kCeR}, hi[3] = {kCeR, kCeR, 0};
             for (int g = 0; g < 3; ++g) {
                 EXPECT_LE(box->min[g], lo[g] + 1e-3);
                 EXPECT_GE(box->max[g], hi[g] - 1e-3);
                 EXPECT_GE(box->min[g], lo[g] - 0.05);
                 EXPECT_LE(box->max[g], hi[g] + 0.05);
             }
             ag_box_free(&box, 3);
             freeSrf(Q);
         }},
        {"box of the whole formula sphere",
         [&](AG_SURFACE*) {
             AG_SURFACE* Q = ceMake();
             ASSERT_NE(Q, nullptr);
             ag_box_reset(Q);
             AG_BOX* box = ag_box_of(Q);
             ASSERT_NE(box, nullptr);
             for (int g = 0; g < 3; ++g) {
                 EXPECT_LE(box->min[g], -kCeR + 1e-3);
                 EXPECT_GE(box->max[g], kCeR - 1e-3);
                 EXPECT_GE(box->min[g], -kCeR - 0.05);
                 EXPECT_LE(box->max[g], kCeR + 0.05);
             }
             freeSrf(Q);
         }},
        {"Bezier patch",
         [&](AG_SURFACE* S) {
             S->node = S->node0;
             int err = -1;
             AG_SURFACE* P = ag_srf_patch_bezier(S, nullptr, &err);
             EXPECT_EQ(err, 0);
             ASSERT_NE(P, nullptr);
             ceExpectOnFormula(P);
             freeSrf(P);
         }},
        {"degree elevation drops the attributes",
         [&](AG_SURFACE* S) {
             AG_SURFACE* E = ag_srf_elevate_u(S);
             ASSERT_NE(E, nullptr);
             EXPECT_EQ(ag_srf_has_custom_eval(E), 0);
             if (E != S)
                 freeSrf(E);
         }},
        {"oriented slab",
         [&](AG_SURFACE* S) {
             S->node = S->node0;
             AG_SLAB slab{};
             ASSERT_EQ(ag_srf_slab(S, &slab), 0);
             for (int i = 0; i <= 10; ++i)
                 for (int j = 0; j <= 10; ++j) {
                     double F[3];
                     cePatchF(i / 10.0, j / 10.0, 0, 0, F);
                     EXPECT_EQ(ag_rect_slab_contains(&slab, F, 1e-12, nullptr, nullptr), 1);
                 }
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        AG_SURFACE* S = cePatchMake();
        ASSERT_NE(S, nullptr);
        r.check(S);
        freeSrf(S);
    }
}
