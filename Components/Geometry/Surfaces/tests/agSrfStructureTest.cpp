/*
 * Checks the queries that read a B-spline surface's structure: collapsed sides, knot multiplicity,
 * clamping, closure, periodicity and weights. The helpers build small surfaces whose answers can
 * be worked out by hand, and fixed random seeds supply the rest. Several tests then change flags,
 * knots or control points in place and ask again, so the order of statements within a test
 * matters: later expectations rest on the earlier edits. Sides are numbered 0 for v minimum, 1 for
 * u maximum, 2 for v maximum and 3 for u minimum. The test that builds a surface also frees it.
 */
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfStructure.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace agalgtest;

namespace {

// A clamped biquadratic whose v-minimum row collapses to one point (the
// tip of a dome), pole flags left 0.
AG_SURFACE* dome() {
    Flat f;
    f.mu = f.mv = 2;
    f.nu = f.nv = 1;
    f.U = {0, 0, 1, 1};
    f.V = {0, 0, 1, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Row j is scaled by r = j, so row 0 puts all three points at (0, 0, 2), while row 2
            // spans x from -2 to 2.
            const double r = j == 0 ? 0.0 : j;
            f.P.insert(f.P.end(), {r * (i - 1.0), r, 2.0 - j});
        }
    AG_SURFACE* S = build(f);
    S->poleu = S->polev = 0;
    return S;
}

// A ring around the z axis: degree 2 in u with uniform knots (periodic
// control data), degree 1 in v.
AG_SURFACE* periodicRing(int form) {
    const int mu = 2, nu = 4;
    std::vector<double> U, V = {0, 1}, P;
    // Degree 2 over 4 spans takes nu + 2 mu - 1 = 7 knots, here -1 to 5, with the domain running
    // from 0 to 4.
    for (int i = 1 - mu; i <= nu + mu - 1; ++i)
        U.push_back(i);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < nu + mu; ++i) {
            // The modulo makes columns 4 and 5 repeat columns 0 and 1, the overlap of mu columns
            // that closes the ring smoothly.
            const double a = 2 * M_PI * (i % nu) / nu;
            P.insert(P.end(), {std::cos(a), std::sin(a), static_cast<double>(j)});
        }
    return ag_srf_from_full_knots(3, 0, mu, 1, nu, 1, 0, 0, P.data(), nullptr, form, 0, U.data(),
                                  V.data());
}

// A square tube of degree 1 in u whose first and last columns coincide.
AG_SURFACE* squareTube() {
    const double U[] = {0, 1, 2, 3, 4}, V[] = {0, 1};
    std::vector<double> P;
    const double corners[5][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    for (int j = 0; j < 2; ++j)
        for (auto& c : corners)
            P.insert(P.end(), {c[0], c[1], static_cast<double>(j)});
    return ag_srf_from_full_knots(3, 0, 1, 1, 4, 1, 0, 0, P.data(), nullptr, 0, 0, U, V);
}

} // namespace

TEST(SurfaceStructure, PoleSides) {
    AG_SURFACE* S = dome();
    EXPECT_EQ(ag_srf_side_is_pole(S, 0), 1);
    EXPECT_EQ(ag_srf_side_is_pole(S, 2), 0);
    // Side 4 is outside the range 0 to 3 and must answer 0.
    EXPECT_EQ(ag_srf_side_is_pole(S, 4), 0);
    // The flags are trusted once set.
    S->polev = 2;
    // Side 0 is still collapsed, but with polev set to 2 the flag outweighs the points.
    EXPECT_EQ(ag_srf_side_is_pole(S, 0), 0);
    EXPECT_EQ(ag_srf_side_is_pole(S, 2), 1);
    S->polev = 0;
    // A side made unclamped is no pole however close its points are.
    S->node0->vprev->v = nullptr;
    double* k = ag_dbl_alloc(1);
    *k = -1.0;
    // The nodes of a knot row share one knot value by pointer, so the whole row has to be
    // redirected: leftwards here, then rightwards from the next node.
    for (AG_SNODE* nd = S->node0->vprev; nd != nullptr; nd = nd->uprev)
        nd->v = k;
    for (AG_SNODE* nd = S->node0->vprev->unext; nd != nullptr; nd = nd->unext)
        nd->v = k;
    // The v knots now start -1, 0, so the end knot occurs once, fewer than the degree 2 that
    // clamping needs.
    EXPECT_EQ(ag_srf_side_knot_mult(S, 0), 1);
    EXPECT_EQ(ag_srf_side_is_pole(S, 0), 0);
    freeSrf(S);
}

