#include "Components/Geometry/Projection/agFfxBoundaryVertices.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/agEdgeHits.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Projection/tests/agUvImageTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(FfxBoundaryVertices, HitsAtOnePointShareOneIdAndRecordsOnePoint) {
    // Two boundary edges meeting at a corner of face A, each with a hit at
    // the corner (a hair apart), and a hit elsewhere.
    const double corner[3] = {1, 0, 0};
    const double near[3] = {1 + 0.3 * ag_tol_point, 0, 0.2 * ag_tol_point};
    const double far[3] = {0.5, 0, 0};
    AG_EDGE_HIT* h1 = ag_edge_hit_new(nullptr, 0, corner, nullptr, 1.0, 0, 0, 0, nullptr);
    AG_EDGE_HIT* h2 = ag_edge_hit_new(nullptr, 0, near, nullptr, 0.0, 0, 0, 0, nullptr);
    AG_EDGE_HIT* h3 = ag_edge_hit_new(h2, 0, far, nullptr, 0.5, 0, 0, 0, nullptr);
    int key1 = 0, key2 = 0;
    AG_HIT_GROUP* g1 = ag_hit_group_new(nullptr, &key1, h1);
    ag_hit_group_new(g1, &key2, h2);
    AG_HIT_GROUPS* holder = ag_hit_groups_new(g1);
    int counter = 4;
    const int id = ag_ffx_vid_search(h1, nullptr, &counter);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(h1->level, 5);
    EXPECT_EQ(ag_ffx_hits_assign_vid(holder, id, h1->P), 1);
    EXPECT_EQ(h2->level, 5);
    EXPECT_EQ(h3->level, 0);
    // A second search at the same vertex keeps the id.
    EXPECT_EQ(ag_ffx_vid_search(h2, h1, &counter), 5);
    EXPECT_EQ(counter, 5);
    EXPECT_EQ(ag_ffx_vid_search(h3, nullptr, &counter), 6);

    // Records of vertex 5 on two face pairs, and one of vertex 6.
    int fa = 0, fb = 0, fc = 0;
    auto* A = reinterpret_cast<AG_FACE*>(&fa);
    auto* B = reinterpret_cast<AG_FACE*>(&fb);
    auto* C = reinterpret_cast<AG_FACE*>(&fc);
    AG_FFX_VERTEX_GROUP* groups = nullptr;
    AG_FFX_VERTEX r{};
    r.vid0 = r.vid1 = 5;
    for (int k = 0; k < 3; ++k)
        r.pt[k] = h1->P[k];
    r.end = 2;
    ASSERT_EQ(ag_ffx_group_add(&groups, A, B, ag_ffx_vertex_new(&r)), 1);
    for (int k = 0; k < 3; ++k)
        r.pt[k] = h2->P[k];
    r.end = -2;
    ASSERT_EQ(ag_ffx_group_add(&groups, A, C, ag_ffx_vertex_new(&r)), 1);
    AG_FFX_VERTEX other{};
    other.vid0 = other.vid1 = 6;
    for (int k = 0; k < 3; ++k)
        other.pt[k] = h3->P[k];
    ASSERT_EQ(ag_ffx_group_add(&groups, A, B, ag_ffx_vertex_new(&other)), 1);
    ASSERT_NE(groups->next, groups);
    EXPECT_EQ(groups->next->next, groups);
    ag_ffx_vertex_average(groups);
    AG_FFX_VERTEX* v1 = groups->vertices;
    AG_FFX_VERTEX* v2 = groups->next->vertices;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(v1->pt[k], v2->pt[k]);
        EXPECT_NEAR(v1->pt[k], corner[k], ag_tol_point);
        EXPECT_NEAR(v1->pt[k], near[k], ag_tol_point);
        EXPECT_EQ(v1->next->pt[k], far[k]);
    }
    ag_ffx_groups_free(&groups);
    EXPECT_EQ(groups, nullptr);
    ag_hit_groups_free(&holder);
}

