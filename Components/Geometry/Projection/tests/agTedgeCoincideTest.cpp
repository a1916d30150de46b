#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/agTedgeCoincide.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Projection/tests/agUvImageTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Face A: the plane patch x, y in [0, 1]; face B: x in [1, 2] lifted by
// `lift` at its far side. Their common edge x = 1 as a trimming edge of each
// (B's runs against A's).
struct CoinPair {
    AG_SURFACE* SA;
    AG_SURFACE* SB;
    AG_TEDGE* A;
    AG_TEDGE* B;
    explicit CoinPair(double offset) {
        SA = agshapes::bilinear({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, 1);
        SB = agshapes::bilinear({1, 0, offset, 2, 0, offset, 1, 1, offset, 2, 1, offset}, 1);
        const double a0[2] = {1, 0}, a1[2] = {1, 1}, b0[2] = {0, 1}, b1[2] = {0, 0};
        const double P0[3] = {1, 0, 0}, P1[3] = {1, 1, 0};
        const double Q0[3] = {1, 1, offset}, Q1[3] = {1, 0, offset};
        A = ag_tedge_make(nullptr, ag_curve_line(P0, P1, 3), ag_curve_line(a0, a1, 2));
        B = ag_tedge_make(nullptr, ag_curve_line(Q0, Q1, 3), ag_curve_line(b0, b1, 2));
    }
    ~CoinPair() {
        ag_free(&A);
        ag_free(&B);
        aguvimg::freeSrf(SA);
        aguvimg::freeSrf(SB);
    }
};

} // namespace

TEST(TedgeCoincide, SharedEdgeCoincidesInBothSamplingModes) {
    struct Case {
        const char* name;
        double offset;
        double tol;
        int mode;
        int expect;
    };
    const Case cases[] = {
        {"same edge, bisection", 0, 1e-6, 0, 1},
        {"same edge, dense", 0, 1e-6, 1, 1},
        {"1e-3 apart, tolerance 1e-2", 1e-3, 1e-2, 0, 1},
        {"1e-3 apart, tolerance 1e-4, bisection", 1e-3, 1e-4, 0, 0},
        {"1e-3 apart, tolerance 1e-4, dense", 1e-3, 1e-4, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoinPair p(c.offset);
        double dev = 0;
        EXPECT_EQ(
            ag_tedge_piece_coincident(0, 1, 0, c.tol, c.mode, 3, p.SA, p.SB, 0, 0, &dev, p.A, p.B),
            c.expect);
        if (c.expect == 1) {
            EXPECT_NEAR(dev, c.offset, 1e-9);
        }
    }
}

TEST(TedgeCoincide, WrongDirectionOnClosedEdgesAndCollapsedEdgesAreRejected) {
    CoinPair p(0);
    double dev = 0;
    // With a closed flag, B must run against A when the flips agree (K 0);
    // claiming they differ (K 1) asks for the same direction and fails.
    EXPECT_EQ(ag_tedge_piece_coincident(0, 1, 0, 1e-6, 0, 3, p.SA, p.SB, 1, 0, &dev, p.A, p.B), 1);
    EXPECT_EQ(ag_tedge_piece_coincident(0, 1, 1, 1e-6, 0, 3, p.SA, p.SB, 1, 0, &dev, p.A, p.B), 0);
    EXPECT_EQ(ag_tedge_piece_coincident(0, 1, 1, 1e-6, 1, 3, p.SA, p.SB, 0, 1, &dev, p.A, p.B), 0);
    // Both 3-D curves collapsed to a point: never coincident.
    const double O[3] = {1, 0.5, 0}, O2[3] = {1, 0.5 + 5e-6, 0};
    AG_CURVE* ea = static_cast<AG_CURVE*>(p.A->edge);
    AG_CURVE* eb = static_cast<AG_CURVE*>(p.B->edge);
    p.A->edge = ag_curve_line(O, O2, 3);
    p.B->edge = ag_curve_line(O2, O, 3);
    EXPECT_EQ(ag_tedge_degenerate(1e-5, static_cast<AG_CURVE*>(p.A->edge)), 1);
    EXPECT_EQ(ag_tedge_piece_coincident(0, 1, 0, 1e-2, 0, 3, p.SA, p.SB, 0, 0, &dev, p.A, p.B), 0);
    ag_free(&ea);
    ag_free(&eb);
    // Iso-parameter detection of parameter curves.
    EXPECT_EQ(ag_pcrv_iso_u(static_cast<AG_CURVE*>(p.A->pedge)), 1);
    EXPECT_EQ(ag_pcrv_iso_v(static_cast<AG_CURVE*>(p.A->pedge)), 0);
    EXPECT_EQ(ag_pcrv_iso_u(nullptr), 0);
}
