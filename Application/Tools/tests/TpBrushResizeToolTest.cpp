/*
 * Drives the brush resize tool directly, by steps and by drags, against a fake brush whose
 * parameters live in a map. The fixture fills the service table with lambdas that read and write
 * file-level variables, so a test sets up the brush there, calls the tool and then reads back the
 * slots and the status text. A drag runs as begin, one or more moves, end. Tests that need more
 * services add them on top of the fixture's, and its teardown empties the table again.
 */
#include "Application/Tools/TpBrushResizeTool.h"

#include "ToolTestSupport.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Tools/TpHotkeyHandler.h"

#include "Components/Base/OS/ktTimer.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Memory/ImageBox.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace ToolTestSupport;

namespace {

// The brush editor's slots of a fake brush, and the canvas's status text.
std::map<int32_t, float> gSlots;
int32_t gBrushType = 1;
std::string gStatus;
bool gStatusShown = false;

// Each test starts with size 10 in slot 0 and opacity 0.5 in slot 1.
class BrushResizeTool : public ToolManagerFixture {
protected:
    void SetUp() override {
        ToolManagerFixture::SetUp();
        gSlots = {{0, 10.0f}, {1, 0.5f}};
        gBrushType = 1;
        gStatus.clear();
        gStatusShown = false;
        TpToolServices& s = toolServices();
        // Reading an absent slot adds it to the map with the value 0, so a test that compares the
        // whole map has to list the slots the tool reads.
        s.brushParameterValue = [](int32_t slot, float& value) {
            value = gSlots[slot];
            return true;
        };
        s.setBrushParameterValue = [](int32_t slot, float value) { gSlots[slot] = value; };
        s.currentBrushType = [] { return gBrushType; };
        // Narrows each UTF-16 unit to one char, which is enough for the plain ASCII texts expected
        // here.
        s.showCanvasStatus = [](const ktString::IString& text) {
            const std::u16string wide(text.asWChar());
            gStatus.assign(wide.begin(), wide.end());
            gStatusShown = true;
        };
        s.hideCanvasStatus = [] { gStatusShown = false; };
        // The handler is reached through process-wide pointers to this fixture's members, so the
        // teardown has to clear them before the members are destroyed.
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
    // Declared after the manager it points to, so that it is destroyed first.
    TpBrushResizeTool tool{&tools};
};

} // namespace

// The size before the step picks the step, so up and down need not cancel out: 300 goes down by
// 100 to 200, but 200 goes up by 50 to 250. Results are held between 0.1 and 255: 250 would go to
// 300 and stops at 255, and 0.15 stops at 0.1.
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
    // Emitting the signal by hand replaces the wait of one second. The tool lets go of the timer
    // in response, so the pointer has to be fetched again afterwards.
    tool.statusTimer()->fired.emit();
    EXPECT_FALSE(gStatusShown);
    EXPECT_EQ(tool.statusTimer(), nullptr) << "no timer is left for the end of the process";
    tool.stepSize(true);
    ASSERT_NE(tool.statusTimer(), nullptr) << "the next step makes one again";
    EXPECT_TRUE(tool.statusTimer()->isRunning());
}

