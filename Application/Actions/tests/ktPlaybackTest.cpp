/*
 * Plays small recordings through the action manager and checks, from the shared log, what ran and
 * at which fake second. A test hands its actions, start times and duration to `record`, then calls
 * `play`, which returns only once playback has ended. Scripted actions and strokes call back into
 * the manager from inside `play`; that is how stopping and holding are tried in mid-playback. The
 * last tests leave the manager out: they put timers, posted messages and a quit request on the
 * thread's queue, move a virtual clock and check what one pump takes and what it leaves.
 */
#include "Application/Actions/ktActionManager.h"

#include "Application/Actions/TpScrollEvent.h"
#include "Application/Actions/Win32/TpWin32MessagePump.h"
#include "Application/Actions/ktPlaybackResult.h"
#include "Application/Actions/tests/ActionsTestSupport.h"

#include "Components/Platform/Window/Messages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace actionstest;

namespace {

/// A simple action that runs a test's code when performed.
class ScriptedAction : public LoggingAction {
public:
    // The script is called without a check, so it must not be empty: calling an empty
    // std::function throws.
    ScriptedAction(std::string tag, std::function<void()> script)
        : LoggingAction(std::move(tag)), script_(std::move(script)) {}
    bool perform() override {
        // The base runs first and its answer is kept, so the script can change the manager's state
        // but not this action's own result.
        const bool result = LoggingAction::perform();
        script_();
        return result;
    }

private:
    std::function<void()> script_;
};

/// A recorded stroke whose events run a test's code when applied.
class ScriptedStroke : public LoggingStroke {
public:
    ScriptedStroke(std::string tag, std::function<void(int)> onEvent)
        : LoggingStroke(std::move(tag), false), onEvent_(std::move(onEvent)) {}
    // The cast holds only for TpScrollEvent objects, the one kind `events` builds; a stroke given
    // another kind of event must not use this class with a script.
    void handleEvent(ktActionEvent* event) override {
        LoggingStroke::handleEvent(event);
        // Unlike an action's script this one may be empty, for tests that need only the log
        // entries.
        if (onEvent_)
            onEvent_(static_cast<TpScrollEvent*>(event)->hitPart());
    }

private:
    std::function<void(int)> onEvent_;
};

class ktPlaybackTest : public ManagerTest {
protected:
    /// Makes the actions the recording, with their start times.
    void record(std::vector<std::pair<ktAction*, float>> actions, float duration) {
        ktDynArrayOf<ktAction*> list;
        for (auto& [action, start] : actions) {
            // The start time belongs to the action itself, so it is set before the list goes to
            // the manager; the list carries only the order.
            action->setStartTime(start);
            list.pushBack(action);
        }
        manager().replaceRecording(list, duration);
    }
    /// A stroke with scroll events at the times (hit part = index).
    static ktDynArrayOf<ktActionEvent*> events(const std::vector<double>& times) {
        ktDynArrayOf<ktActionEvent*> list;
        for (size_t i = 0; i < times.size(); ++i) {
            // The index travels as the hit part so that a stroke's script can tell which event it
            // is being given.
            auto* event = new TpScrollEvent(0, static_cast<int32_t>(i), 0.0f);
            event->setTimeStamp(times[i]);
            list.pushBack(event);
        }
        return list;
    }
};

} // namespace

TEST_F(ktPlaybackTest, StartTimesScaleWithTheSpeed) {
    record({{new LoggingAction("a"), 0.0f},
            {new LoggingAction("b"), 1.0f},
            {new LoggingAction("c"), 1.5f}},
           2.0f);
    manager().setSpeed(2.0f);
    ktPlaybackResult result;
    // Read just before `play`, so the expectations are offsets from the start of playback and not
    // absolute clock values.
    const double start = fakeSeconds();
    EXPECT_TRUE(manager().play(result));
    EXPECT_NEAR(log().timeOf("perform a") - start, 0.0, 0.002);
    // Start times are divided by the speed: 1.0 / 2 = 0.5 here and 1.5 / 2 = 0.75 for the next
    // one.
    EXPECT_NEAR(log().timeOf("perform b") - start, 0.5, 0.002);
    EXPECT_NEAR(log().timeOf("perform c") - start, 0.75, 0.002);
    EXPECT_FALSE(manager().isPlaying());
    EXPECT_EQ(result.failures, 0);
}

