/*
 * Checks the actions that resize, grow, scale, flip, rotate, recolour or move the canvas, against
 * a real PaintManager and undo manager. A typical test makes a canvas with newCanvas, paints boxes
 * into its layers, performs an action and compares the canvas box, pixels and undo group names;
 * many then undo, and some redo, to see the old or new state return. The view and the document's
 * resolution are fakes reached through hooks. Undo groups and beeps add up over the cases of a
 * loop, so those tests compare differences or look at the newest group.
 */
#include "Application/Actions/TpCanvasFrameAction.h"
#include "Application/Actions/TpCanvasSizeAction.h"
#include "Application/Actions/TpFlipAction.h"
#include "Application/Actions/TpGrowCanvasAction.h"
#include "Application/Actions/TpImageColorAction.h"
#include "Application/Actions/TpImageSizeAction.h"
#include "Application/Actions/TpRotateAction.h"
#include "Application/Actions/TpAdjustColorCommand.h"
#include "Application/Actions/TpPaintCoreCommand.h"
#include "Application/Actions/TpScaleCanvasCommand.h"
#include "Application/Actions/TpCanvasOperations.h"
#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/tests/CanvasTestSupport.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktUndoGroup.h"
#include "Components/Base/Utility/ktUndoManager.h"
#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

using namespace canvastest;

namespace {

constexpr int32_t kCanvasStack = PaintManager::kCurrent;
// Opaque red, packed as alpha, blue, green, red from the top byte down.
constexpr uint32_t kRed = 0xFF0000FFu;

class TpCanvasActionsTest : public CanvasTest {};

struct Corner {
    int32_t x;
    int32_t y;
};

// The stack's origin is the negated corner of the canvas: a canvas at (50, 100) gives (-50, -100).
Corner origin(PaintManager& paint) {
    Corner c{};
    paint.getStackOrigin(&c.x, &c.y, kCanvasStack);
    return c;
}

} // namespace

TEST_F(TpCanvasActionsTest, CanvasSizePlacesTheOldCanvasByItsAnchors) {
    // Anchor -1 keeps the left edge, 1 the right edge and 0 the centre. Going from 300 to 400 adds
    // 100 columns, so x becomes 0, -100 or -50. An odd difference is halved towards zero: 301 and
    // 299 both leave x at 0.
    struct Case {
        int32_t width, anchorX;
        int32_t expectedX;
    } cases[] = {
        {400, 0, -50}, {400, 1, -100}, {400, -1, 0}, {301, 0, 0}, {299, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " anchor " << c.anchorX);
        newCanvas(300, 300);
        TpCanvasSizeAction action(c.width, 300, c.anchorX, 0);
        EXPECT_TRUE(action.perform());
        EXPECT_EQ(canvas().x, c.expectedX);
        EXPECT_EQ(canvas().nx, c.width);
        EXPECT_EQ(canvas().ny, 300);
        // Enlarging is recorded under the same group name as cropping.
        EXPECT_EQ(groupNames().back(), "CropCommand");
    }
}

