/*
 * Tests the undo queue of ktUndo::ManagerImpl and its groups by recording what happens. Groups
 * hold LoggingCommands, which write their do, undo, discard and delete into log, while a
 * SignalRecorder collects the manager's signals; whole lists are compared, so order counts. Undo
 * moves a cursor towards older groups and redo moves it back; currentGroup() is the group a redo
 * would start with, or null if nothing is undone. Limits, failures and new groups can delete
 * groups, after which pointers to them are dead. The last tests use a GroupImpl without a manager.
 */
#include "Components/Base/Utility/ktUndoManagerImpl.h"

#include "Components/Base/Utility/ktUndoGroupImpl.h"
#include "Components/Base/Utility/tests/UndoTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using ktUndo::Group;

// Each test gets its own manager with a recorder attached to its signals. The helpers build groups
// with numbered commands, and take() empties a list so that the next comparison sees just the
// later entries.
class ktUndoManager : public testing::Test {
protected:
    void SetUp() override { signals.attach(*manager); }

    /// A group named `name` with commands name1, name2, ...
    Group* group(const std::string& name, int commands, bool dynamic = false) {
        // This call can delete undone, invalid or surplus groups, so group pointers from earlier
        // calls may be stale afterwards.
        Group* g = manager->newGroup(name.c_str(), dynamic);
        for (int i = 1; i <= commands; ++i)
            command(g, name + std::to_string(i));
        return g;
    }
    LoggingCommand* command(Group* g, const std::string& name, int bytes = 1024) {
        // The command registers itself with the group, which owns and deletes it from then on.
        return new LoggingCommand(g, name.c_str(), &log, bytes);
    }
    /// The log since the last call.
    UndoLog take(UndoLog& from) {
        UndoLog taken;
        taken.swap(from);
        return taken;
    }
    std::string names() {
        std::string all;
        // An argument of false counts every group, dynamic ones included; true counts undo steps.
        for (int i = 0; i < manager->groupCount(false); ++i)
            all += std::string(all.empty() ? "" : " ") + manager->groupAt(i)->name();
        return all;
    }

    // log and signals are declared before manager and so destroyed after it, because the manager
    // still writes to both while it clears its groups in its destructor.
    UndoLog log;
    SignalRecorder signals;
    std::unique_ptr<ktUndo::ManagerImpl> manager{ktUndo::ManagerImpl::create()};
};

uint32_t stateOf(Group* g, int index) {
    return g->commandAt(index)->state();
}

} // namespace

TEST_F(ktUndoManager, StartsEmptyWithTheDefaultLimits) {
    // 0 sets no limit on the number of groups, while a negative value turns undo off.
    EXPECT_EQ(manager->maxGroups(), 0);
    EXPECT_EQ(manager->maxBytes(), 10000000);
    EXPECT_EQ(manager->groupCount(false), 0);
    EXPECT_FALSE(manager->canUndo());
    EXPECT_FALSE(manager->canRedo());
    EXPECT_EQ(manager->groupAt(0), nullptr);
    EXPECT_EQ(manager->currentGroup(), nullptr);
}

