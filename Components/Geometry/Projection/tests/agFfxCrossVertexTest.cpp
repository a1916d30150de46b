#include "Components/Geometry/Projection/agFfxCrossVertex.h"

#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agEdgeHits.h"
#include "Components/Geometry/Projection/agFfxBoundaryVertices.h"
#include "Components/Geometry/Projection/tests/agCcxTestSupport.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Face A: the plane z = 0 over [0, 1]^2 ((u, v) -> (u, v, 0)), with the
// trimming edge p along y = 0 from (0, 0, 0) to (1, 0, 0). Face A2 (same
// shell, the plane z = 0 over y in [-1, 0]) holds p's twin when a test adds
// it. Face B: the plane x = 0.5 ((u, v) -> (0.5, 2u - 1, 2v - 1)), normal
// +x. The hit is p's point (0.5, 0, 0) at t = 0.5, lying inside B at
// (0.5, 0.5).
struct CrossVertexScene {
    agccxtest::Curve edgeCurve = agccxtest::segmentCurve({0, 0, 0}, {1, 0, 0}, 3);
    AG_SURFACE* srfA = agshapes::bilinear({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, 1);
    AG_SURFACE* srfA2 = agshapes::bilinear({0, -1, 0, 1, -1, 0, 0, 0, 0, 1, 0, 0}, 1);
    AG_SURFACE* srfB = nullptr;
    AG_FACE faceA{}, faceA2{}, faceB{};
    AG_BOUNDARY loopA{}, loopA2{};
    AG_TEDGE p{}, twin{};
    AG_EDGE_HIT hit{};
    AG_HIT_SIDE side{};
    AG_FFX_VERTEX_GROUP* groups = nullptr;
    int counter = 0;
    int status = 0;

    explicit CrossVertexScene(bool parallelB = false) {
        srfB = parallelB ? agshapes::bilinear({-1, -1, 1, 2, -1, 1, -1, 2, 1, 2, 2, 1}, 1)
                         : agshapes::bilinear({0.5, -1, -1, 0.5, 1, -1, 0.5, -1, 1, 0.5, 1, 1}, 1);
        faceA.srf = srfA;
        faceA2.srf = srfA2;
        faceB.srf = srfB;
        loopA.owner = &faceA;
        loopA2.owner = &faceA2;
        p.owner = &loopA;
        p.edge = edgeCurve.get();
        hit.next = hit.prev = &hit;
        hit.P[0] = 0.5;
        hit.uv[0] = 0.5;
        hit.uv[1] = 0.0;
        hit.uv2[0] = 0.5; // on A2: (u, v) -> (u, v - 1, 0)
        hit.uv2[1] = 1.0;
        hit.t = 0.5;
        hit.sides = &side;
        side.next = side.prev = &side;
        side.face = &faceB;
        side.uv[0] = 0.5;
        side.uv[1] = 0.5;
        // Before the point (x < 0.5) the edge lies behind B, after it in front.
        side.before = -1;
        side.after = 1;
    }
    ~CrossVertexScene() {
        ag_ffx_groups_free(&groups);
        ag_srf_free(&srfA);
        ag_srf_free(&srfA2);
        ag_srf_free(&srfB);
    }
    // p's twin on A2, running against the shared 3-D edge.
    void addTwin() {
        twin.owner = &loopA2;
        twin.revedge = 1;
        twin.twin = &p;
        p.twin = &twin;
    }
    std::vector<AG_FFX_VERTEX*> records(AG_FACE* a, AG_FACE* b) const {
        std::vector<AG_FFX_VERTEX*> out;
        for (AG_FFX_VERTEX_GROUP* g = groups; g != nullptr; g = g->next == groups ? nullptr : g->next) {
            if (g->faceA != a || g->faceB != b || g->vertices == nullptr)
                continue;
            AG_FFX_VERTEX* v = g->vertices;
            do {
                out.push_back(v);
                v = v->next;
            } while (v != g->vertices);
        }
        return out;
    }
    int groupCount() const {
        int n = 0;
        for (AG_FFX_VERTEX_GROUP* g = groups; g != nullptr; g = g->next == groups ? nullptr : g->next)
            ++n;
        return n;
    }
};

bool crossVertexNear(const double* a, std::initializer_list<double> b) {
    int i = 0;
    for (double x : b)
        if (std::fabs(a[i++] - x) > 1e-9)
            return false;
    return true;
}

} // namespace

