#include "Components/Geometry/Projection/agDirInCorner.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using DirInCornerTestV = std::array<double, 3>;

struct DirInCornerTestCase {
    const char* name;
    DirInCornerTestV A, B, R;
    bool curved;
    DirInCornerTestV KA, KB, KR;
    int expected;
};

} // namespace

TEST(DirInCorner, CornersAndSecondOrderTies) {
    const DirInCornerTestV z{0, 0, 0};
    const DirInCornerTestCase cases[] = {
        {"straight, left", {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, false, z, z, z, 1},
        {"straight, right", {1, 0, 0}, {1, 0, 0}, {0, -1, 0}, false, z, z, z, 0},
        {"straight, along B", {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, false, z, z, z, 3},
        {"straight, along -A", {1, 0, 0}, {1, 0, 0}, {-1, 0, 0}, false, z, z, z, 2},
        {"convex, inside", {1, 0, 0}, {0, 1, 0}, {-1, 1, 0}, false, z, z, z, 1},
        {"convex, outside", {1, 0, 0}, {0, 1, 0}, {1, -1, 0}, false, z, z, z, 0},
        {"convex, right of B only", {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, false, z, z, z, 0},
        {"reflex, right of both", {1, 0, 0}, {0, -1, 0}, {-1, -1, 0}, false, z, z, z, 0},
        {"reflex, left of B only", {1, 0, 0}, {0, -1, 0}, {1, -1, 0}, false, z, z, z, 1},
        {"reflex, left of A only", {1, 0, 0}, {0, -1, 0}, {-1, 1, 0}, false, z, z, z, 1},
        {"along B, bends more left",
         {1, 0, 0},
         {0, 1, 0},
         {0, 1, 0},
         true,
         z,
         {-1, 0, 0},
         {-2, 0, 0},
         1},
        {"along B, bends less",
         {1, 0, 0},
         {0, 1, 0},
         {0, 1, 0},
         true,
         z,
         {-1, 0, 0},
         {-0.5, 0, 0},
         0},
        {"along B, same bend", {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, true, z, {-1, 0, 0}, {-1, 0, 0}, 3},
        {"along -A, same bend", {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, true, {0, 1, 0}, z, {0, 1, 0}, 2},
        {"turns back, probe between",
         {1, 0, 0},
         {-1, 0, 0},
         {0, 1, 0},
         true,
         {0, 1, 0},
         {0, -1, 0},
         z,
         1},
        {"turns back, all one curve", {1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, true, z, z, z, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double* KA = c.curved ? c.KA.data() : nullptr;
        const double* KB = c.curved ? c.KB.data() : nullptr;
        const double* KR = c.curved ? c.KR.data() : nullptr;
        EXPECT_EQ(ag_dir_in_corner(c.A.data(), KA, c.B.data(), KB, nullptr, c.R.data(), KR, -1, 3),
                  c.expected);
        // In 2-D without a normal the answer is the same.
        EXPECT_EQ(ag_dir_in_corner(c.A.data(), KA, c.B.data(), KB, nullptr, c.R.data(), KR, 0, 2),
                  c.expected);
        // Reversing the probe by the mode equals handing in -R.
        const DirInCornerTestV nR{-c.R[0], -c.R[1], -c.R[2]};
        EXPECT_EQ(ag_dir_in_corner(c.A.data(), KA, c.B.data(), KB, nullptr, nR.data(), KR, 1, 3),
                  c.expected);
    }
    const DirInCornerTestV A{1, 0, 0};
    EXPECT_EQ(
        ag_dir_in_corner(A.data(), nullptr, A.data(), nullptr, nullptr, A.data(), nullptr, 0, 4),
        AG_CORNER_BAD_DIM);
    // Zero or non-finite directions have no side.
    const double nan = std::nan(""), inf = HUGE_VAL;
    const DirInCornerTestV B{0, 1, 0}, R{1, 1, 0}, zero{0, 0, 0}, NaN{nan, 0, 0}, Inf{inf, 0, 0},
        K{0, 0, 0};
    struct Bad {
        const char* name;
        DirInCornerTestV a, b, r;
        const double* n;
        const double* k;
    };
    const Bad bad[] = {
        {"A zero", zero, B, R, nullptr, nullptr},
        {"B zero", A, zero, R, nullptr, nullptr},
        {"R zero", A, B, zero, nullptr, nullptr},
        {"R not a number", A, B, NaN, nullptr, nullptr},
        {"A infinite", Inf, B, R, nullptr, nullptr},
        {"N zero", A, B, R, zero.data(), nullptr},
        {"N not a number", A, B, R, NaN.data(), nullptr},
        {"curvature not a number", A, B, R, nullptr, NaN.data()},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.name);
        const double* k = c.k != nullptr ? c.k : K.data();
        EXPECT_EQ(
            ag_dir_in_corner(c.a.data(), k, c.b.data(), K.data(), c.n, c.r.data(), K.data(), 0, 3),
            AG_CORNER_BAD_INPUT);
    }
}

TEST(DirInCorner, CurvesAtACorner) {
    // The boundary arrives along +x at the origin and leaves along +y: the
    // region on its left is the quadrant x < 0 < y.
    const double O[3] = {0, 0, 0}, W[3] = {-1, 0, 0}, Nn[3] = {0, 1, 0};
    const double D[3] = {-1, 1, 0}, Up[3] = {-1, 1, 0.5}, N[3] = {0, 0, 1};
    void* arrive = ag_curve_line_on(0, 1, W, O, 3);
    void* leave = ag_curve_line_on(0, 1, O, Nn, 3);
    void* probeIn = ag_curve_line_on(0, 1, O, D, 3);
    void* probeUp = ag_curve_line_on(0, 1, O, Nn, 3);
    void* tilted = ag_curve_line_on(0, 1, O, Up, 3);
    int onA = -1, onB = -1, status = -1;
    EXPECT_EQ(ag_curve_dir_in_corner(0, N, 0, 0.5, probeIn, 0, 1.0, arrive, 0, 0.0, leave, &onA,
                                     &onB, &status),
              1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(onA + onB, 0);
    // Forward reverses the probe: it then points out of the region.
    EXPECT_EQ(ag_curve_dir_in_corner(1, N, 0, 0.5, probeIn, 0, 1.0, arrive, 0, 0.0, leave, &onA,
                                     &onB, &status),
              0);
    // Along the leaving side: inside, flagged on B.
    EXPECT_EQ(ag_curve_dir_in_corner(0, N, 0, 0.5, probeUp, 0, 1.0, arrive, 0, 0.0, leave, &onA,
                                     &onB, &status),
              1);
    EXPECT_EQ(onA, 0);
    EXPECT_EQ(onB, 1);
    struct Tilt {
        int which;
        int status;
    };
    for (const Tilt& t : {Tilt{0, 15}, Tilt{1, 25}, Tilt{2, 35}}) {
        SCOPED_TRACE(t.status);
        void* c[3] = {probeIn, arrive, leave};
        c[t.which] = tilted;
        EXPECT_EQ(ag_curve_dir_in_corner(0, N, 0, 0.5, c[0], 0, t.which == 1 ? 0.5 : 1.0, c[1], 0,
                                         t.which == 2 ? 0.5 : 0.0, c[2], &onA, &onB, &status),
                  -1);
        EXPECT_EQ(status, t.status);
    }
    // 2-D curves without a normal use (0, 0, 1).
    const double o2[2] = {0, 0}, w2[2] = {-1, 0}, n2[2] = {0, 1}, d2[2] = {-1, 1};
    void* a2 = ag_curve_line_on(0, 1, w2, o2, 2);
    void* b2 = ag_curve_line_on(0, 1, o2, n2, 2);
    void* r2 = ag_curve_line_on(0, 1, o2, d2, 2);
    EXPECT_EQ(
        ag_curve_dir_in_corner(0, nullptr, 0, 0.5, r2, 0, 1.0, a2, 0, 0.0, b2, &onA, &onB, &status),
        1);
    EXPECT_EQ(ag_curve_dir_in_corner(0, nullptr, 0, 0.5, r2, 0, 1.0, a2, 0, 0.0, leave, &onA, &onB,
                                     &status),
              -1);
    EXPECT_EQ(status, 1);
    for (void* c : {arrive, leave, probeIn, probeUp, tilted, a2, b2, r2})
        ag_free(&c);
}

namespace {

// Start or end parameter of a curve made of one B-spline.
double dirInCornerTestEnd(void* c, bool atEnd) {
    const AG_SPLINE* bs = static_cast<AG_CURVE*>(c)->bs0;
    return atEnd ? *bs->noden->t : *bs->node0->t;
}

// The arc of the circle about (cx, cy) through the origin, leaving it
// towards the point (qx, qy) of the circle and ending at (rx, ry).
void* dirInCornerTestArc(double qx, double qy, double rx, double ry) {
    const double O[3] = {0, 0, 0}, Q[3] = {qx, qy, 0}, R[3] = {rx, ry, 0};
    int status = 0;
    return ag_curve_arc_3pt(O, Q, R, 3, &status);
}

} // namespace

TEST(DirInCorner, CurvedCornerTiesGoByCurvature) {
    // Real arcs that share their tangent at the corner: only their bending
    // tells whether the probe runs inside the region or out of it.
    const double N[3] = {0, 0, 1}, O[3] = {0, 0, 0}, W[3] = {-1, 0, 0}, Up[3] = {0, 1, 0};
    const double s = std::sqrt(0.5);
    // Arcs leaving the origin along +y; radius r, bending left (centre (-r, 0)) or right.
    auto upLeft = [&](double r) { return dirInCornerTestArc(-r + r * s, r * s, -r, r); };
    auto upRight = [&](double r) { return dirInCornerTestArc(r - r * s, r * s, r, r); };
    // Arcs leaving the origin along -x, bending up (centre (0, r)).
    auto backUp = [&](double r) { return dirInCornerTestArc(-r * s, r - r * s, -r, r); };
    void* lineIn = ag_curve_line_on(0, 1, W, O, 3);
    void* lineOut = ag_curve_line_on(0, 1, O, Up, 3);
    // The arriving side: the unit circle about (0, 1) reaching the origin
    // along +x, bending up; built leaving the origin and used reversed.
    void* arcIn = backUp(1.0);

    struct Case {
        const char* name;
        void* probe;
        void* arrive;
        int revArrive;
        void* leave;
        int expected, onA, onB;
    };
    void* leave1 = upLeft(1.0);
    const Case cases[] = {
        {"along B, bends more left", upLeft(0.5), lineIn, 0, leave1, 1, 0, 0},
        {"along B, bends less", upLeft(2.0), lineIn, 0, leave1, 0, 0, 0},
        {"along B, bends right", upRight(1.0), lineIn, 0, leave1, 0, 0, 0},
        {"along B, the same arc", upLeft(1.0), lineIn, 0, leave1, 1, 0, 1},
        {"along -A, bends more up", backUp(0.5), arcIn, 1, lineOut, 1, 0, 0},
        {"along -A, bends less", backUp(2.0), arcIn, 1, lineOut, 0, 0, 0},
        {"along -A, the same arc", backUp(1.0), arcIn, 1, lineOut, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.probe, nullptr);
        int onA = -1, onB = -1, status = -1;
        // A reversed arriving arc is read at its start, which is the corner.
        const double tA = dirInCornerTestEnd(c.arrive, c.revArrive == 0);
        EXPECT_EQ(ag_curve_dir_in_corner(0, N, 0, dirInCornerTestEnd(c.probe, false), c.probe,
                                         c.revArrive, tA, c.arrive, 0,
                                         dirInCornerTestEnd(c.leave, false), c.leave, &onA, &onB,
                                         &status),
                  c.expected);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(onA, c.onA);
        EXPECT_EQ(onB, c.onB);
    }
    for (const Case& c : cases) {
        void* p = c.probe;
        ag_free(&p);
    }
    for (void* c : {lineIn, lineOut, arcIn, leave1})
        ag_free(&c);
}