// The state bits are 1 has been done, 2 has been undone, 4 currently done, 8 currently undone and
// 16 valid. States are compared whole, so a stray bit fails the test.
TEST_F(ktUndoManager, UndoAndRedoWalkTheGroupsWithExactStateBits) {
    Group* a = group("A", 2);
    Group* b = group("B", 1);
    // A new group can be undone although neither its done nor its undone bits are set: 16 alone
    // means valid and not yet touched.
    EXPECT_EQ(a->state(), 16u);
    EXPECT_EQ(stateOf(a, 0), 16u);
    EXPECT_EQ(b->id(), a->id() + 1);
    EXPECT_TRUE(manager->canUndo());
    EXPECT_FALSE(manager->canRedo());
    take(signals.events);

    bool flagged = false;
    EXPECT_TRUE(manager->undoIt(&flagged));
    EXPECT_EQ(take(log), (UndoLog{"undo B1"}));
    EXPECT_EQ(take(signals.events), (UndoLog{"busy", "idle", "changed"}));
    // Undone: valid (16) + currently undone (8) + has been undone (2).
    EXPECT_EQ(stateOf(b, 0), 26u);
    EXPECT_EQ(b->state(), 26u);
    EXPECT_EQ(a->state(), 16u);
    EXPECT_EQ(manager->currentGroup(), b);
    EXPECT_TRUE(manager->canRedo());

    EXPECT_TRUE(manager->undoIt(&flagged));
    // Commands are undone last to first; the redo below runs them first to last.
    EXPECT_EQ(take(log), (UndoLog{"undo A2", "undo A1"}));
    EXPECT_EQ(stateOf(a, 0), 26u);
    EXPECT_EQ(stateOf(a, 1), 26u);
    // -1 means that no command of the group is done.
    EXPECT_EQ(a->lastDoneIndex(), -1);
    EXPECT_FALSE(manager->canUndo());

    // Nothing left to undo: true, and only `changed`.
    take(signals.events);
    EXPECT_TRUE(manager->undoIt(&flagged));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(take(signals.events), (UndoLog{"changed"}));

    EXPECT_TRUE(manager->doIt(&flagged));
    EXPECT_EQ(take(log), (UndoLog{"do A1", "do A2"}));
    // Done again: 16 + 4 (currently done) + 2 + 1 (has been done).
    EXPECT_EQ(stateOf(a, 0), 23u);
    EXPECT_EQ(stateOf(a, 1), 23u);
    EXPECT_EQ(a->state(), 23u);
    EXPECT_EQ(a->lastDoneIndex(), 1);
    // A is done again, so the cursor stands on B, the next group to redo.
    EXPECT_EQ(manager->currentGroup(), b);

    EXPECT_TRUE(manager->doIt(&flagged));
    EXPECT_EQ(take(log), (UndoLog{"do B1"}));
    EXPECT_EQ(b->state(), 23u);
    EXPECT_EQ(manager->currentGroup(), nullptr);
    EXPECT_FALSE(manager->canRedo());

    take(signals.events);
    EXPECT_TRUE(manager->doIt(&flagged));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(take(signals.events), (UndoLog{"changed"}));
    // No command was flagged, so the bool stays false through all six calls.
    EXPECT_FALSE(flagged);
}

TEST_F(ktUndoManager, NewGroupAfterUndoDeletesTheRedoBranch) {
    group("A", 1);
    group("B", 2);
    ASSERT_TRUE(manager->undoIt(nullptr));
    take(log);
    take(signals.events);
    // C gets no commands, so both changed signals recorded below come from newGroup() itself.
    group("C", 0);
    // Every command of a dying group is discarded before any is deleted.
    EXPECT_EQ(take(log), (UndoLog{"discard B1", "discard B2", "delete B1", "delete B2"}));
    EXPECT_EQ(take(signals.events), (UndoLog{"busy", "removed B", "idle", "changed", "changed"}));
    EXPECT_EQ(names(), "A C");
    EXPECT_FALSE(manager->canRedo());
}

TEST_F(ktUndoManager, MaxGroupsDeletesTheOldestRemovableSteps) {
    manager->setMaxGroups(3);
    group("A", 1);
    group("B", 1);
    group("C", 1);
    EXPECT_EQ(names(), "A B C");
    group("D", 1);
    EXPECT_EQ(names(), "B C D");

    manager->clearAllGroups();
    // Trimming starts at the oldest group and does not skip ahead to B, so the queue grows past
    // its limit of 3.
    group("A", 1)->setRemovable(false);
    group("B", 1);
    group("C", 1);
    group("D", 1);
    EXPECT_EQ(names(), "A B C D") << "a group that may not go stops the trimming";

    // The oldest step takes the dynamic groups joined to it along.
    manager->clearAllGroups();
    group("A", 1);
    group("B", 1, true);
    group("C", 1);
    group("D", 1);
    EXPECT_EQ(names(), "A B C D");
    // The limit counts steps: A with its dynamic B is one, C and D are the others, which makes 3.
    // E would be the fourth, so A and B leave together.
    EXPECT_EQ(manager->groupCount(true), 3);
    group("E", 1);
    EXPECT_EQ(names(), "C D E");
}

TEST_F(ktUndoManager, TrimmingSignalsEachDeletedGroupThenTheStep) {
    manager->setMaxGroups(2);
    group("A", 0);
    group("B", 0, true);
    group("C", 0);
    take(signals.events);
    // Before this call there are two steps, A with B, and C. D makes a third, so the oldest goes:
    // each of its groups gets its own busy and idle pair, and changed follows after both.
    group("D", 0);
    EXPECT_EQ(take(signals.events), (UndoLog{"busy", "removed A", "idle", "busy", "removed B",
                                             "idle", "changed", "changed"}));
    EXPECT_EQ(names(), "C D");
}

