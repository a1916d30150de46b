/*
 * Checks how undo records reported by the paint core turn into commands in the application's undo
 * groups, and how undo, redo and destruction travel back to the paint core by handle. The fixture
 * points the paint core hooks and the action hooks at lambdas without captures, which reach their
 * shared state through one static FakeUndoDatabase. A test makes a record with paintRecord, drives
 * the manager or an action, then compares two ordered logs: calls for the paint core and interface
 * for the document and layer lists. Because the logs keep order, the expected vectors also fix the
 * sequence of steps. Tests clear a log midway when only the later part matters.
 */
#include "Application/Actions/TpUndoBridge.h"

#include "Application/Actions/TpPaintCoreCommand.h"
#include "Application/Actions/TpRedoAction.h"
#include "Application/Actions/TpUndoAction.h"
#include "Application/Actions/tests/ActionsTestSupport.h"

#include "Components/Base/Utility/ktUndoGroup.h"
#include "Components/Base/Utility/ktUndoManagerImpl.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace actionstest;

namespace {

/// The paint core's undo database as the bridge sees it: records by
/// handle, with every call noted.
struct FakeUndoDatabase {
    // Handles that can still be undone or redone; a flush erases its handle, after which a step on
    // it fails.
    std::set<int32_t> records;
    // Handles whose undo and redo fail although the record exists.
    std::set<int32_t> failing;
    // The answer a successful step gives through its changed parameter.
    bool layersChanged = false;
    std::vector<std::string> calls;
    // Read with operator[], so a handle without an entry has size 0.
    std::map<int32_t, int32_t> sizes;
    bool (*installed)(int32_t) = nullptr;
    std::vector<std::string> interface; // document and layer UI calls