// The slow action starts at 1.0 and takes 3 seconds, so it ends at 4.0, when "c" (due at 1.5) is
// already late and runs at once. "d" then keeps its recorded distance from "c", 2.5 - 1.5 = 1.0,
// and runs at about 5.0: lost time is not caught up.
TEST_F(ktPlaybackTest, ASlowActionDelaysTheOnesAfterIt) {
    record({{new LoggingAction("a"), 0.0f},
            {new LoggingAction("slow", true, 3.0), 1.0f},
            {new LoggingAction("c"), 1.5f},
            {new LoggingAction("d"), 2.5f}},
           3.0f);
    ktPlaybackResult result;
    const double start = fakeSeconds();
    EXPECT_TRUE(manager().play(result));
    EXPECT_NEAR(log().timeOf("perform slow") - start, 1.0, 0.002);
    EXPECT_NEAR(log().timeOf("perform c") - start, 4.0, 0.002) << "right after the slow one";
    EXPECT_NEAR(log().timeOf("perform d") - log().timeOf("perform c"), 1.0, 0.002);
}

// The recording claims to last 2 seconds while its last action starts at 5. The start time wins,
// so the action is not pulled forward to the end of the duration.
TEST_F(ktPlaybackTest, TheLastWaitIsLimitedByTheDurationButNotBelowItsStart) {
    record({{new LoggingAction("a"), 0.0f}, {new LoggingAction("late"), 5.0f}}, 2.0f);
    ktPlaybackResult result;
    const double start = fakeSeconds();
    EXPECT_TRUE(manager().play(result));
    EXPECT_NEAR(log().timeOf("perform late") - start, 5.0, 0.002);
}

// Actions run in list order and are not sorted by start time. "c" is stamped 0.5 but follows "b"
// at 1.0; the distance of -0.5 counts as no wait.
TEST_F(ktPlaybackTest, OutOfOrderAndEqualStartTimesRunAtOnce) {
    record({{new LoggingAction("a"), 1.0f},
            {new LoggingAction("b"), 1.0f},
            {new LoggingAction("c"), 0.5f}},
           2.0f);
    ktPlaybackResult result;
    const double start = fakeSeconds();
    EXPECT_TRUE(manager().play(result));
    EXPECT_NEAR(log().timeOf("perform a") - start, 1.0, 0.002);
    EXPECT_NEAR(log().timeOf("perform b") - log().timeOf("perform a"), 0.0, 0.002);
    EXPECT_NEAR(log().timeOf("perform c") - log().timeOf("perform b"), 0.0, 0.002);
}

// One result object goes through both passes, and `play` adds to it instead of resetting it: the
// failures go from 1 to 2 and the timer from one pass's time to two.
TEST_F(ktPlaybackTest, FailuresAccumulateOverPasses) {
    record({{new LoggingAction("ok"), 0.0f}, {new LoggingAction("bad", false), 0.1f}}, 0.2f);
    ktPlaybackResult result;
    EXPECT_FALSE(manager().play(result));
    EXPECT_EQ(result.failures, 1);
    // Must be read before the second pass, which adds to the same timer.
    const double firstPass = result.timer.elapsed();
    // The failing action starts at 0.1, so a pass takes at least about that long; the bound leaves
    // a millisecond for rounding.
    EXPECT_GT(firstPass, 0.099);
    EXPECT_FALSE(manager().play(result));
    EXPECT_EQ(result.failures, 2);
    EXPECT_NEAR(result.timer.elapsed(), 2 * firstPass, 0.01);
    EXPECT_FALSE(result.timer.isRunning());
}