TEST_F(ktUndoManager, NegativeMaxGroupsTurnsUndoOff) {
    group("A", 1);
    group("B", 1);
    manager->setMaxGroups(-1);
    EXPECT_EQ(manager->groupCount(false), 0);
    // While undo is off newGroup() answers null, so its callers have to be ready for that.
    EXPECT_EQ(manager->newGroup("C", false), nullptr);
    manager->setMaxGroups(0);
    EXPECT_NE(manager->newGroup("C", false), nullptr);
}

TEST_F(ktUndoManager, MaxBytesDeletesTheOldestGroups) {
    // G1 and G2 hold 8000000 bytes when G3 is created, which is under the limit of 10000000. The
    // creation of G4 finds 12000000, so G1 goes and 8000000 remain.
    for (const char* name : {"G1", "G2", "G3"})
        command(manager->newGroup(name, false), std::string(name) + "c", 4000000);
    EXPECT_EQ(names(), "G1 G2 G3") << "the limit is checked as a group is created";
    group("G4", 0);
    EXPECT_EQ(names(), "G2 G3 G4");

    // Not while something is undone.
    ASSERT_TRUE(manager->undoIt(nullptr));
    ASSERT_TRUE(manager->undoIt(nullptr));
    manager->setMaxBytes(5000000);
    EXPECT_EQ(names(), "G2 G3 G4");
    // These two redos bring back G2 and G3, the groups with commands.
    ASSERT_TRUE(manager->doIt(nullptr));
    ASSERT_TRUE(manager->doIt(nullptr));
    // The cursor rests on the empty G4 until a redo passes it.
    manager->setMaxBytes(5000000);
    EXPECT_EQ(names(), "G2 G3 G4");
    ASSERT_TRUE(manager->doIt(nullptr));
    manager->setMaxBytes(5000000);
    // setMaxBytes() trims during the call: G2 and G3 make 8000000, over the limit of 5000000, and
    // 4000000 is left once G2 is gone.
    EXPECT_EQ(names(), "G3 G4");

    // A group that grows after it was measured is measured again.
    command(manager->groupAt(-1), "G4c", 2000000);
    // G3 with 4000000 and G4, now with 2000000, exceed 5000000 together, so G3 goes.
    manager->setMaxBytes(5000000);
    EXPECT_EQ(names(), "G4");
}

TEST_F(ktUndoManager, DynamicGroupUndoesAndRedoesWithTheGroupBefore) {
    Group* a = group("A", 1);
    group("B", 1, true);
    group("C", 1);
    EXPECT_EQ(manager->groupCount(false), 3);
    // B belongs to the step of the group before it, so three groups make two steps.
    EXPECT_EQ(manager->groupCount(true), 2);
    ASSERT_TRUE(manager->undoIt(nullptr));
    EXPECT_EQ(take(log), (UndoLog{"undo C1"}));
    ASSERT_TRUE(manager->undoIt(nullptr));
    EXPECT_EQ(take(log), (UndoLog{"undo B1", "undo A1"}));
    // Everything is undone at this point, so no further undo can reach A.
    EXPECT_FALSE(manager->nextUndoReaches(a->id()));
    ASSERT_TRUE(manager->doIt(nullptr));
    EXPECT_EQ(take(log), (UndoLog{"do A1", "do B1"}));
    EXPECT_TRUE(manager->nextUndoReaches(a->id())) << "undoing B passes through A";
    // Ids are handed out upwards and A is the first group, so no group in the queue has this id.
    EXPECT_FALSE(manager->nextUndoReaches(a->id() - 1));
}

TEST_F(ktUndoManager, EmptyGroupIsSkippedInTheSameCall) {
    group("A", 1);
    group("E", 0);
    group("B", 1);
    ASSERT_TRUE(manager->undoIt(nullptr));
    EXPECT_EQ(take(log), (UndoLog{"undo B1"}));
    // This undo passes over the empty E and goes on to A, so the call still has an effect. The
    // second redo below does the same in the other direction.
    ASSERT_TRUE(manager->undoIt(nullptr));
    EXPECT_EQ(take(log), (UndoLog{"undo A1"}));
    EXPECT_FALSE(manager->canUndo());
    ASSERT_TRUE(manager->doIt(nullptr));
    EXPECT_EQ(take(log), (UndoLog{"do A1"}));
    ASSERT_TRUE(manager->doIt(nullptr));
    EXPECT_EQ(take(log), (UndoLog{"do B1"}));
    EXPECT_FALSE(manager->canRedo());
}

