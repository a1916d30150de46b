/*
 * Records pen gestures, selections and scrolls as persistent actions, plays them back and compares
 * what reaches the fake tools. The fixture routes the tool and scroll hooks to fakes that log
 * their calls, and runs on a fake clock. A typical test starts recording, sends begin, down, drag
 * and up to an action made with new, passes it to close, stops recording, clears the log and
 * plays. While a gesture is under way the manager holds playback, so a stop cannot cut the gesture
 * in half.
 */
#include "Application/Actions/TpBrushResizeAction.h"
#include "Application/Actions/TpGestureTool.h"
#include "Application/Actions/TpPanZoomAction.h"
#include "Application/Actions/TpPuckOffsets.h"
#include "Application/Actions/TpScrollAction.h"
#include "Application/Actions/TpScrollEvent.h"
#include "Application/Actions/TpSelectAction.h"
#include "Application/Actions/TpSelectionTool.h"
#include "Application/Actions/TpSimpleFloatEvent.h"
#include "Application/Actions/TpToolIds.h"
#include "Application/Actions/TpTransformLayerAction.h"
#include "Application/Actions/TpUndoBridge.h"
#include "Application/Actions/TpWarpAction.h"
#include "Application/Actions/ktPlaybackResult.h"
#include "Application/Actions/tests/CanvasTestSupport.h"
#include "Application/Actions/tests/FakeSelectionTool.h"

#include "Components/Base/OS/ktOSStopwatch.h"
#include "Components/Base/Utility/ktUndoGroup.h"
#include "Components/Base/Utility/ktUndoManager.h"
#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace actionstest;
using namespace canvastest;

namespace {

constexpr int32_t kActiveStack = PaintManager::kCurrent;

struct Call {
    std::string what;
    float x = 0;
    float y = 0;
};

/// A gesture tool that notes what it is asked; a test may hang code on its
/// drags.
class FakeGestureTool : public TpGestureTool {
public:
    virtual ~FakeGestureTool() = default;
    // A live begin writes the tool's puck into the action; during playback the puck handed in is
    // left alone. puckAtBegin thus shows which offsets the gesture really started with.
    void beginGesture(TpPuckOffsets* puck) override {
        calls.push_back({"begin"});
        if (puck && !ktActionManager::instance().isPlaying())
            *puck = livePuck;
        if (puck)
            puckAtBegin = *puck;
    }
    void endGesture() override { calls.push_back({"end"}); }
    void penDown(float x, float y) override { calls.push_back({"down", x, y}); }
    void penDrag(float x, float y) override {
        // Noted before onDrag runs, so a drag that stops playback is still in the list.
        calls.push_back({"drag", x, y});
        if (onDrag)
            onDrag();
    }
    void penUp(float x, float y) override { calls.push_back({"up", x, y}); }

