/*
 * Checks how undo records enter, stay in and leave the undo databases, both the plain list and the
 * queue of fixed depth. Journal records write each undo, redo and release into a vector owned by
 * the test, which therefore outlives them and shows the order of calls even after a record is
 * gone. The global database pointer is shared state, so the test that exchanges it puts the
 * fixture's list back.
 */
#include "Components/PaintCore/Manager/PntUndoDatabase.h"

#include <cstdlib>

#include "Components/PaintCore/Manager/PntUndoCombo.h"
#include "UndoTestSupport.h"

using namespace managertest;

namespace {

class PntUndoDatabaseTest : public UndoTest {};

} // namespace

TEST_F(PntUndoDatabaseTest, ACallbackAnsweringFalseKeepsTheRecord) {
    std::vector<std::string> journal;
    answer = false;
    auto* record = new JournalRecord(&journal);
    // The callback's answer becomes the result of append but does not decide ownership: after
    // false the record is still in the list and must not be freed by the caller.
    EXPECT_FALSE(list->append(record));
    EXPECT_EQ(list->find(record->undoHandle()), record);
    EXPECT_EQ(handed, std::vector<int32_t>{record->undoHandle()});
    EXPECT_FALSE(list->append(nullptr));
}

TEST_F(PntUndoDatabaseTest, FlushingTheOldestReleasesItOnce) {
    std::vector<std::string> journal;
    auto* a = new JournalRecord(&journal);
    auto* b = new JournalRecord(&journal);
    auto* c = new JournalRecord(&journal);
    // Handles are copied while all three records are certainly alive; later checks use them after
    // a flush.
    const int32_t ha = a->undoHandle(), hb = b->undoHandle(), hc = c->undoHandle();
    for (PntUndoOper* r :
         {static_cast<PntUndoOper*>(a), static_cast<PntUndoOper*>(b), static_cast<PntUndoOper*>(c)})
        list->append(r);

    // Both flushes take their record out of the list, 3 - 2 = 1, but only the oldest gets its
    // release call, as the journal shows.
    EXPECT_TRUE(list->FlushUndoDatabase(hc, true)); // the newest: not released
    EXPECT_TRUE(list->FlushUndoDatabase(ha, true)); // the oldest: released
    EXPECT_EQ(journal, std::vector<std::string>{"release " + std::to_string(ha)});
    EXPECT_FALSE(list->FlushUndoDatabase(ha, true)) << "a second flush finds nothing";
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->find(hb), b);
    EXPECT_FALSE(list->undo(ha, nullptr));
    EXPECT_EQ(list->byteSizeOf(ha), 0);
    EXPECT_EQ(list->byteSizeOf(hb), PntUndoOper::kByteSize);
    EXPECT_TRUE(list->isKind(hb, "OxrOper"));
    EXPECT_FALSE(list->isKind(hb, "OxrStroke"));
}

TEST_F(PntUndoDatabaseTest, ReleaseAllReleasesOldestFirstAndForgets) {
    std::vector<std::string> journal;
    auto* a = new JournalRecord(&journal);
    auto* b = new JournalRecord(&journal);
    list->append(a);
    list->append(b);
    const int32_t ha = a->undoHandle(), hb = b->undoHandle();
    EXPECT_TRUE(list->releaseAll());
    EXPECT_EQ(journal, (std::vector<std::string>{"release " + std::to_string(ha),
                                                 "release " + std::to_string(hb)}));
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(list->redo(hb, nullptr));
}

TEST_F(PntUndoDatabaseTest, MarkingThenFlushingReleasesEverything) {
    std::vector<std::string> journal;
    list->append(new JournalRecord(&journal));
    EXPECT_EQ(manager.flushUndoDatabase(), list);
    EXPECT_EQ(list->count(), 1) << "not marked";
    // Flushing acts only on a marked database, and the flush clears the mark again, so each full
    // release needs its own mark.
    manager.markUndoDatabase();
    manager.flushUndoDatabase();
    EXPECT_EQ(list->count(), 0);
    EXPECT_FALSE(list->releasePending);
}

TEST_F(PntUndoDatabaseTest, TheQueueKeepsItsDepth) {
    std::vector<std::string> journal;
    PntUndoQueue queue(15);
    std::vector<int32_t> handles;
    for (int i = 0; i < 16; ++i) {
        auto* r = new JournalRecord(&journal);
        handles.push_back(r->undoHandle());
        EXPECT_TRUE(queue.append(r));
    }
    EXPECT_EQ(queue.count(), 15);
    EXPECT_EQ(journal, std::vector<std::string>{"release " + std::to_string(handles[0])});
    EXPECT_EQ(queue.find(handles[0]), nullptr);

    journal.clear();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(queue.undoStep(nullptr));
    EXPECT_EQ(journal.back(), "undo " + std::to_string(handles[13]));
    // The undos took handles 15, 14 and 13. Appending now drops these three, 15 - 3 + 1 = 13, so
    // there is nothing left to redo.
    queue.append(new JournalRecord(&journal));
    EXPECT_EQ(queue.count(), 13);
    EXPECT_FALSE(queue.redoStep(nullptr));
    // Stops the test here if no report came, because back() on an empty vector is undefined.
    ASSERT_FALSE(host.reports.empty());
    EXPECT_EQ(host.reports.back(), "You cannot redo any more actions.\n");
}

TEST_F(PntUndoDatabaseTest, UndoingAnEmptyQueueReportsIt) {
    PntUndoQueue queue(15);
    EXPECT_FALSE(queue.undoStep(nullptr));
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0], "You cannot undo any more actions.\n");
}

TEST_F(PntUndoDatabaseTest, InitialisationMakesOneDatabase) {
    setPntUndoDatabase(nullptr);
    EXPECT_TRUE(initPntUndoQueue());
    PntUndoDatabase* made = getUndoDatabase();
    EXPECT_NE(dynamic_cast<PntUndoQueue*>(made), nullptr);
    EXPECT_FALSE(initPntUndoDatabase(nullptr));
    EXPECT_EQ(getUndoDatabase(), made);
    delete made;
    // Initialisation refuses while a database is set, so the pointer to the deleted one must be
    // cleared before the next attempt.
    setPntUndoDatabase(nullptr);
    EXPECT_TRUE(initPntUndoDatabase(nullptr));
    made = getUndoDatabase();
    EXPECT_NE(dynamic_cast<PntUndoList*>(made), nullptr);
    delete made;
    setPntUndoDatabase(list);
}
