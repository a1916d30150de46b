/*
 * Checks how entry and exit points of an intersection curve are joined into segments, first within
 * one pair of surface pieces and then by the closing passes over a whole run. Points carry s_e_i =
 * -1 for an entry and 1 for an exit and travel in a circular ring. When a join succeeds the ring
 * comes back null and the points hang on a segment running from entry to exit; when it is refused
 * the ring keeps all its points and no segment appears. The tests check both sides of that
 * handover and then free ring and segments separately. Most cases use two planes that cross along
 * x + y = 0.8, where a point has the same parameters on both surfaces.
 */
#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agSsxClosingPasses.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPairResolve.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/SurfaceIntersection/agXssEntry.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace agalgtest;

namespace {

// A plane z = h(x, y) (h linear) as a bilinear surface over [0, 1]^2 with
// spans x spans spans, parameters (x, y).
AG_SURFACE* resolveTestPlane(int spans, double a, double b, double c) {
    Flat f;
    f.mu = f.mv = 1;
    f.nu = f.nv = spans;
    // Degree 1 needs one knot per control point: spans = 2 gives the knots 0, 0.5, 1 and nine
    // control points.
    f.U = {0};
    for (int i = 1; i <= spans; ++i)
        f.U.push_back(double(i) / spans);
    f.V = f.U;
    for (int j = 0; j <= spans; ++j)
        for (int i = 0; i <= spans; ++i) {
            const double x = double(i) / spans, y = double(j) / spans;
            // The u index runs fastest. With spans = 2, a = b = 1 and c = -0.8, the point i = 1, j
            // = 2 is (0.5, 1, 0.7). Control points sit at their own knots, which makes (u, v)
            // equal to (x, y).
            f.P.insert(f.P.end(), {x, y, a * x + b * y + c});
        }
    return build(f);
}

// A lone point at (x, y, 0) with unit direction d (in the plane z = 0),
// the same (u, v) = (x, y) on both surfaces.
AG_SSX_POINT* resolveTestPoint(double x, double y, std::array<double, 2> d, int sei, int id) {
    // Taken from ag_alloc because library code frees the point later, through the ring or the
    // segment that then holds it.
    auto* P = static_cast<AG_SSX_POINT*>(ag_alloc(sizeof(AG_SSX_POINT)));
    *P = AG_SSX_POINT{};
    // A single point is a ring of one, linked to itself in both directions; ring walks rely on
    // never meeting a null link.
    P->next = P->prev = P;
    P->V_id = id;
    P->s_e_i = sei;
    // The direction is scaled to length 1, so (1, -1) is stored as about (0.7071, -0.7071). d must
    // not be zero, or the divisions below have no finite result.
    const double len = std::hypot(d[0], d[1]);
    P->V[0] = x;
    P->V[1] = y;
    P->dV[0] = d[0] / len;
    P->dV[1] = d[1] / len;
    // Both planes are parametrized by (x, y), so the same position and direction hold on either
    // side.
    for (AG_SSX_SIDE* s : {&P->sideA, &P->sideB}) {
        s->pV[0] = x;
        s->pV[1] = y;
        s->dpV[0] = d[0] / len;
        s->dpV[1] = d[1] / len;
    }
    return P;
}

// Keeps the given order, with the first point as head and the last one at ring->prev. An empty
// list gives null.
AG_SSX_POINT* resolveTestRing(std::vector<AG_SSX_POINT*> pts) {
    AG_SSX_POINT* ring = nullptr;
    for (AG_SSX_POINT* p : pts)
        ag_ssx_ring_append(p, &ring);
    return ring;
}

// Walks until it is back at the head, so the head is compared after the step and not before; a
// null ring counts 0.
int resolveTestCount(AG_SSX_POINT* ring) {
    int n = 0;
    for (AG_SSX_POINT* p = ring; p != nullptr;) {
        ++n;
        p = p->next;
        if (p == ring)
            break;
    }
    return n;
}

// Gathers the segments into a vector, stopping at the head or at a null link, so tests can check
// their number and search them in any order.
std::vector<AG_PSEG*> resolveTestSegs(AG_PSEG* first) {
    std::vector<AG_PSEG*> out;
    for (AG_PSEG* s = first; s != nullptr;) {
        out.push_back(s);
        s = s->next;
        if (s == first)
            break;
    }
    return out;
}

// Each plane has a single span, so one leaf per surface is enough for a pair. The leaves refer to
// the surfaces, which live exactly as long as this object.
struct ResolveTestLeaves {
    AG_SURFACE* A = resolveTestPlane(1, 0, 0, 0);
    // The plane x + y - z = 0.8 crosses A along the diagonal x + y = 0.8.
    AG_SURFACE* B = resolveTestPlane(1, 1, 1, -0.8);
    AG_SSX_LEAF la{}, lb{};
    ResolveTestLeaves() {
        ag_ssx_leaf_init(&la, A, A->node0);
        ag_ssx_leaf_init(&lb, B, B->node0);
        la.form = A;
        lb.form = B;
    }
    ~ResolveTestLeaves() {
        freeSrf(A);
        freeSrf(B);
    }
};

// Direction of the crossing line: a step along (1, -1) leaves x + y unchanged, so points such as
// (0.2, 0.6) and (0.5, 0.3) both lie on it.
const std::array<double, 2> kResolveTestDiag = {1, -1};

} // namespace