// A crossing inside A's edge: which way the boundary passes B decides
// whether the intersection leaves (+2) or reaches (-2) the vertex; a
// flipped face reverses the direction the record carries.
TEST(agFfxCrossVertex, CrossingInsideAnEdgeOfAGivesOneRecord) {
    struct Row {
        int before, after, flip;
        int end;
        double dir[3];
        int lhs, rhs;
    };
    const Row rows[] = {
        {-1, 1, 0, 2, {0, -1, 0}, 0, 1},
        {1, -1, 0, -2, {0, -1, 0}, 0, 1},
        {-1, 1, 1, -2, {0, 1, 0}, 1, 1},
    };
    for (const Row& r : rows) {
        CrossVertexScene s;
        s.side.before = r.before;
        s.side.after = r.after;
        s.faceA.flipnorm = r.flip;
        s.counter = 6;
        ag_ffx_cross_vertex_a(&s.p, &s.hit, nullptr, &s.counter, &s.groups, &s.status);
        EXPECT_EQ(s.status, 0);
        EXPECT_EQ(s.hit.level, 7) << "a new id is the counter's next value";
        ASSERT_EQ(s.groupCount(), 1);
        const auto recs = s.records(&s.faceA, &s.faceB);
        ASSERT_EQ(recs.size(), 1u) << r.before << "/" << r.after << " flip " << r.flip;
        const AG_FFX_VERTEX& v = *recs[0];
        EXPECT_EQ(v.vid0, 7);
        EXPECT_EQ(v.vid1, 7);
        EXPECT_EQ(v.end, r.end);
        EXPECT_EQ(v.kind, 0);
        EXPECT_TRUE(crossVertexNear(v.pt, {0.5, 0, 0}));
        EXPECT_TRUE(crossVertexNear(v.dir, {r.dir[0], r.dir[1], r.dir[2]}));
        EXPECT_TRUE(crossVertexNear(v.uvA, {0.5, 0}));
        EXPECT_TRUE(crossVertexNear(v.uvB, {0.5, 0.5}));
        // A's partials are x and y, B's are 2y and 2z: the direction along y
        // is (0, +-1) on A and (+-1, 0) on B.
        EXPECT_TRUE(crossVertexNear(v.duvA, {0, r.dir[1]}));
        EXPECT_TRUE(crossVertexNear(v.duvB, {r.dir[1], 0}));
        EXPECT_EQ(v.lhs, r.lhs);
        EXPECT_EQ(v.rhs, r.rhs);
        EXPECT_EQ(v.oteA, &s.p);
        EXPECT_EQ(v.oteB, nullptr);
        EXPECT_DOUBLE_EQ(v.tA, 0.5);
        EXPECT_EQ(v.tB, 0.0);
        EXPECT_EQ(v.sideA, 0);
    }
}

// An edge shared by two faces of A's shell: the crossing is built for the
// edge and for its twin, each in its own face's group; the twin runs the
// other way along the shared curve, so the intersection that leaves the
// vertex into A reaches it through A2.
TEST(agFfxCrossVertex, SharedEdgeGivesRecordsForBothFaces) {
    CrossVertexScene s;
    s.addTwin();
    ag_ffx_cross_vertex_a(&s.p, &s.hit, nullptr, &s.counter, &s.groups, &s.status);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.groupCount(), 2);
    const auto a = s.records(&s.faceA, &s.faceB);
    const auto a2 = s.records(&s.faceA2, &s.faceB);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(a2.size(), 1u);
    EXPECT_EQ(a[0]->end, 2);
    EXPECT_EQ(a2[0]->end, -2);
    EXPECT_EQ(a2[0]->oteA, &s.twin);
    EXPECT_TRUE(crossVertexNear(a2[0]->uvA, {0.5, 1.0}));
    EXPECT_TRUE(crossVertexNear(a2[0]->dir, {0, -1, 0}));
    EXPECT_EQ(a[0]->vid0, 1);
    EXPECT_EQ(a2[0]->vid0, 1) << "one hit, one vertex id";
}