    std::vector<Call> calls;
    TpPuckOffsets livePuck;
    TpPuckOffsets puckAtBegin;
    void (*onDrag)() = nullptr;
};

// Globals, because the hook lambdas capture nothing; SetUp points them at the fixture's fakes and
// TearDown clears them before those are destroyed.
FakeGestureTool* gestureFake = nullptr;
FakeSelectionTool* selectionFake = nullptr;
std::vector<std::string> scrolls;

class TpPersistentActionsTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        startFakeClock(pump);
        gestureFake = &gesture;
        selectionFake = &selection;
        scrolls.clear();
        TpActionHooks& hooks = actionHooks();
        hooks.gestureTool = [](int32_t id) -> TpGestureTool* {
            return id == TpToolId::kPanZoom || id == TpToolId::kBrushResize ||
                           id == TpToolId::kTransformLayer
                       ? gestureFake
                       : nullptr;
        };
        hooks.selectionTool = [](int32_t id) -> TpSelectionTool* {
            return id == TpToolId::kRectangleSelection ? selectionFake : nullptr;
        };
        // One string per scroll, as orientation/part/position: position 40.0 on part 6 with
        // orientation 1 gives "1/6/40". The cast drops any fraction.
        hooks.scrollView = [](int32_t orientation, int32_t hitPart, float position) {
            scrolls.push_back(std::to_string(orientation) + "/" + std::to_string(hitPart) + "/" +
                              std::to_string(int(position)));
            return true;
        };
        newCanvas(64, 64);
    }
    void TearDown() override {
        // Goes first, while the canvas, the pump and the fakes that leftover actions might use
        // still exist.
        resetManagerAndClock();
        gestureFake = nullptr;
        selectionFake = nullptr;
        CanvasTest::TearDown();
    }

    void zoom(float scale) {
        CanvasTransform transform;
        transform.reset();
        // The offset keeps view and canvas points apart even at scale 1, where a skipped
        // conversion could otherwise go unnoticed.
        transform.tx = 5;
        transform.ty = 3;
        transform.setScale(scale, scale);
        paint().setStackTransform(transform, kActiveStack);
    }

    /// Plays the manager's recording once, answering the failures.
    int play() {
        ktPlaybackResult result;
        EXPECT_TRUE(ktActionManager::instance().play(result));
        return result.failures;
    }

    /// The codes of the events an action holds.
    static std::vector<int> codes(const ktAction& action) {
        std::vector<int> list;
        // The cast is unchecked: pass only actions whose events are TpSimpleFloatEvents.
        for (ktActionEvent* event : action.events())
            list.push_back(static_cast<TpSimpleFloatEvent*>(event)->type());
        return list;
    }

    StepPump pump{0.001};
    FakeGestureTool gesture;
    FakeSelectionTool selection{"rect"};
};

} // namespace

TEST_F(TpPersistentActionsTest, APanRecordedZoomedInReplaysTheSameCanvasPoints) {
    ktActionManager& manager = ktActionManager::instance();
    zoom(2.0f);
    manager.startRecording();
    auto* pan = new TpPanZoomAction(true);
    // Made with new because close hands it on to the recording, which is played later; the test
    // does not use the pointer after close.
    pan->recordBegin(0, 0);
    pan->recordDown(10, 20);
    pan->recordDrag(30, 44);
    pan->recordUp(30, 44);
    TpPersistentLayerStackAction::close(pan, false);
    manager.stopRecording();
    ASSERT_EQ(manager.recordedActions().size(), 1);

    // The live gesture reached the tool at the view points it was given.
    ASSERT_GE(gesture.calls.size(), 3u);
    EXPECT_NEAR(gesture.calls[1].x, 10, 1e-3);
    EXPECT_NEAR(gesture.calls[1].y, 20, 1e-3);
    // Must be computed before the zoom changes: it asks which canvas point the view point (10, 20)
    // hits at scale 2. Playback at scale 1 has to send that same canvas point, mapped back to the
    // view.
    float canvasX = 10, canvasY = 20;
    paint().viewToStack(&canvasX, &canvasY, kActiveStack);

    zoom(1.0f);
    gesture.calls.clear();
    EXPECT_EQ(play(), 0);
    // The five are begin, down, drag, up and end, so index 1 is the down.
    ASSERT_EQ(gesture.calls.size(), 5u);
    EXPECT_EQ(gesture.calls[1].what, "down");
    float expectedX = canvasX, expectedY = canvasY;
    paint().stackToView(&expectedX, &expectedY, kActiveStack);
    EXPECT_NEAR(gesture.calls[1].x, expectedX, 1e-3);
    EXPECT_NEAR(gesture.calls[1].y, expectedY, 1e-3);
    EXPECT_GT(std::abs(expectedX - 10.0f), 1.0f) << "the zoom must move the view point";
}

