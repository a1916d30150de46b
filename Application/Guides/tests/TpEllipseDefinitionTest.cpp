/*
 * Checks the geometry of the ellipse guide against numbers that can be worked out by hand. Most
 * tests begin with startDefinition, which gives an ellipse centred at (700, 500) with semi-axes
 * 300 and 100, and then snap points, sample the outline, place handles or scale it. Snapped points
 * and handles are in the same coordinates as the centre, while outline points are relative to the
 * 720 by 240 image, whose middle is (360, 120). The last test also changes the shared paint
 * manager's size limits and sets them back.
 */
#include "Application/Guides/TpEllipseDefinition.h"

#include "Components/PaintCore/Manager/PaintManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using EllipsePoint = TpEllipseDefinition::Point;

// A definition as the ellipse tool starts it: reset (base semi-axes set),
// image sized and placed.
TpEllipseDefinition startDefinition() {
    TpEllipseDefinition e;
    // The base semi-axes are zero until this call, as the first test shows on a fresh definition.
    e.resetIfTooLarge();
    int32_t w = 0, h = 0;
    e.computeImageSize(w, h);
    e.updateImagePosition();
    return e;
}

} // namespace

TEST(TpEllipseDefinition, StartsAs600By200AtItsCentreWithTheBaseSemiAxesOfTheReset) {
    TpEllipseDefinition fresh;
    EXPECT_EQ(fresh.baseSemiAxisX(), 0.0f);
    EXPECT_EQ(fresh.baseSemiAxisY(), 0.0f);
    TpEllipseDefinition e = startDefinition();
    EXPECT_EQ(e.widthVertex().x, 400.0f);
    EXPECT_EQ(e.widthVertex().y, 500.0f);
    EXPECT_EQ(e.heightVertex().x, 700.0f);
    EXPECT_EQ(e.heightVertex().y, 600.0f);
    EXPECT_EQ(e.oppositeWidthVertex().x, 1000.0f);
    EXPECT_EQ(e.oppositeWidthVertex().y, 500.0f);
    EXPECT_EQ(e.oppositeHeightVertex().x, 700.0f);
    EXPECT_EQ(e.oppositeHeightVertex().y, 400.0f);
    EXPECT_EQ(e.baseSemiAxisX(), 300.0f);
    // The signs match centre minus vertex: 700 - 400 = 300 across, but 500 - 600 = -100 upright.
    EXPECT_EQ(e.baseSemiAxisY(), -100.0f);
    // The image is 1.2 times the ellipse's box each way: 600 becomes 720 and 200 becomes 240.
    EXPECT_EQ(e.imageWidth(), 720);
    EXPECT_EQ(e.imageHeight(), 240);
    int32_t x = 0, y = 0;
    e.imagePosition(x, y);
    // The position is the image's corner, half its size away from the centre.
    EXPECT_EQ(x, 700 - 360);
    EXPECT_EQ(y, 500 - 120);
    EXPECT_EQ(std::u16string(e.imageName().asWChar()), u"ellipse.png");
}