// A side may be 16 but not 15, and 30001 is too long. The present size is refused as well, so that
// no undo step is made for nothing.
TEST_F(TpCanvasActionsTest, CanvasSizeRefusesSizesOutOfRangeOrUnchanged) {
    newCanvas(300, 300);
    // All cases share one canvas. The accepted 16 x 16 has to stay last, because it changes the
    // size that the unchanged 300 x 300 case relies on.
    struct Case {
        int32_t width, height;
        bool accepted;
    } cases[] = {{15, 1000, false}, {30001, 1000, false}, {1000, 15, false},
                 {300, 300, false}, {16, 16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Taken anew in each pass, so a refused size is also shown to leave no empty group behind.
        const int groups = undoManager->groupCount(false);
        TpCanvasSizeAction action(c.width, c.height, 0, 0);
        EXPECT_EQ(action.perform(), c.accepted);
        EXPECT_EQ(undoManager->groupCount(false), groups + (c.accepted ? 1 : 0));
    }
}

TEST_F(TpCanvasActionsTest, OneUndoOfACropRestoresCanvasOriginViewAndPixels) {
    newCanvas(300, 300, 2);
    fillBox(layerAt(1)->colorImage.get(), ImageBox(0, 0, 0, 300, 300, 1), kRed);
    fillBox(layerAt(2)->colorImage.get(), ImageBox(0, 0, 0, 300, 300, 1), kRed);
    // The view gets an offset of 7 and a scale of 2, so that the later check can tell a shift
    // multiplied by the scale from a plain one.
    CanvasTransform shown = *paint().getStackTransform(kCanvasStack);
    shown.tx = 7.0f;
    shown.sx = shown.sy = 2.0f;
    shown.update();
    paint().setStackTransform(shown, kCanvasStack);

    TpCanvasSizeAction action(200, 100, 0, 0);
    ASSERT_TRUE(action.perform());
    // Both anchors are 0, so the cut is shared by the two sides: (300 - 200) / 2 = 50 and (300 -
    // 100) / 2 = 100.
    EXPECT_EQ(canvas(), ImageBox(50, 100, 0, 200, 100, 1));
    EXPECT_EQ(origin(paint()).x, -50);
    EXPECT_EQ(origin(paint()).y, -100);
    // The canvas corner moved 50 columns, which at scale 2 takes 100 off the offset: 7 - 100 =
    // -93.
    EXPECT_FLOAT_EQ(paint().getStackTransform(kCanvasStack)->tx, 7.0f - 2.0f * 50.0f);
    for (int32_t position : {1, 2}) {
        // The new canvas covers columns 50 to 249 and rows 100 to 199. The point (10, 10) is
        // outside it and (60, 120) inside.
        EXPECT_EQ(pixelAt(layerAt(position)->colorImage.get(), 10, 10), 0u) << "cleared outside";
        EXPECT_EQ(pixelAt(layerAt(position)->colorImage.get(), 60, 120), kRed) << "kept inside";
    }
    ASSERT_EQ(groupNames(), std::vector<std::string>{"CropCommand"});
    EXPECT_EQ(newestGroup()->commandCount(), 3) << "the crop and one record per layer";

    // A single undo has to bring back the box, the origin, the view's offset and the pixels
    // cleared on both layers, since they all belong to one group.
    undo();
    EXPECT_EQ(canvas(), ImageBox(0, 0, 0, 300, 300, 1));
    EXPECT_EQ(origin(paint()).x, 0);
    EXPECT_EQ(origin(paint()).y, 0);
    EXPECT_FLOAT_EQ(paint().getStackTransform(kCanvasStack)->tx, 7.0f);
    for (int32_t position : {1, 2})
        EXPECT_EQ(pixelAt(layerAt(position)->colorImage.get(), 10, 10), kRed);

    redo();
    EXPECT_EQ(canvas(), ImageBox(50, 100, 0, 200, 100, 1));
    // Redo has to clear the outside pixels again, not just move the canvas box.
    EXPECT_EQ(pixelAt(layerAt(1)->colorImage.get(), 10, 10), 0u);
}

// Growing first clears what each layer holds outside the old canvas. Otherwise red from rows -20
// to -1 would appear in the strip that the larger canvas uncovers.
TEST_F(TpCanvasActionsTest, GrowingKeepsWhatLayInsideTheOldCanvasOnEveryLayer) {
    newCanvas(100, 100, 2);
    // Both layers reach past the canvas on both sides.
    for (int32_t position : {1, 2})
        fillBox(layerAt(position)->colorImage.get(), ImageBox(-20, -20, 0, 140, 140, 1), kRed);
    // The amount follows from this height: 50 * 6 / 10 = 30 rows. The canvas then starts at -30
    // and is 130 high, so its end stays at 100.
    fakeView().height = 50;

    TpGrowCanvasAction action;
    ASSERT_TRUE(action.perform());
    EXPECT_EQ(action.dy, 30) << "60 % of the view's height, kept in the action";
    EXPECT_EQ(canvas(), ImageBox(0, -30, 0, 100, 130, 1)) << "the far edge stays";
    ASSERT_EQ(groupNames(), std::vector<std::string>{"GrowCanvasCommand"});
    for (int32_t position : {1, 2}) {
        SCOPED_TRACE(position);
        ilImage* pixels = layerAt(position)->colorImage.get();
        EXPECT_EQ(pixelAt(pixels, 50, 50), kRed);
        EXPECT_EQ(pixelAt(pixels, 0, 99), kRed);
        EXPECT_EQ(pixelAt(pixels, 50, -10), 0u) << "in the new part of the canvas";
        // Column 110 lies outside the old and the new canvas, and is cleared all the same.
        EXPECT_EQ(pixelAt(pixels, 110, 50), 0u);
    }
    EXPECT_EQ(fakeView().actualSizes, 1);

    undo();
    EXPECT_EQ(canvas(), ImageBox(0, 0, 0, 100, 100, 1));
    // Both points lie outside the restored canvas, so undo must have kept the cleared pixels and
    // not only the box.
    EXPECT_EQ(pixelAt(layerAt(1)->colorImage.get(), 110, 50), kRed);
    EXPECT_EQ(pixelAt(layerAt(2)->colorImage.get(), 50, -10), kRed);
}

// A fill that runs to the canvas edge leaves nothing past it that a larger
// canvas would show: Canvas Size keeps every layer's pixels and moves the
// canvas over them, so a faint fringe written a column and a row past the
// old edge would show there as a line.
TEST_F(TpCanvasActionsTest, ALargerCanvasAfterAFillShowsNothingPastTheOldEdge) {
    const struct {
        const char* name;
        bool allLayers;
    } kinds[] = {{"the layer decides", false}, {"all visible layers decide", true}};
    constexpr int32_t kWidth = 200, kHeight = 150;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        newCanvas(kWidth, kHeight);
        Layer* layer = layerAt(1);
        fillBox(layer->colorImage.get(), ImageBox(0, 0, 0, kWidth, kHeight, 1), kRed);
        // The layer is one even red, so a fill from the middle covers the whole canvas and runs
        // against all four edges.
        paint().floodFill(kWidth / 2, kHeight / 2, 0.1f, ktColor(0.0f, 0.0f, 1.0f, 1.0f),
                          kind.allLayers, PaintManager::kCurrent, PaintManager::kCurrent);
        ASSERT_EQ(stackPixel(layer, kWidth - 1, kHeight - 1), 0xFFFF0000u)
            << "the fill reached the far corner";

        // Anchors of -1 leave the old canvas at (0, 0). The new part is therefore columns 200 to
        // 259 and rows 150 to 199, next to the edges where a fringe would lie.
        TpCanvasSizeAction action(kWidth + 60, kHeight + 50, -1, -1);
        ASSERT_TRUE(action.perform());
        ASSERT_EQ(canvas(), ImageBox(0, 0, 0, kWidth + 60, kHeight + 50, 1));
        int32_t shown = 0;
        for (int32_t y = 0; y < kHeight + 50; ++y) {
            for (int32_t x = 0; x < kWidth + 60; ++x) {
                if (x < kWidth && y < kHeight)
                    continue;
                const uint32_t p = stackPixel(layer, x, y);
                // Only the first stray pixel is reported with its place and value. The rest are
                // just counted, so a whole fringe does not flood the output.
                if (p != 0 && ++shown == 1)
                    ADD_FAILURE() << "(" << x << ", " << y << ") in the new part holds " << std::hex
                                  << p;
            }
        }
        EXPECT_EQ(shown, 0);
        EXPECT_EQ(stackPixel(layer, kWidth - 1, kHeight / 2), 0xFFFF0000u) << "the fill stays";
    }
}

