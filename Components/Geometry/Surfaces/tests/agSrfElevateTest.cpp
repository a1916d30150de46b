/*
 * Checks raising the degree of B-spline surfaces, splitting one patch in two, joining two patches
 * along a side and linking the rows of a node grid. Where the shape matters, a flat net f is
 * drawn, a surface is built from it and its points are compared with deBoor on f, which stays a
 * fixed reference while the surface changes. Raises run on polynomial, weighted and homogeneous
 * storage, the last made by converting a weighted surface after it is built. Later tests raise
 * single rows, let allocations fail, and compare one combined raise with two separate ones bit for
 * bit.
 */
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfElevate.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

using namespace agalgtest;

namespace {

// The buffer holds S->dim values with no place for a weight, so for a rational surface too this is
// the point itself, ready to compare with deBoor.
std::vector<double> elevatedPointAt(AG_SURFACE* S, double u, double v) {
    std::vector<double> P(static_cast<size_t>(S->dim));
    ag_srf_point(u, v, S, P.data());
    return P;
}

// Folds the two flags into the storage codes of the test tables. -1 is looked for first, because
// it is nonzero as well and would otherwise be reported as 1.
int srfRatKindOf(const AG_SURFACE* S) {
    if (S->ratu == -1 || S->ratv == -1)
        return -1;
    return S->ratu != 0 || S->ratv != 0 ? 1 : 0;
}

} // namespace

TEST(SurfaceElevation, RaisedSurfacesKeepTheirShape) {
    struct Case {
        const char* name;
        std::function<AG_SURFACE*(AG_SURFACE*)> op;
        int du, dv; // degree steps
    };
    const Case cases[] = {
        {"u", ag_srf_elevate_u, 1, 0},
        {"v", ag_srf_elevate_v, 0, 1},
        {"u and v", ag_srf_elevate_uv, 1, 1},
        {"caller's u", ag_srf_raise_u_degree, 1, 0},
        {"caller's v", ag_srf_raise_v_degree, 0, 1},
    };
    for (int storage : {0, 1, -1})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " storage " + std::to_string(storage));
            // Seeded anew in every round, so a net does not depend on which cases ran before it.
            std::mt19937 rng(1140);
            // Three simple interior knots in u, two in v.
            const Flat f = randomFlat(rng, 3, 3, 2, 4, 3, storage != 0);
            AG_SURFACE* S = build(f);
            ASSERT_NE(S, nullptr);
            if (storage == -1) {
                // The conversion works in place on a weighted surface, which is why any storage
                // other than 0 asked for weights above.
                ASSERT_EQ(ag_srf_to_homogeneous(S), 0);
            }
            AG_SURFACE* R = c.op(S);
            ASSERT_NE(R, nullptr);
            EXPECT_EQ(ag_check(R), 0);
            EXPECT_EQ(R->mu, f.mu + c.du);
            EXPECT_EQ(R->mv, f.mv + c.dv);
            // A raise repeats each inner knot once more to keep the continuity there, and the
            // counts include the empty spans between equal knots. In u, 4 spans with 3 simple
            // inner knots become 4 + 3 = 7; in v, 3 spans with 2 become 5.
            EXPECT_EQ(R->nu, f.nu + 3 * c.du);
            EXPECT_EQ(R->nv, f.nv + 2 * c.dv);
            EXPECT_EQ(R->ratu, storage);
            // The input is left as it was.
            EXPECT_EQ(S->mu, f.mu);
            EXPECT_EQ(S->nv, f.nv);
            std::uniform_real_distribution<double> pu(f.U.front(), f.U.back()),
                pv(f.V.front(), f.V.back());
            for (int k = 0; k < 1000; ++k) {
                const double u = pu(rng), v = pv(rng);
                ASSERT_TRUE(near(elevatedPointAt(R, u, v), deBoor(f, u, v, 0)[0], 1e-12))
                    << u << ", " << v;
                // S is evaluated as well, since unchanged degrees and counts would not show a
                // control point that the raise had overwritten.
                ASSERT_TRUE(near(elevatedPointAt(S, u, v), deBoor(f, u, v, 0)[0], 1e-12));
            }
            freeSrf(R);
            freeSrf(S);
        }
}

