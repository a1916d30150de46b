#include "Components/Geometry/Surfaces/agEdgeContinuity.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

using namespace agtrimtest;

namespace {

// A face over srf whose one tedge runs from pedge point a to b with the
// 3-D edge from A to B (own edge when given).
AG_FACE* oneEdgeFace(AG_SURFACE* srf, const double* a, const double* b, const double* A,
                     const double* B) {
    AG_TEDGE* te = ag_tedge_new(nullptr, nullptr, nullptr,
                                A != nullptr ? ag_curve_line_on(0, 1, A, B, 3) : nullptr, 0, 0, -1,
                                1, ag_curve_line_on(0, 1, a, b, 2), 0, nullptr);
    return faceOf(srf, ag_boundary_new(nullptr, nullptr, nullptr, 0, te));
}

} // namespace

// A square loop runs counter-clockwise (0), reversed clockwise (1); the
// kernel's entry answers the same; no loop gives -2.
TEST(agEdgeContinuity, OrientationOfLoops) {
    const struct {
        const char* name;
        std::vector<Pt> corners;
        int want;
    } rows[] = {
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0},
        {"square reversed", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 1},
        {"wide", {{0, 0}, {4, 0}, {4, 1}, {0, 1}}, 0},
        {"wide reversed", {{0, 0}, {0, 1}, {4, 1}, {4, 0}}, 1},
        {"triangle", {{0, 0}, {1, 0}, {0.65717610598, 1}}, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        AG_BOUNDARY* b = polygonBoundary(r.corners, 0);
        int err = -1;
        EXPECT_EQ(ag_boundary_orientation_probe(b, &err), r.want);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(ag_services.boundary_orientation(b), r.want);
        freeOb(b);
    }
    EXPECT_EQ(ag_boundary_orientation_probe(nullptr, nullptr), -2);
}

// Continuity across an edge: a cube edge (perpendicular planes) is a
// crease, two coplanar patches meet smoothly; without a twin nothing is
// computed; a stored class is kept.
TEST(agEdgeContinuity, CreaseAndSmoothEdges) {
    const double E0[3] = {1, 0, 0}, E1[3] = {1, 1, 0};
    const double a0[2] = {1, 0}, a1[2] = {1, 1};
    AG_FACE* floor = oneEdgeFace(planePatch(0, 1, 0, 1), a0, a1, E0, E1);
    agalgtest::Flat f;
    f.mu = f.mv = 1;
    f.nu = f.nv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    f.P = {1, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1}; // S(u, v) = (1, u, v)
    const double b0[2] = {0, 0}, b1[2] = {1, 0};
    AG_FACE* wall = oneEdgeFace(agalgtest::build(f), b0, b1, nullptr, nullptr);
    const double c0[2] = {1, 0}, c1[2] = {1, 1};
    AG_FACE* next = oneEdgeFace(planePatch(1, 2, 0, 1), c0, c1, nullptr, nullptr);
    AG_TEDGE* e = floor->ob->te0;
    AG_TEDGE* w = wall->ob->te0;
    AG_TEDGE* n = next->ob->te0;
    int err = -1;
    EXPECT_EQ(ag_tedge_gcon(e, &err), -1); // no twin
    e->twin = w;
    w->twin = e;
    EXPECT_EQ(ag_tedge_gcon_compute(e, &err), 0);
    EXPECT_EQ(w->gcon, 0);
    e->twin = n;
    n->twin = e;
    w->twin = nullptr;
    e->gcon = -1;
    EXPECT_EQ(ag_services.tedge_gcon(e, &err), 1);
    EXPECT_EQ(n->gcon, 1);
    e->gcon = -2;
    EXPECT_EQ(ag_tedge_gcon(e, &err), -2);
    e->twin = n->twin = nullptr;
    freeOb(floor);
    freeOb(wall);
    freeOb(next);
}