TEST_F(TpCanvasActionsTest, GrowCanvasTakesSixTenthsOfTheViewUpToTheLargestSide) {
    // A view of 1000 asks for 600 rows: 100 becomes 700, while 29900 stops at 30000 after only
    // 100. A canvas already at 30000 cannot grow, and a view of 1 gives 1 * 6 / 10 = 0 rows; both
    // beep and make no group.
    struct Case {
        int32_t canvasHeight, viewHeight;
        int32_t expectedHeight;
        bool beeps;
    } cases[] = {{100, 1000, 700, false}, {29900, 1000, 30000, false}, {30000, 1000, 30000, true},
                 {100, 1, 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.canvasHeight << " in a view " << c.viewHeight);
        newCanvas(1, c.canvasHeight);
        fakeView().height = c.viewHeight;
        const int groups = undoManager->groupCount(false);
        // The beep count runs on through the whole process, so only its difference within this
        // pass counts.
        const int beeps = platBeepCount();
        TpGrowCanvasAction action;
        // The action answers true even when it could only beep.
        EXPECT_TRUE(action.perform());
        // The field keeps the amount asked for, not the rows added: it is 600 for the canvas of
        // 29900 too.
        EXPECT_EQ(action.dy, int32_t(c.viewHeight * 6 / 10));
        EXPECT_EQ(canvas().ny, c.expectedHeight);
        // The far edge stays put. For the canvas of 29900 the top goes to -100 and the height to
        // 30000, which again ends at 29900.
        EXPECT_EQ(canvas().y + canvas().ny, c.canvasHeight);
        EXPECT_EQ(platBeepCount() - beeps, c.beeps ? 1 : 0);
        EXPECT_EQ(undoManager->groupCount(false) - groups, c.beeps ? 0 : 1);
    }
}