TEST(SurfaceStructure, PoleCodes) {
    AG_SURFACE* S = dome();
    // Without flags the code is 0 even on a degenerate side.
    EXPECT_EQ(ag_srf_uv_pole_code(S, 0.5, 0.0), 0);
    EXPECT_EQ(ag_srf_uv_pole_side(S, 0.5, 0.0), 0);
    S->polev = 1;
    EXPECT_EQ(ag_srf_uv_pole_code(S, 0.5, 0.0), -1);
    EXPECT_EQ(ag_srf_pole_at(S, 0.5, 0.5), 0);
    S->polev = 0;
    S->poleu = 1;
    // The points at u = 0 are distinct, so this code comes from the flag alone. It is positive for
    // a u side, where the v side above gave -1.
    EXPECT_EQ(ag_srf_uv_pole_code(S, 0.0, 0.5), 1);
    S->poleu = 3;
    EXPECT_EQ(ag_srf_uv_pole_code(S, 1.0, 0.5), 2);
    EXPECT_EQ(ag_srf_uv_pole_code(nullptr, 0, 0), 0);
    freeSrf(S);
}

TEST(SurfaceStructure, SpansClampsAndKnots) {
    std::mt19937 rng(8);
    Flat f = randomFlat(rng, 3, 3, 2, 3, 2, false, true);
    AG_SURFACE* S = build(f);
    // There are three u intervals, but a doubled knot leaves one with zero width, and only those
    // with width count as spans.
    EXPECT_EQ(ag_srf_num_spans_u(S), 2);
    EXPECT_EQ(ag_srf_num_spans_v(S), 2);
    EXPECT_EQ(ag_srf_clamped_u(S), 1);
    EXPECT_EQ(ag_srf_is_clamped_v(S), 1);
    // At a clamped end the multiplicity equals the degree across that side: 3 in u, 2 in v.
    EXPECT_EQ(ag_srf_side_knot_mult(S, 1), 3);
    EXPECT_EQ(ag_srf_side_knot_mult(S, 0), 2);
    EXPECT_EQ(ag_srf_is_bezier_patch(S), 0);
    EXPECT_EQ(ag_srf_uv_in_domain(S, f.U.front(), f.V.back()), 1);
    // The domain includes its ends but has no tolerance, so a step of 1e-9 outside is rejected.
    EXPECT_EQ(ag_srf_uv_in_domain(S, f.U.front() - 1e-9, f.V.back()), 0);
    freeSrf(S);
    AG_SURFACE* R = periodicRing(2);
    EXPECT_EQ(ag_srf_clamped_u(R), 0);
    EXPECT_EQ(ag_srf_periodic_knots_u(R), 1);
    EXPECT_EQ(ag_srf_periodic_knots_v(R), 0);
    freeSrf(R);
}

