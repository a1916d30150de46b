/*
 * Checks small geometric constructions against answers known in closed form: the apex and weight
 * of a circular arc, the circle through three points, the centre of curvature and the best-fit
 * plane. Degenerate inputs are included, and there the returned status or flag is what counts. The
 * plane fit is run on an array of point pointers, on a point list and on a bare node chain.
 */
#include "Components/Geometry/Projection/agPointConstructions.h"
#include "Components/Geometry/Projection/tests/agConicTestSupport.h"
#include "Components/Geometry/Surfaces/agPointLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(PointConstructions, CirclesApexAndCurvature) {
    // The kernel's constructions, as the curve builders rely on them.
    const double h = std::sqrt(2.0) / 2;
    // A quarter of the unit circle from P to Q about R. The end tangents meet at (1, 1), and the
    // weight is the cosine of half the 90 degree angle.
    const double P[] = {1, 0, 0}, Q[] = {0, 1, 0}, R[] = {0, 0, 0};
    double apex[3] = {}, w = 0;
    // Starts at a value other than 0, so the check below proves that the call wrote it.
    int status = 5;
    ag_circle_arc_apex(P, Q, R, apex, &w, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(apex[0], 1, 1e-15);
    EXPECT_NEAR(apex[1], 1, 1e-15);
    EXPECT_NEAR(w, h, 1e-15);
    const double A[] = {1, 0}, B[] = {0, 1}, C[] = {-1, 0}, L[] = {2, 0};
    double centre[3], radius = 0, N[3];
    EXPECT_EQ(ag_circle_3pts(A, B, C, 2, centre, &radius, N), 0);
    EXPECT_NEAR(centre[0], 0, 1e-15);
    EXPECT_NEAR(centre[1], 0, 1e-15);
    EXPECT_NEAR(radius, 1, 1e-15);
    // A, C and L all lie on the x axis, so no circle passes through them.
    EXPECT_EQ(ag_circle_3pts(A, C, L, 2, centre, &radius, N), 3);

    // Centre of curvature: a circle's own centre anywhere on it.
    const double Pc[] = {3, -1}, Qc[] = {3, 1}, Rc[] = {1, 1}, wc[] = {1, h, 1};
    // A quarter circle of radius 2 about (1, -1), from (3, -1) to (1, 1) with its corner at (3,
    // 1).
    AG_SPLINE* arc = agconictest::quadSpan(2, Pc, Qc, Rc, wc);
    for (double t : {0.0, 0.3, 0.8, 1.0}) {
        SCOPED_TRACE(t);
        ASSERT_EQ(ag_spline_curvature_centre(arc, t, centre, &radius), 0);
        EXPECT_NEAR(centre[0], 1, 1e-12);
        EXPECT_NEAR(centre[1], -1, 1e-12);
        EXPECT_NEAR(radius, 2, 1e-12);
    }
    ag_spline_free(&arc);
    const double P0[] = {0, 0, 0}, D1[] = {1, 2, 0}, D2[] = {2, 4, 0}, Z[] = {0, 0, 0};
    // The second derivative is parallel to the first, so the curvature is zero and there is no
    // finite centre.
    EXPECT_EQ(ag_curvature_centre(P0, D1, D2, centre, &radius, 3), 1);
    EXPECT_EQ(ag_spline_curvature_centre(nullptr, 0, centre, &radius), 3);
    // With a zero first derivative there is no tangent at all, which has a code of its own; the
    // radius is then set to 0.
    EXPECT_EQ(ag_curvature_centre(P0, Z, Z, centre, &radius, 3), 2);
    EXPECT_EQ(radius, 0.0);
}

