/*
 * Runs the search for starting points of intersection curves on surfaces whose intersection is
 * known, and checks where the seeds land, how often one contact is repeated and which codes it
 * carries. Both bispan trees are built first, then the crossings of leaf edges are found, and the
 * seed phase turns these into points; most tests also run the normal-contact phase in between. The
 * phases pass their results on through one shared work record. Seeds and inactive points are then
 * read from rings inside each pair of spans, except those left in the work record's own ring.
 */
#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agCnormPoints.h"
#include "Components/Geometry/SurfaceIntersection/agLeafEdges.h"
#include "Components/Geometry/SurfaceIntersection/agSsxRefPoints.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSeeds.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace {

// A degree-1 surface with spans x spans equal spans over [0, 1]^2 whose
// control point at (s, t) (each in {0, 1/spans, ..., 1}) is at(s, t).
template <class F> AG_SURFACE* seedsBilinear(int spans, F at) {
    // Degree 1 makes the surface pass through its control points, so a function linear in s and t
    // is reproduced exactly. With spans = 2 the knots are {0, 0.5, 1} in both directions and there
    // are 3 x 3 control points, 27 doubles in all.
    agalgtest::Flat f;
    f.mu = f.mv = 1;
    f.nu = f.nv = spans;
    f.U = {0};
    for (int i = 1; i < spans; ++i)
        f.U.push_back(double(i) / spans);
    f.U.push_back(1);
    f.V = f.U;
    f.P.resize(static_cast<size_t>((spans + 1) * (spans + 1) * 3));
    for (int j = 0; j <= spans; ++j)
        for (int i = 0; i <= spans; ++i)
            at(double(i) / spans, double(j) / spans, f.at(i, j));
    return agalgtest::build(f);
}

// Holds everything one run on A and B allocates and releases it at the end of the scope; the two
// surfaces stay with the test, which frees them itself.
struct SeedsRun {
    AG_SSX_WORK work{};
    AG_XSS_HEADER segs{};
    AG_BISPAN_NODE* ta = nullptr;
    AG_BISPAN_NODE* tb = nullptr;
    int counter = 0;
    int status = 0;
    SeedsRun(AG_SURFACE* A, AG_SURFACE* B) {
        // The order matters: the work record needs the finished trees, the seed phase needs the
        // leaf-edge crossings, and the same counter goes through both later phases instead of
        // starting again at zero.
        ag_bispan_trees_build(A, B, 0, ag_tol_point, &ta, &tb, &status);
        work.srfA = segs.srfA = A;
        work.srfB = segs.srfB = B;
        work.eps = segs.eps = ag_tol_point;
        work.treeA = ta;
        work.treeB = tb;
        ag_xss_leaf_edges(&work, ag_tol_point, &status);
        ag_ssx_cnorm_phase(&work, &segs, ag_tol_point, &counter, &status);
        ag_ssx_seed_phase(&work, &counter, &status);
    }
    ~SeedsRun() {
        ag_bispan_tree_free(&ta);
        ag_bispan_tree_free(&tb);
        // The trees have just been freed through ta and tb, so the work record must drop its
        // copies of these pointers before it is freed itself.
        work.treeA = work.treeB = nullptr;
        ag_ssx_work_free(&work);
        ag_xpt_list_free(reinterpret_cast<AG_XPT**>(&segs.refpt0));
    }
    template <class F> void eachPair(F f) {
        AG_SSX_SPANA* a = work.spans;
        if (a == nullptr)
            return;
        do {
            AG_SSX_SPAB* b = a->pairs;
            if (b != nullptr)
                do {
                    // The next pair is read from b after the call, so f may change what a pair
                    // holds but must not unlink or free the pair. A return inside f skips just
                    // that pair.
                    f(a, b);
                    b = b->next;
                } while (b != a->pairs);
            a = a->next;
        } while (a != work.spans);
    }
};

double seedsGap(AG_SURFACE* S, const double* uv, const double* P) {
    double Q[3];
    ag_srf_point(uv[0], uv[1], S, Q);
    return ag_v_dist(Q, P, 3);
}

} // namespace

