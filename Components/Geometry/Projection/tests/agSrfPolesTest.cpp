#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace agalgtest;

namespace {

AG_SURFACE* bilinear(std::initializer_list<double> pts) {
    const std::vector<double> P(pts);
    const double U[] = {0, 1}, V[] = {0, 1};
    return ag_srf_from_full_knots(3, 0, 1, 1, 1, 1, 0, 0, P.data(), nullptr, 0, 0, U, V);
}

} // namespace

TEST(SurfacePoles, PlaneDetection) {
    struct Case {
        const char* name;
        AG_SURFACE* S;
        int stype;
    } cases[] = {
        {"parallelogram", bilinear({0, 0, 0, 2, 0, 0, 1, 3, 0, 3, 3, 0}), 1},
        {"planar quadrilateral", bilinear({0, 0, 0, 2, 0, 0, 0, 3, 0, 5, 4, 0}), 21},
        {"twisted", bilinear({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1}), 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.S, nullptr);
        EXPECT_EQ(c.S->stype, 0);
        EXPECT_EQ(ag_srf_set_forms(c.S), c.stype);
        EXPECT_EQ(c.S->stype, c.stype);
        freeSrf(c.S);
    }
}

TEST(SurfacePoles, FormsFromBoundaryCurves) {
    // Rows at vmin and vmax hold the same quadratic in opposite order.
    Flat f;
    f.mu = 2;
    f.mv = 1;
    f.U = {0, 0, 1, 1};
    f.V = {0, 1};
    const double row[3][3] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
    for (int i = 0; i < 3; ++i)
        f.P.insert(f.P.end(), row[i], row[i] + 3);
    for (int i = 2; i >= 0; --i)
        f.P.insert(f.P.end(), row[i], row[i] + 3);
    AG_SURFACE* S = build(f);
    ag_srf_set_forms(S);
    EXPECT_EQ(S->formv, 1);
    EXPECT_EQ(S->formu, 0);
    // Periodic forms are kept whatever the corners.
    S->formu = 2;
    ag_srf_set_forms(S);
    EXPECT_EQ(S->formu, 2);
    freeSrf(S);
    // Rational rows with different end weights but one shape (the second
    // row's weights scaled by a rational reparametrisation).
    Flat r;
    r.mu = 2;
    r.mv = 1;
    r.rational = true;
    r.U = {0, 0, 1, 1};
    r.V = {0, 1};
    const double w1[3] = {1, std::sqrt(0.5), 1};
    const double c = 2.0;
    const double w2[3] = {1, std::sqrt(0.5) * c, c * c};
    const double arc[3][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        r.P.insert(r.P.end(), arc[i], arc[i] + 3);
        r.P.push_back(w1[i]);
    }
    for (int i = 0; i < 3; ++i) {
        r.P.insert(r.P.end(), arc[i], arc[i] + 3);
        r.P.push_back(w2[i]);
    }
    AG_SURFACE* R = build(r);
    ag_srf_set_forms(R);
    EXPECT_EQ(R->formv, 1);
    freeSrf(R);
}

TEST(SurfacePoles, PolesAndCollapse) {
    // Both the bottom and the top rows nearly collapse; the last side
    // collapsed in the order bottom, left, right, top is the top.
    Flat f;
    f.mu = f.mv = 2;
    f.U = {0, 0, 1, 1};
    f.V = {0, 0, 1, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const double r = j == 1 ? 1.0 : 1e-9 * i;
            f.P.insert(f.P.end(), {r * std::cos(i), r * std::sin(i), static_cast<double>(j)});
        }
    AG_SURFACE* S = build(f);
    EXPECT_EQ(ag_srf_collapse_sides(S, 1e-6), 3);
    EXPECT_EQ(S->polev, 3);
    EXPECT_EQ(S->poleu, 0);
    EXPECT_EQ(S->node0->Pw[0], S->node0->unext->Pw[0]);
    EXPECT_EQ(ag_srf_collapse_sides(S, 1e-6), 3);
    freeSrf(S);
}

TEST(SurfacePoles, WeldMakesCloseBoundaryPointsEqual) {
    AG_SURFACE* S = bilinear({0, 0, 0, 1, 0, 0, 0, 1, 0, 1e-7, 1, 0});
    ag_srf_weld_boundary(S, 1e-6);
    AG_SNODE* n01 = S->node0->vnext;
    EXPECT_EQ(n01->unext->Pw[0], n01->Pw[0]);
    EXPECT_EQ(S->polev, 2);
    freeSrf(S);
}

TEST(SurfacePoles, BoundaryRowsWithinThePointToleranceCloseTheSurface) {
    // The rows at vmin and vmax hold one quadratic, the last row's middle
    // point moved along z by a multiple of the point tolerance. Rows whose
    // nets lie within half the tolerance are taken as one curve without
    // sampling; farther nets are sampled, and close while their curves stay
    // within the tolerance (the middle point's basis is at most one half).
    struct Case {
        const char* name;
        bool rational;
        double shift;     // in point tolerances
        double lastWeight; // of the last row's middle point
        int formv;
    } cases[] = {
        {"same net", false, 0.0, 1.0, 1},
        {"net within half the tolerance", false, 0.4, 1.0, 1},
        {"curves within the tolerance", false, 1.6, 1.0, 1},
        {"curves apart", false, 5.0, 1.0, 0},
        {"rational net within half the tolerance", true, 0.4, 0.5, 1},
        {"rational rows of different shapes", true, 0.0, 0.9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flat f;
        f.mu = 2;
        f.mv = 1;
        f.rational = c.rational;
        f.U = {0, 0, 1, 1};
        f.V = {0, 1};
        const double row[3][3] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < 3; ++i) {
                f.P.insert(f.P.end(), row[i], row[i] + 3);
                if (r == 1 && i == 1)
                    f.P.back() += c.shift * ag_tol_point;
                if (c.rational)
                    f.P.push_back(i == 1 ? (r == 0 ? 0.5 : c.lastWeight) : 1.0);
            }
        AG_SURFACE* S = build(f);
        ASSERT_NE(S, nullptr);
        ag_srf_set_forms(S);
        EXPECT_EQ(S->formv, c.formv);
        freeSrf(S);
    }
}
