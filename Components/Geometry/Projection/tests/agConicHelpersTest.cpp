/*
 * Feeds small inputs that can be solved by hand to the conic helpers and compares the results with
 * exact values. The first test goes from the meeting point of two end tangents to the weight of
 * the conic through a given point, the second covers closest points, chord crossings and
 * trigonometric roots, and the third evaluates a curve on a flat surface through callback records.
 * Refused inputs are checked together with the fallback values they leave in the outputs.
 */
#include "Components/Geometry/Projection/agConicHelpers.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ConicHelpers, TangentLinesAndWeights) {
    const double h = std::sqrt(2.0) / 2;
    const double P[] = {1, 0}, U[] = {0, 1}, S[] = {0, 1}, V[] = {-1, 0}, R[] = {h, h};
    double X[3] = {}, w = 0;
    EXPECT_EQ(ag_lines_meet(P, U, S, V, X, 2), 1);
    EXPECT_NEAR(X[0], 1, 1e-15);
    EXPECT_NEAR(X[1], 1, 1e-15);
    int status = 0;
    // The quarter of the unit circle from (1, 0) to (0, 1) has its apex at (1, 1) and passes
    // through R = (h, h). Solving h = (1 + 2w) / (2 + 2w) gives w = h, the cosine of half the 90
    // degree sweep.
    ag_conic_weight_2d(P, U, R, S, V, X, &w, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(w, h, 1e-14);
    const double P3[] = {1, 0, 0}, U3[] = {0, 1, 0}, S3[] = {0, 1, 0}, V3[] = {-1, 0, 0},
                 R3[] = {h, h, 0}, N[] = {0, 0, 1};
    ag_conic_weight_3d(P3, U3, R3, S3, V3, N, X, &w, &status);
    EXPECT_NEAR(w, h, 1e-14);

    // Parallel tangents: no meeting point, the weight comes from R mirrored
    // over its foot on the chord.
    const double Pp[] = {0, 0}, Up[] = {1, 0}, Sp[] = {2, 0}, Vp[] = {1, 0}, Rp[] = {1, 1};
    EXPECT_EQ(ag_lines_meet(Pp, Up, Sp, Vp, X, 2), 0);
    EXPECT_NEAR(X[0], 1, 1e-15);
    // R = (1, 1) stands over the chord at (1, 0), so mirroring puts the apex at (1, 2). The middle
    // of the curve then has height 2w / (1 + w), which is 1 for w = 1.
    ag_conic_weight_2d(Pp, Up, Rp, Sp, Vp, X, &w, &status);
    EXPECT_NEAR(X[0], 1, 1e-15);
    EXPECT_NEAR(X[1], 2, 1e-15);
    EXPECT_NEAR(w, 1.0, 1e-15); // R halfway to the mirrored apex: a parabola

    // Shoulder ratio: on the arc it is w / (1 + w); outside the triangle 0.
    const double Q3[] = {1, 1, 0}, Out[] = {2, 2, 0};
    double ratio = 0;
    EXPECT_EQ(ag_conic_shoulder(P3, Q3, S3, R3, &ratio), 1);
    EXPECT_NEAR(ratio, h / (1 + h), 1e-14);
    // (2, 2) lies beyond the apex (1, 1). The refused call still writes 0.5, the ratio that
    // belongs to w = 1.
    EXPECT_EQ(ag_conic_shoulder(P3, Q3, S3, Out, &ratio), 0);
    EXPECT_EQ(ratio, 0.5);
}