// Linking two points: one point, a chord along both tangents, a chord
// against them (linked only at the depth limit), two entries.
TEST(SsxPairResolve, LinkTwoRules) {
    // e and de are position and direction of the entry, x and dx those of the second point, whose
    // flag is seiX; -1 there makes it a second entry.
    const struct {
        const char* name;
        std::array<double, 2> e, x;
        std::array<double, 2> de, dx;
        int seiX;
        // Zero means that the depth limit is reached. The chord from (0.2, 0.6) to (0.25, 0.9) has
        // the product (0.05 - 0.3) / sqrt(2) = -0.18 with the tangent, so it runs against it and
        // is refused with 1 but linked with 0.
        int belowLimit;
        // Expected answer. In the row "behind" the chord (-0.3, 0.3) points straight back along
        // the tangent; in "one point" the ends are only 5e-6 apart.
        int linked;
    } cases[] = {
        {"one point", {0.4, 0.4}, {0.4 + 5e-6, 0.4}, kResolveTestDiag, kResolveTestDiag, 1, 1, 1},
        {"chord along", {0.2, 0.6}, {0.5, 0.3}, kResolveTestDiag, kResolveTestDiag, 1, 1, 1},
        {"chord across", {0.2, 0.6}, {0.25, 0.9}, kResolveTestDiag, kResolveTestDiag, 1, 1, 0},
        {"across at limit", {0.2, 0.6}, {0.25, 0.9}, kResolveTestDiag, kResolveTestDiag, 1, 0, 1},
        {"behind", {0.5, 0.3}, {0.2, 0.6}, kResolveTestDiag, kResolveTestDiag, 1, 1, 0},
        {"two entries", {0.2, 0.6}, {0.5, 0.3}, kResolveTestDiag, kResolveTestDiag, -1, 0, 0},
    };
    for (const auto& c : cases) {
        ResolveTestLeaves L;
        AG_SSX_POINT* E = resolveTestPoint(c.e[0], c.e[1], c.de, -1, 2);
        AG_SSX_POINT* X = resolveTestPoint(c.x[0], c.x[1], c.dx, c.seiX, 3);
        // The exit first: the rule finds the entry whatever the order.
        AG_SSX_POINT* ring = resolveTestRing({X, E});
        AG_PSEG* pseg0 = nullptr;
        int status = 0;
        EXPECT_EQ(ag_ssx_link_two(c.belowLimit, &L.la, &L.lb, &ring, &pseg0, &status), c.linked)
            << c.name;
        // A refusal is an ordinary answer and not an error, so status stays 0 in every row.
        EXPECT_EQ(status, 0) << c.name;
        if (c.linked != 0) {
            EXPECT_EQ(ring, nullptr) << c.name;
            ASSERT_EQ(resolveTestSegs(pseg0).size(), 1u) << c.name;
            // The segment starts at the entry although the exit heads the ring.
            EXPECT_EQ(pseg0->ssxd0, E) << c.name;
            EXPECT_EQ(pseg0->ssxd1, X) << c.name;
        } else {
            EXPECT_EQ(resolveTestCount(ring), 2) << c.name;
            EXPECT_EQ(pseg0, nullptr) << c.name;
        }
        // Either the ring or the segment holds the two points, as checked above, so both are
        // released whatever the outcome.
        ag_ssx_point_ring_free(&ring);
        ag_pseg_ring_free(&pseg0);
    }
}

