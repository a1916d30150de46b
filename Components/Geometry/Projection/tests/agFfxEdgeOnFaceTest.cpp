#include "Components/Geometry/Projection/agFfxEdgeOnFace.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Projection/agEdgeHits.h"
#include "Components/Geometry/Projection/agFfxBoundaryVertices.h"
#include "Components/Geometry/Projection/agPoleSideFaceX.h"
#include "Components/Geometry/Projection/tests/agCcxTestSupport.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// z = (x - 2)^2 over x in [2, 3], y in [1, 2]: tangent to the plane z = 0
// along x = 2 and bending up away from it; (u, v) -> (2 + u, 1 + v, u^2).
AG_SURFACE* edgeOnFaceTestBowl() {
    agalgtest::Flat f;
    f.dim = 3;
    f.mu = 2;
    f.mv = 1;
    f.nu = f.nv = 1;
    f.U = {0, 0, 1, 1};
    f.V = {0, 1};
    f.P = {2, 1, 0, 2.5, 1, 0, 3, 1, 1, 2, 2, 0, 2.5, 2, 0, 3, 2, 1};
    return agalgtest::build(f);
}

// What lies across an edge of A.
enum class EdgeOnFaceTestTwin { None, Leaves, GoesOn, Bends };

// Face A: the plane z = 0 over [1, 2]^2 ((u, v) -> (1 + u, 1 + v, 0)), its
// right edge E from (2, 1, 0) to (2, 2, 0) and its top edge E2 from
// (2, 2, 0) to (1, 2, 0); the hits h (E's end) and h2 (E2's start) at the
// corner (2, 2, 0). Face B: the plane z = 0 over [0, 4]^2 ((u, v) ->
// (4u, 4v, 0)), on which A lies: the corner is B's (0.5, 0.5). The faces
// across E and E2 are chosen per test.
struct EdgeOnFaceScene {
    agccxtest::Curve curveE = agccxtest::segmentCurve({2, 1, 0}, {2, 2, 0}, 3);
    agccxtest::Curve curveE2 = agccxtest::segmentCurve({2, 2, 0}, {1, 2, 0}, 3);
    std::vector<AG_SURFACE*> surfaces;
    AG_FACE faceA{}, faceB{}, twinFaceE{}, twinFaceE2{};
    AG_BOUNDARY loopA{}, loopTE{}, loopTE2{};
    AG_TEDGE E{}, E2{}, twinE{}, twinE2{};
    AG_EDGE_HIT h{}, h2{};
    AG_HIT_SIDE side{}, side2{};
    AG_FFX_VERTEX_GROUP* groups = nullptr;
    int counter = 4;
    int status = 0;