TEST_F(TpPersistentActionsTest, DeactivatingWithThePenDownRecordsAnUpBeforeTheEnd) {
    ktActionManager& manager = ktActionManager::instance();
    manager.startRecording();
    auto* resize = new TpBrushResizeAction(true);
    resize->recordBegin(0, 0);
    resize->recordDown(10, 10);
    resize->recordDrag(12, 10);
    // true stands for a deactivation. No recordUp came, so close itself adds the up before the
    // end.
    TpPersistentLayerStackAction::close(resize, true);
    manager.stopRecording();
    ASSERT_EQ(manager.recordedActions().size(), 1);
    const ktAction& recorded = *manager.recordedActions()[0];
    // In recording order: 3 begin, 0 down, 2 drag, 1 the added up, 4 end. The end is recorded
    // although no end call reaches the tool, which therefore sees four calls.
    EXPECT_EQ(codes(recorded), (std::vector<int>{3, 0, 2, 1, 4}));
    // The brush-resize tool has nothing to do at the end.
    ASSERT_EQ(gesture.calls.size(), 4u);
    EXPECT_EQ(gesture.calls[3].what, "up");
    EXPECT_FALSE(manager.holdPlayback()) << "the up released the hold";
}

TEST_F(TpPersistentActionsTest, HoldPlaybackLetsAStoppedGesturePlayToItsPenUp) {
    ktActionManager& manager = ktActionManager::instance();
    manager.startRecording();
    auto* pan = new TpPanZoomAction(true);
    pan->recordBegin(0, 0);
    pan->recordDown(1, 1);
    // Two drags, because the first replayed one asks for the stop and must leave a drag and the up
    // still to be played.
    pan->recordDrag(2, 2);
    pan->recordDrag(3, 3);
    pan->recordUp(3, 3);
    TpPersistentLayerStackAction::close(pan, false);
    manager.stopRecording();

    gesture.calls.clear();
    gesture.onDrag = [] {
        if (ktActionManager::instance().isPlaying())
            ktActionManager::instance().stopPlaying();
    };
    (void)play();
    std::vector<std::string> seen;
    for (const Call& call : gesture.calls)
        seen.push_back(call.what);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "up"), seen.end())
        << "the gesture under way plays to its pen-up";
    EXPECT_FALSE(manager.holdPlayback());
}

TEST_F(TpPersistentActionsTest, AReplayedSelectionCommitMakesExactlyOneCommitGroup) {
    ktActionManager& manager = ktActionManager::instance();
    manager.startRecording();
    auto* select = new TpSelectAction(true);
    select->recordBegin(0, 0);
    select->recordDown(4, 4);
    select->recordDrag(20, 20);
    select->recordUp(20, 20);
    select->recordCommit();
    TpPersistentLayerStackAction::close(select, false);
    manager.stopRecording();
    EXPECT_FALSE(manager.holdPlayback()) << "the end released the hold";

    // Taken after the live run, whose own commit may have added a group; the one extra group below
    // is then the replay's.
    const int32_t groups = undoManager->groupCount(false);
    // The call log is static and still holds the live gesture, so it is emptied before the replay.
    FakeSelectionTool::calls().clear();
    selection.groupsOpened = selection.groupsClosed = 0;
    EXPECT_EQ(play(), 0);
    EXPECT_EQ(selection.groupsOpened, 1);
    EXPECT_EQ(selection.groupsClosed, 1);
    ASSERT_EQ(undoManager->groupCount(false), groups + 1);
    EXPECT_EQ(groupNames().back(), "Commit");
    EXPECT_EQ(FakeSelectionTool::calls(),
              (std::vector<std::string>{"rect begin", "rect down", "rect drag", "rect up",
                                        "rect commitAndResetPuck", "rect end"}));
}

