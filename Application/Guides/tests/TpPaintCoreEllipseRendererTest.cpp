#include "Application/Guides/TpEllipseDefinition.h"
#include "Application/Guides/TpPaintCoreEllipseRenderer.h"

#include "GuideTestSupport.h"

#include <gtest/gtest.h>

using guidetest::coveredPixels;
using guidetest::GuideScope;

TEST(TpPaintCoreEllipseRenderer,
     FullRendersLayTheScaledGraphicUnderTheOutlineLineOnlyKeepsTheCopy) {
    GuideScope scope(1000, 800);
    TpEllipseDefinition ellipse;
    ellipse.resetIfTooLarge();
    TpPaintCoreEllipseRenderer renderer(&ellipse);
    ilImageRef full = renderer.render();
    ASSERT_TRUE(full);
    EXPECT_EQ(full->getWidth(), 720);
    EXPECT_EQ(full->getHeight(), 240);
    // The graphic's 1500 pixels scaled by 600/1300 and 200/1300.
    ASSERT_NE(renderer.turnedTexture(), nullptr);
    EXPECT_NEAR(renderer.turnedTexture()->getWidth(), 1500.0 * 600.0 / 1300.0, 2.0);
    EXPECT_NEAR(renderer.turnedTexture()->getHeight(), 1500.0 * 200.0 / 1300.0, 2.0);

    ilImageRef lineOnly = renderer.currentImage();
    ASSERT_TRUE(lineOnly);
    EXPECT_NE(lineOnly.get(), full.get());
    // The outline is centred: its four vertices 300 and 100 pixels from the
    // image's middle (360, 120); the middle itself holds only the graphic.
    for (const auto& [x, y] :
         {std::pair{657, 117}, std::pair{57, 117}, std::pair{357, 17}, std::pair{357, 217}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        EXPECT_GT(coveredPixels(lineOnly.get(), x, y, 7, 7), 0);
    }
    EXPECT_EQ(coveredPixels(lineOnly.get(), 340, 100, 40, 40), 0);
    EXPECT_EQ(coveredPixels(full.get(), 340, 100, 40, 40), 1600);

    // While a handle is dragged only the outline is painted, and the copy
    // of the last full render stays.
    renderer.setMode(1);
    ilImageRef thin = renderer.render();
    ASSERT_TRUE(thin);
    EXPECT_EQ(coveredPixels(thin.get(), 340, 100, 40, 40), 0);
    EXPECT_GT(coveredPixels(thin.get(), 657, 117, 7, 7), 0);
    EXPECT_EQ(renderer.currentImage().get(), lineOnly.get());
}
