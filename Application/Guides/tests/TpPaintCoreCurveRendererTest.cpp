/*
 * Renders French curve guides and checks how the template picture and the outline are combined. A
 * curve definition takes its shape from a data provider, and the renderer reads the definition on
 * each render, giving a full picture or, in fast mode, the outline alone. The turned template and
 * the outline image can be asked for separately, so the tests compare covered pixel counts between
 * them.
 */
#include "Application/Guides/TpPaintCoreCurveRenderer.h"

#include "Application/Guides/TpBSplineCurveDefinition.h"
#include "Application/Guides/TpFrenchCurveDataProviders.h"
#include "Application/Guides/TpGuideManipulator.h"

#include "GuideTestSupport.h"

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <gtest/gtest.h>

#include <string>

using guidetest::coveredPixels;
using guidetest::GuideScope;

namespace {

// A template picture whose left half only is opaque, to tell a mirrored
// picture from a plain one; other names are missing.
ilImageRef leftHalfPicture(const ktString::IString& name, int) {
    if (std::u16string(name.asWChar()) != u"french_curve_2.png")
        return {};
    auto* image =
        new ilDKMemoryImg(ilSize(1305, 647, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    // The reference takes hold of the new image before it is filled and keeps it alive through the
    // return.
    ilImageRef ref(image);
    const uint8_t clear[4] = {0, 0, 0, 0}, grey[4] = {128, 128, 128, 255};
    (void)image->fillRegion(0, 0, 0, 1305, 647, 1, clear, nullptr, nullptr);
    (void)image->fillRegion(0, 0, 0, 652, 647, 1, grey, nullptr, nullptr);
    return ref;
}

// Member order matters: the renderer is built with the definition's address and the definition is
// given a provider's, so each is declared after what it points to and destroyed before it. The
// scope comes first and goes last.
struct CurveScene {
    GuideScope scope{1000, 800};
    TpFrenchCurve1DataProvider one;
    TpFrenchCurve2DataProvider two;
    TpFrenchCurve3DataProvider three;
    TpBSplineCurveDefinition definition;
    TpPaintCoreCurveRenderer renderer{&definition};
    CurveScene() { definition.setShape(&two); }
};

} // namespace

TEST(TpPaintCoreCurveRenderer, TheFullPictureLaysTheTemplateUnderTheOutlineWithABorder) {
    CurveScene s;
    ilImageRef picture = s.renderer.render();
    ASSERT_TRUE(picture);
    // Shape 2 at scale 12 within its control points' extents, plus 56.
    EXPECT_LE(picture->getWidth(), 899);
    EXPECT_LE(picture->getHeight(), 462);
    EXPECT_GT(picture->getWidth(), 700);
    const int w = picture->getWidth(), h = picture->getHeight();
    // The outer border is empty (the test's template picture, a full
    // rectangle zoomed, leaves 9 pixels of it); the template fills the
    // middle.
    EXPECT_EQ(coveredPixels(picture.get(), 0, 0, w, 8), 0);
    EXPECT_EQ(coveredPixels(picture.get(), 0, 0, 8, h), 0);
    // All 40 x 40 = 1600 pixels must be covered, which the thin outline could not do.
    EXPECT_EQ(coveredPixels(picture.get(), w / 2 - 20, h / 2 - 20, 40, 40), 1600);
    // The template picture zoomed to scale / pixels per unit.
    ASSERT_NE(s.renderer.turnedTexture(), nullptr);
    // 1305 * 12 / 18 = 870 and 647 * 12 / 18 is about 431; the tolerance of 2 leaves room for
    // rounding.
    EXPECT_NEAR(s.renderer.turnedTexture()->getWidth(), 1305 * 12.0 / 18.0, 2.0);
    EXPECT_NEAR(s.renderer.turnedTexture()->getHeight(), 647 * 12.0 / 18.0, 2.0);
    ilImageRef outline = s.renderer.outlineImage();
    ASSERT_TRUE(outline);
    EXPECT_GT(coveredPixels(picture.get(), 0, 0, w, h),
              4 * coveredPixels(outline.get(), 0, 0, w, h));
    EXPECT_GT(coveredPixels(outline.get(), 0, 0, w, h), 500);
}

TEST(TpPaintCoreCurveRenderer, FastPicturesHaveTheOutlineOnlyAndKeepTheOutlineImage) {
    CurveScene s;
    ilImageRef full = s.renderer.render();
    ilImageRef outline = s.renderer.outlineImage();
    s.renderer.setFastMode(true);
    ilImageRef fast = s.renderer.render();
    ASSERT_TRUE(fast);
    // Compares addresses: a fast render must leave the outline image of the full render in place,
    // not paint an equal one.
    EXPECT_EQ(s.renderer.outlineImage().get(), outline.get());
    const int w = fast->getWidth(), h = fast->getHeight();
    const int line = coveredPixels(fast.get(), 0, 0, w, h);
    EXPECT_GT(line, 500);
    EXPECT_LT(line, coveredPixels(full.get(), 0, 0, w, h) / 4);
}

TEST(TpPaintCoreCurveRenderer, AFlippedCurveShowsItsTemplateMirroredAndAMissingOneNone) {
    CurveScene s;
    // The loader has to be in place before loadTexture(), which fetches the template through it.
    TpGuideManipulator::setImageLoader(&leftHalfPicture);
    s.renderer.loadTexture();
    ASSERT_TRUE(s.renderer.render());
    ilImage* plain = s.renderer.turnedTexture();
    ASSERT_NE(plain, nullptr);
    const int tw = plain->getWidth(), th = plain->getHeight();
    // At a width of 870 the opaque part ends near column 435. The boxes cover columns 0 to 430 and
    // 439 to 869, so the blended edge in between counts for neither half.
    EXPECT_GT(coveredPixels(plain, 0, 0, tw / 2 - 4, th), 1000);
    EXPECT_EQ(coveredPixels(plain, tw / 2 + 4, 0, tw / 2 - 4, th), 0);
    s.definition.flip();
    ASSERT_TRUE(s.renderer.render());
    // Asked for again after the render, since the earlier pointer belongs to the unflipped
    // picture. The flip needs no new loadTexture(), unlike the change of shape below.
    ilImage* mirrored = s.renderer.turnedTexture();
    EXPECT_EQ(coveredPixels(mirrored, 0, 0, tw / 2 - 4, th), 0);
    EXPECT_GT(coveredPixels(mirrored, tw / 2 + 4, 0, tw / 2 - 4, th), 1000);

    // Shape 3 has no picture with this loader: its full picture is the
    // outline alone.
    s.definition.setShape(&s.three);
    s.renderer.loadTexture();
    ilImageRef bare = s.renderer.render();
    ASSERT_TRUE(bare);
    const int w = bare->getWidth(), h = bare->getHeight();
    // Equal counts mean that nothing but the outline was painted.
    EXPECT_EQ(coveredPixels(bare.get(), 0, 0, w, h),
              coveredPixels(s.renderer.outlineImage().get(), 0, 0, w, h));
}
