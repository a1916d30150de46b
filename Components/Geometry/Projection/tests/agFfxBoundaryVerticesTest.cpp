#include "Components/Geometry/Projection/agFfxBoundaryVertices.h"

#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/agEdgeHits.h"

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