TEST(agSsxSeeds, CornerContactsAreInactiveAndEdgeCrossingsSeed) {
    // A: the square [-1, 1]^2 at z = 0 in 2 x 2 bispans; B: the plane
    // x + 0.5 y = 0 standing through A's inner corner.
    AG_SURFACE* A = seedsBilinear(2, [](double s, double t, double* P) {
        P[0] = -1 + 2 * s;
        P[1] = -1 + 2 * t;
        P[2] = 0;
    });
    // B reaches from y = -1.5 to 1.5, past A's sides at y = -1 and 1, so the curve leaves A
    // through those sides at x = 0.5 and x = -0.5 and does not end inside it.
    AG_SURFACE* B = seedsBilinear(1, [](double s, double t, double* P) {
        const double y = -1.5 + 3 * s;
        P[0] = -0.5 * y;
        P[1] = y;
        P[2] = -1 + 2 * t;
    });
    SeedsRun run(A, B);
    EXPECT_EQ(run.status, 0);
    // The inner corner: one contact id, four inactive points, the corner
    // index of each bispan facing the point.
    std::map<int, std::set<int>> cornersById;
    std::map<int, int> countById;
    int seeds = 0;
    std::map<int, int> seedsById;
    run.eachPair([&](AG_SSX_SPANA* a, AG_SSX_SPAB* b) {
        if (b->inactive != nullptr) {
            AG_INACTIVE_PT* p = b->inactive;
            do {
                // The inner corner is the origin, so distance from it picks out the corner
                // contact. The set gathers the different corner indices while the count also sees
                // repeats; together they show one point per corner.
                if (ag_v_len(p->Va, 3) < 1e-9) {
                    cornersById[p->V_id].insert(p->cornerA);
                    ++countById[p->V_id];
                    // The bispan's own corner at the origin.
                    double u, v;
                    ag_bispan_corner_uv(a->bispanA, p->cornerA, &u, &v);
                    EXPECT_DOUBLE_EQ(u, 0.5);
                    EXPECT_DOUBLE_EQ(v, 0.5);
                    // B is a single bispan and the origin is at its middle, s = t = 0.5, so the
                    // contact is on no corner and no edge of B.
                    EXPECT_EQ(p->cornerB, -1);
                    EXPECT_EQ(p->edgeB, -1);
                }
                p = p->next;
            } while (p != b->inactive);
        }
        if (b->points != nullptr) {
            AG_SSX_POINT* q = b->points;
            do {
                ++seeds;
                ++seedsById[q->V_id];
                EXPECT_LT(seedsGap(A, q->sideA.pV, q->V), ag_tol_point);
                EXPECT_LT(seedsGap(B, q->sideB.pV, q->V), ag_tol_point);
                // Crossings on the surfaces' outer sides end curves.
                EXPECT_TRUE(std::abs(q->s_e_i) == 1 || std::abs(q->s_e_i) == 2);
                q = q->next;
            } while (q != b->points);
        }
    });
    // This must stop the test on failure, because the next lines read the first entry of each map.
    ASSERT_EQ(cornersById.size(), 1u);
    EXPECT_EQ(countById.begin()->second, 4);
    EXPECT_EQ(cornersById.begin()->second, (std::set<int>{0, 1, 2, 3}));
    // B crosses A's outer edges y = -1 and y = 1 once each (one seed, a
    // curve end) and no inner edge away from the corner.
    EXPECT_EQ(seeds, 2);
    for (const auto& [id, n] : seedsById)
        EXPECT_EQ(n, 1);
    // The corner contact lies inside A and B: no boundary reference point.
    ag_ssx_refpts_collect(&run.segs, &run.work);
    EXPECT_EQ(run.segs.refpt0, nullptr);
    agalgtest::freeSrf(A);
    agalgtest::freeSrf(B);
}

TEST(agSsxSeeds, InnerEdgeCrossingSeedsBothSides) {
    AG_SURFACE* A = seedsBilinear(2, [](double s, double t, double* P) {
        P[0] = -1 + 2 * s;
        P[1] = -1 + 2 * t;
        P[2] = 0;
    });
    // The plane x = 0.3 + 0.1 y: it crosses A's inner edge y = 0 at x = 0.3.
    AG_SURFACE* B = seedsBilinear(1, [](double s, double t, double* P) {
        // Over A's range of y the line keeps x between 0.2 and 0.4, so it stays clear of the inner
        // edge x = 0 and of the inner corner. It crosses y = -1, 0 and 1 at x = 0.2, 0.3 and 0.4.
        const double y = -1.5 + 3 * s;
        P[0] = 0.3 + 0.1 * y;
        P[1] = y;
        P[2] = -1 + 2 * t;
    });
    SeedsRun run(A, B);
    EXPECT_EQ(run.status, 0);
    std::map<int, int> seedsById;
    std::map<int, int> seiById;
    run.eachPair([&](AG_SSX_SPANA*, AG_SSX_SPAB* b) {
        if (b->points == nullptr)
            return;
        AG_SSX_POINT* q = b->points;
        do {
            ++seedsById[q->V_id];
            seiById[q->V_id] = std::abs(q->s_e_i);
            EXPECT_EQ(q->pair, b);
            EXPECT_LT(seedsGap(A, q->sideA.pV, q->V), ag_tol_point);
            EXPECT_LT(seedsGap(B, q->sideB.pV, q->V), ag_tol_point);
            q = q->next;
        } while (q != b->points);
    });
    // Three crossings: y = -1 and y = 1 (outer: one seed, |s_e_i| 2) and
    // y = 0 (inner: two seeds of one id, one in each pair beside it).
    ASSERT_EQ(seedsById.size(), 3u);
    int inner = 0;
    for (const auto& [id, n] : seedsById) {
        if (n == 2) {
            ++inner;
            EXPECT_EQ(seiById[id], 1);
        } else {
            EXPECT_EQ(n, 1);
            EXPECT_EQ(seiById[id], 2);
        }
    }
    EXPECT_EQ(inner, 1);
    agalgtest::freeSrf(A);
    agalgtest::freeSrf(B);
}

