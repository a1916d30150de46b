/*
 * Taps with both flood fill tools on a small real canvas and checks the fill actions that result.
 * The brush colour, the slider and the two pads are answered from file-level variables. Each tap
 * is a pen down and a pen up sent through the manager while the action manager records, so a test
 * sees what was performed, or that nothing was. Cursor changes are collected separately, to show
 * when the tool refuses a layer.
 */
#include "Application/Tools/TpFloodFillTool.h"

#include "ToolTestSupport.h"

#include "Application/Actions/TpFloodFillAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Tools/TpPenEvent.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ToolTestSupport;

namespace {

// One class serves both ids; the flag tells the fill of all layers from the plain one.
TpTool* makeRealFill(TpSketchToolManager* manager) {
    return new TpFloodFillTool(manager, false);
}
TpTool* makeRealFillAll(TpSketchToolManager* manager) {
    return new TpFloodFillTool(manager, true);
}

ktColor gBrushColor;
float gSlider = 0.0f;
bool gOnPad = false;
bool gOnBrushPad = false;
std::vector<int32_t> gCursors;

class FloodFillTool : public ToolManagerFixture {
protected:
    void SetUp() override {
        ToolManagerFixture::SetUp();
        // Replaces the logging tools that the base setup has just registered under these two ids,
        // before the manager is made.
        TpSketchToolManager::setToolFactory(TpFloodFillTool::kId, &makeRealFill);
        TpSketchToolManager::setToolFactory(TpFloodFillTool::kAllLayersId, &makeRealFillAll);
        gBrushColor = ktColor(0.0f, 0.0f, 0.0f, 1.0f);
        gSlider = 0.0f;
        gOnPad = false;
        gOnBrushPad = false;
        gCursors.clear();
        TpToolServices& s = toolServices();
        s.brushColor = [](ktColor& c) {
            c = gBrushColor;
            return true;
        };
        s.firstBrushSliderValue = [](float& v) {
            v = gSlider;
            return true;
        };
        s.colorPadContains = [](const TpPenEvent&) { return gOnPad; };
        s.brushPadContains = [](const TpPenEvent&) { return gOnBrushPad; };
        s.setViewCursor = [](int32_t kind) { gCursors.push_back(kind); };
        tools = std::make_unique<TestToolManager>();
    }
    void TearDown() override {
        ktActionManager::instance().clearRecording();
        tools.reset();
        ToolManagerFixture::TearDown();
    }
    /// The fill actions a tap performed, recorded.
    std::vector<TpFloodFillAction*> tap(float x, float y) {
        // Starts from an empty recording, so only this tap's actions are seen. The returned
        // pointers come from that recording: use them before the next tap clears it.
        ktActionManager& actions = ktActionManager::instance();
        actions.clearRecording();
        actions.startRecording();
        tools->penDown.emit(TpPenEvent(x, y, 1.0f, 0u, TpPenEvent::Pen));
        tools->penUp.emit(TpPenEvent(x, y, 0.0f, 0u, TpPenEvent::Pen));
        actions.stopRecording();
        std::vector<TpFloodFillAction*> fills;
        // Actions of other kinds may be recorded as well and are passed over.
        for (ktAction* action : actions.recordedActions())
            if (auto* fill = dynamic_cast<TpFloodFillAction*>(action))
                fills.push_back(fill);
        return fills;
    }

    std::unique_ptr<TestToolManager> tools;
};

} // namespace

