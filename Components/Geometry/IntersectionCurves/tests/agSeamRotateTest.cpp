#include "Components/Geometry/IntersectionCurves/agSeamRotate.h"
#include "Components/Geometry/IntersectionCurves/agSrfConstruct.h"
#include "Components/Geometry/IntersectionCurves/agSrfRevolve.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The angle about the z axis of the cylinder's seam (side u = u0 or v =
// v0, whichever is closed).
double seamRotateAngle(AG_SURFACE* s) {
    double u[2], v[2], S[3];
    ag_srf_domain(s, u, v);
    if (s->formu != 0)
        ag_srf_point(u[0], 0.5 * (v[0] + v[1]), s, S);
    else
        ag_srf_point(0.5 * (u[0] + u[1]), v[0], s, S);
    return std::atan2(S[1], S[0]);
}

// An arc of the circle of radius r at height z about the z axis, from
// angle a to b (counter-clockwise from +x).
AG_CURVE* seamRotateArc(double r, double z, double a, double b) {
    const double C[3] = {0, 0, z}, A[3] = {0, 0, 1}, D[3] = {1, 0, z};
    return ag_curve_arc_angles(C, A, r, D, a, b, 3);
}

} // namespace

// A short arc across the seam of a cylinder: the cylinder turns so that
// the seam is opposite the arc, the arc no longer crosses it, and the
// cylinder is the same point set.
TEST(agSeamRotate, CylinderSeamMovesAwayFromAnArc) {
    const double P[3] = {0, 0, 0}, Q[3] = {0, 0, 4};
    int status = 0;
    AG_SURFACE* cyl = ag_srf_cylinder(P, Q, 1.0, &status);
    ASSERT_NE(cyl, nullptr);
    const double seam = seamRotateAngle(cyl);
    AG_CURVE* arc = seamRotateArc(1.0, 2.0, seam - 0.3, seam + 0.3);
    ASSERT_NE(arc, nullptr);
    const int side = cyl->formu != 0 ? 0 : 1;
    EXPECT_EQ(ag_srf_side_crossed(cyl, side, arc, 1e-6), 1);
    EXPECT_EQ(ag_srf_seam_away(cyl, arc, 1e-6), 1);
    EXPECT_EQ(ag_srf_side_crossed(cyl, side, arc, 1e-6), 0);
    // The seam now faces away from the arc's middle.
    EXPECT_NEAR(std::fabs(std::remainder(seamRotateAngle(cyl) - seam, 2 * M_PI)), M_PI, 1e-9);
    double u[2], v[2];
    ag_srf_domain(cyl, u, v);
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) {
            double X[3];
            ag_srf_point(u[0] + (u[1] - u[0]) * i / 20, v[0] + (v[1] - v[0]) * j / 20, cyl, X);
            EXPECT_NEAR(std::hypot(X[0], X[1]), 1.0, 1e-12);
            EXPECT_GE(X[2], -1e-12);
            EXPECT_LE(X[2], 4 + 1e-12);
        }
    // Away from the seam already: nothing to do.
    EXPECT_EQ(ag_srf_seam_away(cyl, arc, 1e-6), 0);
    ag_free(reinterpret_cast<void**>(&arc));
    ag_srf_free(&cyl);
}