    AG_SURFACE* keep(AG_SURFACE* s) {
        surfaces.push_back(s);
        return s;
    }
    EdgeOnFaceScene(EdgeOnFaceTestTwin acrossE, EdgeOnFaceTestTwin acrossE2) {
        faceA.srf = keep(agshapes::bilinear({1, 1, 0, 2, 1, 0, 1, 2, 0, 2, 2, 0}, 1));
        faceB.srf = keep(agshapes::bilinear({0, 0, 0, 4, 0, 0, 0, 4, 0, 4, 4, 0}, 1));
        loopA.owner = &faceA;
        E.owner = E2.owner = &loopA;
        E.edge = curveE.get();
        E2.edge = curveE2.get();
        E.next = &E2;
        E2.prev = &E;
        for (AG_EDGE_HIT* x : {&h, &h2}) {
            x->next = x->prev = x;
            x->P[0] = x->P[1] = 2;
            x->uv[0] = x->uv[1] = 1;
        }
        h.t = 1;
        h2.t = 0;
        h.sides = &side;
        h2.sides = &side2;
        for (AG_HIT_SIDE* s : {&side, &side2}) {
            s->next = s->prev = s;
            s->face = &faceB;
            s->uv[0] = s->uv[1] = 0.5;
            s->cc_own = 2;
            s->before = s->after = 4;
        }
        across(&E, &twinE, &twinFaceE, &loopTE, &h, acrossE, true);
        across(&E2, &twinE2, &twinFaceE2, &loopTE2, &h2, acrossE2, false);
    }
    // The face across the right edge (onE) or the top edge, and the hit's
    // (u, v) on it.
    void across(AG_TEDGE* te, AG_TEDGE* twin, AG_FACE* face, AG_BOUNDARY* loop, AG_EDGE_HIT* hit,
                EdgeOnFaceTestTwin kind, bool onE) {
        if (kind == EdgeOnFaceTestTwin::None)
            return;
        if (kind == EdgeOnFaceTestTwin::Leaves)
            face->srf = keep(onE ? agshapes::bilinear({2, 1, 0, 2, 2, 0, 2, 1, 1, 2, 2, 1}, 1)
                                 : agshapes::bilinear({1, 2, 0, 2, 2, 0, 1, 2, 1, 2, 2, 1}, 1));
        else if (kind == EdgeOnFaceTestTwin::GoesOn)
            face->srf = keep(onE ? agshapes::bilinear({2, 1, 0, 3, 1, 0, 2, 2, 0, 3, 2, 0}, 1)
                                 : agshapes::bilinear({1, 2, 0, 2, 2, 0, 1, 3, 0, 2, 3, 0}, 1));
        else
            face->srf = keep(edgeOnFaceTestBowl());
        // The corner (2, 2, 0) on the face across.
        const bool leavesE = kind == EdgeOnFaceTestTwin::Leaves && onE;
        hit->uv2[0] = onE ? (leavesE ? 1.0 : 0.0) : 1.0;
        hit->uv2[1] = onE ? (leavesE ? 0.0 : 1.0) : 0.0;
        loop->owner = face;
        twin->owner = loop;
        twin->revedge = 1;
        twin->twin = te;
        te->twin = twin;
    }
    ~EdgeOnFaceScene() {
        ag_ffx_groups_free(&groups);
        for (AG_SURFACE*& s : surfaces)
            ag_srf_free(&s);
    }
    std::vector<AG_FFX_VERTEX*> records() const {
        std::vector<AG_FFX_VERTEX*> out;
        for (AG_FFX_VERTEX_GROUP* g = groups; g != nullptr;
             g = g->next == groups ? nullptr : g->next) {
            EXPECT_EQ(g->faceA, &faceA);
            EXPECT_EQ(g->faceB, &faceB);
            for (AG_FFX_VERTEX* v = g->vertices; v != nullptr;
                 v = v->next == g->vertices ? nullptr : v->next)
                out.push_back(v);
        }
        return out;
    }
};

bool edgeOnFaceTestNear(const double* a, std::initializer_list<double> b) {
    int i = 0;
    for (double x : b)
        if (std::fabs(a[i++] - x) > 1e-9)
            return false;
    return true;
}

} // namespace