// With neither a view nor an amount the action answers false, unlike the growth that merely beeps.
// Once the field holds 5, the view is not consulted and 10 rows become 15.
TEST_F(TpCanvasActionsTest, GrowCanvasWithoutAViewAndNoAmountChangesNothing) {
    newCanvas(10, 10);
    actionHooks().hasViewController = nullptr;
    TpGrowCanvasAction action;
    EXPECT_FALSE(action.perform());
    EXPECT_EQ(action.dy, 0);
    action.dy = 5;
    EXPECT_TRUE(action.perform()) << "a recorded amount needs no view";
    EXPECT_EQ(canvas().ny, 15);
}

namespace {

/// A document with a resolution, through the hooks.
struct FakeDocument {
    // These starting values are what undo has to bring back.
    float resolution = 72.0f;
    int32_t unit = 0;
    // The hooks cannot capture the object, so they find it through this static pointer. It points
    // at the last document installed, which must live as long as its hooks may be called.
    static FakeDocument*& active() {
        static FakeDocument* document = nullptr;
        return document;
    }
    void install() {
        active() = this;
        actionHooks().documentResolution = [](float& r, int32_t& u) {
            r = active()->resolution;
            u = active()->unit;
            return true;
        };
        actionHooks().setDocumentResolution = [](float r, int32_t u) {
            active()->resolution = r;
            active()->unit = u;
        };
    }
};

} // namespace

// With the size unchanged, the group holds just the command for the resolution, without any crop
// or layer records.
TEST_F(TpCanvasActionsTest, ImageSizeOfTheSameSizeChangesOnlyTheResolution) {
    newCanvas(100, 80);
    FakeDocument document;
    document.install();
    TpImageSizeAction action(100, 80, 300.0f, 1);
    EXPECT_TRUE(action.perform());
    ASSERT_EQ(groupNames(), std::vector<std::string>{"ScaleCanvasCommand"});
    ASSERT_EQ(newestGroup()->commandCount(), 1);
    EXPECT_NE(dynamic_cast<TpScaleCanvasCommand*>(newestGroup()->commandAt(0)), nullptr);
    EXPECT_EQ(document.resolution, 300.0f);
    EXPECT_EQ(document.unit, 1);
    EXPECT_EQ(canvas(), ImageBox(0, 0, 0, 100, 80, 1));

    // Resolution and unit go back and forth together, through the same setDocumentResolution hook.
    undo();
    EXPECT_EQ(document.resolution, 72.0f);
    EXPECT_EQ(document.unit, 0);
    redo();
    EXPECT_EQ(document.resolution, 300.0f);
}