    // The static outlives every fixture, so SetUp has to reset it.
    static FakeUndoDatabase& get() {
        static FakeUndoDatabase database;
        return database;
    }
    // Stands in for both undo and redo. The call is logged before the handle is checked, so a
    // failed step shows up in calls too. On failure changed keeps its old value, and it may be
    // null.
    static bool step(const char* what, int32_t handle, bool* changed) {
        FakeUndoDatabase& db = get();
        db.calls.push_back(std::string(what) + " " + std::to_string(handle));
        if (!db.records.count(handle) || db.failing.count(handle))
            return false;
        if (changed)
            *changed = db.layersChanged;
        return true;
    }
};

class TpUndoBridgeTest : public testing::Test {
protected:
    void SetUp() override {
        // Assigning a fresh object drops the records, logs and sizes the test before left behind.
        FakeUndoDatabase::get() = FakeUndoDatabase();
        TpPaintCoreUndoHooks& paint = paintCoreUndoHooks();
        paint.undo = [](int32_t h, bool* c) { return FakeUndoDatabase::step("undo", h, c); };
        paint.redo = [](int32_t h, bool* c) { return FakeUndoDatabase::step("redo", h, c); };
        paint.flush = [](int32_t h, bool release) {
            FakeUndoDatabase& db = FakeUndoDatabase::get();
            // The release flag goes into the text, so a test can tell a plain flush from one that
            // also releases the record.
            db.calls.push_back(std::string(release ? "flush+release " : "flush ") +
                               std::to_string(h));
            // True only if the handle was still recorded, so a second flush of the same handle
            // answers false.
            return db.records.erase(h) != 0;
        };
        paint.byteSizeOf = [](int32_t h) { return FakeUndoDatabase::get().sizes[h]; };
        paint.flushPendingPaint = [] { FakeUndoDatabase::get().calls.push_back("pending"); };
        // Logged as two digits, below then above: "refresh 11" asks for both sides, "refresh 10"
        // for the part below only.
        paint.refreshCurrentStack = [](bool below, bool above) {
            FakeUndoDatabase::get().calls.push_back(std::string("refresh ") + (below ? "1" : "0") +
                                                    (above ? "1" : "0"));
        };
        paint.installUndoListCallback = [](bool (*callback)(int32_t)) {
            FakeUndoDatabase::get().installed = callback;
            return true;
        };
        TpActionHooks& hooks = actionHooks();
        hooks.setDocumentModified = [](bool modified) {
            FakeUndoDatabase::get().interface.push_back(modified ? "modified" : "unmodified");
        };
        hooks.setDocumentUndoing = [](bool undoing) {
            FakeUndoDatabase::get().interface.push_back(undoing ? "undoing" : "not undoing");
        };
        hooks.isPaletteUIEnabled = [] { return true; };
        hooks.isPaneUIEnabled = [] { return true; };
        // The suffix appears when refresh is false, so a plain "palette release" in an expected
        // log also proves that a refresh was asked for.
        hooks.blockLayersEditorUpdate = [](bool block, bool refresh) {
            FakeUndoDatabase::get().interface.push_back(std::string("palette ") +
                                                        (block ? "hold" : "release") +
                                                        (refresh ? "" : " quietly"));
        };
        hooks.blockLayerPaneUpdate = [](bool block, bool refresh) {
            FakeUndoDatabase::get().interface.push_back(
                std::string("pane ") + (block ? "hold" : "release") + (refresh ? "" : " quietly"));
        };
        manager = ktUndo::ManagerImpl::create();
        ktUndo::Manager::setInstance(manager);
        // Looks the instance up at each call instead of keeping the pointer, so a test that swaps
        // or removes the manager is seen by the hook at once.
        hooks.documentUndoManager = [] { return ktUndo::Manager::instance(); };
    }
    void TearDown() override {
        // The open group is cleared before the manager that made it is taken away, so no group
        // pointer carries over into the next test.
        setOpenUndoGroupQuietly(nullptr);
        ktUndo::Manager::setInstance(nullptr);
    }
    FakeUndoDatabase& db() { return FakeUndoDatabase::get(); }
    /// A record made by the paint core, as the undo list reports it.
    bool paintRecord(int32_t handle) {
        // The record has to exist before it is reported, because step refuses a handle the
        // database does not hold.
        db().records.insert(handle);
        return paintCoreUndoCallback(handle);
    }

    HookScope scope;
    ktUndo::Manager* manager = nullptr;
};

// Null when the command at that index is of another type; callers that are not sure of the type
// check before using it.
TpPaintCoreCommand* paintCommand(ktUndo::Group* group, int index) {
    return dynamic_cast<TpPaintCoreCommand*>(group->commandAt(index));
}

/// A command of an application operation, doing nothing.
class NamedCommand : public ktUndo::Command {
public:
    NamedCommand(ktUndo::Group* group, const char* name) : ktUndo::Command(group, name) {}
    bool doIt() override { return true; }
    bool undoIt() override { return true; }
};

} // namespace

TEST_F(TpUndoBridgeTest, ARecordWithNoOpenGroupMakesAGroupOfItsOwn) {
    ASSERT_TRUE(paintRecord(1));
    ASSERT_TRUE(paintRecord(2));
    ASSERT_EQ(manager->groupCount(false), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ktUndo::Group* group = manager->groupAt(i);
        EXPECT_STREQ(group->name(), "GenericPaintCore");
        EXPECT_FALSE(group->isDynamic());
        ASSERT_EQ(group->commandCount(), 1);
        ASSERT_NE(paintCommand(group, 0), nullptr);
        // Groups stand in the order the records came, so group 0 holds handle 1 and group 1 holds
        // handle 2.
        EXPECT_EQ(paintCommand(group, 0)->handle(), i + 1);
    }
    // One mark per record, and no hold or release, since no group was opened through
    // openUndoGroup's setter.
    EXPECT_EQ(db().interface, (std::vector<std::string>{"modified", "modified"}));
}

