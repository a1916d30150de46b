// The warp tool with a stand-in manipulator that notes what it is asked:
// the live pen goes through the tool manager's signals, the compressor and
// the recorded "TpWarpAction", whose execution drives the manipulator.
#include "Application/Selection/Warp/TpWarpManipulator.h"
#include "Application/Selection/Warp/TpWarpTool.h"

#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Actions/ktActionXMLDataFile.h"
#include "Application/Actions/ktPlaybackResult.h"
#include "Application/Actions/tests/ActionsTestSupport.h"
#include "Application/Document/TpCanvasCursor.h"
#include "Application/Tools/Canvas/TpCanvasTools.h"
#include "Application/Tools/Canvas/tests/CanvasToolsTestSupport.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Window/Messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace warptooltest {

// Answers the tool from plain fields and notes in log, in order, the calls that would change
// something. Queries and constrainDrag leave no entry, so the exact log comparisons hold however
// often the tool asks.
class FakeManipulator : public TpWarpManipulator {
public:
    bool beginEdit() override {
        note("begin");
        editing = true;
        return true;
    }
    void endEdit(bool commit) override {
        note(commit ? "end keep" : "end discard");
        editing = false;
    }
    bool isEditing() const override { return editing; }
    // Ids 15 and 16 are given out together with a false result, as zones rather than hits.
    bool hitTest(float, float, int32_t& id) override {
        id = hit;
        return hit != 15 && hit != 16;
    }
    void highlight(int32_t id, bool on) override {
        note("highlight " + std::to_string(id) + (on ? " on" : " off"));
        lit = on ? id : -1;
    }
    int32_t highlighted() const override { return lit; }
    void press(float x, float y, bool force) override {
        note("press " + point(x, y) + (force ? " forced" : ""));
    }
    void drag(float x, float y) override { note("drag " + point(x, y)); }
    void release(float x, float y) override { note("release " + point(x, y)); }
    void constrainDrag(bool enabled, float& x, float& y) override {
        if (enabled)
            y = 0; // a stand-in for the axis lock: it shows in the drags
        (void)x;
    }
    void hideGrips() override { note("hide"); }
    void showGrips() override { note("show"); }
    void applyState(TpWarpCommandState*) override { note("state"); }

    static std::string point(float x, float y) {
        return std::to_string(int(x)) + "," + std::to_string(int(y));
    }
    void note(const std::string& what) { log.push_back(what); }

    std::vector<std::string> log;
    bool editing = false;
    int32_t hit = -1;
    int32_t lit = -1;
};

// Set when the tool makes its manipulator; null before that, which SetUp checks. The tests steer
// and read the fake through it and do not delete it.
FakeManipulator* gFake = nullptr;

// A tool with nothing to do, under id 0: making it current is how the tests leave the warp tool.
class StandInTool : public TpTool {
public:
    using TpTool::TpTool;
    int id() const override { return 0; }
    const char* name() const override { return "StandIn"; }
};

// The tools are made once for the process, on the manager's first use.
class WarpToolEnvironment : public testing::Environment {
public:
    void SetUp() override {
        TpSketchToolManager::setToolFactory(
            0, [](TpSketchToolManager* manager) -> TpTool* { return new StandInTool(manager); });
        TpWarpTool::setManipulatorFactory(
            [](TpWarpTool*, TpSketchToolManager*) -> TpWarpManipulator* {
                return gFake = new FakeManipulator;
            });
        TpWarpTool::registerTool();
    }
};
// Registered during static initialisation, so its SetUp runs before the first fixture's and the
// factories are in place when that one asks for the manager. gtest owns and deletes the object.
const testing::Environment* const gWarpToolEnvironment =
    testing::AddGlobalTestEnvironment(new WarpToolEnvironment);