// The same crossing seen from B's edge: the records still read from A to
// B, so they carry the opposite direction and end, B's edge and B's side
// code, and sit in the group (A, B).
TEST(agFfxCrossVertex, CrossingInsideAnEdgeOfBReadsFromAToB) {
    // The scene's edge p now plays B's edge: its face is "B" (faceA) and the
    // hit's side record names the other face ("A", faceB).
    CrossVertexScene s;
    s.hit.level = 4;
    ag_ffx_cross_vertex_b(&s.p, &s.hit, nullptr, &s.counter, &s.groups, &s.status);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.counter, 0) << "a hit with an id keeps it";
    const auto recs = s.records(&s.faceB, &s.faceA);
    ASSERT_EQ(recs.size(), 1u);
    const AG_FFX_VERTEX& v = *recs[0];
    EXPECT_EQ(v.vid0, 4);
    EXPECT_EQ(v.end, -2);
    EXPECT_TRUE(crossVertexNear(v.dir, {0, 1, 0}));
    EXPECT_TRUE(crossVertexNear(v.uvA, {0.5, 0.5}));
    EXPECT_TRUE(crossVertexNear(v.uvB, {0.5, 0}));
    EXPECT_TRUE(crossVertexNear(v.duvA, {1, 0}));
    EXPECT_TRUE(crossVertexNear(v.duvB, {0, 1}));
    EXPECT_EQ(v.oteA, nullptr);
    EXPECT_EQ(v.oteB, &s.p);
    EXPECT_EQ(v.tA, 0.0);
    EXPECT_DOUBLE_EQ(v.tB, 0.5);
    EXPECT_EQ(v.lhs, 0);
    EXPECT_EQ(v.rhs, 1);
}

// Hits the transversal builder does not handle build nothing and leave
// the hit's id alone: coinciding faces, parallel normals, a face without a
// surface, a status already set, a hit without a side record.
TEST(agFfxCrossVertex, HitsItDoesNotHandleBuildNothing) {
    enum Case { Coinciding, Parallel, NoSurface, StatusSet, NoSide };
    for (Case c : {Coinciding, Parallel, NoSurface, StatusSet, NoSide}) {
        CrossVertexScene s(c == Parallel);
        if (c == Coinciding)
            s.side.cc_own = 2;
        if (c == NoSurface)
            s.faceA.srf = nullptr;
        if (c == StatusSet)
            s.status = 5;
        if (c == NoSide)
            s.hit.sides = nullptr;
        ag_ffx_cross_vertex_a(&s.p, &s.hit, nullptr, &s.counter, &s.groups, &s.status);
        EXPECT_EQ(s.groups, nullptr) << "case " << c;
        EXPECT_EQ(s.hit.level, 0) << "case " << c;
        EXPECT_EQ(s.counter, 0) << "case " << c;
        EXPECT_EQ(s.status, c == StatusSet ? 5 : 0) << "case " << c;
    }
}

// The side classifier seen through the hit records: its verdicts are the
// edge-point classifier's, left for the crossing that leaves along
// unit(nOther x nOwn), right for the one that arrives; the verdicts are
// cleared before any early answer.
TEST(agFfxCrossVertex, SideClassifierMapsTheHitRecords) {
    const double nA[3] = {0, 0, 1}, nB[3] = {1, 0, 0};
    {
        CrossVertexScene s;
        AG_FFX_SIDE_VERDICT left{}, right{};
        int st = 0;
        EXPECT_EQ(ag_ffx_side_classify(0, &s.p, &s.hit, &s.p, &s.hit, nA, nB, &left, &right, &st), 0);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(left.flag, 1);
        EXPECT_EQ(left.onEdge, 1);
        EXPECT_EQ(right.flag, 0);
    }
    {
        // The twin reads its (u, v) and contact class from the hit's second
        // slots and the codes the other way along the shared curve.
        CrossVertexScene s;
        s.addTwin();
        AG_FFX_SIDE_VERDICT left{}, right{};
        int st = 0;
        EXPECT_EQ(ag_ffx_side_classify(0, &s.twin, &s.hit, &s.twin, &s.hit, nA, nB, &left, &right,
                                       &st),
                  0);
        EXPECT_EQ(left.flag, 0);
        EXPECT_EQ(right.flag, 1);
    }
    {
        CrossVertexScene s;
        AG_FFX_SIDE_VERDICT left{1, 1, 1}, right{1, 1, 1};
        int st = 0;
        EXPECT_EQ(ag_ffx_side_classify(0, &s.p, &s.hit, &s.p, &s.hit, nA, nA, &left, &right, &st), 1);
        EXPECT_NE(st, 0) << "parallel normals are reported";
        EXPECT_EQ(left.flag + left.onEdge + left.side + right.flag + right.onEdge + right.side, 0);
        s.hit.sides = nullptr;
        left = right = AG_FFX_SIDE_VERDICT{1, 1, 1};
        EXPECT_EQ(ag_ffx_side_classify(0, &s.p, &s.hit, &s.p, &s.hit, nA, nB, &left, &right, &st), 1);
        EXPECT_EQ(left.flag + right.flag, 0);
    }
}