TEST(PointConstructions, BestFitPlane) {
    // Points on the plane through (1, 2, 3) with normal (1, 2, 2) / 3.
    const double n[] = {1.0 / 3, 2.0 / 3, 2.0 / 3}, u[] = {2.0 / 3, 1.0 / 3, -2.0 / 3},
                 v[] = {2.0 / 3, -2.0 / 3, 1.0 / 3};
    std::vector<std::vector<double>> pts;
    const double uv[][2] = {{0, 0}, {3, 0}, {0, 1}, {-2, -1}, {1, 4}, {2.5, -3}};
    // u, v and n are perpendicular unit vectors, so each pair gives a point of the plane: {3, 0}
    // becomes (3, 3, 1).
    for (const auto& c : uv) {
        std::vector<double> P(3);
        for (int k = 0; k < 3; ++k)
            P[static_cast<size_t>(k)] = (k + 1) + c[0] * u[k] + c[1] * v[k];
        pts.push_back(P);
    }
    // These pointers borrow the storage of pts, which must not change until the fit has run.
    std::vector<const double*> ptr;
    for (const auto& P : pts)
        ptr.push_back(P.data());
    double centroid[3], normal[3];
    int flag = 7;
    const double rms =
        ag_points_plane_fit(static_cast<int>(ptr.size()), ptr.data(), centroid, normal, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_LT(rms, 1e-12);
    // A plane has two opposite unit normals, so the sign is left open.
    EXPECT_NEAR(std::fabs(ag_v_dot(normal, n, 3)), 1, 1e-12);

    // The same plane far from the origin and large: the same normal.
    std::vector<std::vector<double>> far = pts;
    // Uniform scaling and a shift do not turn the plane. Doubles near 3e4 are about 4e-12 apart,
    // hence the looser RMS bound below.
    for (auto& P : far)
        for (int k = 0; k < 3; ++k)
            P[static_cast<size_t>(k)] = 250 * P[static_cast<size_t>(k)] + (k == 0 ? 3e4 : -7e3);
    std::vector<const double*> farPtr;
    for (const auto& P : far)
        farPtr.push_back(P.data());
    const double farRms = ag_points_plane_fit(static_cast<int>(farPtr.size()), farPtr.data(),
                                              centroid, normal, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_LT(farRms, 1e-9);
    EXPECT_NEAR(std::fabs(ag_v_dot(normal, n, 3)), 1, 1e-12);

    // A point 1 off on each side of the plane z = 0: RMS distance 1 / sqrt(3)
    // with a wide spread; a node chain and a point list give the same.
    AG_CP_LIST* list = ag_cp_list_new(nullptr, nullptr, 6, 3);
    ASSERT_NE(list, nullptr);
    const double grid[][3] = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0},
                              {-5, 5, 0},  {0, 0, 1},  {0, 0, -1}};
    // The list already holds its six nodes, so the loop only fills them in. The grid must not have
    // more rows than the list has nodes.
    AG_CPOINT* node = list->cp1;
    for (const auto& g : grid) {
        ag_v_copy(g, node->P, 3);
        node = node->next;
    }
    // The squared offsets add up to 100 along x and along y but only 2 along z, so z is clearly
    // the normal.
    const double r2 = ag_cp_list_plane_fit(list, centroid, normal, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_NEAR(r2, std::sqrt(2.0 / 6), 1e-12);
    EXPECT_NEAR(std::fabs(normal[2]), 1, 1e-12);
    // Seven points are asked of a chain of six. The 0.0 returned looks like a perfect fit, so
    // callers must read the flag.
    EXPECT_EQ(ag_point_nodes_plane_fit(7, list->cp1, centroid, normal, &flag), 0.0);
    EXPECT_EQ(flag, -1);
    ag_cp_list_free(&list);

    // Points on one line: the plane is not defined.
    const double l0[] = {0, 0, 0}, l1[] = {1, 1, 1}, l2[] = {2, 2, 2}, l3[] = {5, 5, 5};
    const double* line[] = {l0, l1, l2, l3};
    // Each plane containing the line fits equally well. Only the flag is checked, not the returned
    // distance.
    ag_points_plane_fit(4, line, centroid, normal, &flag);
    EXPECT_EQ(flag, 1);
}
