#include "Components/Geometry/IntersectionCurves/agFfxVertexDriver.h"

#include "Components/Geometry/IntersectionCurves/agFfxEdgeVertex.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agEdgeHits.h"
#include "Components/Geometry/Projection/agFfxBoundaryVertices.h"
#include "Components/Geometry/Projection/agFfxCrossVertex.h"
#include "Components/Geometry/Projection/tests/agCcxTestSupport.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using VdV3 = agccxtest::V3;

// Faces, loops, trimming edges, hits and their hit groups made by hand. Every
// record lives in the scene; edges carry names so that the records of two
// scenes built alike can be compared.
struct FfxVertexDriverScene {
    std::deque<agccxtest::Curve> curves;
    std::vector<AG_SURFACE*> srfs;
    std::deque<AG_FACE> faces;
    std::deque<AG_BOUNDARY> loops;
    std::deque<AG_TEDGE> edges;
    std::deque<AG_EDGE_HIT> hits;
    std::deque<AG_HIT_SIDE> sides;
    std::deque<AG_HIT_GROUP> hitGroups;
    std::map<const AG_TEDGE*, std::string> names;
    AG_HIT_GROUPS A{nullptr}, B{nullptr};
    AG_FFX_VERTEX_GROUP* groups = nullptr;
    int counter = 0;
    int status = 0;

    FfxVertexDriverScene() = default;
    FfxVertexDriverScene(const FfxVertexDriverScene&) = delete;
    FfxVertexDriverScene& operator=(const FfxVertexDriverScene&) = delete;
    ~FfxVertexDriverScene() {
        ag_ffx_groups_free(&groups);
        for (AG_SURFACE*& s : srfs)
            agalgtest::freeSrf(s);
    }

    AG_FACE* face(AG_SURFACE* srf, int flip = 0) {
        srfs.push_back(srf);
        faces.emplace_back();
        AG_FACE* f = &faces.back();
        f->srf = srf;
        f->flipnorm = flip;
        loops.emplace_back();
        loops.back().owner = f;
        f->ob = &loops.back();
        return f;
    }
    // An edge of the face's loop along the segment from P to Q, appended to
    // the loop's ring.
    AG_TEDGE* edge(AG_FACE* f, const char* name, VdV3 P, VdV3 Q) {
        curves.push_back(agccxtest::segmentCurve(P, Q, 3));
        return edgeOn(f, name, curves.back().get());
    }
    AG_TEDGE* edgeOn(AG_FACE* f, const char* name, void* curve) {
        edges.emplace_back();
        AG_TEDGE* te = &edges.back();
        te->owner = f->ob;
        te->edge = curve;
        names[te] = name;
        AG_TEDGE*& head = f->ob->te0;
        if (head == nullptr) {
            te->next = te->prev = te;
            head = te;
        } else {
            te->prev = head->prev;
            te->next = head;
            head->prev->next = te;
            head->prev = te;
        }
        return te;
    }
    static void twins(AG_TEDGE* a, AG_TEDGE* b) {
        a->twin = b;
        b->twin = a;
    }
    // A hit appended to the group of te in holder (made when missing).
    AG_EDGE_HIT* hit(AG_HIT_GROUPS& holder, AG_TEDGE* te, double t, VdV3 P, double u, double v) {
        AG_HIT_GROUP* g = nullptr;
        for (AG_HIT_GROUP* x = holder.first; x != nullptr;
             x = x->next == holder.first ? nullptr : x->next)
            if (x->key == te)
                g = x;
        if (g == nullptr) {
            hitGroups.emplace_back();
            g = &hitGroups.back();
            g->key = te;
            if (holder.first == nullptr) {
                g->next = g->prev = g;
                holder.first = g;
            } else {
                g->prev = holder.first->prev;
                g->next = holder.first;
                holder.first->prev->next = g;
                holder.first->prev = g;
            }
        }
        hits.emplace_back();
        AG_EDGE_HIT* h = &hits.back();
        h->t = t;
        std::memcpy(h->P, P.data(), sizeof h->P);
        h->uv[0] = u;
        h->uv[1] = v;
        if (g->hits == nullptr) {
            h->next = h->prev = h;
            g->hits = h;
        } else {
            h->prev = g->hits->prev;
            h->next = g->hits;
            g->hits->prev->next = h;
            g->hits->prev = h;
        }
        return h;
    }
    AG_HIT_SIDE* side(AG_EDGE_HIT* h, AG_FACE* f, double u, double v, int before, int after,
                      AG_TEDGE* bedge = nullptr, double bt = 0.0) {
        sides.emplace_back();
        AG_HIT_SIDE* s = &sides.back();
        s->face = f;
        s->uv[0] = u;
        s->uv[1] = v;
        s->before = before;
        s->after = after;
        s->bedge = bedge;
        s->bt = bt;
        if (h->sides == nullptr) {
            s->next = s->prev = s;
            h->sides = s;
        } else {
            s->prev = h->sides->prev;
            s->next = h->sides;
            h->sides->prev->next = s;
            h->sides->prev = s;
        }
        return s;
    }
    std::string name(const AG_TEDGE* te) const {
        if (te == nullptr)
            return "-";
        auto it = names.find(te);
        return it != names.end() ? it->second : "?";
    }
    std::vector<AG_FFX_VERTEX*> records() const {
        std::vector<AG_FFX_VERTEX*> out;
        for (AG_FFX_VERTEX_GROUP* g = groups; g != nullptr; g = g->next == groups ? nullptr : g->next) {
            AG_FFX_VERTEX* v = g->vertices;
            while (v != nullptr) {
                out.push_back(v);
                v = v->next == g->vertices ? nullptr : v->next;
            }
        }
        return out;
    }
    // A readable line per record: what two scenes built alike must agree on.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (AG_FFX_VERTEX_GROUP* g = groups; g != nullptr; g = g->next == groups ? nullptr : g->next) {
            AG_FFX_VERTEX* v = g->vertices;
            while (v != nullptr) {
                char buf[512];
                std::snprintf(buf, sizeof buf,
                              "pair %d/%d ids %d/%d end %d kind %d dir %.9f %.9f %.9f pt %.9f %.9f "
                              "%.9f uv %.9f %.9f %.9f %.9f lhs %d rhs %d ote %s/%s t %.9f/%.9f "
                              "side %d/%d",
                              faceIndex(g->faceA), faceIndex(g->faceB), v->vid0, v->vid1, v->end,
                              v->kind, v->dir[0], v->dir[1], v->dir[2], v->pt[0], v->pt[1],
                              v->pt[2], v->uvA[0], v->uvA[1], v->uvB[0], v->uvB[1], v->lhs,
                              v->rhs, name(v->oteA).c_str(), name(v->oteB).c_str(), v->tA, v->tB,
                              v->sideA, v->sideB);
                out.emplace_back(buf);
                v = v->next == g->vertices ? nullptr : v->next;
            }
        }
        return out;
    }
    int faceIndex(const AG_FACE* f) const {
        for (size_t i = 0; i < faces.size(); ++i)
            if (&faces[i] == f)
                return static_cast<int>(i);
        return -1;
    }
    AG_EDGE_HIT* firstHit(AG_HIT_GROUPS& holder, const char* edgeName) {
        for (AG_HIT_GROUP* x = holder.first; x != nullptr;
             x = x->next == holder.first ? nullptr : x->next)
            if (name(static_cast<AG_TEDGE*>(x->key)) == edgeName)
                return x->hits;
        return nullptr;
    }
    AG_TEDGE* named(const char* edgeName) {
        for (auto& [te, n] : names)
            if (n == edgeName)
                return const_cast<AG_TEDGE*>(te);
        return nullptr;
    }
};