TEST_F(FloodFillTool, ATapFillsFromTheRoundedSeedWithTheBrushColourInPaintOrder) {
    CurrentCanvas canvas(64, 64);
    struct Case {
        int tool;
        ktColor brush;
        float slider;
        ktColor expected;
        float tolerance;
    };
    // Red and blue change places on the way from the brush to the action: 0.2, 0.4, 0.6 becomes
    // 153, 102, 51 of 255. Channels are rounded to whole 255ths, so an alpha of 0.5, which is
    // 127.5, becomes 128. The slider's 0 to 255 maps to a tolerance of 0 to 1.
    const Case cases[] = {
        {6, ktColor(1.0f, 0.0f, 0.0f, 1.0f), 255.0f, ktColor(0.0f, 0.0f, 1.0f, 1.0f), 1.0f},
        {7, ktColor(0.2f, 0.4f, 0.6f, 0.5f), 0.0f,
         ktColor(153 / 255.0f, 102 / 255.0f, 51 / 255.0f, 128 / 255.0f), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        tools->setCurrentTool(c.tool);
        gBrushColor = c.brush;
        gSlider = c.slider;
        const std::vector<TpFloodFillAction*> fills = tap(10.6f, 20.4f);
        ASSERT_EQ(fills.size(), 1u);
        // The seed goes to the nearest pixel rather than being cut off: 10.6 gives 11 and 20.4
        // gives 20.
        EXPECT_EQ(fills[0]->seedX, 11);
        EXPECT_EQ(fills[0]->seedY, 20);
        EXPECT_FLOAT_EQ(fills[0]->tolerance, c.tolerance);
        EXPECT_FLOAT_EQ(fills[0]->color.red, c.expected.red);
        EXPECT_FLOAT_EQ(fills[0]->color.green, c.expected.green);
        EXPECT_FLOAT_EQ(fills[0]->color.blue, c.expected.blue);
        EXPECT_FLOAT_EQ(fills[0]->color.alpha, c.expected.alpha);
        EXPECT_EQ(fills[0]->allLayers, c.tool == 7);
    }
}

// Cursor 14 means that the tool can fill and 13 that it refuses.
TEST_F(FloodFillTool, AHiddenLayerShowsTheRefusalCursorAndIsNotFilled) {
    CurrentCanvas canvas(64, 64);
    PaintManager& paint = thePaintManager();
    const int32_t layer = paint.getCurrentLayerIndex(PaintManager::kCurrent);
    tools->setCurrentTool(TpFloodFillTool::kId);
    EXPECT_EQ(gCursors, std::vector<int32_t>{14});

    paint.setLayerVisible(false, layer, PaintManager::kCurrent, 0);
    gCursors.clear();
    // Hiding the layer does not call the tool in this test; the pen move makes it look at the
    // layer again and change the cursor.
    tools->penMove.emit(TpPenEvent(3.0f, 3.0f, 0.0f, 0u, TpPenEvent::Pen));
    EXPECT_EQ(gCursors, std::vector<int32_t>{13});
    EXPECT_TRUE(tap(3.0f, 3.0f).empty());

    // The layer has to be visible again, or the pad checks below would pass merely because a
    // hidden layer is not filled.
    paint.setLayerVisible(true, layer, PaintManager::kCurrent, 0);
    gOnPad = true;
    EXPECT_TRUE(tap(3.0f, 3.0f).empty()) << "the colour pad takes the tap";
    // The brush puck stays on the canvas while the fill is current: a tap
    // on it (its close button, say) fills nothing under it.
    gOnPad = false;
    // Only one pad is on at a time, so each check proves its own pad.
    gOnBrushPad = true;
    EXPECT_TRUE(tap(3.0f, 3.0f).empty()) << "a tap on the brush pad fills nothing";
}

// Looks the tools up without making either current, so no canvas is needed; the names show that
// each id got the right flag.
TEST_F(FloodFillTool, NamesAndModeImage) {
    const ktTool* fill = tools->findTool(TpFloodFillTool::kId);
    const ktTool* fillAll = tools->findTool(TpFloodFillTool::kAllLayersId);
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(fillAll, nullptr);
    EXPECT_STREQ(fill->name(), "FloodFillTool");
    EXPECT_STREQ(fillAll->name(), "FloodFillAllTool");
    EXPECT_EQ(std::u16string(fill->modeImageName().asWChar()), u"modeIndicator_floodFill.png");
}