TEST_F(ktUndoManager, StepwiseGroupUndoesOneCommandAtATimeAsOneEntry) {
    group("P", 1);
    Group* warp = manager->newGroup("WarpLayer", false);
    // A step size of 1 makes each undo or redo move a single command inside the group, while the
    // queue still counts the group once.
    warp->setStepSize(1);
    warp->setStepwise(true);
    take(signals.events);
    for (int i = 1; i <= 3; ++i)
        command(warp, "W" + std::to_string(i));
    // Each command added to the stepwise group raises changed, since each one is an undo step of
    // its own.
    EXPECT_EQ(take(signals.events), (UndoLog{"changed", "changed", "changed"}));
    EXPECT_EQ(manager->groupCount(false), 2);

    ASSERT_TRUE(manager->undoIt(nullptr));
    EXPECT_EQ(take(log), (UndoLog{"undo W3"}));
    // W1 and W2 are still done and W3 is undone, so the cursor stays on this group, and both undo
    // and redo are possible.
    EXPECT_EQ(manager->currentGroup(), warp);
    EXPECT_TRUE(manager->canUndo());
    EXPECT_TRUE(manager->canRedo());
    ASSERT_TRUE(manager->undoIt(nullptr));
    EXPECT_EQ(take(log), (UndoLog{"undo W2"}));
    ASSERT_TRUE(manager->doIt(nullptr));
    EXPECT_EQ(take(log), (UndoLog{"do W2"}));
    EXPECT_EQ(manager->currentGroup(), warp);
    ASSERT_TRUE(manager->doIt(nullptr));
    EXPECT_EQ(take(log), (UndoLog{"do W3"}));
    // With W3 done again nothing is undone, so the cursor leaves the group.
    EXPECT_EQ(manager->currentGroup(), nullptr);
    EXPECT_FALSE(manager->canRedo());

    for (const char* expected : {"undo W3", "undo W2", "undo W1", "undo P1"}) {
        ASSERT_TRUE(manager->undoIt(nullptr));
        EXPECT_EQ(take(log), (UndoLog{expected}));
    }
    EXPECT_EQ(warp->state() & ktUndo::State::Undone, ktUndo::State::Undone);

    // An edit after a partial undo replaces the undone edits.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(manager->doIt(nullptr));
    EXPECT_EQ(take(log), (UndoLog{"do P1", "do W1", "do W2", "do W3"}));
    ASSERT_TRUE(manager->undoIt(nullptr));
    take(log);
    // W3 is undone at this point, so adding W4 deletes it, here without the discard that the
    // commands of a dying group get. W1, W2 and W4 remain, which makes 2 the last done index.
    command(warp, "W4");
    EXPECT_EQ(take(log), (UndoLog{"delete W3"}));
    EXPECT_EQ(warp->commandCount(), 3);
    EXPECT_EQ(warp->lastDoneIndex(), 2);
    EXPECT_FALSE(manager->canRedo());
}

// There is no older group here, so canUndo() has to depend on the commands still done inside this
// one: it stays true until W1 is undone.
TEST_F(ktUndoManager, StepwiseGroupThatIsTheOldestUndoesEveryStep) {
    Group* warp = manager->newGroup("WarpLayer", false);
    warp->setStepSize(1);
    warp->setStepwise(true);
    for (int i = 1; i <= 3; ++i)
        command(warp, "W" + std::to_string(i));
    for (const char* expected : {"undo W3", "undo W2", "undo W1"}) {
        SCOPED_TRACE(expected);
        EXPECT_TRUE(manager->canUndo());
        ASSERT_TRUE(manager->undoIt(nullptr));
        EXPECT_EQ(take(log), (UndoLog{expected}));
    }
    EXPECT_EQ(warp->lastDoneIndex(), -1);
    EXPECT_FALSE(manager->canUndo());
    // An undo with nothing left still answers true and runs no command.
    ASSERT_TRUE(manager->undoIt(nullptr));
    EXPECT_EQ(take(log), UndoLog{});
    EXPECT_TRUE(manager->canRedo());
    for (const char* expected : {"do W1", "do W2", "do W3"}) {
        ASSERT_TRUE(manager->doIt(nullptr));
        EXPECT_EQ(take(log), (UndoLog{expected}));
    }
    EXPECT_FALSE(manager->canRedo());
}

