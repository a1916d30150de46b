#include "Components/Geometry/Projection/agTedgeClosest.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace agtrimtest;

namespace {

// A tedge holding an exact straight 3-D edge from A to B over [0, 1].
AG_TEDGE* lineEdge(const double* A, const double* B) {
    return ag_tedge_new(nullptr, nullptr, nullptr, ag_curve_line_on(0, 1, A, B, 3), 0.0, 0, -1, 1,
                        nullptr, 0, nullptr);
}

void freeTe(AG_TEDGE* te) {
    void* x = te;
    ag_ring_free_all(&x);
}

} // namespace

// Two crossing edges meet at their closest points; a point is projected
// onto an edge inside and beyond its end.
TEST(agTedgeClosest, EdgeEdgeAndPointEdge) {
    const double A[3] = {0, 0, 0}, B[3] = {2, 2, 0}, C[3] = {0, 2, 0}, D[3] = {2, 0, 0};
    AG_TEDGE* p = lineEdge(A, B);
    AG_TEDGE* q = lineEdge(C, D);
    double t = 0.2, s = 0.7, onP[3], onQ[3];
    int status = 0;
    ag_tedge_tedge_closest(p, q, &t, &s, onP, onQ, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(t, 0.5, 1e-12);
    EXPECT_NEAR(s, 0.5, 1e-12);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(onP[k], onQ[k], 1e-12);
    const struct {
        double X[3];
        double t;
    } rows[] = {{{1, 1, 1}, 0.5}, {{3, 3, 0}, 1.0}, {{-1, -2, 0.5}, 0.0}, {{0.2, 0.6, -2}, 0.2}};
    for (const auto& r : rows) {
        double tt = 0.5, P[3];
        EXPECT_EQ(ag_tedge_point_newton(r.X, p, 20, 0, 1, &tt, P, &status), 1) << r.t;
        EXPECT_NEAR(tt, r.t, 1e-12);
        EXPECT_NEAR(P[0], 2 * r.t, 1e-12);
    }
    freeTe(p);
    freeTe(q);
}

// An edge crossing a plane meets it inside; an edge whose closest approach
// ends on the patch's side u = 1 converges on that side (-1); an edge
// lying in the tangent plane of z = u^2 + v^2 - 1/2 touches it at (1/2, 1/2).
TEST(agTedgeClosest, EdgeAndSurface) {
    AG_SURFACE* plane = planePatch(0, 1, 0, 1);
    const double dom[2] = {0, 1};
    const double A[3] = {0.2, 0.3, -1}, B[3] = {0.6, 0.7, 1};
    AG_TEDGE* cross = lineEdge(A, B);
    double t = 0.2, u = 0.5, v = 0.5, E[3], S[3];
    int status = 0;
    EXPECT_EQ(ag_tedge_srf_closest(cross, plane, 20, dom, dom, dom, &t, &u, &v, E, S, &status), 1);
    EXPECT_NEAR(t, 0.5, 1e-10);
    EXPECT_NEAR(u, 0.4, 1e-10);
    EXPECT_NEAR(v, 0.5, 1e-10);
    freeTe(cross);
    // An edge ending on the patch's side u = 1.
    const double C[3] = {0.5, 0.5, 1}, D[3] = {1, 0.5, 0};
    AG_TEDGE* out = lineEdge(C, D);
    t = 0.5;
    u = v = 0.5;
    EXPECT_EQ(ag_tedge_srf_closest(out, plane, 30, dom, dom, dom, &t, &u, &v, E, S, &status), -1);
    EXPECT_NEAR(t, 1.0, 1e-10);
    EXPECT_EQ(u, 1.0);
    EXPECT_NEAR(v, 0.5, 1e-10);
    EXPECT_NEAR(S[0], 1.0, 1e-10);
    EXPECT_NEAR(E[2], 0.0, 1e-10);
    freeTe(out);

    agalgtest::Flat f;
    f.mu = f.mv = 2;
    f.nu = f.nv = 1;
    f.U = {0, 0, 1, 1};
    f.V = {0, 0, 1, 1};
    const double b[3] = {0, 0, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            f.P.insert(f.P.end(), {i / 2.0, j / 2.0, b[i] + b[j] - 0.5});
    AG_SURFACE* bowl = agalgtest::build(f);
    const double F[3] = {0.2, 0.8, 0}, G[3] = {0.8, 0.2, 0};
    AG_TEDGE* touch = lineEdge(F, G);
    t = 0.6;
    u = 0.55;
    v = 0.45;
    EXPECT_EQ(ag_tedge_srf_tangency(touch, bowl, 30, dom, dom, dom, &t, &u, &v, E, S, &status), 1);
    EXPECT_NEAR(t, 0.5, 1e-8);
    EXPECT_NEAR(u, 0.5, 1e-8);
    EXPECT_NEAR(v, 0.5, 1e-8);
    freeTe(touch);
    freeOb(bowl);
    freeOb(plane);
}

// The foot of a point on an edge's pedge image: found through the
// neighbouring span of the curve; a start already at the foot stays.
TEST(agTedgeClosest, PedgeFootThroughNeighbouringSpan) {
    AG_SURFACE* S = planePatch(0, 2, 0, 2);
    const double A[2] = {0, 0}, B[2] = {1, 0}, C[2] = {1, 1};
    AG_CURVE* pc = ag_curve_from_spline(ag_spline_line_on(0, 1, A, B, 2));
    ag_curve_append_spline(pc, ag_spline_line_on(1, 2, B, C, 2));
    AG_BOUNDARY* bd = polygonBoundary({{0, 0}, {1, 0}, {1, 1}}, 0);
    AG_FACE* face = faceOf(S, bd);
    AG_TEDGE* te = bd->te0;
    freeOb(te->pedge);
    te->pedge = pc;
    const double X[3] = {1.2, 0.5, 0};
    double t = 0.9, P[3];
    EXPECT_EQ(ag_tedge_pedge_foot(X, te, &t, P, 1), 1);
    EXPECT_NEAR(t, 1.5, 1e-9);
    EXPECT_NEAR(P[0], 1.0, 1e-9);
    EXPECT_NEAR(P[1], 0.5, 1e-9);
    const double Y[3] = {0.5, 0.3, 0};
    t = 0.5;
    EXPECT_EQ(ag_tedge_pedge_foot(Y, te, &t, P, 1), 1);
    EXPECT_EQ(t, 0.5);
    freeOb(face);
}
