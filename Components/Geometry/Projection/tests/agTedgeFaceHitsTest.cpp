#include "Components/Geometry/Projection/agTedgeFaceHits.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agEdgeProbe.h"
#include "Components/Geometry/Projection/agFacePoint.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace agtrimtest;

namespace {

using V3 = std::array<double, 3>;

// A boundary of straight edges through the (u, v) corners whose 3-D edges
// are their images on the plane z = 0 (the plane patches map (u, v) to
// (u, v, 0)).
AG_BOUNDARY* hitsTestLoop(const std::vector<Pt>& corners, int btype) {
    AG_TEDGE* ring = nullptr;
    for (size_t i = 0; i < corners.size(); ++i) {
        const Pt& p = corners[i];
        const Pt& q = corners[(i + 1) % corners.size()];
        const double P[3] = {p[0], p[1], 0}, Q[3] = {q[0], q[1], 0};
        AG_TEDGE* te =
            ag_tedge_new(ring, nullptr, nullptr, ag_curve_line_on(0, 1, P, Q, 3), 0, 0, -1, 1,
                         ag_curve_line_on(0, 1, p.data(), q.data(), 2), 0, nullptr);
        if (ring == nullptr)
            ring = te;
    }
    return ag_boundary_new(nullptr, nullptr, nullptr, btype, ring);
}

// The unit square with the hole [0.4, 0.6]^2 on a larger plane patch.
AG_FACE* hitsTestFace(bool withHole) {
    AG_BOUNDARY* ring = hitsTestLoop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0);
    if (withHole) {
        AG_BOUNDARY* hole = hitsTestLoop({{0.4, 0.4}, {0.4, 0.6}, {0.6, 0.6}, {0.6, 0.4}}, 1);
        hole->prev = ring;
        hole->next = ring;
        ring->next = hole;
        ring->prev = hole;
    }
    return faceOf(planePatch(-1, 2, -1, 2), ring);
}

// A free-standing straight tedge from A to B.
struct HitsTestRay {
    AG_TEDGE te{};
    HitsTestRay(const V3& A, const V3& B) {
        te.id = AG_TEDGE_ID;
        te.next = te.prev = &te;
        te.gcon = -1;
        te.edge = ag_curve_line_on(0, 1, A.data(), B.data(), 3);
    }
    ~HitsTestRay() {
        auto* c = static_cast<AG_CURVE*>(te.edge);
        ag_curve_free(&c);
    }
};

struct HitsTestHit {
    double t;
    V3 P;
    double uv[2];
    int before, after;
};

std::vector<HitsTestHit> hitsTestRun(AG_TEDGE* te, AG_FACE* F, int* flag = nullptr) {
    AG_EDGE_HIT* ring = nullptr;
    int fl = -1, st = -1;
    ag_tedge_face_hits(te, F, 1e-9, &ring, &fl, &st);
    EXPECT_EQ(st, 0);
    if (flag != nullptr)
        *flag = fl;
    std::vector<HitsTestHit> out;
    for (AG_EDGE_HIT* h = ring; h != nullptr;) {
        out.push_back({h->t,
                       {h->P[0], h->P[1], h->P[2]},
                       {h->sides->uv[0], h->sides->uv[1]},
                       h->sides->before,
                       h->sides->after});
        h = h->next;
        if (h == ring)
            break;
    }
    ag_edge_hit_ring_free(&ring);
    return out;
}

// Each hit lies on the edge's curve and on the face's surface.
void hitsTestOnBoth(const std::vector<HitsTestHit>& hits, AG_TEDGE* te, AG_FACE* F) {
    for (const auto& h : hits) {
        double C[3], S[3];
        ASSERT_GE(ag_eval_point(h.t, te->edge, C), 0);
        ASSERT_GE(ag_srf_point(h.uv[0], h.uv[1], static_cast<AG_SURFACE*>(F->srf), S), 0);
        EXPECT_LT(std::sqrt(ag_v_dist2(C, h.P.data(), 3)), 1e-9);
        EXPECT_LT(std::sqrt(ag_v_dist2(S, h.P.data(), 3)), 1e-9);
    }
}

} // namespace