// The first clear direction of a drag decides what it changes, and the preference decides whether
// opacity can be chosen at all. Every row starts a new drag from (100, 100).
TEST_F(BrushResizeTool, DragsChangeSizeOrOpacityByTheirFirstDirection) {
    toolServices().brushParameterSpan = [](int32_t slot) { return slot == 0 ? 10.0f : 1.0f; };
    struct Case {
        bool opacityPreference;
        float toX, toY;
        float size, opacity; // after the drag
    };
    // Span 10 (at most 20: gain 1.3): size + 2 x 1.3 x (10 / 255) x d, d the
    // larger move / 5; opacity + 0.02 x 1 x d.
    const float k = 2.0f * 1.3f * (10.0f / 255.0f);
    const Case cases[] = {
        {false, 100.5f, 100.5f, 10.0f, 0.5f},                // within a pixel: nothing
        {false, 150.0f, 100.0f, 10.0f + k * 10.0f, 0.5f},    // sideways: size
        {false, 100.0f, 150.0f, 10.0f + k * 10.0f, 0.5f},    // up, preference off: size
        {true, 103.0f, 104.0f, 10.0f, 0.5f},                 // within 5: undecided
        {true, 150.0f, 110.0f, 10.0f + k * 10.0f, 0.5f},     // mostly sideways: size
        {true, 110.0f, 150.0f, 10.0f, 0.5f + 0.02f * 10.0f}, // mostly up: opacity
        {true, 130.0f, 130.0f, 10.0f, 0.5f + 0.02f * 6.0f},  // equal: opacity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.toX << ", " << c.toY << " opacity pref " << c.opacityPreference);
        // Drags change the slots in place, so without this reset each row would start from the
        // result of the row before.
        gSlots = {{0, 10.0f}, {1, 0.5f}};
        // The call yields a reference to the stored preference, so the assignment changes it
        // beyond this test; it is switched off again after the loop.
        userPreferenceBool(u"Enable Brush Resize Opacity", false) = c.opacityPreference;
        tool.beginGesture(nullptr);
        tool.beginAdjust(100.0f, 100.0f);
        tool.adjustTo(c.toX, c.toY);
        EXPECT_NEAR(gSlots[0], c.size, 1e-4);
        EXPECT_NEAR(gSlots[1], c.opacity, 1e-4);
        tool.endAdjust(c.toX, c.toY);
        EXPECT_FALSE(gStatusShown);
    }
    userPreferenceBool(u"Enable Brush Resize Opacity", false) = false;
    // dx and dy of one size: dx.
    gSlots = {{0, 10.0f}, {1, 0.5f}};
    // The two moves are equally large but of opposite sign, so the result shows which one counts:
    // dx gives d = -4 and shrinks the size to about 9.59, where dy would have enlarged it.
    tool.beginAdjust(0.0f, 0.0f);
    tool.adjustTo(-20.0f, 20.0f);
    EXPECT_NEAR(gSlots[0], 10.0f - k * 4.0f, 1e-4);
    toolServices().brushParameterSpan = nullptr;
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
        // Taken before the call, to prove that showing the status neither writes a slot nor reads
        // an absent one.
        const std::map<int32_t, float> before = gSlots;
        tool.showStatus(true);
        EXPECT_EQ(gStatus, c.text);
        EXPECT_EQ(gSlots, before) << "showing changes nothing";
        hotkeys.holdEnd(c.held);
    }
}

// The pen's end is looked at when the drag begins and remembered: the eraser end selects brush 10
// at the down and the last brush at the up, while the tip selects nothing.
TEST_F(BrushResizeTool, TheEraserEndResizesTheEraserAndGivesTheBrushBackAtTheUp) {
    static std::vector<std::string> calls;
    static bool flipped = false;
    // Static locals let the lambdas record without a capture, but they outlive the test, so they
    // are emptied before use.
    calls.clear();
    TpActionHooks& hooks = actionHooks();
    hooks.selectBrush = [](uint32_t id) { calls.push_back("brush " + std::to_string(id)); };
    hooks.isBrushToolABrush = [] { return true; };
    hooks.selectLastBrush = [] { calls.push_back("last"); };
    toolServices().isPenFlipped = [] { return flipped; };
    for (const bool eraserEnd : {false, true}) {
        SCOPED_TRACE(eraserEnd ? "eraser end" : "tip");
        calls.clear();
        flipped = eraserEnd;
        tool.beginAdjust(100.0f, 100.0f);
        const std::vector<std::string> none, atDown{"brush 10"}, atUp{"brush 10", "last"};
        EXPECT_EQ(calls, eraserEnd ? atDown : none);
        tool.adjustTo(140.0f, 100.0f);
        flipped = false; // the pen may turn over before it comes up
        tool.endAdjust(140.0f, 100.0f);
        EXPECT_EQ(calls, eraserEnd ? atUp : none);
        tool.endAdjust(140.0f, 100.0f);
        EXPECT_EQ(calls.size(), eraserEnd ? 2u : 0u) << "a second up selects nothing";
    }
}