// A curve through the seam whose mean point lies on the axis (a chord
// through the axis, crossing the seam line): no rotation direction (-1);
// a torus gives -1 and a general surface of revolution -2, both unchanged.
TEST(agSeamRotate, CasesWithoutARotation) {
    const double P[3] = {0, 0, 0}, Q[3] = {0, 0, 4};
    int status = 0;
    AG_SURFACE* cyl = ag_srf_cylinder(P, Q, 1.0, &status);
    ASSERT_NE(cyl, nullptr);
    const double seam0 = seamRotateAngle(cyl);
    const double A0[3] = {1.5 * std::cos(seam0), 1.5 * std::sin(seam0), 2.0},
                 A1[3] = {-A0[0], -A0[1], 2.0};
    AG_CURVE* chord = ag_curve_line(A0, A1, 3);
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(ag_srf_seam_away(cyl, chord, 1e-6), -1);
    EXPECT_EQ(seamRotateAngle(cyl), seam0);
    ag_free(reinterpret_cast<void**>(&chord));
    ag_srf_free(&cyl);

    const double C[3] = {0, 0, 0}, Z[3] = {0, 0, 1};
    AG_SURFACE* tor = ag_srf_torus(C, Z, 3.0, 1.0, &status);
    ASSERT_NE(tor, nullptr);
    const double seam = seamRotateAngle(tor);
    AG_CURVE* outer = seamRotateArc(4.0, 0.0, seam - 0.3, seam + 0.3);
    const double before = seamRotateAngle(tor);
    EXPECT_EQ(ag_srf_seam_away(tor, outer, 1e-6), -1);
    EXPECT_EQ(seamRotateAngle(tor), before);
    ag_free(reinterpret_cast<void**>(&outer));
    ag_srf_free(&tor);

    const double L0[3] = {1, 0, 0}, L1[3] = {2, 0, 3};
    AG_SPLINE* line = ag_spline_line(L0, L1, 3);
    AG_SURFACE* rev = ag_srf_revolve(line, C, Z, 1, 0.0, &status);
    ASSERT_NE(rev, nullptr);
    ASSERT_EQ(rev->stype, 6);
    const double rs = seamRotateAngle(rev);
    AG_CURVE* cross = seamRotateArc(1.5, 1.5, rs - 0.3, rs + 0.3);
    EXPECT_EQ(ag_srf_seam_away(rev, cross, 1e-6), -2);
    ag_free(reinterpret_cast<void**>(&cross));
    ag_srf_free(&rev);
    ag_spline_free(&line);
}

// Of two square faces, the one whose outer loop runs along the curve is
// the nearest; a curve far from both finds none.
TEST(agSeamRotate, NearestFaceLoop) {
    auto square = [](double z) {
        const double P[3] = {0, 0, z}, Q[3] = {1, 0, z}, R[3] = {0, 1, z};
        return ag_face_from_srf(ag_srf_plane_3pt(P, Q, R));
    };
    AG_FACE* a = square(0.0);
    AG_FACE* b = square(5.0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->next = a->prev = b;
    b->next = b->prev = a;
    AG_CP_LIST* loop = ag_cp_list_new(nullptr, nullptr, 5, 3);
    const double pts[5][3] = {{0, 0, 4.9}, {1, 0, 4.9}, {1, 1, 4.9}, {0, 1, 4.9}, {0, 0, 4.9}};
    int k = 0;
    for (AG_CPOINT* p = loop->cp1; p != nullptr; p = p->next, ++k)
        for (int i = 0; i < 3; ++i)
            p->P[i] = pts[k][i];
    AG_CURVE* near = ag_curve_polyline(loop);
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(ag_faces_loop_nearest_crv(a, near), b);
    double bound = 1e9;
    int found = 0;
    EXPECT_NEAR(ag_face_loop_crv_dist(near, b, &bound, &found), 0.1, 1e-12);
    EXPECT_EQ(found, 1);
    EXPECT_NEAR(bound, 0.1, 1e-12);
    const double F0[3] = {1e6, 0, 0}, F1[3] = {1e6 + 1e-3, 0, 0};
    AG_CURVE* far = ag_curve_line(F0, F1, 3);
    EXPECT_EQ(ag_faces_loop_nearest_crv(a, far), nullptr);
    ag_free(reinterpret_cast<void**>(&far));
    ag_free(reinterpret_cast<void**>(&near));
    ag_free(reinterpret_cast<void**>(&loop));
    a->next = a->prev = a;
    b->next = b->prev = b;
    ag_free(reinterpret_cast<void**>(&a));
    ag_free(reinterpret_cast<void**>(&b));
}

// A whole circle round a cylinder crosses its seam line wherever the
// circle starts, at the seam or away from it.
TEST(agSeamRotate, WholeCircleCrossesTheSeam) {
    const double P[3] = {0, 0, 0}, Q[3] = {0, 0, 4};
    int status = 0;
    AG_SURFACE* cyl = ag_srf_cylinder(P, Q, 1.0, &status);
    ASSERT_NE(cyl, nullptr);
    const double seam = seamRotateAngle(cyl);
    const int side = cyl->formu != 0 ? 0 : 1;
    for (const double start : {seam, seam + 0.3, seam + 2.0, seam + 4.0, seam - 1.0}) {
        SCOPED_TRACE(start);
        AG_CURVE* circle = seamRotateArc(1.0, 2.0, start, start + 2 * M_PI);
        ASSERT_NE(circle, nullptr);
        EXPECT_EQ(ag_srf_side_crossed(cyl, side, circle, 1e-6), 1);
        ag_free(reinterpret_cast<void**>(&circle));
    }
    ag_srf_free(&cyl);
}
