#include "Components/Geometry/IntersectionCurves/agSrfSkinRefined.h"
#include "Components/Geometry/IntersectionCurves/agSrfConstruct.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

using SkinRefinedV3 = std::array<double, 3>;

// Straight sections from a point of one curve of the plane z = 0 to a point
// of another at z = 1, at parameters s0[i] on the first and s1[i] on the
// second: the cross curves through the ends interpolate the two curves at
// very different spacings.
struct SkinRefinedSections {
    std::vector<AG_SPLINE*> curves;
    std::vector<SkinRefinedV3> P0, P1;
    template <class F0, class F1>
    SkinRefinedSections(const std::vector<double>& s0, const std::vector<double>& s1, F0 f0,
                        F1 f1) {
        for (size_t i = 0; i < s0.size(); ++i) {
            P0.push_back(f0(s0[i]));
            P1.push_back(f1(s1[i]));
            curves.push_back(ag_spline_line(P0.back().data(), P1.back().data(), 3));
        }
        for (size_t i = 0; i + 1 < curves.size(); ++i) {
            curves[i]->next = curves[i + 1];
            curves[i + 1]->prev = curves[i];
        }
    }
    ~SkinRefinedSections() {
        for (AG_SPLINE*& c : curves) {
            c->next = c->prev = c;
            ag_spline_free(&c);
        }
    }
    int count() const { return static_cast<int>(curves.size()); }
};

SkinRefinedV3 skinRefinedCircle(double s, double z) {
    return {std::cos(s), std::sin(s), z};
}

std::vector<double> skinRefinedVKnots(AG_SURFACE* s) {
    std::vector<double> vk;
    for (AG_SNODE* nd = s->node0; nd != nullptr; nd = nd->vnext)
        if (vk.empty() || *nd->v > vk.back())
            vk.push_back(*nd->v);
    return vk;
}

// Every section is an iso curve at one of the surface's v knots.
void skinRefinedExpectSections(AG_SURFACE* s, const SkinRefinedSections& in) {
    const std::vector<double> vk = skinRefinedVKnots(s);
    double U[2], V[2];
    ag_srf_domain(s, U, V);
    for (int i = 0; i < in.count(); ++i) {
        SCOPED_TRACE(i);
        bool found = false;
        for (double v : vk) {
            double A[3], B[3], M[3];
            ag_srf_point(U[0], v, s, A);
            ag_srf_point(U[1], v, s, B);
            ag_srf_point(0.5 * (U[0] + U[1]), v, s, M);
            const double* P0 = in.P0[static_cast<size_t>(i)].data();
            const double* P1 = in.P1[static_cast<size_t>(i)].data();
            double mid[3];
            ag_v_midpoint(P0, P1, mid, 3);
            if (ag_v_dist(A, P0, 3) < 1e-9 && ag_v_dist(B, P1, 3) < 1e-9 &&
                ag_v_dist(M, mid, 3) < 1e-9)
                found = true;
        }
        EXPECT_TRUE(found);
    }
}

// The first-pass cross curve of a row on its own: skinning sections that
// rise straight up from the row's points, so that the shared knots are the
// row's own chord lengths; the side u = u0 of the result is that curve.
AG_SURFACE* skinRefinedReference(const std::vector<SkinRefinedV3>& row, int code) {
    std::vector<double> idx;
    for (size_t i = 0; i < row.size(); ++i)
        idx.push_back(static_cast<double>(i));
    SkinRefinedSections up(
        idx, idx, [&](double i) { return row[static_cast<size_t>(i)]; },
        [&](double i) {
            SkinRefinedV3 P = row[static_cast<size_t>(i)];
            P[2] += 0.5;
            return P;
        });
    int status = -1;
    AG_SURFACE* s = ag_srf_skin_curves(up.count(), up.curves[0], 0, nullptr, nullptr, code,
                                       code == 2 ? 0 : code, 0, &status);
    EXPECT_EQ(status, 0);
    return s;
}

std::vector<SkinRefinedV3> skinRefinedSide(AG_SURFACE* s, int n) {
    double U[2], V[2];
    ag_srf_domain(s, U, V);
    std::vector<SkinRefinedV3> out;
    for (int i = 0; i <= n; ++i) {
        SkinRefinedV3 P{};
        ag_srf_point(U[0], V[0] + (V[1] - V[0]) * i / n, s, P.data());
        out.push_back(P);
    }
    return out;
}

