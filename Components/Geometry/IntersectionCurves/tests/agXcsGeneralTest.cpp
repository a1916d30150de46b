#include "Components/Geometry/IntersectionCurves/agXcsGeneral.h"

#include "Components/Geometry/IntersectionCurves/agPatchTree.h"
#include "Components/Geometry/IntersectionCurves/agSpxSolve.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agSpanForms.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agCrvTree.h"
#include "Components/Geometry/Projection/tests/agCcxTestSupport.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace agalgtest;
using XgV3 = agccxtest::V3;

namespace {

struct XcsHit {
    double t, u, v;
    int from, to;
    double dist;
};

// Runs the general intersection on a header of the curve and surface and
// returns its ring as plain values (the ring is freed).
std::vector<XcsHit> xcsRun(AG_CURVE* crv, AG_SURFACE* srf, double eps, int* err = nullptr,
                           bool markEnds = false) {
    AG_XCS_HEADER h{22, eps, crv, srf, nullptr};
    int e = 0;
    ag_xcs_intersect_general(&h, nullptr, nullptr, 0, 0, &e);
    if (markEnds)
        ag_xcs_mark_curve_ends(&h);
    if (err != nullptr)
        *err = e;
    std::vector<XcsHit> out;
    if (h.xcsd0 != nullptr) {
        AG_XCS_POINT* p = h.xcsd0;
        do {
            out.push_back({p->t, p->uv[0], p->uv[1], p->from, p->to, p->dist});
            p = p->next;
        } while (p != h.xcsd0);
    }
    ag_xcs_ring_free(&h.xcsd0);
    return out;
}

// A bicubic (or any degree) surface over a grid of count x count control
// points on [0, n]^2 with clamped uniform knots; z from the function.
template <class F> Flat xgGrid(int deg, int n, F z, bool rational = false) {
    Flat f;
    f.mu = f.mv = deg;
    f.nu = f.nv = n;
    f.rational = rational;
    for (int i = 0; i < deg - 1; ++i)
        f.U.push_back(0);
    for (int i = 0; i <= n; ++i)
        f.U.push_back(i);
    for (int i = 0; i < deg - 1; ++i)
        f.U.push_back(n);
    f.V = f.U;
    // Control points at the Greville abscissae: x = u and y = v exactly.
    const int c = n + deg;
    std::vector<double> full{0.0};
    full.insert(full.end(), f.U.begin(), f.U.end());
    full.push_back(n);
    std::vector<double> g(static_cast<size_t>(c));
    for (int i = 0; i < c; ++i) {
        double sum = 0;
        for (int k = 1; k <= deg; ++k)
            sum += full[static_cast<size_t>(i + k)];
        g[static_cast<size_t>(i)] = sum / deg;
    }
    for (int j = 0; j < c; ++j)
        for (int i = 0; i < c; ++i) {
            const double x = g[static_cast<size_t>(i)], y = g[static_cast<size_t>(j)];
            f.P.insert(f.P.end(), {x, y, z(i, j)});
            if (rational)
                f.P.push_back(1.0);
        }
    return f;
}

AG_SURFACE* xgPlaneZ(double z0, int n = 2) {
    return build(xgGrid(3, n, [=](int, int) { return z0; }));
}

struct XgSrf {
    AG_SURFACE* s;
    explicit XgSrf(AG_SURFACE* x) : s(x) {}
    ~XgSrf() { freeSrf(s); }
    XgSrf(const XgSrf&) = delete;
    XgSrf& operator=(const XgSrf&) = delete;
};

// Quarter-circle arcs of radius r about (c, zc) from angle a0: a rational
// quadratic profile.
struct XgProfile {
    int m, n;
    std::vector<double> knots, rho, z, w;
};

XgProfile xgArcs(double c, double zc, double r, double a0, int quarters) {
    const double h = std::sqrt(0.5);
    XgProfile p{2, 2 * quarters - 1, {}, {}, {}, {}};
    for (int k = 0; k <= quarters; ++k)
        p.knots.insert(p.knots.end(), {double(k), double(k)});
    for (int k = 0; k <= 2 * quarters; ++k) {
        const double a = a0 + k * M_PI / 4, s = k % 2 == 1 ? 1 / h : 1.0;
        p.rho.push_back(c + r * s * std::cos(a));
        p.z.push_back(zc + r * s * std::sin(a));
        p.w.push_back(k % 2 == 1 ? h : 1.0);
    }
    return p;
}

AG_SURFACE* xgRevolve(const XgProfile& p) {
    const XgProfile circle = xgArcs(0, 0, 1, 0, 4);
    Flat f;
    f.rational = true;
    f.mu = circle.m;
    f.nu = circle.n;
    f.mv = p.m;
    f.nv = p.n;
    f.U = circle.knots;
    f.V = p.knots;
    for (size_t j = 0; j < p.rho.size(); ++j)
        for (size_t i = 0; i < circle.rho.size(); ++i)
            f.P.insert(f.P.end(), {circle.rho[i] * p.rho[j], circle.z[i] * p.rho[j], p.z[j],
                                   circle.w[i] * p.w[j]});
    return build(f);
}

AG_SURFACE* xgSphere(double r) {
    return xgRevolve(xgArcs(0, 0, r, -M_PI / 2, 2));
}

AG_SURFACE* xgCylinder(double r) {
    return xgRevolve({1, 1, {0, 1}, {r, r}, {-3, 3}, {1, 1}});
}

XgV3 xgSrfPoint(AG_SURFACE* s, double u, double v) {
    XgV3 P{};
    ag_srf_point(u, v, s, P.data());
    return P;
}

XgV3 xgCrvPoint(AG_CURVE* c, double t) {
    return agccxtest::pointAt(c, t);
}

} // namespace

// --------------------------------------------------------------------------
// Patch box tree.