// Matching entries with exits: two runs whose own ends agree in all three
// cosines pair up; equal tangents leave every pairing in doubt; crossing
// chords, or a match through tangent points without a tangent point,
// finish nothing.
TEST(SsxPairResolve, MatchEndsRules) {
    // The slopes fit the chords exactly: from (0.1, 0.2) to (0.9, 0.28) is 0.08 / 0.8 = 0.1, and
    // from (0.1, 0.7) to (0.9, 0.62) is -0.1. This makes entry 0 belong to exit 3 and entry 1 to
    // exit 2.
    const std::array<double, 2> east = {1, 0}, up = {1, 0.1}, down = {1, -0.1};
    // One end of a run; sei is -1 for an entry and 1 for an exit, and tan goes into the point's
    // ss_tan.
    struct EndPt {
        double x, y;
        std::array<double, 2> d;
        int sei;
        int tan;
    };
    const struct {
        const char* name;
        std::vector<EndPt> pts;
        // Nonzero asks for a match through tangent points. In the matching row each run has one
        // marked end, the entry of the first and the exit of the second. In the row "crossing" the
        // tangents do fit entry 0 to exit 2 and entry 1 to exit 3, but those chords meet at (0.5,
        // 0.45).
        int tangent;
        int matched;
        std::vector<std::array<int, 2>> runs; // (entry index, exit index)
    } cases[] = {
        {"two runs",
         {{0.1, 0.2, up, -1, 0},
          {0.1, 0.7, down, -1, 0},
          {0.9, 0.62, down, 1, 0},
          {0.9, 0.28, up, 1, 0}},
         0,
         1,
         {{0, 3}, {1, 2}}},
        {"equal tangents",
         {{0.1, 0.2, east, -1, 0},
          {0.1, 0.7, east, -1, 0},
          {0.9, 0.7, east, 1, 0},
          {0.9, 0.2, east, 1, 0}},
         0,
         0,
         {}},
        {"crossing",
         {{0.1, 0.2, {0.8, 0.5}, -1, 0},
          {0.1, 0.7, {0.8, -0.5}, -1, 0},
          {0.9, 0.7, {0.8, 0.5}, 1, 0},
          {0.9, 0.2, {0.8, -0.5}, 1, 0}},
         0,
         0,
         {}},
        {"tangent without tangent points",
         {{0.1, 0.2, up, -1, 0},
          {0.1, 0.7, down, -1, 0},
          {0.9, 0.62, down, 1, 0},
          {0.9, 0.28, up, 1, 0}},
         1,
         0,
         {}},
        {"through tangent points",
         {{0.1, 0.2, up, -1, 1},
          {0.1, 0.7, down, -1, 0},
          {0.9, 0.62, down, 1, 1},
          {0.9, 0.28, up, 1, 0}},
         1,
         1,
         {{0, 3}, {1, 2}}},
    };
    for (const auto& c : cases) {
        ResolveTestLeaves L;
        AG_SSX_WORK work{};
        work.srfA = L.A;
        work.srfB = L.B;
        work.eps = ag_tol_point;
        std::vector<AG_SSX_POINT*> pts;
        for (size_t k = 0; k < c.pts.size(); ++k) {
            const EndPt& p = c.pts[k];
            // pts keeps the order of the table, so the indices in runs can be used on it directly
            // after the ring has been emptied.
            pts.push_back(resolveTestPoint(p.x, p.y, p.d, p.sei, 10 + static_cast<int>(k)));
            pts.back()->ss_tan = p.tan;
            // Placed already: the match moves nothing between pairs.
            pts.back()->pair = reinterpret_cast<AG_SSX_SPAB*>(&work);
        }
        AG_SSX_POINT* ring = resolveTestRing(pts);
        AG_PSEG* pseg0 = nullptr;
        int status = 0;
        EXPECT_EQ(
            ag_ssx_match_ends(2, c.tangent, &work, nullptr, &L.la, &L.lb, &ring, &pseg0, &status),
            c.matched)
            << c.name;
        if (c.matched != 0) {
            EXPECT_EQ(ring, nullptr) << c.name;
            const std::vector<AG_PSEG*> segs = resolveTestSegs(pseg0);
            ASSERT_EQ(segs.size(), c.runs.size()) << c.name;
            // The order in which segments are made is left open, so each expected run is looked
            // for among all of them; its direction from entry to exit is not open.
            for (const auto& r : c.runs) {
                bool found = false;
                for (AG_PSEG* s : segs)
                    found = found || (s->ssxd0 == pts[static_cast<size_t>(r[0])] &&
                                      s->ssxd1 == pts[static_cast<size_t>(r[1])]);
                EXPECT_TRUE(found) << c.name << " run " << r[0] << "->" << r[1];
            }
        } else {
            // A refused match must be complete: all four points stay, with no single run taken
            // out.
            EXPECT_EQ(resolveTestCount(ring), 4) << c.name;
            EXPECT_EQ(pseg0, nullptr) << c.name;
        }
        ag_ssx_point_ring_free(&ring);
        ag_pseg_ring_free(&pseg0);
    }
}