TEST(TpEllipseDefinition, SnapFollowsTheRayFromTheCentre) {
    struct Case {
        const char* name;
        float rotation;
        float x, y;
        float ex, ey;
    };
    // Columns are the rotation in degrees, the point given and the point expected. In the turned
    // row the semi-axis of 300 stands upright, so the point above the centre lands at y 500 - 300
    // = 200.
    const Case cases[] = {
        {"width side vertex", 0, 1000, 500, 1000, 500},
        {"above the centre", 0, 700, 300, 700, 400},
        {"below, inside", 0, 700, 550, 700, 600},
        {"left, far outside", 0, -5000, 500, 400, 500},
        // The ellipse turned by 90 degrees: its width axis stands upright.
        {"turned, along the width axis", 90, 700, 100, 700, 200},
        // The centre has no direction and goes to the width vertex.
        {"the centre", 0, 700, 500, 400, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TpEllipseDefinition e = startDefinition();
        e.setRotation(c.rotation);
        float x = c.x, y = c.y;
        e.snapPoint(x, y);
        EXPECT_NEAR(x, c.ex, 1e-3);
        EXPECT_NEAR(y, c.ey, 1e-3);
    }
    // Every point of a ray lands on one point, inside or outside.
    TpEllipseDefinition e = startDefinition();
    // The offset (60, 30) is (0.2, 0.3) in semi-axes, of length about 0.3606. Dividing by that
    // length puts the snapped point near (866.4, 583.2).
    float x0 = 760.0f, y0 = 530.0f;
    e.snapPoint(x0, y0);
    for (float k : {0.01f, 0.5f, 3.0f, 1000.0f}) {
        SCOPED_TRACE(k);
        float x = 700.0f + 60.0f * k, y = 500.0f + 30.0f * k;
        e.snapPoint(x, y);
        EXPECT_NEAR(x, x0, 1e-3);
        EXPECT_NEAR(y, y0, 1e-3);
    }
    // ... and on the ellipse.
    const double u = (x0 - 700.0) / 300.0, v = (y0 - 500.0) / 100.0;
    EXPECT_NEAR(u * u + v * v, 1.0, 1e-5);
}

TEST(TpEllipseDefinition, OutlineStepsOneDegreeNearTheVerticesAndCloses) {
    TpEllipseDefinition e = startDefinition();
    std::vector<float> points;
    e.outline(points);
    // Each point takes two floats, and the 217th repeats the first to close the outline.
    ASSERT_EQ(points.size(), 2u * 217u);
    EXPECT_FLOAT_EQ(points.front(), points[points.size() - 2]);
    EXPECT_NEAR(points[1], points.back(), 1e-3);
    // Point 0 is the right vertex at the image's middle; the first ten
    // steps are one degree each, the eleventh two.
    EXPECT_FLOAT_EQ(points[0], 360.0f + 300.0f);
    EXPECT_FLOAT_EQ(points[1], 120.0f);
    const auto angleOf = [&](size_t i) {
        // Dividing by the semi-axes first gives the ellipse's parameter angle, which is what
        // advances in whole degrees; the plain direction from the centre would not.
        return std::atan2((points[2 * i + 1] - 120.0) / 100.0, (points[2 * i] - 360.0) / 300.0) *
               180.0 / M_PI;
    };
    EXPECT_NEAR(angleOf(1), 1.0, 1e-3);
    EXPECT_NEAR(angleOf(10), 10.0, 1e-3);
    EXPECT_NEAR(angleOf(11), 12.0, 1e-3);
}

TEST(TpEllipseDefinition, HandlesScalingSaveRestoreAndLimits) {
    TpEllipseDefinition e = startDefinition();
    EllipsePoint p[4];
    e.handlePoints(42.0f, p);
    // Each handle lies 42 beyond its vertex: 500 + 100 + 42 = 642 and 700 - 300 - 42 = 358. The
    // order is greater y, left, right, smaller y.
    const EllipsePoint expected[4] = {{700, 642}, {358, 500}, {1042, 500}, {700, 358}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(p[i].x, expected[i].x, 1e-3);
        EXPECT_NEAR(p[i].y, expected[i].y, 1e-3);
    }
    e.save();
    e.scaleUniform(2.0f);
    EXPECT_EQ(e.semiAxisA(), 600.0f);
    EXPECT_EQ(e.semiAxisB(), 200.0f);
    // The factor applies to the saved semi-axis of 100 and not to the current 200, so the result
    // is 50. The other axis keeps its 600.
    e.scaleVertical(0.5f);
    EXPECT_EQ(e.semiAxisA(), 600.0f);
    EXPECT_EQ(e.semiAxisB(), 50.0f);
    e.restore();
    EXPECT_EQ(e.semiAxisA(), 300.0f);
    EXPECT_EQ(e.semiAxisB(), 100.0f);

    // The limit is three times the turned box: 1800 x 600.
    PaintManager& m = thePaintManager();
    // These limits belong to the process-wide manager, so they are kept here and put back at the
    // end for later tests.
    const int32_t side = m.maxImageSide, pixels = m.maxImagePixels;
    struct Case {
        int32_t maxSide;
        bool fits;
    };
    for (const Case c : {Case{1800, true}, Case{1799, false}}) {
        SCOPED_TRACE(c.maxSide);
        // With the pixel limit at the square of the side, 1800 x 600 stays far below it, and the
        // side alone decides: 1800 just fits, 1799 does not.
        m.setImageSizeLimits(c.maxSide, c.maxSide * c.maxSide);
        EXPECT_EQ(e.fitsImageLimits(), c.fits);
    }
    m.setImageSizeLimits(side, pixels);
}