AG_SURFACE* vertexDriverTestPlaneZ0() {
    return agshapes::bilinear({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, 1);
}

// Face A: the unit square of the plane z = 0 ((u, v) = (x, y)); its edge p
// runs along y = 0 from (0, 0, 0) to (1, 0, 0), n up x = 1 to (1, 1, 0).
// Face B: the plane x = 0.5 ((u, v) -> (0.5, 2u - 1, 2v - 1), normal +x)
// unless the case needs another. Which lists the hits go into decides
// which face plays A.
enum class VdCase {
    CrossInsideA,
    CrossNearBoundary,
    CrossOffBoundary,
    CrossInsideB,
    EdgeEdge,
    EdgeVertexA,
    EdgeVertexB,
    CornerA,
    CornerB,
    CornerCorner,
    NoHits,
};

struct VdBuilt {
    AG_FACE* faceA;
    AG_FACE* faceB;
    AG_HIT_GROUPS* listA; // the lists as the driver gets them
    AG_HIT_GROUPS* listB;
};

VdBuilt vertexDriverTestBuild(FfxVertexDriverScene& s, VdCase c) {
    AG_FACE* fa = s.face(vertexDriverTestPlaneZ0());
    const bool cornerScene = c == VdCase::CornerA || c == VdCase::CornerB || c == VdCase::CornerCorner;
    // Corners at (1, 0, 0) meet the plane x + y = 1 (normal +(1, 1, 0)).
    AG_FACE* fb = s.face(cornerScene
                             ? agshapes::bilinear({2, -1, -1, 0, 1, -1, 2, -1, 1, 0, 1, 1}, 1)
                             : agshapes::bilinear({0.5, -1, -1, 0.5, 1, -1, 0.5, -1, 1, 0.5, 1, 1}, 1));
    AG_TEDGE* p = s.edge(fa, "p", {0, 0, 0}, {1, 0, 0});
    AG_TEDGE* n = s.edge(fa, "n", {1, 0, 0}, {1, 1, 0});
    s.edge(fa, "top", {1, 1, 0}, {0, 1, 0});
    s.edge(fa, "left", {0, 1, 0}, {0, 0, 0});
    const bool swapped = c == VdCase::CrossInsideB || c == VdCase::EdgeVertexB || c == VdCase::CornerB;
    AG_HIT_GROUPS& own = swapped ? s.B : s.A;   // p's and n's hits
    AG_HIT_GROUPS& other = swapped ? s.A : s.B; // the other face's hits
    VdBuilt out{swapped ? fb : fa, swapped ? fa : fb, &s.A, &s.B};
    switch (c) {
    case VdCase::CrossInsideA:
    case VdCase::CrossInsideB:
    case VdCase::CrossNearBoundary:
    case VdCase::CrossOffBoundary: {
        AG_EDGE_HIT* h = s.hit(own, p, 0.5, {0.5, 0, 0}, 0.5, 0);
        AG_HIT_SIDE* sd = s.side(h, fb, 0.5, 0.5, -1, 1);
        if (c == VdCase::CrossNearBoundary || c == VdCase::CrossOffBoundary) {
            // On B's boundary edge by its record, but with no hit of B there.
            sd->bedge = s.edge(fb, "bBottom", {0.5, -1, -1}, {0.5, 1, -1});
            sd->bt = 0.5;
            sd->bdist = c == VdCase::CrossNearBoundary ? -0.5 * ag_eps10 : -1.0;
        }
        break;
    }
    case VdCase::EdgeEdge: {
        AG_TEDGE* b = s.edge(fb, "b", {0.5, 0, 1}, {0.5, 0, -1});
        AG_EDGE_HIT* h = s.hit(own, p, 0.5, {0.5, 0, 0}, 0.5, 0);
        s.side(h, fb, 0.5, 0.5, -1, 1, b, 0.5);
        AG_EDGE_HIT* hb = s.hit(other, b, 0.5, {0.5, 0, 2e-9}, 0.5, 0.5);
        s.side(hb, fa, 0.5, 0, 1, -1, p, 0.5);
        break;
    }
    case VdCase::EdgeVertexA:
    case VdCase::EdgeVertexB: {
        // B's corner at (0.5, 0, 0): b1 comes down from above A, b2 leaves
        // below it.
        AG_TEDGE* b1 = s.edge(fb, "b1", {0.5, 0, 1}, {0.5, 0, 0});
        AG_TEDGE* b2 = s.edge(fb, "b2", {0.5, 0, 0}, {0.5, -1, -1});
        AG_EDGE_HIT* h = s.hit(own, p, 0.5, {0.5, 0, 0}, 0.5, 0);
        s.side(h, fb, 0.5, 0.5, -1, 1, b1, 1.0);
        AG_EDGE_HIT* g = s.hit(other, b1, 1.0, {0.5, 0, 1e-9}, 0.5, 0.5);
        s.side(g, fa, 0.5, 0, 1, 100, p, 0.5);
        AG_EDGE_HIT* j = s.hit(other, b2, 0.0, {0.5, 0, 1e-9}, 0.5, 0.5);
        s.side(j, fa, 0.5, 0, 100, -1, p, 0.5);
        break;
    }
    case VdCase::CornerA:
    case VdCase::CornerB:
    case VdCase::CornerCorner: {
        AG_EDGE_HIT* h = s.hit(own, p, 1.0, {1, 0, 0}, 1, 0);
        AG_EDGE_HIT* hn = s.hit(own, n, 0.0, {1, 0, 0}, 1, 0);
        AG_HIT_SIDE* sh = s.side(h, fb, 0.5, 0.5, -1, 100);
        AG_HIT_SIDE* sn = s.side(hn, fb, 0.5, 0.5, 100, 1);
        if (c == VdCase::CornerCorner) {
            // B's corner at the same point: b1 comes down from above A on
            // the plane x + y = 1, b2 leaves below it.
            AG_TEDGE* b1 = s.edge(fb, "b1", {1, 0, 1}, {1, 0, 0});
            AG_TEDGE* b2 = s.edge(fb, "b2", {1, 0, 0}, {2, -1, -1});
            sh->bedge = b1;
            sh->bt = 1.0;
            sn->bedge = b2;
            sn->bt = 0.0;
            AG_EDGE_HIT* g = s.hit(other, b1, 1.0, {1, 0, 0}, 0.5, 0.5);
            s.side(g, fa, 1, 0, 1, 100, p, 1.0);
            AG_EDGE_HIT* j = s.hit(other, b2, 0.0, {1, 0, 0}, 0.5, 0.5);
            s.side(j, fa, 1, 0, 100, -1, n, 0.0);
        }
        break;
    }
    case VdCase::NoHits:
        break;
    }
    return out;
}

// What the driver must do for each case, run on a scene of its own.
int vertexDriverTestDirect(FfxVertexDriverScene& s, VdCase c, const VdBuilt& b) {
    AG_TEDGE* p = s.named("p");
    AG_TEDGE* n = s.named("n");
    AG_EDGE_HIT* hp = s.firstHit(c == VdCase::CrossInsideB || c == VdCase::EdgeVertexB ||
                                         c == VdCase::CornerB
                                     ? s.B
                                     : s.A,
                                 "p");
    switch (c) {
    case VdCase::CrossInsideA:
    case VdCase::CrossNearBoundary:
        ag_ffx_cross_vertex_a(p, hp, b.listA, &s.counter, &s.groups, &s.status);
        return 0;
    case VdCase::CrossInsideB:
        ag_ffx_cross_vertex_b(p, hp, b.listB, &s.counter, &s.groups, &s.status);
        return 0;
    case VdCase::EdgeEdge:
        return ag_ffx_edge_edge_vertices(p, hp, s.named("b"), s.firstHit(s.B, "b"), &s.counter,
                                         &s.groups, 0, &s.status);
    case VdCase::EdgeVertexA:
        return ag_ffx_edge_vertex_vertices_a(p, hp, b.listA, b.listB, &s.counter, &s.groups, 0,
                                             &s.status);
    case VdCase::EdgeVertexB:
        return ag_ffx_edge_vertex_vertices_b(p, hp, b.listA, b.listB, &s.counter, &s.groups, 0,
                                             &s.status);
    case VdCase::CornerA:
        return ag_ffx_corner_cross_vertex(hp, p, n, s.firstHit(s.A, "n"), b.listA, &s.counter,
                                          &s.groups, &s.status);
    case VdCase::CornerB:
        return ag_ffx_corner_cross_vertex_b(hp, p, n, s.firstHit(s.B, "n"), b.listB, &s.counter,
                                            &s.groups, &s.status);
    case VdCase::CornerCorner:
        return ag_ffx_corner_corner_vertices(p, hp, b.listA, b.listB, &s.counter, &s.groups, 0,
                                             &s.status);
    case VdCase::CrossOffBoundary:
    case VdCase::NoHits:
        return 0;
    }
    return -1;
}

bool vertexDriverTestNear(const double* a, std::initializer_list<double> b, double tol = 1e-9) {
    int i = 0;
    for (double x : b)
        if (!(std::fabs(a[i++] - x) <= tol))
            return false;
    return true;
}

} // namespace

