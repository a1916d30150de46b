/*
 * Checks how the action manager runs, records and disposes of actions, above all how a running
 * stroke is cut into parts. Simple actions are finished when they reach perform, while a
 * persistent one is pending from its construction and collects events until perform closes it.
 * Whenever something interrupts a stroke that has events, its events so far move to a separate
 * part and the stroke goes on empty. The tests read the result from the recorded list, the pending
 * state and a shared log of perform, handle and delete calls. Time moves only by advanceSeconds,
 * so start times and durations can be worked out exactly.
 */
#include "Application/Actions/ktActionManager.h"

#include "Application/Actions/TpScrollEvent.h"
#include "Application/Actions/tests/ActionsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace actionstest;

namespace {

// Strokes are written with their event count, which tells the parts of one split stroke apart:
// "stroke:2" then "stroke:1" for three events cut after the second.
std::vector<std::string> recordedTags(const ktActionManager& manager) {
    std::vector<std::string> tags;
    for (ktAction* action : manager.recordedActions()) {
        if (auto* simple = dynamic_cast<LoggingAction*>(action))
            tags.push_back(simple->tag());
        else
            tags.push_back(std::string("stroke:") + std::to_string(action->events().size()));
    }
    return tags;
}

void addEvents(ktPersistentAction& action, int count) {
    for (int i = 0; i < count; ++i) {
        // The clock moves before each event, so the first one falls 0.01 s after the call and n
        // events span (n - 1) * 0.01 s.
        advanceSeconds(0.01);
        action.recordEvent(new TpScrollEvent(1, 2, static_cast<float>(i)));
    }
}

class ktActionManagerTest : public ManagerTest {};

} // namespace

