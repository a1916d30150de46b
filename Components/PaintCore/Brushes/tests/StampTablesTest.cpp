/*
 * Checks the precomputed tables used for stamps by recomputing their entries with plain float
 * arithmetic, and then the matrix that gives a stamp its shape. The tables must be built before
 * they are read, which the fixture does ahead of its tests. Profile tables are shared between
 * equal profiles and reference counted, so an acquired one has to be released again. The matrix
 * tests work on exact small matrices and on stamps whose radii and angles get rounded, and need no
 * fixture.
 */
#include "Components/PaintCore/Brushes/StampTables.h"

#include <bit>
#include <cmath>

#include <gtest/gtest.h>

#include "Components/PaintCore/Brushes/Poly1D.h"
#include "Components/PaintCore/Brushes/ProfileLut.h"
#include "Components/PaintCore/Brushes/SolidProfile.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/StampMatrix.h"
#include "Components/PaintCore/Brushes/tests/BrushesTestSupport.h"

namespace {

class StampTablesFixture : public testing::Test {
protected:
    // Runs before each test of the fixture, so buildStampTables is called repeatedly in one
    // process and has to leave correct tables behind every time.
    void SetUp() override { buildStampTables(); }
};

// Logarithmic steps from 0 to 1: t = 0 gives (1 - 1) / 9 = 0, t = 24 gives (10 - 1) / 9 = 1, and t
// = 12 only about 0.24, so the rows lie closer together at low opacity.
float referenceScale(int t) {
    return (std::pow(10.0f, float(t) * (1.0f / 24.0f)) - 1.0f) * (1.0f / 9.0f);
}

} // namespace

using StampTablesTest = StampTablesFixture;

TEST_F(StampTablesTest, DistanceTableAgainstAFloatLoop) {
    // The table has 512 rows of 512 entries with the centre at row 255, column 255. At 255 cells
    // out the value is 255 / 255.5 * 4095 = 4086.99, rounded to 4087. The corner would come to
    // about 5780.
    const uint16_t* table = stampDistanceTable();
    EXPECT_EQ(table[255 * 512 + 255], 0);
    EXPECT_EQ(table[255 * 512 + 0], 4087);  // 255 cells
    EXPECT_EQ(table[0], 4096);              // beyond the rim: capped
    for (int i = 0; i < 512; ++i) {
        for (int j = 0; j < 512; ++j) {
            const float dx = float(j - 255), dy = float(i - 255);
            const float d = std::sqrt(dx * dx + dy * dy) * (1.0f / 255.5f) * 4095.0f;
            // The cap of 4096 is also the index of the extra zero entry that ends a row of the
            // profile table.
            const float expected = std::min(std::nearbyint(d), 4096.0f);
            ASSERT_EQ(table[i * 512 + j], uint16_t(expected)) << i << "," << j;
        }
    }
}

TEST_F(StampTablesTest, MantissasAndFastSqrt) {
    // Both halves cover 2048 steps, or 11 bits of the mantissa: the first holds roots of [1, 2),
    // the second roots of [2, 4). Two are needed because an odd exponent leaves a factor of 2
    // under the root. The roots lie in [1, 2), so their exponent is constant and the low 23 bits
    // suffice.
    const uint32_t* m = sqrtMantissaTable();
    for (int i = 0; i < 2048; ++i) {
        const float a = 1.0f + float(i) / 2048.0f;
        ASSERT_EQ(m[i], std::bit_cast<uint32_t>(std::sqrt(a)) & 0x7fffffu) << i;
        ASSERT_EQ(m[2048 + i], std::bit_cast<uint32_t>(std::sqrt(a + a)) & 0x7fffffu) << i;
    }
    // The 11 mantissa bits kept give a relative error below 2^-12 and never
    // an answer above the true root.
    for (float x = 1e-6f; x < 2e7f; x *= 1.0137f) {
        const float exact = std::sqrt(x);
        const float fast = fastSqrt(x);
        ASSERT_LE(fast, exact) << x;
        ASSERT_LT((exact - fast) / exact, 1.0f / 4096.0f) << x;
    }
    // Powers of two have an empty mantissa, so dropping its low bits loses nothing and the root
    // must be exact.
    for (float square : {1.0f, 4.0f, 16.0f, 256.0f, 1024.0f * 1024.0f})
        EXPECT_EQ(fastSqrt(square), std::sqrt(square));
    // A negative input comes back unchanged, not as NaN.
    EXPECT_EQ(fastSqrt(-2.5f), -2.5f);
}