TEST(SurfaceElevation, DegreeLimit) {
    std::mt19937 rng(1141);
    // A single patch of degree 31 by 1, one step below the highest degree that a raise may reach.
    const Flat f = randomFlat(rng, 3, 31, 1, 1, 1, false);
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    AG_SURFACE* R = ag_srf_elevate_u(S);
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->mu, 32);
    for (double u : {f.U.front(), 0.3, f.U.back()})
        EXPECT_TRUE(near(elevatedPointAt(R, u, 1.0), deBoor(f, u, 1.0, 0)[0], 1e-10));
    // R already has degree 32, so a further raise answers null and leaves R for the caller to
    // free.
    EXPECT_EQ(ag_srf_elevate_u(R), nullptr);
    EXPECT_EQ(ag_srf_elevate_u(nullptr), nullptr);
    freeSrf(R);
    freeSrf(S);
}

TEST(SurfaceElevation, BezierSplitsKeepBothHalves) {
    struct Case {
        const char* name;
        bool alongV;
        bool fraction;
        bool rational;
    };
    const Case cases[] = {
        {"u", false, false, false},
        {"u rational", false, false, true},
        {"v rational", true, false, true},
        {"u as a fraction", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(1145);
        const Flat f = randomFlat(rng, 3, 3, 2, 1, 1, c.rational);
        AG_SURFACE* A = build(f);
        ASSERT_NE(A, nullptr);
        // The split is handed a ready surface of A's shape. It writes the lower part into B and
        // leaves the upper part in A.
        AG_SURFACE* B = ag_srf_copy(A, nullptr);
        ASSERT_NE(B, nullptr);
        const std::vector<double>& K = c.alongV ? f.V : f.U;
        const double lo = K.front(), hi = K.back(), at = lo + 0.4 * (hi - lo);
        if (c.fraction)
            A->stype = AG_CTYPE_BEZIER01;
        // For a surface of type AG_CTYPE_BEZIER01 the split value is a fraction of the range,
        // otherwise a knot value. On a range from -1 to 2, for example, the fraction 0.4 and the
        // knot value -1 + 0.4 * 3 = 0.2 name the same place.
        const double x = c.fraction ? 0.4 : at;
        ASSERT_EQ(c.alongV ? ag_srf_bezier_split_v(A, x, B) : ag_srf_bezier_split_u(A, x, B), 1);
        EXPECT_EQ(ag_check(B), 0);
        std::uniform_real_distribution<double> t(0.0, 1.0);
        for (int k = 0; k < 300; ++k) {
            // s runs along the split direction and serves both halves, while w places the point in
            // the other direction.
            const double s = t(rng), w = t(rng);
            const double a = c.alongV ? f.U.front() + w * (f.U.back() - f.U.front()) : 0.0;
            const double b = c.alongV ? 0.0 : f.V.front() + w * (f.V.back() - f.V.front());
            // One point of each half.
            const double lower = lo + s * (at - lo), upper = at + s * (hi - at);
            const double u1 = c.alongV ? a : lower, v1 = c.alongV ? lower : b;
            const double u2 = c.alongV ? a : upper, v2 = c.alongV ? upper : b;
            // Both halves keep the parameters of the whole patch, so f is evaluated at the same u
            // and v without rescaling, even after a split given as a fraction.
            ASSERT_TRUE(near(elevatedPointAt(B, u1, v1), deBoor(f, u1, v1, 0)[0], 1e-12));
            ASSERT_TRUE(near(elevatedPointAt(A, u2, v2), deBoor(f, u2, v2, 0)[0], 1e-12));
        }
        // Outside the domain or at its end nothing is split.
        EXPECT_EQ(ag_srf_bezier_split_u(A, c.fraction ? 1.0 : 1e9, B), 0);
        freeSrf(B);
        freeSrf(A);
    }
}

TEST(SurfaceElevation, JoiningAlongASharedSide) {
    for (bool alongV : {false, true}) {
        SCOPED_TRACE(alongV ? "v" : "u");
        std::mt19937 rng(1146);
        Flat fa = randomFlat(rng, 3, 3, 3, 1, 1, false);
        Flat fb = randomFlat(rng, 3, 3, 3, 1, 1, false);
        // B over the next interval with A's far side as its near side.
        if (!alongV) {
            // Along the shared side B takes A's knots; in the joining direction it has a range of
            // its own, here 2 to 5.
            fb.V = fa.V;
            fb.U = {2, 2, 2, 5, 5, 5};
            for (int j = 0; j < fa.cv(); ++j)
                for (int g = 0; g < 3; ++g) {
                    // Only the values are equal, the two surfaces share no records. If A's last
                    // two values in a row are 1 and 3, B starts with 3 and goes on with 3 + 0.5 *
                    // (3 - 1) = 4.
                    fb.at(0, j)[g] = fa.at(fa.cu() - 1, j)[g];
                    // In line across the joint: a smooth join.
                    fb.at(1, j)[g] =
                        fb.at(0, j)[g] + 0.5 * (fb.at(0, j)[g] - fa.at(fa.cu() - 2, j)[g]);
                }
        } else {
            fb.U = fa.U;
            fb.V = {3, 3, 3, 4, 4, 4};
            for (int i = 0; i < fa.cu(); ++i)
                for (int g = 0; g < 3; ++g) {
                    // The same construction with the directions exchanged: A's last row in v
                    // becomes B's first.
                    fb.at(i, 0)[g] = fa.at(i, fa.cv() - 1)[g];
                    fb.at(i, 1)[g] =
                        fb.at(i, 0)[g] + 0.5 * (fb.at(i, 0)[g] - fa.at(i, fa.cv() - 2)[g]);
                }
        }
        AG_SURFACE* A = build(fa);
        AG_SURFACE* B = build(fb);
        ASSERT_NE(A, nullptr);
        ASSERT_NE(B, nullptr);
        // The patches meet in one direction only, so the question for the other direction has to
        // be answered with 0.
        EXPECT_EQ(alongV ? ag_srf_joins_u(A, B) : ag_srf_joins_v(A, B), 0);
        ASSERT_EQ(alongV ? ag_srf_joins_v(A, B) : ag_srf_joins_u(A, B), 1);
        // A moved side point stops the join.
        AG_SNODE* near0 = B->node0;
        // An offset of 1e-3 at one corner of the side is enough to refuse the join. It is taken
        // off again before the real join, which leaves at most a rounding error far below the
        // 1e-12 used later.
        near0->Pw[2] += 1e-3;
        EXPECT_EQ(alongV ? ag_srf_joins_v(A, B) : ag_srf_joins_u(A, B), 0);
        near0->Pw[2] -= 1e-3;
        // The join takes B over and clears the caller's pointer. From here on fb is the only
        // reference for B's shape, and only A is left to free.
        if (alongV)
            ag_srf_join_v(A, &B);
        else
            ag_srf_join_u(A, &B);
        EXPECT_EQ(B, nullptr);
        EXPECT_EQ(ag_check(A), 0);
        // A and B bring one span each, and the triple knot at the joint adds two empty ones: 1 + 1
        // + 2 = 4.
        EXPECT_EQ(alongV ? A->nv : A->nu, 4);
        // The joint is a triple knot at A's old end; B follows it.
        const double end = alongV ? fa.V.back() : fa.U.back();
        const double blo = alongV ? fb.V.front() : fb.U.front();
        const double bhi = alongV ? fb.V.back() : fb.U.back();
        std::uniform_real_distribution<double> t(0.0, 1.0);
        for (int k = 0; k < 200; ++k) {
            const double s = t(rng), w = t(rng);
            const double ua = fa.U.front() + s * (fa.U.back() - fa.U.front());
            const double va = fa.V.front() + w * (fa.V.back() - fa.V.front());
            ASSERT_TRUE(near(elevatedPointAt(A, ua, va), deBoor(fa, ua, va, 0)[0], 1e-12));
            // The same point has two parameters: pb in B's old range and pj in the joined surface,
            // where B's range is shifted to begin at A's end. With B over 2 to 5 and s = 0.5, pb
            // is 3.5 and pj is end + 1.5.
            const double pb = blo + s * (bhi - blo);
            const double pj = end + s * (bhi - blo);
            const double other = alongV ? fa.U.front() + w * (fa.U.back() - fa.U.front())
                                        : fa.V.front() + w * (fa.V.back() - fa.V.front());
            const auto want = alongV ? deBoor(fb, other, pb, 0)[0] : deBoor(fb, pb, other, 0)[0];
            ASSERT_TRUE(near(alongV ? elevatedPointAt(A, other, pj) : elevatedPointAt(A, pj, other),
                             want, 1e-12));
        }
        freeSrf(A);
    }
}

TEST(SurfaceElevation, OneSpanDirectionsRaisedInPlace) {
    struct Case {
        const char* name;
        int storage; // 0 polynomial, 1 plain rational, -1 homogeneous
        int dir;
        int nu, nv;
        // 1 for a raise and 0 for a refusal. Only the spans in direction dir matter, so a net of 3
        // by 1 spans can be raised in v.
        int expected;
    };
    const Case cases[] = {
        {"u", 0, 0, 1, 2, 1},
        {"v of a rational", 1, 1, 3, 1, 1},
        {"u of a homogeneous", -1, 0, 1, 1, 1},
        {"u of two spans", 0, 0, 2, 1, 0},
        {"v of three spans", 1, 1, 1, 3, 0},
        {"unknown direction", 0, 2, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllocCounter alloc;
        // Taken before build, so the comparison at the end covers the surface itself and whatever
        // the raise added to it or replaced.
        const long before = alloc.live();
        std::mt19937 rng(1141);
        const Flat f = randomFlat(rng, 3, 3, 2, c.nu, c.nv, c.storage != 0);
        AG_SURFACE* S = build(f);
        ASSERT_NE(S, nullptr);
        if (c.storage == -1) {
            ASSERT_EQ(ag_srf_to_homogeneous(S), 0);
        }
        EXPECT_EQ(ag_srf_bezier_elevate(S, c.dir), c.expected);
        EXPECT_EQ(ag_check(S), 0);
        EXPECT_EQ(S->mu, f.mu + (c.expected == 1 && c.dir == 0 ? 1 : 0));
        EXPECT_EQ(S->mv, f.mv + (c.expected == 1 && c.dir == 1 ? 1 : 0));
        // A single span has no inner knots to repeat, so the counts stay the same even when the
        // degree goes up.
        EXPECT_EQ(S->nu, f.nu);
        EXPECT_EQ(S->nv, f.nv);
        EXPECT_EQ(srfRatKindOf(S), c.storage);
        if (c.expected == 0) {
            // The knots are read back from the nodes, since a refusal must leave them exactly
            // equal. After a raise they would differ, because the end knots are repeated once
            // more.
            const Flat g = flatten(S);
            EXPECT_EQ(g.U, f.U);
            EXPECT_EQ(g.V, f.V);
        }
        for (int k = 0; k < 200; ++k) {
            std::uniform_real_distribution<double> fu(f.U.front(), f.U.back());
            std::uniform_real_distribution<double> fv(f.V.front(), f.V.back());
            const double u = fu(rng), v = fv(rng);
            EXPECT_TRUE(near(elevatedPointAt(S, u, v), deBoor(f, u, v, 0)[0], 1e-12))
                << u << ", " << v;
        }
        freeSrf(S);
        EXPECT_EQ(alloc.live(), before);
        EXPECT_EQ(alloc.sizeMismatches(), 0);
    }
}

TEST(SurfaceElevation, OneSpanRaiseRefusedWithoutMemoryChangesNothing) {
    std::mt19937 rng(1142);
    const Flat f = randomFlat(rng, 3, 2, 2, 1, 2, true);
    // Each round lets a different allocation fail, so the raise is stopped at different stages of
    // its work.
    for (long n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        AllocCounter alloc;
        const long before = alloc.live();
        AG_SURFACE* S = build(f);
        ASSERT_NE(S, nullptr);
        // Armed only after build, so that the surface itself is complete; the 0 after the raise
        // switches the failure off again.
        alloc.failAt(n);
        EXPECT_EQ(ag_srf_bezier_elevate(S, 0), 0);
        alloc.failAt(0);
        EXPECT_EQ(S->mu, 2);
        EXPECT_EQ(ag_check(S), 0);
        const Flat g = flatten(S);
        // The comparison is exact: a raise that gives up may leave no control point changed, not
        // even by rounding.
        EXPECT_EQ(g.P, f.P);
        freeSrf(S);
        EXPECT_EQ(alloc.live(), before);
    }
}

TEST(SurfaceElevation, RowsLinkedAgainFromAnyNode) {
    std::mt19937 rng(1143);
    AG_SURFACE* S = build(randomFlat(rng, 3, 2, 2, 3, 2, false));
    ASSERT_NE(S, nullptr);
    // Cut the links between node0's row and the row above it, then link
    // them again starting from a node in the middle of the rows.
    AG_SNODE* lower = S->node0;
    // node0 is the first control point and need not be the left end of its row, so the walk goes
    // back over the nodes before it.
    while (lower->uprev != nullptr)
        lower = lower->uprev;
    std::vector<std::pair<AG_SNODE*, AG_SNODE*>> pairs;
    for (AG_SNODE* n = lower; n != nullptr; n = n->unext) {
        pairs.emplace_back(n, n->vnext);
        // The upper node is reached through n->vnext, so its back link has to be cut before n's
        // own link is cleared.
        n->vnext->vprev = nullptr;
        n->vnext = nullptr;
    }
    // Starting at the third pair, the linking has to run both ways to reach the columns on its
    // left and on its right.
    ag_snode_link_rows(pairs[2].first, pairs[2].second);
    for (const auto& [a, b] : pairs) {
        EXPECT_EQ(a->vnext, b);
        EXPECT_EQ(b->vprev, a);
    }
    EXPECT_EQ(ag_check(S), 0);
    // Links already present stay as they are.
    ag_snode_link_rows(pairs[0].first, pairs[1].second);
    // The call offered the first column the upper node of the second, a pairing one column off.
    // Had it laid the links anew, this column would now lead to the wrong node.
    EXPECT_EQ(pairs[0].first->vnext, pairs[0].second);
    freeSrf(S);
}

TEST(SurfaceElevation, RowByRowStepsBuildTheRaisedSurface) {
    for (bool rational : {false, true}) {
        SCOPED_TRACE(rational ? "rational" : "polynomial");
        AllocCounter alloc;
        const long before = alloc.live();
        std::mt19937 rng(1144);
        const Flat f = randomFlat(rng, 3, 3, 2, 3, 2, rational);
        AG_SURFACE* S = build(f);
        ASSERT_NE(S, nullptr);
        AG_SURFACE* expected = ag_srf_elevate_u(S);
        ASSERT_NE(expected, nullptr);
        AG_SURFACE* R = ag_srf_copy(S, nullptr);
        ASSERT_NE(R, nullptr);
        // Every row of the copy raised on its own, knot-only rows without
        // points, then the rows linked again and node0 moved to the new
        // first control point.
        std::vector<AG_SNODE*> rows;
        AG_SNODE* first = R->node0;
        // To the corner of the grid: first left along node0's row, then down over the rows that
        // lie before the first row of control points.
        while (first->uprev != nullptr)
            first = first->uprev;
        while (first->vprev != nullptr)
            first = first->vprev;
        for (AG_SNODE* r = first; r != nullptr; r = r->vnext)
            rows.push_back(r);
        AG_SNODE* node0Row = R->node0;
        while (node0Row->uprev != nullptr)
            node0Row = node0Row->uprev;
        // The rows are visited from the lowest up, so this turns true at node0's row and stays
        // true for the rows above it.
        bool withPoints = false;
        AG_SNODE* newNode0 = nullptr;
        int distinct = 0;
        for (AG_SNODE* r : rows) {
            withPoints = withPoints || r == node0Row;
            // R's current node names the row to raise. R's degree and counts keep their old values
            // throughout the loop and are set once all rows are done.
            R->node = r;
            int k = 0;
            AG_SNODE* got = ag_snode_row_elevate(S, R, withPoints ? 1 : 0, &k);
            ASSERT_NE(got, nullptr);
            // The result for node0's row supplies what the surface fields need: the new first
            // control point and the number of distinct knots.
            if (r == node0Row) {
                newNode0 = got;
                distinct = k;
            }
        }
        // Linking waits until both rows of a pair are raised, so that their nodes correspond one
        // to one. The old row starts still serve as the way into each row.
        for (size_t j = 0; j + 1 < rows.size(); ++j)
            ag_snode_link_rows(rows[j], rows[j + 1]);
        R->mu = S->mu + 1;
        // Each distinct knot except the two ends adds one span. Here 3 spans have 4 distinct
        // knots, which gives 3 + 4 - 2 = 5.
        R->nu = S->nu + distinct - 2;
        R->node0 = R->node = newNode0;
        // noden lies nu columns to the right of node0 and nv rows above it, so this walk needs the
        // new nu and the finished links between the rows.
        AG_SNODE* end = newNode0;
        for (int i = 0; i < R->nu; ++i)
            end = end->unext;
        for (int j = 0; j < R->nv; ++j)
            end = end->vnext;
        R->noden = end;
        (void)ag_box_reset(R);
        EXPECT_EQ(ag_check(R), 0);
        // The knots have to agree exactly, while the control points come from two separate
        // calculations and get a tolerance.
        const Flat a = flatten(R), b = flatten(expected);
        EXPECT_EQ(a.U, b.U);
        EXPECT_EQ(a.V, b.V);
        EXPECT_TRUE(near(a.P, b.P, 1e-12));
        // Without a current row nothing is raised.
        int k = -1;
        R->node = nullptr;
        EXPECT_EQ(ag_snode_row_elevate(S, R, 1, &k), nullptr);
        // k was set to -1 before the call, so 0 shows that a refusal writes the count as well.
        EXPECT_EQ(k, 0);
        freeSrf(R);
        freeSrf(expected);
        freeSrf(S);
        EXPECT_EQ(alloc.live(), before);
        EXPECT_EQ(alloc.sizeMismatches(), 0);
    }
}

namespace {

// Everything a surface holds, node by node from its grid's corner: its
// fields, where node0 and noden sit, each node's point bits, knot values
// and whether it shares its knot records with the node left of it and
// below it.
std::string elevatedShape(AG_SURFACE* S) {
    // Turns a double into its bit pattern, so that equal strings mean equal bits: 0.0 and -0.0
    // differ here, and no digits are lost in printing.
    auto bits = [](double x) {
        unsigned long long b = 0;
        std::memcpy(&b, &x, sizeof b);
        return std::to_string(b);
    };
    std::string out;
    for (int f : {S->dim, S->stype, S->mu, S->mv, S->nu, S->nv, S->ratu, S->ratv, S->formu,
                  S->formv, S->poleu, S->polev})
        out += std::to_string(f) + " ";
    // The weight adds one value per control point as soon as either direction is marked rational.
    const int width = S->dim + (S->ratu != 0 || S->ratv != 0 ? 1 : 0);
    AG_SNODE* corner = S->node0;
    while (corner->uprev != nullptr)
        corner = corner->uprev;
    while (corner->vprev != nullptr)
        corner = corner->vprev;
    int r = 0;
    for (AG_SNODE* row = corner; row != nullptr; row = row->vnext, ++r) {
        int c = 0;
        for (AG_SNODE* nd = row; nd != nullptr; nd = nd->unext, ++c) {
            out += "|" + std::to_string(c) + "," + std::to_string(r);
            out += nd == S->node0 ? " node0" : "";
            out += nd == S->noden ? " noden" : "";
            out += " u" + (nd->u != nullptr ? bits(*nd->u) : std::string("-"));
            out += " v" + (nd->v != nullptr ? bits(*nd->v) : std::string("-"));
            // Compares the addresses of the knot records, not their values: two nodes with equal
            // knots in separate records get no mark, so a change in sharing shows in the string.
            out += nd->uprev != nullptr && nd->uprev->u == nd->u ? " su" : "";
            out += nd->vprev != nullptr && nd->vprev->v == nd->v ? " sv" : "";
            if (nd->Pw != nullptr)
                for (int g = 0; g < width; ++g)
                    out += " " + bits(nd->Pw[g]);
        }
    }
    return out;
}

long gElevateAllocs = 0;
// The hook that was in place before counting began; the counting hook passes each request on to
// it.
AG_ALLOC_HOOK gElevateAlloc = nullptr;

void* elevateCountingAlloc(size_t bytes) {
    ++gElevateAllocs;
    return gElevateAlloc(bytes);
}

// The records f takes from the allocation hook.
long elevateAllocations(const std::function<void()>& f) {
    // The counting hook replaces only the allocation side, and the old pair is put back after f.
    // Calls must not be nested: an inner call would fetch the counting hook as the one to forward
    // to, and it would then call itself without end.
    AG_FREE_HOOK free = nullptr;
    ag_get_alloc_hooks(&gElevateAlloc, &free);
    gElevateAllocs = 0;
    ag_set_alloc_hooks(elevateCountingAlloc, free);
    f();
    ag_set_alloc_hooks(gElevateAlloc, free);
    return gElevateAllocs;
}

} // namespace

// Both degrees raised at once give the surface the two steps give (a
// surface raised in u, then that surface raised in v), bit for bit, for
// every storage, degree and shape, whether or not the u step's surface is
// made on the way.
TEST(SurfaceElevation, BothDegreesAtOnceGiveTheTwoStepsBits) {
    struct Case {
        const char* name;
        int dim, mu, mv, nu, nv;
        int storage; // 0 polynomial, 1 weighted, -1 homogeneous
        bool doubleKnot = false;
        bool closedV = false;
        bool poleV = false;
    };
    const Case cases[] = {
        {"bicubic 8 x 8", 3, 3, 3, 8, 8, 0},
        {"rational bicubic", 3, 3, 3, 5, 4, 1},
        {"homogeneous bicubic", 3, 3, 3, 4, 5, -1},
        {"linear by quadratic", 3, 1, 2, 3, 2, 0},
        {"quadratic by cubic, rational", 3, 2, 3, 2, 3, 1},
        {"cubic by linear", 3, 3, 1, 2, 4, 1},
        {"double knots", 3, 3, 2, 4, 4, 1, true},
        {"plane curves' net", 2, 2, 2, 3, 3, 0},
        {"four values, rational", 4, 2, 3, 2, 2, 1},
        {"closed in v", 3, 2, 3, 3, 4, 0, false, true},
        {"a pole at the start of v", 3, 3, 2, 3, 3, 1, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(1150);
        Flat f = randomFlat(rng, c.dim, c.mu, c.mv, c.nu, c.nv, c.storage != 0, c.doubleKnot);
        const int w = f.width();
        // Copying the first row in v onto the last, weights included, makes the surface close on
        // itself in that direction.
        if (c.closedV)
            for (int i = 0; i < f.cu(); ++i)
                std::copy(f.at(i, 0), f.at(i, 0) + w, f.at(i, f.cv() - 1));
        if (c.poleV)
            for (int i = 1; i < f.cu(); ++i)
                std::copy(f.at(0, 0), f.at(0, 0) + w, f.at(i, 0));
        AG_SURFACE* S = build(f);
        ASSERT_NE(S, nullptr);
        // Runs on the finished net, so that the form and pole fields, which are part of the
        // compared string, are set before the raises have to carry them over.
        ag_srf_set_forms(S);
        if (c.storage == -1) {
            ASSERT_EQ(ag_srf_to_homogeneous(S), 0);
        }
        // Taken after the conversion to homogeneous storage, so that later differences can come
        // only from the raises.
        const std::string before = elevatedShape(S);
        AG_SURFACE *A = nullptr, *steps = nullptr, *once = nullptr;
        // The count for the two steps includes the intermediate surface A, which is the part a
        // combined raise can save.
        const long stepRecords = elevateAllocations([&] {
            A = ag_srf_elevate_u(S);
            steps = ag_srf_elevate_v(A);
        });
        ASSERT_NE(A, nullptr);
        ASSERT_NE(steps, nullptr);
        const long onceRecords = elevateAllocations([&] { once = ag_srf_elevate_uv(S); });
        ASSERT_NE(once, nullptr);
        // The surface raised in u alone is not made on the way.
        EXPECT_LT(onceRecords, stepRecords);
        // One comparison covers the fields, the places of node0 and noden, the point and knot
        // bits, and which neighbours share knot records.
        EXPECT_EQ(elevatedShape(once), elevatedShape(steps));
        // (A net of degree 1 with inner knots has corners: the check says
        // so of both.)
        EXPECT_EQ(ag_check(once), ag_check(steps));
        // The input is left as it was.
        EXPECT_EQ(elevatedShape(S), before);
        // The combined result, the two-step result, the intermediate surface and the input are
        // four separate surfaces, each to be freed.
        freeSrf(once);
        freeSrf(steps);
        freeSrf(A);
        freeSrf(S);
    }
    // What cannot be raised in u is refused by both roads.
    EXPECT_EQ(ag_srf_elevate_uv(nullptr), nullptr);
}