// Dispatch by the number of points: no point and boxes apart is finished;
// two points of one run are linked; more than four are not finished.
TEST(SsxPairResolve, DispatchByCount) {
    ResolveTestLeaves L;
    // This plane lies at z = 5 and A at z = 0, so their boxes cannot touch.
    AG_SURFACE* far = resolveTestPlane(1, 0, 0, 5);
    AG_SSX_WORK work{};
    work.srfA = L.A;
    work.srfB = L.B;
    work.eps = ag_tol_point;
    AG_SSX_SPAB pair{};
    int status = 0;
    // Shared by all three blocks. The count of one segment after the second block therefore also
    // shows that the first added none.
    AG_PSEG* pseg0 = nullptr;
    {
        AG_SSX_LEAF apart{};
        ag_ssx_leaf_init(&apart, far, far->node0);
        apart.form = far;
        AG_SSX_POINT* ring = nullptr;
        EXPECT_NE(ag_ssx_pair_resolve(1, 6, &work, &L.la, &apart, &ring, ag_tol_point, &pair,
                                      &pseg0, &status),
                  0);
    }
    {
        AG_SSX_POINT* ring = resolveTestRing({resolveTestPoint(0.5, 0.3, kResolveTestDiag, 1, 3),
                                              resolveTestPoint(0.2, 0.6, kResolveTestDiag, -1, 2)});
        EXPECT_NE(ag_ssx_pair_resolve(2, 6, &work, &L.la, &L.lb, &ring, ag_tol_point, &pair, &pseg0,
                                      &status),
                  0);
        EXPECT_EQ(ring, nullptr);
        EXPECT_EQ(resolveTestSegs(pseg0).size(), 1u);
    }
    {
        std::vector<AG_SSX_POINT*> pts;
        // Five points down the diagonal from (0.1, 0.7) to (0.5, 0.3), alternating between entry
        // and exit, which gives three entries and two exits.
        for (int k = 0; k < 5; ++k)
            pts.push_back(resolveTestPoint(0.1 + 0.1 * k, 0.7 - 0.1 * k, kResolveTestDiag,
                                           k % 2 == 0 ? -1 : 1, 20 + k));
        AG_SSX_POINT* ring = resolveTestRing(pts);
        EXPECT_EQ(ag_ssx_pair_resolve(2, 6, &work, &L.la, &L.lb, &ring, ag_tol_point, &pair, &pseg0,
                                      &status),
                  0);
        // The unfinished pair hands back its ring untouched.
        EXPECT_EQ(resolveTestCount(ring), 5);
        ag_ssx_point_ring_free(&ring);
    }
    EXPECT_EQ(status, 0);
    ag_pseg_ring_free(&pseg0);
    freeSrf(far);
}

namespace {

// The working record of a two-plane run with its trees, for the closing
// passes.
struct ResolveTestWork {
    // Two spans in each direction, unlike the single-span planes of the leaves above, so the
    // surfaces have several span pairs in which a segment can be placed.
    AG_SURFACE* A = resolveTestPlane(2, 0, 0, 0);
    AG_SURFACE* B = resolveTestPlane(2, 1, 1, -0.8);
    AG_SSX_WORK work{};
    AG_XSS_HEADER segs{};
    AG_BISPAN_NODE* ta = nullptr;
    AG_BISPAN_NODE* tb = nullptr;
    // The constructor cannot return a failure of the tree build, so it is kept here for the test
    // to check before using the trees.
    int status = 0;
    ResolveTestWork() {
        // The request only has to name the two surfaces; ag_xss_data_init sets up work and segs
        // from it. The trees are attached afterwards, once work is ready.
        AG_XSS_3D_HEADER req{};
        req.srfA = A;
        req.srfB = B;
        ag_xss_data_init(&req, ag_tol_point, &work, &segs);
        ag_bispan_trees_build(A, B, 0, ag_tol_point, &ta, &tb, &status);
        work.treeA = ta;
        work.treeB = tb;
    }
    ~ResolveTestWork() {
        ag_bispan_tree_free(&ta);
        ag_bispan_tree_free(&tb);
        // The trees have just been freed through ta and tb. Clearing the links keeps
        // ag_ssx_work_free from meeting them again.
        work.treeA = work.treeB = nullptr;
        ag_ssx_work_free(&work);
        // The segments go before the surfaces they lie on. The header keeps its segment link
        // untyped, hence the cast.
        ag_pseg_ring_free(reinterpret_cast<AG_PSEG**>(&segs.pseg0));
        freeSrf(A);
        freeSrf(B);
    }
};

} // namespace