TEST_F(StampTablesTest, OpacityScalesAndMap) {
    const float* scale = opacityScales();
    EXPECT_EQ(scale[0], 0.0f);
    EXPECT_EQ(scale[24], 1.0f);
    for (int t = 0; t < 25; ++t)
        EXPECT_NEAR(scale[t], referenceScale(t), 1e-6f) << t;
    // Indexed by opacity in whole percent, 0 to 100.
    const int32_t* map = opacityToTableMap();
    const int32_t start[8] = {0, 1, 2, 2, 3, 4, 4, 5};
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(map[p], start[p]) << p;
    // Rows 23 and 24 have scales of about 0.898 and 1, with the midpoint near 0.949. That puts 94
    // percent in row 23 and 95 in row 24.
    for (int p = 95; p <= 100; ++p)
        EXPECT_EQ(map[p], 24) << p;
    EXPECT_EQ(map[94], 23);
    // Every entry is the nearest scale (a tie going up).
    for (int p = 0; p <= 100; ++p) {
        const float b = float(p) * 0.01f;
        int best = 0;
        // The scales rise with t, so accepting an equal distance lets the higher row win.
        for (int t = 1; t < 25; ++t)
            if (std::fabs(scale[t] - b) <= std::fabs(scale[best] - b))
                best = t;
        EXPECT_EQ(map[p], best) << p;
    }
    const struct {
        float opacity;
        int row;
    } cases[] = {{0, 0}, {1, 24}, {0.5f, 18}, {0.02f, 2}, {0.03f, 2}, {-1, 0}, {3, 24}};
    // Opacities outside 0 to 1 end in the first or last row. For 0.5, row 18 with about 0.514 is
    // nearer than row 17 with about 0.457.
    for (const auto& c : cases)
        EXPECT_EQ(profileTableIndex(c.opacity), c.row) << c.opacity;
}

TEST_F(StampTablesTest, ProfileLutSize) {
    // The size is the radius times 4095 / 255, cut to a whole number: 56 gives 899.3 and so 899.
    // The larger fractional radius counts as the next whole pixel, 56.5 as 57 giving 915, while
    // 5.3125 is used as it is and gives 85. 300 shows that the size is not capped at 4095.
    const struct {
        float radius;
        int size;
    } cases[] = {{56, 899}, {56.5f, 915}, {0, 0}, {5, 80}, {5.3125f, 85}, {255, 4095}, {300, 4817}};
    for (const auto& c : cases)
        EXPECT_EQ(profileLutSize(c.radius), c.size) << c.radius;
}

TEST_F(StampTablesTest, ProfileLutRowsAgainstAFloatLoop) {
    Hold<Poly1D> profile(new Poly1D(1, 0, 1.42525f, -7.01f, 4.587f));
    Adopt<ProfileLut> lut(acquireProfileLut(profile.p));
    const uint16_t* rows = lut->rows();
    const float* scale = opacityScales();
    for (int t = 0; t < 25; ++t) {
        for (int i = 0; i < 4096; ++i) {
            const float v = profile->value(float(i) * (1.0f / 4095.0f)) * scale[t];
            // The product is cut, not rounded, so only a value of 1 or more reaches 255; 0.999
            // gives 254.
            const int expected = v <= 0 ? 0 : v >= 1 ? 255 : int(v * 255.0f);
            ASSERT_EQ(rows[t * 4097 + i], expected) << t << "," << i;
        }
        // A row has 4097 entries; the last one lies past the end of the profile and is zero
        // whatever the profile is.
        EXPECT_EQ(rows[t * 4097 + 4096], 0);
    }
    for (int i = 0; i < 4097; ++i)
        ASSERT_EQ(rows[i], 0) << "row 0 deposits nothing";
    // The profile is 1 at the centre and the scale of row 24 is 1, so this entry is full.
    EXPECT_EQ(rows[24 * 4097], 255);

    // A profile above 1 or below 0 saturates.
    Hold<Poly1D> wild(new Poly1D(3, -7));
    Adopt<ProfileLut> saturated(acquireProfileLut(wild.p));
    EXPECT_EQ(saturated->rows()[24 * 4097], 255);
    EXPECT_EQ(saturated->rows()[24 * 4097 + 4095], 0);
}

TEST_F(StampTablesTest, EqualProfilesShareOneLut) {
    Hold<Poly1D> a(new Poly1D(1, -1));
    Hold<Poly1D> b(new Poly1D(1, -1));
    Hold<SolidProfile> c(new SolidProfile(0.5f));
    ProfileLut* first = acquireProfileLut(a.p);
    ProfileLut* again = acquireProfileLut(b.p);
    EXPECT_EQ(first, again);
    EXPECT_EQ(currentProfileLut(), first);
    EXPECT_EQ(first->getRefCount(), 3); // current + two holders
    EXPECT_NE(first->profile(), a.p);   // a clone
    // A different profile takes over as the current table, which gives up one count on the first.
    // Its two holders keep it readable.
    ProfileLut* other = acquireProfileLut(c.p);
    EXPECT_NE(other, first);
    EXPECT_EQ(currentProfileLut(), other);
    EXPECT_EQ(first->getRefCount(), 2); // still alive for its holders
    EXPECT_EQ(first->rows()[24 * 4097 + 4095], 0);
    // One release per acquire. first and again are the same object, so it is released twice, which
    // drops its last two counts.
    first->unref();
    again->unref();
    other->unref();
}