namespace {

// Distance from P to the closest point of S.
double boundaryVerticesTestDistance(AG_SURFACE* S, const double* P) {
    double uv[2] = {0, 0}, Q[3];
    int err = 0;
    if (ag_srf_closest_uv(S, P, uv, &err) != 1)
        return HUGE_VAL;
    ag_srf_point(uv[0], uv[1], S, Q);
    return std::sqrt((P[0] - Q[0]) * (P[0] - Q[0]) + (P[1] - Q[1]) * (P[1] - Q[1]) +
                     (P[2] - Q[2]) * (P[2] - Q[2]));
}

} // namespace

TEST(FfxBoundaryVertices, AveragedVertexStaysOnEveryFaceOfItsRecords) {
    // A unit sphere A, the plane z = 0 (B) and the plane x = y (C) meet at
    // V = (s, s, 0). The records of V for the pairs (A, B) and (A, C) were
    // found a little apart, each along its own intersection curve (on the
    // equator and on the meridian), each more than the point tolerance off
    // the third face. Their mean must lie within the point tolerance of all
    // three faces; a record of another vertex keeps its point.
    agalgtest::AllocCounter counter;
    const long start = counter.live();
    const double s = std::sqrt(0.5), d = 1.5 * ag_tol_point;
    AG_FACE* A = ag_face_new(nullptr, nullptr, nullptr, aguvimg::sphere(), 0, 0, nullptr);
    AG_FACE* B = ag_face_new(nullptr, nullptr, nullptr, aguvimg::plane(), 0, 0, nullptr);
    AG_FACE* C = ag_face_new(nullptr, nullptr, nullptr,
                             agshapes::bilinear({0, 0, -1, 2, 2, -1, 0, 0, 1, 2, 2, 1}, 1), 0, 0,
                             nullptr);
    struct Rec {
        AG_FACE* other;
        int id;
        double pt[3];
    };
    const Rec recs[] = {
        {B, 7, {s - s * d, s + s * d, 0}}, // along the equator
        {C, 7, {s, s, d}},                 // along the meridian
        {B, 3, {1, 0, 0}},                 // another vertex, on the equator
    };
    AG_FFX_VERTEX_GROUP* groups = nullptr;
    for (const Rec& r : recs) {
        AG_FFX_VERTEX v{};
        v.vid0 = v.vid1 = r.id;
        for (int k = 0; k < 3; ++k)
            v.pt[k] = r.pt[k];
        ASSERT_EQ(ag_ffx_group_add(&groups, A, r.other, ag_ffx_vertex_new(&v)), 1);
    }
    // Before averaging each record is off the third face.
    EXPECT_GT(boundaryVerticesTestDistance(static_cast<AG_SURFACE*>(B->srf), recs[1].pt),
              ag_tol_point);
    EXPECT_GT(boundaryVerticesTestDistance(static_cast<AG_SURFACE*>(C->srf), recs[0].pt),
              ag_tol_point);
    ag_ffx_vertex_average(groups);
    int seen = 0;
    for (AG_FFX_VERTEX_GROUP* g = groups; g != nullptr && (seen == 0 || g != groups); g = g->next) {
        AG_FFX_VERTEX* v = g->vertices;
        do {
            ++seen;
            for (AG_FACE* f : {g->faceA, g->faceB}) {
                const double dist =
                    boundaryVerticesTestDistance(static_cast<AG_SURFACE*>(f->srf), v->pt);
                EXPECT_LE(dist, ag_tol_point) << "vertex " << v->vid0;
            }
            if (v->vid0 == 3) {
                EXPECT_EQ(v->pt[0], 1.0);
                EXPECT_EQ(v->pt[1], 0.0);
            } else {
                // Every record of V carries the one mean point, on all three.
                EXPECT_NEAR(v->pt[2], 0.5 * d, 1e-15);
                for (AG_FACE* f : {A, B, C})
                    EXPECT_LE(
                        boundaryVerticesTestDistance(static_cast<AG_SURFACE*>(f->srf), v->pt),
                        ag_tol_point);
            }
            v = v->next;
        } while (v != g->vertices && seen < 10);
    }
    EXPECT_EQ(seen, 3);
    ag_ffx_groups_free(&groups);
    for (AG_FACE* f : {A, B, C})
        ag_free(&f);
    EXPECT_EQ(counter.live(), start);
}
