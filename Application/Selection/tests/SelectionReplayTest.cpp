// A rectangle selection, a cut, a paste and a move of the pasted pixels,
// recorded live through the tool manager's pen signals, saved as a
// recording file and read back, then replayed headless on the picture as
// it was: the layer ends as the live edit left it, pixel for pixel.
#include "Application/Selection/TpSelect.h"
#include "Application/Selection/TpSelectionTools.h"

#include "SelectionTestSupport.h"

#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/TpCutAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Actions/ktActionXMLDataFile.h"
#include "Application/Actions/ktPlaybackResult.h"
#include "Application/Actions/tests/ActionsTestSupport.h"
#include "Application/Tools/Canvas/tests/CanvasToolsTestSupport.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Layers/LayerTransform.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/PixelValue.h"
#include "Components/PaintCore/Memory/ilImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kReplaySide = 64;

class StandInBrush : public TpTool {
public:
    using TpTool::TpTool;
    int id() const override { return 0; }
    const char* name() const override { return "StandIn"; }
};

// The tools are made once for the process, on the manager's first use.
class SelectionToolsEnvironment : public testing::Environment {
public:
    void SetUp() override {
        TpSketchToolManager::setToolFactory(
            0, [](TpSketchToolManager* manager) -> TpTool* { return new StandInBrush(manager); });
        registerSelectionTools();
    }
};
const testing::Environment* const gSelectionEnvironment =
    testing::AddGlobalTestEnvironment(new SelectionToolsEnvironment);

// All layers composited as the canvas shows them, row by row.
std::vector<uint32_t> replayComposite() {
    std::vector<uint32_t> all(size_t(kReplaySide) * kReplaySide, 0u);
    const ilImageRef composite = thePaintManager().renderStackImage(PaintManager::kCurrent, false);
    if (!composite)
        return all;
    for (int32_t y = 0; y < kReplaySide; ++y)
        for (int32_t x = 0; x < kReplaySide; ++x) {
            PixelValue value;
            composite->getPixel(x, y, 0, value);
            std::memcpy(&all[size_t(y) * kReplaySide + size_t(x)], value.samples, 4);
        }
    return all;
}

// The picture before the edit: one layer at the canvas origin with a bar
// 20 x 4 pixels at (20, 30).
void paintSelectionBar(LayerStack* stack) {
    while (thePaintManager().getLayerCount(PaintManager::kCurrent) > 1)
        thePaintManager().deleteCurrentLayer(PaintManager::kCurrent);
    LayerTransform home;
    home.transform.reset();
    home.position = -2;
    thePaintManager().moveLayer(home, PaintManager::kCurrent);
    ilImage* image = stack->currentLayer->colorImage.get();
    image->fillRegion(-1024, -1024, 0, 2048, 2048, 1, nullptr, nullptr, nullptr);
    const uint8_t ink[4] = {10, 20, 200, 255};
    image->fillRegion(20, 30, 0, 20, 4, 1, ink, nullptr, nullptr);
    thePaintManager().markLayerChanged(thePaintManager().getLayerHandle(1, PaintManager::kCurrent),
                                       PaintManager::kCurrent);
}

void pen(ktRTB::SignalOf<const TpPenEvent&>& signal, float x, float y) {
    currentStackToView(x, y);
    signal.emit(TpPenEvent(x, y, 0.5f, 0u, TpPenEvent::Pen));
}

} // namespace

TEST(SelectionReplay, ACutPasteAndMoveReplayedFromTheFileMatchTheLiveEdit) {
    canvastools::PictureScope pictures;
    canvastools::CanvasViewScope canvas(400, 300);
    actionstest::StepPump pump{0.001};
    actionstest::startFakeClock(pump);
    registerActionCatalogue();
    registerSelectionTools();
    selectiontest::MemoryClipboard clipboard;
    TpSelect::setClipboard(&clipboard);
    paintSelectionBar(canvas.stack);
    const std::vector<uint32_t> before = replayComposite();

    TpSketchToolManager& tools = TpSketchToolManager::instance();
    tools.setCurrentTool(0);
    ktActionManager& actions = ktActionManager::instance();
    actions.startRecording();
    tools.setCurrentTool(2);
    auto* select = dynamic_cast<TpSelect*>(tools.currentTool());
    ASSERT_NE(select, nullptr);
    // The bar's left half.
    pen(tools.penDown, 16.0f, 26.0f);
    pen(tools.penDrag, 24.0f, 32.0f);
    pen(tools.penDrag, 30.0f, 38.0f);
    pen(tools.penUp, 30.0f, 38.0f);
    ASSERT_TRUE(select->isFloating());
    actions.perform(new TpCutAction, true);
    ASSERT_EQ(select->state(), TpSelect::None);
    ASSERT_TRUE(clipboard.copied);
    select->requestPaste();
    ASSERT_TRUE(select->isFloating());
    const ImageBox pasted = select->box();
    // The puck shows under the hovering pen inside the pasted pixels; the
    // move starts on its outer ring, 55 view pixels right of its centre.
    const float cx = float(pasted.x) + float(pasted.nx) / 2.0f;
    const float cy = float(pasted.y) + float(pasted.ny) / 2.0f;
    pen(tools.penMove, cx, cy);
    float vx = cx, vy = cy;
    currentStackToView(vx, vy);
    tools.penMove.emit(TpPenEvent(vx + 55.0f, vy, 0.0f, 0u, TpPenEvent::Pen));
    tools.penDown.emit(TpPenEvent(vx + 55.0f, vy, 0.5f, 0u, TpPenEvent::Pen));
    tools.penDrag.emit(TpPenEvent(vx + 61.0f, vy + 4.0f, 0.5f, 0u, TpPenEvent::Pen));
    tools.penUp.emit(TpPenEvent(vx + 61.0f, vy + 4.0f, 0.5f, 0u, TpPenEvent::Pen));
    EXPECT_TRUE(select->floatMoved());
    tools.setCurrentTool(0);
    actions.stopRecording();
    const std::vector<uint32_t> live = replayComposite();
    ASSERT_NE(live, before);
    int inked = 0, inkedBefore = 0;
    for (size_t i = 0; i < live.size(); ++i) {
        inked += live[i] != 0u;
        inkedBefore += before[i] != 0u;
    }
    // The cut half came back, moved: as much ink as before, not all in the
    // same place.
    EXPECT_EQ(inked, inkedBefore);
    EXPECT_EQ(thePaintManager().getLayerCount(PaintManager::kCurrent), 1);

    const std::string file = testing::TempDir() + "/selection_replay.xml";
    ASSERT_TRUE(ktActionXMLDataFile::instance().saveRecording(
        ktString::IString(file.c_str(), ktString::UTF8)));
    actions.clearRecording();
    ASSERT_TRUE(ktActionXMLDataFile::instance().loadRecording(
        ktString::IString(file.c_str(), ktString::UTF8)));
    ASSERT_GE(actions.recordedActions().size(), 2u);

    paintSelectionBar(canvas.stack);
    ASSERT_EQ(replayComposite(), before);
    clipboard.copied.reset();
    ktPlaybackResult result;
    ASSERT_TRUE(actions.play(result));
    EXPECT_EQ(result.failures, 0);
    EXPECT_EQ(replayComposite(), live);

    TpSelect::setClipboard(nullptr);
    actionstest::resetManagerAndClock();
}
