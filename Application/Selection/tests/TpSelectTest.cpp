#include "SelectionTestSupport.h"

#include "Application/Selection/TpLassoSelect.h"
#include "Application/Selection/TpRectCrop.h"
#include "Application/Selection/TpRectSelect.h"
#include "Application/Selection/TpSelect.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpSelectActionBase.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Dialogs/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace selectiontest;

namespace {

constexpr uint32_t kInk = 0xFF2050C0u;
constexpr uint32_t kOther = 0xFF10E010u;

class TpSelectTest : public SelectionTest {};

} // namespace

// A rectangle of at most 64 square view pixels is a slip of the pen: the
// tool ends without a selection and without touching the layers.
TEST_F(TpSelectTest, TinyRectanglesSelectNothing) {
    struct Case {
        float dx, dy;
        bool selects;
    };
    // The outline's bounds count both end pixels: a 7 x 7 drag spans 8 x 8.
    const Case cases[] = {{0, 0, false},  {7, 7, false}, {-7, -7, false},
                          {0, 63, false}, {8, 7, true},  {-8, 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + " x " + std::to_string(c.dy));
        useTool(TpRectSelect::kId);
        gesture({30, 30, 30 + c.dx, 30 + c.dy});
        EXPECT_EQ(tool->hasSelection(), c.selects);
        EXPECT_EQ(tool->state(), c.selects ? TpSelect::Floating : TpSelect::None);
        EXPECT_EQ(layerCount(), c.selects ? 2 : 1);
        (void)tool->deactivate();
        EXPECT_EQ(layerCount(), 1);
    }
}

TEST_F(TpSelectTest, ARectangleLiftsItsPixelsIntoAFloatingLayerAndDropsThemBackUnchanged) {
    paintBox(ImageBox(10, 10, 0, 20, 20, 1), kInk);
    paintBox(ImageBox(40, 40, 0, 5, 5, 1), kOther);
    const std::vector<uint32_t> before = canvasPixels();
    useTool(TpRectSelect::kId);
    gesture({5, 5, 20, 12, 25, 25});
    ASSERT_TRUE(tool->isFloating());
    EXPECT_EQ(tool->box(), ImageBox(5, 5, 0, 20, 20, 1));
    ASSERT_EQ(layerCount(), 2);
    EXPECT_STREQ(paint().getLayerName(2, PaintManager::kCurrent), TpSelect::kFloatingLayerName);
    // The floating layer holds the selected pixels where they were; the
    // source lost them.
    EXPECT_EQ(canvastest::stackPixel(layerAt(2), 12, 12), kInk);
    EXPECT_EQ(canvastest::stackPixel(layerAt(2), 26, 12), 0u);
    EXPECT_EQ(canvastest::stackPixel(layerAt(1), 12, 12), 0u);
    EXPECT_EQ(canvastest::stackPixel(layerAt(1), 26, 12), kInk);
    EXPECT_EQ(canvastest::stackPixel(layerAt(1), 41, 41), kOther);
    EXPECT_NE(tool->maskImage(), nullptr);
    EXPECT_NE(tool->originalLayerImage(), nullptr);

    (void)tool->deactivate();
    EXPECT_EQ(layerCount(), 1);
    EXPECT_EQ(canvasPixels(), before);
    EXPECT_EQ(tool->maskImage(), nullptr);
    EXPECT_EQ(tool->originalLayerImage(), nullptr);
}

TEST_F(TpSelectTest, LiftingFromAHalfOpaqueLayerKeepsTheOpacityOnBothLayers) {
    paintBox(ImageBox(10, 10, 0, 20, 20, 1), kInk);
    paint().setLayerOpacity(0.5f, 1, PaintManager::kCurrent);
    useTool(TpRectSelect::kId);
    gesture({5, 5, 25, 25});
    ASSERT_EQ(layerCount(), 2);
    EXPECT_FLOAT_EQ(paint().getLayerOpacity(2, PaintManager::kCurrent), 0.5f);
    EXPECT_FLOAT_EQ(paint().getLayerOpacity(1, PaintManager::kCurrent), 0.5f);
    (void)tool->deactivate();
    EXPECT_FLOAT_EQ(paint().getLayerOpacity(1, PaintManager::kCurrent), 0.5f);
}