TEST(agPatchTree, SplitsAThreeByTwoSurfaceInOrderAndLazily) {
    XgSrf S(build([] {
        Flat f = xgGrid(3, 3, [](int i, int j) { return 0.1 * i * j; });
        // Two v spans only: drop the last row of knots and points.
        f.nv = 2;
        f.V = {0, 0, 0, 1, 2, 2, 2};
        f.P.resize(static_cast<size_t>(f.cu() * f.cv() * 3));
        return f;
    }()));
    ASSERT_NE(S.s, nullptr);
    const int live = ag_patch_tree_live_nodes();
    AG_PATCH_NODE* root = ag_patch_tree_new(S.s);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->range->uspans, 3);
    EXPECT_EQ(root->range->vspans, 2);
    EXPECT_EQ(root->child0, nullptr);
    AG_PATCH_NODE* kids[2];
    int n = 0;
    ASSERT_EQ(ag_patch_node_children(S.s, root, &n, kids), 0);
    ASSERT_EQ(n, 2);
    // 3 x 2 splits in u into 2 + 1 spans; the second half starts at u = 2.
    EXPECT_EQ(kids[0]->range->uspans, 2);
    EXPECT_EQ(kids[0]->range->vspans, 2);
    EXPECT_EQ(kids[1]->range->uspans, 1);
    EXPECT_EQ(kids[1]->range->vspans, 2);
    EXPECT_EQ(*kids[1]->range->node->u, 2.0);
    EXPECT_EQ(kids[0]->child0, nullptr);
    // The 2 x 2 half splits in u again (a tie), the 1 x 2 half in v.
    AG_PATCH_NODE* a[2];
    AG_PATCH_NODE* b[2];
    ASSERT_EQ(ag_patch_node_children(S.s, kids[0], &n, a), 0);
    EXPECT_EQ(a[0]->range->uspans, 1);
    EXPECT_EQ(a[0]->range->vspans, 2);
    EXPECT_EQ(*a[1]->range->node->u, 1.0);
    ASSERT_EQ(ag_patch_node_children(S.s, kids[1], &n, b), 0);
    EXPECT_EQ(b[0]->range->uspans, 1);
    EXPECT_EQ(b[0]->range->vspans, 1);
    EXPECT_EQ(*b[1]->range->node->v, 1.0);
    EXPECT_EQ(*b[1]->range->node->u, 2.0);
    // A leaf returns itself; its forms tighten the box once.
    AG_PATCH_NODE* leaf[2];
    ASSERT_EQ(ag_patch_node_children(S.s, b[1], &n, leaf), 1);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(leaf[0], b[1]);
    AG_PATCH_FORMS* forms = nullptr;
    int err = 0;
    EXPECT_EQ(ag_patch_node_forms(b[1], S.s, &forms, &err), 1);
    ASSERT_NE(forms, nullptr);
    AG_SURFACE* patch = ag_patch_forms_rational(forms);
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->stype, 103);
    EXPECT_EQ(*patch->node0->u, 2.0);
    EXPECT_EQ(*patch->noden->u, 3.0);
    EXPECT_EQ(*patch->node0->v, 1.0);
    EXPECT_EQ(*patch->noden->v, 2.0);
    ag_patch_forms_free(&forms);
    EXPECT_EQ(ag_patch_node_forms(b[1], S.s, &forms, &err), 0);
    ag_patch_forms_free(&forms);
    // A child in use is only detached when the root goes.
    kids[1]->use = 1;
    ag_patch_tree_free(root);
    EXPECT_EQ(kids[1]->parent, nullptr);
    EXPECT_EQ(ag_patch_tree_live_nodes(), live + 3);
    kids[1]->use = 0;
    ag_patch_tree_free(kids[1]);
    EXPECT_EQ(ag_patch_tree_live_nodes(), live);
}

TEST(agPatchTree, OnePatchSurfaceIsALeafAndBoxesHoldTheirPatches) {
    XgSrf S(build(xgGrid(3, 1, [](int i, int j) { return std::sin(i + 2.0 * j); })));
    AG_PATCH_NODE* root = ag_patch_tree_new(S.s);
    AG_PATCH_NODE* kids[2];
    int n = 0;
    EXPECT_EQ(ag_patch_node_children(S.s, root, &n, kids), 1);
    EXPECT_EQ(kids[0], root);
    ag_patch_tree_free(root);
    // Every node's box holds the surface over its range.
    XgSrf B(build(xgGrid(3, 4, [](int i, int j) { return std::cos(0.7 * i - 0.4 * j); })));
    root = ag_patch_tree_new(B.s);
    std::vector<AG_PATCH_NODE*> todo{root};
    int checked = 0;
    while (!todo.empty()) {
        AG_PATCH_NODE* nd = todo.back();
        todo.pop_back();
        if (ag_patch_node_children(B.s, nd, &n, kids) == 0)
            todo.insert(todo.end(), {kids[0], kids[1]});
        const AG_SNODE* c = nd->range->node;
        int pu = nd->range->uspans, pv = nd->range->vspans;
        for (int i = 0; i <= 8; ++i)
            for (int j = 0; j <= 8; ++j) {
                const double u = *c->u + pu * i / 8.0, v = *c->v + pv * j / 8.0;
                const XgV3 P = xgSrfPoint(B.s, u, v);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_GE(P[k], nd->box->min[k] - 1e-12);
                    EXPECT_LE(P[k], nd->box->max[k] + 1e-12);
                }
            }
        ++checked;
    }
    EXPECT_EQ(checked, 31);
    ag_patch_tree_free(root);
}

// --------------------------------------------------------------------------
// Points of one span against one patch.

namespace {

// A span/patch context over the first span of a curve and the first
// patch of a surface; the caller frees it with xgCtxFree.
AG_SPX_CTX xgCtx(AG_CURVE* c, AG_SURFACE* s, double tol) {
    AG_SPAN_REF ref{c->bs0, c->bs0->node0, 0};
    int res = 0, flag = 0;
    AG_SPX_CTX ctx{tol, ag_span_forms_of_span(&ref, nullptr, &res, &flag), nullptr, nullptr};
    s->node = s->node0;
    int err = 0;
    ag_bispan_patch_forms(s, &ctx.patch, &err);
    return ctx;
}

void xgCtxFree(AG_SPX_CTX& ctx) {
    ag_xcs_ring_free(&ctx.ring);
    ag_span_forms_free(&ctx.span);
    ag_patch_forms_free(&ctx.patch);
}

} // namespace