// Pass 1: an entry and an exit 0.3 apart whose tangents follow the chord
// become one segment placed in a span pair; an entry on the side v = vmin
// pointing out of the domain is never linked.
TEST(SsxClosingPasses, LinkUndistributed) {
    {
        ResolveTestWork W;
        ASSERT_EQ(W.status, 0);
        // 0.3 / sqrt(2) is about 0.212, so the exit lies at about (0.462, 0.338): exactly 0.3 from
        // the entry and still on x + y = 0.8.
        const double s = 0.3 / std::sqrt(2.0);
        AG_SSX_POINT* e = resolveTestPoint(0.25, 0.55, kResolveTestDiag, -1, 2);
        AG_SSX_POINT* x = resolveTestPoint(0.25 + s, 0.55 - s, kResolveTestDiag, 1, 3);
        W.work.points = resolveTestRing({x, e});
        int status = 0;
        ag_ssx_link_undistributed(&W.work, &W.segs, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(W.work.points, nullptr);
        const std::vector<AG_PSEG*> segs = resolveTestSegs(static_cast<AG_PSEG*>(W.segs.pseg0));
        ASSERT_EQ(segs.size(), 1u);
        EXPECT_EQ(segs[0]->ssxd0, e);
        EXPECT_EQ(segs[0]->ssxd1, x);
        EXPECT_NE(e->pair, nullptr);
        // Both ends must carry the same span pair, not merely some pair each.
        EXPECT_EQ(e->pair, x->pair);
    }
    {
        ResolveTestWork W;
        AG_SSX_POINT* e = resolveTestPoint(0.3, 0.0, {0.995, -0.0998}, -1, 2);
        // The chord (0.3, -0.03) has slope -0.1 like the tangents and is about 0.3 long, as in the
        // block above. Distance and direction thus give no reason to refuse; what differs is that
        // the entry sits on v = 0 heading for negative v.
        AG_SSX_POINT* x = resolveTestPoint(0.6, -0.03, {0.995, -0.0998}, 1, 3);
        EXPECT_EQ(ag_ssx_entry_leaves_domain(e, 0, W.A, W.B), 1);
        W.work.points = resolveTestRing({e, x});
        int status = 0;
        ag_ssx_link_undistributed(&W.work, &W.segs, &status);
        // Both points must still be waiting in the working record.
        EXPECT_EQ(resolveTestCount(W.work.points), 2);
        EXPECT_EQ(W.segs.pseg0, nullptr);
    }
}

// Pass 2: on a surface closed in u, a segment lying on u = umax moves to
// u = umin and merges there with the segment it continues.
TEST(SsxClosingPasses, SeamSegmentsMoveToTheLowSideAndMerge) {
    // A cylinder whose circle runs in u, marked closed there.
    AG_SURFACE* A = agshapes::revolve(agshapes::line(1.0, 0.0, 1.0, 2.0), 2, false);
    A->formu = 1;
    double u[2], v[2];
    ASSERT_EQ(ag_srf_domain(A, u, v), 0);
    // The seam line and the radial plane through it (B), t along the seam
    // in the direction v runs.
    double S0[3], S1[3];
    ag_srf_point(u[1], v[0], A, S0);
    ag_srf_point(u[1], v[1], A, S1);
    // Position of the seam seen from the axis. B reaches from the axis to twice this vector, so
    // the seam runs along the middle of B.
    const double c = S0[0], s = S0[1];
    AG_SURFACE* B = agsweeptest::quad({0, 0, S0[2]}, {2 * c, 2 * s, S0[2]}, {0, 0, S1[2]},
                                      {2 * c, 2 * s, S1[2]}, 1);
    AG_SSX_WORK work{};
    work.srfA = A;
    work.srfB = B;
    work.eps = ag_tol_point;
    AG_XSS_HEADER segs{};
    segs.srfA = A;
    segs.srfB = B;
    // Makes a point on the seam at the fraction f of the v range. uu picks the side, u[0] or u[1],
    // which are the same place in space but different parameters on A.
    auto point = [&](double uu, double f, int sei, int id) {
        const double vv = v[0] + f * (v[1] - v[0]);
        double P[3], Su[3], Sv[3];
        ag_srf_point_deriv(uu, vv, A, P, Su, Sv);
        auto* Q = static_cast<AG_SSX_POINT*>(ag_alloc(sizeof(AG_SSX_POINT)));
        *Q = AG_SSX_POINT{};
        Q->next = Q->prev = Q;
        Q->V_id = id;
        Q->s_e_i = sei;
        ag_v_copy(P, Q->V, 3);
        (void)ag_v_unit_tol(Sv, Q->dV, 3, 1e-14);
        Q->sideA.pV[0] = uu;
        Q->sideA.pV[1] = vv;
        // The curve runs straight along v, so the u part of the parameter direction stays zero on
        // both surfaces.
        Q->sideA.dpV[1] = 1;
        // The seam lies halfway between the axis and the far edge of B, hence 0.5; v on B equals
        // the fraction f.
        Q->sideB.pV[0] = 0.5;
        Q->sideB.pV[1] = f;
        Q->sideB.dpV[1] = 1;
        return Q;
    };
    AG_PSEG* pseg0 = nullptr;
    // A first stretch on u = umax from 0.1 to 0.3, then one on u = umin on.
    AG_SSX_POINT* r1 = resolveTestRing({point(u[1], 0.1, -1, 100), point(u[1], 0.3, 1, 101)});
    // Starts where the first stretch ends: the same fraction 0.3 and the same id 101, but on the
    // other side of the seam.
    AG_SSX_POINT* r2 = resolveTestRing({point(u[0], 0.3, -1, 101), point(u[0], 0.5, 1, 102)});
    AG_PSEG* s2 = ag_pseg_new(nullptr, r2, r2->prev, 0, 0, nullptr, nullptr);
    AG_PSEG* s1 = ag_pseg_new(s2, r1, r1->prev, 0, 0, nullptr, nullptr);
    (void)s1;
    // The later stretch heads the ring, so the merge has to find the true start by itself.
    pseg0 = s2;
    segs.pseg0 = pseg0;
    // -2 differs from both expected answers, so the checks show that the call wrote them.
    int sideA = -2, sideB = -2, status = 0;
    ag_ssx_pseg_domain_side(A, B, s1, &sideA, &sideB, &status);
    // 3 is the answer for u = umax. B gives -1 because the line runs through its interior at u =
    // 0.5.
    EXPECT_EQ(sideA, 3);
    EXPECT_EQ(sideB, -1);
    ag_ssx_pseg_seams(&work, &segs, &status);
    EXPECT_EQ(status, 0);
    const std::vector<AG_PSEG*> out = resolveTestSegs(static_cast<AG_PSEG*>(segs.pseg0));
    ASSERT_EQ(out.size(), 1u);
    auto* F = static_cast<AG_SSX_POINT*>(out[0]->ssxd0);
    auto* L = static_cast<AG_SSX_POINT*>(out[0]->ssxd1);
    // The merged segment starts with the stretch that was moved and ends with the one that was
    // already on the low side.
    EXPECT_EQ(F->V_id, 100);
    EXPECT_EQ(L->V_id, 102);
    int n = 0;
    for (AG_SSX_POINT* p = F; p != nullptr;) {
        ++n;
        // Exact equality: the moved points must carry the very value of umin, not one close to it.
        EXPECT_EQ(p->sideA.pV[0], u[0]);
        p = p->next;
        if (p == F)
            break;
    }
    // Two points from each stretch, at 0.1, 0.3, 0.3 and 0.5: the merge keeps both copies of the
    // joint.
    EXPECT_EQ(n, 4);
    auto* ring = reinterpret_cast<AG_PSEG**>(&segs.pseg0);
    ag_pseg_ring_free(ring);
    agsweeptest::freeSrf(A);
    agsweeptest::freeSrf(B);
}