TEST_F(TpSelectTest, TheLassoTakesARepeatedPointOnceStopsAtItsCapAndSelectsUpAndLeft) {
    useTool(TpLassoSelect::kId);
    TpSelectActionBase* action = tool->action();
    action->recordDown(40, 40);
    action->recordDrag(20, 40);
    const int32_t once = tool->pointCount();
    action->recordDrag(20, 40);
    EXPECT_EQ(tool->pointCount(), once);
    action->recordDrag(20, 20);
    action->recordDrag(40, 20);
    // Drawn only left of and below (y up) its start: the box still holds
    // every point received, and the outline becomes a selection.
    EXPECT_EQ(tool->box(), ImageBox(20, 20, 0, 21, 21, 1));
    action->recordUp(40, 20);
    EXPECT_TRUE(tool->isFloating());
    (void)tool->deactivate();

    useTool(TpLassoSelect::kId);
    action = tool->action();
    action->recordDown(1, 1);
    // Each drag adds the smoother's points and the whole outline's bounds are
    // taken again, so the drags go on only a little past the cap: enough to
    // fill the last smoothed run part way and to be refused whole after it.
    const auto lassoDrag = [&](int i) {
        action->recordDrag(float(1 + (i % 62)), float(1 + (i / 62) % 62));
    };
    int i = 0;
    for (; i < 20000 && tool->pointCount() / 2 < TpSelect::kMaxLassoPoints; ++i)
        lassoDrag(i);
    const ImageBox capped = tool->box();
    std::vector<float> cappedOutline, outline;
    ASSERT_TRUE(tool->getOutlineInView(cappedOutline));
    // Refused drags leave the outline, its box and the view as they were:
    // after the redraw state is reset, a drag that still asked for a redraw
    // would make the next one a partial redraw instead of the whole view's.
    TpSelect::resetOutlineRedraws();
    for (const int end = i + 200; i < end; ++i)
        lassoDrag(i);
    EXPECT_EQ(tool->pointCount() / 2, TpSelect::kMaxLassoPoints);
    EXPECT_EQ(tool->box(), capped);
    ASSERT_TRUE(tool->getOutlineInView(outline));
    EXPECT_EQ(outline, cappedOutline);
    tool->invalidateOutline(false);
    EXPECT_TRUE(TpSelect::lastOutlineRedraw().isEmpty()) << "a refused drag asked for a redraw";
    action->recordUp(30, 30);
}

TEST_F(TpSelectTest, ModeChangesFollowTheState) {
    useTool(TpRectCrop::kId);
    EXPECT_FALSE(tool->transformMode());
    tool->changeMode(0, 0); // state 0: only the flag
    EXPECT_TRUE(tool->transformMode());
    tool->changeMode(0, 0);
    EXPECT_FALSE(tool->transformMode());
    paintBox(ImageBox(10, 10, 0, 20, 20, 1), kInk);
    gesture({5, 5, 25, 25});
    ASSERT_EQ(tool->state(), TpSelect::Plain);
    EXPECT_EQ(layerCount(), 1);
    tool->changeMode(0, 0); // plain to floating
    EXPECT_EQ(tool->state(), TpSelect::Floating);
    EXPECT_TRUE(tool->transformMode());
    EXPECT_EQ(layerCount(), 2);
    tool->changeMode(0, 0); // floating to plain: the pixels stay lifted
    EXPECT_EQ(tool->state(), TpSelect::Plain);
    EXPECT_FALSE(tool->transformMode());
}