TEST_F(TpPersistentActionsTest, PuckOffsetsAreThePanZoomAndTransformParametersOnly) {
    TpPanZoomAction pan(false);
    pan.puckOffsets() = {7, -3};
    DictionaryRef parameters(pan.getParameters());
    ASSERT_NE(parameters.dictionary, nullptr);
    // Two entries, puckOffsetX and puckOffsetY, and nothing else; the -3 shows that the sign
    // survives the trip.
    EXPECT_EQ(parameters->count(), 2);
    ASSERT_NE(parameters->getNumber(u"puckOffsetX"), nullptr);
    ASSERT_NE(parameters->getNumber(u"puckOffsetY"), nullptr);
    TpPanZoomAction copy(false);
    copy.setParameters(parameters.dictionary);
    EXPECT_EQ(copy.puckOffsets().x, 7);
    EXPECT_EQ(copy.puckOffsets().y, -3);

    TpTransformLayerAction transform(false);
    DictionaryRef transformParameters(transform.getParameters());
    ASSERT_NE(transformParameters.dictionary, nullptr);
    EXPECT_EQ(transformParameters->count(), 2);

    TpBrushResizeAction resize(false);
    TpWarpAction warp(false);
    TpSelectAction select(false);
    TpScrollAction scroll(false);
    // These four keep no parameters and answer null rather than an empty dictionary.
    EXPECT_EQ(resize.getParameters(), nullptr);
    EXPECT_EQ(warp.getParameters(), nullptr);
    EXPECT_EQ(select.getParameters(), nullptr);
    EXPECT_EQ(scroll.getParameters(), nullptr);
}

TEST_F(TpPersistentActionsTest, ALiveGestureKeepsItsPuckAndAReplayPutsItBack) {
    ktActionManager& manager = ktActionManager::instance();
    manager.startRecording();
    // Must be set before recordBegin, which passes the action's puck to the tool for it to fill
    // in.
    gesture.livePuck = {12, 34};
    auto* transform = new TpTransformLayerAction(true);
    transform->recordBegin(0, 0);
    EXPECT_EQ(transform->puckOffsets().x, 12) << "the live tool wrote its puck";
    TpPersistentLayerStackAction::close(transform, false);
    manager.stopRecording();

    // Both are zeroed so that 12 and 34 can come only from the recorded action, not from the live
    // tool or the earlier begin.
    gesture.livePuck = {0, 0};
    gesture.puckAtBegin = {};
    EXPECT_EQ(play(), 0);
    EXPECT_EQ(gesture.puckAtBegin.x, 12);
    EXPECT_EQ(gesture.puckAtBegin.y, 34);
}

TEST_F(TpPersistentActionsTest, OnlyScrollBarPartsThatMoveTheViewAreRecorded) {
    TpScrollAction scroll(false);
    // Parts 1 and 6 are kept; 0 and 7 leave neither an event nor a call of the scroll hook, so
    // four calls give two events.
    for (int32_t part : {0, 1, 6, 7}) {
        SCOPED_TRACE(part);
        scroll.recordScroll(1, part, 40.0f);
    }
    ASSERT_EQ(scroll.events().size(), 2);
    EXPECT_EQ(static_cast<TpScrollEvent*>(scroll.events()[0])->hitPart(), 1);
    EXPECT_EQ(static_cast<TpScrollEvent*>(scroll.events()[1])->hitPart(), 6);
    EXPECT_EQ(scrolls, (std::vector<std::string>{"1/1/40", "1/6/40"}));
    // The action lives on the stack, so the manager has to drop it before it goes out of scope.
    ktActionManager::instance().forget(&scroll);
}

TEST_F(TpPersistentActionsTest, WithoutItsToolAGestureDoesNothing) {
    // The hook itself is missing here, not just its answer, so the action has to test the hook
    // before calling it.
    actionHooks().gestureTool = nullptr;
    TpPanZoomAction pan(false);
    pan.recordBegin(0, 0);
    pan.recordDown(3, 3);
    // Without a tool the down must not take the hold, since no up follows here to release it.
    EXPECT_FALSE(ktActionManager::instance().holdPlayback());
    EXPECT_TRUE(gesture.calls.empty());
    EXPECT_EQ(pan.events().size(), 2) << "the events are kept all the same";
    ktActionManager::instance().forget(&pan);
}
