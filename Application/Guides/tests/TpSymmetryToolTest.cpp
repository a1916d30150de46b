#include "Application/Guides/TpSymmetryTool.h"

#include "Application/Guides/TpSymmetryManipulator.h"

#include "GuideTestSupport.h"

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"

#include <gtest/gtest.h>

#include <vector>

using guidetest::coveredPixels;
using guidetest::GuideScope;
using guidetest::opacityOf;

namespace {

// Symmetric drawing switched on for a test and off again after it.
struct Flags {
    Flags(bool x, bool y) {
        symmetryMirrorX = x;
        symmetryMirrorY = y;
    }
    ~Flags() { symmetryMirrorX = symmetryMirrorY = false; }
};

// The canvas middle in view pixels (y up), where the axes cross.
void canvasMiddle(GuideScope& scope, int& x, int& y) {
    int32_t cx = 0, cy = 0, w = 0, h = 0;
    scope.manager.getCanvasBounds(&cx, &cy, &w, &h, PaintManager::kCurrent);
    float mx = float(cx + w / 2), my = float(cy + h / 2);
    scope.manager.stackToView(&mx, &my, PaintManager::kCurrent);
    x = int(mx);
    y = int(my);
}

// Painted pixels of the axes in a band 5 pixels wide about a column or a
// row, and elsewhere.
int32_t column(ilImage* axes, int x, int height) {
    return coveredPixels(axes, x - 2, 0, 5, height);
}
int32_t row(ilImage* axes, int y, int width) {
    return coveredPixels(axes, 0, y - 2, width, 5);
}

} // namespace

TEST(TpSymmetryTool, EachFlagShowsTheCentreLineItMirrorsAcross) {
    struct Case {
        const char* name;
        bool x, y;
        bool vertical, horizontal;
    };
    const Case cases[] = {
        {"X: left and right mirror across the vertical line", true, false, true, false},
        {"Y: top and bottom mirror across the horizontal line", false, true, false, true},
        {"both", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuideScope scope(1000, 800);
        Flags flags(c.x, c.y);
        TpSymmetryTool tool(scope.tools);
        ASSERT_TRUE(tool.activate());
        ilImage* axes = tool.axesImage();
        ASSERT_NE(axes, nullptr);
        EXPECT_EQ(axes->getWidth(), 1000);
        EXPECT_EQ(axes->getHeight(), 800);
        EXPECT_FLOAT_EQ(opacityOf(scope, axes), 1.0f);
        int mx = 0, my = 0;
        canvasMiddle(scope, mx, my);
        ASSERT_GT(mx, 100);
        ASSERT_GT(my, 100);
        EXPECT_EQ(column(axes, mx, 800) > 300, c.vertical);
        EXPECT_EQ(row(axes, my, 1000) > 300, c.horizontal);
        // Nothing else: away from both centre lines the image is empty.
        EXPECT_EQ(coveredPixels(axes, 0, 0, mx - 5, my - 5), 0);
        EXPECT_EQ(coveredPixels(axes, mx + 5, my + 5, 1000 - mx - 5, 800 - my - 5), 0);
        // The axes were painted with the flags off and the flags are back.
        EXPECT_EQ(symmetryMirrorX, c.x);
        EXPECT_EQ(symmetryMirrorY, c.y);
        // Not the shown snap guide: strokes are not bent.
        EXPECT_EQ(TpSnapTool::activeSnapTool(), nullptr);
        EXPECT_TRUE(tool.deactivate());
        EXPECT_EQ(scope.overlayCount(), 0u);
    }
}

TEST(TpSymmetryTool, SwitchingTheFlagsOffRepaintsAndThenHidesTheGuide) {
    GuideScope scope(1000, 800);
    Flags flags(true, true);
    TpSymmetryTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    int mx = 0, my = 0;
    canvasMiddle(scope, mx, my);
    symmetryMirrorY = false;
    tool.refresh(true);
    ASSERT_TRUE(tool.isActive());
    EXPECT_GT(column(tool.axesImage(), mx, 800), 300);
    // The horizontal line is gone: left of the vertical one nothing shows.
    EXPECT_EQ(coveredPixels(tool.axesImage(), 0, 0, mx - 5, 800), 0);
    symmetryMirrorX = false;
    tool.refresh(true);
    EXPECT_FALSE(tool.isActive());
    EXPECT_EQ(scope.overlayCount(), 0u);
}

TEST(TpSymmetryTool, ThePressOnTheCloseHandleEndsSymmetryOtherPressesDimTheAxes) {
    GuideScope scope(1000, 800);
    Flags flags(true, false);
    TpSymmetryTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    ASSERT_NE(tool.closeHandle(), nullptr);
    EXPECT_EQ(tool.closeHandle()->position().x, 950);
    EXPECT_EQ(tool.closeHandle()->position().y, 725);
    ilImage* axes = tool.axesImage();
    EXPECT_FALSE(tool.penDown(scope.penAtTop(300, 300)));
    EXPECT_FLOAT_EQ(opacityOf(scope, axes), 0.15f);
    EXPECT_FALSE(tool.penDrag(scope.penAtTop(320, 300)));
    scope.tools->penUp.emit(scope.penAtTop(320, 300));
    EXPECT_FLOAT_EQ(opacityOf(scope, axes), 1.0f);
    // Hovering lights the handle.
    ilImage* normal = tool.closeHandle()->shownImage();
    scope.tools->penMove.emit(scope.penAtTop(950, 725));
    EXPECT_NE(tool.closeHandle()->shownImage(), normal);
    // (950, 75) y up is the handle.
    EXPECT_TRUE(tool.penDown(TpPenEvent(950.0f, 75.0f, 1.0f, 0u, TpPenEvent::Pen)));
    EXPECT_FALSE(symmetryMirrorX);
    EXPECT_FALSE(symmetryMirrorY);
    EXPECT_FALSE(tool.isActive());
    EXPECT_EQ(scope.overlayCount(), 0u);
}

TEST(TpSymmetryTool, HiddenAxesKeepTheHandleAndBlurAndSharpenModesSurvive) {
    struct Case {
        const char* name;
        bool blur, sharpen;
    };
    for (const Case& c : {Case{"blur", true, false}, Case{"sharpen", false, true}}) {
        SCOPED_TRACE(c.name);
        GuideScope scope(1000, 800);
        Flags flags(false, true);
        scope.manager.setBlurMode(c.blur, false);
        scope.manager.setSharpenMode(c.sharpen, false);
        TpSymmetryTool tool(scope.tools);
        ASSERT_TRUE(tool.activate());
        EXPECT_EQ(scope.manager.getBlurMode(), c.blur);
        EXPECT_EQ(scope.manager.getSharpenMode(), c.sharpen);
        tool.setAxesVisible(false);
        EXPECT_FLOAT_EQ(opacityOf(scope, tool.axesImage()), 0.0f);
        EXPECT_FLOAT_EQ(opacityOf(scope, tool.closeHandle()->shownImage()), 1.0f);
        tool.refresh(true);
        tool.setAxesVisible(true);
        EXPECT_FLOAT_EQ(opacityOf(scope, tool.axesImage()), 1.0f);
        EXPECT_EQ(scope.manager.getBlurMode(), c.blur);
        EXPECT_EQ(scope.manager.getSharpenMode(), c.sharpen);
        scope.manager.setBlurMode(false, false);
        scope.manager.setSharpenMode(false, false);
    }
}

TEST(TpSymmetryTool, AResizedWindowGetsNewAxesAndTheHandleMoves) {
    GuideScope scope(1000, 800);
    Flags flags(true, false);
    TpSymmetryTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    // Held here so that the old axes stay a distinct image the view can
    // be asked about after the tool lets them go.
    ilImageRef before(tool.axesImage());
    ASSERT_TRUE(before);
    const int32_t oldWidth = before->getWidth();
    scope.controller.setViewSize(700, 500);
    scope.tools->viewResized.emit();
    ilImage* after = tool.axesImage();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before.get());
    EXPECT_EQ(before->getWidth(), oldWidth);
    EXPECT_EQ(after->getWidth(), 700);
    EXPECT_EQ(after->getHeight(), 500);
    EXPECT_FLOAT_EQ(opacityOf(scope, after), 1.0f);
    EXPECT_EQ(opacityOf(scope, before.get()), -1.0f);
    EXPECT_EQ(tool.closeHandle()->position().x, 650);
    EXPECT_EQ(tool.closeHandle()->position().y, 425);
    int mx = 0, my = 0;
    canvasMiddle(scope, mx, my);
    EXPECT_GT(column(after, mx, 500), 200);
}

