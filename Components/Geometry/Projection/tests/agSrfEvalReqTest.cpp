/*
 * Checks ag_dir_to_uv, which turns a direction in space into a unit step (du, dv) from the two
 * partials of a surface, and the evaluation request that delivers normals and plane frames. The
 * first test uses hand-made partials to pin exact results and statuses; the second takes partials
 * from a random surface and maps the answer back to space. The last one ties caller buffers to a
 * request, runs it and reads the results from those buffers.
 */
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace agalgtest;

TEST(DirectionToParameters, AxisSnapsAndDegenerateStatuses) {
    const double Su[3] = {1, 0, 0.5}, Sv[3] = {0.3, 1, 0};
    struct Case {
        const char* name;
        double D[3];
        const double* su;
        const double* sv;
        int status;
        double du, dv; // exact for the snapped cases
    };
    const double zero[3] = {0, 0, 0}, along[3] = {2, 0, 1};
    // The first D is Su + 1e-9 Sv, so solving without snapping would give dv near 1e-9 and miss
    // the exact comparison with 0. The vector along is twice Su, which leaves no unique (du, dv).
    const Case cases[] = {
        {"just off +Su", {1 + 0.3e-9, 1e-9, 0.5}, Su, Sv, 0, 1, 0},
        {"just off -Su", {-1 - 0.3e-9, -1e-9, -0.5}, Su, Sv, 0, -1, 0},
        {"just off +Sv", {0.3 + 1e-9, 1, 0.5e-9}, Su, Sv, 0, 0, 1},
        {"both partials vanish", {1, 0, 0}, zero, zero, 2, 0, 0},
        {"parallel partials", {1, 0, 0}, Su, along, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double duv[2] = {7, 7};
        int status = -5;
        ag_dir_to_uv(c.D, c.su, c.sv, duv, &status);
        EXPECT_EQ(status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(duv[0], c.du);
            EXPECT_EQ(duv[1], c.dv);
        }
    }
    // Non-finite input gives no direction.
    const double bad[3] = {std::nan(""), 0, 0};
    double duv[2];
    int status = 0;
    ag_dir_to_uv(bad, Su, Sv, duv, &status);
    EXPECT_EQ(status, 1);
}

TEST(DirectionToParameters, TangentDirectionsMapBack) {
    std::mt19937 rng(3116);
    Flat f = randomFlat(rng, 3, 3, 3, 2, 2, true);
    AG_SURFACE* srf = build(f);
    ASSERT_NE(srf, nullptr);
    std::uniform_real_distribution<double> pu(-0.9, 1.9), pv(0.6, 2.9), coef(-1, 1);
    for (int t = 0; t < 200; ++t) {
        double P[3], Su[3], Sv[3];
        ag_srf_point_deriv(pu(rng), pv(rng), srf, P, Su, Sv);
        const double a = coef(rng), b = coef(rng);
        double D[3];
        for (int g = 0; g < 3; ++g)
            D[g] = a * Su[g] + b * Sv[g];
        double duv[2];
        int status = -1;
        ag_dir_to_uv(D, Su, Sv, duv, &status);
        ASSERT_EQ(status, 0);
        EXPECT_NEAR(std::hypot(duv[0], duv[1]), 1.0, 1e-12);
        // Su du + Sv dv points along D.
        double back[3], lb = 0, ld = 0;
        for (int g = 0; g < 3; ++g) {
            // duv has unit length in the parameter plane, not in space, so both vectors are
            // normalised before they are compared.
            back[g] = Su[g] * duv[0] + Sv[g] * duv[1];
            lb += back[g] * back[g];
            ld += D[g] * D[g];
        }
        for (int g = 0; g < 3; ++g)
            EXPECT_NEAR(back[g] / std::sqrt(lb), D[g] / std::sqrt(ld), 1e-12);
    }
    freeSrf(srf);
}

TEST(DirectionToParameters, RequestNormalsAndPlaneFrames) {
    // The plane z = 1, (x, y) = (u, v) over [0, 2] x [0, 1]: normal +z.
    Flat f;
    f.mu = f.mv = 1;
    f.U = {0, 2};
    f.V = {0, 1};
    f.P = {0, 0, 1, 2, 0, 1, 0, 1, 1, 2, 1, 1};
    AG_SURFACE* srf = build(f);
    ASSERT_NE(srf, nullptr);
    double uv[2] = {0.5, 0.25}, P[3], Su[3], Sv[3], N[3] = {0, 0, 0};
    AG_DERIV_NODE e[3];
    AG_DERIV_NODE* grid = ag_deriv_grid1_init(&e[0], &e[1], &e[2], P, Su, Sv);
    AG_SRF_EVAL_REQ req;
    ag_srf_eval_req_init(srf, uv, P, Su, Sv, N, grid, nullptr, &req);
    ASSERT_GE(ag_srf_find_patch(uv[0], uv[1], srf), 0);
    EXPECT_EQ(ag_srf_eval_req_normal(&req), 1);
    EXPECT_NEAR(N[2], 1.0, 1e-15);
    EXPECT_NEAR(P[0], 0.5, 1e-15);
    EXPECT_NEAR(P[1], 0.25, 1e-15);
    // Cleared so that the next check cannot pass on the normal left by the first call.
    N[2] = 0;
    // The frame's origin is the patch corner, not the point at uv, so P goes from (0.5, 0.25) to
    // (0, 0).
    EXPECT_EQ(ag_srf_eval_req_plane_frame(&req), 1);
    EXPECT_NEAR(N[2], 1.0, 1e-15);
    EXPECT_EQ(P[0], 0.0);
    EXPECT_EQ(P[1], 0.0);
    AG_SRF_EVAL_REQ empty{};
    EXPECT_EQ(ag_srf_eval_req_normal(&empty), 0);
    freeSrf(srf);
}
