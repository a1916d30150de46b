/*
 * Tests the intersection of two curve spans at several levels: the classing of capsule pairs, the
 * stack of node pairs, the subdivision walk and the full intersection of two curves. Helpers build
 * one-span Beziers or random cubics, run a driver, copy its result ring into a vector and free the
 * ring, so the tests compare plain values. Expected points come from hand-made geometry, a
 * brute-force search or the tolerance intersection. The test of a stopped walk swaps in memory and
 * interrupt hooks that share file-level counters, and puts hooks back before its curves are
 * destroyed.
 */
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agSpanForms.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/agCcxCompute.h"
#include "Components/Geometry/Projection/agCcxPair.h"
#include "Components/Geometry/Projection/agXccCompute.h"
#include "Components/Geometry/Projection/agXccData.h"
#include "Components/Geometry/Projection/tests/agCcxTestSupport.h"
#include "Components/Geometry/Surfaces/agSpanIntersect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace agccxtest;

namespace {

// One-span Bezier of degree ctl.size() - 1 on [0, 1].
Curve spanIsectBezier(const std::vector<V3>& ctl, int dim) {
    // The knot vector has m zeros and m ones, with no extra knot at either end: degree 2 gives 0,
    // 0, 1, 1. Only the first dim coordinates of a control point are passed on.
    const int m = static_cast<int>(ctl.size()) - 1;
    std::vector<double> knots(static_cast<size_t>(m), 0.0);
    knots.insert(knots.end(), static_cast<size_t>(m), 1.0);
    std::vector<double> pts;
    for (const V3& p : ctl)
        pts.insert(pts.end(), p.begin(), p.begin() + dim);
    int status = 0;
    return wrapSpline(ag_spline_from_data(m, 1, knots.data(), dim, pts.data(), dim, 0, &status));
}

// Span forms over a copy of a curve's first span.
struct SpanIsectForms {
    // Owned here: the destructor frees it, and copying is deleted because two owners would free
    // the same forms twice.
    AG_SPAN_FORMS* h = nullptr;
    explicit SpanIsectForms(AG_CURVE* c) {
        AG_SPAN_REF ref{c->bs0, c->bs0->node0, 0};
        h = ag_span_ref_forms(&ref, c->dim);
    }
    ~SpanIsectForms() { ag_span_forms_free(&h); }
    SpanIsectForms(const SpanIsectForms&) = delete;
    SpanIsectForms& operator=(const SpanIsectForms&) = delete;
};

// The driver on the first spans of two curves, its nodes in ring order.
std::vector<Node> spanIsectRun(AG_CURVE* A, AG_CURVE* B, int* err = nullptr, int wantBox = 0) {
    AG_CCX_PAIR out{A, B, nullptr};
    AG_SPAN_REF ra{A->bs0, A->bs0->node0, wantBox};
    AG_SPAN_REF rb{B->bs0, B->bs0->node0, wantBox};
    int e = -1;
    ag_span_pair_intersect(&ra, &rb, &out, A->dim, &e);
    if (err != nullptr)
        *err = e;
    // The nodes must be gathered before the ring is freed; the vector is what outlives this call.
    std::vector<Node> nodes = ccxRingNodes(out);
    ag_ccx_ring_free(&out.pts);
    return nodes;
}

// One point of the reference method: s on A, t on B, and the codes from and to. Only to is
// compared later, where 0 marks a point from which an overlap runs on.
struct SpanIsectXPoint {
    double s, t;
    int from, to;
};

std::vector<SpanIsectXPoint> spanIsectXcc(AG_CURVE* A, AG_CURVE* B, int* status) {
    AG_XCC_HEADER h{AG_XCC_HEADER_ID, -1.0, A, B, nullptr};
    ag_xcc_compute(&h, status);
    std::vector<SpanIsectXPoint> out;
    if (h.ccxd0 != nullptr) {
        const AG_CCXD* p = h.ccxd0;
        // The ring has no null end, so the walk stops on coming back to ccxd0. Testing at the
        // bottom lets a ring of one point give one entry.
        do {
            out.push_back(SpanIsectXPoint{p->s, p->t, p->from, p->to});
            p = p->next;
        } while (p != h.ccxd0);
    }
    ag_xpt_ring_free(&h.ccxd0);
    return out;
}

// Builds a cubic from count jittered control points. Open curves step 0.6 in x with a jitter of at
// most 0.3, so x never falls from one control point to the next; closed ones go round an ellipse
// with half-axes 1.2 and 1.
Curve spanIsectRandomCubic(std::mt19937& rng, int dim, int count, bool closed) {
    std::uniform_real_distribution<double> U(-1.0, 1.0);
    std::vector<V3> ctl;
    // 3-D curves lie in one tilted plane, so that they meet.
    auto lift = [&](double x, double y) { return dim == 3 ? 0.3 * x - 0.2 * y : 0.0; };
    for (int i = 0; i < count; ++i) {
        if (closed) {
            // Dividing by count - 1 puts the last point a full turn on, over the first: with count
            // 9 the step is 45 degrees and i = 8 gives 360.
            const double a = 2.0 * M_PI * i / (count - 1);
            const double x = 1.2 * std::cos(a) + 0.2 * U(rng), y = std::sin(a) + 0.2 * U(rng);
            ctl.push_back({x, y, lift(x, y)});
        } else {
            const double x = 0.6 * i + 0.3 * U(rng), y = 1.5 * U(rng);
            ctl.push_back({x, y, lift(x, y)});
        }
    }
    // The two ends were jittered separately, so the last is overwritten to close the curve
    // exactly.
    if (closed)
        ctl.back() = ctl.front();
    return cubicCurve(ctl, dim);
}

int spanIsectLive = 0;
void* spanIsectCountingAlloc(size_t bytes) {
    ++spanIsectLive;
    return std::malloc(bytes);
}
void spanIsectCountingFree(void** p, size_t) {
    if (p != nullptr && *p != nullptr) {
        --spanIsectLive;
        std::free(*p);
        *p = nullptr;
    }
}
int spanIsectPolls = 0;
// Counts each poll and answers non-null, which the walk takes as a request to stop; the counter's
// address is just a handy non-null value.
void* spanIsectStop() {
    ++spanIsectPolls;
    return &spanIsectPolls;
}

// Fields not assigned below are zeroed by the braces. In the cases p is an end of the axis, not
// its middle: p (0.5, -0.5), dir (0, 1) and len 1 reach y = 0.5.
AG_PTREE_CAPSULE spanIsectCapsule(V3 p, V3 dir, double len, double rad, double bend) {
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

TEST(SpanIntersect, CapsulePairClasses) {
    const double s = std::sqrt(0.5);
    struct Case {
        const char* name;
        AG_PTREE_CAPSULE a, b;
        int expected;
    };
    const Case cases[] = {
        {"apart", spanIsectCapsule({0, 0, 0}, {1, 0, 0}, 1, 0, 0),
         spanIsectCapsule({0, 0.01, 0}, {1, 0, 0}, 1, 0, 0), 0},
        {"touching radii", spanIsectCapsule({0, 0, 0}, {1, 0, 0}, 1, 0.1, 0),
         spanIsectCapsule({0, 0.2, 0}, {1, 0, 0}, 1, 0.1, 0), 3},
        {"bent", spanIsectCapsule({0, 0, 0}, {1, 0, 0}, 1, 0.1, 0.1),
         spanIsectCapsule({0.5, -0.5, 0}, {0, 1, 0}, 1, 0, 0), 1},
        {"crossing", spanIsectCapsule({0, 0, 0}, {1, 0, 0}, 1, 0, 0),
         spanIsectCapsule({0.5, -0.5, 0}, {0, 1, 0}, 1, 0, 0), 2},
        {"crossing at 45 degrees, slightly bent",
         spanIsectCapsule({0, 0, 0}, {1, 0, 0}, 1, 0, 0.05),
         spanIsectCapsule({0, -0.5, 0}, {s, s, 0}, 1, 0, 0.05), 2},
        {"shallow and slightly bent", spanIsectCapsule({0, 0, 0}, {1, 0, 0}, 1, 0.01, 0.05),
         spanIsectCapsule({0, 0, 0}, {std::cos(0.1), std::sin(0.1), 0}, 1, 0, 0.05), 1},
        {"parallel and straight", spanIsectCapsule({0, 0, 0}, {1, 0, 0}, 1, 0, 0.001),
         spanIsectCapsule({0.5, 0, 0}, {1, 0, 0}, 1, 0, 0.002), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ag_capsule_pair_classify(&c.b, &c.a, 2), c.expected);
    }
}

TEST(SpanIntersect, PairStackHoldsItsNodes) {
    AG_PTREE_NODE* A = ag_ptree_node_new(0, 1, 0, nullptr, nullptr, 2);
    AG_PTREE_NODE* B = ag_ptree_node_new(0, 1, 0, nullptr, nullptr, 2);
    AG_PTREE_PAIR* stack = nullptr;
    ASSERT_EQ(ag_ptree_pair_push(A, B, &stack), 1);
    ASSERT_EQ(ag_ptree_pair_push(A, A, &stack), 1);
    // New nodes start at 0. The pair (A, B) gives A one reference and (A, A) two more, since a
    // node paired with itself counts for both places.
    EXPECT_EQ(A->refs, 3);
    EXPECT_EQ(B->refs, 1);
    AG_PTREE_NODE* held = A;
    ag_ptree_free(&held);
    EXPECT_EQ(held, A); // still referenced: left alone
    AG_PTREE_NODE *x = nullptr, *y = nullptr;
    ASSERT_EQ(ag_ptree_pair_pop(&stack, &x, &y), 1);
    EXPECT_EQ(x, A);
    EXPECT_EQ(y, A);
    ASSERT_EQ(ag_ptree_pair_pop(&stack, &x, &y), 1);
    EXPECT_EQ(y, B);
    // Popping drops the references but does not free a node that reaches 0: it is still readable
    // here and is freed explicitly below.
    EXPECT_EQ(A->refs, 0);
    EXPECT_EQ(ag_ptree_pair_pop(&stack, &x, &y), 0);
    EXPECT_EQ(x, nullptr);
    ag_ptree_free(&A);
    ag_ptree_free(&B);
    EXPECT_EQ(A, nullptr);
    EXPECT_EQ(B, nullptr);
}

// Each block sets up one situation and the code or nodes it must give. From the direct calls, -1
// means that the end-point or degenerate tests settled the pair, 0 that the walk was needed.
TEST(SpanIntersect, SpanPairCases) {
    // Straight spans crossing at a right angle (degree 2 so that the closed
    // forms leave them to the walk): the roots are crossing, one Newton
    // solve, nothing split.
    {
        Curve A = spanIsectBezier({{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}}, 2);
        Curve B = spanIsectBezier({{0.5, -0.5, 0}, {0.5, 0, 0}, {0.5, 0.5, 0}}, 2);
        SpanIsectForms fa(A.get()), fb(B.get());
        AG_CCX_PAIR res{A.get(), B.get(), nullptr};
        int status = -1;
        EXPECT_EQ(ag_span_pair_subdivide(&res, fa.h, fb.h, &status), 0);
        EXPECT_EQ(status, 0);
        const std::vector<Node> nodes = ccxRingNodes(res);
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_NEAR(nodes[0].a, 0.5, 1e-12);
        EXPECT_NEAR(nodes[0].b, 0.5, 1e-12);
        // The walk makes the trees and hangs them on the forms; a root without child0 was never
        // split.
        ASSERT_NE(fa.h->tree, nullptr);
        EXPECT_EQ(fa.h->tree->child0, nullptr);
        EXPECT_EQ(fb.h->tree->child0, nullptr);
        ag_ccx_ring_free(&res.pts);
    }
    // A common start, the polygons leaving it on opposite sides: the one end
    // point, -1, and no tree is made.
    {
        Curve A = spanIsectBezier({{0, 0, 0}, {1, 1, 0}, {2, 0.5, 0}, {3, 1, 0}}, 2);
        Curve B = spanIsectBezier({{0, 0, 0}, {1, -1, 0}, {2, -0.2, 0}, {3, -2, 0}}, 2);
        SpanIsectForms fa(A.get()), fb(B.get());
        AG_CCX_PAIR res{A.get(), B.get(), nullptr};
        int status = -1;
        EXPECT_EQ(ag_span_pair_subdivide(&res, fa.h, fb.h, &status), -1);
        EXPECT_EQ(status, 0);
        const std::vector<Node> nodes = ccxRingNodes(res);
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(nodes[0].a, 0.0);
        EXPECT_EQ(nodes[0].b, 0.0);
        EXPECT_EQ(fa.h->tree, nullptr);
        ag_ccx_ring_free(&res.pts);
    }
    // The same start, B's polygon crossing back over A's side: go on; the
    // walk finds the second crossing as well.
    {
        Curve A = spanIsectBezier({{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}}, 2);
        Curve B = spanIsectBezier({{0, 0, 0}, {1, -1, 0}, {2, 3, 0}, {3, 3, 0}}, 2);
        const auto brute = bruteCrossings(A.get(), B.get(), 2000);
        const std::vector<Node> nodes = spanIsectRun(A.get(), B.get());
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_EQ(nodes[0].a, 0.0);
        ASSERT_FALSE(brute.empty());
        // Only the last brute-force crossing is compared, so it does not matter whether that
        // search also reports the common start.
        EXPECT_NEAR(nodes[1].a, brute.back()[0], 1e-9);
        EXPECT_NEAR(nodes[1].b, brute.back()[1], 1e-9);
    }
    // A span whose control points coincide, at the other's end: -1.
    {
        Curve A = spanIsectBezier({{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}, 2);
        Curve B = spanIsectBezier({{0, 0, 0}, {0.3, 0.8, 0}, {1, 1, 0}}, 2);
        SpanIsectForms fa(A.get()), fb(B.get());
        EXPECT_EQ(ag_span_is_degenerate(ag_span_forms_rational(fa.h)), 1);
        EXPECT_EQ(ag_span_is_degenerate(ag_span_forms_rational(fb.h)), 0);
        AG_CCX_PAIR res{A.get(), B.get(), nullptr};
        int status = -1;
        EXPECT_EQ(ag_span_pair_special(&res, fa.h, fb.h, &status), -1);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(ag_ccx_pair_count(&res), 1);
        ag_ccx_ring_free(&res.pts);
    }
    // Two pieces of one cubic overlapping on [0.4, 0.6] of it: both end
    // points are tangent, the middle lies on both: one overlap from A's
    // point at 0.4 to A's end.
    {
        Curve C = spanIsectBezier({{0, 0, 0}, {1, 2, 0}, {2, -1, 0}, {3, 1, 0}}, 2);
        auto piece = [&](double u0, double u1) {
            std::vector<V3> ctl;
            // The piece's control points by blossoming the cubic.
            const double P[4][2] = {{0, 0}, {1, 2}, {2, -1}, {3, 1}};
            // Runs de Casteljau's scheme with its own parameter in each of the three rounds. Equal
            // arguments give a point of the cubic, mixed ones the inner control points: blossom(0,
            // 0, 0.6) keeps P0 and P1 through two rounds and ends at 0.4 P0 + 0.6 P1 = (0.6, 1.2).
            auto blossom = [&](double a, double b, double c) {
                double w[4][2];
                for (int i = 0; i < 4; ++i)
                    for (int k = 0; k < 2; ++k)
                        w[i][k] = P[i][k];
                const double us[3] = {a, b, c};
                // Working in place relies on i ascending: w[i + 1] still holds the previous
                // round's value when w[i] is overwritten.
                for (int r = 0; r < 3; ++r)
                    for (int i = 0; i < 3 - r; ++i)
                        for (int k = 0; k < 2; ++k)
                            w[i][k] = (1 - us[r]) * w[i][k] + us[r] * w[i + 1][k];
                return V3{w[0][0], w[0][1], 0};
            };
            ctl.push_back(blossom(u0, u0, u0));
            ctl.push_back(blossom(u0, u0, u1));
            ctl.push_back(blossom(u0, u1, u1));
            ctl.push_back(blossom(u1, u1, u1));
            return spanIsectBezier(ctl, 2);
        };
        // A point u of C has parameter u / 0.6 on A and (u - 0.4) / 0.6 on B. The overlap so
        // starts at u = 0.4 with 2/3 and 0, and ends at u = 0.6 with 1 and 1/3.
        Curve A = piece(0.0, 0.6);
        Curve B = piece(0.4, 1.0);
        int err = -1;
        const std::vector<Node> nodes = spanIsectRun(A.get(), B.get(), &err);
        EXPECT_EQ(err, 0);
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_EQ(nodes[0].ovl, 1);
        EXPECT_NEAR(nodes[0].a, 0.4 / 0.6, 1e-9);
        EXPECT_NEAR(nodes[0].b, 0.0, 1e-12);
        EXPECT_NEAR(nodes[1].a, 1.0, 1e-12);
        EXPECT_NEAR(nodes[1].b, 0.2 / 0.6, 1e-9);
        // Reversed, the same stretch.
        Curve R = spanIsectBezier({{3, 1, 0}, {2, -1, 0}, {1, 2, 0}, {0, 0, 0}}, 2);
        const std::vector<Node> rev = spanIsectRun(C.get(), R.get(), &err);
        ASSERT_EQ(rev.size(), 2u);
        EXPECT_EQ(rev[0].ovl, 1);
        EXPECT_EQ(rev[0].a, 0.0);
        EXPECT_EQ(rev[0].b, 1.0);
        EXPECT_EQ(rev[1].a, 1.0);
        EXPECT_EQ(rev[1].b, 0.0);
    }
    // A touch inside both spans: one point, at the touch.
    {
        // P is y = (1 - 2t)^2 at x = t, lowest at t = 0.5, where it meets the line y = 0 of F. The
        // check is only to 1e-7 because at a double root a height error e moves t by about sqrt(e)
        // / 2.
        Curve P = spanIsectBezier({{0, 1, 0}, {0.5, -1, 0}, {1, 1, 0}}, 2);
        Curve F = spanIsectBezier({{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 2);
        const std::vector<Node> nodes = spanIsectRun(P.get(), F.get());
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_NEAR(nodes[0].a, 0.5, 1e-7);
        EXPECT_NEAR(nodes[0].P[0], 0.5, 1e-7);
    }
    // Boxes apart: nothing, and the boxes asked for are handed back.
    {
        Curve A = spanIsectBezier({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 2);
        Curve B = spanIsectBezier({{0, 2, 0}, {1, 3, 0}, {2, 2, 0}}, 2);
        AG_CCX_PAIR out{A.get(), B.get(), nullptr};
        AG_BOX* box = ag_box_new(2);
        AG_SPAN_REF ra{A->bs0, A->bs0->node0, 1, box};
        AG_SPAN_REF rb{B->bs0, B->bs0->node0, 1};
        int err = -1;
        ag_span_pair_intersect(&ra, &rb, &out, 2, &err);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(out.pts, nullptr);
        // wantBox comes back 0 once the box is filled. The box covers the control points, not the
        // curve: its top is 1, though the curve A itself rises only to 0.5.
        EXPECT_EQ(ra.wantBox, 0);
        EXPECT_NEAR(box->min[1], 0.0, 1e-12);
        EXPECT_NEAR(box->max[1], 1.0, 1e-12);
        ag_box_free(&box, 2);
    }
}

TEST(SpanIntersect, StoppedWalksAddNothingAndFreeEverything) {
    // Two crossing wiggles: every walk takes many node pairs.
    Curve A =
        spanIsectBezier({{0, 0, 0}, {1, 3, 0}, {2, -3, 0}, {3, 3, 0}, {4, -3, 0}, {5, 0, 0}}, 2);
    Curve B = spanIsectBezier(
        {{0, 0.1, 0}, {1, -3, 0}, {2, 3, 0}, {3, -3, 0}, {4, 3, 0}, {5, 0.2, 0}}, 2);
    int err = -1;
    // An undisturbed run comes first: it shows that the full walk does find points here, without
    // which an empty ring after the stop would prove little.
    const std::vector<Node> found = spanIsectRun(A.get(), B.get(), &err);
    const auto brute = bruteCrossings(A.get(), B.get(), 3000);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(found.size(), brute.size());
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_NEAR(found[i].a, brute[i][0], 1e-9);
        EXPECT_NEAR(found[i].b, brute[i][1], 1e-9);
    }
    ag_set_lock_hooks(nullptr, nullptr);
    AG_ALLOC_HOOK oldAlloc = nullptr;
    AG_FREE_HOOK oldFree = nullptr;
    ag_get_alloc_hooks(&oldAlloc, &oldFree);
    // Set only after both curves exist and taken off before they are destroyed, so the curves are
    // allocated and freed under the same hooks.
    ag_set_alloc_hooks(spanIsectCountingAlloc, spanIsectCountingFree);
    AG_INTERRUPT_HOOK oldHook = ag_set_interrupt_hook(spanIsectStop);
    spanIsectPolls = 0;
    // The pair counter lives for the process: run walks until one of them
    // reaches a multiple of 5000 pairs and asks the hook.
    int before = 0, after = 0;
    AG_CCX_PAIR out{A.get(), B.get(), nullptr};
    // With at least one pair per walk, 5000 walks are enough to meet a multiple of 5000; the bound
    // only keeps a hook that is never asked from looping for ever.
    for (int k = 0; k < 20000 && spanIsectPolls == 0; ++k) {
        before = spanIsectLive;
        AG_SPAN_REF ra{A->bs0, A->bs0->node0, 0};
        AG_SPAN_REF rb{B->bs0, B->bs0->node0, 0};
        ag_span_pair_intersect(&ra, &rb, &out, 2, &err);
        // A finished walk's ring is freed so that the next starts empty and its points do not
        // count as lost memory. After the stopped walk the ring is left alone, as out.pts itself
        // is checked below.
        if (spanIsectPolls == 0)
            ag_ccx_ring_free(&out.pts);
        // The two counts end up being those around the stopped walk. Comparing them, instead of
        // asking for zero, allows for blocks the library keeps between walks.
        after = spanIsectLive;
    }
    ag_set_interrupt_hook(oldHook);
    ag_set_alloc_hooks(oldAlloc, oldFree);
    ag_set_lock_hooks(ag_lock_noop, ag_lock_noop);
    EXPECT_EQ(spanIsectPolls, 1);
    EXPECT_EQ(err, 2);
    EXPECT_EQ(out.pts, nullptr);
    EXPECT_EQ(after, before);
}

// The light intersection (through the span pair driver) against the
// tolerance intersection: the same points, overlaps as start/end pairs.
TEST(SpanIntersect, LightIntersectionAgreesWithTheToleranceIntersection) {
    struct Pair {
        std::string name;
        Curve A, B;
    };
    std::vector<Pair> pairs;
    std::mt19937 rng(3126);
    for (int k = 0; k < 8; ++k) {
        const int dim = k < 4 ? 2 : 3;
        pairs.push_back(Pair{"random " + std::to_string(k),
                             spanIsectRandomCubic(rng, dim, 7, false),
                             spanIsectRandomCubic(rng, dim, 6, false)});
    }
    for (int k = 0; k < 3; ++k)
        pairs.push_back(Pair{"closed " + std::to_string(k), spanIsectRandomCubic(rng, 2, 9, true),
                             spanIsectRandomCubic(rng, 2, 7, false)});
    pairs.push_back(Pair{"two closed", spanIsectRandomCubic(rng, 2, 9, true),
                         cubicCurve({{-0.7, -0.3, 0},
                                     {0.8, -1.8, 0},
                                     {2.3, -0.3, 0},
                                     {2.3, 0.3, 0},
                                     {0.8, 1.8, 0},
                                     {-0.7, 0.3, 0},
                                     {-0.7, -0.3, 0}},
                                    2)});
    {
        // A line through the seam of a closed curve.
        Curve loop = spanIsectRandomCubic(rng, 2, 9, true);
        // Must be read before loop is moved into the list. The factors f are -1, -1/3, 1/3 and 1,
        // so the control points lie evenly on both sides of S and the line passes through it.
        const V3 S = pointAt(loop.get(), 0.0);
        const V3 d{0.3, 0.7, 0};
        std::vector<V3> ctl;
        for (int i = 0; i < 4; ++i) {
            const double f = -1.0 + 2.0 * i / 3;
            ctl.push_back({S[0] + f * d[0], S[1] + f * d[1], 0});
        }
        pairs.push_back(Pair{"seam", std::move(loop), cubicCurve(ctl, 2)});
    }
    // The first curve is y = (x - 0.4)^2 written as a cubic: end heights 0.16 and 0.36, end slopes
    // -0.8 and 1.2, so inner heights 0.16 - 0.8/3 and 0.36 - 1.2/3 = -0.04. It touches y = 0 at
    // parameter 0.4, the value tested in the loop below.
    pairs.push_back(Pair{
        "touch",
        cubicCurve({{0, 0.16, 0}, {1.0 / 3, 0.16 - 0.8 / 3, 0}, {2.0 / 3, -0.04, 0}, {1, 0.36, 0}},
                   2),
        cubicCurve({{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 2)});
    pairs.push_back(Pair{
        "touch 3-D",
        cubicCurve(
            {{0, 0.16, 0.1}, {1.0 / 3, 0.16 - 0.8 / 3, 0.1}, {2.0 / 3, -0.04, 0.1}, {1, 0.36, 0.1}},
            3),
        cubicCurve({{-1, 0, 0.1}, {0, 0, 0.1}, {1, 0, 0.1}, {2, 0, 0.1}}, 3)});
    {
        // Two 3-D cubics crossing once at a shallow angle (0.02 rad).
        std::vector<V3> a, b;
        for (int i = 0; i < 6; ++i) {
            const V3 q{0.8 * i, 0.3 * std::sin(1.1 * i), 0.2 * std::cos(0.7 * i)};
            a.push_back(q);
            const double x = q[0] - 2.0, y = q[1];
            b.push_back({2.0 + x * std::cos(0.02) - y * std::sin(0.02),
                         x * std::sin(0.02) + y * std::cos(0.02), q[2]});
        }
        pairs.push_back(Pair{"near-parallel 3-D", cubicCurve(a, 3), cubicCurve(b, 3)});
    }
    pairs.push_back(
        Pair{"overlap", cubicCurve({{0, 1, 0}, {0.5, -1, 0}, {1, 1, 0}, {1.5, -1, 0}}, 2),
             cubicCurve({{0, 1, 0}, {0.5, -1, 0}, {1, 1, 0}, {1.5, -1, 0}, {2, 1, 0}}, 2)});
    size_t total = 0;
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        int st = -1, sx = -1;
        const std::vector<Node> light = ccxIntersect(p.A.get(), p.B.get(), &st);
        const std::vector<SpanIsectXPoint> ref = spanIsectXcc(p.A.get(), p.B.get(), &sx);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(sx, 0);
        ASSERT_EQ(light.size(), ref.size());
        total += light.size();
        // A prefix test, true for both touch pairs. A new pair whose name starts with "touch" gets
        // the looser tolerance and must meet at 0.4 on A.
        const bool touch = p.name.rfind("touch", 0) == 0;
        for (size_t i = 0; i < light.size(); ++i) {
            SCOPED_TRACE(i);
            // A touch is found by the tangency solve, which lands on it; the
            // tolerance intersection stops a few 1e-9 short.
            EXPECT_NEAR(light[i].a, ref[i].s, touch ? 1e-8 : 1e-9);
            EXPECT_NEAR(light[i].b, ref[i].t, touch ? 1e-8 : 1e-9);
            if (touch) {
                EXPECT_NEAR(light[i].a, 0.4, 1e-12);
            }
            // An overlap runs from a node with ovl 1 to the next one; the
            // tolerance intersection marks its inside by codes 0.
            EXPECT_EQ(light[i].ovl != 0, ref[i].to == 0);
        }
    }
    // Guards against the two methods agreeing merely because both found nothing.
    EXPECT_GT(total, 30u);
}