// A picture made or opened since gives the canvas a view of its own: the
// close handle shows there, where it was, and leaves the view's other
// elements (the pads' pictures) where they are. A handle kept from the
// first view named one of them in the second and carried it off.
TEST(TpSymmetryTool, TheCloseHandleFollowsTheCanvasIntoANewViewAndMovesNothingElse) {
    GuideScope scope(1000, 800);
    Flags flags(true, false);
    TpSymmetryTool tool(scope.tools);
    ASSERT_TRUE(tool.activate());
    int32_t x = 0, y = 0;
    float opacity = 0.0f;
    ASSERT_TRUE(scope.overlayOf(tool.closeHandle()->shownImage(), x, y, opacity));
    const size_t firstViewElements = scope.overlayCount();

    const int32_t document = scope.manager.createStack(nullptr);
    ASSERT_GE(document, 0);
    TpLayerStackView* next = TpLayerStackView::fromHostView(scope.manager.getStackViewId(document));
    ASSERT_NE(next, nullptr);
    std::vector<uint32_t> display(size_t(scope.width) * size_t(scope.height), 0u);
    ilImageRef displayImage(new ilDKMemoryImg(display.data(),
                                              ilSize(scope.width, scope.height, 1, 4),
                                              DataType::UChar, DimensionOrder::Interleaved));
    next->setDisplayImage(displayImage.get());
    next->setMemorySize(scope.width, scope.height);
    next->retain();
    // More pictures than the first view held elements, each at a place of
    // its own.
    std::vector<ilImageRef> pads;
    for (size_t i = 0; i < firstViewElements + 2; ++i) {
        pads.emplace_back(
            new ilDKMemoryImg(ilSize(20, 20, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
        (void)next->addOverlay(pads.back().get(), TpOverlayPosition{int32_t(30 * i), 40}, false);
    }
    scope.controller.setLayerStackView(next);
    scope.tools->viewResized.emit();

    for (size_t i = 0; i < pads.size(); ++i) {
        SCOPED_TRACE(i);
        TpOverlayPosition at;
        ASSERT_TRUE(next->overlayInfoOfImage(pads[i].get(), &at, nullptr, nullptr, nullptr));
        EXPECT_EQ(at.x, int32_t(30 * i));
        EXPECT_EQ(at.y, 40);
    }
    TpOverlayPosition at;
    float shownOpacity = 0.0f;
    EXPECT_TRUE(next->overlayInfoOfImage(tool.closeHandle()->shownImage(), &at, nullptr,
                                         &shownOpacity, nullptr))
        << "the close handle does not show in the new view";
    EXPECT_EQ(at.x, x);
    EXPECT_EQ(at.y, y);
    EXPECT_FLOAT_EQ(shownOpacity, opacity);

    scope.controller.setLayerStackView(scope.view);
    next->release();
}
