#pragma once

#include "Components/Base/Utility/ktDList.h"
#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktUndoManager.h"

#include <cstdint>

namespace ktUndo {

class GroupImpl;

/// The undo manager. Starts with no step limit and a byte budget of
/// 10,000,000.
///
/// The byte budget is checked against the sizes of the groups as last
/// measured: a group is measured again whenever it has gained or lost
/// commands since, so a command's size() is read once it is fully built and
/// is taken as fixed from then on. Counting steps and checking the budget
/// therefore cost the same however long the queue is.
/// Threads: UI thread only.
class ManagerImpl : public Manager {
public:
    static ManagerImpl* create();
    ~ManagerImpl() override;

    bool undoIt(bool* flagged) override;
    bool doIt(bool* flagged) override;
    Group* newGroup(const char* name, bool dynamic) override;
    Group* groupAt(int index) override;
    Group* currentGroup() override;
    int groupCount(bool countSteps) override;
    bool canUndo() override;
    bool canRedo() override;
    Group* findGroup(int id) override;
    bool nextUndoReaches(int id) override;
    void deleteLastGroup() override;
    void clearAllGroups() override;
    void associateGroups(int firstId, int lastId) override;
    void pointerDestroyed(const void* pointer) override;
    int nextGroupId() override;
    void setMaxGroups(int maxGroups) override;
    void setMaxBytes(int maxBytes) override;
    int maxGroups() override;
    int maxBytes() override;
    bool isBusy() override;

    /// Listener of every group's `destroyed`: drops the group from the
    /// queue.
    virtual void onGroupDestroyed(Group* group);

protected:
    ManagerImpl();

private:
    friend class GroupImpl;
    void groupDynamicChanged(GroupImpl* group);
    void groupSizeStale(GroupImpl* group);

    GroupImpl* groupOf(ktDListNode* node);
    /// No command of any group is done.
    bool nothingDone();
    ktDListNode* begin();
    ktDListNode* end();
    /// Sum of the live sizes of every group (for the trace).
    int liveBytes();
    void pruneUndoneGroups();
    void pruneTrailingInvalidGroups();
    /// Deletes oldest steps until the limits hold (one place reserved for a
    /// group about to be created); the cursor ends at the end.
    void trim(bool reservePlace);
    void deleteOldestStep();
    void measureStaleGroups();

    /// Holds the twins of the connections to the groups' `destroyed`.
    ktRTB::Signal tracking_;
    /// Oldest first.
    ktDListOf<GroupImpl*> groups_;
    /// The first group that is not done; the list's end when all are done.
    ktDListNode* cursor_;
    int groupCounter_ = 0;
    int maxGroups_ = 0;
    int maxBytes_ = 10000000;
    bool isBusy_ = false;

    /// Groups in the queue that are not dynamic.
    int32_t nonDynamicGroups_ = 0;
    /// Sum of the groups' measured sizes.
    int64_t measuredBytes_ = 0;
    /// Groups that gained or lost commands since they were last measured.
    ktDynArrayOf<GroupImpl*> staleGroups_;
};

} // namespace ktUndo