// Each case runs on the same manager and must leave it with nothing pending or current; the log
// shows who was executed and who was deleted, in order.
TEST_F(ktActionManagerTest, PerformCases) {
    struct Case {
        const char* what;
        std::function<void(ktActionManager&)> run;
        std::vector<std::string> log;
        std::vector<std::string> recorded;
    };
    const std::vector<Case> cases = {
        {"not recording: executed and deleted",
         [](ktActionManager& m) { m.perform(new LoggingAction("a"), true); },
         {"perform a", "delete a"},
         {}},
        {"execute false while not recording: deleted unexecuted",
         [](ktActionManager& m) { m.perform(new LoggingAction("a"), false); },
         {"delete a"},
         {}},
        {"start -1 while recording: executed, not recorded",
         [](ktActionManager& m) {
             // Built before recording starts, when the current time is -1, so it is still run but
             // has no place in the recording.
             auto* early = new LoggingAction("early");
             m.startRecording();
             m.perform(early, true);
         },
         {"perform early", "delete early"},
         {}},
        {"recording: executed and kept",
         [](ktActionManager& m) {
             m.startRecording();
             m.perform(new LoggingAction("a"), true);
         },
         {"perform a"},
         {"a"}},
        {"pending persistent action without events: deleted unexecuted",
         [](ktActionManager& m) {
             m.startRecording();
             m.perform(new LoggingStroke("s"), false);
         },
         {"delete s"},
         {}},
        {"a simple action during a persistent one: the split part first",
         [](ktActionManager& m) {
             m.startRecording();
             auto* stroke = new LoggingStroke("s");
             // These two events become the part recorded ahead of "a"; the single event added
             // after it is recorded when the stroke is closed, giving stroke:2, a, stroke:1.
             addEvents(*stroke, 2);
             m.perform(new LoggingAction("a"), true);
             addEvents(*stroke, 1);
             m.perform(stroke, false);
         },
         {"handle s", "handle s", "perform a", "handle s"},
         {"stroke:2", "a", "stroke:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the recording after the case before deletes its kept actions, and those
        // deletions must not count here.
        log().entries.clear();
        c.run(manager());
        std::vector<std::string> seen;
        for (const Log::Entry& e : log().entries)
            seen.push_back(e.what);
        // Compared before the recording is cleared, so an action that was kept shows no delete
        // line.
        EXPECT_EQ(seen, c.log);
        EXPECT_EQ(recordedTags(manager()), c.recorded);
        EXPECT_EQ(manager().pendingCount(), 0);
        EXPECT_EQ(manager().currentPersistentAction(), nullptr);
        // Recording has to stop and the list be emptied here, or the next case would start out
        // recording with old actions.
        manager().stopRecording();
        manager().clearRecording();
    }
}

TEST_F(ktActionManagerTest, SplitPartKeepsTheStartTimeAndTheStrokeGoesOnEmpty) {
    manager().startRecording();
    advanceSeconds(0.5);
    auto* stroke = new LoggingStroke("s");
    addEvents(*stroke, 3);
    EXPECT_EQ(manager().currentPersistentAction(), stroke);
    const float strokeStart = stroke->startTime();
    // 0.5 s of waiting plus 0.01 s before the first event: the stroke starts with its first event,
    // not when it is built.
    EXPECT_NEAR(strokeStart, 0.51f, 1e-4f);
    // Event times count from the first event of the part.
    EXPECT_DOUBLE_EQ(stroke->events()[0]->timeStamp(), 0.0);
    EXPECT_NEAR(stroke->events()[2]->timeStamp(), 0.02, 1e-9);

    advanceSeconds(1.0);
    manager().perform(new LoggingAction("a"), true);
    // The split part comes first and "a" second, though the stroke itself is still open.
    ASSERT_EQ(manager().recordedActions().size(), 2);
    EXPECT_FLOAT_EQ(manager().recordedActions()[0]->startTime(), strokeStart);
    EXPECT_EQ(manager().recordedActions()[0]->events().size(), 3);
    EXPECT_TRUE(stroke->events().empty());
    // The emptied stroke starts anew at the moment of the split: 0.5 + 3 * 0.01 + 1.0 = 1.53.
    EXPECT_NEAR(stroke->startTime(), 1.53f, 1e-4f);
    EXPECT_FALSE(
        manager().isPending(static_cast<ktPersistentAction*>(manager().recordedActions()[0])));
    // Closes the stroke; it has no events left, so nothing is added to the recording.
    manager().perform(stroke, false);
}

TEST_F(ktActionManagerTest, StopRecordingDuringAStrokeKeepsThePartSoFar) {
    manager().startRecording();
    auto* stroke = new LoggingStroke("s");
    addEvents(*stroke, 2);
    advanceSeconds(2.0);
    manager().stopRecording();
    EXPECT_FALSE(manager().isRecording());
    // Two events take 0.02 s, then 2.0 s pass before the stop.
    EXPECT_NEAR(manager().duration(), 2.02f, 1e-4f);
    EXPECT_EQ(recordedTags(manager()), std::vector<std::string>{"stroke:2"});
    // The stroke itself stays pending and current; closing it records
    // nothing more.
    EXPECT_TRUE(manager().isPending(stroke));
    EXPECT_EQ(manager().currentPersistentAction(), stroke);
    manager().perform(stroke, false);
    EXPECT_EQ(recordedTags(manager()), std::vector<std::string>{"stroke:2"});
}

TEST_F(ktActionManagerTest, StartRecordingDuringAStrokeDiscardsThePartBefore) {
    auto* stroke = new LoggingStroke("s");
    addEvents(*stroke, 2);
    // Outside a recording there is no valid time, so the stroke carries a negative start.
    EXPECT_LT(stroke->startTime(), 0.0f);
    manager().startRecording();
    EXPECT_TRUE(stroke->events().empty());
    // The stroke is restarted at the beginning of the recording, so only events from here on can
    // be recorded.
    EXPECT_FLOAT_EQ(stroke->startTime(), 0.0f);
    addEvents(*stroke, 1);
    manager().perform(stroke, false);
    EXPECT_EQ(recordedTags(manager()), std::vector<std::string>{"stroke:1"});
    // The split-off part carries the stroke's tag with an apostrophe, so this counts the part's
    // deletion and not that of the stroke.
    EXPECT_EQ(log().count("delete s'"), 1) << "the part from before recording";
}

TEST_F(ktActionManagerTest, CurrentTimeIsMinusOneOutsideRecording) {
    EXPECT_FLOAT_EQ(manager().currentTime(), -1.0f);
    manager().startRecording();
    advanceSeconds(0.25);
    EXPECT_FLOAT_EQ(manager().currentTime(), 0.25f);
    manager().stopRecording();
    EXPECT_FLOAT_EQ(manager().currentTime(), -1.0f);
}

TEST_F(ktActionManagerTest, SpeedBelowOrAtZeroBecomesOneTenth) {
    // Zero and negative speeds take the same replacement value; a positive one, such as 2.5, is
    // kept as given.
    for (float speed : {0.0f, -2.0f}) {
        SCOPED_TRACE(speed);
        manager().setSpeed(speed);
        EXPECT_FLOAT_EQ(manager().speed(), 0.1f);
    }
    manager().setSpeed(2.5f);
    EXPECT_FLOAT_EQ(manager().speed(), 2.5f);
}

TEST_F(ktActionManagerTest, ADeletedActionLeavesThePendingList) {
    // A persistent action that the recording owns (as a loaded one does)
    // joined the pending list when it was built.
    auto* loaded = new LoggingStroke("loaded");
    ktDynArrayOf<ktAction*> actions;
    actions.pushBack(loaded);
    manager().replaceRecording(actions, 1.0f);
    EXPECT_TRUE(manager().isPending(loaded));
    // Deletes the stroke through the recording, without any perform that would close it; its
    // destruction alone has to take it off the pending list.
    manager().clearRecording();
    EXPECT_EQ(manager().pendingCount(), 0);

    // A later action is never taken for it, whatever its address.
    manager().perform(new LoggingAction("later"), true);
    EXPECT_EQ(log().count("perform later"), 1);
}

TEST_F(ktActionManagerTest, DestroyingTheCurrentActionLeavesNoneCurrent) {
    auto* stroke = new LoggingStroke("s");
    addEvents(*stroke, 1);
    ASSERT_EQ(manager().currentPersistentAction(), stroke);
    // Deleted behind the manager's back. A current pointer left standing would make the next
    // perform try to split a destroyed stroke.
    delete stroke;
    EXPECT_EQ(manager().currentPersistentAction(), nullptr);
    manager().perform(new LoggingAction("a"), true);
    EXPECT_EQ(log().count("perform a"), 1);
}

TEST_F(ktActionManagerTest, ReplaceRecordingStopsRecordingAndTakesTheList) {
    manager().startRecording();
    manager().perform(new LoggingAction("old"), true);
    ktDynArrayOf<ktAction*> actions;
    actions.pushBack(new LoggingAction("new"));
    manager().replaceRecording(actions, 7.5f);
    // The manager has taken over the actions and empties the caller's list, so the caller must not
    // delete them.
    EXPECT_TRUE(actions.empty());
    EXPECT_FALSE(manager().isRecording());
    EXPECT_FLOAT_EQ(manager().duration(), 7.5f);
    EXPECT_EQ(recordedTags(manager()), std::vector<std::string>{"new"});
    // Actions of the replaced recording are destroyed by the manager, each once.
    EXPECT_EQ(log().count("delete old"), 1);
    EXPECT_TRUE(manager().hasRecording());
}