// The largest distance of the side u = u0 of s from that of ref (a fine
// polyline of it).
double skinRefinedAway(AG_SURFACE* s, AG_SURFACE* ref) {
    const std::vector<SkinRefinedV3> poly = skinRefinedSide(ref, 2000);
    double worst = 0;
    for (const SkinRefinedV3& P : skinRefinedSide(s, 500)) {
        double best = 1e300;
        for (size_t k = 0; k + 1 < poly.size(); ++k) {
            double d[3], e[3];
            ag_v_sub(poly[k + 1].data(), poly[k].data(), d, 3);
            ag_v_sub(P.data(), poly[k].data(), e, 3);
            const double dd = ag_v_dot(d, d, 3);
            const double t = dd > 0 ? std::clamp(ag_v_dot(e, d, 3) / dd, 0.0, 1.0) : 0.0;
            double F[3];
            for (int g = 0; g < 3; ++g)
                F[g] = poly[k][g] + t * d[g];
            best = std::min(best, ag_v_dist(F, P.data(), 3));
        }
        worst = std::max(worst, best);
    }
    return worst;
}

} // namespace

// Sections bunched at the start of the bottom circle and spread evenly on
// the top one: on the averaged knots the bottom cross curve swings off its
// circle; refined within a tolerance it stays on its first interpolant,
// with more spans, and every section is still an iso curve.
TEST(agSrfSkinRefined, RefinementKeepsCrossCurvesOnTheirInterpolants) {
    SkinRefinedSections in({0.0, 0.05, 0.1, 1.6, 3.0}, {0.0, 0.75, 1.5, 2.25, 3.0},
                           [](double s) { return skinRefinedCircle(s, 0); },
                           [](double s) { return skinRefinedCircle(s, 1); });
    int status = -1;
    AG_SURFACE* plain =
        ag_srf_skin_curves_refined(in.count(), in.curves[0], 0.0, nullptr, nullptr, 1, 1, 0,
                                   &status);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(skinRefinedVKnots(plain).size(), 5u); // x = 0: nothing refined
    skinRefinedExpectSections(plain, in);

    AG_SURFACE* fine =
        ag_srf_skin_curves_tol(in.count(), in.curves[0], 1e-4, nullptr, nullptr, 1, 1, &status);
    ASSERT_NE(fine, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_GT(skinRefinedVKnots(fine).size(), 5u);
    skinRefinedExpectSections(fine, in);
    // The bottom cross curve against its own chord-length interpolant: far
    // off on the averaged knots, within the tolerance (x times the largest
    // step, with room for the spots between the checked samples) refined.
    AG_SURFACE* ref = skinRefinedReference(in.P0, 1);
    ASSERT_NE(ref, nullptr);
    EXPECT_GT(skinRefinedAway(plain, ref), 0.05);
    EXPECT_LT(skinRefinedAway(fine, ref), 1e-3);
    ag_srf_free(&ref);
    ag_srf_free(&plain);
    ag_srf_free(&fine);
}

// Sections all starting at one point: the first cross curve is collapsed
// to it (a pole row) and the refinement goes on around it.
TEST(agSrfSkinRefined, CollapsedRowStaysAPoint) {
    SkinRefinedSections in({0, 0, 0, 0, 0}, {0.0, 0.1, 0.2, 1.5, 3.0},
                           [](double) { return SkinRefinedV3{0, 0, 0}; },
                           [](double s) { return skinRefinedCircle(s, 1); });
    int status = -1;
    AG_SURFACE* s =
        ag_srf_skin_curves_tol(in.count(), in.curves[0], 1e-4, nullptr, nullptr, 0, 0, &status);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(status, 0);
    for (AG_SNODE* nd = s->node0; nd != nullptr; nd = nd->vnext)
        EXPECT_EQ(ag_v_len(nd->Pw, 3), 0.0);
    skinRefinedExpectSections(s, in);
    ag_srf_free(&s);
}

// Periodic cross curves (the last section repeats the first): the loop
// closes, every section is met.
TEST(agSrfSkinRefined, PeriodicCrossCurvesClose) {
    const double pi = 3.14159265358979323846;
    SkinRefinedSections in({0, 0.3, 0.6, 3.5, 2 * pi}, {0, 1.5, 3.0, 4.5, 2 * pi},
                           [](double s) { return skinRefinedCircle(s, 0); },
                           [](double s) { return skinRefinedCircle(s, 1); });
    int status = -1;
    AG_SURFACE* s =
        ag_srf_skin_curves_tol(in.count(), in.curves[0], 1e-3, nullptr, nullptr, 2, 0, &status);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(status, 0);
    skinRefinedExpectSections(s, in);
    double U[2], V[2];
    ag_srf_domain(s, U, V);
    for (double u : {U[0], 0.5 * (U[0] + U[1]), U[1]}) {
        double A[3], B[3];
        ag_srf_point(u, V[0], s, A);
        ag_srf_point(u, V[1], s, B);
        EXPECT_LT(ag_v_dist(A, B, 3), 1e-9);
    }
    AG_SURFACE* ref = skinRefinedReference(in.P0, 2);
    ASSERT_NE(ref, nullptr);
    EXPECT_LT(skinRefinedAway(s, ref), 5e-3);
    ag_srf_free(&ref);
    ag_srf_free(&s);
}

// Careless input: too few curves, a NaN point, a NaN tolerance.
TEST(agSrfSkinRefined, CarelessInputGivesNull) {
    SkinRefinedSections in({0, 1, 2}, {0, 1, 2}, [](double s) { return skinRefinedCircle(s, 0); },
                           [](double s) { return skinRefinedCircle(s, 1); });
    int status = -1;
    EXPECT_EQ(ag_srf_skin_curves_tol(1, in.curves[0], 1e-3, nullptr, nullptr, 0, 0, &status),
              nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ag_srf_skin_curves_tol(3, in.curves[0], std::nan(""), nullptr, nullptr, 0, 0,
                                     &status),
              nullptr);
    EXPECT_EQ(status, 1);
    in.curves[1]->node0->Pw[1] = std::nan("");
    EXPECT_EQ(ag_srf_skin_curves_tol(3, in.curves[0], 1e-3, nullptr, nullptr, 0, 0, &status),
              nullptr);
    EXPECT_EQ(status, 1);
    // Two sections at one place: no parameter step between them.
    SkinRefinedSections same({0, 0, 1}, {0, 0, 1}, [](double s) { return skinRefinedCircle(s, 0); },
                             [](double s) { return skinRefinedCircle(s, 1); });
    EXPECT_EQ(ag_srf_skin_curves_tol(3, same.curves[0], 1e-3, nullptr, nullptr, 0, 0, &status),
              nullptr);
    EXPECT_EQ(status, 1);
}

// The helpers: the polyline length test, setting every point, the span
// deviation test against a curve a known distance away, and the end legs
// along the first-pass curve's legs.
TEST(agSrfSkinRefined, Helpers) {
    double pts[4][3] = {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}, {3, 4, 12}};
    AG_CPOINT chain[4];
    for (int k = 0; k < 4; ++k) {
        chain[k].P = pts[k];
        chain[k].prev = k > 0 ? &chain[k - 1] : nullptr;
        chain[k].next = k < 3 ? &chain[k + 1] : nullptr;
    }
    const struct {
        int count;
        double length;
        int want;
    } rows[] = {{1, 0, 1}, {2, 3, 1}, {2, 2.999, 0}, {3, 7, 1}, {4, 19, 1}, {4, 18.9, 0}};
    for (const auto& r : rows)
        EXPECT_EQ(ag_polyline_within_length(chain, r.count, 3, r.length), r.want)
            << r.count << " " << r.length;

    const double A[3] = {0, 0, 0}, B[3] = {4, 0, 0};
    AG_SPLINE* C = ag_spline_line(A, B, 3);
    const double A2[3] = {0, 0.01, 0}, B2[3] = {4, 0.01, 0};
    AG_SPLINE* S = ag_spline_line(A2, B2, 3);
    S->node = S->node0;
    EXPECT_EQ(ag_skin_span_deviation_ok(C, 0, 1, 0.02, 3, S), 1);
    EXPECT_EQ(ag_skin_span_deviation_ok(C, 0, 1, 0.005, 3, S), 0);
    EXPECT_EQ(ag_skin_span_deviation_ok(C, 0, 1, 0.0, 3, S), 0);
    EXPECT_EQ(S->node, S->node0);

    const double P[3] = {7, 8, 9};
    ag_spline_set_all_points(P, S);
    for (AG_CNODE* n = S->node0; n != nullptr && n->Pw != nullptr; n = n->next)
        EXPECT_EQ(ag_v_dist(n->Pw, P, 3), 0.0);
    ag_spline_free(&S);
    ag_spline_free(&C);
}