TEST_F(TpCanvasActionsTest, ImageSizeRefusesSmallOrTooLargeImagesAndNoDocument) {
    newCanvas(100, 100);
    FakeDocument document;
    document.install();
    // The first three sizes break the limits for a side. With 7000 x 7000 each side is allowed, so
    // it is the total of 49 million pixels that is refused.
    for (auto [w, h] : {std::pair{15, 100}, std::pair{100, 15}, std::pair{30001, 16},
                        std::pair{7000, 7000}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        TpImageSizeAction action(w, h, 72.0f, 0);
        EXPECT_FALSE(action.perform());
    }
    // A size of 50 x 50 is fine by itself, so the refusal here comes from the hook that is gone.
    actionHooks().documentResolution = nullptr;
    TpImageSizeAction noDocument(50, 50, 72.0f, 0);
    EXPECT_FALSE(noDocument.perform());
    // None of the refused attempts may leave a group behind.
    EXPECT_TRUE(groupNames().empty());
}

TEST_F(TpCanvasActionsTest, ImageSizeScalesAboutTheCentreAndUndoRefitsOnce) {
    newCanvas(100, 100);
    FakeDocument document;
    document.install();
    fillBox(layerAt(1)->colorImage.get(), ImageBox(0, 0, 0, 100, 100, 1), kRed);

    TpImageSizeAction action(50, 50, 72.0f, 0);
    ASSERT_TRUE(action.perform());
    // Halving about the centre at 50 leaves columns and rows 25 to 74. The point (27, 72) checked
    // below is just inside a corner of that box.
    EXPECT_EQ(canvas(), ImageBox(25, 25, 0, 50, 50, 1));
    EXPECT_EQ(stackPixel(layerAt(1), 50, 50), kRed);
    EXPECT_EQ(stackPixel(layerAt(1), 27, 72), kRed);
    EXPECT_EQ(stackPixel(layerAt(1), 10, 10), 0u) << "the layer shrank to the middle";
    EXPECT_EQ(stackPixel(layerAt(1), 80, 50), 0u);
    // Performing must let go of the display again, or the view would stay frozen.
    EXPECT_FALSE(fakeView().held);

    // Calls made while performing are forgotten here, so that the order and counts below belong to
    // the undo alone.
    fakeView() = FakeView();
    undo();
    EXPECT_EQ(canvas(), ImageBox(0, 0, 0, 100, 100, 1));
    EXPECT_EQ(stackPixel(layerAt(1), 10, 10), kRed);
    // The display is held from the first command undone to the last, and
    // the view refits once at the end.
    ASSERT_FALSE(fakeView().calls.empty());
    EXPECT_EQ(fakeView().calls.front(), "hold");
    EXPECT_EQ(fakeView().calls.back(), "refit");
    EXPECT_EQ(fakeView().refits, 1);
    // A refit while the display is held would be done for a state halfway through the undo.
    EXPECT_EQ(fakeView().refitsWhileHeld, 0);
    EXPECT_FALSE(fakeView().held);
}

TEST_F(TpCanvasActionsTest, ResamplingFiltersFollowTheScale) {
    // The cases sit on the turning points. Scale 0.5 still gets minify 1 where 0.4 gets 2, and 2.0
    // already gets magnify 2 where 1.5 keeps 1.
    struct Case {
        float scale;
        int32_t minify, magnify;
    } cases[] = {{0.4f, 2, 1}, {0.5f, 1, 1}, {1.5f, 1, 1}, {2.0f, 1, 2}, {3.0f, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const TpResampleFilters filters = resampleFiltersForScale(c.scale);
        EXPECT_EQ(filters.minify, c.minify);
        EXPECT_EQ(filters.magnify, c.magnify);
    }
}

TEST_F(TpCanvasActionsTest, FlippingOneLayerClearsOnlyThatLayerOutsideTheCanvas) {
    newCanvas(100, 100, 2);
    // Each layer holds columns -10 to 19, so ten of them lie outside the canvas and have to go
    // when that layer is flipped.
    for (int32_t position : {1, 2})
        fillBox(layerAt(position)->colorImage.get(), ImageBox(-10, 0, 0, 30, 100, 1), kRed);
    // With these flags the flip is from left to right and touches the layer at position 2 alone.
    TpFlipAction action(false, true);
    // Only the flip of the whole image prints a line, so the captured output has to be empty here.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(action.perform());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(groupNames(), std::vector<std::string>{"FlipCommand"});
    EXPECT_EQ(pixelAt(layerAt(1)->colorImage.get(), -5, 50), kRed) << "the other layer stays";
    EXPECT_EQ(pixelAt(layerAt(1)->colorImage.get(), 95, 50), 0u);
    ilImage* flipped = layerAt(2)->colorImage.get();
    EXPECT_EQ(pixelAt(flipped, -5, 50), 0u);
    // The kept strip 0..19 now lies at the right edge of the canvas.
    EXPECT_EQ(stackPixel(layerAt(2), 95, 50), kRed);
    // Column x goes to 99 - x. Column 5 now shows what was at 94, which was empty, and 95 shows
    // the red from column 4.
    EXPECT_EQ(stackPixel(layerAt(2), 5, 50), 0u);

    undo();
    EXPECT_EQ(pixelAt(layerAt(2)->colorImage.get(), -5, 50), kRed);
    EXPECT_EQ(pixelAt(layerAt(2)->colorImage.get(), 95, 50), 0u);
}

TEST_F(TpCanvasActionsTest, FlippingTheImageClearsEveryLayerAndSaysSo) {
    newCanvas(100, 100, 2);
    // Rows -10 to 19 are red. Row y goes to 99 - y, so rows 0 to 19 end up at 80 to 99.
    for (int32_t position : {1, 2})
        fillBox(layerAt(position)->colorImage.get(), ImageBox(0, -10, 0, 100, 30, 1), kRed);
    ktDynArrayOf<ktActionEvent*> none;
    std::unique_ptr<ktAction> action(
        makeCatalogueAction<TpFlipAction>(nullptr, none)); // vertical, whole image
    testing::internal::CaptureStdout();
    EXPECT_TRUE(action->perform());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FlipCommand::performCommand -- canvas\n");
    ASSERT_EQ(groupNames(), std::vector<std::string>{"FlipCommand"});
    for (int32_t position : {1, 2}) {
        SCOPED_TRACE(position);
        EXPECT_EQ(stackPixel(layerAt(position), 50, 95), kRed);
        EXPECT_EQ(stackPixel(layerAt(position), 50, 5), 0u);
        // Row 105 is where row -6 would have landed, had it not been cleared before the flip.
        EXPECT_EQ(stackPixel(layerAt(position), 50, 105), 0u)
            << "what lay outside the canvas went first";
    }
    undo();
    EXPECT_EQ(pixelAt(layerAt(1)->colorImage.get(), 50, -5), kRed);
    EXPECT_EQ(pixelAt(layerAt(2)->colorImage.get(), 50, 5), kRed);
}

TEST_F(TpCanvasActionsTest, RotatingMakesOneGroupWhoseUndoRestoresLayersAndCanvas) {
    newCanvas(100, 60, 2);
    fillBox(layerAt(1)->colorImage.get(), ImageBox(0, 0, 0, 10, 10, 1), kRed);
    // This box lies wholly to the left of the canvas, where only undo data can bring it back after
    // the rotation.
    fillBox(layerAt(2)->colorImage.get(), ImageBox(-5, 0, 0, 5, 5, 1), kRed);
    ktDynArrayOf<ktActionEvent*> none;
    std::unique_ptr<ktAction> action(makeCatalogueAction<TpRotateAction>(nullptr, none));
    EXPECT_TRUE(action->perform());
    ASSERT_EQ(groupNames(), std::vector<std::string>{"Rotate"});
    EXPECT_EQ(canvas().nx, 60);
    EXPECT_EQ(canvas().ny, 100);
    // Asks only that a change was reported, leaving open how often a rotation does so.
    EXPECT_GE(modified, 1);

    undo();
    EXPECT_EQ(canvas(), ImageBox(0, 0, 0, 100, 60, 1));
    EXPECT_EQ(stackPixel(layerAt(1), 5, 5), kRed);
    EXPECT_EQ(pixelAt(layerAt(2)->colorImage.get(), -3, 3), kRed)
        << "the pixels outside the canvas came back too";
    // An undone group stays in the list so that it can be redone; undo adds no group of its own.
    EXPECT_EQ(groupNames().size(), 1u);
}

TEST_F(TpCanvasActionsTest, AdjustingColoursIsOneGroupOfTwoCommandsUndoneAtOnce) {
    newCanvas(20, 20);
    const uint32_t grey = 0xFF404040u;
    fillBox(layerAt(1)->colorImage.get(), ImageBox(0, 0, 0, 20, 20, 1), grey);
    TpImageColorAction action(kImageColorInvert, 0.0f, 0.0f, 0.0f, false);
    EXPECT_TRUE(action.perform());
    ASSERT_EQ(groupNames(), std::vector<std::string>{"AdjustColor"});
    ktUndo::Group* group = newestGroup();
    // The order is fixed: the adjustment command comes first and the paint core's command second.
    ASSERT_EQ(group->commandCount(), 2);
    EXPECT_NE(dynamic_cast<TpAdjustColorCommand*>(group->commandAt(0)), nullptr);
    EXPECT_NE(dynamic_cast<TpPaintCoreCommand*>(group->commandAt(1)), nullptr);
    // Inverting turns 0x40 into 0xFF - 0x40 = 0xBF in each colour channel and leaves alpha alone.
    EXPECT_EQ(pixelAt(layerAt(1)->colorImage.get(), 5, 5), 0xFFBFBFBFu);

    undo();
    EXPECT_EQ(pixelAt(layerAt(1)->colorImage.get(), 5, 5), grey);
    // Nothing is left to undo, so both commands went back in one step.
    EXPECT_FALSE(undoManager->canUndo());
}

TEST_F(TpCanvasActionsTest, CanvasOperationsWithoutAnUndoManagerChangeNothing) {
    newCanvas(50, 50);
    // The global instance and the fixture's pointer are cleared together, so that neither leads to
    // a manager any more.
    ktUndo::Manager::setInstance(nullptr);
    undoManager = nullptr;
    const ImageBox before = canvas();
    // The operations are called directly, each with arguments that ask for a real change. All of
    // them have to give up before touching the canvas, since the change could not be undone.
    EXPECT_FALSE(cropCanvas(before, ImageBox(0, 0, 0, 20, 20, 1), false, nullptr));
    EXPECT_FALSE(growCanvas(before, ImageBox(0, -10, 0, 50, 60, 1)));
    EXPECT_FALSE(flipImage(true, false));
    EXPECT_FALSE(rotateCanvas(true));
    EXPECT_FALSE(adjustImageColor(kImageColorInvert, 0, 0, 0, 0));
    EXPECT_EQ(canvas(), before);
}

// The canvas's corner a recording began with: recorded as it is, performed
// it puts the canvas there at the same size; a corner no canvas reaches is
// refused.
TEST_F(TpCanvasActionsTest, CanvasFramePutsTheCanvasAtItsCornerAndRefusesOnesFarOff) {
    // The limit is 1 << 24 = 16777216 in either direction; the two refused cases lie one past it.
    // Refusal leaves the corner at (0, 0).
    struct Case {
        int32_t x, y;
        bool done;
        int32_t expectedX, expectedY;
    } cases[] = {
        {0, 0, true, 0, 0},
        {40, -30, true, 40, -30},
        {-1000, 2500, true, -1000, 2500},
        {(1 << 24) + 1, 0, false, 0, 0},
        {0, -(1 << 24) - 1, false, 0, 0},
    };
    PaintManager& paint = thePaintManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        newCanvas(300, 200);
        // The caller owns the action returned. On a new canvas it has to hold the corner (0, 0).
        std::unique_ptr<TpCanvasFrameAction> recorded(TpCanvasFrameAction::ofCurrentCanvas());
        ASSERT_NE(recorded, nullptr);
        EXPECT_EQ(recorded->x, 0);
        EXPECT_EQ(recorded->y, 0);
        TpCanvasFrameAction action(c.x, c.y);
        EXPECT_EQ(action.perform(), c.done);
        int32_t x = 0, y = 0, w = 0, h = 0;
        paint.getCanvasBounds(&x, &y, &w, &h, kCanvasStack);
        EXPECT_EQ(x, c.expectedX);
        EXPECT_EQ(y, c.expectedY);
        EXPECT_EQ(w, 300);
        EXPECT_EQ(h, 200);
        // Recording again after the move has to give the corner now in force, also after a
        // refusal.
        std::unique_ptr<TpCanvasFrameAction> again(TpCanvasFrameAction::ofCurrentCanvas());
        EXPECT_EQ(again->x, c.expectedX);
        EXPECT_EQ(again->y, c.expectedY);
    }
}
