#include "Application/Actions/TpAffineMatrix.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Expected values are single-precision facts: the turn's cosine and sine are
// the floats nearest the double results, the decomposed angles agree within
// float rounding, and everything that is only multiplied and added is exact.

TEST(TpAffineMatrix, ElementsAreRowMajorAndTheProductAppliesTheRightFactorFirst) {
    TpAffineMatrix m;
    float v = 1.0f;
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 3; ++k)
            m.set(r, k, v++);
    float all[6];
    m.toArray(all);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(all[i], float(i + 1));
    EXPECT_EQ(m.get(1, 0), 4.0f);
    EXPECT_EQ(m.get(2, 0), 0.0f); // outside the matrix

    // Scale by 2 about the origin, then move by (5, 7): the point (1, 1)
    // goes to (2, 2) first and then to (7, 9).
    const TpAffineMatrix both = TpAffineMatrix::translation(5.0f, 7.0f) *
                                TpAffineMatrix::scaleAbout(0.0f, 0.0f, 2.0f, 2.0f);
    float x = 1.0f, y = 1.0f;
    both.apply(x, y);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(y, 9.0f);
    float dx = 1.0f, dy = 1.0f;
    both.applyToVector(dx, dy);
    EXPECT_EQ(dx, 2.0f);
    EXPECT_EQ(dy, 2.0f);
}

TEST(TpAffineMatrix, IdentityAndEqualityRefuseNaN) {
    TpAffineMatrix fresh;
    EXPECT_TRUE(fresh.isIdentity());
    TpAffineMatrix nan;
    nan.set(0, 0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(nan.isIdentity());
    EXPECT_FALSE(nan == nan);
    nan.setIdentity();
    EXPECT_TRUE(nan.isIdentity());
}

TEST(TpAffineMatrix, TurnsUseTheDoubleAngleRoundedToFloat) {
    struct Case {
        float degrees;
        float cosine, sine; // the floats nearest the double results
    };
    // 90 degrees through the float nearest 1/180 is a hair past a quarter
    // turn: its cosine is a tiny negative number, not 0.
    const Case cases[] = {
        {0.0f, 1.0f, 0.0f},
        {30.0f, 0.8660254f, 0.5f},
        {-30.0f, 0.8660254f, -0.5f},
        {90.0f, -4.3711390e-08f, 1.0f},
        {180.0f, -1.0f, -8.7422777e-08f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const TpAffineMatrix m = TpAffineMatrix::rotationAbout(10.0f, 20.0f, c.degrees);
        EXPECT_NEAR(m.a, c.cosine, 1e-7f);
        EXPECT_NEAR(m.c, c.sine, 1e-7f);
        EXPECT_EQ(m.b, -m.c);
        EXPECT_EQ(m.d, m.a);
        // The centre stays where it is.
        float x = 10.0f, y = 20.0f;
        m.apply(x, y);
        EXPECT_NEAR(x, 10.0f, 2e-6f);
        EXPECT_NEAR(y, 20.0f, 2e-6f);
    }
}

TEST(TpAffineMatrix, DecomposeGivesBackScalesTurnAndOffset) {
    struct Case {
        float degrees, sx, sy, cx, cy;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, 0.0f, 0.0f},     {30.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {-30.0f, 1.0f, 1.0f, 0.0f, 0.0f},   {45.0f, 2.0f, 3.0f, 10.0f, 20.0f},
        {-120.0f, 1.5f, 1.5f, -4.0f, 8.0f}, {180.0f, 0.5f, 1.0f, 3.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        const TpAffineMatrix m = TpAffineMatrix::rotationAbout(c.cx, c.cy, c.degrees) *
                                 TpAffineMatrix::scaleAbout(c.cx, c.cy, c.sx, c.sy);
        float sx = 0, sy = 0, degrees = 0, tx = 0, ty = 0;
        TpAffineMatrix::decompose(m, sx, sy, degrees, tx, ty);
        EXPECT_NEAR(sx, c.sx, 1e-5f);
        EXPECT_NEAR(sy, c.sy, 1e-5f);
        EXPECT_NEAR(degrees, c.degrees, 2e-3f);
        EXPECT_EQ(tx, m.tx);
        EXPECT_EQ(ty, m.ty);
    }
    float sx = 0, sy = 0, degrees = 1, tx = 1, ty = 1;
    TpAffineMatrix::decompose(TpAffineMatrix(), sx, sy, degrees, tx, ty);
    EXPECT_EQ(sx, 1.0f);
    EXPECT_EQ(sy, 1.0f);
    EXPECT_EQ(degrees, 0.0f);
    EXPECT_EQ(tx, 0.0f);
    EXPECT_EQ(ty, 0.0f);
}

TEST(TpAffineMatrix, DecomposeStaysFiniteForDegenerateMatrices) {
    // A product of turns may round the cosine a hair past 1, and a squashed
    // matrix has a zero column: neither may give a NaN turn.
    TpAffineMatrix past;
    past.d = 1.0000001f;
    TpAffineMatrix flat = TpAffineMatrix::scaleAbout(0.0f, 0.0f, 0.0f, 0.0f);
    for (const TpAffineMatrix& m : {past, flat}) {
        float sx = 0, sy = 0, degrees = 0, tx = 0, ty = 0;
        TpAffineMatrix::decompose(m, sx, sy, degrees, tx, ty);
        EXPECT_TRUE(std::isfinite(degrees));
        EXPECT_EQ(degrees, 0.0f);
    }
}

TEST(TpAffineMatrix, CanvasTransformsAreIndependentValues) {
    const TpAffineMatrix turned = TpAffineMatrix::translation(7.0f, -3.0f) *
                                  TpAffineMatrix::rotationAbout(0.0f, 0.0f, 30.0f) *
                                  TpAffineMatrix::scaleAbout(0.0f, 0.0f, 2.0f, 2.0f);
    const CanvasTransform first = TpAffineMatrix::toCanvasTransform(turned);
    const CanvasTransform second = TpAffineMatrix::toCanvasTransform(TpAffineMatrix());
    // The first record is not overwritten by the second call.
    EXPECT_NEAR(first.rotation, 30.0f, 2e-3f);
    EXPECT_NEAR(first.sx, 2.0f, 1e-5f);
    EXPECT_NEAR(first.invSx, 0.5f, 1e-5f);
    EXPECT_EQ(first.tx, 7.0f);
    EXPECT_EQ(first.ty, -3.0f);
    EXPECT_EQ(first.cx, 0.0f);
    EXPECT_NEAR(first.sinR, 0.5f, 1e-5f);
    EXPECT_EQ(second.rotation, 0.0f);
    EXPECT_EQ(second.sx, 1.0f);
    EXPECT_EQ(second.tx, 0.0f);
}