// The driver tells the cases apart by where the hit lies on its own edge
// and on the other face, and hands each to its builder: its records are
// exactly those of that builder run alone on a scene built alike, and the
// hit shared by both lists is handled once.
TEST(agFfxVertexDriver, EachCaseGoesToItsBuilder) {
    struct Row {
        VdCase c;
        const char* name;
        bool records;
    };
    const Row rows[] = {
        {VdCase::CrossInsideA, "crossing inside A's edge", true},
        {VdCase::CrossNearBoundary, "a hair outside B's boundary", true},
        {VdCase::CrossOffBoundary, "off B's boundary", false},
        {VdCase::CrossInsideB, "crossing inside B's edge", true},
        {VdCase::EdgeEdge, "edge meets edge", true},
        {VdCase::EdgeVertexA, "inside A's edge at B's corner", true},
        {VdCase::EdgeVertexB, "inside B's edge at A's corner", true},
        {VdCase::CornerA, "A's corner inside B", true},
        {VdCase::CornerB, "B's corner inside A", true},
        {VdCase::CornerCorner, "corner meets corner", true},
        {VdCase::NoHits, "no hits", false},
    };
    for (const Row& r : rows) {
        FfxVertexDriverScene driven, direct;
        const VdBuilt bd = vertexDriverTestBuild(driven, r.c);
        const VdBuilt bx = vertexDriverTestBuild(direct, r.c);
        EXPECT_EQ(ag_ffx_boundary_vertices(bd.listA, bd.listB, &driven.counter, &driven.groups, 0),
                  0)
            << r.name;
        EXPECT_EQ(vertexDriverTestDirect(direct, r.c, bx), 0) << r.name;
        EXPECT_EQ(direct.status, 0) << r.name;
        const auto got = driven.lines();
        EXPECT_EQ(got, direct.lines()) << r.name;
        EXPECT_EQ(!got.empty(), r.records) << r.name;
        EXPECT_EQ(driven.counter, direct.counter) << r.name;
        // Every record reads from A to B.
        for (AG_FFX_VERTEX_GROUP* g = driven.groups; g != nullptr;
             g = g->next == driven.groups ? nullptr : g->next) {
            EXPECT_EQ(g->faceA, bd.faceA) << r.name;
            EXPECT_EQ(g->faceB, bd.faceB) << r.name;
        }
    }
}

