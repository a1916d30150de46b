/*
 * Checks that knot removal is the inverse of knot insertion, that the cheapest removable knot is
 * found, and that removal within a tolerance stops at the knots the shape needs. A removal works
 * on the surface's current node, S->node, so a test first moves that node to the wanted knot and
 * then calls the routine. Results are judged by comparing whole nets or by evaluating against the
 * Flat the surface was built from.
 */
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"
#include "Components/Geometry/Surfaces/agSrfKnotRemove.h"
#include "Components/Geometry/Surfaces/agSrfKnots.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace agalgtest;

namespace {

// Makes the first node0-line node with knot value t current.
bool makeCurrent(AG_SURFACE* S, int dir, double t) {
    // Follows the node0 line in u or v and compares knot values exactly, so t must be the very
    // value that was inserted. If none matches, S->node stays as it was and the result is false.
    for (AG_SNODE* n = S->node0; n != nullptr; n = dir == 0 ? n->unext : n->vnext)
        if (*(dir == 0 ? n->u : n->v) == t) {
            S->node = n;
            return true;
        }
    return false;
}

// Knots must be identical, while coordinates may differ by 1e-12, scaled by their size once they
// exceed 1. The size check comes first because the loop indexes both arrays.
void expectSameNet(const Flat& a, const Flat& b) {
    ASSERT_EQ(a.U, b.U);
    ASSERT_EQ(a.V, b.V);
    ASSERT_EQ(a.P.size(), b.P.size());
    for (size_t k = 0; k < a.P.size(); ++k)
        EXPECT_NEAR(a.P[k], b.P[k], 1e-12 * std::max(1.0, std::fabs(b.P[k]))) << k;
}

} // namespace

TEST(SurfaceKnotRemoval, RemovalUndoesInsertion) {
    // The three forms of control point storage: 0 is polynomial, 1 is rational, and -1 is what the
    // conversion to homogeneous form leaves in ratu. Removal has to keep the form it finds.
    for (int storage : {0, 1, -1})
        for (int dir : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "storage " << storage << " dir " << dir);
            AllocCounter alloc;
            // Taken before the surface is built, so that the count after freeSrf can be compared
            // with it.
            const long before = alloc.live();
            std::mt19937 rng(1313);
            const Flat f = randomFlat(rng, 3, 3, 2, 3, 3, storage != 0);
            AG_SURFACE* S = build(f);
            ASSERT_NE(S, nullptr);
            if (storage == -1) {
                ASSERT_EQ(ag_srf_to_homogeneous(S), 0);
            }
            // Flattened after the conversion, so that the final comparison is made between nets in
            // the same storage form.
            const Flat original = flatten(S);
            const std::vector<double>& K = dir == 0 ? f.U : f.V;
            // The value must miss the existing knots: two copies are to go in, and after two
            // removals no node may carry it.
            const double t = 0.6 * K.front() + 0.4 * K.back() + 0.013;
            ASSERT_EQ(dir == 0 ? ag_srf_insert_knot_u(t, 2, S, 1e-10)
                               : ag_srf_insert_knot_v(t, 2, S, 1e-10),
                      2);
            for (int copy = 0; copy < 2; ++copy) {
                ASSERT_TRUE(makeCurrent(S, dir, t));
                int err = 7;
                // With the fourth argument 1 the call only measures the error and leaves the knot
                // in place. With 0 it removes one copy. The node is looked up before both calls,
                // since the routine depends on S->node and a removal takes nodes away.
                EXPECT_LT(ag_srf_remove_knot(S, dir, -1, 1, &err), 1e-12);
                EXPECT_EQ(err, 0);
                ASSERT_TRUE(makeCurrent(S, dir, t));
                EXPECT_EQ(ag_srf_remove_knot(S, dir, -1, 0, &err), 0.0);
                EXPECT_EQ(err, 0);
                EXPECT_EQ(ag_check(S), 0);
                // One copy gone, the other keeps the value.
                EXPECT_EQ(makeCurrent(S, dir, t), copy == 0);
            }
            EXPECT_EQ(S->ratu, storage);
            expectSameNet(flatten(S), original);
            freeSrf(S);
            EXPECT_EQ(alloc.live(), before);
            EXPECT_EQ(alloc.sizeMismatches(), 0);
        }
}

TEST(SurfaceKnotRemoval, BestCandidateAndTolerance) {
    std::mt19937 rng(1314);
    const Flat f = randomFlat(rng, 3, 3, 3, 3, 3, true);
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    // The middle of an interior span, so the inserted knot is a new simple one.
    const double tv = 0.5 * (f.V[3] + f.V[4]);
    ASSERT_EQ(ag_srf_insert_knot_v(tv, 1, S, 1e-10), 1);
    int dir = -1;
    // Besides the error and the direction, 1 for v, the search leaves S->node at the knot it
    // found, ready for a removal.
    EXPECT_LT(ag_srf_best_knot_removal(S, 3, &dir), 1e-12);
    EXPECT_EQ(dir, 1);
    EXPECT_EQ(*S->node->v, tv);
    // The surface's own knots are needed: nothing goes with tol 0, the
    // inserted one alone with a small tolerance.
    int fail = 1;
    // Even the inserted knot costs a little rounding error, so it survives a tolerance of 0 and nv
    // stays one higher. At 1e-9 it goes, the counts return to those of f, and the current node is
    // back at node0.
    ag_srf_remove_knots_tol(S, 0.0, 3, &fail);
    EXPECT_EQ(fail, 0);
    EXPECT_EQ(S->nv, f.nv + 1);
    ag_srf_remove_knots_tol(S, 1e-9, 3, &fail);
    EXPECT_EQ(fail, 0);
    EXPECT_EQ(S->nu, f.nu);
    EXPECT_EQ(S->nv, f.nv);
    EXPECT_EQ(S->node, S->node0);
    std::uniform_real_distribution<double> pu(f.U.front(), f.U.back()), pv(f.V.front(), f.V.back());
    for (int k = 0; k < 200; ++k) {
        const double u = pu(rng), v = pv(rng);
        std::vector<double> P(3);
        ag_srf_point(u, v, S, P.data());
        ASSERT_TRUE(near(P, deBoor(f, u, v, 0)[0], 1e-12));
    }
    freeSrf(S);
}

// With a single span in each direction there is no interior knot. The search then returns its
// special value and changes neither dir nor S->node. Direct requests at the domain start, and one
// on a null surface, return 0.0 with err set to 1, so the error code has to be read along with the
// value.
TEST(SurfaceKnotRemoval, NothingToRemoveAndRefusals) {
    std::mt19937 rng(1315);
    const Flat f = randomFlat(rng, 3, 3, 3, 1, 1, false);
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    AG_SNODE* current = S->node;
    int dir = -1;
    EXPECT_EQ(ag_srf_best_knot_removal(S, 3, &dir), AG_NO_KNOT_REMOVAL);
    EXPECT_EQ(S->node, current);
    EXPECT_EQ(dir, -1);
    int err = 0;
    S->node = S->node0;
    EXPECT_EQ(ag_srf_remove_knot(S, 0, -1, 1, &err), 0.0);
    EXPECT_EQ(err, 1); // the domain start is no interior knot
    EXPECT_EQ(ag_srf_remove_knot(S, 0, 1, 1, &err), 0.0);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(ag_srf_remove_knot(nullptr, 0, -1, 1, &err), 0.0);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(S->nu, 1);
    freeSrf(S);
}
