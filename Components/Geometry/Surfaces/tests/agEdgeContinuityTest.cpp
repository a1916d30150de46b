#include "Components/Geometry/Surfaces/agEdgeContinuity.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"
#include "Components/Geometry/Surfaces/agShellOrient.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

namespace {

// Twice the signed area of the closed polygon, summed in extended
// precision: exact enough for the type of a loop far below the area
// tolerance.
long double twiceArea(const std::vector<Pt>& c) {
    long double sum = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const Pt& a = c[i];
        const Pt& b = c[(i + 1) % c.size()];
        sum += static_cast<long double>(a[0]) * b[1] - static_cast<long double>(b[0]) * a[1];
    }
    return sum;
}

std::vector<Pt> rectangle(double x, double y, double w, double h, bool clockwise) {
    std::vector<Pt> c = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    if (clockwise)
        std::swap(c[1], c[3]);
    return c;
}

} // namespace

// A loop is typed by the way it runs: counter-clockwise outer (0),
// clockwise inner (1). Loops whose area falls below the area tolerance
// (small ones, slivers) are typed too, by the probe line; the reference is
// the sign of the area summed exactly from the corners.
TEST(agEdgeContinuity, ClassifyLoopsOfAnySize) {
    const struct {
        const char* name;
        std::vector<Pt> corners;
    } rows[] = {
        {"unit square", rectangle(0, 0, 1, 1, false)},
        {"unit square reversed", rectangle(0, 0, 1, 1, true)},
        {"small square", rectangle(0.3, 0.4, 5e-6, 5e-6, false)},
        {"small square reversed", rectangle(0.3, 0.4, 5e-6, 5e-6, true)},
        {"lying sliver", rectangle(0.1, 0.2, 0.5, 4e-11, false)},
        {"lying sliver reversed", rectangle(0.1, 0.2, 0.5, 4e-11, true)},
        {"standing sliver", rectangle(0.1, 0.2, 4e-11, 0.5, false)},
        {"standing sliver reversed", rectangle(0.1, 0.2, 4e-11, 0.5, true)},
        {"small triangle", {{0.5, 0.5}, {0.5 + 8e-6, 0.5}, {0.5 + 3e-6, 0.5 + 7e-6}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        AG_BOUNDARY* b = polygonBoundary(r.corners, 0);
        const long double area = twiceArea(r.corners);
        ASSERT_NE(area, 0.0L);
        EXPECT_EQ(ag_boundary_classify(b), area > 0 ? 0 : 1);
        freeOb(b);
    }
    EXPECT_EQ(ag_boundary_classify(nullptr), -1);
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

// Two halves of a cylinder cut along a ruling meet tangent-continuously.
TEST(agEdgeContinuity, CylinderHalvesAreSmooth) {
    AG_SURFACE* cylA = agshapes::revolve(agshapes::line(1, 0, 1, 2), 0, true);
    AG_SURFACE* cylB = agshapes::revolve(agshapes::line(1, 0, 1, 2), 0, true);
    double d[4];
    ASSERT_EQ(ag_domain(cylA, d), 0);
    const double vm = 0.5 * (d[1] + d[3]);
    const double a0[2] = {d[0], vm}, a1[2] = {d[2], vm};
    double E0[3], E1[3];
    ag_srf_point(a0[0], a0[1], cylA, E0);
    ag_srf_point(a1[0], a1[1], cylA, E1);
    AG_FACE* A = oneEdgeFace(cylA, a0, a1, E0, E1);
    AG_FACE* B = oneEdgeFace(cylB, a1, a0, nullptr, nullptr);
    AG_TEDGE* e = A->ob->te0;
    AG_TEDGE* t = B->ob->te0;
    // B's pedge runs against the shared 3-D edge.
    t->revedge = 1;
    auto* pc = static_cast<AG_CURVE*>(t->pedge);
    t->pedge = ag_curve_line_on(-1, 0, a1, a0, 2);
    ag_curve_free(&pc);
    e->twin = t;
    t->twin = e;
    int err = -1;
    EXPECT_EQ(ag_tedge_gcon_compute(e, &err), 1);
    EXPECT_EQ(t->gcon, 1);
    e->twin = t->twin = nullptr;
    freeOb(A);
    freeOb(B);
}

// Normal curvatures across a ruling: a cylinder against a plane bends
// away one way, the swapped pair the other; two planes are alike.
TEST(agEdgeContinuity, PairSideClassify) {
    AG_SURFACE* cyl = agshapes::revolve(agshapes::line(1, 0, 1, 2), 0, true);
    double d[4];
    ASSERT_EQ(ag_domain(cyl, d), 0);
    const double uvC[2] = {0.5 * (d[0] + d[2]), d[1] + 0.3 * (d[3] - d[1])};
    const double uvP[2] = {0.5, 0.5};
    double Su[3], Sv[3], P[3];
    ag_srf_point_deriv(uvC[0], uvC[1], cyl, P, Su, Sv);
    double T[3], W[3];
    const double len = std::sqrt(ag_v_dot(Su, Su, 3)), wl = std::sqrt(ag_v_dot(Sv, Sv, 3));
    for (int k = 0; k < 3; ++k) {
        T[k] = Su[k] / len; // along the ruling
        W[k] = Sv[k] / wl;
    }
    // The cylinder's tangent plane there, (u, v) = (0.5, 0.5) at P.
    agalgtest::Flat f;
    f.mu = f.mv = 1;
    f.nu = f.nv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 3; ++k)
                f.P.push_back(P[k] + (i - 0.5) * T[k] + (j - 0.5) * W[k]);
    AG_SURFACE* plane = agalgtest::build(f);
    int code = 0, code2 = 0, failed = -1;
    ag_srf_pair_side_classify(T, 1, 1, uvC, cyl, 1, uvP, plane, &code, &code2, &failed);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(std::abs(code), 2);
    EXPECT_EQ(code2, code);
    int swapped = 0;
    ag_srf_pair_side_classify(T, 1, 1, uvP, plane, 1, uvC, cyl, &swapped, &code2, &failed);
    EXPECT_EQ(swapped, -code);
    const double* X = T;
    ag_srf_pair_side_classify(X, 1, 1, uvP, plane, 1, uvP, plane, &code, &code2, &failed);
    EXPECT_EQ(code, 3);
    ag_srf_pair_side_classify(X, 0, 1, uvP, plane, 1, uvP, plane, &code, &code2, &failed);
    EXPECT_EQ(code, -3);
    agalgtest::freeSrf(cyl);
    agalgtest::freeSrf(plane);
}
