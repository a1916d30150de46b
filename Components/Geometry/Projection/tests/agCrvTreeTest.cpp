/*
 * Exercises the pieces of curve-curve intersection one at a time: the lazily split tree over a
 * curve's spans, the stack of pending node pairs, the sorted ring of result nodes, and the Newton
 * iterations on two spans. The tree tests expand nodes from a root and compare the live-node
 * counter before and after freeing. The ring tests insert nodes and read them back through
 * ccxRingNodes, and the last test ends with a complete intersection of two curves.
 */
#include "Components/Geometry/Projection/agCcxCompute.h"
#include "Components/Geometry/Projection/agCrvTree.h"
#include "Components/Geometry/Projection/tests/agCcxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace agccxtest;

namespace {

// Eight control points of a cubic give 8 - 3 = 5 spans. The tests rely on span starts at whole
// parameters, such as 3 and 4.
Curve fiveSpans() {
    std::vector<V3> ctl;
    for (int i = 0; i < 8; ++i)
        ctl.push_back({double(i), std::sin(1.3 * i) + 0.2 * i, 0});
    return cubicCurve(ctl, 2);
}

// Valid just for a node whose range has its span set; a range over several splines has a null
// span.
double spanStart(const AG_CRV_TREE_NODE* n) {
    return *n->range->span->t;
}

} // namespace