TEST_F(ktUndoManager, AssociatedGroupsUndoAsOneStep) {
    group("A", 1);
    // Ids go up by one with each new group, so remembered + 1 below is the id of B.
    int remembered = manager->groupAt(-1)->id();
    group("B", 1);
    group("C", 1);
    group("Restore", 1);
    // Both ends of the range are included. B, the first in it, stays an ordinary group, while C
    // and Restore become dynamic and so join its step; four groups give two steps.
    manager->associateGroups(remembered + 1, manager->groupAt(-1)->id());
    EXPECT_EQ(manager->groupCount(true), 2);
    EXPECT_FALSE(manager->groupAt(1)->isDynamic());
    EXPECT_TRUE(manager->groupAt(2)->isDynamic());
    ASSERT_TRUE(manager->undoIt(nullptr));
    EXPECT_EQ(take(log), (UndoLog{"undo Restore1", "undo C1", "undo B1"}));
    ASSERT_TRUE(manager->undoIt(nullptr));
    EXPECT_EQ(take(log), (UndoLog{"undo A1"}));
    ASSERT_TRUE(manager->doIt(nullptr));
    ASSERT_TRUE(manager->doIt(nullptr));
    EXPECT_EQ(take(log), (UndoLog{"do A1", "do B1", "do C1", "do Restore1"}));
}

TEST_F(ktUndoManager, FailingCommandClearsTheQueue) {
    for (bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        manager->clearAllGroups();
        group("A", 1);
        Group* b = group("B", 1);
        auto* failing = static_cast<LoggingCommand*>(b->commandAt(0));
        if (redo) {
            // B has to be undone before there is a redo that can fail.
            ASSERT_TRUE(manager->undoIt(nullptr));
            failing->failDo = true;
        } else {
            failing->failUndo = true;
        }
        take(log);
        // The failure deletes all groups, so b and failing dangle after this call.
        EXPECT_FALSE(redo ? manager->doIt(nullptr) : manager->undoIt(nullptr));
        // After the failed attempt the queue is cleared from the oldest group on, each group
        // discarded and deleted before the next.
        EXPECT_EQ(take(log), (UndoLog{redo ? "do B1" : "undo B1", "discard A1", "delete A1",
                                      "discard B1", "delete B1"}));
        EXPECT_EQ(manager->groupCount(false), 0);
        EXPECT_FALSE(manager->canUndo());
    }
}

TEST_F(ktUndoManager, UndoReachingAnInvalidGroupFailsAndClearsTheQueue) {
    int canvasObject = 0;
    Group* a = group("A", 1);
    a->declarePointer(&canvasObject);
    a->declarePointer(nullptr);
    EXPECT_TRUE(a->isPointerDeclared(&canvasObject));
    Group* b = group("B", 1);
    // The manager passes the address on to its groups, and a group that declared it turns invalid.
    // B did not, so it can still be undone.
    manager->pointerDestroyed(&canvasObject);
    EXPECT_FALSE(a->isValid());
    EXPECT_TRUE(b->isValid());
    ASSERT_TRUE(manager->undoIt(nullptr));
    take(log);
    // The invalid group runs no command; the failure is still a failure.
    EXPECT_FALSE(manager->undoIt(nullptr));
    EXPECT_EQ(take(log), (UndoLog{"discard A1", "delete A1", "discard B1", "delete B1"}));
    EXPECT_EQ(manager->groupCount(false), 0);
}

TEST_F(ktUndoManager, InvalidNewestGroupIsDeletedBeforeTheNextOne) {
    int object = 0;
    group("A", 1);
    Group* b = group("B", 1);
    b->declarePointer(&object);
    b->pointerDestroyed(&object);
    // B was told directly and not through the manager; it stays in the queue as an invalid group
    // until this call deletes it.
    group("C", 0);
    EXPECT_EQ(names(), "A C");
}

