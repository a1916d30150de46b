#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Projection/agSpanPair.h"
#include "Components/Geometry/Projection/agXccCompute.h"
#include "Components/Geometry/Projection/agXccData.h"
#include "Components/Geometry/Projection/tests/agCcxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace agccxtest;

namespace {

// One-span Bezier of degree ctl.size() - 1 on [0, 1].
Curve spBezier(const std::vector<V3>& ctl, int dim) {
    const int m = static_cast<int>(ctl.size()) - 1;
    std::vector<double> knots(static_cast<size_t>(m), 0.0);
    knots.insert(knots.end(), static_cast<size_t>(m), 1.0);
    std::vector<double> pts;
    for (const V3& p : ctl)
        pts.insert(pts.end(), p.begin(), p.begin() + dim);
    int status = 0;
    return wrapSpline(ag_spline_from_data(m, 1, knots.data(), dim, pts.data(), dim, 0, &status));
}

AG_SPAN_FORMS* spHolder(AG_SPLINE* S) {
    AG_SPAN_FORMS* h = ag_span_forms_new(S->dim);
    AG_SPLINE* c = ag_spline_copy_bezier(S, nullptr);
    c->ctype = AG_CTYPE_BEZIER;
    h->rational = c;
    return h;
}

// A job over two curves' first spans, freed with its ring.
struct SpJob {
    AG_SPAN_PAIR job{};
    SpJob(AG_CURVE* A, AG_CURVE* B, double tol) {
        job = AG_SPAN_PAIR{tol, spHolder(A->bs0), spHolder(B->bs0), nullptr};
    }
    ~SpJob() {
        ag_xpt_ring_free(&job.ring);
        ag_span_forms_free(&job.A);
        ag_span_forms_free(&job.B);
    }
    std::vector<AG_CCXD> points() const {
        std::vector<AG_CCXD> out;
        if (job.ring == nullptr)
            return out;
        const AG_CCXD* p = job.ring;
        do {
            out.push_back(*p);
            p = p->next;
        } while (p != job.ring);
        return out;
    }
};

long gSpLive = 0;
void* spCountingAlloc(size_t bytes) {
    ++gSpLive;
    return std::malloc(bytes);
}
void spCountingFree(void** p, size_t) {
    if (p != nullptr && *p != nullptr) {
        --gSpLive;
        std::free(*p);
        *p = nullptr;
    }
}
int gSpPolls = 0;
void* spStopAtOnce() {
    ++gSpPolls;
    return &gSpPolls;
}

AG_PTREE_CAPSULE spCapsule(V3 p, V3 dir, double len, double rad, double bend) {
    AG_PTREE_CAPSULE c{};
    for (int i = 0; i < 3; ++i) {
        c.p[i] = p[i];
        c.dir[i] = dir[i];
    }
    c.len = len;
    c.rad = rad;
    c.bend = bend;
    return c;
}

} // namespace

TEST(SpanPair, RightAngleStraightSpansTakeOneNewtonSolve) {
    // Straight quadratics (not lines, so no closed form): their root
    // capsules cross at a right angle and the first step solves.
    Curve A = spBezier({{0, 0, 0}, {1, 0.3, 0}, {2, 0.6, 0}}, 2);
    Curve B = spBezier({{1.3, -0.7, 0}, {1.0, 0.3, 0}, {0.7, 1.3, 0}}, 2);
    SpJob j(A.get(), B.get(), 1e-6);
    const long before = ag_span_pair_steps();
    int status = -1;
    ag_span_span_intersect(&j.job, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ag_span_pair_steps() - before, 1);
    const auto pts = j.points();
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_NEAR(pts[0].s, 0.5, 1e-12);
    EXPECT_NEAR(pts[0].t, 0.5, 1e-12);
    EXPECT_LT(pts[0].dist, 1e-12);
    EXPECT_EQ(pts[0].parallel, 0);
    EXPECT_EQ(pts[0].from, 1);
    EXPECT_EQ(pts[0].to, 1);
}