TEST(StampMatrix, Operations) {
    // The determinant is 1 * 4 - 2 * 2 = 0. A failed invert has to report false and leave the
    // matrix as it was.
    StampMatrix singular(1, 2, 2, 4);
    EXPECT_FALSE(singular.invert());
    EXPECT_EQ(singular, StampMatrix(1, 2, 2, 4));
    StampMatrix m(2, 1, 1, 1);
    ASSERT_TRUE(m.invert());
    EXPECT_EQ(m, StampMatrix(1, -1, -1, 2));
    StampMatrix p(1, 2, 3, 4);
    p.premultiply(StampMatrix(0, 1, 1, 0)); // rows swapped
    EXPECT_EQ(p, StampMatrix(3, 4, 1, 2));
    p.postmultiply(StampMatrix(0, 1, 1, 0)); // columns swapped
    EXPECT_EQ(p, StampMatrix(4, 3, 2, 1));
    // The first factor scales the upper row and the second the lower: (4, 3) becomes (8, 6), and
    // (2, 1) becomes (1, 0.5).
    p.scaleRows(2, 0.5f);
    EXPECT_EQ(p, StampMatrix(8, 6, 1, 0.5f));
    p.setDiagonal(3, 5);
    EXPECT_EQ(p, StampMatrix(3, 0, 0, 5));
    EXPECT_FALSE(p.isIdentity());
    EXPECT_TRUE(StampMatrix().isIdentity());

    StampMatrix s;
    // decompose has to undo this call: radii, shear and angle in radians come back in the same
    // order, up to float rounding.
    s.setRotationScaleShear(7, 3, 0.4f, 0.6f);
    float rx, ry, k, angle;
    s.decompose(rx, ry, k, angle);
    EXPECT_NEAR(rx, 7, 1e-5);
    EXPECT_NEAR(ry, 3, 1e-5);
    EXPECT_NEAR(k, 0.4f, 1e-5);
    EXPECT_NEAR(angle, 0.6f, 1e-6);
}

TEST(StampMatrix, ComputeStampMatrixRounds) {
    struct Case {
        float radius, aspect, rotation;
        float rx, ry, angle; // expected radii and angle in degrees
    };
    // The angle changes sign and goes to the nearest 3 degrees, halves away from zero: 1.4 gives
    // 0, 1.5 gives -3. Small radii go to sixteenths: 5.3125 * 0.5 = 2.65625 is 42.5 sixteenths and
    // becomes 43, or 2.6875. Larger ones go to whole pixels: 57 * 0.3 = 17.1 becomes 17.
    const Case cases[] = {
        {5, 1, 0, 5, 5, 0},        {5, 1, 1.4f, 5, 5, 0},    {5, 1, 1.5f, 5, 5, -3},
        {5, 1, -1.5f, 5, 5, 3},    {5, 1, 90, 5, 5, -90},    {5.3125f, 0.5f, 0, 5.3125f, 2.6875f, 0},
        {60, 0.5f, 0, 60, 30, 0},  {57, 0.3f, 10, 57, 17, -9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.radius << " " << c.aspect << " " << c.rotation);
        Hold<Stamp> stamp(new Stamp);
        // With the stamp's own quantisation off, the rounding seen here comes from
        // computeStampMatrix alone.
        stamp->setQuantized(false);
        stamp->setRadius(c.radius);
        stamp->setAspect(c.aspect);
        stamp->setRotation(c.rotation);
        StampMatrix expected;
        expected.setRotationScaleShear(c.rx, c.ry, 0,
                                       float(double(c.angle) * 0.017453292519943295));
        EXPECT_EQ(computeStampMatrix(*stamp), expected);
    }
}

TEST(StampMatrix, ComputeStampMatrixWithATransform) {
    Hold<Stamp> stamp(new Stamp);
    stamp->setRadius(10);
    // A shear of 0.23 becomes 0.2; radii become whole pixels.
    StampMatrix shear;
    shear.setRotationScaleShear(1.0f, 1.0f, 0.23f, 0.0f);
    stamp->setTransform(shear);
    const StampMatrix m = computeStampMatrix(*stamp);
    float rx, ry, k, angle;
    m.decompose(rx, ry, k, angle);
    EXPECT_NEAR(rx, 10, 1e-4);
    EXPECT_NEAR(ry, 10, 1e-4);
    EXPECT_NEAR(k, 0.2f, 1e-5);
    // A large shear is limited to 1.5.
    shear.setRotationScaleShear(1.0f, 1.0f, -4.0f, 0.0f);
    stamp->setTransform(shear);
    computeStampMatrix(*stamp).decompose(rx, ry, k, angle);
    // The limit keeps the sign, so -4 ends at -1.5 and not at 1.5.
    EXPECT_NEAR(k, -1.5f, 1e-5);
}