namespace {

// Seeds in all span pairs after the leaf-edge rings' distances were
// set to d (the crossings' own places unchanged).
int seedsWithDistance(AG_SURFACE* A, AG_SURFACE* B, double d) {
    // The phases are called one by one here, because the distances have to be changed after the
    // edge crossings are found and before the seed phase reads them. The normal-contact phase is
    // left out.
    AG_SSX_WORK work{};
    AG_BISPAN_NODE* ta = nullptr;
    AG_BISPAN_NODE* tb = nullptr;
    int status = 0, counter = 0;
    ag_bispan_trees_build(A, B, 0, ag_tol_point, &ta, &tb, &status);
    work.srfA = A;
    work.srfB = B;
    work.eps = ag_tol_point;
    work.treeA = ta;
    work.treeB = tb;
    ag_xss_leaf_edges(&work, ag_tol_point, &status);
    for (int t = 0; t < 2; ++t)
        for (AG_BISPAN_NODE* L = ag_bispan_first_leaf(t == 0 ? ta : tb); L != nullptr;
             L = ag_bispan_next_leaf(L))
            for (AG_LEAF_PAIR* lp = L->pairs; lp != nullptr; lp = lp->next)
                for (AG_XCSD* ring : lp->rings)
                    if (ring != nullptr) {
                        AG_XCSD* r = ring;
                        do {
                            r->dist = d;
                            r = r->next;
                        } while (r != ring);
                    }
    ag_ssx_seed_phase(&work, &counter, &status);
    EXPECT_EQ(status, 0);
    int seeds = 0;
    AG_SSX_SPANA* a = work.spans;
    if (a != nullptr)
        do {
            AG_SSX_SPAB* b = a->pairs;
            if (b != nullptr)
                do {
                    for (AG_SSX_POINT* p = b->points; p != nullptr;) {
                        ++seeds;
                        // Coming back to the head ends the walk by setting p to null, which also
                        // lets an empty ring pass without a separate check.
                        p = p->next == b->points ? nullptr : p->next;
                    }
                    b = b->next;
                } while (b != a->pairs);
            a = a->next;
        } while (a != work.spans);
    ag_bispan_tree_free(&ta);
    ag_bispan_tree_free(&tb);
    work.treeA = work.treeB = nullptr;
    ag_ssx_work_free(&work);
    return seeds;
}

} // namespace

TEST(agSsxSeeds, OnlyCloseCrossingsSeed) {
    AG_SURFACE* A = seedsBilinear(2, [](double s, double t, double* P) {
        P[0] = -1 + 2 * s;
        P[1] = -1 + 2 * t;
        P[2] = 0;
    });
    AG_SURFACE* B = seedsBilinear(1, [](double s, double t, double* P) {
        const double y = -1.5 + 3 * s;
        P[0] = 0.3 + 0.1 * y;
        P[1] = y;
        P[2] = -1 + 2 * t;
    });
    EXPECT_EQ(seedsWithDistance(A, B, 0.2 * ag_tol_point), 0);
    // The four are one seed each for the outer edges y = -1 and y = 1 and two for the inner edge y
    // = 0. The places are the same in both calls, so the recorded distance alone decides, with the
    // limit somewhere between 0.05 and 0.2 of the point tolerance.
    EXPECT_EQ(seedsWithDistance(A, B, 0.05 * ag_tol_point), 4);
    agalgtest::freeSrf(A);
    agalgtest::freeSrf(B);
}