TEST(SpanPair, TheJobsCases) {
    struct Case {
        const char* name;
        std::vector<V3> a, b;
        double tol;
        std::vector<double> s, t;
        std::vector<int> from, to;
    } cases[] = {
        {"common start, opposite polygons",
         {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}},
         {{0, 0, 0}, {-1, -1, 0}, {-2, -1, 0}, {-3, 0, 0}},
         1e-6,
         {0},
         {0},
         {-1},
         {1}},
        {"a reversed copy",
         {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}},
         {{3, 0, 0}, {2, 1, 0}, {1, 1, 0}, {0, 0, 0}},
         1e-6,
         {0, 1},
         {1, 0},
         {-1, 0},
         {0, -1}},
        {"boxes 1.5 x tol apart",
         {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}},
         {{0, 1.0015, 0}, {1, 2, 0}, {2, 2, 0}, {3, 1.0015, 0}},
         1e-3,
         {},
         {},
         {},
         {}},
        // B runs along the middle half of A (both straight quadratics on one
        // line): the end records give the overlap's two ends, 0 between.
        {"partial overlap of straight spans",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
         {{0.5, 0, 0}, {1, 0, 0}, {1.5, 0, 0}},
         1e-6,
         {0.25, 0.75},
         {0, 1},
         {1, 0},
         {0, 1}},
        // A crossing in the middle of two curved spans.
        {"one crossing",
         {{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 0, 0}},
         {{1.5, -1, 0}, {1.5, -0.3, 0}, {1.5, 0.3, 0}, {1.5, 1, 0}},
         1e-6,
         {0.5},
         {0.5},
         {1},
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Curve A = spBezier(c.a, 2);
        Curve B = spBezier(c.b, 2);
        SpJob j(A.get(), B.get(), c.tol);
        int status = -1;
        ag_span_span_intersect(&j.job, &status);
        EXPECT_EQ(status, 0);
        const auto pts = j.points();
        ASSERT_EQ(pts.size(), c.s.size());
        for (size_t i = 0; i < pts.size(); ++i) {
            EXPECT_NEAR(pts[i].s, c.s[i], 1e-10);
            EXPECT_NEAR(pts[i].t, c.t[i], 1e-10);
            EXPECT_EQ(pts[i].from, c.from[i]);
            EXPECT_EQ(pts[i].to, c.to[i]);
        }
    }
}

