/*
 * Builds small planar faces from closed (u, v) polylines and checks ring counting, loop reversal
 * and the healing of slits on them. The builder links one line edge per polyline side into a ring,
 * pairs chosen edges as twins and hangs the loop on a face. The tests then run a ring operation
 * and read the result back as the start points of the edges, so expectations are plain vertices in
 * loop order.
 */
#include "Components/Geometry/IntersectionCurves/agFaceRings.h"
#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Objects/agBoundary.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace {

using FrTestPt = std::array<double, 2>;

// A face on the plane over [0, 4] x [0, 2] whose outer loop is the given
// polyline (closed); edges listed in pairs of indices become twins.
AG_FACE* frTestFace(const std::vector<FrTestPt>& pts,
                    const std::vector<std::pair<int, int>>& twins) {
    AG_SURFACE* srf = agffxtest::plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 4, 2});
    std::vector<AG_TEDGE*> edges;
    for (size_t i = 0; i < pts.size(); ++i) {
        const FrTestPt& a = pts[i];
        const FrTestPt& b = pts[(i + 1) % pts.size()];
        AG_CURVE* pc = ag_curve_line_on(0, 1, a.data(), b.data(), 2);
        edges.push_back(
            ag_tedge_new(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, pc, 1e-6, nullptr));
    }
    // The edges are created unlinked, so the ring is closed here. Adding size - 1 instead of
    // subtracting 1 keeps the unsigned index from wrapping: with 4 edges, edge 0 gets prev (0 + 3)
    // % 4 = 3.
    for (size_t i = 0; i < edges.size(); ++i) {
        edges[i]->next = edges[(i + 1) % edges.size()];
        edges[i]->prev = edges[(i + edges.size() - 1) % edges.size()];
    }
    // Twins must refer to each other, and both carry gcon -2. The listed pair should run along the
    // same segment in opposite directions, like (2, 0) to (2, 1) and back.
    for (auto [i, j] : twins) {
        edges[static_cast<size_t>(i)]->twin = edges[static_cast<size_t>(j)];
        edges[static_cast<size_t>(j)]->twin = edges[static_cast<size_t>(i)];
        edges[static_cast<size_t>(i)]->gcon = edges[static_cast<size_t>(j)]->gcon = -2;
    }
    AG_BOUNDARY* b = ag_boundary_new(nullptr, nullptr, nullptr, 0, edges[0]);
    // The boundary is built from its first edge, so the owner links can be set only once it
    // exists.
    for (AG_TEDGE* te : edges)
        te->owner = b;
    AG_FACE* f = ag_face_new(nullptr, nullptr, nullptr, srf, 0, 0, b);
    return f;
}

FrTestPt frTestStart(AG_TEDGE* te) {
    FrTestPt p{};
    ag_curve_end_point(static_cast<AG_CURVE*>(te->pedge), 0, p.data());
    return p;
}

// Start points in next order from te0. The cap of 50 ends the walk on a ring that never returns to
// te0, so a badly linked loop gives a wrong size instead of a hang.
std::vector<FrTestPt> frTestLoop(AG_BOUNDARY* b) {
    std::vector<FrTestPt> out;
    AG_TEDGE* te = b->te0;
    do {
        out.push_back(frTestStart(te));
        te = te->next;
    } while (te != b->te0 && out.size() < 50);
    return out;
}

} // namespace

