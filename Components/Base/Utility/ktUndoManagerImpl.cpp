/*
 * Keeps the undo history as a linked list of groups with a cursor between the done groups and
 * those a redo would run. Undo and redo carry the cursor across one step, a group plus the dynamic
 * groups joined to it, and empty the queue if a group fails. Deleting a queued group is enough to
 * remove it: its destructor signals onGroupDestroyed, which unlinks it and corrects the cursor and
 * the running totals. Groups whose commands changed wait in a stale list, which trim measures
 * before it deletes the oldest steps to meet the limits.
 */
#include "Components/Base/Utility/ktUndoManagerImpl.h"

#include "Components/Base/Utility/ktUndoGroupImpl.h"
#include "Components/Base/Utility/ktUndoTracePrivate.h"

namespace ktUndo {

ManagerImpl* ManagerImpl::create() {
    return new ManagerImpl;
}

ManagerImpl::ManagerImpl() {
    cursor_ = end();
}

ManagerImpl::~ManagerImpl() {
    // Has to happen while the members are still alive, since every deleted group calls back into
    // onGroupDestroyed.
    clearAllGroups();
    groups_.clear();
    tracking_.disconnectAll();
}

GroupImpl* ManagerImpl::groupOf(ktDListNode* node) {
    // The node must belong to a group; the end node carries none, so callers test for end() first.
    return *ktDListOf<GroupImpl*>::iterator(node);
}

ktDListNode* ManagerImpl::begin() {
    return groups_.begin().node();
}

ktDListNode* ManagerImpl::end() {
    return groups_.end().node();
}

int ManagerImpl::liveBytes() {
    int64_t total = 0;
    for (GroupImpl* group : groups_)
        total += group->size();
    return static_cast<int>(total > INT32_MAX ? INT32_MAX : total);
}

bool ManagerImpl::nothingDone() {
    // The cursor marks the first group not wholly done: at the first group,
    // something is still done only when that group is partly done (a
    // step-wise group keeps the cursor while some of its steps are done).
    return cursor_ == begin() && (cursor_ == end() || groupOf(cursor_)->lastDoneIndex() == -1);
}

bool ManagerImpl::undoIt(bool* flagged) {
    if (traceIsOpen())
        traceLine("- ktUndo::Manager: undoIt() - %d groups, %d bytes used\n", groupCount(false),
                  liveBytes());
    if (nothingDone()) {
        if (traceIsOpen())
            traceLine("- ktUndo::Manager: undoIt() - at beginning of queue.\n");
        changed.emit(true);
        return true;
    }
    isBusy_ = true;
    busy.emit(true);
    // A group that is partly undone keeps the cursor on itself, so the next undo must continue
    // there instead of stepping back. With 5 commands and step size 2, lastDoneIndex goes 4, 2, 0,
    // -1 over three calls, and only the first of them moves the cursor.
    bool partlyDone = cursor_ != end() && groupOf(cursor_)->lastDoneIndex() != -1;
    int undone = 0;
    bool failed = false;
    for (;;) {
        // There is always a previous node here: at the first group, nothingDone has already
        // returned unless that group is partly done, and the loop stops once it reaches begin().
        if (!partlyDone)
            cursor_ = cursor_->prev;
        GroupImpl* group = groupOf(cursor_);
        int before = group->lastDoneIndex();
        bool ok = group->undoIt(flagged);
        // Counts the commands undone from the movement of the index; 4 to 2 adds 2, and an empty
        // group adds 0.
        undone += before - group->lastDoneIndex();
        partlyDone = group->lastDoneIndex() > -1;
        if (!ok) {
            if (traceIsOpen())
                traceLine("ktUndo::Manager: currentGroupIsInvalid()\n");
            clearAllGroups();
            failed = true;
            // Leaves before group is read again, because clearAllGroups has just deleted it.
            break;
        }
        // The step ends at a partly done group, at the oldest group or at the first non-dynamic
        // one. A dynamic group that is fully undone takes the group before it along.
        if (partlyDone || cursor_ == begin() || !group->isDynamic())
            break;
    }
    busy.emit(false);
    isBusy_ = false;
    bool result = !failed;
    // A failure is reported as such even when no command had run; only a
    // step that found nothing to undo goes on to the next one.
    if (undone == 0 && !failed) {
        if (traceIsOpen())
            traceLine("- ktUndo::Manager: undoIt() - empty group, undoing again.\n");
        // Ends at the latest when nothingDone holds, since each pass moves the cursor back over
        // the empty groups. Busy was released above, so the nested call emits its own pair of
        // notices.
        result = undoIt(nullptr);
    }
    changed.emit(true);
    return result;
}

bool ManagerImpl::doIt(bool* flagged) {
    if (traceIsOpen())
        traceLine("+ ktUndo::Manager: doIt() - %d groups, %d bytes used\n", groupCount(false),
                  liveBytes());
    if (cursor_ == end()) {
        if (traceIsOpen())
            traceLine("+ ktUndo::Manager: doIt() - at end of queue.\n");
        changed.emit(true);
        return true;
    }
    isBusy_ = true;
    busy.emit(true);
    int redone = 0;
    bool failed = false;
    for (;;) {
        GroupImpl* group = groupOf(cursor_);
        int before = group->lastDoneIndex();
        bool ok = group->doIt(flagged);
        // Read before the failure branch, which deletes the group.
        redone += group->lastDoneIndex() - before;
        if (!ok) {
            if (traceIsOpen())
                traceLine("ktUndo::Manager: currentGroupIsInvalid()\n");
            clearAllGroups();
            failed = true;
            break;
        }
        int last = group->lastDoneIndex();
        // With 5 commands and step size 2 the index goes 1, 3, 4: the cursor stays for 1 and 3 and
        // moves on at 4. An empty group has index -1 and is passed over.
        if (last >= 0 && last <= group->commandCount() - 2)
            break; // partly done: the cursor stays on the group
        cursor_ = cursor_->next;
        // Dynamic groups after this one belong to the same step, so the loop goes on until a
        // non-dynamic group or the end.
        if (cursor_ == end() || !groupOf(cursor_)->isDynamic())
            break;
    }
    busy.emit(false);
    isBusy_ = false;
    bool result = !failed;
    if (redone == 0 && !failed) {
        if (traceIsOpen())
            traceLine("+ ktUndo::Manager: doIt() - empty group, doing again.\n");
        result = doIt(nullptr);
    }
    changed.emit(true);
    return result;
}

Group* ManagerImpl::newGroup(const char* name, bool dynamic) {
    if (maxGroups_ < 0)
        return nullptr;
    if (traceIsOpen()) {
        traceLine("--------------------------------------------------------\n");
        traceLine("ktUndo::newGroup (%s, dynamic = %d)\n", name, dynamic ? 1 : 0);
    }
    // The redo branch goes first: trim puts the cursor at the end and so relies on no undone group
    // being left.
    pruneUndoneGroups();
    pruneTrailingInvalidGroups();
    if (!groups_.empty())
        groups_.back()->close();
    // Makes room for the group created below: with a limit of 3 and 3 steps queued, the oldest is
    // deleted and the new one brings the count back to 3.
    trim(true);

    GroupImpl* group = new GroupImpl(name, this, nextGroupId());
    // Set while queueNode_ is still null, so the manager is not notified; the group is counted
    // once, after it has joined the queue.
    group->setDynamic(dynamic);
    ktRTB::connect(group->destroyed, ktRTB::makeFunction(this, &ManagerImpl::onGroupDestroyed),
                   tracking_);
    groups_.pushBack(group);
    group->queueNode_ = end()->prev;
    if (!group->dynamic_)
        ++nonDynamicGroups_;
    cursor_ = end();
    changed.emit(true);
    return group;
}

Group* ManagerImpl::groupAt(int index) {
    int count = groups_.size();
    if (index < 0)
        index += count;
    if (index < 0 || index >= count)
        return nullptr;
    ktDListNode* node;
    // Walks from the nearer end: in a queue of 10, index 7 is reached in two steps back from index
    // 9.
    if (index < count / 2) {
        node = begin();
        for (int i = 0; i < index; ++i)
            node = node->next;
    } else {
        node = end()->prev;
        for (int i = count - 1; i > index; --i)
            node = node->prev;
    }
    return groupOf(node);
}

Group* ManagerImpl::currentGroup() {
    if (groups_.empty() || cursor_ == end())
        return nullptr;
    return groupOf(cursor_);
}

int ManagerImpl::groupCount(bool countSteps) {
    if (!countSteps || groups_.empty())
        return groups_.size();
    // The first group is a step of its own even when it is dynamic.
    return nonDynamicGroups_ + (groups_.front()->dynamic_ ? 1 : 0);
}

bool ManagerImpl::canUndo() {
    if (nothingDone())
        return false;
    GroupImpl* group = cursor_ == end() ? groups_.back() : groupOf(cursor_);
    if (group->isStepwise())
        return group->lastDoneIndex() != -1;
    return true;
}

bool ManagerImpl::canRedo() {
    if (cursor_ == end())
        return false;
    GroupImpl* group = groupOf(cursor_);
    bool newest = cursor_->next == end();
    // An older group without steps can be redone whatever it holds, since doIt passes over empty
    // groups. The newest one needs a command left to run; when empty, -1 < -1 gives false.
    if (!newest && !group->isStepwise())
        return true;
    return group->lastDoneIndex() < group->commandCount() - 1;
}

Group* ManagerImpl::findGroup(int id) {
    for (GroupImpl* group : groups_) {
        if (group->id() == id)
            return group;
    }
    return nullptr;
}

bool ManagerImpl::nextUndoReaches(int id) {
    if (cursor_ == begin())
        return false;
    // Walks back through the step that the next undo would take. With ids 4, 5 and 6, where 5 and
    // 6 are dynamic, and the cursor at the end, asking for 4 gives true; asking for 3 stops at the
    // non-dynamic group 4 and gives false.
    for (ktDListNode* node = cursor_->prev;; node = node->prev) {
        GroupImpl* group = groupOf(node);
        if (group->id() <= id)
            return true;
        if (!group->isDynamic() || node == begin())
            return false;
    }
}

void ManagerImpl::deleteLastGroup() {
    if (cursor_ != end() || groups_.empty())
        return;
    if (traceIsOpen())
        traceLine("ktUndo::Manager: deleteLastGroup()\n");
    GroupImpl* newest = groups_.back();
    if (newest->commandCount() == 0)
        delete newest;
    else
        clearAllGroups();
    cursor_ = end();
    changed.emit(true);
}

void ManagerImpl::clearAllGroups() {
    if (traceIsOpen())
        traceLine("ktUndo::Manager: clearAllGroups()\n");
    // The loop ends only because each destructor takes its group out of groups_ through
    // onGroupDestroyed.
    while (!groups_.empty())
        delete groups_.front();
    cursor_ = end();
    changed.emit(true);
}

void ManagerImpl::associateGroups(int firstId, int lastId) {
    if (traceIsOpen())
        traceLine("ktUndo::Manager: associateGroups (%d, %d)\n", firstId, lastId);
    bool first = true;
    for (GroupImpl* group : groups_) {
        int id = group->id();
        if (id < firstId || id > lastId)
            continue;
        // The first group in the range starts the step and the later ones join it: for 3 to 5,
        // group 3 becomes non-dynamic, 4 and 5 dynamic. setDynamic keeps the step count in line.
        group->setDynamic(!first);
        first = false;
    }
    changed.emit(true);
}

void ManagerImpl::pointerDestroyed(const void* pointer) {
    for (GroupImpl* group : groups_)
        group->pointerDestroyed(pointer);
}

int ManagerImpl::nextGroupId() {
    return ++groupCounter_;
}

void ManagerImpl::setMaxGroups(int maxGroups) {
    maxGroups_ = maxGroups;
    // With undone groups in the queue the new limit waits, because trim would move the cursor past
    // them; newGroup applies it later.
    if (cursor_ == end())
        trim(false);
}

void ManagerImpl::setMaxBytes(int maxBytes) {
    maxBytes_ = maxBytes;
    if (cursor_ == end())
        trim(false);
}

int ManagerImpl::maxGroups() {
    return maxGroups_;
}

int ManagerImpl::maxBytes() {
    return maxBytes_;
}

bool ManagerImpl::isBusy() {
    return isBusy_;
}

void ManagerImpl::onGroupDestroyed(Group* destroyed) {
    GroupImpl* group = static_cast<GroupImpl*>(destroyed);
    ktDListNode* node = group->queueNode_;
    // No node means that the group is not in the queue, so there is nothing to unlink.
    if (!node)
        return;
    bool cursorMoved = false;
    if (node == cursor_) {
        if (group->stepwise_) {
            cursor_ = end();
            cursorMoved = true;
        } else {
            // The operation deleting it puts the cursor right when done;
            // meanwhile it must not point at a freed node.
            cursor_ = node->next;
        }
    }
    // Listeners can still find the group in the queue, but its commands have already been deleted.
    groupRemoved.emit(destroyed);
    if (!group->dynamic_)
        --nonDynamicGroups_;
    // Subtracts the size that was added at the last measurement; the live size() is already 0 here
    // and would leave the total too high.
    measuredBytes_ -= group->measuredSize_;
    // A group left in the stale list would be read by measureStaleGroups after it has been freed.
    if (group->sizeStale_) {
        for (GroupImpl** stale = staleGroups_.begin(); stale != staleGroups_.end(); ++stale) {
            if (*stale == group) {
                staleGroups_.erase(stale);
                break;
            }
        }
        group->sizeStale_ = false;
    }
    group->queueNode_ = nullptr;
    groups_.erase(ktDListOf<GroupImpl*>::iterator(node));
    if (cursorMoved)
        changed.emit(true);
}

void ManagerImpl::groupDynamicChanged(GroupImpl* group) {
    // Called after the flag has changed, so a group that is now dynamic lowers the count.
    nonDynamicGroups_ += group->dynamic_ ? -1 : 1;
}

void ManagerImpl::groupSizeStale(GroupImpl* group) {
    staleGroups_.pushBack(group);
}

void ManagerImpl::measureStaleGroups() {
    for (GroupImpl* group : staleGroups_) {
        int64_t size = group->size();
        // Adds only the difference: a group measured at 100 and now at 250 raises the total by
        // 150.
        measuredBytes_ += size - group->measuredSize_;
        group->measuredSize_ = size;
        group->sizeStale_ = false;
    }
    staleGroups_.clear();
}

void ManagerImpl::pruneUndoneGroups() {
    if (cursor_ == end())
        return;
    if (traceIsOpen())
        traceLine("ktUndo::Manager: pruneUndoneGroups()\n");
    // Walk with a node of our own: deleting a step-wise group at the cursor
    // moves the cursor to the end.
    for (ktDListNode* node = cursor_; node != end();) {
        ktDListNode* next = node->next;
        delete groupOf(node);
        node = next;
    }
    cursor_ = end();
    changed.emit(true);
}

void ManagerImpl::pruneTrailingInvalidGroups() {
    if (traceIsOpen())
        traceLine("ktUndo::Manager: pruneTrailingInvalidGroups()\n");
    // Stops at the first valid or non-removable group from the end, so an invalid group further
    // back stays queued.
    while (!groups_.empty() && !groups_.back()->isValid() && groups_.back()->isRemovable())
        delete groups_.back();
}

void ManagerImpl::trim(bool reservePlace) {
    // Measured even without a byte limit, so that the list of groups to
    // measure stays short.
    measureStaleGroups();
    if (maxGroups_ != 0) {
        // With a negative maxGroups_ the limit is below any count, so the loop goes on until the
        // queue is empty or its oldest group is not removable.
        int limit = reservePlace ? maxGroups_ - 1 : maxGroups_;
        while (!groups_.empty() && groupCount(true) > limit) {
            if (!groups_.front()->isRemovable())
                break;
            deleteOldestStep();
        }
    }
    if (maxBytes_ != 0) {
        // With a budget of 10,000,000 and groups of 6,000,000 and 5,000,000, the older one goes
        // and the rest fits. A single group over the budget is deleted as well.
        while (!groups_.empty() && measuredBytes_ > maxBytes_) {
            if (!groups_.front()->isRemovable())
                break;
            deleteOldestStep();
        }
    }
    cursor_ = end();
}

void ManagerImpl::deleteOldestStep() {
    GroupImpl* oldest = groups_.front();
    // Read before the delete, as the group is gone afterwards.
    bool wasDynamic = oldest->dynamic_;
    delete oldest;
    if (!wasDynamic) {
        // The dynamic groups behind a deleted non-dynamic one belong to its step and go with it,
        // so that no partial step stays at the front.
        while (!groups_.empty() && groups_.front()->dynamic_)
            delete groups_.front();
    }
    changed.emit(true);
}

} // namespace ktUndo