namespace {

// A corner of face A (the plane z = 0 over [0, 1]^2): edge p along y = 0
// from (0, 0, 0) to (1, 0, 0), then edge n along x = 1 up to (1, 1, 0).
// Face B is the plane x + y = 1 through the corner, normal +(1, 1, 0) or
// its reverse: p comes from behind B, n leaves in front of it (or the
// other way for the reversed plane).
struct CornerVertexScene {
    agccxtest::Curve curveP = agccxtest::segmentCurve({0, 0, 0}, {1, 0, 0}, 3);
    agccxtest::Curve curveN = agccxtest::segmentCurve({1, 0, 0}, {1, 1, 0}, 3);
    AG_SURFACE* srfA = agshapes::bilinear({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, 1);
    AG_SURFACE* srfB;
    AG_FACE faceA{}, faceB{};
    AG_BOUNDARY loopA{};
    AG_TEDGE p{}, n{};
    AG_EDGE_HIT h{}, hN{};
    AG_HIT_SIDE sideH{}, sideN{};
    AG_FFX_VERTEX_GROUP* groups = nullptr;
    int counter = 0;
    int status = 0;

    explicit CornerVertexScene(bool reversedB)
        : srfB(reversedB ? agshapes::bilinear({0, 1, -1, 2, -1, -1, 0, 1, 1, 2, -1, 1}, 1)
                         : agshapes::bilinear({2, -1, -1, 0, 1, -1, 2, -1, 1, 0, 1, 1}, 1)) {
        faceA.srf = srfA;
        faceB.srf = srfB;
        loopA.owner = &faceA;
        p.owner = n.owner = &loopA;
        p.edge = curveP.get();
        n.edge = curveN.get();
        const int behind = reversedB ? 1 : -1;
        fill(h, sideH, 1.0, behind, 100);
        fill(hN, sideN, 0.0, 100, -behind);
    }
    void fill(AG_EDGE_HIT& hit, AG_HIT_SIDE& s, double t, int before, int after) {
        hit.next = hit.prev = &hit;
        hit.P[0] = 1.0;
        hit.uv[0] = 1.0;
        hit.t = t;
        hit.sides = &s;
        s.next = s.prev = &s;
        s.face = &faceB;
        s.uv[0] = 0.5;
        s.uv[1] = 0.5;
        s.before = before;
        s.after = after;
    }
    ~CornerVertexScene() {
        ag_ffx_groups_free(&groups);
        ag_srf_free(&srfA);
        ag_srf_free(&srfB);
    }
    std::vector<AG_FFX_VERTEX*> records(AG_FACE* a, AG_FACE* b) const {
        std::vector<AG_FFX_VERTEX*> out;
        for (AG_FFX_VERTEX_GROUP* g = groups; g != nullptr; g = g->next == groups ? nullptr : g->next) {
            if (g->faceA != a || g->faceB != b || g->vertices == nullptr)
                continue;
            AG_FFX_VERTEX* v = g->vertices;
            do {
                out.push_back(v);
                v = v->next;
            } while (v != g->vertices);
        }
        return out;
    }
};

} // namespace

// At a corner the arriving and the leaving edge are classified together:
// the crossing leaves on the arriving edge's side or reaches the vertex on
// the leaving edge's side, the edge and its parameter recorded with it;
// both hits share one id, taken from the one that has it.
TEST(agFfxCrossVertex, CornerCrossingBelongsToTheEdgeOnItsSide) {
    const double r = std::sqrt(0.5);
    struct Row {
        bool reversedB;
        bool bSide;
        int end;
        double dir[3];
        bool onP; // the record lies on p (else on n)
    };
    const Row rows[] = {
        {false, false, 2, {r, -r, 0}, true},
        {true, false, -2, {-r, r, 0}, false},
        // The same corner as a corner of B's boundary: the records read from
        // the other face to the corner's face.
        {false, true, -2, {-r, r, 0}, true},
        {true, true, 2, {r, -r, 0}, false},
    };
    for (const Row& w : rows) {
        CornerVertexScene s(w.reversedB);
        s.hN.level = 3;
        const int rc = w.bSide ? ag_ffx_corner_cross_vertex_b(&s.h, &s.p, &s.n, &s.hN, nullptr,
                                                              &s.counter, &s.groups, &s.status)
                               : ag_ffx_corner_cross_vertex(&s.h, &s.p, &s.n, &s.hN, nullptr,
                                                            &s.counter, &s.groups, &s.status);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(s.status, 0);
        EXPECT_EQ(s.h.level, 3);
        EXPECT_EQ(s.hN.level, 3);
        EXPECT_EQ(s.counter, 0);
        const auto recs = w.bSide ? s.records(&s.faceB, &s.faceA) : s.records(&s.faceA, &s.faceB);
        ASSERT_EQ(recs.size(), 1u) << "reversed " << w.reversedB << " B side " << w.bSide;
        const AG_FFX_VERTEX& v = *recs[0];
        EXPECT_EQ(v.vid0, 3);
        EXPECT_EQ(v.end, w.end);
        EXPECT_TRUE(crossVertexNear(v.dir, {w.dir[0], w.dir[1], w.dir[2]}));
        EXPECT_TRUE(crossVertexNear(v.pt, {1, 0, 0}));
        AG_TEDGE* const te = w.onP ? &s.p : &s.n;
        const double t = w.onP ? 1.0 : 0.0;
        EXPECT_EQ(w.bSide ? v.oteB : v.oteA, te);
        EXPECT_EQ(w.bSide ? v.oteA : v.oteB, nullptr);
        EXPECT_DOUBLE_EQ(w.bSide ? v.tB : v.tA, t);
        const double* uvCorner = w.bSide ? v.uvB : v.uvA;
        EXPECT_TRUE(crossVertexNear(uvCorner, {1, 0}));
        // The direction in A's plane (u, v) = (x, y) is the direction itself.
        const double* duvCorner = w.bSide ? v.duvB : v.duvA;
        EXPECT_TRUE(crossVertexNear(duvCorner, {w.dir[0], w.dir[1]}));
    }
}

// The corner builders name the step that failed and build nothing: a
// face without a surface, parallel normals, a hit without a side record;
// a status already set stops them with nothing done.
TEST(agFfxCrossVertex, CornerFailuresNameTheStep) {
    enum Case { NoSurfaceA, NoSurfaceB, Parallel, NoSide, StatusSet };
    for (Case c : {NoSurfaceA, NoSurfaceB, Parallel, NoSide, StatusSet}) {
        CornerVertexScene s(false);
        int expected = 0;
        if (c == NoSurfaceA) {
            s.faceA.srf = nullptr;
            expected = 1;
        }
        if (c == NoSurfaceB) {
            s.faceB.srf = nullptr;
            expected = 2;
        }
        if (c == Parallel) {
            s.faceB.srf = s.srfA;
            expected = 3;
        }
        if (c == NoSide) {
            s.h.sides = nullptr;
            expected = 5;
        }
        if (c == StatusSet)
            s.status = 9;
        EXPECT_EQ(ag_ffx_corner_cross_vertex(&s.h, &s.p, &s.n, &s.hN, nullptr, &s.counter,
                                             &s.groups, &s.status),
                  expected)
            << "case " << c;
        EXPECT_EQ(s.groups, nullptr) << "case " << c;
        EXPECT_EQ(s.h.level, 0) << "case " << c;
        EXPECT_EQ(s.status, c == StatusSet ? 9 : 0) << "case " << c;
        // B's twin reads A's frame first.
        if (c == NoSurfaceA || c == NoSurfaceB) {
            EXPECT_EQ(ag_ffx_corner_cross_vertex_b(&s.h, &s.p, &s.n, &s.hN, nullptr, &s.counter,
                                                   &s.groups, &s.status),
                      c == NoSurfaceA ? 2 : 1);
        }
    }
}

namespace {

// z = h(x, y) over [-1, 1]^2 for a quadratic h, as an exact biquadratic
// patch (x, y linear in (u, v) over [-1, 1]).
AG_SURFACE* crossVertexHeightPatch(double cxx, double cxy, double cyy) {
    agalgtest::Flat f;
    f.mu = f.mv = 2;
    f.U = f.V = {-1, -1, 1, 1};
    const double at[3] = {-1, 0, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const double x = at[i], y = at[j];
            const double bx2 = i == 1 ? -1.0 : 1.0, by2 = j == 1 ? -1.0 : 1.0;
            f.P.insert(f.P.end(), {x, y, cxx * bx2 + cxy * x * y + cyy * by2});
        }
    return agalgtest::build(f);
}

} // namespace

// Touching surfaces: the plane z = 0 against height patches at the
// origin. A saddle crosses it along two lines, a parabolic cylinder along
// one, a bowl only touches, the plane itself agrees to second order (no
// single direction), and two nearly equal directions count as one.
TEST(agFfxCrossVertex, TouchingSurfacesGiveTheirCrossingDirections) {
    struct Row {
        double cxx, cxy, cyy;
        int count;
    };
    const Row rows[] = {
        {1, 0, -1, 2}, {0, 1, 0, 2}, {1, 0, 0, 1}, {1, 0, 1, 0}, {0, 0, 0, 0}, {1, 0, -1e-18, 1},
    };
    AG_SURFACE* plane = crossVertexHeightPatch(0, 0, 0);
    for (const Row& r : rows) {
        AG_SURFACE* other = crossVertexHeightPatch(r.cxx, r.cxy, r.cyy);
        AG_DERIV_REC2 ra{}, rb{};
        AG_DERIV_NODE* ga = ag_deriv_rec2_init(&ra);
        AG_DERIV_NODE* gb = ag_deriv_rec2_init(&rb);
        double N[3];
        ASSERT_GE(ag_srf_point_frame2(0, 0, plane, ra.d[0], ra.d[1], ra.d[2], ra.d[3], ra.d[4],
                                      ra.d[5], N),
                  0);
        ASSERT_GE(ag_srf_point_frame2(0, 0, other, rb.d[0], rb.d[1], rb.d[2], rb.d[3], rb.d[4],
                                      rb.d[5], N),
                  0);
        double d1[3] = {}, d2[3] = {};
        int status = 0;
        const int n = ag_srf_touch_dirs(ga, gb, d1, d2, &status);
        EXPECT_EQ(n, r.count) << r.cxx << " " << r.cxy << " " << r.cyy;
        EXPECT_EQ(status, 0);
        for (int k = 0; k < n; ++k) {
            const double* d = k == 0 ? d1 : d2;
            // A unit direction in the tangent plane along which the patch's
            // height vanishes to second order.
            EXPECT_NEAR(ag_v_len(d, 3), 1.0, 1e-12);
            EXPECT_NEAR(d[2], 0.0, 1e-12);
            EXPECT_NEAR(r.cxx * d[0] * d[0] + r.cxy * d[0] * d[1] + r.cyy * d[1] * d[1], 0.0, 1e-9);
        }
        if (n == 1) {
            EXPECT_TRUE(crossVertexNear(d2, {d1[0], d1[1], d1[2]}));
        }
        agalgtest::freeSrf(other);
    }
    agalgtest::freeSrf(plane);
}

// The tangential side classifiers seen through the hit records: a code 0
// before the point reads as no information, and with the other surface
// bending away on opposite sides the crossing counts both ways along the
// edge; a code outside the table reports and clears the verdicts.
TEST(agFfxCrossVertex, TangentialClassifiersReadTheHitRecords) {
    const double nA[3] = {0, 0, 1}, nB[3] = {0, 1, 0};
    const double d[3] = {1, 0, 0}, d2[3] = {0, 1, 0};
    CrossVertexScene s;
    s.side.before = 0;
    s.side.after = -1;
    AG_FFX_SIDE_VERDICT left{}, right{};
    int st = 0;
    EXPECT_EQ(ag_ffx_side_classify_tan1(0, &s.p, &s.hit, &s.p, &s.hit, d, -2, 2, nA, nB, nullptr,
                                        nullptr, &left, &right, &st),
              0);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(left.flag, 1);
    EXPECT_EQ(left.onEdge, 1);
    EXPECT_EQ(left.side, 1);
    EXPECT_EQ(right.flag, 1);
    EXPECT_EQ(right.onEdge, 1);
    EXPECT_EQ(right.side, 0);
    s.side.after = 7;
    EXPECT_EQ(ag_ffx_side_classify_tan1(0, &s.p, &s.hit, &s.p, &s.hit, d, -2, 2, nA, nB, nullptr,
                                        nullptr, &left, &right, &st),
              1);
    EXPECT_NE(st, 0);
    EXPECT_EQ(left.flag + left.onEdge + left.side + right.flag + right.onEdge + right.side, 0);
    AG_FFX_SIDE_VERDICT2 l2{}, r2{};
    l2.entry[0].flag = r2.entry[1].flag = 1;
    st = 0;
    EXPECT_EQ(ag_ffx_side_classify_tan2(0, &s.p, &s.hit, &s.p, nullptr, d, d2, nA, nB, nullptr,
                                        nullptr, &l2, &r2, &st),
              1);
    EXPECT_EQ(l2.entry[0].flag + r2.entry[1].flag, 0);
}

namespace {

// Face A: the plane z = 0 over [-1, 1]^2 with the trimming edge p along
// y = 0 from (-1, 0, 0) to (1, 0, 0); face B a height patch touching it at
// the origin, p's hit there at t = 0.5 (contact class 1).
struct TangentVertexScene {
    agccxtest::Curve curve = agccxtest::segmentCurve({-1, 0, 0}, {1, 0, 0}, 3);
    AG_SURFACE* srfA = crossVertexHeightPatch(0, 0, 0);
    AG_SURFACE* srfB;
    AG_FACE faceA{}, faceB{};
    AG_BOUNDARY loopA{};
    AG_TEDGE p{};
    AG_EDGE_HIT hit{};
    AG_HIT_SIDE side{};
    AG_FFX_VERTEX_GROUP* groups = nullptr;
    int counter = 0;
    int status = 0;