// The rule: an edge lying on B counts unless the face across it goes on in
// B's surface; a twin face tangent to B counts when it bends away (mode 1).
TEST(agFfxEdgeOnFace, RuleCountsEdgesWhoseTwinFaceLeavesB) {
    struct Row {
        const char* name;
        EdgeOnFaceTestTwin twin;
        int mode;
        int counts;
    };
    const Row rows[] = {
        {"no face across", EdgeOnFaceTestTwin::None, 1, 1},
        {"a face across at a right angle", EdgeOnFaceTestTwin::Leaves, 0, 1},
        {"the same plane across", EdgeOnFaceTestTwin::GoesOn, 1, 0},
        {"a tangent face bending away", EdgeOnFaceTestTwin::Bends, 1, 1},
        {"a tangent face, first order only", EdgeOnFaceTestTwin::Bends, 0, 0},
    };
    const double dir[3] = {0, 1, 0};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EdgeOnFaceScene s(r.twin, EdgeOnFaceTestTwin::None);
        int st = 0;
        EXPECT_EQ(ag_ffx_edge_on_face_rule(
                      r.mode, dir, s.side.uv, &s.faceB,
                      r.twin == EdgeOnFaceTestTwin::None ? nullptr : &s.twinFaceE, s.h.uv2, &st),
                  r.counts);
        EXPECT_EQ(st, 0);
    }
    // A twin face without a surface cannot be judged.
    EdgeOnFaceScene s(EdgeOnFaceTestTwin::Leaves, EdgeOnFaceTestTwin::None);
    s.twinFaceE.srf = nullptr;
    int st = 0;
    EXPECT_EQ(ag_ffx_edge_on_face_rule(1, dir, s.side.uv, &s.faceB, &s.twinFaceE, s.h.uv2, &st), 0);
    EXPECT_EQ(st, 2);
}