TEST(agSpxPoints, SnapsStoresAndMergesPoints) {
    auto C = agccxtest::segmentCurve({0.2, 0.3, -1}, {0.4, 0.6, 1}, 3);
    XgSrf S(xgPlaneZ(0, 1));
    AG_SPX_CTX ctx = xgCtx(C.get(), S.s, 1e-9);
    const int live = ag_xcs_point_live();
    AG_XCS_POINT* p = ag_xcs_point_new(&ctx, 0.5 * AG_TOL_T, 0.3, 0.45);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->t, 0.0);
    EXPECT_EQ(p->at_t_knot, 1);
    EXPECT_EQ(p->at_u_knot, 0);
    EXPECT_EQ(p->from, 99);
    EXPECT_EQ(p->next, p);
    EXPECT_NEAR(p->dist, std::sqrt(0.1 * 0.1 + 0.15 * 0.15 + 1), 1e-12);
    EXPECT_EQ(ag_spx_point_insert(p, &ctx), 1);
    // The same place again: merged, flags joined, a 99 code does not
    // overwrite.
    ctx.ring->from = -1;
    AG_XCS_POINT* q = ag_xcs_point_new(&ctx, 0, 0.3, 0.45);
    q->parallel = 1;
    q->to = 1;
    EXPECT_EQ(ag_spx_point_insert(q, &ctx), 0);
    ag_xcs_point_free(&q);
    EXPECT_EQ(ctx.ring->parallel, 1);
    EXPECT_EQ(ctx.ring->from, -1);
    EXPECT_EQ(ctx.ring->to, 1);
    // Sorted by t.
    for (double t : {0.7, 0.2, 0.9}) {
        AG_XCS_POINT* r = ag_xcs_point_new(&ctx, t, 0.3, 0.45);
        EXPECT_EQ(ag_spx_point_insert(r, &ctx), 1);
    }
    std::vector<double> ts;
    AG_XCS_POINT* w = ctx.ring;
    do {
        ts.push_back(w->t);
        w = w->next;
    } while (w != ctx.ring);
    EXPECT_EQ(ts, (std::vector<double>{0, 0.2, 0.7, 0.9}));
    xgCtxFree(ctx);
    EXPECT_EQ(ag_xcs_point_live(), live - 0);
}

TEST(agSpxPoints, PruneDropsTheMiddleOfThreeWithinSurfacePoints) {
    // A segment lying 1e-12 above the plane z = 0.
    auto C = agccxtest::segmentCurve({0.1, 0.1, 1e-12}, {0.9, 0.9, 1e-12}, 3);
    XgSrf S(xgPlaneZ(0, 1));
    AG_SPX_CTX ctx = xgCtx(C.get(), S.s, 1e-9);
    // Far enough apart (0.34) not to count as one place for the second pass.
    for (double t : {0.2, 0.5, 0.8}) {
        AG_XCS_POINT* p = ag_xcs_point_new(&ctx, t, 0.1 + 0.8 * t, 0.1 + 0.8 * t);
        p->dist = t * 1e-11; // increasing distances
        p->from = p->to = 0;
        ag_spx_point_insert(p, &ctx);
    }
    ag_spx_prune(ag_span_forms_rational(ctx.span), ag_patch_forms_rational(ctx.patch), &ctx.ring,
                 1e-9);
    ASSERT_NE(ctx.ring, nullptr);
    EXPECT_EQ(ctx.ring->t, 0.2);
    EXPECT_EQ(ctx.ring->next->t, 0.8);
    EXPECT_EQ(ctx.ring->next->next, ctx.ring);
    xgCtxFree(ctx);
}