// Hits at one boundary point share one vertex id: the corner of A's face
// takes the id already given to the end hit of an edge of the next face
// around the vertex (found through the twins, forwards or backwards); an
// end hit elsewhere on that edge does not count.
TEST(agFfxVertexDriver, HitsAtOneBoundaryPointShareOneId) {
    struct Row {
        bool twinAtP;   // the neighbouring face shares p (else n)
        bool atVertex;  // its hit with an id lies at the vertex
        int expected;
    };
    const Row rows[] = {{true, true, 5}, {false, true, 5}, {true, false, 1}, {false, false, 1}};
    for (const Row& r : rows) {
        FfxVertexDriverScene s;
        AG_FACE* fa = s.face(vertexDriverTestPlaneZ0());
        AG_FACE* fb = s.face(agshapes::bilinear({2, -1, -1, 0, 1, -1, 2, -1, 1, 0, 1, 1}, 1));
        AG_TEDGE* p = s.edge(fa, "p", {0, 0, 0}, {1, 0, 0});
        AG_TEDGE* n = s.edge(fa, "n", {1, 0, 0}, {1, 1, 0});
        s.edge(fa, "top", {1, 1, 0}, {0, 1, 0});
        s.edge(fa, "left", {0, 1, 0}, {0, 0, 0});
        // The neighbour: below y = 0 sharing p, or right of x = 1 sharing n.
        AG_FACE* f2 = s.face(r.twinAtP ? agshapes::bilinear({0, -1, 0, 1, -1, 0, 0, 0, 0, 1, 0, 0}, 1)
                                       : agshapes::bilinear({1, 0, 0, 2, 0, 0, 1, 1, 0, 2, 1, 0}, 1));
        AG_TEDGE* other = nullptr;
        if (r.twinAtP) {
            s.edge(f2, "q1", {0, -1, 0}, {1, -1, 0});
            other = s.edge(f2, "q2", {1, -1, 0}, {1, 0, 0}); // arrives at the vertex
            AG_TEDGE* pt = s.edge(f2, "pt", {1, 0, 0}, {0, 0, 0});
            s.edge(f2, "q4", {0, 0, 0}, {0, -1, 0});
            FfxVertexDriverScene::twins(p, pt);
            AG_EDGE_HIT* x = s.hit(s.A, other, r.atVertex ? 1.0 : 0.0,
                                   r.atVertex ? VdV3{1, 0, 0} : VdV3{1, -1, 0}, 1, 1);
            x->level = 5;
        } else {
            AG_TEDGE* nt = s.edge(f2, "nt", {1, 1, 0}, {1, 0, 0});
            other = s.edge(f2, "r1", {1, 0, 0}, {2, 0, 0}); // leaves the vertex
            s.edge(f2, "r2", {2, 0, 0}, {2, 1, 0});
            s.edge(f2, "r3", {2, 1, 0}, {1, 1, 0});
            FfxVertexDriverScene::twins(n, nt);
            AG_EDGE_HIT* x = s.hit(s.A, other, r.atVertex ? 0.0 : 1.0,
                                   r.atVertex ? VdV3{1, 0, 0} : VdV3{2, 0, 0}, 0, 0);
            x->level = 5;
        }
        AG_EDGE_HIT* h = s.hit(s.A, p, 1.0, {1, 0, 0}, 1, 0);
        AG_EDGE_HIT* hn = s.hit(s.A, n, 0.0, {1, 0, 0}, 1, 0);
        s.side(h, fb, 0.5, 0.5, -1, 100);
        s.side(hn, fb, 0.5, 0.5, 100, 1);
        EXPECT_EQ(ag_ffx_vid_search(p, h, n, hn, &s.A), r.expected == 5 ? 5 : 0);
        EXPECT_EQ(ag_ffx_boundary_vertices(&s.A, &s.B, &s.counter, &s.groups, 0), 0);
        EXPECT_EQ(h->level, r.expected) << r.twinAtP << r.atVertex;
        EXPECT_EQ(hn->level, r.expected);
        const auto recs = s.records();
        ASSERT_FALSE(recs.empty());
        for (const AG_FFX_VERTEX* v : recs)
            EXPECT_EQ(v->vid0, r.expected);
        EXPECT_EQ(s.counter, r.expected == 5 ? 0 : 1) << "a new id only when none is found";
    }
}