// A's corner on B: each of the two edges gives its record (leaving along
// E, reaching along E2) when the rule counts it with its own twin face.
TEST(agFfxEdgeOnFace, CornerOnBGivesTheEdgesThatCount) {
    using K = EdgeOnFaceTestTwin;
    struct Row {
        const char* name;
        K acrossE, acrossE2;
        int flip;
        std::vector<int> ends;
    };
    const Row rows[] = {
        {"both twins leave B", K::Leaves, K::Leaves, 0, {2, -2}},
        {"E's twin goes on in B", K::GoesOn, K::Leaves, 0, {-2}},
        {"both twins go on in B", K::GoesOn, K::GoesOn, 0, {}},
        {"a bending twin, an open edge", K::Bends, K::None, 0, {2, -2}},
        {"A flipped", K::Leaves, K::Leaves, 1, {2, -2}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EdgeOnFaceScene s(r.acrossE, r.acrossE2);
        s.faceA.flipnorm = r.flip;
        EXPECT_EQ(ag_ffx_edge_on_face_vertex(&s.E, &s.h, &s.E2, &s.h2, nullptr, &s.counter,
                                             &s.groups, &s.status),
                  0);
        EXPECT_EQ(s.status, 0);
        const auto recs = s.records();
        ASSERT_EQ(recs.size(), r.ends.size());
        EXPECT_EQ(s.h.level, r.ends.empty() ? 0 : 5);
        EXPECT_EQ(s.h2.level, s.h.level);
        const double sg = r.flip != 0 ? -1.0 : 1.0;
        for (size_t i = 0; i < recs.size(); ++i) {
            const AG_FFX_VERTEX& v = *recs[i];
            EXPECT_EQ(v.end, r.ends[i]);
            EXPECT_EQ(v.vid0, 5);
            EXPECT_EQ(v.vid1, 5);
            EXPECT_EQ(v.kind, 2);
            EXPECT_EQ(v.sideA, 1);
            EXPECT_EQ(v.lhs, r.flip);
            EXPECT_EQ(v.rhs, 1);
            EXPECT_TRUE(edgeOnFaceTestNear(v.pt, {2, 2, 0}));
            EXPECT_TRUE(edgeOnFaceTestNear(v.uvA, {1, 1}));
            EXPECT_TRUE(edgeOnFaceTestNear(v.uvB, {0.5, 0.5}));
            if (v.end == 2) {
                EXPECT_EQ(v.oteA, &s.E);
                EXPECT_EQ(v.tA, 1.0);
                EXPECT_TRUE(edgeOnFaceTestNear(v.dir, {0, sg, 0}));
                EXPECT_TRUE(edgeOnFaceTestNear(v.duvA, {0, sg}));
                EXPECT_TRUE(edgeOnFaceTestNear(v.duvB, {0, sg}));
            } else {
                EXPECT_EQ(v.oteA, &s.E2);
                EXPECT_EQ(v.tA, 0.0);
                EXPECT_TRUE(edgeOnFaceTestNear(v.dir, {-sg, 0, 0}));
            }
            EXPECT_EQ(v.oteB, nullptr);
        }
    }
}

// Input the builder cannot use: the step code, nothing built, no id.
TEST(agFfxEdgeOnFace, CarelessCornersBuildNothing) {
    struct Row {
        const char* name;
        int code;
    };
    const Row rows[] = {{"faces crossing, not coinciding", 1},
                        {"A without a surface", 1},
                        {"B without a surface", 2},
                        {"a NaN parameter on E", 3},
                        {"a NaN parameter on E2", 8},
                        {"the twin face without a surface", 4}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        agalgtest::AllocCounter counter;
        const long start = counter.live();
        {
            EdgeOnFaceScene s(EdgeOnFaceTestTwin::None, EdgeOnFaceTestTwin::None);
            void* saved = nullptr; // the scene still frees it
            if (r.name[0] == 'f')
                s.side.cc_own = 0;
            else if (r.name[0] == 'A')
                std::swap(saved, s.faceA.srf);
            else if (r.name[0] == 'B')
                std::swap(saved, s.faceB.srf);
            else if (r.code == 3)
                s.h.t = std::nan("");
            else if (r.code == 8)
                s.h2.t = std::nan("");
            else {
                s.across(&s.E, &s.twinE, &s.twinFaceE, &s.loopTE, &s.h, EdgeOnFaceTestTwin::Leaves,
                         true);
                std::swap(saved, s.twinFaceE.srf);
            }
            const int levelWas = s.h.level;
            EXPECT_EQ(ag_ffx_edge_on_face_vertex(&s.E, &s.h, &s.E2, &s.h2, nullptr, &s.counter,
                                                 &s.groups, &s.status),
                      r.code);
            // A failure on the second edge keeps the first edge's record.
            EXPECT_EQ(s.records().size(), r.code == 8 ? 1u : 0u);
            if (r.code != 8) {
                EXPECT_EQ(s.h.level, levelWas);
            }
        }
        EXPECT_EQ(counter.live(), start);
    }
}

namespace {

// A's corner (2, 2, 0) between pA (its right edge, arriving) and qA (its
// top edge, leaving) meets a corner of B between rB (arriving) and sB
// (leaving), or a point inside one edge of B (rB = sB); both faces lie in
// the plane z = 0, B's surface (u, v) -> (4u, 4v, 0).
struct EdgeOnFacePairScene {
    EdgeOnFaceScene a{EdgeOnFaceTestTwin::None, EdgeOnFaceTestTwin::None};
    agccxtest::Curve curveR, curveS;
    AG_BOUNDARY loopB{};
    AG_TEDGE rB{}, sB{};
    AG_EDGE_HIT hB1{}, hB2{};
    AG_HIT_SIDE sideB1{}, sideB2{};

    EdgeOnFacePairScene(const agccxtest::V3& from, const agccxtest::V3& to, bool oneEdge) {
        loopB.owner = &a.faceB;
        if (oneEdge) {
            curveR = agccxtest::segmentCurve(from, to, 3);
        } else {
            curveR = agccxtest::segmentCurve(from, {2, 2, 0}, 3);
            curveS = agccxtest::segmentCurve({2, 2, 0}, to, 3);
        }
        rB.owner = sB.owner = &loopB;
        rB.edge = curveR.get();
        sB.edge = oneEdge ? curveR.get() : curveS.get();
        for (AG_EDGE_HIT* x : {&hB1, &hB2}) {
            x->next = x->prev = x;
            x->P[0] = x->P[1] = 2;
            x->uv[0] = x->uv[1] = 0.5;
        }
        hB1.t = oneEdge ? 0.5 : 1;
        hB2.t = oneEdge ? 0.5 : 0;
        hB1.sides = &sideB1;
        hB2.sides = &sideB2;
        for (AG_HIT_SIDE* s : {&sideB1, &sideB2}) {
            s->next = s->prev = s;
            s->face = &a.faceA;
            s->uv[0] = s->uv[1] = 1;
            s->cc_own = 2;
            s->before = s->after = 3;
        }
        a.side.before = a.side.after = a.side2.before = a.side2.after = 3;
    }
    int run() {
        return ag_ffx_edge_on_face_vertex_pair(&a.E, &a.h, &a.E2, &a.h2, nullptr, &rB, &hB1,
                                               oneEdgeS(), &hB2, &a.counter, &a.groups, &a.status);
    }
    AG_TEDGE* oneEdgeS() { return sB.edge == rB.edge ? &rB : &sB; }
};

} // namespace

// Two faces lying on each other meet corner to corner: A's edges count
// where the corner test puts them inside B's corner; with the overlap's
// side codes (4) they count when the edges match, each record naming both
// edges.
TEST(agFfxEdgeOnFace, PairOfCornersGivesTheEndsInsideBothFaces) {
    struct Row {
        const char* name;
        agccxtest::V3 from, to; // B's edges: from -> (2, 2, 0) -> to
        bool oneEdge;
        int code; // the side codes of every hit
        bool matchEdges;
        int records;
        int sideB;
    };
    const Row rows[] = {
        {"A's corner inside B's", {2.2, 0.5, 0}, {0.5, 2.2, 0}, false, 3, false, 2, 0},
        {"A's corner outside B's", {2, 3, 0}, {3, 2, 0}, false, 3, false, 0, 0},
        {"overlap along B's edge", {2, 0, 0}, {2, 4, 0}, true, 4, true, 2, 1},
        {"overlap codes at a corner, edges apart",
         {2.2, 0.5, 0},
         {0.5, 2.2, 0},
         false,
         4,
         false,
         0,
         0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EdgeOnFacePairScene s(r.from, r.to, r.oneEdge);
        for (AG_HIT_SIDE* x : {&s.a.side, &s.a.side2, &s.sideB1, &s.sideB2})
            x->before = x->after = r.code;
        if (r.matchEdges) {
            s.a.side.bedge = &s.rB;
            s.a.side2.bedge = &s.rB;
            s.sideB1.bedge = &s.a.E2;
            s.sideB2.bedge = &s.a.E;
        }
        EXPECT_EQ(s.run(), 0);
        EXPECT_EQ(s.a.status, 0);
        const auto recs = s.a.records();
        ASSERT_EQ(static_cast<int>(recs.size()), r.records);
        for (AG_EDGE_HIT* h : {&s.a.h, &s.a.h2, &s.hB1, &s.hB2})
            EXPECT_EQ(h->level, r.records > 0 ? 5 : 0);
        for (const AG_FFX_VERTEX* v : recs) {
            EXPECT_EQ(v->kind, 2);
            EXPECT_EQ(v->sideA, 1);
            EXPECT_EQ(v->sideB, r.sideB);
            EXPECT_TRUE(edgeOnFaceTestNear(v->uvB, {0.5, 0.5}));
            if (v->end == 2) {
                EXPECT_EQ(v->oteA, &s.a.E);
                EXPECT_EQ(v->oteB, s.oneEdgeS());
                EXPECT_EQ(v->tB, s.hB2.t);
                EXPECT_TRUE(edgeOnFaceTestNear(v->dir, {0, 1, 0}));
            } else {
                EXPECT_EQ(v->end, -2);
                EXPECT_EQ(v->oteA, &s.a.E2);
                EXPECT_EQ(v->oteB, &s.rB);
                EXPECT_EQ(v->tB, s.hB1.t);
                EXPECT_TRUE(edgeOnFaceTestNear(v->dir, {-1, 0, 0}));
            }
        }
    }
    // Faces that cross, and a NaN parameter on A's edge.
    {
        EdgeOnFacePairScene s({2.2, 0.5, 0}, {0.5, 2.2, 0}, false);
        s.a.side.cc_own = 0;
        EXPECT_EQ(s.run(), 1);
    }
    {
        EdgeOnFacePairScene s({2.2, 0.5, 0}, {0.5, 2.2, 0}, false);
        s.a.h.t = std::nan("");
        EXPECT_EQ(s.run(), 3);
        EXPECT_TRUE(s.a.records().empty());
        EXPECT_EQ(s.a.h.level, 0);
    }
}

namespace {

using EdgeOnFaceSingularPt = std::array<double, 2>;

// Face S (the side's face) bounded in its parameter plane by the unit
// square: bottom, right (prev), top E without a 3-D curve (the pole,
// 3-D point (0, 0, 1)), left (next). The other face O only names itself.
// Hits on E carry pole entries; the right edge may hold a hit at the pole.
struct EdgeOnFaceSingularScene {
    agccxtest::Curve curves[4];
    agccxtest::Curve pcurves[4];
    AG_FACE faceS{}, faceO{};
    AG_BOUNDARY loop{};
    AG_TEDGE edges[4]{}; // bottom, right, E, left
    AG_HIT_GROUPS* sideGroups = nullptr;
    AG_HIT_GROUP* groupE = nullptr;
    AG_FFX_VERTEX_GROUP* groups = nullptr;
    int counter = 2;
    int status = 0;

    EdgeOnFaceSingularScene() {
        const agccxtest::V3 uv[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const agccxtest::V3 P[4] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}};
        loop.owner = &faceS;
        for (int i = 0; i < 4; ++i) {
            AG_TEDGE& e = edges[i];
            pcurves[i] = agccxtest::segmentCurve(uv[i], uv[(i + 1) % 4], 2);
            e.pedge = pcurves[i].get();
            if (i != 2) {
                curves[i] = agccxtest::segmentCurve(P[i], P[(i + 1) % 4], 3);
                e.edge = curves[i].get();
            }
            e.owner = &loop;
            e.next = &edges[(i + 1) % 4];
            e.prev = &edges[(i + 3) % 4];
        }
        groupE = ag_hit_group_new(nullptr, &edges[2], nullptr);
        sideGroups = ag_hit_groups_new(groupE);
    }
    ~EdgeOnFaceSingularScene() {
        ag_hit_groups_free(&sideGroups);
        ag_ffx_groups_free(&groups);
    }
    // A hit on E at parameter t made from an entry.
    AG_EDGE_HIT* hit(double t, EdgeOnFaceSingularPt uvS, EdgeOnFaceSingularPt dir, int sense,
                     int mark = 1) {
        const double point[3] = {0, 0, 1};
        const double uvs[4] = {uvS[0], uvS[1], 0, 0};
        const double uvO[2] = {0.25, 0.75};
        AG_HIT_SIDE* sd = ag_hit_side_new(nullptr, &faceO, uvO, 0, 0, 1, -1, nullptr, 0);
        AG_EDGE_HIT* h = ag_edge_hit_new(groupE->hits != nullptr ? groupE->hits->prev : nullptr, 0,
                                         point, uvs, t, t, 0, 0, sd);
        if (groupE->hits == nullptr)
            groupE->hits = h;
        auto* e = static_cast<AG_POLE_X*>(ag_ring_alloc(nullptr, nullptr, sizeof(AG_POLE_X)));
        e->uvS[0] = uvS[0];
        e->uvS[1] = uvS[1];
        e->uvF[0] = 0.25;
        e->uvF[1] = 0.75;
        e->dir[0] = dir[0];
        e->dir[1] = dir[1];
        e->dirF[0] = 1;
        e->dirF[1] = 0;
        e->T[0] = 0.6;
        e->T[1] = 0.8;
        e->sense = sense;
        e->mark = mark;
        h->src = e;
        return h;
    }
    // The right edge's hit at the pole (its end), with an id.
    AG_EDGE_HIT* rightHit(int level, EdgeOnFaceSingularPt uv) {
        const double point[3] = {0, 0, 1};
        const double uvs[4] = {uv[0], uv[1], 0, 0};
        AG_EDGE_HIT* h = ag_edge_hit_new(nullptr, level, point, uvs, 1, 1, 0, 0, nullptr);
        ag_hit_group_new(groupE, &edges[1], h);
        return h;
    }
    std::vector<AG_FFX_VERTEX*> records() const {
        std::vector<AG_FFX_VERTEX*> out;
        for (AG_FFX_VERTEX_GROUP* g = groups; g != nullptr;
             g = g->next == groups ? nullptr : g->next)
            for (AG_FFX_VERTEX* v = g->vertices; v != nullptr;
                 v = v->next == g->vertices ? nullptr : v->next)
                out.push_back(v);
        return out;
    }
};

} // namespace

// Hits on an edge collapsed to a pole give records from their entries:
// ends -3 / +3 by the entry's sense, a repeated entry once, a direction
// along the neighbouring edge shares its vertex, one turning against the
// face is dropped.
TEST(agFfxEdgeOnFace, PoleEdgeHitsGiveRecordsFromTheirEntries) {
    agalgtest::AllocCounter counter;
    const long start = counter.live();
    {
        SCOPED_TRACE("inside the pole edge, either sense, one repeated");
        EdgeOnFaceSingularScene s;
        s.hit(0.5, {0.5, 1}, {0, -1}, 1);
        s.hit(0.5, {0.5, 1}, {0, -1}, 1); // the same entry again
        s.hit(0.25, {0.75, 1}, {0, -1}, -1);
        EXPECT_EQ(ag_ffx_singular_edge_vertices(s.groupE, 1, s.sideGroups, &s.counter, &s.groups,
                                                &s.status),
                  0);
        const auto recs = s.records();
        ASSERT_EQ(recs.size(), 2u);
        EXPECT_EQ(recs[0]->end, -3);
        EXPECT_TRUE(edgeOnFaceTestNear(recs[0]->dir, {0.6, 0.8, 0}));
        EXPECT_TRUE(edgeOnFaceTestNear(recs[0]->duvA, {0, -1}));
        EXPECT_EQ(recs[1]->end, 3);
        EXPECT_TRUE(edgeOnFaceTestNear(recs[1]->dir, {-0.6, -0.8, 0}));
        EXPECT_TRUE(edgeOnFaceTestNear(recs[1]->duvA, {0, 1}));
        EXPECT_TRUE(edgeOnFaceTestNear(recs[1]->duvB, {-1, 0}));
        for (const AG_FFX_VERTEX* v : recs) {
            EXPECT_EQ(v->vid0, 3);
            EXPECT_EQ(v->oteA, &s.edges[2]);
            EXPECT_EQ(v->sideA, 0);
            EXPECT_EQ(v->lhs, 0);
            EXPECT_EQ(v->rhs, 1);
            EXPECT_TRUE(edgeOnFaceTestNear(v->uvB, {0.25, 0.75}));
        }
        EXPECT_EQ(recs[0]->tA, 0.5);
        EXPECT_EQ(s.groupE->hits->level, 3);
    }
    {
        SCOPED_TRACE("along the previous edge: its vertex is shared");
        EdgeOnFaceSingularScene s;
        AG_EDGE_HIT* right = s.rightHit(9, {1, 1});
        s.hit(0, {1, 1}, {0, 1}, 1);
        EXPECT_EQ(ag_ffx_singular_edge_vertices(s.groupE, 1, s.sideGroups, &s.counter, &s.groups,
                                                &s.status),
                  0);
        const auto recs = s.records();
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(recs[0]->vid0, 9); // the neighbour's id serves the call
        EXPECT_EQ(recs[0]->oteA, &s.edges[1]);
        EXPECT_EQ(recs[0]->tA, 1.0);
        EXPECT_EQ(recs[0]->lhs, 1);
        EXPECT_EQ(recs[0]->sideA, -1);
        EXPECT_EQ(right->level, 9);
        EXPECT_EQ(s.counter, 2);
    }
    {
        SCOPED_TRACE("against the previous edge: dropped");
        EdgeOnFaceSingularScene s;
        s.hit(0, {1, 1}, {0, -1}, 1);
        EXPECT_EQ(ag_ffx_singular_edge_vertices(s.groupE, 1, s.sideGroups, &s.counter, &s.groups,
                                                &s.status),
                  0);
        EXPECT_TRUE(s.records().empty());
    }
    {
        SCOPED_TRACE("B's side: the record reads from A to B");
        EdgeOnFaceSingularScene s;
        s.hit(0.5, {0.5, 1}, {0, -1}, 1);
        EXPECT_EQ(ag_ffx_singular_edge_vertices(s.groupE, -1, s.sideGroups, &s.counter, &s.groups,
                                                &s.status),
                  0);
        const auto recs = s.records();
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(s.groups->faceA, &s.faceO);
        EXPECT_EQ(s.groups->faceB, &s.faceS);
        EXPECT_EQ(recs[0]->end, 3);
        EXPECT_TRUE(edgeOnFaceTestNear(recs[0]->dir, {-0.6, -0.8, 0}));
        EXPECT_TRUE(edgeOnFaceTestNear(recs[0]->uvA, {0.25, 0.75}));
        EXPECT_TRUE(edgeOnFaceTestNear(recs[0]->uvB, {0.5, 1}));
        EXPECT_TRUE(edgeOnFaceTestNear(recs[0]->duvA, {-1, 0}));
        EXPECT_TRUE(edgeOnFaceTestNear(recs[0]->duvB, {0, 1}));
        EXPECT_EQ(recs[0]->oteA, nullptr);
        EXPECT_EQ(recs[0]->oteB, &s.edges[2]);
        EXPECT_EQ(recs[0]->tB, 0.5);
    }
    EXPECT_EQ(counter.live(), start);
    EXPECT_EQ(counter.sizeMismatches(), 0);
}

TEST(agFfxEdgeOnFace, CarelessPoleHitsReportTheirStep) {
    struct Row {
        const char* name;
        int code;
    };
    const Row rows[] = {{"a bad side", 1},
                        {"no entry", 2},
                        {"an entry not marked", 3},
                        {"on the other face's boundary", 4},
                        {"faces touching", 5},
                        {"no sense", 9},
                        {"no group for the neighbour", 6},
                        {"the neighbour's hit elsewhere", 7}};
    agalgtest::AllocCounter counter;
    const long start = counter.live();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EdgeOnFaceSingularScene s;
        const bool atCorner = r.code == 6 || r.code == 7;
        AG_EDGE_HIT* h =
            s.hit(0, {atCorner ? 1.0 : 0.5, 1}, {0, 1}, r.code == 9 ? 0 : 1, r.code == 3 ? 2 : 1);
        if (r.code == 2)
            ag_pole_x_entry_free(&h->src);
        if (r.code == 4)
            h->sides->bedge = &s.edges[0];
        if (r.code == 5)
            h->sides->cc_own = 1;
        if (r.code == 7)
            s.rightHit(0, {1, 0.5});
        EXPECT_EQ(ag_ffx_singular_edge_vertices(s.groupE, r.code == 1 ? 0 : 1, s.sideGroups,
                                                &s.counter, &s.groups, &s.status),
                  r.code);
        EXPECT_TRUE(s.records().empty());
        EXPECT_EQ(h->level, 0);
        EXPECT_EQ(s.counter, 2);
    }
    EXPECT_EQ(counter.live(), start);
}