TEST(FaceRings, RingCounts) {
    AG_FACE* f = frTestFace({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {});
    EXPECT_EQ(ag_ring_count(f->ob->te0), 4);
    EXPECT_EQ(ag_ring_count(f->ob), 1);
    // A face linked to itself and a face with null links both count as a ring of one.
    f->next = f->prev = f;
    EXPECT_EQ(ag_ring_count(f), 1);
    f->next = f->prev = nullptr;
    EXPECT_EQ(ag_ring_count(f), 1);
    EXPECT_EQ(ag_ring_count(nullptr), 0);
    ag_free(&f);
}

// The corners run counter-clockwise, orientation 1. Each reversal must flip btype along with the
// orientation.
TEST(FaceRings, ReversingALoopTwiceRestoresIt) {
    AG_FACE* f = frTestFace({{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {});
    const std::vector<FrTestPt> before = frTestLoop(f->ob);
    EXPECT_EQ(ag_boundary_orientation(f->ob), 1);
    ASSERT_EQ(ag_boundary_reverse(f->ob), 0);
    EXPECT_EQ(f->ob->btype, 1);
    EXPECT_EQ(ag_boundary_orientation(f->ob), -1);
    ASSERT_EQ(ag_boundary_reverse(f->ob), 0);
    EXPECT_EQ(f->ob->btype, 0);
    EXPECT_EQ(ag_boundary_orientation(f->ob), 1);
    std::vector<FrTestPt> after = frTestLoop(f->ob);
    ASSERT_EQ(after.size(), before.size());
    // The same cycle of vertices, possibly from another first edge.
    size_t shift = 0;
    // If the loop now starts at (4, 0), the old first corner (0, 0) is found at shift 3. Corners
    // are compared exactly, so reversal may not disturb the coordinates.
    while (shift < after.size() && after[shift] != before[0])
        ++shift;
    ASSERT_LT(shift, after.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[(i + shift) % after.size()], before[i]);
    ag_free(&f);
}

TEST(FaceRings, HealingRemovesSlitPairs) {
    {
        SCOPED_TRACE("a slit from the bottom side");
        // Bottom to (2, 0), up the slit to (2, 1) and back, then on.
        AG_FACE* f = frTestFace({{0, 0}, {2, 0}, {2, 1}, {2, 0}, {4, 0}, {4, 2}, {0, 2}}, {{1, 2}});
        // Seven edges less the twin pair leave five. The foot (2, 0) stays as a vertex between two
        // collinear edges; only the tip (2, 1) goes.
        ASSERT_EQ(ag_face_ring_heal(f), 0);
        std::vector<FrTestPt> loop = frTestLoop(f->ob);
        ASSERT_EQ(loop.size(), 5u);
        for (const FrTestPt& p : loop)
            EXPECT_FALSE(p[0] == 2 && p[1] == 1);
        EXPECT_EQ(f->ob->btype, 0);
        EXPECT_EQ(ag_ring_count(f->ob), 1);
        ag_free(&f);
    }
    {
        SCOPED_TRACE("a keyhole: the slit joins a hole to the outer loop");
        // Edge 4 runs from (0, 1) to (1, 1) and edge 10 back. Between them, edges 5 to 9 go
        // clockwise round the hole; edges 0 to 3 and 11 form the outer loop.
        AG_FACE* f = frTestFace({{0, 0},
                                 {4, 0},
                                 {4, 2},
                                 {0, 2},
                                 {0, 1},
                                 {1, 1},
                                 {1, 1.5},
                                 {3, 1.5},
                                 {3, 0.5},
                                 {1, 0.5},
                                 {1, 1},
                                 {0, 1}},
                                {{4, 10}});
        ASSERT_EQ(ag_face_ring_heal(f), 0);
        ASSERT_EQ(ag_ring_count(f->ob), 2);
        AG_BOUNDARY* outer = f->ob;
        AG_BOUNDARY* hole = f->ob->next;
        EXPECT_EQ(outer->btype, 0);
        EXPECT_EQ(hole->btype, 1);
        EXPECT_EQ(ag_boundary_orientation(outer), 1);
        EXPECT_EQ(ag_boundary_orientation(hole), -1);
        EXPECT_EQ(ag_ring_count(hole->te0), 5);
        // The hole's edges belonged to the outer loop before, so their owner has to move to the
        // new boundary.
        EXPECT_EQ(hole->te0->owner, hole);
        ag_free(&f);
    }
}
