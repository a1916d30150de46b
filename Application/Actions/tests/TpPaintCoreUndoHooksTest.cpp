/*
 * Checks the link that turns undo records of the paint core into commands of the document's undo
 * manager. The fixture creates a manager, offers it through the documentUndoManager hook and
 * connects the paint core hooks; installPaintCoreUndoCallback then makes the undo list when no
 * database is set. A record appended to that list gets a handle, and undo, redo, byte size and
 * flush reach the record through that handle.
 */
#include "Application/Actions/TpPaintCoreUndoHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Application/Actions/tests/ActionsTestSupport.h"
#include "Application/Actions/TpUndoBridge.h"
#include "Components/Base/Utility/ktUndoManagerImpl.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/PntUndoDatabase.h"
#include "Components/PaintCore/Manager/PntUndoOper.h"

using namespace actionstest;

namespace {

// A paint record that notes what happens to it.
class NotingRecord : public PntUndoOper {
public:
    explicit NotingRecord(std::vector<std::string>* notes) : PntUndoOper("Noting"), notes_(notes) {}
    bool undo(bool* changed) override {
        notes_->push_back("undo");
        if (changed)
            *changed = true;
        return true;
    }
    bool redo(bool*) override {
        notes_->push_back("redo");
        return true;
    }
    void release(PntUndoDatabase*) override { notes_->push_back("release"); }

private:
    std::vector<std::string>* notes_;
};

class TpPaintCoreUndoHooksTest : public testing::Test {
protected:
    void SetUp() override {
        previous_ = getPntUndoDatabase();
        // The database is global, so the earlier one is put aside and the slot emptied; the
        // install under test then has to make its own list.
        setPntUndoDatabase(nullptr);
        manager_ = ktUndo::ManagerImpl::create();
        ktUndo::Manager::setInstance(manager_);
        actionHooks().documentUndoManager = [] { return ktUndo::Manager::instance(); };
        connectPaintCoreUndoHooks();
    }
    void TearDown() override {
        ktUndo::Manager::setInstance(nullptr); // deletes the manager and its commands
        // Deleted after the manager, whose commands flush their records as they go and still need
        // the list.
        delete getPntUndoDatabase();
        setPntUndoDatabase(previous_);
    }

    HookScope scope;
    ktUndo::Manager* manager_ = nullptr;
    // Outlives the commands, which flush their records at the end.
    std::vector<std::string> notes;

private:
    PntUndoDatabase* previous_ = nullptr;
};

} // namespace

TEST_F(TpPaintCoreUndoHooksTest, PaintRecordsBecomeUndoCommandsOfTheDocument) {
    ASSERT_TRUE(installPaintCoreUndoCallback());
    auto* list = dynamic_cast<PntUndoList*>(getPntUndoDatabase());
    ASSERT_NE(list, nullptr) << "the callback made the undo list";
    EXPECT_TRUE(installPaintCoreUndoCallback()) << "a second install keeps the list";
    EXPECT_EQ(getPntUndoDatabase(), list);

    auto* record = new NotingRecord(&notes);
    EXPECT_TRUE(list->append(record));
    ASSERT_TRUE(manager_->canUndo());
    const TpPaintCoreUndoHooks& hooks = paintCoreUndoHooks();
    EXPECT_EQ(hooks.byteSizeOf(record->undoHandle()), PntUndoOper::kByteSize);

    bool flagged = false;
    EXPECT_TRUE(manager_->undoIt(&flagged));
    EXPECT_TRUE(manager_->doIt(&flagged));
    EXPECT_EQ(notes, (std::vector<std::string>{"undo", "redo"}));

    const int32_t handle = record->undoHandle();
    // Without this second record the flush would empty the list, and the repeated flush below
    // would answer true instead of false.
    list->append(new NotingRecord(&notes)); // an empty list answers every flush with true
    EXPECT_TRUE(hooks.flush(handle, true));
    EXPECT_EQ(notes.back(), "release");
    EXPECT_FALSE(hooks.flush(handle, true));
    EXPECT_FALSE(hooks.undo(handle, nullptr));
    EXPECT_EQ(hooks.byteSizeOf(handle), 0);
}

TEST_F(TpPaintCoreUndoHooksTest, AQueueCannotTakeTheCallback) {
    // A queue is a database but not the list that install needs, so install refuses; flush then
    // answers false where an empty list would say true.
    ASSERT_TRUE(initPntUndoQueue());
    EXPECT_FALSE(installPaintCoreUndoCallback());
    EXPECT_FALSE(paintCoreUndoHooks().flush(1, false));
}