TEST_F(TpSelectTest, TheNearRadiusShrinksOnADoubleScaleDisplay) {
    useTool(TpRectCrop::kId);
    gesture({10, 10, 20, 20});
    ASSERT_TRUE(tool->hasSelection());
    struct Case {
        float scale, x;
        bool near;
    };
    // The box spans x 10..19; 60 units right of it is near only at scale 1.
    const Case cases[] = {{1, 79, true}, {1, 90, false}, {2, 45, true}, {2, 60, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        static float scale = 1;
        scale = c.scale;
        TpSelect::setDisplayScaleSource([] { return scale; });
        EXPECT_EQ(tool->isNearSelection(c.x, 15), c.near);
    }
    TpSelect::setDisplayScaleSource(nullptr);
}

TEST_F(TpSelectTest, UndoAfterSelectAllRestoresTheOutlineAndTheLayersInOneStep) {
    paintBox(ImageBox(10, 10, 0, 20, 20, 1), kInk);
    const std::vector<uint32_t> before = canvasPixels();
    useTool(TpRectSelect::kId);
    tool->action()->recordSelectAll();
    ASSERT_TRUE(tool->isFloating());
    EXPECT_EQ(tool->box(), ImageBox(0, 0, 0, 64, 64, 1));
    EXPECT_EQ(layerCount(), 2);
    undo();
    EXPECT_EQ(tool->state(), TpSelect::None);
    EXPECT_EQ(tool->pointCount(), 0);
    EXPECT_EQ(layerCount(), 1);
    EXPECT_EQ(canvasPixels(), before);
}

TEST_F(TpSelectTest, ClearEmptiesExactlyTheSelectionAndUndoBringsItBack) {
    paintBox(ImageBox(0, 0, 0, 64, 64, 1), kInk);
    const std::vector<uint32_t> before = canvasPixels();
    useTool(TpRectSelect::kId);
    gesture({10, 10, 30, 20});
    tool->clearSelection();
    EXPECT_EQ(tool->state(), TpSelect::None);
    EXPECT_EQ(layerCount(), 1);
    const std::vector<uint32_t> after = canvasPixels();
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 10 && y < 20;
            ASSERT_EQ(after[size_t(y) * 64 + size_t(x)], inside ? 0u : kInk) << x << "," << y;
        }
    // The first undo floats the pixels again where they were; the second
    // drops the selection.
    undo();
    EXPECT_TRUE(tool->isFloating());
    EXPECT_EQ(compositePixel(15, 15), kInk);
    EXPECT_EQ(compositePixel(35, 15), kInk);
    undo();
    EXPECT_EQ(canvasPixels(), before);
}

// The layer lists hold their updates while a selection floats: clearing or
// cutting it releases them once, and undo and redo keep them in step, so a
// shown layer pane follows the layers again after any of these steps.
TEST_F(TpSelectTest, ClearAndCutReleaseTheHeldLayerListsOnceThroughUndoAndRedo) {
    static int held = 0;
    actionHooks().isPaneUIEnabled = [] { return true; };
    actionHooks().blockLayerPaneUpdate = [](bool block, bool) { held += block ? 1 : -1; };
    struct Case {
        const char* name;
        void (TpSelect::*end)();
    };
    for (const Case c : {Case{"clear", &TpSelect::clearSelection}, Case{"cut", &TpSelect::cut}}) {
        SCOPED_TRACE(c.name);
        held = 0;
        paintBox(ImageBox(10, 10, 0, 20, 20, 1), kInk);
        useTool(TpRectSelect::kId);
        gesture({10, 10, 30, 30});
        ASSERT_TRUE(tool->isFloating());
        EXPECT_EQ(held, 1) << "held while the selection floats";
        (tool.get()->*c.end)();
        EXPECT_EQ(held, 0) << "released once";
        undo();
        EXPECT_TRUE(tool->isFloating());
        EXPECT_EQ(held, 1) << "floating again";
        undo();
        EXPECT_EQ(held, 0) << "the lift undone";
        redo();
        EXPECT_EQ(held, 1);
        redo();
        EXPECT_EQ(held, 0);
        (void)tool->deactivate();
        EXPECT_EQ(held, 0);
    }
}

