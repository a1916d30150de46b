/*
 * Checks the affine matrices for turning and scaling about a point by sending points through their
 * product and by reading uniform scalings back with decompose.
 */
#include "Application/Tools/Canvas/TpLayerMatrices.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"

#include <gtest/gtest.h>

namespace {

// The new x is held back in nx because the second row still needs the old x.
void mapPoint(const TpAffineMatrix& m, float& x, float& y) {
    const float nx = m.a * x + m.b * y + m.tx;
    y = m.c * x + m.d * y + m.ty;
    x = nx;
}

} // namespace

TEST(TpLayerMatrices, TurnsAndScalingsKeepTheirCentreAndComposeScaleFirst) {
    struct Case {
        float degrees, sx, sy;
    };
    const Case cases[] = {{90.0f, 1.0f, 1.0f},
                          {30.0f, 2.0f, 2.0f},
                          {-45.0f, 1.5f, 0.5f},
                          {0.0f, 3.0f, 1.0f},
                          {170.0f, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees, " << c.sx << " x " << c.sy);
        // The right factor acts first. For 30 degrees and 2 x 2, (50, 30) is scaled to (60, 30)
        // and then turned to about (57.3, 40).
        const TpAffineMatrix m =
            TpLayerMatrices::product(TpLayerMatrices::rotationAbout(40.0f, 30.0f, c.degrees),
                                     TpLayerMatrices::scalingAbout(40.0f, 30.0f, c.sx, c.sy));
        float x = 40.0f, y = 30.0f;
        mapPoint(m, x, y);
        EXPECT_NEAR(x, 40.0f, 1e-3f);
        EXPECT_NEAR(y, 30.0f, 1e-3f);
        // A point right of the centre is scaled, then turned counter-clockwise.
        x = 50.0f;
        y = 30.0f;
        mapPoint(m, x, y);
        const double r = double(c.degrees) * M_PI / 180.0;
        EXPECT_NEAR(x, 40.0 + 10.0 * c.sx * std::cos(r), 1e-3);
        EXPECT_NEAR(y, 30.0 + 10.0 * c.sx * std::sin(r), 1e-3);
        // Uneven scalings are checked through the mapped points alone; for even ones the
        // translation must come back exactly, the rest within a tolerance.
        if (c.sx == c.sy) {
            const CanvasTransform t = TpLayerMatrices::decompose(m);
            EXPECT_NEAR(t.sx, c.sx, 1e-4f);
            EXPECT_NEAR(t.sy, c.sy, 1e-4f);
            EXPECT_NEAR(t.rotation, c.degrees, 1e-2f);
            EXPECT_EQ(t.tx, m.tx);
            EXPECT_EQ(t.ty, m.ty);
        }
    }
}