TEST(SpanPair, ATouchConvergesToTheTouchingPointOnce) {
    // y = (x - 0.4)^2 written as a cubic over x in [0, 1], against the x
    // axis: a double root at x = 0.4.
    auto f = [](double x) { return (x - 0.4) * (x - 0.4); };
    // Bezier control values of the quadratic (x - 0.4)^2 raised to degree 3.
    const double c0 = f(0), c3 = f(1);
    const double q1 = (-0.4) * (0.6); // middle control of the quadratic form
    const double b1 = (c0 + 2 * q1) / 3, b2 = (2 * q1 + c3) / 3;
    Curve P = spBezier({{0, c0, 0}, {1.0 / 3, b1, 0}, {2.0 / 3, b2, 0}, {1, c3, 0}}, 2);
    Curve F = spBezier({{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 2);
    for (int dim : {2, 3}) {
        SCOPED_TRACE(dim);
        Curve P3 = spBezier({{0, c0, 0}, {1.0 / 3, b1, 0}, {2.0 / 3, b2, 0}, {1, c3, 0}}, dim);
        Curve F3 = spBezier({{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, dim);
        SpJob j(P3.get(), F3.get(), 1e-6);
        int status = -1;
        ag_span_span_intersect(&j.job, &status);
        EXPECT_EQ(status, 0);
        const auto pts = j.points();
        ASSERT_EQ(pts.size(), 1u);
        EXPECT_NEAR(pts[0].s, 0.4, 1e-7);
        EXPECT_NEAR(pts[0].t, 1.4 / 3, 1e-7);
        EXPECT_NE(pts[0].parallel, 0);
    }
    // The step itself: from near the touch both parameters land on it, the
    // cubic graphs being the curves themselves.
    SpJob j(P.get(), F.get(), 1e-6);
    AG_SPLINE* powA = ag_span_forms_power(j.job.A);
    AG_SPLINE* powB = ag_span_forms_power(j.job.B);
    ASSERT_NE(powA, nullptr);
    ASSERT_NE(powB, nullptr);
    double s = 0, t = 0, ps = 0, pt = 0;
    int within = 0, status = -1;
    const int ok = ag_span_pair_newton(powB, 10, 0, 1, 0, 1, 0.45, 1.45 / 3, &s, &t, 1e-6, &within,
                                       &ps, &pt, &status, powA);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ok, 1);
    EXPECT_NEAR(s, 0.4, 1e-7);
    EXPECT_NEAR(t, 1.4 / 3, 1e-7);
}

TEST(SpanPair, NearlyParallelStraightSpansGiveTheirCommonPerpendiculars) {
    // Two straight quadratics 0.4 tol apart over their shared length: the
    // end records give the two ends of the stretch, the samples between
    // them say it stays within tol, so nothing is searched and from/to
    // mark the overlap.
    const double tol = 1e-3, gap = 0.4e-3;
    Curve A = spBezier({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 2);
    Curve B = spBezier({{0.2, gap, 0}, {1.2, gap, 0}, {2.2, gap, 0}}, 2);
    SpJob j(A.get(), B.get(), tol);
    int status = -1;
    ag_span_span_intersect(&j.job, &status);
    EXPECT_EQ(status, 0);
    const auto pts = j.points();
    ASSERT_EQ(pts.size(), 2u);
    for (const AG_CCXD& p : pts)
        EXPECT_NEAR(p.dist, gap, 1e-12);
    EXPECT_NEAR(pts.front().s, 0.1, 1e-9);
    EXPECT_NEAR(pts.back().s, 1.0, 1e-9);
    EXPECT_EQ(pts[0].from, 1);
    EXPECT_EQ(pts[0].to, 0);
    EXPECT_EQ(pts[1].from, 0);
    EXPECT_EQ(pts[1].to, -1);
}

TEST(SpanPair, CapsuleClasses) {
    const double tol = 1e-3;
    struct Case {
        const char* name;
        AG_PTREE_CAPSULE a, b;
        int cls;
    } cases[] = {
        {"apart", spCapsule({0, 0, 0}, {1, 0, 0}, 1, 0, 0),
         spCapsule({0, 1, 0}, {1, 0, 0}, 1, 0, 0), 0},
        {"a collapsed piece", spCapsule({0, 0, 0}, {1, 0, 0}, 1e-12, 0, 0),
         spCapsule({0, 0, 0}, {0, 1, 0}, 1, 0, 0), 0},
        {"bent", spCapsule({0, 0, 0}, {1, 0, 0}, 1, 0.1, 0.1),
         spCapsule({0.5, -0.5, 0}, {0, 1, 0}, 1, 0, 0), 1},
        {"crossing", spCapsule({0, 0, 0}, {1, 0, 0}, 1, 0, 0),
         spCapsule({0.5, -0.5, 0}, {0, 1, 0}, 1, 0, 0), 2},
        {"crossing directions, gap above the point tolerance",
         spCapsule({0, 0, 0}, {1, 0, 0}, 1, 0, 0), spCapsule({0.5, 1e-4, 0}, {0, 1, 0}, 1, 0, 0),
         3},
        {"parallel", spCapsule({0, 0, 0}, {1, 0, 0}, 1, 0, 0),
         spCapsule({0, 1e-4, 0}, {1, 0, 0}, 1, 0, 0), 3},
        {"slightly bent, shallow angle", spCapsule({0, 0, 0}, {1, 0, 0}, 1, 0, 0.05),
         spCapsule({0, 0, 0}, {std::cos(0.2), std::sin(0.2), 0}, 1, 0, 0.05), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ag_capsule_pair_class(tol, 2, &c.b, &c.a), c.cls);
    }
}

TEST(SpanPair, InsertionMergesAndOrders) {
    Curve A = spBezier({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 2);
    Curve B = spBezier({{0, 0.5, 0}, {1, -0.5, 0}, {2, 0.5, 0}}, 2);
    SpJob j(A.get(), B.get(), 1e-6);
    int st = 0;
    auto add = [&](double s, double t, double ps) {
        AG_CCXD* p = ag_span_pair_ccxd(s, t, &j.job, &st);
        const int r = ag_span_pair_insert(ps, ps, p, &j.job);
        if (r == 0)
            ag_ccxd_unlink_free(&p);
        return r;
    };
    EXPECT_EQ(add(0.5, 0.5, 1e-10), 1);
    EXPECT_EQ(add(0.2, 0.9, 1e-10), 1);
    EXPECT_EQ(add(0.5, 0.1, 1e-10), 1);
    EXPECT_EQ(add(0.8, 0.3, 1e-10), 1);
    EXPECT_EQ(add(0.5 + 1e-11, 0.5, 1e-10), 0);
    // Within the parameter tolerance of an end: snapped, flagged.
    EXPECT_EQ(add(1e-11, 0.4, 1e-12), 1);
    const auto pts = j.points();
    const double want[][2] = {{0, 0.4}, {0.2, 0.9}, {0.5, 0.1}, {0.5, 0.5}, {0.8, 0.3}};
    ASSERT_EQ(pts.size(), 5u);
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_EQ(pts[i].s, want[i][0]);
        EXPECT_EQ(pts[i].t, want[i][1]);
    }
    EXPECT_EQ(pts[0].at_s_knot, 1);
    EXPECT_EQ(pts[1].at_s_knot, 0);
    EXPECT_EQ(st, 0);
    // Removing the first point hands its parting code on.
    j.job.ring->from = 1;
    j.job.ring->next->from = 0;
    AG_CCXD* first = j.job.ring;
    ag_span_pair_remove(&j.job, &first);
    EXPECT_EQ(j.job.ring->s, 0.2);
    EXPECT_EQ(j.job.ring->from, 1);
}

TEST(SpanPair, SearchStopsOnInterruptAndFreesEverything) {
    // B = A lifted by (u - 1/2)^2: within 0.03 over a third of the span.
    const double lift = 0.25 - 1.0 / 3;
    Curve A = spBezier({{0, 0, 0}, {1, 2, 0}, {2, -2, 0}, {3, 0, 0}}, 2);
    Curve B = spBezier({{0, 0.25, 0}, {1, 2 + lift, 0}, {2, -2 + lift, 0}, {3, 0.25, 0}}, 2);
    // A first run makes what the curves keep (their boxes); the kernel's
    // recycling pools (which keep released splines and boxes) are off while
    // blocks are counted.
    AG_CCXD* ring = nullptr;
    int status = 0;
    ag_span_span_intersect(A->bs0, B->bs0, 0.03, &ring, &status);
    ag_xpt_ring_free(&ring);
    ag_set_lock_hooks(nullptr, nullptr);
    AG_ALLOC_HOOK oldAlloc = nullptr;
    AG_FREE_HOOK oldFree = nullptr;
    ag_get_alloc_hooks(&oldAlloc, &oldFree);
    ag_set_alloc_hooks(spCountingAlloc, spCountingFree);
    AG_INTERRUPT_HOOK oldHook = ag_set_interrupt_hook(spStopAtOnce);
    gSpPolls = 0;
    // The step counter lives for the process: run searches until one of
    // them reaches a multiple of 5000 steps and asks the hook.
    long before = 0;
    for (int k = 0; k < 100000 && gSpPolls == 0; ++k) {
        before = gSpLive;
        ag_span_span_intersect(A->bs0, B->bs0, 0.03, &ring, &status);
        if (gSpPolls == 0)
            ag_xpt_ring_free(&ring);
    }
    ag_set_interrupt_hook(oldHook);
    const long after = gSpLive;
    ag_set_alloc_hooks(oldAlloc, oldFree);
    ag_set_lock_hooks(ag_lock_noop, ag_lock_noop);
    EXPECT_EQ(gSpPolls, 1);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(ring, nullptr);
    EXPECT_EQ(after, before);
}
