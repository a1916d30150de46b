// A navigation recorded live through the tool manager's pen signals, saved
// as a recording file and read back, then replayed headless from the view
// it started at: the view ends where the live one ended and the picture is
// untouched.
#include "Application/Tools/Canvas/TpPanZoomPuck.h"
#include "Application/Tools/Canvas/TpPanZoomTool.h"

#include "CanvasToolsTestSupport.h"

#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Actions/ktActionXMLDataFile.h"
#include "Application/Actions/ktPlaybackResult.h"
#include "Application/Actions/tests/ActionsTestSupport.h"
#include "Application/Document/TpCanvasHooks.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Reads the 64 x 64 extent that CanvasViewScope gives its canvas by default, so the comparison
// covers the whole layer. A test that asks for another canvas size has to change these extents
// with it.
std::vector<uint32_t> layerPixels(LayerStack* stack) {
    std::vector<uint32_t> all(64 * 64, 0u);
    stack->currentLayer->colorImage->readRegion(0, 0, 0, 64, 64, 1, all.data(), 0, 0, 0, 64, 64, 1,
                                                nullptr);
    return all;
}

// Returns a copy: the live result has to survive the view being put back and replayed below.
CanvasTransform viewTransform() {
    return *thePaintManager().getStackTransform(PaintManager::kCurrent);
}

// Goes through the manager's signals, not the tool's own methods, so the pen reaches whichever
// tool is connected at that moment.
void pen(ktRTB::SignalOf<const TpPenEvent&>& signal, int x, int y) {
    signal.emit(TpPenEvent(x, y, 0.5f, 0u, TpPenEvent::Pen));
}

} // namespace

TEST(PanZoomReplay, AZoomPanAndTurnReplayedFromTheFileLeaveTheSameViewAndPicture) {
    canvastools::PictureScope pictures;
    canvastools::CanvasViewScope canvas(400, 300);
    actionstest::StepPump pump{0.001};
    actionstest::startFakeClock(pump);
    registerActionCatalogue();
    // Turning has to be allowed for the third gesture. The hook is global, so the end of the test
    // clears it again.
    canvasHooks().canRotateCanvas = [] { return true; };
    const uint8_t ink[4] = {10, 20, 200, 255};
    // An off-centre block on the layer: on a blank layer a navigation that wrongly moved pixels
    // would go unnoticed.
    canvas.stack->currentLayer->colorImage->fillRegion(8, 8, 0, 20, 30, 1, ink, nullptr, nullptr);
    const std::vector<uint32_t> picture = layerPixels(canvas.stack);

    TpSketchToolManager& tools = TpSketchToolManager::instance();
    tools.setCurrentTool(0);
    CanvasTransform start;
    start.reset();
    thePaintManager().setStackTransform(start, PaintManager::kCurrent);

    ktActionManager& actions = ktActionManager::instance();
    actions.startRecording();
    tools.setCurrentTool(TpPanZoomTool::kId);
    // Zoom from the inner disc, to the right.
    pen(tools.penMove, 200, 150);
    // The move before has put the puck's centre under the pen, so this press lands in the zoom
    // disc.
    pen(tools.penDown, 200, 150);
    pen(tools.penDrag, 240, 150);
    pen(tools.penUp, 240, 150);
    // Pan from the ring.
    pen(tools.penMove, 290, 150);
    // The zoom ended with the pen on the puck's centre at (240, 150), so this press is 50 pixels
    // right of it, outside the inner disc's 39.
    pen(tools.penDown, 290, 150);
    pen(tools.penDrag, 250, 120);
    pen(tools.penUp, 250, 120);
    // The puck came back at (200, 120), under the hand; turn from the cap
    // below its centre.
    pen(tools.penMove, 200, 95);
    // 25 pixels below the puck's centre, past the 17 where the cap begins. The turn itself is
    // measured about the view's centre (200, 150): from straight below it to (40, -20) off it,
    // about 63 degrees.
    pen(tools.penDown, 200, 95);
    pen(tools.penDrag, 240, 130);
    pen(tools.penUp, 240, 130);
    // Leaving the tool while recording still runs closes the one action that holds the three
    // gestures; they share it because the tool stayed current between them.
    tools.setCurrentTool(0);
    actions.stopRecording();
    ASSERT_EQ(actions.recordedActions().size(), 1);

    const CanvasTransform live = viewTransform();
    // Each gesture must have left its mark, or the equal views after the replay would prove
    // nothing.
    EXPECT_GT(live.sx, 1.1f);
    EXPECT_NE(live.rotation, 0.0f);
    EXPECT_NE(live.tx, 0.0f);
    EXPECT_EQ(layerPixels(canvas.stack), picture);

    const std::string file = testing::TempDir() + "/pan_zoom_turn.xml";
    ASSERT_TRUE(ktActionXMLDataFile::instance().saveRecording(
        ktString::IString(file.c_str(), ktString::UTF8)));
    // Emptied first, so the action counted after loading can only have come from the file.
    actions.clearRecording();
    ASSERT_TRUE(ktActionXMLDataFile::instance().loadRecording(
        ktString::IString(file.c_str(), ktString::UTF8)));
    ASSERT_EQ(actions.recordedActions().size(), 1);

    // Back to the starting view: a replay that did nothing would otherwise pass, as the view would
    // still be the live one.
    thePaintManager().setStackTransform(start, PaintManager::kCurrent);
    ktPlaybackResult result;
    ASSERT_TRUE(actions.play(result));
    EXPECT_EQ(result.failures, 0);
    const CanvasTransform replayed = viewTransform();
    // Compared exactly, not within a tolerance: neither the file nor the replay may lose a digit.
    EXPECT_EQ(replayed.sx, live.sx);
    EXPECT_EQ(replayed.sy, live.sy);
    EXPECT_EQ(replayed.tx, live.tx);
    EXPECT_EQ(replayed.ty, live.ty);
    EXPECT_EQ(replayed.rotation, live.rotation);
    EXPECT_EQ(replayed.cx, live.cx);
    EXPECT_EQ(replayed.cy, live.cy);
    EXPECT_EQ(layerPixels(canvas.stack), picture);
    // A replay leaves no pan/zoom tool busy behind it.
    auto* tool = dynamic_cast<TpPanZoomTool*>(tools.findTool(TpPanZoomTool::kId));
    ASSERT_NE(tool, nullptr);
    EXPECT_FALSE(tool->isActive());

    canvasHooks().canRotateCanvas = nullptr;
    actionstest::resetManagerAndClock();
}