TEST_F(TpUndoBridgeTest, InsideAnOpenGroupARecordJoinsIt) {
    ktUndo::Group* group = manager->newGroup("CropCommand", false);
    setOpenUndoGroup(group);
    // The pointer is not kept because constructing a command with a group adds it there: this one
    // takes index 0, and the two records follow at 1 and 2.
    new NamedCommand(group, "Crop");
    ASSERT_TRUE(paintRecord(7));
    ASSERT_TRUE(paintRecord(8));
    setOpenUndoGroup(nullptr);
    EXPECT_EQ(manager->groupCount(false), 1);
    ASSERT_EQ(group->commandCount(), 3);
    EXPECT_EQ(paintCommand(group, 1)->handle(), 7);
    EXPECT_EQ(paintCommand(group, 2)->handle(), 8);
    // Opening and clearing the group holds and releases the layer lists.
    EXPECT_EQ(db().interface,
              (std::vector<std::string>{"palette hold", "pane hold", "modified", "modified",
                                        "palette release", "pane release"}));
}

TEST_F(TpUndoBridgeTest, TheQuietSetterLeavesTheInterfaceAlone) {
    ktUndo::Group* group = manager->newGroup("Select", false);
    // Same effect on openUndoGroup as the plain setter, but without the hold and release lines
    // that the test above expects.
    setOpenUndoGroupQuietly(group);
    EXPECT_EQ(openUndoGroup(), group);
    setOpenUndoGroupQuietly(nullptr);
    EXPECT_EQ(openUndoGroup(), nullptr);
    EXPECT_TRUE(db().interface.empty());
}

TEST_F(TpUndoBridgeTest, WithoutAnUndoManagerNoCommandIsMade) {
    ktUndo::Manager::setInstance(nullptr);
    // Cleared along with the instance so that the fixture keeps no pointer to a manager no longer
    // installed.
    manager = nullptr;
    EXPECT_FALSE(paintRecord(3));
    EXPECT_TRUE(db().interface.empty());
}

TEST_F(TpUndoBridgeTest, TheCommandUndoesAndRedoesByHandle) {
    db().layersChanged = true;
    ASSERT_TRUE(paintRecord(5));
    db().interface.clear();
    bool flagged = false;
    ASSERT_TRUE(manager->undoIt(&flagged));
    EXPECT_TRUE(flagged) << "the layer list changed";
    ASSERT_TRUE(manager->doIt(&flagged));
    // Pending paint is flushed ahead of each step, in both directions. Making the record logs no
    // call, so the list begins with the undo.
    EXPECT_EQ(db().calls, (std::vector<std::string>{"pending", "undo 5", "pending", "redo 5"}));
    EXPECT_EQ(db().interface, (std::vector<std::string>{"modified", "modified"}));
}

TEST_F(TpUndoBridgeTest, AFailedPaintUndoFailsTheCommand) {
    ASSERT_TRUE(paintRecord(5));
    // The record stays in the database, so the refusal comes from the failing set and not from an
    // unknown handle.
    db().failing.insert(5);
    db().interface.clear();
    EXPECT_FALSE(manager->undoIt(nullptr));
    EXPECT_TRUE(db().interface.empty()) << "nothing changed, nothing marked";
}

TEST_F(TpUndoBridgeTest, DestroyingTheCommandFlushesItsHandle) {
    ASSERT_TRUE(paintRecord(4));
    ASSERT_TRUE(paintRecord(9));
    db().calls.clear();
    manager->clearAllGroups();
    // Flushed in the order the groups were made, each once and with release set.
    EXPECT_EQ(db().calls, (std::vector<std::string>{"flush+release 4", "flush+release 9"}));
    EXPECT_TRUE(db().records.empty());
}