TEST(ConicHelpers, ClosestPointsChordsAndAngles) {
    // Result 1 stands for lines that meet, 2 for lines that pass at a distance, 0 for no answer.
    // "meeting" crosses at (2, 0, 0), 2 forwards along U but 2 backwards along V, and is accepted;
    // "behind" would need -2 along U and is not. Direction therefore counts on the first line and
    // not on the second.
    struct Case {
        const char* name;
        double P[3], U[3], Q[3], V[3];
        int result;
    } cases[] = {
        {"meeting", {0, 0, 0}, {1, 0, 0}, {2, 2, 0}, {0, 1, 0}, 1},
        {"passing", {0, 0, 0}, {1, 0, 0}, {2, 2, 1}, {0, 1, 0}, 2},
        {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, 0},
        {"behind", {0, 0, 0}, {-1, 0, 0}, {2, 2, 0}, {0, 1, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double X[3], Y[3];
        EXPECT_EQ(ag_lines_closest_3d(c.P, c.U, c.Q, c.V, X, Y), c.result);
        if (c.result != 0) {
            EXPECT_NEAR(X[0], 2, 1e-15);
            EXPECT_NEAR(Y[2], c.Q[2], 1e-15);
        }
    }
    const double A[] = {0, 0, 0}, B[] = {1, 1, 0}, P0[] = {2, 0, 0};
    double f = 0, g = 0;
    // Both chord ends are the same point, so there is no crossing to find and both ratios fall
    // back to one half.
    EXPECT_EQ(ag_chord_cross_ratio(P0, P0, 2, A, B, 1e-3, &f, &g), 0);
    EXPECT_EQ(f, 0.5);
    EXPECT_EQ(g, 0.5);
    // A chord from (4, 0) to (0, 4) is crossed at (2, 2): f = 1/2 along A
    // to B extended, g = 1/2 along the chord.
    const double C0[] = {4, 0, 0}, C1[] = {0, 4, 0}, B2[] = {1.5, 1.5, 0};
    // B2 is three quarters of the way from A to the crossing, so f = 1.5 / 2 = 0.75.
    EXPECT_EQ(ag_chord_cross_ratio(C0, C1, 2, A, B2, 1e-3, &f, &g), 1);
    EXPECT_NEAR(f, 0.75, 1e-15);
    EXPECT_NEAR(g, 0.5, 1e-15);

    const double zero[] = {0}, one[] = {1};
    double angles[8];
    // With p = 0 and q = 1 the condition reduces to sin a = 0. The count is asserted because
    // angles starts uninitialised and is read right after.
    ASSERT_EQ(ag_angle_roots(zero, 0, one, 0, angles), 2);
    EXPECT_NEAR(angles[0], 0, 1e-12);
    EXPECT_NEAR(angles[1], M_PI, 1e-12);
    // p(x) = x, q = 1: cos a = +- sin a at the four diagonals.
    const double px[] = {0, 1};
    ASSERT_EQ(ag_angle_roots(px, 1, one, 0, angles), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(angles[i], M_PI / 4 + i * M_PI / 2, 1e-12);
    // When both polynomials vanish every angle is a solution, which -1 reports in place of a
    // count.
    EXPECT_EQ(ag_angle_roots(zero, 0, zero, 0, angles), -1);

    const double pts[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 5e-7, 0}};
    EXPECT_EQ(ag_pt_is_new(pts, 1), 1);
    // Point 2 is only 5e-7 away from point 1, close enough to count as a repeat.
    EXPECT_EQ(ag_pt_is_new(pts, 2), 0);
}

TEST(ConicHelpers, SurfaceCallbacks) {
    agalgtest::Flat f;
    f.dim = 3;
    f.mu = f.mv = 1;
    // These corners and knots make the patch map (u, v) to (u, v, 0), so expected points can be
    // read straight off the parameters.
    f.P = {0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 1, 0};
    f.U = {0, 2};
    f.V = {0, 1};
    AG_SURFACE* srf = agalgtest::build(f);
    ASSERT_NE(srf, nullptr);
    srf->formu = 2; // treat u as periodic: only v is clamped
    double u = 3, v = 4;
    ag_srf_clamp_open_uv(&v, srf, &u);
    EXPECT_EQ(u, 3);
    EXPECT_EQ(v, 1);
    srf->formu = 0;
    u = -1;
    ag_srf_clamp_open_uv(&v, srf, &u);
    EXPECT_EQ(u, 0);

    // The line u = 0.5 + t, v = 0.25 in the parameter plane.
    const double uv[] = {0.5, 0.25, 1.5, 0.25}, k[] = {0, 1};
    int st = 0;
    AG_SPLINE* line = ag_spline_from_data(1, 1, k, 2, uv, 2, 0, &st);
    AG_CRV_ON_SRF_REC rec{line, srf};
    double P[3], T[3];
    EXPECT_EQ(ag_crv_on_srf_cb(0.5, &rec, P, T), 0);
    EXPECT_NEAR(P[0], 1.0, 1e-15);
    EXPECT_NEAR(P[1], 0.25, 1e-15);
    EXPECT_NEAR(T[0], 1.0, 1e-15);

    // The plane is x = 1. At t = 0.75 the line has u = 1.25, hence x = 1.25 and a distance of
    // 0.25.
    AG_CRV_PLANE_DIST_REC pd{
        {1, 0, 0},
        {1, 0, 0},
        3,
        [](double t, void* data, double* Q, double* D) { return ag_crv_on_srf_cb(t, data, Q, D); },
        &rec};
    EXPECT_NEAR(ag_crv_plane_dist_cb(0.75, &pd), 0.25, 1e-15);
    // The records hold plain pointers to the line and the surface, so both are freed only after
    // the last callback.
    ag_spline_free(&line);
    agalgtest::freeSrf(srf);

    ag_set_reverse_tangents(1);
    EXPECT_EQ(ag_reverse_tangents, 1);
    // The flag is global, so it is put back for whatever runs next.
    ag_set_reverse_tangents(0);

    double pts[9][3];
    double pr[3] = {0, 1, 2};
    AG_FIT_INTERVAL whole{0,      pts[0], pts[1], pts[2], pts[3],
                          pts[4], pts[5], &pr[0], &pr[1], &pr[2]};
    AG_FIT_INTERVAL a{}, b{};
    ag_fit_interval_halves(&whole, &a, &b);
    // The interval holds pointers, so these checks compare addresses: the halves share the middle
    // point, and the contents of pts are never needed.
    EXPECT_EQ(a.P1, whole.Pm);
    EXPECT_EQ(b.P0, whole.Pm);
    EXPECT_EQ(b.t1, whole.t1);

    // A point between two parallel guide lines, on the middle point.
    const double A[] = {0, 0, 0}, M[] = {1, 0, 0}, B[] = {2, 0, 0}, dA[] = {0, 1, 0},
                 dB[] = {0, 1, 0}, Tn[] = {1, 0, 0};
    AG_BETWEEN_REC bt{-1, A, M, B, dA, dB};
    ag_between_test(M, 1e-3, Tn, &bt, 3);
    EXPECT_EQ(bt.result, 0);
    // All three points now coincide with the tested one, so both guide lines run through it and
    // the result changes to 1.
    AG_BETWEEN_REC near{-1, M, M, M, dA, dB};
    ag_between_test(M, 1e-3, Tn, &near, 3);
    EXPECT_EQ(near.result, 1);
}
