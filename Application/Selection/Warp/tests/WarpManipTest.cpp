// The warp manipulator on a memory-backed canvas view: grips, hit tests,
// drags through the engine into the layer, the undo steps of a warp and
// the outline's picture.
#include "Application/Selection/Warp/WarpEngine.h"
#include "Application/Selection/Warp/WarpGrip.h"
#include "Application/Selection/Warp/WarpManip.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/tests/CanvasTestSupport.h"
#include "Application/Document/TpLSVBase.h"
#include "Application/Selection/Warp/WarpDiagnostics.h"
#include "Application/Tools/Canvas/TpPuck.h"
#include "Application/Tools/Canvas/tests/CanvasToolsTestSupport.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktUndoCommand.h"
#include "Components/Base/Utility/ktUndoGroup.h"
#include "Components/Base/Utility/ktUndoManager.h"
#include "Components/Base/Utility/ktUndoManagerImpl.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace warpmaniptest {

// Drives a warp manipulator the way a pen does, through press, drag and release in view pixels,
// and checks what comes out as grip positions, layer pixels and undo commands. The fixture builds
// a fresh canvas, undo manager and manipulator for each test. The action hook's lambda captures
// nothing, so it reaches the current manipulator through the global pointer, which has to be set
// and cleared together with the fixture's own. Drags made between start and stop gather in the
// manipulator's own undo group; stop(true) keeps the warp and stop(false) drops it.
WarpManip* gManip = nullptr;