TEST_F(TpSelectTest, CopyFiltersFollowTheScale) {
    struct Case {
        float scale;
        int32_t filter;
    };
    const Case cases[] = {{1.0f, 0}, {1.5f, 1}, {2.0f, 1}, {3.0f, 2}, {0.4f, 2}, {0.5f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(TpSelect::copyFilter(TpAffineMatrix::scaleAbout(7, 9, c.scale, c.scale)),
                  c.filter);
    }
    EXPECT_EQ(TpSelect::copyFilter(TpAffineMatrix::translation(12, -4)), 0);
}

TEST_F(TpSelectTest, PastingWiderThanTheCanvasCentresOnTheCanvas) {
    useTool(TpRectSelect::kId);
    int32_t x = 0, y = 0;
    tool->placePastedImage(100, 10, true, x, y);
    EXPECT_EQ(x, (64 - 100) / 2);
    EXPECT_LT(x, 0);
}

TEST_F(TpSelectTest, PasteAndCopyReportWhatTheyCannotDo) {
    useTool(TpRectSelect::kId);
    tool->action()->recordPaste();
    EXPECT_EQ(platLastMessageBox().text,
              u"The image you are pasting from the clipboard does not have a compatible format.");
    EXPECT_EQ(layerCount(), 1);
    // An empty layer: the selection holds nothing to copy.
    gesture({10, 10, 30, 30});
    tool->copyLayer();
    EXPECT_EQ(platLastMessageBox().text, u"The current selection is empty, so cannot be copied.");
}

TEST_F(TpSelectTest, ARefusedClipboardKeepsTheFloatingSelection) {
    paintBox(ImageBox(10, 10, 0, 20, 20, 1), kInk);
    useTool(TpRectSelect::kId);
    gesture({5, 5, 25, 25});
    clipboard.refuse = true;
    tool->copyLayer();
    EXPECT_EQ(platLastMessageBox().text,
              u"The current selection cannot be copied. Check the amount of available memory.");
    EXPECT_TRUE(tool->isFloating());
    EXPECT_EQ(layerCount(), 2);
    EXPECT_TRUE(paint().isInProxy(PaintManager::kCurrent));
    clipboard.refuse = false;
    tool->copyLayer();
    ASSERT_TRUE(clipboard.copied);
}

// Copy Merged copies the canvas's merged pixels under the selection, not
// the view's picture: at a zoom of 2 the view shows other pixels there.
TEST_F(TpSelectTest, CopyMergedCopiesTheCanvasPixelsWhateverTheZoom) {
    paintBox(ImageBox(10, 10, 0, 20, 20, 1), kInk);
    useTool(TpRectSelect::kId);
    gesture({5, 5, 25, 25});
    ASSERT_TRUE(tool->hasSelection());
    const ImageBox box = tool->box();
    CanvasTransform zoomed;
    zoomed.sx = zoomed.sy = 2.0f;
    paint().setStackTransform(zoomed, PaintManager::kCurrent);
    tool->copyMerged();
    ASSERT_TRUE(clipboard.copied);
    EXPECT_EQ(clipboard.copied->getWidth(), box.nx);
    EXPECT_EQ(clipboard.copied->getHeight(), box.ny);
    for (int32_t y = 0; y < box.ny; y += 3)
        for (int32_t x = 0; x < box.nx; x += 3) {
            const bool ink = box.x + x >= 10 && box.x + x < 30 && box.y + y >= 10 && box.y + y < 30;
            const uint32_t pixel = canvastest::pixelAt(clipboard.copied.get(), x, y);
            EXPECT_EQ(pixel == kInk, ink) << x << ", " << y << ": " << std::hex << pixel;
        }
}

TEST_F(TpSelectTest, CutThenPasteFloatsTheCutPixelsAgain) {
    paintBox(ImageBox(10, 10, 0, 20, 20, 1), kInk);
    useTool(TpRectSelect::kId);
    gesture({10, 10, 30, 30});
    tool->cut();
    EXPECT_EQ(layerCount(), 1);
    EXPECT_EQ(canvastest::stackPixel(layerAt(1), 15, 15), 0u);
    ASSERT_TRUE(clipboard.copied);
    clipboard.toPaste = clipboard.copied;
    tool->action()->recordPaste();
    EXPECT_TRUE(tool->isFloating());
    EXPECT_TRUE(tool->floatMoved());
    EXPECT_EQ(layerCount(), 2);
    EXPECT_EQ(tool->box().nx, 20);
    EXPECT_EQ(tool->box().ny, 20);
}

TEST_F(TpSelectTest, CropIsOneUndoStep) {
    paintBox(ImageBox(0, 0, 0, 64, 64, 1), kInk);
    useTool(TpRectCrop::kId);
    gesture({10, 10, 40, 30});
    ASSERT_TRUE(tool->isPlainSelection());
    const size_t groups = groupNames().size();
    tool->action()->recordCrop();
    EXPECT_EQ(canvas(), ImageBox(10, 10, 0, 30, 20, 1));
    EXPECT_EQ(groupNames().size(), groups + 1);
    EXPECT_EQ(groupNames().back(), "Crop");
    undo();
    EXPECT_EQ(canvas(), ImageBox(0, 0, 0, 64, 64, 1));
}