TEST_F(ktPlaybackTest, EmptyRecordingPlaysAtOnce) {
    ktPlaybackResult result;
    EXPECT_TRUE(manager().play(result));
    // With nothing to wait for, the message pump is not called even once.
    EXPECT_EQ(pump.pumps, 0);
    EXPECT_FALSE(manager().isPlaying());
}

TEST_F(ktPlaybackTest, StopEndsAfterTheActionUnderWayUnlessHeld) {
    ktActionManager& m = manager();
    record({{new ScriptedAction("stop", [&m] { m.stopPlaying(); }), 0.0f},
            {new LoggingAction("after"), 0.1f}},
           0.2f);
    ktPlaybackResult result;
    // Stopping early is not a failure: `play` still answers true.
    EXPECT_TRUE(m.play(result));
    EXPECT_EQ(log().count("perform stop"), 1);
    EXPECT_EQ(log().count("perform after"), 0);

    // The second half reuses the manager and the log, so both are emptied; otherwise the earlier
    // entries would spoil the counts.
    m.clearRecording();
    log().entries.clear();
    record({{new ScriptedAction("hold and stop",
                                [&m] {
                                    // The stop arrives while playback is held, so it stays
                                    // pending: "release" still runs, and once it lifts the hold
                                    // the stop takes effect before "after".
                                    m.setHoldPlayback(true);
                                    m.stopPlaying();
                                }),
             0.0f},
            {new ScriptedAction("release", [&m] { m.setHoldPlayback(false); }), 0.1f},
            {new LoggingAction("after"), 0.2f}},
           0.3f);
    EXPECT_TRUE(m.play(result));
    EXPECT_EQ(log().count("perform release"), 1);
    EXPECT_EQ(log().count("perform after"), 0);
}

TEST_F(ktPlaybackTest, PersistentActionsReplayTheirEventsAtTheirTimes) {
    auto* stroke = new ScriptedStroke("s", nullptr);
    ktDynArrayOf<ktActionEvent*> list = events({0.0, 0.5, 1.0});
    stroke->setEvents(list);
    record({{stroke, 1.0f}}, 3.0f);
    manager().setSpeed(2.0f);
    ktPlaybackResult result;
    const double start = fakeSeconds();
    EXPECT_TRUE(manager().play(result));
    std::vector<double> times;
    for (const Log::Entry& e : log().entries)
        if (e.what == "handle s")
            times.push_back(e.at - start);
    // An assertion and not an expectation, because the lines below index three elements.
    ASSERT_EQ(times.size(), 3u);
    // The stroke starts at 1.0 / 2 = 0.5, and its events' own times are halved too: 0.5 + 0.5 / 2
    // = 0.75 and 0.5 + 1.0 / 2 = 1.0.
    EXPECT_NEAR(times[0], 0.5, 0.002);
    EXPECT_NEAR(times[1], 0.75, 0.002);
    EXPECT_NEAR(times[2], 1.0, 0.002);
}

TEST_F(ktPlaybackTest, StopInsideAStrokeEndsAfterTheEventUnlessHeld) {
    ktActionManager& m = manager();
    auto* stopped = new ScriptedStroke("s", [&m](int index) {
        if (index == 1)
            m.stopPlaying();
    });
    ktDynArrayOf<ktActionEvent*> list = events({0.0, 0.1, 0.2, 0.3});
    stopped->setEvents(list);
    record({{stopped, 0.0f}}, 1.0f);
    ktPlaybackResult result;
    EXPECT_TRUE(m.play(result));
    // Events 0 and 1 were applied; the stop asked for during event 1 lets that event finish and
    // drops 2 and 3.
    EXPECT_EQ(log().count("handle s"), 2);

    m.clearRecording();
    log().entries.clear();
    // A gesture that holds playback plays on to its last event.
    auto* held = new ScriptedStroke("h", [&m](int index) {
        if (index == 0)
            m.setHoldPlayback(true);
        if (index == 1)
            m.stopPlaying();
        if (index == 3)
            m.setHoldPlayback(false);
    });
    // The second stroke gets new events instead of sharing those handed to the first.
    list = events({0.0, 0.1, 0.2, 0.3});
    held->setEvents(list);
    record({{held, 0.0f}, {new LoggingAction("after"), 0.5f}}, 1.0f);
    EXPECT_TRUE(m.play(result));
    EXPECT_EQ(log().count("handle h"), 4);
    // The hold ends in the last event, and the stop asked for at event 1 then keeps the next
    // action from running.
    EXPECT_EQ(log().count("perform after"), 0);
}