// Grips 14 x 14, buttons and marker 32 x 32 (blank pictures).
ilImageRef warpTestPicture(const char16_t* name, int32_t) {
    const std::u16string n(name);
    // A match is accepted at position 0 only, so this is a prefix test. The sizes matter to the
    // tests below: half of 14 is the 7 in the grip hit cases, half of 32 the 16 in the marker's
    // position.
    const int32_t side = n.rfind(u"warp_grip", 0) == 0 ? 14 : 32;
    auto* image =
        new ilDKMemoryImg(ilSize(side, side, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    image->validate();
    return ilImageRef(image);
}

// A 400 x 300 view of a 64 x 64 canvas whose layer holds a pattern over
// (16, 16, 24, 20), with an undo manager, and a manipulator the warp steps
// reach.
class WarpManipTest : public testing::Test {
protected:
    void SetUp() override {
        previousSink = setWarpDiagnosticSink([](const std::string&) {});
        TpPuck::setImageLoader(&warpTestPicture);
        undo = ktUndo::ManagerImpl::create();
        ktUndo::Manager::setInstance(undo);
        // The canvas x goes into the second byte and y into the lowest. The largest values are 39
        // * 4 = 156 and 35 * 4 = 140, so neither spills into its neighbour; pixel (16, 16) becomes
        // 0xFF004040.
        for (int32_t y = 16; y < 36; ++y)
            for (int32_t x = 16; x < 40; ++x)
                canvastest::fillBox(layer()->colorImage.get(), ImageBox(x, y, 0, 1, 1, 1),
                                    0xFF000000u | uint32_t(x * 4) << 8 | uint32_t(y * 4));
        manip = std::make_unique<WarpManip>(nullptr, nullptr);
        gManip = manip.get();
        actionHooks().warpContext = []() -> TpWarpContext* { return gManip; };
    }
    void TearDown() override {
        // The manipulator goes first, while the undo manager, picture loader and diagnostic sink
        // are still installed for its destructor. The global pointer dangles until the next line
        // clears it.
        manip.reset();
        gManip = nullptr;
        actionHooks().warpContext = nullptr;
        ktUndo::Manager::setInstance(nullptr); // deletes it
        TpPuck::setImageLoader(nullptr);
        setWarpDiagnosticSink(previousSink);
    }
    Layer* layer() const { return canvas.stack->currentLayer; }
    // Covers the whole canvas row by row, not just the pattern, so a pixel painted or left behind
    // outside the box also makes two results differ. The layer's image is looked up afresh at each
    // call, since a warp may replace it.
    std::vector<uint32_t> pixels() const {
        std::vector<uint32_t> all;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                all.push_back(canvastest::stackPixel(layer(), x, y));
        return all;
    }
    static void toView(float& x, float& y) { currentStackToView(x, y); }
    // A drag in canvas coordinates from one point to another, as the pen
    // gives it (view pixels), in steps.
    void dragCanvas(float x0, float y0, float x1, float y1) {
        // The conversion works in place, so copies are taken and the canvas coordinates passed in
        // stay as they were.
        float ax = x0, ay = y0, bx = x1, by = y1;
        toView(ax, ay);
        toView(bx, by);
        // Drops the highlight an earlier drag may have left, so that successive drags in one test
        // begin alike.
        manip->highlight(-1, false);
        manip->press(ax, ay, true);
        // Quarter steps: a move from 100 to 120 visits 105, 110, 115 and 120, so the last drag
        // already stands where the pen is released.
        for (int i = 1; i <= 4; ++i)
            manip->drag(ax + (bx - ax) * float(i) / 4, ay + (by - ay) * float(i) / 4);
        manip->release(bx, by);
    }
    // The last argument asks for canvas pixels rather than view pixels, which is why tests can
    // compare the result with the layer's box directly.
    void gripAt(int32_t id, float& x, float& y) const { manip->grip(id)->position(x, y, true); }

    // Declared before the manipulator, so it exists when SetUp paints the pattern and outlives the
    // manipulator.
    canvastools::CanvasViewScope canvas{400, 300};
    // Borrowed: the manager's instance slot owns the object, and TearDown frees it by setting that
    // slot to null.
    ktUndo::Manager* undo = nullptr;
    std::unique_ptr<WarpManip> manip;
    WarpDiagnosticSink previousSink = nullptr;
};

} // namespace warpmaniptest

using namespace warpmaniptest;

TEST_F(WarpManipTest, StartPutsGripsOnTheLayerBoxAndAnEmptyLayerStartsNothing) {
    ASSERT_TRUE(manip->start());
    EXPECT_TRUE(manip->isEditing());
    struct Case {
        int32_t id;
        float x, y;
    };
    // Grips 0 to 3 are the corners of the box, x from 16 to 40 and y from 16 to 36, with y growing
    // upwards. Grip 4 is the centre: (16 + 40) / 2 = 28 and (16 + 36) / 2 = 26.
    const Case cases[] = {{0, 16, 16}, {1, 16, 36}, {2, 40, 16}, {3, 40, 36}, {4, 28, 26}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        float x = 0, y = 0;
        gripAt(c.id, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    manip->stop(true);
    EXPECT_FALSE(manip->isEditing());

    // A null colour clears the region, leaving no painted pixels to take a source box from. The
    // refused start must not leave an engine behind.
    layer()->colorImage->fillRegion(0, 0, 0, 64, 64, 1, nullptr, nullptr, nullptr);
    EXPECT_FALSE(manip->start());
    EXPECT_FALSE(manip->isEditing());
    EXPECT_EQ(manip->engine(), nullptr);
}

TEST_F(WarpManipTest, GripBoxesReachFurtherRightAndUpThanLeftAndDown) {
    ASSERT_TRUE(manip->start());
    int vx = 40, vy = 36; // grip 3, the right-top corner
    currentStackToViewInt(vx, vy);
    struct Case {
        float dx, dy;
        bool hit;
    };
    // The box includes its limits: from the grip's centre it reaches 7 + 4 = 11 pixels right and
    // up, but 7 + 2 = 9 left and down. Each pair tests the last pixel that hits and the first that
    // misses.
    const Case cases[] = {
        {7 + 4, 0, true}, {7 + 5, 0, false}, {-7 - 2, 0, true}, {-7 - 3, 0, false},
        {0, 7 + 4, true}, {0, 7 + 5, false}, {0, -7 - 2, true}, {0, -7 - 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        EXPECT_EQ(manip->grip(3)->hitTest(float(vx) + c.dx, float(vy) + c.dy), c.hit);
    }
    // A point on the quad's bounding edge is outside; just within, inside.
    const ImageBox b = manip->outline().viewBounds(true);
    // Halfway up the quad, so that only the x coordinate decides the outcome.
    const float midY = float(b.y) + float(b.ny) / 2;
    EXPECT_FALSE(manip->outline().containsPoint(float(b.x), midY));
    EXPECT_TRUE(manip->outline().containsPoint(float(b.x) + 0.5f, midY));
    int32_t id = -1;
    // A miss still reports an id: 16 stands for the area outside the quad, where a drag turns it.
    EXPECT_FALSE(manip->hitTest(float(b.x + b.nx) + 200, midY, id));
    EXPECT_EQ(id, 16);
}

TEST_F(WarpManipTest, SeveralDragsThenOkLeaveOneUndoStepThatGivesTheLayerBack) {
    const std::vector<uint32_t> before = pixels();
    const int32_t stackBefore = thePaintManager().getCurrentStackHandle();
    ASSERT_TRUE(manip->start());
    dragCanvas(40, 36, 46, 44);
    dragCanvas(16, 16, 12, 10);
    float x = 0, y = 0;
    gripAt(3, x, y);
    EXPECT_NEAR(x, 46, 0.5);
    EXPECT_NEAR(y, 44, 0.5);
    ASSERT_NE(manip->undoGroup(), nullptr);
    // One command per drag, although each drag arrives in four steps.
    EXPECT_EQ(manip->undoGroup()->commandCount(), 2);
    manip->stop(true);
    EXPECT_EQ(thePaintManager().getCurrentStackHandle(), stackBefore);
    const std::vector<uint32_t> warped = pixels();
    ASSERT_NE(warped, before);
    ASSERT_EQ(undo->groupCount(false), 1);
    ktUndo::Group* group = undo->groupAt(0);
    EXPECT_STREQ(group->name(), "WarpLayer");
    // The two drag commands have become a single one in the manager's group, so one undo goes back
    // past the whole warp.
    EXPECT_EQ(group->commandCount(), 1);

    bool flagged = false;
    ASSERT_TRUE(undo->undoIt(&flagged));
    EXPECT_EQ(pixels(), before);
    ASSERT_TRUE(undo->doIt(&flagged));
    EXPECT_EQ(pixels(), warped);
}

TEST_F(WarpManipTest, UndoWhileAWarpIsOpenPutsTheGripsBack) {
    ASSERT_TRUE(manip->start());
    dragCanvas(40, 36, 46, 44);
    float x1 = 0, y1 = 0;
    gripAt(3, x1, y1);
    dragCanvas(40, 16, 50, 10);
    ASSERT_EQ(manip->undoGroup()->commandCount(), 2);
    auto* second = manip->undoGroup()->commandAt(1);
    // Undoes only the second drag, through the manipulator's own group and with the warp still
    // open.
    ASSERT_TRUE(second->undoIt());
    float x = 0, y = 0;
    gripAt(2, x, y);
    EXPECT_NEAR(x, 40, 0.5);
    EXPECT_NEAR(y, 16, 0.5);
    gripAt(3, x, y);
    // Grip 3 has to keep the place the first drag gave it, about (46, 44), and not fall back to
    // the box corner (40, 36). The match is exact because this state is not dragged to again.
    EXPECT_EQ(x, x1);
    EXPECT_EQ(y, y1);
    EXPECT_TRUE(manip->isEditing());
    manip->stop(false);
}

TEST_F(WarpManipTest, OkBeforeAnyDragAndCancelLeaveTheLayer) {
    const std::vector<uint32_t> before = pixels();
    ilImage* image = layer()->colorImage.get();
    ASSERT_TRUE(manip->start());
    manip->stop(true);
    // The same image object, not merely equal pixels: confirming an untouched warp must not give
    // the layer a new image.
    EXPECT_EQ(layer()->colorImage.get(), image);
    EXPECT_EQ(pixels(), before);
    EXPECT_EQ(undo->groupCount(false), 0);

    ASSERT_TRUE(manip->start());
    dragCanvas(28, 26, 33, 30); // the whole quad moved
    EXPECT_NE(pixels(), before);
    manip->stop(false);
    EXPECT_EQ(pixels(), before);
    EXPECT_EQ(undo->groupCount(false), 0);
}

TEST_F(WarpManipTest, AxisLockKeepsTheFirstDirection) {
    ASSERT_TRUE(manip->start());
    float vx = 40, vy = 36;
    toView(vx, vy);
    manip->press(vx, vy, true);
    ASSERT_EQ(manip->highlighted(), 3);
    struct Case {
        float dx, dy, ex, ey;
    };
    // All three cases belong to one press. The first is mostly horizontal (10 against 3) and fixes
    // the axis; the second, 2 across and 20 up, would choose vertical if the axis were decided
    // anew, yet its y is still held at the press point.
    const Case cases[] = {{10, 3, 10, 0}, {2, 20, 2, 0}, {-5, -1, -5, 0}};
    for (const Case& c : cases) {
        float x = vx + c.dx, y = vy + c.dy;
        manip->constrainDrag(true, x, y);
        EXPECT_EQ(x, vx + c.ex);
        EXPECT_EQ(y, vy + c.ey);
    }
    float x = vx + 4, y = vy + 9;
    manip->constrainDrag(false, x, y);
    EXPECT_EQ(y, vy + 9);
    manip->release(vx, vy);
    manip->stop(false);
}

TEST_F(WarpManipTest, EdgesShowTheirStateAndTheMarkerStaysMidView) {
    ASSERT_TRUE(manip->start());
    // The middle of the left edge, in view pixels.
    float ex = 16, ey = 26;
    toView(ex, ey);
    auto pixelAt = [&](float x, float y) {
        // Fetched at each call, since a change of state may redraw the outline into another image.
        // Without an image the result is 0, which matches none of the opaque colours expected.
        ilImage* image = manip->outline().lineImage();
        return image ? canvastest::pixelAt(image, int32_t(std::floor(x)), int32_t(std::floor(y)))
                     : 0u;
    };
    struct Case {
        int32_t state;
        ktColor colour;
    };
    const Case cases[] = {{0, ktColor(0.1f, 0.1f, 0.1f, 1.0f)},
                          {1, ktColor(0.4f, 0.6f, 0.6f, 1.0f)},
                          {2, ktColor(0.5f, 0.7f, 0.7f, 1.0f)}};
    PaintManager& paint = thePaintManager();
    // Taken before the loop, so every round is compared with the state before any drawing and a
    // slow drift would show too.
    const int32_t stack = paint.getCurrentStackHandle();
    const bool undoSuspended = paint.undoSuspended;
    const int32_t stacks = paint.getStackCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        manip->setActiveGrip(10, c.state);
        // Drawing the outline leaves the painting state as it was.
        EXPECT_EQ(paint.getCurrentStackHandle(), stack);
        EXPECT_EQ(paint.undoSuspended, undoSuspended);
        EXPECT_EQ(paint.getStackCount(), stacks);
        EXPECT_EQ(pixelAt(ex, ey), packColorForDisplay(c.colour));
        // Only an idle edge has the white line beside it.
        const uint32_t white = packColorForDisplay(ktColor(1.0f, 1.0f, 1.0f, 1.0f));
        EXPECT_EQ(pixelAt(ex + 1.5f, ey) == white, c.state == 0);
    }
    manip->setActiveGrip(-1, 0);
    // The quad pulled out to the canvas's corners leaves room inside it
    // between the grips.
    dragCanvas(40, 36, 62, 62);
    dragCanvas(40, 16, 62, 2);
    dragCanvas(16, 16, 2, 2);
    dragCanvas(16, 36, 2, 62);
    float x = 0, y = 0;
    gripAt(1, x, y);
    // The presses below rely on this corner being exactly here, so the test stops if the quad was
    // not pulled out as planned.
    ASSERT_EQ(x, 2.0f);
    ASSERT_EQ(y, 62.0f);
    // Moving the whole quad shows the marker at the middle of the view.
    TpLSVBase* view = canvas.controller.canvasView();
    // Two presses at different places inside the quad, where id 15 moves the whole of it. The
    // marker must appear at the same spot both times, so its place cannot depend on the pen or the
    // quad.
    for (float shift : {0.0f, 10.0f}) {
        float cx = 14 + shift, cy = 48;
        toView(cx, cy);
        manip->press(cx, cy, true);
        ASSERT_EQ(manip->highlighted(), 15);
        manip->drag(cx + 5, cy);
        TpOverlayPosition at;
        float opacity = 0;
        ASSERT_TRUE(view->overlayInfo(manip->outline().centreElement(), nullptr, &at, nullptr,
                                      &opacity, nullptr));
        // The position is the marker's corner: half its 32 pixels taken from the view's middle
        // (200, 150) gives (184, 134).
        EXPECT_EQ(at, (TpOverlayPosition{200 - 16, 150 - 16}));
        EXPECT_EQ(opacity, 1.0f);
        manip->release(cx + 5, cy);
    }
    manip->stop(false);
}

TEST_F(WarpManipTest, TurningOutsideTheQuadTurnsEveryCornerAboutTheViewCentre) {
    ASSERT_TRUE(manip->start());
    float cx = 200, cy = 150;
    // The turning centre in canvas coordinates, because the grips are read in those.
    viewToCurrentStack(cx, cy);
    float before[4][2];
    for (int32_t g = 0; g < 4; ++g)
        gripAt(g, before[g][0], before[g][1]);
    // A quarter turn counter-clockwise about the view's middle, in two
    // steps, starting well outside the quad.
    manip->press(200 + 150, 150, true);
    ASSERT_EQ(manip->highlighted(), 16);
    // 106.066 is 150 / √2, so the pen stays 150 pixels from the centre: this step stands at 45
    // degrees, the next at 90.
    manip->drag(200 + 106.066f, 150 + 106.066f);
    manip->drag(200, 150 + 150);
    manip->release(200, 150 + 150);
    for (int32_t g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        float x = 0, y = 0;
        gripAt(g, x, y);
        // A quarter turn takes an offset (rx, ry) to (-ry, rx): a corner 10 to the right of the
        // centre ends 10 above it.
        const float rx = before[g][0] - cx, ry = before[g][1] - cy;
        // The view shows the canvas upright: a turn in the view is the same
        // turn on the canvas.
        EXPECT_NEAR(x, cx - ry, 0.05);
        EXPECT_NEAR(y, cy + rx, 0.05);
    }
    manip->stop(false);
}