TEST_F(TpUndoBridgeTest, HandleZeroNamesNoRecord) {
    ktUndo::Group* group = manager->newGroup("Empty", false);
    auto* command = new TpPaintCoreCommand(group, 0);
    EXPECT_FALSE(command->doIt());
    EXPECT_FALSE(command->undoIt());
    // The size of a command without record bytes; the size test below gets 1024 from the same 24
    // plus 1000.
    EXPECT_EQ(command->size(), 24);
    manager->clearAllGroups();
    // Handle 0 stops before the paint core is reached: no pending flush, no step, and no flush
    // when the command is destroyed.
    EXPECT_TRUE(db().calls.empty());
}

TEST_F(TpUndoBridgeTest, SizeAddsTheRecordsBytes) {
    db().sizes[6] = 1000;
    ASSERT_TRUE(paintRecord(6));
    EXPECT_EQ(paintCommand(manager->groupAt(0), 0)->size(), 1024);
}

TEST_F(TpUndoBridgeTest, UndoActionStepsBackUnderTheUndoingMark) {
    db().layersChanged = true;
    ASSERT_TRUE(paintRecord(2));
    db().interface.clear();
    db().calls.clear();
    TpUndoAction undo;
    EXPECT_TRUE(undo.perform());
    // The marks nest: the layer lists are held first and released last, and the undoing mark
    // covers the moment the document is marked modified.
    EXPECT_EQ(db().interface,
              (std::vector<std::string>{"palette hold", "pane hold", "undoing", "modified",
                                        "not undoing", "palette release", "pane release"}));
    EXPECT_EQ(db().calls, (std::vector<std::string>{"pending", "undo 2", "refresh 11"}));
    EXPECT_FALSE(manager->canUndo());

    db().interface.clear();
    db().calls.clear();
    TpRedoAction redo;
    EXPECT_TRUE(redo.perform());
    // Redo holds and releases the lists in the same way but sets no undoing mark.
    EXPECT_EQ(db().interface, (std::vector<std::string>{"palette hold", "pane hold", "modified",
                                                        "palette release", "pane release"}));
    EXPECT_EQ(db().calls, (std::vector<std::string>{"pending", "redo 2", "refresh 11"}));
}

TEST_F(TpUndoBridgeTest, UndoAndRedoWithNothingToDoAnswerTrue) {
    TpUndoAction undo;
    TpRedoAction redo;
    EXPECT_TRUE(undo.perform());
    EXPECT_TRUE(redo.perform());
    // The first pair ran against a manager with no groups; this pair runs with no way to find a
    // manager. Both are quiet successes that never touch the layer lists.
    actionHooks().documentUndoManager = nullptr;
    EXPECT_TRUE(undo.perform());
    EXPECT_TRUE(redo.perform());
    EXPECT_TRUE(db().interface.empty());
    EXPECT_TRUE(db().calls.empty());
}

TEST_F(TpUndoBridgeTest, EveryUndoOrRedoRequestEndsWithTheAfterStepHook) {
    // Static so that the lambda can count without a capture, and set to 0 separately because the
    // initial value is given only once per process.
    static int after;
    after = 0;
    actionHooks().afterUndoStep = [] { ++after; };
    ASSERT_TRUE(paintRecord(2));
    TpUndoAction undo;
    TpRedoAction redo;
    EXPECT_TRUE(undo.perform());
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(redo.perform());
    EXPECT_EQ(after, 2);
    EXPECT_TRUE(redo.perform()); // nothing left to redo
    EXPECT_EQ(after, 3);
    actionHooks().afterUndoStep = nullptr;
}

TEST_F(TpUndoBridgeTest, TheCallbackIsInstalledThroughThePaintCore) {
    EXPECT_TRUE(installPaintCoreUndoCallback());
    EXPECT_EQ(db().installed, &paintCoreUndoCallback);
    // With the hook gone there is nothing to install through, and the function reports that by
    // answering false.
    paintCoreUndoHooks().installUndoListCallback = nullptr;
    EXPECT_FALSE(installPaintCoreUndoCallback());
}
