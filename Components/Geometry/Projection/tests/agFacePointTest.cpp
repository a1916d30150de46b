#include "Components/Geometry/Projection/agFacePoint.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Projection/agBoundaryRings.h"
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace agtrimtest;

namespace {

// A star-shaped loop of four cubic pieces around c with radii in [lo, hi].
std::vector<Pt> starLoop(std::mt19937& rng, Pt c, double lo, double hi) {
    std::uniform_real_distribution<double> rad(lo, hi), jit(-0.04, 0.04);
    std::vector<Pt> out;
    for (int i = 0; i < 12; ++i) {
        const double th = 2 * M_PI * i / 12.0 + (i % 3 == 0 ? 0.0 : jit(rng));
        const double r = rad(rng);
        out.push_back({c[0] + r * std::cos(th), c[1] + r * std::sin(th)});
    }
    return out;
}

// A square hole (clockwise) of half-size h around c.
std::vector<Pt> squareHole(Pt c, double h) {
    return {{c[0] - h, c[1] - h}, {c[0] - h, c[1] + h}, {c[0] + h, c[1] + h}, {c[0] + h, c[1] - h}};
}

} // namespace

// Random trimmed faces (a cubic outer loop and two square holes): the
// face's verdict equals the polygon reference at 10,000 points away from
// the boundaries.
TEST(agFacePoint, RandomFacesAgreeWithThePolygonReference) {
    std::mt19937 rng(134);
    std::uniform_real_distribution<double> pick(-1.3, 1.3);
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(trial);
        AG_BOUNDARY* ring = cubicBoundary(starLoop(rng, {0, 0}, 0.8, 1.2), 0);
        AG_BOUNDARY* h1 = polygonBoundary(squareHole({-0.3, 0.1}, 0.15), 1);
        AG_BOUNDARY* h2 = polygonBoundary(squareHole({0.3, -0.2}, 0.2), 1);
        ag_ring_move(h1, &ring);
        ag_ring_move(h2, &ring);
        AG_FACE* face = faceOf(planePatch(-2, 2, -2, 2), ring);
        int status = 0;
        ag_face_make_mono(face, &status);
        ASSERT_EQ(status, 0);
        std::vector<std::vector<Pt>> polys;
        polys.push_back(sampleLoop(ring, 500));
        for (AG_BOUNDARY* b : {h1, h2})
            polys.push_back(sampleLoop(b, 1)); // straight edges: their corners
        int compared = 0;
        for (int i = 0; i < 2500; ++i) {
            const double u = pick(rng), v = pick(rng);
            int want = 0;
            for (const auto& p : polys)
                want += polygonInside(p, u, v);
            int tang = 0;
            const int got = ag_face_uv_inside(u, v, face->ob, &tang);
            if (got != want % 2) {
                // Only a point within reach of the sampled polygon may differ.
                bool nearEdge = false;
                for (const auto& p : polys)
                    nearEdge = nearEdge || polygonDistance(p, u, v) < 1e-4;
                ASSERT_TRUE(nearEdge) << u << " " << v;
                continue;
            }
            ++compared;
        }
        EXPECT_GT(compared, 2400);
        freeOb(face);
    }
}

// The small cases: no boundaries, a hole, a hole box missed, careless
// input; parameters at curve ends.
TEST(agFacePoint, SmallCasesAndEnds) {
    int tang = 0;
    EXPECT_EQ(ag_face_uv_inside(5, 5, nullptr, &tang), 1);
    AG_BOUNDARY* ring = polygonBoundary({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 0);
    ag_ring_move(polygonBoundary(squareHole({2, 2}, 1), 1), &ring);
    AG_FACE* face = faceOf(planePatch(0, 4, 0, 4), ring);
    const struct {
        double u, v;
        int want;
    } rows[] = {{2, 2, 0}, {0.5, 0.5, 1}, {3.5, 2, 1}, {5, 2, 0}, {2, 1, -1}};
    for (const auto& r : rows)
        EXPECT_EQ(ag_face_contains_uv(face, r.u, r.v, &tang), r.want) << r.u << " " << r.v;
    EXPECT_LT(ag_face_uv_inside(NAN, 1, face->ob, &tang), 0);
    // A point above the hole projects onto the hole's nearest edge.
    const double P[3] = {2.2, 2.5, 1};
    double uv[2] = {0, 0};
    EXPECT_EQ(ag_face_project_point(face, P, uv), 0); // the tedges have no 3-D edges yet
    for (AG_BOUNDARY* b = face->ob;;) {
        AG_TEDGE* te = b->te0;
        do {
            double A[3] = {0, 0, 0}, B[3] = {0, 0, 0};
            ag_curve_end_point(static_cast<AG_CURVE*>(te->pedge), 0, A);
            ag_curve_end_point(static_cast<AG_CURVE*>(te->pedge), 1, B);
            A[2] = B[2] = 0;
            te->edge = ag_curve_line_on(0, 1, A, B, 3);
            te->e_tol = 0;
            te = te->next;
        } while (te != b->te0);
        b = b->next;
        if (b == face->ob)
            break;
    }
    EXPECT_EQ(ag_face_project_point(face, P, uv), 1);
    EXPECT_NEAR(uv[0], 2.2, 1e-9);
    EXPECT_NEAR(uv[1], 3.0, 1e-9);
    const double Q[3] = {0.5, 0.7, -3};
    EXPECT_EQ(ag_face_project_point(face, Q, uv), 1);
    EXPECT_NEAR(uv[0], 0.5, 1e-9);
    EXPECT_NEAR(uv[1], 0.7, 1e-9);
    // Ends of a curve on [0, 1].
    AG_CURVE* c = static_cast<AG_CURVE*>(face->ob->te0->edge);
    EXPECT_EQ(ag_curve_param_at_end(1e-10, c), -1);
    EXPECT_EQ(ag_curve_param_at_end(0.5, c), 0);
    EXPECT_EQ(ag_curve_param_at_end(1 - 1e-11, c), 1);
    EXPECT_EQ(ag_curve_param_at_end(0.5, nullptr), 2);
    EXPECT_EQ(ag_tedge_param_at_end(1.0, face->ob->te0), 1);

    // A shell of this face and one above it; a hint from outside the shell.
    AG_FACE* top = faceOf(planePatch(0, 4, 0, 4), nullptr);
    auto* ts = static_cast<AG_SURFACE*>(top->srf);
    const double lift[3] = {0, 0, 5};
    ag_translate(ts, lift);
    AG_SHELL* shell = ag_shell_new(nullptr, nullptr, nullptr, 0, face);
    top->owner = shell;
    top->next = face->next;
    top->prev = face;
    face->next->prev = top;
    face->next = top;
    AG_FACE* stranger = faceOf(planePatch(0, 1, 0, 1), nullptr);
    AG_FACE* hint = stranger;
    double pt[3], d = 0;
    const double R[3] = {1, 1, 4.5};
    EXPECT_EQ(ag_shell_closest_point(shell, R, &hint, uv, pt, &d), 1);
    EXPECT_EQ(hint, top);
    EXPECT_NEAR(d, 0.5, 1e-9);
    const double onFace[3] = {0.5, 0.5, 0};
    hint = nullptr;
    EXPECT_EQ(ag_shell_closest_point(shell, onFace, &hint, uv, pt, &d), 1);
    EXPECT_EQ(hint, face);
    EXPECT_LT(d, 1e-9);
    freeOb(stranger);
    freeOb(shell);
}
