#include "Application/Tools/TpBrushResizeTool.h"

#include "ToolTestSupport.h"

#include "Application/Tools/TpHotkeyHandler.h"

#include "Components/Base/OS/ktTimer.h"
#include "Components/Base/Utility/ktString.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using namespace ToolTestSupport;

namespace {

// The brush editor's slots of a fake brush, and the canvas's status text.
std::map<int32_t, float> gSlots;
int32_t gBrushType = 1;
std::string gStatus;
bool gStatusShown = false;

class BrushResizeTool : public ToolManagerFixture {
protected:
    void SetUp() override {
        ToolManagerFixture::SetUp();
        gSlots = {{0, 10.0f}, {1, 0.5f}};
        gBrushType = 1;
        gStatus.clear();
        gStatusShown = false;
        TpToolServices& s = toolServices();
        s.brushParameterValue = [](int32_t slot, float& value) {
            value = gSlots[slot];
            return true;
        };
        s.setBrushParameterValue = [](int32_t slot, float value) { gSlots[slot] = value; };
        s.currentBrushType = [] { return gBrushType; };
        s.showCanvasStatus = [](const ktString::IString& text) {
            const std::u16string wide(text.asWChar());
            gStatus.assign(wide.begin(), wide.end());
            gStatusShown = true;
        };
        s.hideCanvasStatus = [] { gStatusShown = false; };
        TpHotkeyHandler::setInstance(&hotkeys);
        TpHotkeyHandler::setToolManager(&tools);
    }
    void TearDown() override {
        TpHotkeyHandler::setToolManager(nullptr);
        TpHotkeyHandler::setInstance(nullptr);
        ToolManagerFixture::TearDown();
    }

    TpHotkeyHandler hotkeys;
    TestToolManager tools;
    TpBrushResizeTool tool{&tools};
};

} // namespace

TEST_F(BrushResizeTool, SizeStepsGrowWithTheSizeAndStayWithinTheBrushRange) {
    struct Case {
        float size;
        bool larger;
        float expected;
    };
    const Case cases[] = {
        {0.95f, true, 1.05f},   {1.0f, true, 2.0f},      {9.0f, false, 8.0f},
        {10.0f, true, 15.0f},   {50.0f, true, 60.0f},    {100.0f, false, 75.0f},
        {200.0f, true, 250.0f}, {299.0f, false, 249.0f}, {300.0f, false, 200.0f},
        {0.15f, false, 0.1f},   {0.1f, false, 0.1f},     {250.0f, true, 255.0f},
        {255.0f, true, 255.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.larger ? " up" : " down"));
        EXPECT_NEAR(TpBrushResizeTool::steppedSize(c.size, c.larger), c.expected, 1e-4);
    }
}

TEST_F(BrushResizeTool, AStepSetsTheSizeShowsItAndHidesItWhenItsTimerRuns) {
    tool.stepSize(true);
    EXPECT_FLOAT_EQ(gSlots[0], 15.0f);
    EXPECT_TRUE(gStatusShown);
    EXPECT_EQ(gStatus, "Size: 15.0");
    ASSERT_NE(tool.statusTimer(), nullptr);
    EXPECT_TRUE(tool.statusTimer()->isRunning());
    EXPECT_EQ(tool.statusTimer()->interval(), 1000u);
    tool.statusTimer()->fired.emit();
    EXPECT_FALSE(gStatusShown);
    EXPECT_FALSE(tool.statusTimer()->isRunning());
}

TEST_F(BrushResizeTool, TheStatusTextFollowsTheHeldKey) {
    struct Case {
        int32_t held;
        int32_t brushType;
        std::map<int32_t, float> slots;
        std::string text;
    };
    const Case cases[] = {
        {13, 4, {{0, 3.0f}}, "Cannot change opacity of this brush"},
        {14, 1, {{0, 3.0f}, {1, 0.5f}}, "Slant:  0.0"},
        {14, 4, {{0, 3.0f}, {1, 30.0f}}, "Slant: 30.0"},
        {14, 16, {{0, 3.0f}, {2, 45.5f}}, "Slant: 45.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        hotkeys.holdBegin(c.held);
        gBrushType = c.brushType;
        gSlots = c.slots;
        const std::map<int32_t, float> before = gSlots;
        tool.showStatus(true);
        EXPECT_EQ(gStatus, c.text);
        EXPECT_EQ(gSlots, before) << "showing changes nothing";
        hotkeys.holdEnd(c.held);
    }
}