TEST_F(ktUndoManager, IndexingCountsFromBothEnds) {
    Group* a = group("A", 2);
    Group* b = group("B", 0);
    Group* c = group("C", 0);
    // Indexes run from 0 to 2 counted from the oldest and from -1 to -3 counted from the newest;
    // anything outside gives null instead of wrapping round.
    EXPECT_EQ(manager->groupAt(0), a);
    EXPECT_EQ(manager->groupAt(-1), c);
    EXPECT_EQ(manager->groupAt(-2), b);
    EXPECT_EQ(manager->groupAt(-3), a);
    EXPECT_EQ(manager->groupAt(3), nullptr);
    EXPECT_EQ(manager->groupAt(-4), nullptr);
    EXPECT_EQ(manager->findGroup(b->id()), b);
    EXPECT_EQ(manager->findGroup(999), nullptr);
    EXPECT_STREQ(static_cast<ktUndo::Command*>(a->commandAt(-1))->name(), "A2");
    EXPECT_STREQ(a->commandAt(0)->name(), "A1");
    EXPECT_EQ(a->commandAt(2), nullptr);
    EXPECT_EQ(a->commandAt(-3), nullptr);
    // In an empty group even 0 and -1 are out of range.
    EXPECT_EQ(b->commandAt(0), nullptr);
    EXPECT_EQ(b->commandAt(-1), nullptr);
}

TEST_F(ktUndoManager, DeleteLastGroup) {
    group("A", 1);
    group("B", 0);
    manager->deleteLastGroup();
    EXPECT_EQ(names(), "A") << "an empty newest group goes alone";
    group("C", 1);
    ASSERT_TRUE(manager->undoIt(nullptr));
    manager->deleteLastGroup();
    EXPECT_EQ(names(), "A C") << "nothing happens while something is undone";
    ASSERT_TRUE(manager->doIt(nullptr));
    // Nothing is undone any more, so the call takes effect, and since C holds a command it takes A
    // along.
    manager->deleteLastGroup();
    EXPECT_EQ(manager->groupCount(false), 0) << "a newest group with commands clears all";
}

TEST_F(ktUndoManager, FlaggedCommandsAreReportedAfterTheStep) {
    Group* a = group("A", 2);
    static_cast<LoggingCommand*>(a->commandAt(0))->flagOnUndo = true;
    bool flagged = false;
    ASSERT_TRUE(manager->undoIt(&flagged));
    EXPECT_TRUE(flagged);
    // Reset by hand, so that a true below can come from the redo alone.
    flagged = false;
    // A1 runs first in the redo, so its flag has to survive the unflagged A2 that follows.
    ASSERT_TRUE(manager->doIt(&flagged));
    EXPECT_TRUE(flagged) << "the command stays flagged until it resets it";
}

TEST_F(ktUndoManager, BusyIsSetWhileUndoing) {
    struct BusyProbe {
        // Ignores the argument and asks the manager, which shows what a listener sees during the
        // signal.
        void onBusy(bool) { seen.push_back(manager->isBusy()); }
        ktUndo::Manager* manager;
        std::vector<bool> seen;
        ktRTB::Signal tracking;
    } probe{manager.get(), {}, {}};
    group("A", 1);
    ktRTB::connect(manager->busy, ktRTB::makeFunction(&probe, &BusyProbe::onBusy), probe.tracking);
    ASSERT_TRUE(manager->undoIt(nullptr));
    // The undo sends busy and then idle, and isBusy() is still true in both: the state falls after
    // the second signal has gone out.
    EXPECT_EQ(probe.seen, (std::vector<bool>{true, true}));
    EXPECT_FALSE(manager->isBusy());
}

TEST_F(ktUndoManager, DestructionClearsAndSaysSoLast) {
    group("A", 1);
    take(signals.events);
    // Destroys the manager inside the test, so that the signals of its destructor can still be
    // read; changed(false) tells the listeners that it is gone.
    manager.reset();
    EXPECT_EQ(take(signals.events),
              (UndoLog{"busy", "removed A", "idle", "changed", "changed(false)"}));
    EXPECT_FALSE(signals.tracking.isConnected());
}