void drainMessages() {
    MSG msg;
    // The bound ends the loop even if handling a message keeps posting new ones.
    for (int guard = 0; guard < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class TpWarpToolTest : public testing::Test {
protected:
    void SetUp() override {
        platUseVirtualClock(true, 1000);
        actionstest::startFakeClock(pump);
        registerActionCatalogue();
        registerCanvasTools();
        TpSketchToolManager& tools = TpSketchToolManager::instance();
        // The switch itself may write to the log, so the fake is reset after it, not before.
        tools.setCurrentTool(0);
        ASSERT_NE(gFake, nullptr);
        gFake->log.clear();
        gFake->hit = -1;
        gFake->lit = -1;
    }
    void TearDown() override {
        // The tool is left while the fake clock still runs, and messages still queued are drained
        // before the virtual clock is switched off, so that they do not reach the next test.
        TpSketchToolManager::instance().setCurrentTool(0);
        actionstest::resetManagerAndClock();
        drainMessages();
        platUseVirtualClock(false);
    }
    // Making the tool current opens an edit, so "begin" is already in the log when this returns;
    // tests that look only at later calls empty it first. The result is null when the current tool
    // is of another type.
    TpWarpTool* warpTool() {
        TpSketchToolManager& tools = TpSketchToolManager::instance();
        tools.setCurrentTool(TpWarpTool::kId);
        return dynamic_cast<TpWarpTool*>(tools.currentTool());
    }
    static void pen(ktRTB::SignalOf<const TpPenEvent&>& signal, float x, float y,
                    uint32_t modifiers = 0) {
        signal.emit(TpPenEvent(x, y, 0.5f, modifiers, TpPenEvent::Pen));
    }
    // One interval of the compressor's clock, with its tick.
    static void tick() {
        // 50 ms is the compressor's full 0.05 s interval, so a drag held back is due; the queue is
        // then drained to deliver it.
        platAdvanceVirtualClock(50);
        drainMessages();
    }

    canvastools::CanvasViewScope canvas{400, 300};
    actionstest::StepPump pump{0.001};
};

} // namespace warptooltest

using namespace warptooltest;

TEST_F(TpWarpToolTest, PenGoesThroughTheRecordedActionToTheManipulatorInOrder) {
    TpWarpTool* tool = warpTool();
    ASSERT_NE(tool, nullptr);
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    pen(tools.penDown, 10, 20);
    // Drags within one 0.05 s interval: only the newest goes on.
    pen(tools.penDrag, 12, 22);
    pen(tools.penDrag, 14, 24);
    pen(tools.penDrag, 16, 26);
    tick();
    pen(tools.penDrag, 30, 40);
    // No tick has passed since the last drag, so the pen up has to send it on before the release:
    // 30,40 stands before 31,41 in the log.
    pen(tools.penUp, 31, 41);
    tools.setCurrentTool(0);
    EXPECT_EQ(gFake->log, (std::vector<std::string>{"begin", "press 10,20", "drag 16,26",
                                                    "drag 30,40", "release 31,41", "end keep"}));
}

TEST_F(TpWarpToolTest, APressAfterTheLagoonWaitsForAMoveOverTheCanvas) {
    TpWarpTool* tool = warpTool();
    ASSERT_NE(tool, nullptr);
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    gFake->log.clear();
    pen(tools.penMoveOverOverlay, 5, 5);
    // After a move over the overlay the press is swallowed: the log gets the release but no press.
    // The move itself only clears the highlight.
    pen(tools.penDown, 5, 5);
    pen(tools.penUp, 5, 5);
    EXPECT_EQ(gFake->log, (std::vector<std::string>{"highlight -1 off", "release 5,5"}));
    gFake->log.clear();
    gFake->hit = 3;
    pen(tools.penMove, 50, 50);
    pen(tools.penDown, 50, 50);
    EXPECT_EQ(gFake->log, (std::vector<std::string>{"highlight 3 on", "press 50,50"}));
    // Nothing under the pen: the highlight is cleared before the zone's.
    gFake->log.clear();
    // hitTest now returns false with id 16, so the tool takes the path for a zone instead of a
    // grip.
    gFake->hit = 16;
    pen(tools.penMove, 350, 280);
    EXPECT_EQ(gFake->log, (std::vector<std::string>{"highlight -1 off", "highlight 16 on"}));
}

TEST_F(TpWarpToolTest, CancelGripDiscardsApplyGripKeepsAndASecondDeactivationDoesNothing) {
    struct Case {
        bool commit;
        const char* end;
    };
    for (const Case& c : {Case{false, "end discard"}, Case{true, "end keep"}}) {
        SCOPED_TRACE(c.end);
        TpWarpTool* tool = warpTool();
        ASSERT_NE(tool, nullptr);
        gFake->log.clear();
        // The edit ends at once, but the tool stays current until its timer fires in the next
        // tick.
        tool->finishFromGrip(c.commit, true);
        // The return to the previous tool waits for the pen event's end.
        EXPECT_EQ(TpSketchToolManager::instance().currentTool(), tool);
        ASSERT_NE(tool->returnTimer(), nullptr);
        tick();
        EXPECT_NE(TpSketchToolManager::instance().currentTool(), tool);
        EXPECT_EQ(gFake->log, std::vector<std::string>{c.end});
        gFake->log.clear();
        // The edit was closed by finishFromGrip, so deactivating again must still succeed without
        // a second end.
        EXPECT_TRUE(tool->deactivate());
        EXPECT_TRUE(gFake->log.empty());
    }
}

TEST_F(TpWarpToolTest, ShiftAloneLocksTheDragAxis) {
    TpWarpTool* tool = warpTool();
    ASSERT_NE(tool, nullptr);
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    struct Case {
        uint32_t modifiers;
        const char* drag;
    };
    // Modifier 1 alone turns on the lock, which the fake shows by setting y to 0: a drag to 20,30
    // is noted as 20,0. With 2 added the drag stays free.
    const Case cases[] = {{1, "drag 20,0"}, {1 | 2, "drag 20,30"}, {0, "drag 20,30"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modifiers);
        gFake->log.clear();
        pen(tools.penDown, 10, 10, c.modifiers);
        pen(tools.penDrag, 20, 30, c.modifiers);
        tick();
        pen(tools.penUp, 20, 30, c.modifiers);
        ASSERT_GE(gFake->log.size(), 2u);
        EXPECT_EQ(gFake->log[1], c.drag);
    }
}

TEST_F(TpWarpToolTest, CursorFollowsTheLayerAndTheHighlightedZone) {
    TpWarpTool* tool = warpTool();
    ASSERT_NE(tool, nullptr);
    struct Case {
        int32_t lit;
        int32_t cursor;
    };
    const Case cases[] = {{15, TpCanvasCursor::WarpMove},
                          {16, TpCanvasCursor::WarpRotate},
                          {2, TpCanvasCursor::Arrow},
                          {-1, TpCanvasCursor::Arrow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lit);
        gFake->lit = c.lit;
        EXPECT_EQ(tool->warpCursor(), c.cursor);
    }
    // The last case left lit at -1, which gives the arrow, so a refusal below can come only from
    // the locked layer and then from the closed edit. The layer is unlocked in between to keep the
    // two causes apart.
    PaintManager& paint = thePaintManager();
    const int32_t layer = paint.getCurrentLayerIndex(PaintManager::kCurrent);
    paint.setLayerLocked(true, layer, PaintManager::kCurrent);
    EXPECT_EQ(tool->warpCursor(), TpCanvasCursor::Refusal);
    paint.setLayerLocked(false, layer, PaintManager::kCurrent);
    gFake->editing = false;
    EXPECT_EQ(tool->warpCursor(), TpCanvasCursor::Refusal);
    gFake->editing = true;
}

TEST_F(TpWarpToolTest, CommittingPendingEditsKeepsTheOpenWarp) {
    TpWarpTool* tool = warpTool();
    ASSERT_NE(tool, nullptr);
    gFake->log.clear();
    EXPECT_TRUE(tool->hasPendingWarp());
    // This closes the edit with its result kept, without a tool switch by the test; the press
    // below then finds no open edit and does not reach the manipulator.
    TpSketchToolManager::instance().commitPendingEdits();
    EXPECT_EQ(gFake->log, std::vector<std::string>{"end keep"});
    EXPECT_FALSE(tool->hasPendingWarp());
    // Presses do nothing until the tool is made current again.
    gFake->log.clear();
    tool->pressAt(5, 5);
    EXPECT_TRUE(gFake->log.empty());
}

TEST_F(TpWarpToolTest, ARecordedWarpPlaysBackInOrderWithForcedPresses) {
    ktActionManager& actions = ktActionManager::instance();
    // Recording starts before the tool is chosen and stops after it is left, so the begin and the
    // end are part of the recording too.
    actions.startRecording();
    TpWarpTool* tool = warpTool();
    ASSERT_NE(tool, nullptr);
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    pen(tools.penDown, 10, 20);
    pen(tools.penDrag, 40, 50);
    tick();
    pen(tools.penUp, 40, 50);
    tools.setCurrentTool(0);
    actions.stopRecording();
    const std::vector<std::string> live = gFake->log;

    const std::string file = testing::TempDir() + "/warp_tool_replay.xml";
    ASSERT_TRUE(ktActionXMLDataFile::instance().saveRecording(
        ktString::IString(file.c_str(), ktString::UTF8)));
    // Emptied so that what plays back can only have come from the file.
    actions.clearRecording();
    ASSERT_TRUE(ktActionXMLDataFile::instance().loadRecording(
        ktString::IString(file.c_str(), ktString::UTF8)));
    gFake->log.clear();
    // A leftover highlight shows that playback clears it before the press; in the live run lit was
    // -1 and no such entry appears.
    gFake->lit = 4;
    ktPlaybackResult result;
    ASSERT_TRUE(actions.play(result));
    EXPECT_EQ(result.failures, 0);
    EXPECT_EQ(gFake->log,
              (std::vector<std::string>{"begin", "highlight -1 off", "press 10,20 forced",
                                        "drag 40,50", "release 40,50", "end keep"}));
    EXPECT_EQ(live, (std::vector<std::string>{"begin", "press 10,20", "drag 40,50", "release 40,50",
                                              "end keep"}));
}