TEST_F(BrushResizeTool, EachStepPreviewsTheBrushAtTheDownPointAndAShrinkRedrawsItsLargestBox) {
    CurrentCanvas canvas(400, 300);
    // A zoom other than 1 makes a box that ignores the view scale come out wrong.
    CurrentCanvas::setView(2.0f, 0.0f, 0.0f);
    static std::vector<std::pair<float, float>> previews;
    static std::vector<ImageBox> redrawn;
    static std::vector<bool> outlineForced;
    previews.clear();
    redrawn.clear();
    outlineForced.clear();
    TpToolServices& s = toolServices();
    s.brushParameterSpan = [](int32_t slot) { return slot == 0 ? 254.9f : 1.0f; };
    s.showBrushPreview = [](float x, float y) { previews.emplace_back(x, y); };
    s.invalidateViewBox = [](const ImageBox& box) { redrawn.push_back(box); };
    s.forceBrushOutline = [](bool on) { outlineForced.push_back(on); };

    tool.beginAdjust(100.0f, 80.0f);
    EXPECT_EQ(outlineForced, std::vector<bool>{true});
    tool.adjustTo(130.0f, 80.0f); // larger
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0], std::make_pair(100.0f, 80.0f));
    EXPECT_TRUE(redrawn.empty()) << "a larger brush covers the earlier preview";
    tool.adjustTo(110.0f, 80.0f); // smaller
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_EQ(previews[1], std::make_pair(100.0f, 80.0f));
    // The span of the size and 5 about the down point, at the view's zoom 2.
    ASSERT_EQ(redrawn.size(), 1u);
    // The half width is 259.9, doubled by the zoom to 519.8. The left edge at -419.8 becomes -419,
    // because the conversion cuts towards zero, and the width of 1039.6 becomes 1039.
    const float w = 254.9f + 5.0f;
    EXPECT_EQ(redrawn[0].x, int32_t(100.0f - 2.0f * w));
    EXPECT_EQ(redrawn[0].y, int32_t(80.0f - 2.0f * w));
    EXPECT_EQ(redrawn[0].nx, int32_t(2.0f * 2.0f * w));
    EXPECT_EQ(redrawn[0].ny, int32_t(2.0f * 2.0f * w));
    // Every shrink asks for its own redraw, not just the first of the drag.
    tool.adjustTo(110.0f, 60.0f); // downwards only
    EXPECT_EQ(redrawn.size(), 2u);
    tool.endAdjust(110.0f, 60.0f);
    EXPECT_EQ(outlineForced, (std::vector<bool>{true, false}));
}

// The brush editor's size edit brackets every change of a drag and every
// [ or ] step: the size is written only while it is open.
TEST_F(BrushResizeTool, TheBrushEditorsSizeEditIsOpenWhileTheSizeChanges) {
    static std::vector<std::string> log;
    static bool open = false;
    log.clear();
    open = false;
    TpToolServices& s = toolServices();
    s.brushParameterSpan = [](int32_t slot) { return slot == 0 ? 254.9f : 1.0f; };
    s.beginBrushSizeEdit = [] {
        log.push_back("begin");
        open = true;
    };
    s.endBrushSizeEdit = [] {
        log.push_back("end");
        open = false;
    };
    // Replaces the fixture's setter with one that also notes whether the edit was open at the
    // moment of the write.
    s.setBrushParameterValue = [](int32_t slot, float value) {
        log.push_back(open ? "set in edit" : "set outside");
        gSlots[slot] = value;
    };

    tool.beginAdjust(100.0f, 80.0f);
    tool.adjustTo(130.0f, 80.0f);
    tool.adjustTo(150.0f, 80.0f);
    tool.endAdjust(150.0f, 80.0f);
    // Two moves share one edit: it opens before the first write and closes at the end of the drag,
    // not around each move.
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "set in edit", "set in edit", "end"}));
    EXPECT_GT(gSlots[0], 10.0f);

    log.clear();
    const float before = gSlots[0];
    tool.stepSize(true);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "set in edit", "end"}));
    // The step is 5, as it is at size 10 in the step table, so the drag above has to leave the
    // size below 50, where the step becomes 10.
    EXPECT_FLOAT_EQ(gSlots[0], before + 5.0f);
    s.beginBrushSizeEdit = nullptr;
    s.endBrushSizeEdit = nullptr;
}