TEST(ktUndoManagerInstance, SetInstanceDeletesThePreviousManager) {
    SignalRecorder first, second;
    ktUndo::ManagerImpl* a = ktUndo::ManagerImpl::create();
    ktUndo::ManagerImpl* b = ktUndo::ManagerImpl::create();
    first.attach(*a);
    second.attach(*b);
    // setInstance() takes ownership: the manager set here is deleted as soon as another one
    // replaces it, which shows in its final signal.
    ktUndo::Manager::setInstance(a);
    EXPECT_EQ(ktUndo::Manager::instance(), a);
    ktUndo::Manager::setInstance(b);
    EXPECT_EQ(first.events.back(), "changed(false)");
    // Setting the same manager again must not delete it, or the instance would dangle.
    ktUndo::Manager::setInstance(b);
    // The empty test guards back(), which needs at least one entry.
    EXPECT_TRUE(second.events.empty() || second.events.back() != "changed(false)");
    // Null deletes b and leaves no instance behind for other tests.
    ktUndo::Manager::setInstance(nullptr);
    EXPECT_EQ(second.events.back(), "changed(false)");
    EXPECT_EQ(ktUndo::Manager::instance(), nullptr);
}

TEST(ktUndoGroup, FailingCommandMarksCommandAndGroupInvalid) {
    UndoLog log;
    ktUndo::GroupImpl group("Alone", nullptr, 1);
    auto* first = new LoggingCommand(&group, "first", &log);
    auto* second = new LoggingCommand(&group, "second", &log);
    EXPECT_EQ(first->number(), 1);
    EXPECT_EQ(second->number(), 2);
    ASSERT_TRUE(group.undoIt(nullptr));
    // Set after the undo, so the redo succeeds with the first command and fails at the second.
    second->failDo = true;
    EXPECT_FALSE(group.doIt(nullptr));
    EXPECT_EQ(first->state(), 23u);
    // Marked done, then invalid: 1 + 2 + 4, bit 16 gone for good.
    EXPECT_EQ(second->state(), 7u);
    // The failing command counts as reached, so the index is 1 and not 0.
    EXPECT_EQ(group.lastDoneIndex(), 1);
    EXPECT_FALSE(group.isValid());
    // 8 + 2: the redo did not finish, so the undone bits stay, while the valid bit 16 is gone.
    EXPECT_EQ(group.state(), 10u) << "undone and invalid";
    log.clear();
    EXPECT_FALSE(group.undoIt(nullptr));
    // Called directly, the command refuses because of its own state and not because of the
    // group's.
    EXPECT_FALSE(second->callDoIt());
    EXPECT_TRUE(log.empty()) << "an invalid group or command runs nothing";
}

TEST(ktUndoGroup, CommandRegistersWhenAddedWithoutAGroup) {
    UndoLog log;
    ktUndo::GroupImpl group("Alone", nullptr, 1);
    auto* loose = new LoggingCommand(nullptr, nullptr, &log);
    EXPECT_EQ(loose->number(), 0);
    EXPECT_STREQ(loose->name(), "noname");
    // Membership and number come with this call; until then the number 0 marks a command without a
    // group.
    group.addCommand(loose);
    // Null is ignored, so the count below stays at 1.
    group.addCommand(nullptr);
    EXPECT_EQ(loose->number(), 1);
    EXPECT_EQ(group.commandCount(), 1);
    EXPECT_EQ(group.commandAt(0), loose);
    EXPECT_EQ(group.size(), 1024);
}

TEST(ktUndoGroup, RemoveCommandsKeepsTheRestInOrder) {
    UndoLog log;
    ktUndo::GroupImpl group("Alone", nullptr, 1);
    // The new commands are not kept in variables, because the group owns them and deletes them.
    for (const char* name : {"a", "b", "c", "d"})
        new LoggingCommand(&group, name, &log);
    group.removeCommands(2, 2);
    // The span ends beyond the 4 commands and is refused as a whole, not cut down to index 3.
    group.removeCommands(3, 5);
    group.removeCommands(-1, 1);
    EXPECT_EQ(group.commandCount(), 4) << "empty or out-of-range spans remove nothing";
    // The end is exclusive: indexes 1 and 2 go, which are b and c, and d moves from index 3 to 1.
    group.removeCommands(1, 3);
    EXPECT_EQ(log, (UndoLog{"delete b", "delete c"}));
    EXPECT_EQ(group.commandCount(), 2);
    EXPECT_STREQ(group.commandAt(1)->name(), "d");
    // The index follows the removal and points at d, still the last command.
    EXPECT_EQ(group.lastDoneIndex(), 1);
}