// A probe of the bottom edge (0,0)-(1,0): 0.1 inside, 0.1 outside, on it;
// a perpendicular foot at its start gives the end code and the first
// control leg; a point beyond the reach is not found.
TEST(agEdgeProbe, DistancesAndEnds) {
    AG_FACE* face = hitsTestFace(false);
    AG_TEDGE* bottom = face->ob->te0;
    const struct {
        double u, v, tol;
        int found;
        double dist, t;
        int end;
    } rows[] = {
        {0.5, 0.1, 0.2, 1, 0.1, 0.5, 0},   {0.5, -0.1, 0.2, 1, -0.1, 0.5, 0},
        {0.5, 0.0, 0.2, 1, 0.0, 0.5, 0},   {0.0, 0.1, 0.2, 1, 0.1, 0.0, -1},
        {1.0, -0.05, 0.2, 1, -0.05, 1, 1}, {0.5, 0.5, 0.1, 0, 0, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.u << " " << r.v);
        AG_EDGE_PROBE pr{};
        pr.te = bottom;
        pr.u = r.u;
        pr.v = r.v;
        pr.tol = r.tol;
        int st = -1;
        ag_edge_probe(&pr, &st);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(pr.found, r.found);
        if (r.found == 0)
            continue;
        EXPECT_NEAR(pr.dist, r.dist, 1e-12);
        EXPECT_NEAR(pr.t, r.t, 1e-12);
        EXPECT_EQ(pr.end, r.end);
        EXPECT_NEAR(pr.T[0], 1.0, 1e-12);
        EXPECT_NEAR(pr.T[1], 0.0, 1e-12);
        EXPECT_NEAR(pr.C[0], r.t, 1e-12);
        EXPECT_EQ(pr.face, face);
    }
    // Run against its 3-D curve, the edge still has the face on its left.
    bottom->revedge = 1;
    AG_CURVE* pc = static_cast<AG_CURVE*>(bottom->pedge);
    const double a[2] = {0, 0}, b[2] = {1, 0}; // pedge(-t) meets edge(t)
    bottom->pedge = ag_curve_line_on(-1, 0, a, b, 2);
    const double A[3] = {1, 0, 0}, B[3] = {0, 0, 0};
    AG_CURVE* e = static_cast<AG_CURVE*>(bottom->edge);
    bottom->edge = ag_curve_line_on(0, 1, A, B, 3);
    AG_EDGE_PROBE pr{};
    pr.te = bottom;
    pr.u = 0.25;
    pr.v = 0.1;
    pr.tol = 0.2;
    int st = -1;
    ag_edge_probe(&pr, &st);
    EXPECT_EQ(pr.found, 1);
    EXPECT_NEAR(pr.dist, 0.1, 1e-12);
    EXPECT_NEAR(pr.t, 0.75, 1e-12);
    EXPECT_NEAR(pr.tt, -0.75, 1e-12);
    EXPECT_NEAR(pr.T[0], -1.0, 1e-12); // along the 3-D curve
    ag_curve_free(&pc);
    ag_curve_free(&e);
    freeOb(face);
}