namespace {

// A snapshot of every record a careless run could change.
struct VdSnapshot {
    std::vector<AG_FACE> faces;
    std::vector<AG_BOUNDARY> loops;
    std::vector<AG_TEDGE> edges;
    explicit VdSnapshot(const FfxVertexDriverScene& s)
        : faces(s.faces.begin(), s.faces.end()), loops(s.loops.begin(), s.loops.end()),
          edges(s.edges.begin(), s.edges.end()) {}
    bool same(const FfxVertexDriverScene& s) const {
        if (faces.size() != s.faces.size() || edges.size() != s.edges.size())
            return false;
        for (size_t i = 0; i < faces.size(); ++i)
            if (std::memcmp(&faces[i], &s.faces[i], sizeof(AG_FACE)) != 0)
                return false;
        for (size_t i = 0; i < loops.size(); ++i)
            if (std::memcmp(&loops[i], &s.loops[i], sizeof(AG_BOUNDARY)) != 0)
                return false;
        for (size_t i = 0; i < edges.size(); ++i)
            if (std::memcmp(&edges[i], &s.edges[i], sizeof(AG_TEDGE)) != 0)
                return false;
        return true;
    }
};

} // namespace

// Careless input (a face without a surface, a NaN (u, v) that gives no
// direction, a corner whose hits are missing): the driver names the failed
// case, goes on with the others, builds no record from the bad data, leaves
// faces and edges as they were, and nothing it made outlives the groups and
// the surfaces' own caches.
TEST(agFfxVertexDriver, CarelessInputNamesTheCaseAndChangesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        VdCase c;
        const char* name;
        std::function<void(FfxVertexDriverScene&, const VdBuilt&)> spoil;
        int code;
    };
    const Row rows[] = {
        {VdCase::CornerA, "corner, B without a surface",
         [](FfxVertexDriverScene&, const VdBuilt& b) { b.faceB->srf = nullptr; }, 5},
        {VdCase::CornerB, "B's corner, A without a surface",
         [](FfxVertexDriverScene&, const VdBuilt& b) { b.faceA->srf = nullptr; }, 5},
        {VdCase::EdgeEdge, "edge meets edge, B without a surface",
         [](FfxVertexDriverScene&, const VdBuilt& b) { b.faceB->srf = nullptr; }, 3},
        {VdCase::EdgeVertexA, "edge meets corner, NaN (u, v)",
         [nan](FfxVertexDriverScene& s, const VdBuilt&) {
             s.firstHit(s.A, "p")->uv[0] = nan;
         },
         4},
        {VdCase::EdgeVertexA, "edge meets corner, the leaving edge's hit missing",
         [](FfxVertexDriverScene& s, const VdBuilt&) {
             for (AG_HIT_GROUP* g = s.B.first;; g = g->next)
                 if (s.name(static_cast<AG_TEDGE*>(g->key)) == "b2") {
                     g->key = nullptr;
                     break;
                 }
         },
         4},
        {VdCase::CornerCorner, "corner meets corner, B's arriving hit missing",
         [](FfxVertexDriverScene& s, const VdBuilt&) {
             for (AG_HIT_GROUP* g = s.B.first;; g = g->next)
                 if (s.name(static_cast<AG_TEDGE*>(g->key)) == "b1") {
                     g->key = nullptr;
                     break;
                 }
         },
         6},
        {VdCase::CrossInsideA, "crossing, NaN (u, v) on A",
         [nan](FfxVertexDriverScene& s, const VdBuilt&) {
             s.firstHit(s.A, "p")->uv[1] = nan;
         },
         0},
        {VdCase::CornerA, "corner, NaN (u, v) on B",
         [nan](FfxVertexDriverScene& s, const VdBuilt&) {
             s.firstHit(s.A, "p")->sides->uv[0] = nan;
         },
         5},
    };
    for (const Row& r : rows) {
        agalgtest::AllocCounter alloc;
        const long start = alloc.live();
        {
            FfxVertexDriverScene s;
            const VdBuilt b = vertexDriverTestBuild(s, r.c);
            r.spoil(s, b);
            const VdSnapshot before(s);
            EXPECT_EQ(ag_ffx_boundary_vertices(b.listA, b.listB, &s.counter, &s.groups, 0), r.code)
                << r.name;
            EXPECT_TRUE(before.same(s)) << r.name;
            for (const AG_FFX_VERTEX* v : s.records())
                EXPECT_TRUE(std::isfinite(v->dir[0] + v->dir[1] + v->dir[2] + v->pt[0] +
                                          v->duvA[0] + v->duvB[0]))
                    << r.name;
        }
        EXPECT_EQ(alloc.live(), start) << r.name;
        EXPECT_EQ(alloc.sizeMismatches(), 0) << r.name;
    }
}