    TangentVertexScene(double cxx, double cxy, double cyy, int before, int after)
        : srfB(crossVertexHeightPatch(cxx, cxy, cyy)) {
        faceA.srf = srfA;
        faceB.srf = srfB;
        loopA.owner = &faceA;
        p.owner = &loopA;
        p.edge = curve.get();
        hit.next = hit.prev = &hit;
        hit.t = 0.5;
        hit.sides = &side;
        side.next = side.prev = &side;
        side.face = &faceB;
        side.cc_own = 1;
        side.before = before;
        side.after = after;
    }
    ~TangentVertexScene() {
        ag_ffx_groups_free(&groups);
        agalgtest::freeSrf(srfA);
        agalgtest::freeSrf(srfB);
    }
    std::vector<AG_FFX_VERTEX*> records() const {
        std::vector<AG_FFX_VERTEX*> out;
        for (AG_FFX_VERTEX_GROUP* g = groups; g != nullptr; g = g->next == groups ? nullptr : g->next) {
            AG_FFX_VERTEX* v = g->vertices;
            if (v == nullptr)
                continue;
            do {
                out.push_back(v);
                v = v->next;
            } while (v != g->vertices);
        }
        return out;
    }
};

} // namespace

// Touching faces at a hit inside A's edge: a saddle crossing the plane
// along its diagonals gives records of kind 1 along those diagonals, all
// with one vertex id and in the group (A, B); a bowl that only touches the
// plane gives none. Reached through the transversal builder, which hands
// class 1 on.
TEST(agFfxCrossVertex, TouchingFacesGiveRecordsAlongTheirCrossingDirections) {
    const double s2 = std::sqrt(0.5);
    {
        TangentVertexScene s(1, 0, -1, -2, -2);
        ag_ffx_cross_vertex_a(&s.p, &s.hit, nullptr, &s.counter, &s.groups, &s.status);
        EXPECT_EQ(s.status, 0);
        const auto recs = s.records();
        ASSERT_FALSE(recs.empty());
        EXPECT_EQ(s.hit.level, 1);
        for (const AG_FFX_VERTEX* v : recs) {
            EXPECT_EQ(v->kind, 1);
            EXPECT_EQ(v->vid0, 1);
            EXPECT_TRUE(v->end == 2 || v->end == -2);
            EXPECT_NEAR(std::fabs(v->dir[0]), s2, 1e-9);
            EXPECT_NEAR(std::fabs(v->dir[1]), s2, 1e-9);
            EXPECT_NEAR(v->dir[2], 0.0, 1e-12);
            // The plane's (u, v) are x and y.
            EXPECT_TRUE(crossVertexNear(v->duvA, {v->dir[0], v->dir[1]}));
        }
        EXPECT_EQ(s.groups->faceA, &s.faceA);
        EXPECT_EQ(s.groups->faceB, &s.faceB);
    }
    {
        TangentVertexScene s(1, 0, 1, -2, -2);
        EXPECT_EQ(ag_ffx_tangent_vertex_a(&s.p, &s.hit, &s.p, &s.hit, nullptr, &s.counter,
                                          &s.groups, &s.status),
                  0);
        EXPECT_EQ(s.groups, nullptr);
        EXPECT_EQ(s.hit.level, 0);
    }
    {
        TangentVertexScene s(1, 0, -1, -2, -2);
        s.faceB.srf = nullptr;
        EXPECT_EQ(ag_ffx_tangent_vertex_a(&s.p, &s.hit, &s.p, &s.hit, nullptr, &s.counter,
                                          &s.groups, &s.status),
                  1);
        EXPECT_EQ(s.groups, nullptr);
    }
}

// A's edge p (along +x on the plane z = 0) crosses B's edge b (on the plane
// x = 0.5, running down through (0.5, 0, 0)) inside both: the crossing
// leaves the vertex when A's left and B's right verdicts agree, with both
// edges recorded, and both hits share one id. Unequal contact classes and
// a missing side record are failures.
TEST(agFfxCrossVertex, EdgeMeetingEdgeRecordsBothEdges) {
    enum Case { Normal, ClassesDiffer, NoSide };
    for (Case c : {Normal, ClassesDiffer, NoSide}) {
        CrossVertexScene s;
        agccxtest::Curve curveB = agccxtest::segmentCurve({0.5, 0, 1}, {0.5, 0, -1}, 3);
        AG_BOUNDARY loopB{};
        loopB.owner = &s.faceB;
        AG_TEDGE b{};
        b.owner = &loopB;
        b.edge = curveB.get();
        AG_EDGE_HIT hB{};
        AG_HIT_SIDE sideB{};
        hB.next = hB.prev = &hB;
        hB.P[0] = 0.5;
        hB.P[2] = 2e-9; // a hair off: both hits move to the midpoint
        hB.uv[0] = 0.5;
        hB.uv[1] = 0.5;
        hB.t = 0.5;
        hB.sides = &sideB;
        sideB.next = sideB.prev = &sideB;
        sideB.face = c == NoSide ? &s.faceB : &s.faceA;
        sideB.uv[0] = 0.5;
        sideB.before = 1; // above A (z > 0) before the point
        sideB.after = -1;
        sideB.cc_own = c == ClassesDiffer ? 1 : 0;
        const int rc = ag_ffx_edge_edge_vertices(&s.p, &s.hit, &b, &hB, &s.counter, &s.groups, 0,
                                                 &s.status);
        EXPECT_EQ(rc, c == Normal ? 0 : c == ClassesDiffer ? 3 : 2) << "case " << c;
        EXPECT_EQ(s.status, 0);
        if (c != Normal) {
            EXPECT_EQ(s.groups, nullptr);
            continue;
        }
        EXPECT_DOUBLE_EQ(s.hit.P[2], 1e-9);
        EXPECT_DOUBLE_EQ(hB.P[2], 1e-9);
        EXPECT_EQ(s.hit.level, 1);
        EXPECT_EQ(hB.level, 1);
        const auto recs = s.records(&s.faceA, &s.faceB);
        ASSERT_EQ(recs.size(), 1u);
        const AG_FFX_VERTEX& v = *recs[0];
        EXPECT_EQ(v.end, 2);
        EXPECT_TRUE(crossVertexNear(v.dir, {0, -1, 0}));
        EXPECT_EQ(v.oteA, &s.p);
        EXPECT_EQ(v.oteB, &b);
        EXPECT_DOUBLE_EQ(v.tA, 0.5);
        EXPECT_DOUBLE_EQ(v.tB, 0.5);
        EXPECT_TRUE(crossVertexNear(v.uvA, {0.5, 0}));
        EXPECT_TRUE(crossVertexNear(v.uvB, {0.5, 0.5}));
        EXPECT_EQ(v.lhs, 0);
        EXPECT_EQ(v.rhs, 1);
    }
}

// The side record for a face: the only one of that face, or among several
// the one at the given (u, v); it becomes the ring's head.
TEST(agFfxCrossVertex, HitSideForPicksTheFaceAndPoint) {
    AG_FACE f{}, g{};
    AG_HIT_SIDE a{}, b{}, c{};
    a.next = &b;
    b.next = &c;
    c.next = &a;
    a.prev = &c;
    b.prev = &a;
    c.prev = &b;
    a.face = &g;
    b.face = &f;
    c.face = &f;
    b.uv[0] = 0.25;
    c.uv[0] = 0.75;
    AG_EDGE_HIT h{};
    h.sides = &a;
    const double at[2] = {0.75, 0};
    EXPECT_EQ(ag_ffx_hit_side_for(&h, &f, at), &c);
    EXPECT_EQ(h.sides, &c);
    EXPECT_EQ(ag_ffx_hit_side_for(&h, &g, at), &a) << "the only one of its face";
    AG_FACE none{};
    EXPECT_EQ(ag_ffx_hit_side_for(&h, &none, at), nullptr);
    EXPECT_EQ(h.sides, &a);
}