// Classification of (u, v) against a square with a hole, by the nearest
// edge's signed distance near the boundary and by parity away from it.
TEST(agFaceClassify, ClassesAndDistances) {
    AG_FACE* face = hitsTestFace(true);
    const double tol = 1e-6;
    const struct {
        const char* name;
        double u, v, tol;
        int cls;
        double dist;
    } rows[] = {
        {"inside, far from edges", 0.2, 0.2, tol, 3, 1},
        {"on the outer boundary", 0.5, 0.0, tol, 1, 0},
        {"on a hole's edge", 0.5, 0.4, tol, 1, 0},
        {"2 x tolerance outside", 0.5, -2 * tol, tol, -2, -1},
        {"just outside within the tolerance", 0.5, -0.5 * tol, tol, -1, -0.5 * tol},
        {"in the hole", 0.5, 0.5, tol, -3, -1},
        {"in the hole near its edge", 0.5, 0.45, 0.1, -1, -0.05},
        {"inside near the hole", 0.5, 0.35, 0.1, 1, 0.05},
        {"far outside", 1.8, 1.8, tol, -3, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const double uv[2] = {r.u, r.v};
        int cls = 99, flag = -1;
        double dist = 99, P[3];
        AG_TEDGE* te = nullptr;
        double t = -1, tt = -1;
        ag_face_classify_uv(face, uv, r.tol, &cls, P, &te, &t, &tt, &dist, &flag);
        EXPECT_EQ(cls, r.cls);
        EXPECT_NEAR(dist, r.dist, 1e-12);
        EXPECT_EQ(flag, 0);
        if (cls == 1 || cls == -1) {
            EXPECT_NE(te, nullptr);
        }
    }
    const double bad[2] = {NAN, 0.5};
    int cls = 0, flag = 0;
    ag_face_classify_uv(face, bad, tol, &cls, nullptr, nullptr, nullptr, nullptr, nullptr, &flag);
    EXPECT_EQ(cls, -4);
    ASSERT_NE(ag_services.face_classify_uv, nullptr);
    ag_services.face_classify_uv(face, 0.5, 0.5, tol, &cls, &flag);
    EXPECT_EQ(cls, -3);
    EXPECT_EQ(ag_face_uv_inside(0.5, 0.5, face->ob, &flag), 0);
    // Without boundaries the whole surface is inside.
    AG_FACE* whole = faceOf(planePatch(0, 1, 0, 1), nullptr);
    const double mid[2] = {0.5, 0.5};
    double dist = 0;
    ag_face_classify_uv(whole, mid, tol, &cls, nullptr, nullptr, nullptr, nullptr, &dist, &flag);
    EXPECT_EQ(cls, 3);
    EXPECT_EQ(dist, 1.0);
    freeOb(whole);
    freeOb(face);
}

// A point beyond the tolerance just outside a rectangle face is measured
// from the nearest edge (class -2, distance -1) at every tolerance, and
// only points far from every edge fall back to parity. The expected class
// comes from the rectangle itself: which side of which line the point is.
TEST(agFaceClassify, BeyondTheToleranceOutsideARectangle) {
    AG_BOUNDARY* ring = hitsTestLoop({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, 0);
    AG_FACE* face = faceOf(planePatch(-2, 6, -2, 4), ring);
    for (const double tol : {1e-6, 1e-4, 1e-3, 1e-2}) {
        for (const double k : {1.5, 2.0, 3.0}) {
            // Mid-points of the four sides pushed out by k tolerances, and
            // a corner pushed out diagonally by as much.
            const double o = k * tol, c = o / std::sqrt(2.0);
            const double pts[][2] = {{2, -o}, {4 + o, 1}, {2, 2 + o}, {-o, 1}, {-c, -c}};
            for (const auto& q : pts) {
                SCOPED_TRACE(::testing::Message() << "tol " << tol << " k " << k << " at (" << q[0]
                                                  << ", " << q[1] << ")");
                const bool outside = q[0] < 0 || q[0] > 4 || q[1] < 0 || q[1] > 2;
                ASSERT_TRUE(outside);
                int cls = 99, flag = -1;
                double dist = 99;
                ag_face_classify_uv(face, q, tol, &cls, nullptr, nullptr, nullptr, nullptr, &dist,
                                    &flag);
                EXPECT_EQ(cls, -2);
                EXPECT_EQ(dist, -1.0);
                EXPECT_EQ(flag, 0);
            }
        }
        // Well inside and far outside stay with parity.
        const double in[2] = {2, 1}, far[2] = {5.5, 3.5};
        int cls = 99, flag = -1;
        double dist = 0;
        ag_face_classify_uv(face, in, tol, &cls, nullptr, nullptr, nullptr, nullptr, &dist, &flag);
        EXPECT_EQ(cls, 3);
        ag_face_classify_uv(face, far, tol, &cls, nullptr, nullptr, nullptr, nullptr, &dist, &flag);
        EXPECT_EQ(cls, -3);
        EXPECT_EQ(dist, -1.0);
    }
    freeOb(face);
}

// Straight edges against the planar face: crossing codes by the side of
// the plane's normal, flipped with the face; a crossing outside the face
// or in its hole gives nothing; an end on the plane snaps to it exactly.
TEST(agTedgeFaceHits, StraightEdgesOnAPlanarFace) {
    AG_FACE* face = hitsTestFace(true);
    const struct {
        const char* name;
        V3 A, B;
        int flip;
        size_t count;
        double t;
        int before, after;
    } rows[] = {
        {"upwards", {0.3, 0.2, -1}, {0.3, 0.2, 1}, 0, 1, 0.5, -1, 1},
        {"downwards", {0.3, 0.2, 3}, {0.3, 0.2, -1}, 0, 1, 0.75, 1, -1},
        {"upwards, flipped face", {0.3, 0.2, -1}, {0.3, 0.2, 1}, 1, 1, 0.5, 1, -1},
        {"slanted", {0.1, 0.1, -1}, {0.9, 0.3, 1}, 0, 1, 0.5, -1, 1},
        {"ending on the plane", {0.3, 0.7, -1}, {0.3, 0.7, 0}, 0, 1, 1.0, -1, 0},
        {"starting on the plane", {0.8, 0.7, 0}, {0.8, 0.7, 2}, 0, 1, 0.0, 0, 1},
        {"beside the face", {1.3, 0.2, -1}, {1.3, 0.2, 1}, 0, 0, 0, 0, 0},
        {"through the hole", {0.5, 0.5, -1}, {0.5, 0.5, 1}, 0, 0, 0, 0, 0},
        {"above the plane", {0.3, 0.2, 1}, {0.3, 0.2, 2}, 0, 0, 0, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        face->flipnorm = r.flip;
        HitsTestRay ray(r.A, r.B);
        const auto hits = hitsTestRun(&ray.te, face);
        ASSERT_EQ(hits.size(), r.count);
        if (r.count == 0)
            continue;
        EXPECT_NEAR(hits[0].t, r.t, 1e-12);
        EXPECT_EQ(hits[0].before, r.before);
        EXPECT_EQ(hits[0].after, r.after);
        EXPECT_NEAR(hits[0].P[2], 0.0, 1e-12);
        hitsTestOnBoth(hits, &ray.te, face);
        if (r.t == 1.0) {
            EXPECT_EQ(hits[0].t, 1.0); // snapped exactly
        }
    }
    face->flipnorm = 0;
    freeOb(face);
}

// Edges lying in the face's plane: inside the face the ends come back
// with the code for running within the face between them; leaving the
// face, the second hit is where it crosses the boundary.
TEST(agTedgeFaceHits, EdgesLyingInTheFace) {
    AG_FACE* face = hitsTestFace(false);
    {
        HitsTestRay ray({0.2, 0.5, 0}, {0.8, 0.5, 0});
        const auto hits = hitsTestRun(&ray.te, face);
        ASSERT_EQ(hits.size(), 2u);
        EXPECT_EQ(hits[0].t, 0.0);
        EXPECT_EQ(hits[1].t, 1.0);
        EXPECT_EQ(hits[0].before, 0);
        EXPECT_GE(hits[0].after, 3);
        EXPECT_GE(hits[1].before, 3);
        EXPECT_EQ(hits[1].after, 0);
        hitsTestOnBoth(hits, &ray.te, face);
    }
    {
        HitsTestRay ray({0.5, 0.5, 0}, {1.5, 0.5, 0});
        const auto hits = hitsTestRun(&ray.te, face);
        ASSERT_EQ(hits.size(), 2u);
        EXPECT_EQ(hits[0].t, 0.0);
        // Where it leaves the face to within the point tolerance.
        EXPECT_NEAR(hits[1].t, 0.5, 2e-6);
        EXPECT_GE(hits[0].after, 3);
        EXPECT_GE(hits[1].before, 3);
        EXPECT_EQ(hits[1].after, 0);
    }
    freeOb(face);
}

// A curved face: a line across a cylinder crosses it twice with codes
// that agree with the side of the surface's normal the line runs on; a
// line touching it gives one hit with the tangential codes; the hits lie
// on both. Bad input gives flag 1.
TEST(agTedgeFaceHits, CurvedFaceCrossingAndTouching) {
    AG_SURFACE* cyl = agshapes::revolve(agshapes::line(1, 0, 1, 2), 0, true);
    AG_FACE* face = faceOf(cyl, nullptr);
    {
        const V3 A{-2, 0.5, 1}, B{2, 0.5, 1};
        HitsTestRay ray(A, B);
        const auto hits = hitsTestRun(&ray.te, face);
        ASSERT_EQ(hits.size(), 2u);
        const double x = std::sqrt(0.75);
        EXPECT_NEAR(hits[0].P[0], -x, 1e-9);
        EXPECT_NEAR(hits[1].P[0], x, 1e-9);
        hitsTestOnBoth(hits, &ray.te, face);
        for (const auto& h : hits) {
            double S[3], N[3], Pb[3], Pa[3];
            ag_srf_point_unit_normal(h.uv[0], h.uv[1], cyl, S, N);
            ag_eval_point(h.t - 0.01, ray.te.edge, Pb);
            ag_eval_point(h.t + 0.01, ray.te.edge, Pa);
            double db[3], da[3];
            ag_v_sub(Pb, S, db, 3);
            ag_v_sub(Pa, S, da, 3);
            EXPECT_EQ(h.before, ag_v_dot(db, N, 3) > 0 ? 1 : -1);
            EXPECT_EQ(h.after, ag_v_dot(da, N, 3) > 0 ? 1 : -1);
        }
    }
    {
        const double c = std::sqrt(0.5);
        HitsTestRay ray({c + 2, c - 2, 0.5}, {c - 2, c + 2, 0.5});
        const auto hits = hitsTestRun(&ray.te, face);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(std::abs(hits[0].before), 2);
        EXPECT_EQ(hits[0].before, hits[0].after);
        EXPECT_NEAR(hits[0].P[0], c, 1e-7);
        EXPECT_NEAR(hits[0].P[1], c, 1e-7);
    }
    {
        HitsTestRay ray({-2, 0.5, 1}, {2, 0.5, 1});
        AG_EDGE_HIT* ring = nullptr;
        int flag = 0, st = 0;
        ag_tedge_face_hits(&ray.te, nullptr, 1e-9, &ring, &flag, &st);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(ring, nullptr);
    }
    freeOb(face);
}

// Contact classes of two planar faces: crossing, coincident alike and
// opposed (flipped).
TEST(agTedgeFaceHits, ContactClassOfPlanes) {
    AG_FACE* a = faceOf(planePatch(0, 1, 0, 1), nullptr);
    AG_FACE* b = faceOf(planePatch(0, 2, 0, 2), nullptr);
    const double uv[2] = {0.5, 0.5};
    EXPECT_EQ(ag_face_contact_class(a, uv, b, uv), 2);
    b->flipnorm = 1;
    EXPECT_EQ(ag_face_contact_class(a, uv, b, uv), -2);
    AG_SURFACE* wall = agshapes::bilinear({0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1}, 0);
    AG_FACE* w = faceOf(wall, nullptr);
    EXPECT_EQ(ag_face_contact_class(a, uv, w, uv), 0);
    freeOb(a);
    freeOb(b);
    freeOb(w);
}

// On a closed surface the seam edge is seen from both sides in 3-D; the
// edge whose parameter-plane position lies across the seam (more than 0.2
// of the range away) is ignored, so a point just inside the domain's
// start is classified against the start side's edge.
TEST(agFaceClassify, SeamEdgeSeenFromAcrossIsIgnored) {
    AG_SURFACE* cyl = agshapes::revolve(agshapes::line(1, 0, 1, 2), 0, true);
    ag_srf_set_forms(cyl);
    ASSERT_NE(cyl->formv, 0);
    AG_BOUNDARY* rect = ag_srf_rect_boundary(cyl, 1);
    ASSERT_NE(rect, nullptr);
    AG_FACE* face = faceOf(cyl, rect);
    double d[4];
    ASSERT_EQ(ag_domain(cyl, d), 0);
    AG_TEDGE* side0 = rect->te0;
    AG_TEDGE* side2 = side0->next->next;
    ASSERT_EQ(side2->twin, side0);
    const double range = d[3] - d[1];
    for (int end = 0; end < 2; ++end) {
        SCOPED_TRACE(end);
        const double uv[2] = {0.5 * (d[0] + d[2]),
                              end == 0 ? d[1] + 1e-4 * range : d[3] - 1e-4 * range};
        int cls = 0, flag = -1;
        double dist = 0;
        AG_TEDGE* te = nullptr;
        ag_face_classify_uv(face, uv, 0.1, &cls, nullptr, &te, nullptr, nullptr, &dist, &flag);
        EXPECT_EQ(cls, 1);
        EXPECT_GT(dist, 0.0);
        EXPECT_EQ(te, end == 0 ? side0 : side2);
    }
    freeOb(face);
}

// An edge lying along the face's boundary side: its ends come back on the
// boundary, with the code for running within the face between them (not
// a flicker of in and out along the boundary).
TEST(agTedgeFaceHits, EdgeAlongTheBoundary) {
    AG_FACE* face = hitsTestFace(false);
    HitsTestRay ray({0.2, 0, 0}, {0.7, 0, 0});
    AG_EDGE_HIT* ring = nullptr;
    int fl = -1, st = -1;
    ag_tedge_face_hits(&ray.te, face, 1e-9, &ring, &fl, &st);
    EXPECT_EQ(st, 0);
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ring->next->next, ring);
    AG_EDGE_HIT* last = ring->next;
    EXPECT_EQ(ring->t, 0.0);
    EXPECT_EQ(last->t, 1.0);
    EXPECT_EQ(ring->sides->before, 0);
    EXPECT_GE(ring->sides->after, 3);
    EXPECT_GE(last->sides->before, 3);
    EXPECT_EQ(last->sides->after, 0);
    for (AG_EDGE_HIT* h : {ring, last}) {
        EXPECT_EQ(h->sides->bedge, face->ob->te0); // the bottom side
        EXPECT_LE(std::fabs(h->sides->bdist), 1e-12);
    }
    ag_edge_hit_ring_free(&ring);
    freeOb(face);
}

// Hits that do not cross: their distances from the face's surface decide
// whether the edge stays on one side of it (flag 2) or lies on it (1);
// codes facing a hit on the surface become 3, facing one off it 2 x its
// side.
TEST(agTedgeFaceHits, OneSideOfTheSurface) {
    AG_FACE* face = hitsTestFace(false);
    HitsTestRay ray({0.1, 0.5, 0.2}, {0.9, 0.5, 0.2});
    auto ringAt = [&](std::initializer_list<double> xs, double z) {
        AG_EDGE_HIT* ring = nullptr;
        for (double x : xs) {
            const double P[3] = {x, 0.5, z}, uv[2] = {x, 0.5};
            AG_HIT_SIDE* s = ag_hit_side_new(nullptr, face, uv, AG_HIT_UNSET_INT, AG_HIT_UNSET_INT,
                                             3, 3, AG_HIT_UNSET_TEDGE, AG_HIT_UNSET);
            AG_EDGE_HIT* h =
                ag_edge_hit_new(ring != nullptr ? ring->prev : nullptr, -999, P, nullptr,
                                (x - 0.1) / 0.8, AG_HIT_UNSET, AG_HIT_UNSET, 0, s);
            if (ring == nullptr)
                ring = h;
        }
        return ring;
    };
    {
        AG_EDGE_HIT* ring = ringAt({0.3, 0.6}, 0.2);
        int flag = -1, st = -1;
        ag_edge_hits_one_side(&ring, &ray.te, &flag, &st);
        EXPECT_EQ(flag, 2);
        EXPECT_NEAR(ring->sides->bdist, 0.2, 1e-9);
        EXPECT_EQ(ring->sides->after, 2);
        EXPECT_EQ(ring->next->sides->before, 2);
        ag_edge_hit_ring_free(&ring);
    }
    {
        HitsTestRay flat({0.1, 0.5, 0}, {0.9, 0.5, 0});
        AG_EDGE_HIT* ring = ringAt({0.3, 0.6}, 0.0);
        int flag = -1, st = -1;
        ag_edge_hits_one_side(&ring, &flat.te, &flag, &st);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(ring->sides->after, 3);
        ag_edge_hit_ring_free(&ring);
    }
    {
        // A crossing code somewhere: not asked.
        AG_EDGE_HIT* ring = ringAt({0.3, 0.6}, 0.2);
        ring->sides->before = -1;
        int flag = -1, st = -1;
        ag_edge_hits_one_side(&ring, &ray.te, &flag, &st);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(ring->sides->bdist, AG_HIT_UNSET);
        ag_edge_hit_ring_free(&ring);
    }
    freeOb(face);
}

// An edge collapsed to a cone's apex: a face that does not pass through
// the apex, or has it outside its boundary, gives no hit; one through it
// reports that its crossing with the collapsed side is not computed.
TEST(agTedgeFaceHits, EdgeCollapsedToAPole) {
    AG_SURFACE* cone = agshapes::revolve(agshapes::line(0, 0, 1, 1), 0, true);
    ag_srf_set_forms(cone);
    AG_BOUNDARY* rect = ag_srf_rect_boundary(cone, 1);
    ASSERT_NE(rect, nullptr);
    AG_FACE* coneFace = faceOf(cone, rect);
    AG_TEDGE* pole = nullptr;
    AG_TEDGE* te = rect->te0;
    do {
        if (te->edge == nullptr && te->twin == nullptr)
            pole = te;
        te = te->next;
    } while (te != rect->te0);
    ASSERT_NE(pole, nullptr);
    double apex[3];
    ASSERT_NE(ag_q_te_sing(pole, 0, apex), 0);
    EXPECT_LT(ag_v_len(apex, 3), 1e-12);
    AG_FACE* high =
        faceOf(agshapes::bilinear({-1, -1, 5, 1, -1, 5, -1, 1, 5, 1, 1, 5}, 0), nullptr);
    AG_FACE* beside =
        faceOf(planePatch(-1, 2, -1, 2), hitsTestLoop({{0.5, 0.5}, {1, 0.5}, {1, 1}, {0.5, 1}}, 0));
    AG_FACE* through = faceOf(planePatch(-1, 1, -1, 1), nullptr);
    const struct {
        const char* name;
        AG_FACE* face;
        int flag;
    } rows[] = {{"far from the apex", high, 0},
                {"apex outside the face", beside, 0},
                {"touching the apex only", through, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        AG_EDGE_HIT* ring = nullptr;
        int flag = -1, st = -1;
        ag_tedge_face_hits(pole, r.face, 1e-9, &ring, &flag, &st);
        EXPECT_EQ(ring, nullptr);
        EXPECT_EQ(flag, r.flag);
        EXPECT_EQ(st, 0);
    }
    freeOb(high);
    freeOb(beside);
    freeOb(through);
    freeOb(coneFace);
}