// `perform` called directly, with no playback under way, succeeds without handling an event. The
// stroke can live on the stack because it is not put into a recording.
TEST_F(ktPlaybackTest, OutsidePlaybackAStrokeAppliesNothing) {
    ScriptedStroke stroke("s", nullptr);
    ktDynArrayOf<ktActionEvent*> list = events({0.0, 0.5});
    stroke.setEvents(list);
    EXPECT_TRUE(stroke.perform());
    EXPECT_EQ(log().count("handle s"), 0);
}

namespace {

// A global, since the timer callback is a plain function with no way to reach the fixture.
int timerCalls = 0;
void countTimer(HWND, UINT, UINT_PTR, DWORD) {
    ++timerCalls;
}

class TpWin32MessagePumpTest : public testing::Test {
protected:
    // The queue belongs to the thread and the counter to the process, so both outlive a test and
    // are reset before each one.
    void SetUp() override {
        platUseVirtualClock(true, 1000);
        drain();
        timerCalls = 0;
    }
    // Removes what a test left queued before the real clock returns, so that it can't reach the
    // next test.
    void TearDown() override {
        drain();
        platUseVirtualClock(false);
    }
    // Removes messages without dispatching them, so a pending timer's callback is not run from
    // here.
    static void drain() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    TpWin32MessagePump pump;
    HookScope hooks;
};

} // namespace

TEST_F(TpWin32MessagePumpTest, DispatchesTimersAndLeavesOtherMessagesQueued) {
    // Without a window the system picks the timer's id, so the returned value is the one to kill
    // later.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &countTimer);
    ASSERT_NE(timer, 0u);
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 1, 7, 0));
    pump.pump();
    EXPECT_EQ(timerCalls, 0) << "not due yet";
    // 60 ms is past the 50 ms period but short of a second one, so exactly one call is expected.
    platAdvanceVirtualClock(60);
    pump.pump();
    EXPECT_EQ(timerCalls, 1);

    MSG msg;
    // The posted message went in before the timer was due, yet the pump passed over it and left
    // its number and parameter as they were.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP + 1);
    EXPECT_EQ(msg.wParam, 7u);
    KillTimer(nullptr, timer);
}

// A pump that removed WM_QUIT would keep the program's own loop from ending. The message must
// still be there afterwards with its exit code, 3, in wParam.
TEST_F(TpWin32MessagePumpTest, LeavesAQuitRequestForTheProgramsLoop) {
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, &countTimer);
    platAdvanceVirtualClock(20);
    PostQuitMessage(3);
    pump.pump();
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    KillTimer(nullptr, timer);
}

TEST_F(TpWin32MessagePumpTest, DialogMessagesGoOnlyWhereTheHooksSay) {
    static int asked = 0;
    // A static keeps its value when the test is repeated in one process, hence the reset. The
    // hook's lambda can use it without capturing anything.
    asked = 0;
    actionHooks().dialogMessage = [](HWND, MSG*) {
        ++asked;
        return true;
    };
    // No palette and no pane: only timers are looked at, so the queued
    // message stays for the program's loop.
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP + 2, 0, 0));
    pump.pump();
    EXPECT_EQ(asked, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP + 2);
}