TEST(agSpxPoints, PairVerdicts) {
    auto Far = agccxtest::segmentCurve({0.2, 0.2, 1}, {0.8, 0.8, 2}, 3);
    auto Cross = agccxtest::segmentCurve({0.2, 0.3, -1}, {0.4, 0.6, 1}, 3);
    // Slightly bent and at a shallow angle: crosses at t = 0.5 and once on
    // each side of it.
    auto Shallow = agccxtest::cubicCurve({{0.1, 0.5, -0.001},
                                          {0.1 + 0.8 / 3, 0.5, 0.002},
                                          {0.1 + 1.6 / 3, 0.5, -0.002},
                                          {0.9, 0.5, 0.001}},
                                         3);
    auto Tiny = agccxtest::segmentCurve({0.5, 0.5, 0}, {0.5, 0.5, 1e-14}, 3);
    XgSrf S(xgPlaneZ(0, 1));
    struct Case {
        const char* name;
        AG_CURVE* c;
        int verdict;
    } cases[] = {{"apart", Far.get(), 0},
                 {"transversal", Cross.get(), 2},
                 {"flat and shallow", Shallow.get(), 3},
                 {"shorter than the point tolerance", Tiny.get(), 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        AG_SPX_CTX ctx = xgCtx(k.c, S.s, 1e-9);
        int flag = 0, status = 0;
        AG_PTREE_NODE* st = ag_span_forms_tree(ctx.span, &flag);
        AG_PRTREE_NODE* pt = ag_patch_forms_tree(ctx.patch, &status);
        ASSERT_NE(st, nullptr);
        ASSERT_NE(pt, nullptr);
        EXPECT_EQ(ag_spx_pair_verdict(pt->slab, st->capsule, 1e-9), k.verdict);
        if (k.verdict == 3) {
            // Three Newton starts: every point found is a crossing, held
            // once, and the middle one is among them.
            ag_spx_newton_multi(pt, &ctx, st);
            ASSERT_NE(ctx.ring, nullptr);
            int n = 0;
            bool middle = false;
            AG_XCS_POINT* w = ctx.ring;
            do {
                ++n;
                EXPECT_LT(w->dist, 1e-9);
                EXPECT_GT(w->next == ctx.ring ? 1.0 : w->next->t - w->t, 1e-6);
                middle = middle || std::fabs(w->t - 0.5) < 1e-12;
                w = w->next;
            } while (w != ctx.ring);
            EXPECT_LE(n, 3);
            EXPECT_TRUE(middle);
        }
        ag_ptree_free(&st);
        xgCtxFree(ctx);
    }
}

// --------------------------------------------------------------------------
// The header's ring.

TEST(agXcsGeneral, RingMergesRepeatsByDistanceAndMarksEnds) {
    auto C = agccxtest::segmentCurve({0, 0, -1}, {1, 1, 1}, 3);
    XgSrf S(xgPlaneZ(0, 1));
    AG_XCS_HEADER h{22, 1e-9, C.get(), S.s, nullptr};
    auto point = [](double t, double u, double v, double dist) {
        auto* p = static_cast<AG_XCS_POINT*>(ag_alloc(sizeof(AG_XCS_POINT)));
        *p = AG_XCS_POINT{};
        p->t = t;
        p->uv[0] = u;
        p->uv[1] = v;
        p->dist = dist;
        p->from = p->to = 99;
        p->next = p->prev = p;
        return p;
    };
    // The speed is sqrt(6): tol_point / speed separates the two t.
    const double dt = 0.5 * AG_TOL_PT / std::sqrt(6.0);
    ASSERT_GT(dt, AG_TOL_T);
    struct Case {
        double d1, d2;
        size_t count;
    } cases[] = {{1e-7, 1e-8, 2}, {1e-6, 1e-9, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.d1);
        AG_XCS_POINT* a = point(0.5, 0.5, 0.5, k.d1);
        AG_XCS_POINT* b = point(0.5 + dt, 0.5, 0.5, k.d2);
        EXPECT_EQ(ag_xcs_pt_insert(a, &h), 1);
        const int r = ag_xcs_pt_insert(b, &h);
        if (r == 0)
            ag_dealloc(&b, sizeof(AG_XCS_POINT));
        size_t n = 0;
        AG_XCS_POINT* w = h.xcsd0;
        do {
            ++n;
            w = w->next;
        } while (w != h.xcsd0);
        EXPECT_EQ(n, k.count);
        if (k.count == 1) {
            EXPECT_EQ(h.xcsd0->dist, 1e-9); // the closer one's data
            EXPECT_EQ(h.xcsd0->t, 0.5 + dt);
        }
        ag_xcs_ring_free(&h.xcsd0);
    }
    // End marks: a point at t0 gets from -2 and keeps its to.
    AG_XCS_POINT* e = point(0.5 * AG_TOL_T, 0, 0, 0);
    e->to = 1;
    ag_xcs_pt_insert(e, &h);
    ag_xcs_mark_ends(&h);
    EXPECT_EQ(h.xcsd0->from, -2);
    EXPECT_EQ(h.xcsd0->to, 1);
    AG_XCS_POINT* f = point(1 - 0.5 * AG_TOL_T, 1, 1, 0);
    AG_XCS_POINT* ring = f;
    ag_xcs_move_pts(&h, &ring);
    EXPECT_EQ(ring, nullptr);
    ag_xcs_mark_ends(&h);
    EXPECT_EQ(h.xcsd0->prev->to, -2);
    ag_xcs_ring_free(&h.xcsd0);
}

TEST(agXcsGeneral, ClosedCurveReconcilesCodesAcrossItsSeam) {
    auto C = agccxtest::circleCurve({0.5, 0.5, 0}, 0.25, 3);
    ASSERT_NE(C, nullptr);
    ASSERT_GT(ag_curve_form(C.get()), 0);
    XgSrf S(xgPlaneZ(0, 1));
    AG_XCS_HEADER h{22, 1e-9, C.get(), S.s, nullptr};
    double t0 = *C->bs0->node0->t, t1 = *C->bs0->noden->t;
    auto* a = static_cast<AG_XCS_POINT*>(ag_alloc(sizeof(AG_XCS_POINT)));
    auto* b = static_cast<AG_XCS_POINT*>(ag_alloc(sizeof(AG_XCS_POINT)));
    *a = AG_XCS_POINT{};
    *b = AG_XCS_POINT{};
    a->t = t0;
    b->t = t1;
    a->uv[0] = b->uv[0] = 0.75;
    a->uv[1] = b->uv[1] = 0.5;
    a->from = 99;
    a->to = 1;
    b->from = -1;
    b->to = 4;
    a->next = a->prev = a;
    b->next = b->prev = b;
    ag_xcs_point_insert(a, &h);
    EXPECT_EQ(ag_xcs_point_insert(b, &h), 1);
    // a's unset from takes b's; b's undetermined to takes a's.
    EXPECT_EQ(a->from, -1);
    EXPECT_EQ(b->to, 1);
    ag_xcs_mark_curve_ends(&h);
    EXPECT_EQ(a->from, -2);
    EXPECT_EQ(b->to, -2);
    ag_xcs_ring_free(&h.xcsd0);
}

// --------------------------------------------------------------------------
// Curve/surface intersection against closed forms.

TEST(agXcsGeneral, LinesAgainstPlaneSphereAndCylinder) {
    XgSrf plane(xgPlaneZ(0.25, 3));
    XgSrf sphere(xgSphere(1.0));
    XgSrf cylinder(xgCylinder(0.5));
    // Line P + t (Q - P) on [0, 1].
    struct Case {
        const char* name;
        AG_SURFACE* s;
        XgV3 P, Q;
        std::vector<double> ts; ///< closed-form crossing parameters
    };
    const double a = 1 / std::sqrt(3.0);
    std::vector<Case> cases = {
        {"plane", plane.s, {0.3, 0.4, -1}, {2.5, 1.9, 1}, {0.625}},
        {"sphere through its centre",
         sphere.s,
         {-2, 0.1, 0.2},
         {2, 0.1, 0.2},
         {0.5 - std::sqrt(1 - 0.05) / 4, 0.5 + std::sqrt(1 - 0.05) / 4}},
        {"sphere diagonal",
         sphere.s,
         {-a * 1.5, -a * 1.5, -a * 1.5},
         {a * 1.5, a * 1.5, a * 1.5},
         {1.0 / 6, 5.0 / 6}},
        {"cylinder across its axis",
         cylinder.s,
         {-1, 0.2, 0.3},
         {1, 0.2, 0.3},
         {0.5 - std::sqrt(0.25 - 0.04) / 2, 0.5 + std::sqrt(0.25 - 0.04) / 2}},
        {"missing the cylinder", cylinder.s, {-1, 0.6, 0.3}, {1, 0.6, 0.3}, {}},
        {"starting on the plane", plane.s, {0.5, 0.7, 0.25}, {1.5, 1.2, 1}, {0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto C = agccxtest::segmentCurve(k.P, k.Q, 3);
        int err = 0;
        const auto hits = xcsRun(C.get(), k.s, 1e-9, &err);
        EXPECT_EQ(err, 0);
        ASSERT_EQ(hits.size(), k.ts.size());
        for (size_t i = 0; i < hits.size(); ++i) {
            EXPECT_NEAR(hits[i].t, k.ts[i], 1e-9);
            const XgV3 S = xgSrfPoint(k.s, hits[i].u, hits[i].v);
            const XgV3 X = xgCrvPoint(C.get(), hits[i].t);
            EXPECT_LT(agccxtest::distance(S, X), 1e-9);
        }
    }
}

TEST(agXcsGeneral, AStraightSpanBesideTheControlHullIsDroppedBeforeAnySolve) {
    XgSrf S(xgPlaneZ(0.25, 1));
    struct Case {
        const char* name;
        XgV3 P, Q;
        int may;
    } cases[] = {{"across", {0.2, 0.2, -1}, {0.8, 0.7, 1}, 1},
                 {"beside, parallel to the plane", {0.2, 0.2, 0.26}, {0.8, 0.7, 0.26}, 0},
                 {"beside the patch's side", {1.2, -1, 0}, {1.2, 2, 0.5}, 0},
                 {"shorter than the point tolerance", {0.5, 0.5, 3}, {0.5, 0.5, 3 + 1e-12}, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto C = agccxtest::segmentCurve(k.P, k.Q, 3);
        EXPECT_EQ(ag_line_span_patch_may_cross(1e-9, C->bs0, S.s), k.may);
    }
    // A cubic is never excluded this way.
    auto K = agccxtest::cubicCurve({{0, 0, 3}, {1, 0, 3}, {2, 0, 3}, {3, 0, 3}}, 3);
    EXPECT_EQ(ag_line_span_patch_may_cross(1e-9, K->bs0, S.s), 1);
}

TEST(agXcsGeneral, CubicThroughABicubicWithKnownCrossings) {
    // z = f(x, y) = 0.3 (x - 1)(y - 1) is bilinear in (u, v) = (x, y), so a
    // bicubic over the Greville grid holds it exactly.
    XgSrf S(build(xgGrid(3, 2, [](int i, int j) {
        const double g[5] = {0, 1.0 / 3, 1, 5.0 / 3, 2};
        return 0.3 * (g[i] - 1) * (g[j] - 1);
    })));
    // The curve (x, y, z) = (2s, 0.5 + s, c(s)) with c a cubic whose
    // crossings with f along the path are at s = 0.2, 0.5 and 0.8:
    // c(s) = f(2s, 0.5 + s) + (s - 0.2)(s - 0.5)(s - 0.8).
    auto c = [](double s) {
        return 0.3 * (2 * s - 1) * (s - 0.5) + (s - 0.2) * (s - 0.5) * (s - 0.8);
    };
    // Interpolated exactly by one cubic Bezier span: control points from
    // the polynomial's values at s = 0, 1/3, 2/3, 1.
    std::vector<XgV3> ctl;
    {
        const double v0 = c(0), v1 = c(1.0 / 3), v2 = c(2.0 / 3), v3 = c(1);
        // Bezier from four samples of a cubic.
        const double b1 = (-5 * v0 + 18 * v1 - 9 * v2 + 2 * v3) / 6;
        const double b2 = (2 * v0 - 9 * v1 + 18 * v2 - 5 * v3) / 6;
        ctl = {
            {0, 0.5, v0}, {2.0 / 3, 0.5 + 1.0 / 3, b1}, {4.0 / 3, 0.5 + 2.0 / 3, b2}, {2, 1.5, v3}};
    }
    auto C = agccxtest::cubicCurve(ctl, 3);
    ASSERT_NE(C, nullptr);
    int err = 0;
    const auto hits = xcsRun(C.get(), S.s, 1e-10, &err);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(hits.size(), 3u);
    const double want[3] = {0.2, 0.5, 0.8};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(hits[i].t, want[i], 1e-9);
        EXPECT_NEAR(hits[i].u, 2 * want[i], 1e-9);
        EXPECT_NEAR(hits[i].v, 0.5 + want[i], 1e-9);
        // The curve passes from one side to the other at every crossing
        // (the span's own ends keep their provisional local codes 3 / -3).
        EXPECT_EQ(hits[i].from > 0, hits[i].to < 0) << i;
        EXPECT_NE(hits[i].from, 0);
        EXPECT_NE(hits[i].to, 0);
    }
}

TEST(agXcsGeneral, ATangentialTouchIsReportedOnce) {
    // A cubic in the plane y = 0.7 whose height is symmetric about t = 0.5,
    // z(t) = 0.25 + 0.81 ((1 - t)^3 - 3 t (1 - t)^2 - 3 t^2 (1 - t) + t^3),
    // lowest at t = 0.5 (z = 0.25 - 0.405, x = 1.1): a plane there is
    // touched once; a plane a little higher is crossed twice.
    auto C = agccxtest::cubicCurve({{0.2, 0.7, 0.25 + 0.81},
                                    {1.1, 0.7, 0.25 - 0.81},
                                    {1.1, 0.7, 0.25 - 0.81},
                                    {2.0, 0.7, 0.25 + 0.81}},
                                   3);
    XgSrf T(xgPlaneZ(0.25 - 0.405, 2));
    int err = 0;
    const auto touch = xcsRun(C.get(), T.s, 1e-9, &err);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(touch.size(), 1u);
    EXPECT_NEAR(touch[0].t, 0.5, 1e-4);
    EXPECT_NEAR(touch[0].u, 1.1, 1e-4);
    EXPECT_NEAR(touch[0].v, 0.7, 1e-9);
    EXPECT_LT(touch[0].dist, 1e-9);
    XgSrf P(xgPlaneZ(0.25 - 0.4, 2));
    const auto two = xcsRun(C.get(), P.s, 1e-9, &err);
    EXPECT_EQ(two.size(), 2u);
}

TEST(agXcsGeneral, ACurveLyingInTheSurfaceIsAnOverlapPair) {
    XgSrf S(xgPlaneZ(0.25, 2));
    auto C = agccxtest::cubicCurve(
        {{0.3, 0.2, 0.25}, {0.9, 1.5, 0.25}, {1.2, 0.1, 0.25}, {1.8, 1.7, 0.25}}, 3);
    int err = 0;
    const auto hits = xcsRun(C.get(), S.s, 1e-9, &err, true);
    EXPECT_EQ(err, 0);
    std::string listed;
    for (const XcsHit& x : hits)
        listed += " " + std::to_string(x.t) + " (" + std::to_string(x.u) + ", " +
                  std::to_string(x.v) + ") " + std::to_string(x.from) + "/" + std::to_string(x.to);
    ASSERT_EQ(hits.size(), 2u) << listed;
    EXPECT_NEAR(hits[0].t, 0, 1e-12);
    EXPECT_NEAR(hits[1].t, 1, 1e-12);
    EXPECT_EQ(hits[0].from, -2);
    EXPECT_EQ(hits[0].to, 0);
    EXPECT_EQ(hits[1].from, 0);
    EXPECT_EQ(hits[1].to, -2);
}

// --------------------------------------------------------------------------
// Against a brute-force reference.

namespace {

struct XgRef {
    std::vector<double> t;
    bool ambiguous = false;
    int why = 0; ///< 1 near a side, 2 Newton failed, 3 nearly tangential, 4 a dip
};

bool xgNewton(AG_CURVE* C, AG_SURFACE* S, double& t, double& u, double& v) {
    for (int it = 0; it < 60; ++it) {
        double P[3], D[3], Q[3], Su[3], Sv[3];
        if (ag_curve_deriv_at(t, C, P, D) != 0 || ag_srf_point_deriv(u, v, S, Q, Su, Sv) < 0)
            return false;
        double F[3], nSu[3], nSv[3], x[3], det = 0;
        ag_v_sub(Q, P, F, 3);
        if (ag_v_len(F, 3) < 1e-14)
            return true;
        ag_v_negate(Su, nSu, 3);
        ag_v_negate(Sv, nSv, 3);
        // D dt - Su du - Sv dv = S - C
        double M[9] = {D[0], nSu[0], nSv[0], D[1], nSu[1], nSv[1], D[2], nSu[2], nSv[2]};
        const double a = M[0] * (M[4] * M[8] - M[5] * M[7]) - M[1] * (M[3] * M[8] - M[5] * M[6]) +
                         M[2] * (M[3] * M[7] - M[4] * M[6]);
        det = a;
        if (std::fabs(det) < 1e-300)
            return false;
        for (int c = 0; c < 3; ++c) {
            double N[9];
            std::copy(M, M + 9, N);
            for (int r = 0; r < 3; ++r)
                N[r * 3 + c] = F[r];
            x[c] = (N[0] * (N[4] * N[8] - N[5] * N[7]) - N[1] * (N[3] * N[8] - N[5] * N[6]) +
                    N[2] * (N[3] * N[7] - N[4] * N[6])) /
                   det;
        }
        t += x[0];
        u += x[1];
        v += x[2];
    }
    double P[3], Q[3];
    ag_curve_point_at(t, C, P);
    ag_srf_point(u, v, S, Q);
    return ag_v_dist(P, Q, 3) < 1e-12;
}

// Crossings from sign changes of the signed distance along dense samples,
// each refined by Newton on the exact curve and surface. Ambiguous when a
// crossing lies near the surface's sides, is nearly tangential, or the
// distance dips close to zero without a sign change.
XgRef xgReference(AG_CURVE* C, AG_SURFACE* S, double t1, int samples) {
    XgRef ref;
    const double lo[2] = {*S->node0->u, *S->node0->v}, hi[2] = {*S->noden->u, *S->noden->v};
    std::vector<double> d(static_cast<size_t>(samples + 1)), us(d.size()), vs(d.size());
    std::vector<int> inside(d.size());
    double uv[2] = {0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1])};
    for (int i = 0; i <= samples; ++i) {
        const double t = t1 * i / samples;
        double P[3], Q[3], N[3];
        ag_curve_point_at(t, C, P);
        int err = 0;
        // From the last foot; the global search where that does not settle.
        double u = uv[0], v = uv[1];
        if (i > 0 && ag_srf_project_local(S, P, &u, &v, nullptr, 1e-12) == 1) {
            uv[0] = u;
            uv[1] = v;
        } else {
            ag_srf_closest_uv(S, P, uv, &err);
        }
        ag_srf_point_unit_normal(uv[0], uv[1], S, Q, N);
        double D[3];
        ag_v_sub(P, Q, D, 3);
        const size_t k = static_cast<size_t>(i);
        d[k] = ag_v_dot(D, N, 3);
        us[k] = uv[0];
        vs[k] = uv[1];
        const double m = 1e-3;
        inside[k] =
            uv[0] > lo[0] + m && uv[0] < hi[0] - m && uv[1] > lo[1] + m && uv[1] < hi[1] - m;
        // Near a side with a small distance: a crossing could hide there.
        if (!inside[k] && ag_v_len(D, 3) < 0.05) {
            ref.ambiguous = true;
            ref.why = 1;
        }
    }
    for (int i = 0; i < samples; ++i) {
        const size_t a = static_cast<size_t>(i), b = a + 1;
        if (!inside[a] || !inside[b])
            continue;
        if ((d[a] < 0) != (d[b] < 0)) {
            double t = t1 * (i + 0.5) / samples, u = 0.5 * (us[a] + us[b]),
                   v = 0.5 * (vs[a] + vs[b]);
            if (!xgNewton(C, S, t, u, v) ||
                std::fabs(t - t1 * (i + 0.5) / samples) > 2 * t1 / samples) {
                ref.ambiguous = true;
                ref.why = 2;
                continue;
            }
            double P[3], D[3], Q[3], N[3];
            ag_curve_deriv_at(t, C, P, D);
            ag_srf_point_unit_normal(u, v, S, Q, N);
            if (std::fabs(ag_v_dot(D, N, 3)) < 0.05 * ag_v_len(D, 3)) {
                ref.ambiguous = true;
                ref.why = 3;
            }
            ref.t.push_back(t);
        } else if (i > 0 && (d[a - 1] < 0) == (d[a] < 0) && std::fabs(d[a]) < 2e-3 &&
                   std::fabs(d[a]) <= std::fabs(d[a - 1]) && std::fabs(d[a]) <= std::fabs(d[b])) {
            ref.ambiguous = true;
            ref.why = 4;
        }
    }
    return ref;
}

// A random cubic of four spans over the square [0.4, 1.6]^2, height in
// [-0.6, 0.6].
agccxtest::Curve xgRandomCubic(std::mt19937& rng) {
    std::uniform_real_distribution<double> U(0.0, 1.0);
    std::vector<XgV3> ctl;
    for (int i = 0; i < 7; ++i)
        ctl.push_back({0.4 + 1.2 * U(rng), 0.4 + 1.2 * U(rng), -0.6 + 1.2 * U(rng)});
    return agccxtest::cubicCurve(ctl, 3);
}

AG_SURFACE* xgRandomSurface(std::mt19937& rng, bool rational) {
    std::uniform_real_distribution<double> U(0.0, 1.0);
    Flat f = xgGrid(
        3, 2, [&](int, int) { return -0.3 + 0.6 * U(rng); }, rational);
    if (rational)
        for (size_t k = 3; k < f.P.size(); k += 4)
            f.P[k] = 0.5 + 1.5 * U(rng);
    return build(f);
}

} // namespace

TEST(agXcsGeneral, RandomCubicsAgainstRandomBicubicsMatchTheReference) {
    std::mt19937 rng(131);
    int compared = 0, crossings = 0;
    int skipped[5] = {0, 0, 0, 0, 0};
    for (int round = 0; round < 40; ++round) {
        const bool rational = round % 2 == 1;
        SCOPED_TRACE("round " + std::to_string(round) + (rational ? " rational" : " polynomial"));
        auto C = xgRandomCubic(rng);
        XgSrf S(xgRandomSurface(rng, rational));
        ASSERT_NE(C, nullptr);
        ASSERT_NE(S.s, nullptr);
        const XgRef ref = xgReference(C.get(), S.s, 4.0, 1500);
        int err = 0;
        const auto hits = xcsRun(C.get(), S.s, 1e-10, &err);
        EXPECT_EQ(err, 0);
        if (ref.ambiguous) {
            ++skipped[ref.why];
            continue;
        }
        ++compared;
        crossings += static_cast<int>(ref.t.size());
        std::string listed = "found:";
        for (const XcsHit& x : hits)
            listed += " " + std::to_string(x.t) + " (" + std::to_string(x.u) + ", " +
                      std::to_string(x.v) + ") " + std::to_string(x.dist) + " " +
                      std::to_string(x.from) + "/" + std::to_string(x.to);
        listed += "; reference:";
        for (double t : ref.t)
            listed += " " + std::to_string(t);
        ASSERT_EQ(hits.size(), ref.t.size()) << listed;
        for (size_t i = 0; i < hits.size(); ++i) {
            EXPECT_NEAR(hits[i].t, ref.t[i], 1e-9) << listed;
            const XgV3 X = xgCrvPoint(C.get(), hits[i].t);
            const XgV3 P = xgSrfPoint(S.s, hits[i].u, hits[i].v);
            EXPECT_LT(agccxtest::distance(X, P), 1e-9);
        }
    }
    EXPECT_GE(compared, 15) << skipped[1] << " " << skipped[2] << " " << skipped[3] << " "
                            << skipped[4];
    EXPECT_GE(crossings, 15);
}

// --------------------------------------------------------------------------
// Interrupts, memory and careless input.

namespace {

int gXgPolls = 0;
bool gXgStop = false;

void* xgInterrupt() {
    ++gXgPolls;
    static int token = 0;
    return gXgStop ? &token : nullptr;
}

// A long wavy cubic close to a wavy 4 x 4 surface: many span/patch pairs.
struct XgBig {
    agccxtest::Curve C;
    AG_SURFACE* S = nullptr;
    XgBig() {
        std::vector<XgV3> ctl;
        for (int i = 0; i < 163; ++i) {
            const double s = i / 162.0;
            ctl.push_back({0.1 + 7.8 * s, 4 + 3.7 * std::sin(17 * s), 0.25 * std::sin(61 * s)});
        }
        C = agccxtest::cubicCurve(ctl, 3);
        S = build(xgGrid(3, 8, [](int i, int j) { return 0.1 * std::sin(1.3 * i + 0.7 * j); }));
    }
    ~XgBig() { freeSrf(S); }
    XgBig(const XgBig&) = delete;
    XgBig& operator=(const XgBig&) = delete;
};

} // namespace

TEST(agXcsGeneral, AnInterruptStopsTheSearchAndFreesEverything) {
    XgBig big;
    AG_INTERRUPT_HOOK old = ag_set_interrupt_hook(xgInterrupt);
    gXgPolls = 0;
    gXgStop = false;
    int err = 0;
    const auto all = xcsRun(big.C.get(), big.S, 1e-9, &err);
    EXPECT_EQ(err, 0);
    EXPECT_GT(all.size(), 10u);
    ASSERT_GE(gXgPolls, 1) << "the case must be large enough to be polled; " << ag_spx_calls();
    {
        AllocCounter counter;
        const long live = counter.live();
        const int trees = ag_patch_tree_live_nodes();
        const int points = ag_xcs_point_live();
        gXgStop = true;
        gXgPolls = 0;
        AG_XCS_HEADER h{22, 1e-9, big.C.get(), big.S, nullptr};
        ag_xcs_general(&h, nullptr, nullptr, 0, 0, &err);
        EXPECT_EQ(err, 5836);
        EXPECT_EQ(gXgPolls, 1);
        EXPECT_EQ(h.xcsd0, nullptr);
        EXPECT_EQ(counter.live(), live);
        EXPECT_EQ(counter.sizeMismatches(), 0);
        EXPECT_EQ(ag_patch_tree_live_nodes(), trees);
        EXPECT_EQ(ag_xcs_point_live(), points);
    }
    ag_set_interrupt_hook(old);
}

TEST(agXcsGeneral, EveryBlockIsFreedWithItsOwnSizeAndKeptTreesAreReused) {
    XgBig big;
    // The objects' own boxes are made on first use; not counted here.
    (void)xcsRun(big.C.get(), big.S, 1e-9);
    AllocCounter counter;
    const long live = counter.live();
    AG_CRV_TREE_NODE* ct = nullptr;
    AG_PATCH_NODE* pt = nullptr;
    AG_XCS_HEADER h{22, 1e-9, big.C.get(), big.S, nullptr};
    int err = 0;
    ag_xcs_general(&h, &ct, &pt, 1, 1, &err);
    EXPECT_EQ(err, 0);
    ASSERT_NE(ct, nullptr);
    ASSERT_NE(pt, nullptr);
    std::vector<double> first;
    for (AG_XCS_POINT* p = h.xcsd0; p != nullptr; p = p->next == h.xcsd0 ? nullptr : p->next)
        first.push_back(p->t);
    ag_xcs_ring_free(&h.xcsd0);
    // A second run on the kept trees finds the same points.
    ag_xcs_general(&h, &ct, &pt, 0, 0, &err);
    EXPECT_EQ(ct, nullptr);
    EXPECT_EQ(pt, nullptr);
    std::vector<double> second;
    for (AG_XCS_POINT* p = h.xcsd0; p != nullptr; p = p->next == h.xcsd0 ? nullptr : p->next)
        second.push_back(p->t);
    ag_xcs_ring_free(&h.xcsd0);
    EXPECT_EQ(first, second);
    EXPECT_GT(first.size(), 10u);
    EXPECT_EQ(counter.live(), live);
    EXPECT_EQ(counter.sizeMismatches(), 0);
}

TEST(agXcsGeneral, CarelessInputIsRefused) {
    XgSrf S(xgPlaneZ(0.25, 2));
    auto C = agccxtest::segmentCurve({0.3, 0.4, -1}, {1.5, 1.2, 1}, 3);
    for (double eps : {0.0, -1e-9, std::nan("")}) {
        SCOPED_TRACE(eps);
        int err = 0;
        EXPECT_TRUE(xcsRun(C.get(), S.s, eps, &err).empty());
        EXPECT_EQ(err, 1);
    }
    auto N = agccxtest::cubicCurve({{0, 0, 0}, {1, std::nan(""), 0}, {1, 1, 1}, {2, 2, 2}}, 3);
    int err = 0;
    if (N != nullptr) {
        EXPECT_TRUE(xcsRun(N.get(), S.s, 1e-9, &err).empty());
        EXPECT_EQ(err, 1);
    }
    int e2 = 0;
    ag_xcs_intersect_general(nullptr, nullptr, nullptr, 0, 0, &e2);
    EXPECT_EQ(e2, 1);
    // A surface collapsed to one point on the curve: refused or answered,
    // never more than that point, and the search ends.
    XgSrf D(build(xgGrid(3, 2, [](int, int) { return 0.0; })));
    for (AG_SNODE* row = D.s->node0; row != nullptr; row = row->vnext)
        for (AG_SNODE* c = row; c != nullptr; c = c->unext)
            if (c->Pw != nullptr) {
                c->Pw[0] = 1;
                c->Pw[1] = 1;
                c->Pw[2] = 0;
            }
    ag_box_reset(D.s);
    auto L = agccxtest::segmentCurve({0, 0, 0}, {2, 2, 0}, 3);
    int e3 = 0;
    const auto hits = xcsRun(L.get(), D.s, 1e-9, &e3);
    EXPECT_TRUE(e3 == 0 || e3 == 1) << e3;
    for (const XcsHit& x : hits)
        EXPECT_NEAR(x.t, 0.5, 1e-6);
}

// --------------------------------------------------------------------------
// The closed-form branch of the span/patch search against the general one.

namespace {

struct XgSpanHit {
    double t, u, v;
    int from, to;
};

// One span of the curve against the first patch of the surface, without
// seeds, through the closed-form (closed 1) or the general branch.
std::vector<XgSpanHit> xgSpanPatch(AG_CURVE* c, AG_SURFACE* s, int closed, int* err) {
    AG_SPX_CTX ctx = xgCtx(c, s, 1e-9);
    *err = 0;
    ag_span_patch_intersect(&ctx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, closed,
                            err);
    std::vector<XgSpanHit> out;
    if (ctx.ring != nullptr) {
        const AG_XCS_POINT* p = ctx.ring;
        do {
            out.push_back(XgSpanHit{p->t, p->uv[0], p->uv[1], p->from, p->to});
            p = p->next;
        } while (p != ctx.ring);
    }
    xgCtxFree(ctx);
    return out;
}

} // namespace

TEST(agSpxSolve, ClosedFormsAgreeWithTheGeneralSearch) {
    // The plane's closed form takes a bilinear net.
    XgSrf plane(build(xgGrid(1, 1, [](int, int) { return 0.25; })));
    plane.s->stype = 1;
    XgSrf sphere(xgSphere(1.0));
    sphere.s->stype = 4;
    XgSrf cylinder(xgCylinder(0.5));
    cylinder.s->stype = 2;
    // The first patch of the sphere and the cylinder is the quarter x, y > 0
    // (the lower half for the sphere).
    struct Case {
        const char* name;
        AG_SURFACE* s;
        std::vector<XgV3> ctl; ///< a line or a cubic
        size_t count;
    };
    const std::vector<Case> cases = {
        {"a line across the plane", plane.s, {{0.3, 0.4, -1}, {0.6, 0.5, 1}}, 1},
        {"a cubic across the plane twice",
         plane.s,
         {{0.2, 0.2, 0}, {0.4, 0.3, 1}, {0.6, 0.6, 1}, {0.8, 0.7, 0}},
         2},
        {"a line missing the patch of the plane", plane.s, {{1.3, 0.4, -1}, {1.6, 0.5, 1}}, 0},
        {"a line into the sphere's lower quarter",
         sphere.s,
         {{0.2, 0.3, -2}, {0.3, 0.2, 0}},
         1},
        {"a line through the sphere's other quarters", sphere.s, {{-0.2, -0.3, -2}, {-0.3, 0.1, 2}}, 0},
        {"a cubic through the cylinder's quarter",
         cylinder.s,
         {{0.1, 0.1, -1}, {0.9, 0.4, -0.5}, {0.9, 0.5, 0.5}, {0.1, 0.2, 1}},
         2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto C = k.ctl.size() == 2 ? agccxtest::segmentCurve(k.ctl[0], k.ctl[1], 3)
                                   : agccxtest::cubicCurve(k.ctl, 3);
        int errClosed = -1, errGeneral = -1;
        const auto closed = xgSpanPatch(C.get(), k.s, 1, &errClosed);
        const auto general = xgSpanPatch(C.get(), k.s, 0, &errGeneral);
        EXPECT_EQ(errClosed, 0);
        EXPECT_EQ(errGeneral, 0);
        EXPECT_EQ(general.size(), k.count);
        if (closed.size() != general.size()) {
            ADD_FAILURE() << closed.size() << " closed-form points, " << general.size()
                          << " general ones";
            continue;
        }
        for (size_t i = 0; i < closed.size(); ++i) {
            EXPECT_NEAR(closed[i].t, general[i].t, 1e-9);
            EXPECT_NEAR(closed[i].u, general[i].u, 1e-9);
            EXPECT_NEAR(closed[i].v, general[i].v, 1e-9);
            EXPECT_EQ(closed[i].from, general[i].from);
            EXPECT_EQ(closed[i].to, general[i].to);
            const XgV3 S = xgSrfPoint(k.s, closed[i].u, closed[i].v);
            const XgV3 X = xgCrvPoint(C.get(), closed[i].t);
            EXPECT_LT(agccxtest::distance(S, X), 1e-9);
        }
    }
    // A surface without a closed form adds nothing through that branch.
    XgSrf free(xgPlaneZ(0.25, 1));
    auto L = agccxtest::segmentCurve({0.3, 0.4, -1}, {0.6, 0.5, 1}, 3);
    int err = -1;
    EXPECT_TRUE(xgSpanPatch(L.get(), free.s, 1, &err).empty());
    EXPECT_EQ(err, 0);
    EXPECT_EQ(xgSpanPatch(L.get(), free.s, 0, &err).size(), 1u);
}
