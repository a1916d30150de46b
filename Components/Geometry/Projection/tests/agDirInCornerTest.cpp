#include "Components/Geometry/Projection/agDirInCorner.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"

#include <gtest/gtest.h>

#include <array>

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