// A stretch of A's edge that runs inside face B (side code 3 after one hit
// and before the next) gives exactly two records, one at each end, along the
// edge with opposite ends; each end's id goes to every hit of both lists at
// that point. Swapped, the records read from the other face.
TEST(agFfxVertexDriver, EdgeStretchInsideTheOtherFaceGivesTwoRecords) {
    for (int swap = 0; swap < 2; ++swap) {
        FfxVertexDriverScene s;
        AG_FACE* fa = s.face(vertexDriverTestPlaneZ0());
        // B: the plane z = 0 over [-1, 2]^2, (u, v) -> (3u - 1, 3v - 1, 0).
        AG_FACE* fb = s.face(agshapes::bilinear({-1, -1, 0, 2, -1, 0, -1, 2, 0, 2, 2, 0}, 1));
        AG_TEDGE* p = s.edge(fa, "p", {0, 0, 0}, {1, 0, 0});
        agccxtest::Curve pcurve = agccxtest::segmentCurve({0, 0, 0}, {1, 0, 0}, 2);
        p->pedge = pcurve.get();
        AG_EDGE_HIT* h1 = s.hit(s.A, p, 0.25, {0.25, 0, 0}, 0.25, 0);
        AG_EDGE_HIT* h2 = s.hit(s.A, p, 0.75, {0.75, 0, 0}, 0.75, 0);
        h1->tt = 0.25;
        h2->tt = 0.75;
        s.side(h1, fb, 1.25 / 3, 1.0 / 3, 0, 3)->cc_own = 2;
        s.side(h2, fb, 1.75 / 3, 1.0 / 3, 3, 0)->cc_own = 2;
        // B's own hit at h2's point takes h2's new id.
        AG_TEDGE* bb = s.edge(fb, "bb", {0.75, -1, 0}, {0.75, 2, 0});
        AG_EDGE_HIT* hb = s.hit(s.B, bb, 1.0 / 3, {0.75, 0, 0}, 1.75 / 3, 1.0 / 3);
        h1->level = 4;
        s.counter = 7;
        EXPECT_EQ(ag_ffx_edge_in_face_vertices(&s.A, &s.B, &s.counter, &s.groups, swap, &s.status), 0);
        EXPECT_EQ(s.status, 0);
        const auto recs = s.records();
        ASSERT_EQ(recs.size(), 2u) << "swap " << swap;
        EXPECT_EQ(recs[0]->end, -recs[1]->end);
        EXPECT_EQ(std::abs(recs[0]->end), 2);
        EXPECT_EQ(h2->level, 8);
        EXPECT_EQ(hb->level, 8);
        EXPECT_EQ(recs[0]->vid0, 4);
        EXPECT_EQ(recs[1]->vid0, 8);
        for (const AG_FFX_VERTEX* v : recs) {
            EXPECT_TRUE(vertexDriverTestNear(v->dir, {1, 0, 0}));
            EXPECT_EQ(v->kind, 2);
            EXPECT_EQ(s.groups->faceA, swap ? fb : fa);
            EXPECT_EQ(s.groups->faceB, swap ? fa : fb);
            EXPECT_EQ(swap ? v->oteB : v->oteA, p);
            EXPECT_EQ(swap ? v->oteA : v->oteB, nullptr);
            // The edge's (u, v) and the other face's: on B x = 3u - 1.
            const double* uvE = swap ? v->uvB : v->uvA;
            const double* uvO = swap ? v->uvA : v->uvB;
            EXPECT_NEAR(uvO[0], (v->pt[0] + 1) / 3, 1e-12);
            EXPECT_NEAR(uvE[0], v->pt[0], 1e-12);
            EXPECT_TRUE(vertexDriverTestNear(swap ? v->duvB : v->duvA, {1, 0}));
        }
        EXPECT_TRUE(vertexDriverTestNear(recs[0]->pt, {0.25, 0, 0}));
        EXPECT_TRUE(vertexDriverTestNear(recs[1]->pt, {0.75, 0, 0}));
        EXPECT_EQ(recs[0]->end, -2) << "the edge runs with its unflipped face";
    }
}

// Exchanging a record's slots twice gives it back; once, every A slot holds
// what B's held and the flags follow the faces.
TEST(agFfxVertexDriver, VertexSwapExchangesTheSlots) {
    AG_TEDGE ea{}, eb{};
    AG_FFX_VERTEX v{};
    v.vid0 = 1;
    v.vid1 = 2;
    v.uvA[0] = 0.1;
    v.uvB[0] = 0.2;
    v.duvA[1] = 0.3;
    v.duvB[1] = 0.4;
    v.oteA = &ea;
    v.oteB = &eb;
    v.tA = 5;
    v.tB = 6;
    v.sideA = 1;
    v.sideB = -1;
    v.lhs = 1; // A flipped
    v.rhs = 1; // B not flipped
    v.end = 2;
    AG_FFX_VERTEX w = v;
    ag_ffx_vertex_swap(&w, 0);
    EXPECT_EQ(w.vid0, 2);
    EXPECT_EQ(w.vid1, 1);
    EXPECT_EQ(w.uvA[0], 0.2);
    EXPECT_EQ(w.uvB[0], 0.1);
    EXPECT_EQ(w.duvA[1], 0.4);
    EXPECT_EQ(w.duvB[1], 0.3);
    EXPECT_EQ(w.oteA, &eb);
    EXPECT_EQ(w.oteB, &ea);
    EXPECT_EQ(w.tA, 6);
    EXPECT_EQ(w.tB, 5);
    EXPECT_EQ(w.sideA, -1);
    EXPECT_EQ(w.sideB, 1);
    EXPECT_EQ(w.lhs, 0) << "the new A (old B) is not flipped";
    EXPECT_EQ(w.rhs, 0) << "the new B (old A) is flipped";
    EXPECT_EQ(w.end, 2);
    ag_ffx_vertex_swap(&w, 1);
    EXPECT_EQ(std::memcmp(&w, &v, sizeof v), 0);
}

