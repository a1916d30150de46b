// The kernel's face operations that reach the trimming code through the
// service table (a face from a whole surface, trimmed iso-parameter curves
// of a face, the nesting tree of boundary loops), run here on the real
// entries rather than on the kernel tests' stand-ins.
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agFaceFromCurves.h"
#include "Components/Geometry/Kernel/agLoops.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/agUvParity.h"
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <gtest/gtest.h>

#include <vector>

using namespace agtrimtest;

// A face over a whole surface gets the natural rectangle as its boundary.
TEST(agKernelFaces, FaceFromWholeSurfaceIsUntrimmed) {
    AG_SURFACE* srf = planePatch(0, 3, 1, 2);
    AG_FACE* face = ag_face_from_srf(srf);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->ob, nullptr);
    EXPECT_EQ(face->ob->btype, 0);
    EXPECT_EQ(ag_face_is_untrimmed(face), 1);
    int sides = 0;
    AG_TEDGE* te = face->ob->te0;
    do {
        EXPECT_EQ(ag_tedge_iso_side(te, srf), sides);
        ++sides;
        te = te->next;
    } while (te != face->ob->te0);
    EXPECT_EQ(sides, 4);
    freeOb(face);
}

// Trimmed iso curves of a U-shaped face: v = 6 runs inside on [1, 4] and
// [6, 9]; u = 5 meets the notch and is inside on [1, 4] only.
TEST(agKernelFaces, IsoCurvesOfATrimmedFace) {
    AG_SURFACE* S = planePatch(0, 10, 0, 10);
    AG_FACE* f = faceOf(
        S, polygonBoundary({{1, 1}, {9, 1}, {9, 9}, {6, 9}, {6, 4}, {4, 4}, {4, 9}, {1, 9}}, 0));
    int status = 0;
    AG_CURVE* iso = ag_face_iso_curve(6, S, f, 1, &status);
    ASSERT_NE(iso, nullptr);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(iso->nbs, 2);
    double P[3], Q[3];
    ag_eval_point(*iso->bs0->node0->t, iso->bs0, P);
    ag_eval_point(*iso->bs0->noden->t, iso->bs0, Q);
    EXPECT_NEAR(P[0], 1, 1e-12);
    EXPECT_NEAR(Q[0], 4, 1e-12);
    EXPECT_NEAR(Q[1], 6, 1e-12);
    AG_SPLINE* second = iso->bs0->next;
    ag_eval_point(*second->node0->t, second, P);
    ag_eval_point(*second->noden->t, second, Q);
    EXPECT_NEAR(P[0], 6, 1e-12);
    EXPECT_NEAR(Q[0], 9, 1e-12);
    freeOb(iso);
    iso = ag_face_iso_curve(5, S, f, 0, &status);
    ASSERT_NE(iso, nullptr);
    EXPECT_EQ(iso->nbs, 1);
    double d[2];
    ag_curve_domain(iso, d);
    EXPECT_NEAR(d[0], 1, 1e-12);
    EXPECT_NEAR(d[1], 4, 1e-12);
    freeOb(iso);
    EXPECT_EQ(ag_face_iso_curve(0.5, S, f, 0, &status), nullptr);
    freeOb(f);
}

// The nesting tree of loops, whatever the insertion order: an island in a
// hole in an outer loop, and a second outer loop beside it.
TEST(agKernelFaces, LoopNestingTree) {
    const std::vector<std::vector<Pt>> loops = {
        {{4, 4}, {6, 4}, {6, 6}, {4, 6}},     // island
        {{12, 0}, {14, 0}, {14, 2}, {12, 2}}, // second outer
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, // outer
        {{2, 2}, {2, 8}, {8, 8}, {8, 2}},     // hole
    };
    const int btype[] = {0, 0, 0, 1};
    std::vector<AG_BOUNDARY*> bs;
    std::vector<AG_LOOP_NODE*> nodes;
    AG_LOOP_NODE* root = ag_loop_node_new(nullptr, nullptr, 0, nullptr, nullptr);
    int status = 0;
    for (size_t i = 0; i < loops.size(); ++i) {
        bs.push_back(polygonBoundary(loops[i], btype[i]));
        nodes.push_back(ag_loop_node_new(nullptr, nullptr, btype[i] == 0, bs.back(), nullptr));
        ag_loop_tree_insert(nodes.back(), root, &status);
        ASSERT_EQ(status, 0);
    }
    auto kids = [](AG_LOOP_NODE* n) {
        std::vector<AG_BOUNDARY*> out;
        AG_LOOP_NODE* c = n->children;
        if (c != nullptr)
            do {
                out.push_back(c->boundary);
                c = c->next;
            } while (c != n->children);
        return out;
    };
    std::vector<AG_BOUNDARY*> top = kids(root);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_TRUE((top[0] == bs[1] && top[1] == bs[2]) || (top[0] == bs[2] && top[1] == bs[1]));
    EXPECT_EQ(kids(nodes[2]), std::vector<AG_BOUNDARY*>{bs[3]});
    EXPECT_EQ(kids(nodes[3]), std::vector<AG_BOUNDARY*>{bs[0]});
    EXPECT_TRUE(kids(nodes[1]).empty());
    for (AG_LOOP_NODE* n : nodes)
        ag_dealloc(&n, sizeof(AG_LOOP_NODE));
    ag_dealloc(&root, sizeof(AG_LOOP_NODE));
    for (AG_BOUNDARY* b : bs)
        freeOb(b);
}

// Outer and inner boundaries go in by their orientation through the real
// orientation entry: a counter-clockwise outer loop and a clockwise hole
// are taken; the opposite turns are refused with 2.
TEST(agKernelFaces, SetOuterAndAddInnerByOrientation) {
    AG_FACE* f = ag_face_from_srf(planePatch(0, 10, 0, 10));
    ASSERT_NE(f, nullptr);
    AG_BOUNDARY* cw = polygonBoundary({{1, 1}, {1, 9}, {9, 9}, {9, 1}}, 0);
    AG_BOUNDARY* before = f->ob;
    EXPECT_EQ(ag_face_set_outer_boundary(f, cw), 2);
    EXPECT_EQ(f->ob, before);
    freeOb(cw);
    AG_BOUNDARY* ccw = polygonBoundary({{1, 1}, {9, 1}, {9, 9}, {1, 9}}, 0);
    EXPECT_EQ(ag_face_set_outer_boundary(f, ccw), 0);
    EXPECT_EQ(f->ob, ccw);
    AG_BOUNDARY* hole = polygonBoundary({{3, 3}, {3, 4}, {4, 4}, {4, 3}}, 1);
    EXPECT_EQ(ag_face_add_inner_boundary(f, hole), 0);
    EXPECT_EQ(f->ob->next, hole);
    AG_BOUNDARY* wrong = polygonBoundary({{5, 5}, {6, 5}, {6, 6}, {5, 6}}, 1);
    EXPECT_EQ(ag_face_add_inner_boundary(f, wrong), 2);
    wrong->owner = nullptr; // a refused boundary stays the caller's
    freeOb(wrong);
    int tang = 0;
    EXPECT_EQ(ag_boundary_uv_parity(3.5, 3.5, hole->te0, 0, &tang), 0);
    freeOb(f);
}