TEST(SurfaceStructure, ClosedColumnsAndProportionalWeights) {
    // Rational in v only: the weights of the two boundary columns are
    // proportional (the last doubled).
    Flat f;
    f.mu = 1;
    f.mv = 2;
    f.nu = 2;
    f.nv = 1;
    f.rational = true;
    f.U = {0, 1, 2};
    f.V = {0, 0, 1, 1};
    const double w[3] = {1.0, 0.7, 1.0};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const double x = i == 1 ? 5.0 : 0.0;
            f.P.insert(f.P.end(), {x, static_cast<double>(j), 0.0, w[j] * (i == 2 ? 2.0 : 1.0)});
        }
    AG_SURFACE* S = build(f);
    S->ratu = 0;
    EXPECT_EQ(ag_srf_closed_u_tol(S, 1e-12), 1);
    // Changing a single weight breaks the constant ratio of 2 between the columns while their
    // points still coincide, which gives a negative result instead of 0.
    S->node0->vnext->Pw[3] = 0.9;
    EXPECT_EQ(ag_srf_closed_u_tol(S, 1e-12), -2);
    EXPECT_EQ(ag_srf_closed_u(S), -1);
    // Moving x from 0 to 1 separates the boundary points themselves, so the surface is open in u.
    S->node0->vnext->Pw[0] = 1.0;
    EXPECT_EQ(ag_srf_closed_u_tol(S, 1e-12), 0);
    EXPECT_EQ(ag_srf_closed_v(S), 0);
    freeSrf(S);
}

TEST(SurfaceStructure, DetectClosedAndPeriodic) {
    AG_SURFACE* tube = squareTube();
    int cu = -1, cv = -1;
    EXPECT_EQ(ag_srf_detect_closed(tube, 1e-10, 1e-9, &cu, &cv), 1);
    EXPECT_EQ(cu, 1);
    EXPECT_EQ(cv, 0);
    // Closure is reported only through cu and cv; the surface's own form word stays as built.
    EXPECT_EQ(tube->formu, 0);
    freeSrf(tube);
    AG_SURFACE* ring = periodicRing(2);
    EXPECT_EQ(ag_srf_detect_closed(ring, 1e-10, 1e-9, &cu, &cv), 1);
    EXPECT_EQ(cu, 2);
    EXPECT_EQ(ring->formu, 2);
    freeSrf(ring);
    std::mt19937 rng(3);
    AG_SURFACE* open = build(randomFlat(rng, 3, 2, 2, 2, 2, false));
    EXPECT_EQ(ag_srf_detect_closed(open, 1e-10, 1e-9, &cu, &cv), 0);
    // cu still held 2 from the ring, so an open surface must overwrite the outputs.
    EXPECT_EQ(cu + cv, 0);
    freeSrf(open);
}

TEST(SurfaceStructure, SmallPredicates) {
    AG_SURFACE* S = dome();
    EXPECT_EQ(ag_srf_side_end_collapsed(S, 0), 1);
    EXPECT_EQ(ag_srf_side_end_collapsed(S, 1), 0);
    EXPECT_EQ(ag_srf_side_repeated_cvs_check(S, 0), 1);
    S->polev = 1;
    // The check reports repeated points only while the side is not flagged as a pole.
    EXPECT_EQ(ag_srf_side_repeated_cvs_check(S, 0), 0);
    freeSrf(S);
    const double P[] = {0, 0, 0, 2, 0, 0, 1, 3, 0, 3, 3, 0};
    const double U[] = {0, 1}, V[] = {0, 1};
    AG_SURFACE* para = ag_srf_from_full_knots(3, 0, 1, 1, 1, 1, 0, 0, P, nullptr, 0, 0, U, V);
    // Opposite sides match in length: 2 along the bottom and top, the square root of 10 on the
    // left and right.
    EXPECT_EQ(ag_srf_corner_sides_equal(para), 1);
    EXPECT_EQ(ag_srf_is_bezier_patch(para), 1);
    EXPECT_EQ(ag_srf_has_nonunit_weights(para, 1e-12), 0);
    ag_srf_make_rational(para);
    // Making the surface rational adds weights of 1, which do not count as non-unit.
    EXPECT_EQ(ag_srf_has_nonunit_weights(para, 1e-12), 0);
    para->noden->Pw[3] = 1.5;
    EXPECT_EQ(ag_srf_has_nonunit_weights(para, 1e-12), 1);
    freeSrf(para);
}