// Inside A's edge at a corner of B whose end hit already has an id of its
// own: both ids survive, the records carry A's hit's id as vid0 and the
// corner's as vid1, and the corner's leaving hit takes the corner's id.
TEST(agFfxVertexDriver, EdgeAtCornerKeepsBothIds) {
    for (int bSide = 0; bSide < 2; ++bSide) {
        FfxVertexDriverScene s;
        const VdBuilt b = vertexDriverTestBuild(s, bSide ? VdCase::EdgeVertexB : VdCase::EdgeVertexA);
        AG_HIT_GROUPS& corner = bSide ? s.A : s.B;
        AG_EDGE_HIT* h = s.firstHit(bSide ? s.B : s.A, "p");
        AG_EDGE_HIT* g = s.firstHit(corner, "b1");
        AG_EDGE_HIT* j = s.firstHit(corner, "b2");
        g->level = 9;
        s.counter = 2;
        const int rc = bSide ? ag_ffx_edge_vertex_vertices_b(s.named("p"), h, b.listA, b.listB,
                                                             &s.counter, &s.groups, 0, &s.status)
                             : ag_ffx_edge_vertex_vertices_a(s.named("p"), h, b.listA, b.listB,
                                                             &s.counter, &s.groups, 0, &s.status);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(h->level, 3);
        EXPECT_EQ(g->level, 9);
        EXPECT_EQ(j->level, 9);
        const auto recs = s.records();
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(recs[0]->vid0, bSide ? 9 : 3);
        EXPECT_EQ(recs[0]->vid1, bSide ? 3 : 9);
        // h moved to the midpoint with the corner's hit, and both corner hits
        // took that point.
        EXPECT_TRUE(vertexDriverTestNear(h->P, {0.5, 0, 0.5e-9}, 1e-15));
        EXPECT_TRUE(vertexDriverTestNear(g->P, {0.5, 0, 0.5e-9}, 1e-15));
        EXPECT_TRUE(vertexDriverTestNear(j->P, {0.5, 0, 0.5e-9}, 1e-15));
    }
}