TEST(CrvTree, FiveSpansSplitThreeTwoThenTwoOneAndOneOne) {
    Curve c = fiveSpans();
    // The counter covers nodes of any tree, so the checks below use the difference from this
    // starting value.
    const int live = ag_crv_tree_live_nodes();
    AG_CRV_TREE_NODE* root = ag_crv_tree_new(c.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->range->count, 5);
    AG_CRV_TREE_NODE* kids[2] = {};
    int count = 0;
    ASSERT_EQ(ag_crv_tree_expand(root, &count, kids, 2), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(kids[0]->range->count, 3);
    EXPECT_EQ(kids[1]->range->count, 2);
    // The first child takes the spans starting at 0, 1 and 2, so the second starts at 3.
    EXPECT_EQ(spanStart(kids[1]), 3.0);
    // Children are made once and reused.
    AG_CRV_TREE_NODE* again[2] = {};
    ag_crv_tree_expand(root, &count, again, 2);
    EXPECT_EQ(again[0], kids[0]);
    AG_CRV_TREE_NODE* g3[2] = {};
    AG_CRV_TREE_NODE* g2[2] = {};
    ASSERT_EQ(ag_crv_tree_expand(kids[0], &count, g3, 2), 0);
    EXPECT_EQ(g3[0]->range->count, 2);
    EXPECT_EQ(g3[1]->range->count, 1);
    ASSERT_EQ(ag_crv_tree_expand(kids[1], &count, g2, 2), 0);
    EXPECT_EQ(g2[0]->range->count, 1);
    EXPECT_EQ(g2[1]->range->count, 1);
    EXPECT_EQ(spanStart(g2[1]), 4.0);
    // A one-span node is a leaf: itself alone.
    AG_CRV_TREE_NODE* leaf[2] = {};
    // The result tells the two cases apart: 0 for a node split in two, 1 for a leaf, which is then
    // returned in the first slot.
    EXPECT_EQ(ag_crv_tree_expand(g2[1], &count, leaf, 2), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(leaf[0], g2[1]);
    // Lazy: only what was asked exists (root, 2 children, 4 grandchildren).
    EXPECT_EQ(ag_crv_tree_live_nodes() - live, 7);
    // g3[0] still covers two spans but has not been expanded itself, so it has no child yet.
    EXPECT_EQ(g3[0]->child0, nullptr);
    ag_crv_tree_free(root, 2);
    EXPECT_EQ(ag_crv_tree_live_nodes(), live);
}

TEST(CrvTree, SpanBoxesContainTheirSpans) {
    Curve c = fiveSpans();
    AG_CRV_TREE_NODE* root = ag_crv_tree_root(c.get());
    // Depth-first walk with an explicit stack: split nodes push both children, and leaves fall
    // through to the box check.
    std::vector<AG_CRV_TREE_NODE*> todo{root};
    int leaves = 0;
    while (!todo.empty()) {
        AG_CRV_TREE_NODE* n = todo.back();
        todo.pop_back();
        AG_CRV_TREE_NODE* kids[2] = {};
        int count = 0;
        if (ag_crv_tree_expand(n, &count, kids, 2) == 0) {
            todo.push_back(kids[0]);
            todo.push_back(kids[1]);
            continue;
        }
        ++leaves;
        // A leaf covers one span, so its parameter interval ends at the next span's knot.
        const double t0 = *n->range->span->t, t1 = *n->range->span->next->t;
        // Both ends are sampled too, since i runs from 0 to 1000. The slack of 1e-12 allows for
        // rounding where the curve touches its box.
        for (int i = 0; i <= 1000; ++i) {
            const V3 P = pointAt(c.get(), t0 + (t1 - t0) * i / 1000);
            for (int k = 0; k < 2; ++k) {
                EXPECT_GE(P[k], n->box->min[k] - 1e-12);
                EXPECT_LE(P[k], n->box->max[k] + 1e-12);
            }
        }
    }
    EXPECT_EQ(leaves, 5);
    ag_crv_tree_free(root, 2);
}

TEST(CrvTree, ThreeSplinesSplitIntoTwoAndOneThatBecomesASpanRange) {
    std::vector<V3> ctl;
    for (int i = 0; i < 9; ++i)
        ctl.push_back({double(i), std::cos(i), 0});
    Curve c = cubicCurve(ctl, 2);
    // Nine control points give six unit spans, so cutting at 2 and 4 leaves three splines of two
    // spans each.
    const double cuts[2] = {2.0, 4.0};
    ASSERT_EQ(ag_curve_split_at_params(c.get(), 1e-10, 2, cuts), 0);
    ASSERT_EQ(c->nbs, 3);
    AG_CRV_TREE_NODE* root = ag_crv_tree_root(c.get());
    // While a range holds several splines its span is null and count counts splines. Once it is
    // down to one spline, span is set and count counts that spline's spans.
    EXPECT_EQ(root->range->span, nullptr);
    AG_CRV_TREE_NODE* kids[2] = {};
    int count = 0;
    ASSERT_EQ(ag_crv_tree_expand(root, &count, kids, 2), 0);
    EXPECT_EQ(kids[0]->range->span, nullptr);
    EXPECT_EQ(kids[0]->range->count, 2);
    EXPECT_NE(kids[1]->range->span, nullptr);
    // Spline indices start at 1: this is the last of three.
    EXPECT_EQ(kids[1]->range->index, 3);
    EXPECT_EQ(kids[1]->range->count, ag_spline_num_spans(kids[1]->range->spline));
    ag_crv_tree_free(root, 2);
}

TEST(CrvTree, AChildHeldByAPendingPairOutlivesItsRoot) {
    Curve c = fiveSpans();
    Curve d = fiveSpans();
    const int live = ag_crv_tree_live_nodes();
    AG_CRV_TREE_NODE* root = ag_crv_tree_root(c.get());
    AG_CRV_TREE_NODE* other = ag_crv_tree_root(d.get());
    AG_CRV_TREE_NODE* kids[2] = {};
    int count = 0;
    ag_crv_tree_expand(root, &count, kids, 2);
    AG_TREE_PAIR* stack = nullptr;
    // A pair on the stack holds its two nodes, which is what keeps kids[0] alive when its root is
    // freed next.
    ASSERT_EQ(ag_tree_pair_push(kids[0], other, &stack), 1);
    ag_crv_tree_free(root, 2);
    // The root and its free child are gone, the held child lives on alone.
    EXPECT_EQ(ag_crv_tree_live_nodes() - live, 2);
    // The parent link must be cleared, or the surviving child would point at the freed root.
    EXPECT_EQ(kids[0]->parent, nullptr);
    AG_CRV_TREE_NODE *x = nullptr, *y = nullptr;
    ASSERT_EQ(ag_tree_pair_pop(&stack, &x, &y), 1);
    EXPECT_EQ(x, kids[0]);
    EXPECT_EQ(ag_tree_pair_pop(&stack, &x, &y), 0);
    EXPECT_EQ(x, nullptr);
    // Popping releases the hold but does not free the nodes, so both are freed here before the
    // count returns to its start.
    ag_crv_tree_free(kids[0], 2);
    ag_crv_tree_free(other, 2);
    EXPECT_EQ(ag_crv_tree_live_nodes(), live);
}

TEST(CcxRing, OrderedInsertion) {
    Curve A = segmentCurve({0, 0, 0}, {1, 0, 0}, 2);
    AG_CCX_PAIR pair{A.get(), nullptr, nullptr};
    // With b left at 0, P is A's own point at parameter a, so parameter and position agree. Tests
    // of nearness may then look at either.
    auto node = [](double a, double b = 0.0) {
        const double P[2] = {a, b};
        return ag_ccx_node_new(nullptr, nullptr, a, b, P, 2);
    };
    auto as = [&] {
        std::vector<double> out;
        for (const Node& n : ccxRingNodes(pair))
            out.push_back(n.a);
        return out;
    };
    AG_CCX_NODE* cursor = nullptr;
    AG_CCX_NODE* first = node(0.9);
    ag_ccx_insert(&pair, &cursor, first);
    EXPECT_EQ(pair.pts, first);
    EXPECT_EQ(cursor, first);
    ag_ccx_insert(&pair, &cursor, node(0.1));
    EXPECT_EQ(as(), (std::vector<double>{0.1, 0.9}));
    // The cursor stands past the place where 0.5 belongs, so the insertion has to search backwards
    // from it.
    cursor = pair.pts->next; // at 0.9
    ag_ccx_insert(&pair, &cursor, node(0.5));
    EXPECT_EQ(as(), (std::vector<double>{0.1, 0.5, 0.9}));
    // A repeat within the tolerances is freed.
    ag_ccx_insert(&pair, &cursor, node(0.5 + 1e-12));
    // This insertion takes no cursor and must find the repeat of 0.1 by itself. The nodes handed
    // over may be freed at once, so the test keeps no pointer to them.
    ag_ccx_insert_pt(&pair, node(0.1 + 1e-9), 2);
    EXPECT_EQ(as(), (std::vector<double>{0.1, 0.5, 0.9}));
    ag_ccx_ring_free(&pair.pts);

    // An overlap from 0.3 to 0.6 swallows a point at 0.4.
    AG_CCX_NODE* S = node(0.3);
    // The end node is linked to S on creation, which is why the overlap is later passed by S
    // alone. No point is given, so its x is set by hand to match a = 0.6.
    AG_CCX_NODE* E = ag_ccx_node_new(S, nullptr, 0.6, 0.0, nullptr, 2);
    E->P[0] = 0.6;
    // The old cursor pointed into the ring just freed and must be reset before the next insertion.
    cursor = nullptr;
    ag_ccx_insert(&pair, &cursor, node(0.1));
    ag_ccx_insert_overlap(&pair, &cursor, S, nullptr);
    EXPECT_EQ(as(), (std::vector<double>{0.1, 0.3, 0.6}));
    // The flag sits on the node that starts the overlap and covers the stretch up to the next
    // node.
    EXPECT_EQ(S->ovl, 1);
    ag_ccx_insert(&pair, &cursor, node(0.4));
    EXPECT_EQ(as(), (std::vector<double>{0.1, 0.3, 0.6}));
    // An overlap starting where the first ends joins it.
    AG_CCX_NODE* S2 = node(0.6);
    AG_CCX_NODE* E2 = ag_ccx_node_new(S2, nullptr, 0.8, 0.0, nullptr, 2);
    E2->P[0] = 0.8;
    // The stretches 0.3 to 0.6 and 0.6 to 0.8 become one, so the shared node at 0.6 disappears and
    // the flag stays on 0.3.
    ag_ccx_insert_overlap(&pair, &cursor, S2, nullptr);
    EXPECT_EQ(as(), (std::vector<double>{0.1, 0.3, 0.8}));
    const std::vector<Node> nodes = ccxRingNodes(pair);
    EXPECT_EQ(nodes[1].ovl, 1);
    EXPECT_EQ(nodes[2].ovl, 0);
    ag_ccx_ring_free(&pair.pts);
}

TEST(CcxRing, TidyRemovesRepeatsAndSorts) {
    Curve A = segmentCurve({0, 0, 0}, {1, 0, 0}, 2);
    AG_CCX_PAIR pair{A.get(), nullptr, nullptr};
    // The two nodes near 0.2 agree in b as well and merge. The two at 0.5 differ in b (0.9 and
    // 0.4), so both stay, ordered by b; six nodes become five.
    const double a[] = {0.7, 0.2, 0.2 + 1e-11, 0.5, 0.5, 0.1};
    const double b[] = {0.0, 0.3, 0.3, 0.9, 0.4, 0.0};
    for (int i = 0; i < 6; ++i) {
        const double P[2] = {a[i], b[i]};
        ag_ccx_pair_append(&pair, a[i], b[i], P, 2);
    }
    ag_ccx_nodes_tidy(&pair);
    const std::vector<Node> n = ccxRingNodes(pair);
    ASSERT_EQ(n.size(), 5u);
    const double wantA[] = {0.1, 0.2, 0.5, 0.5, 0.7};
    const double wantB[] = {0.0, 0.3, 0.4, 0.9, 0.0};
    for (size_t i = 0; i < n.size(); ++i) {
        // Either of the merged nodes near 0.2 may survive, hence a tolerance on a that is wider
        // than their gap of 1e-11.
        EXPECT_NEAR(n[i].a, wantA[i], 1e-10);
        EXPECT_EQ(n[i].b, wantB[i]);
    }
    ag_ccx_ring_free(&pair.pts);
}

TEST(CcxNewton, StraightCrossingsParallelsAndTouches) {
    const double range[2] = {0, 1};
    double s = 0, t = 0;
    Curve A = segmentCurve({0, 0, 0}, {1, 0, 0}, 2);
    // Crosses A at s = 0.3, halfway up from y = -1 to y = 1, so t = 0.5.
    Curve B = segmentCurve({0.3, -1, 0}, {0.3, 1, 0}, 2);
    // First order: onto the crossing in one step; the second step's
    // evaluation there confirms it.
    EXPECT_EQ(ag_span_pair_newton1(A->bs0, B->bs0, 2, range, range, 0.9, 0.1, &s, &t), 1);
    EXPECT_NEAR(s, 0.3, 1e-15);
    EXPECT_NEAR(t, 0.5, 1e-15);
    // Second order: singular at once without curvature; reports whether the
    // start points already meet.
    EXPECT_EQ(ag_span_pair_newton2(A->bs0, B->bs0, 10, range, range, 0.9, 0.1, &s, &t), 0);
    // The failed iteration still writes s, giving back the start value.
    EXPECT_EQ(s, 0.9);
    EXPECT_EQ(ag_span_pair_newton2(A->bs0, B->bs0, 10, range, range, 0.3, 0.5, &s, &t), 1);
    // Runs parallel to A one unit above it: the system is singular and the points do not meet, so
    // both iterations must return 0.
    Curve C = segmentCurve({0, 1, 0}, {1, 1, 0}, 2);
    EXPECT_EQ(ag_span_pair_newton1(A->bs0, C->bs0, 10, range, range, 0.5, 0.5, &s, &t), 0);
    EXPECT_EQ(ag_span_pair_newton2(A->bs0, C->bs0, 10, range, range, 0.5, 0.5, &s, &t), 0);
    // A parabola y = (x - 0.4)^2 touching the x axis at x = 0.4.
    Curve P = cubicCurve(
        {{0, 0.16, 0}, {1.0 / 3, 0.16 - 0.8 / 3, 0}, {2.0 / 3, -0.04, 0}, {1, 0.36, 0}}, 2);
    // Check the construction: P(x) = (x, (x - 0.4)^2).
    const V3 mid = pointAt(P.get(), 0.4);
    // By hand at 0.4: 0.216 * 0.16 - 0.432 * 0.10667 - 0.288 * 0.04 + 0.064 * 0.36 = 0.
    ASSERT_NEAR(mid[1], 0.0, 1e-6);
    EXPECT_EQ(ag_span_pair_newton2(A->bs0, P->bs0, 10, range, range, 0.55, 0.25, &s, &t), 1);
    EXPECT_NEAR(s, 0.4, 1e-6);
    EXPECT_NEAR(t, 0.4, 1e-6);
    // At a touch the first-order system becomes singular and the error in t only halves per step:
    // from 0.02 it takes about five steps to get below 1e-3. That explains the larger step limit,
    // the close start and the looser tolerance.
    EXPECT_EQ(ag_span_pair_newton1(A->bs0, P->bs0, 30, range, range, 0.45, 0.42, &s, &t), 1);
    EXPECT_NEAR(t, 0.4, 1e-3);
    // The whole intersection reports the touch once.
    const std::vector<Node> nodes = ccxIntersect(A.get(), P.get());
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_NEAR(nodes[0].b, 0.4, 1e-3);
}