TEST(agSsxSeeds, TwoSpheresCrossingInACircleSeedOnTheCircle) {
    agsweeptest::Rigid id;
    AG_SURFACE* A = agsweeptest::sphere(1.0, id);
    // The centres are sqrt(0.09 + 0.04 + 1), about 1.063, apart. That is between the difference
    // 0.2 and the sum 1.8 of the radii, so the spheres cross in a full circle.
    agsweeptest::Rigid m = agsweeptest::placeAxis({0, 0, 1}, {0.3, 0.2, 1.0});
    AG_SURFACE* B = agsweeptest::sphere(0.8, m);
    SeedsRun run(A, B);
    EXPECT_EQ(run.status, 0);
    int seeds = 0;
    const double cB[3] = {0.3, 0.2, 1.0};
    run.eachPair([&](AG_SSX_SPANA*, AG_SSX_SPAB* b) {
        if (b->points == nullptr)
            return;
        AG_SSX_POINT* q = b->points;
        do {
            ++seeds;
            const double O[3] = {0, 0, 0};
            EXPECT_NEAR(ag_v_dist(q->V, O, 3), 1.0, 1e-6);
            EXPECT_NEAR(ag_v_dist(q->V, cB, 3), 0.8, 1e-6);
            q = q->next;
        } while (q != b->points);
    });
    EXPECT_GT(seeds, 0);
    agsweeptest::freeSrf(A);
    agsweeptest::freeSrf(B);
}

TEST(agSsxSeeds, AContactOnAPoleSeedsTheBranchesLeavingIt) {
    // A plane through the sphere's north pole, tilted about y: the
    // intersection circle passes through the pole along +-y.
    agsweeptest::Rigid id;
    AG_SURFACE* A = agsweeptest::sphere(1.0, id);
    // This is the plane z = 1 + 0.3 x: 0.4 at x = -2, 1.6 at x = 2 and 1 at the pole. The sphere's
    // tangent plane there is z = 1, and the two planes share the y direction.
    AG_SURFACE* B = agsweeptest::quad({-2, -2, 1 - 0.6}, {2, -2, 1 + 0.6}, {-2, 2, 1 - 0.6},
                                      {2, 2, 1 + 0.6}, 1);
    SeedsRun run(A, B);
    EXPECT_EQ(run.status, 0);
    // The contact is recorded as inactive points on A's pole.
    int onPole = 0;
    run.eachPair([&](AG_SSX_SPANA*, AG_SSX_SPAB* b) {
        AG_INACTIVE_PT* p = b->inactive;
        if (p != nullptr)
            do {
                if (p->singA != 0)
                    ++onPole;
                p = p->next;
            } while (p != b->inactive);
    });
    EXPECT_GT(onPole, 0);
    // Its seeds are the pole's branch points, in the undistributed ring.
    const double N[3] = {0, 0, 1};
    int atPole = 0;
    AG_SSX_POINT* q = run.work.points;
    if (q != nullptr)
        do {
            if (ag_v_dist(q->V, N, 3) < 1e-9) {
                ++atPole;
                EXPECT_NEAR(std::fabs(q->dV[1]), 1.0, 1e-9);
                EXPECT_EQ(q->sideA.sing, 1);
                EXPECT_TRUE(q->s_e_i == 2 || q->s_e_i == -2);
            }
            q = q->next;
        } while (q != run.work.points);
    // The circle runs through the pole, so it leaves on two sides, and each branch needs a seed of
    // its own.
    EXPECT_GE(atPole, 2);
    agsweeptest::freeSrf(A);
    agsweeptest::freeSrf(B);
}

TEST(agSsxSeeds, SideBispansAreTheBispansAlongTheSide) {
    // 2 x 2 bispans over [0, 1]^2: each side has two, and each starts a
    // bispan (its next nodes in u and v exist) lying on that side.
    AG_SURFACE* S = seedsBilinear(2, [](double s, double t, double* P) {
        P[0] = s;
        P[1] = t;
        P[2] = 0;
    });
    const double u0 = *S->node0->u, u1 = *S->noden->u, v0 = *S->node0->v, v1 = *S->noden->v;
    for (int side = 0; side < 4; ++side) {
        AG_SNODE* nodes[8] = {};
        // Stopping here on a wrong count keeps the loop below from following null entries of the
        // array.
        ASSERT_EQ(ag_srf_side_bispans(S, side, nodes, 8), 2) << side;
        for (int k = 0; k < 2; ++k) {
            AG_SNODE* n = nodes[k];
            ASSERT_NE(n->unext, nullptr);
            ASSERT_NE(n->vnext, nullptr);
            // Sides are numbered 0 for lowest v, 1 for highest u, 2 for highest v and 3 for lowest
            // u. A node marks the low corner of its bispan, so on sides 1 and 2 the side is found
            // at the next node: the bispan starting at u = 0.5 reaches u = 1.
            const double on = side == 0   ? *n->v
                              : side == 1 ? *n->unext->u
                              : side == 2 ? *n->vnext->v
                                          : *n->u;
            EXPECT_EQ(on, side == 0 ? v0 : side == 1 ? u1 : side == 2 ? v1 : u0) << side;
        }
        EXPECT_NE(nodes[0], nodes[1]);
    }
    // Without an array to fill the answer is 0, even though room for 8 is claimed.
    EXPECT_EQ(ag_srf_side_bispans(S, 2, nullptr, 8), 0);
    agsweeptest::freeSrf(S);
}