namespace {

// z = cxx x^2 + cxy x y + cyy y^2 over [-1, 1]^2, (u, v) = (x, y), as an
// exact biquadratic patch.
AG_SURFACE* vertexDriverTestHeight(double cxx, double cxy, double cyy) {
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

// Touching faces meeting where an edge of each crosses the other: the edge
// pair goes to the touching-pair builder, whose records (kind = the contact
// class) run along the surfaces' crossing directions and carry both edges,
// with one id on both hits. A saddle crosses the plane along its two
// diagonals; a parabolic cylinder lying on the plane along one line bends
// away from it on both sides and gives nothing.
TEST(agFfxVertexDriver, TouchingEdgesGiveRecordsAlongTheCrossingDirections) {
    struct Row {
        const char* name;
        double cxx, cyy;
        VdV3 bDir;        // B's edge runs over this line's image on B
        int codeA, codeB; // which side of the other face each edge lies on
        bool records;
    };
    const Row rows[] = {
        {"saddle", 1, -1, {0, 1, 0}, -2, -2, true},
        {"parabolic cylinder", 1, 0, {1, 1, 0}, -2, 2, false},
    };
    for (const Row& r : rows) {
        FfxVertexDriverScene s;
        AG_FACE* fa = s.face(vertexDriverTestHeight(0, 0, 0));
        AG_FACE* fb = s.face(vertexDriverTestHeight(r.cxx, 0, r.cyy));
        // A's edge runs along x; B's edge is the parabola of B over the line
        // through the origin along bDir, as an exact cubic.
        AG_TEDGE* p = s.edge(fa, "p", {-1, 0, 0}, {1, 0, 0});
        const double k = r.cxx * r.bDir[0] * r.bDir[0] + r.cyy * r.bDir[1] * r.bDir[1];
        const auto at = [&](double t, double z) { return VdV3{t * r.bDir[0], t * r.bDir[1], z}; };
        s.curves.push_back(
            agccxtest::cubicCurve({at(-1, k), at(-1.0 / 3, -k / 3), at(1.0 / 3, -k / 3), at(1, k)}, 3));
        AG_TEDGE* bEdge = s.edgeOn(fb, "b", s.curves.back().get());
        AG_EDGE_HIT* hA = s.hit(s.A, p, 0.5, {0, 0, 0}, 0, 0);
        AG_EDGE_HIT* hB = s.hit(s.B, bEdge, 0.5, {0, 0, 0}, 0, 0);
        AG_HIT_SIDE* sa = s.side(hA, fb, 0, 0, r.codeA, r.codeA, bEdge, 0.5);
        AG_HIT_SIDE* sb = s.side(hB, fa, 0, 0, r.codeB, r.codeB, p, 0.5);
        sa->cc_own = sb->cc_own = 1;
        EXPECT_EQ(ag_ffx_boundary_vertices(&s.A, &s.B, &s.counter, &s.groups, 0), 0) << r.name;
        const auto recs = s.records();
        ASSERT_EQ(!recs.empty(), r.records) << r.name;
        EXPECT_EQ(hA->level, r.records ? 1 : 0);
        EXPECT_EQ(hB->level, r.records ? 1 : 0);
        for (const AG_FFX_VERTEX* v : recs) {
            EXPECT_EQ(v->kind, 1) << r.name;
            EXPECT_EQ(v->vid0, 1);
            EXPECT_EQ(v->oteA, p);
            EXPECT_EQ(v->oteB, bEdge);
            EXPECT_TRUE(v->end == 2 || v->end == -2);
            // A unit direction in the plane along which B's height vanishes
            // to second order.
            EXPECT_NEAR(ag_v_len(v->dir, 3), 1.0, 1e-12);
            EXPECT_NEAR(v->dir[2], 0.0, 1e-12);
            EXPECT_NEAR(r.cxx * v->dir[0] * v->dir[0] + r.cyy * v->dir[1] * v->dir[1], 0.0, 1e-9)
                << r.name;
            EXPECT_TRUE(vertexDriverTestNear(v->duvA, {v->dir[0], v->dir[1]}));
        }
    }
}

// The end hits of an edge follow its sense in its face: the group's last
// hit is its end unless the edge runs against its curve, its face is
// flipped, or the group is its twin's (an edge without a curve of its own);
// each of these turns it round. The loop's next edge follows the face's
// sense too and skips edges without a 3-D curve.
TEST(agFfxVertexDriver, EndHitsAndLoopNeighboursFollowTheFacesSense) {
    struct Row {
        int revedge, flip;
        bool twinKey;
        bool endIsLast;
    };
    const Row rows[] = {{0, 0, false, true}, {1, 0, false, false}, {0, 1, false, false},
                        {1, 1, false, true}, {0, 0, true, false}, {1, 0, true, true}};
    for (const Row& r : rows) {
        FfxVertexDriverScene s;
        AG_FACE* fa = s.face(vertexDriverTestPlaneZ0(), r.flip);
        AG_FACE* f2 = s.face(vertexDriverTestPlaneZ0());
        AG_TEDGE* e = s.edge(fa, "e", {0, 0, 0}, {1, 0, 0});
        AG_TEDGE* bare = s.edge(fa, "bare", {1, 0, 0}, {1, 0, 0});
        bare->edge = nullptr;
        AG_TEDGE* after = s.edge(fa, "after", {1, 0, 0}, {1, 1, 0});
        AG_TEDGE* key = e;
        if (r.twinKey) {
            // e keeps no curve; its twin's group holds the hits.
            key = s.edge(f2, "twin", {1, 0, 0}, {0, 0, 0});
            key->revedge = r.revedge;
            FfxVertexDriverScene::twins(e, key);
            e->edge = nullptr;
        } else {
            e->revedge = r.revedge;
        }
        AG_EDGE_HIT* first = s.hit(s.A, key, 0.1, {0.1, 0, 0}, 0.1, 0);
        AG_EDGE_HIT* last = s.hit(s.A, key, 0.9, {0.9, 0, 0}, 0.9, 0);
        EXPECT_EQ(ag_ffx_end_hit(1, e, &s.A), r.endIsLast ? last : first)
            << r.revedge << r.flip << r.twinKey;
        EXPECT_EQ(ag_ffx_end_hit(0, e, &s.A), r.endIsLast ? first : last);
        if (!r.twinKey) {
            // The edge without a curve is skipped whichever way the ring runs.
            EXPECT_EQ(ag_tedge_loop_next(e), after);
            EXPECT_EQ(ag_tedge_loop_next(after), e);
            EXPECT_EQ(ag_tedge_loop_prev(after), e);
        }
    }
    // A flipped face walks its ring backwards.
    FfxVertexDriverScene s;
    AG_FACE* fa = s.face(vertexDriverTestPlaneZ0(), 1);
    AG_TEDGE* a = s.edge(fa, "a", {0, 0, 0}, {1, 0, 0});
    AG_TEDGE* b = s.edge(fa, "b", {1, 0, 0}, {1, 1, 0});
    AG_TEDGE* c = s.edge(fa, "c", {1, 1, 0}, {0, 0, 0});
    EXPECT_EQ(ag_tedge_loop_next(a), c);
    EXPECT_EQ(ag_tedge_loop_prev(a), b);
    AG_TEDGE lone{};
    EXPECT_EQ(ag_tedge_loop_next(&lone), nullptr) << "an edge without a face";
    // The matching hit is the other list's hit on the recorded edge at the
    // same point, and none when the point differs.
    AG_EDGE_HIT* h = s.hit(s.A, a, 0.5, {0.5, 0, 0}, 0.5, 0);
    s.side(h, fa, 0, 0, 0, 0, b, 0.5);
    s.hit(s.B, b, 0.2, {1, 0.2, 0}, 1, 0.2);
    AG_EDGE_HIT* m = s.hit(s.B, b, 0.5, {0.5, 0, 1e-9}, 1, 0.5);
    EXPECT_EQ(ag_ffx_matching_hit(a, h, &s.B), m);
    m->P[2] = 1e-3;
    EXPECT_EQ(ag_ffx_matching_hit(a, h, &s.B), nullptr);
}
