#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"

namespace ktUndo {

class Group;

/// The undo and redo engine: one queue of groups, oldest first, with a
/// cursor between the done part (before it) and the undone part (from it
/// on). Undo moves the cursor back through one step (a group and the dynamic
/// groups joined to it), redo forward; a new group deletes the undone part
/// first, so any new action loses the redo branch. The queue is kept within
/// `maxGroups` steps and `maxBytes` bytes by deleting the oldest removable
/// steps. When a group fails to undo or redo, every group is deleted (the
/// document keeps its current state) and the call answers false.
///
/// The process-wide manager is set by the document that owns it.
/// Threads: UI thread only; nothing is locked. isBusy() tells listeners of
/// `changed` and `groupRemoved` that an undo or redo is in progress.
class Manager {
public:
    /// The current manager, or null.
    static Manager* instance();
    /// Deletes the previous manager when it differs from the new one, then
    /// stores the new one (null allowed).
    static void setInstance(Manager* manager);

    /// Emits changed(false) and disconnects every listener.
    virtual ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    /// Undoes one step; sets *flagged when a command asks the caller to
    /// refresh the canvas. True with nothing to undo; false when a group
    /// failed (the queue is then empty).
    virtual bool undoIt(bool* flagged) = 0;
    /// Redoes one step; the mirror of undoIt.
    virtual bool doIt(bool* flagged) = 0;
    /// A new group at the end of the queue, or null when undo is off
    /// (maxGroups negative).
    virtual Group* newGroup(const char* name, bool dynamic) = 0;
    /// 0 is the oldest group, -1 the newest; null outside.
    virtual Group* groupAt(int index) = 0;
    /// The group at the cursor; null when every group is done.
    virtual Group* currentGroup() = 0;
    /// The number of groups, or with countSteps the number of steps (the
    /// first group and every later one that is not dynamic).
    virtual int groupCount(bool countSteps) = 0;
    virtual bool canUndo() = 0;
    virtual bool canRedo() = 0;
    virtual Group* findGroup(int id) = 0;
    /// True when the next undo would reach a group whose id is at most id.
    virtual bool nextUndoReaches(int id) = 0;
    /// With every group done: deletes the newest group when it has no
    /// commands, else clears the queue.
    virtual void deleteLastGroup() = 0;
    virtual void clearAllGroups() = 0;
    /// Makes the groups with ids firstId..lastId one step.
    virtual void associateGroups(int firstId, int lastId) = 0;
    /// Invalidates every group that declared the pointer.
    virtual void pointerDestroyed(const void* pointer) = 0;
    virtual int nextGroupId() = 0;
    /// 0 = no limit, negative = undo off. Trims the queue when every group
    /// is done.
    virtual void setMaxGroups(int maxGroups) = 0;
    /// 0 = no limit. Trims the queue when every group is done.
    virtual void setMaxBytes(int maxBytes) = 0;
    virtual int maxGroups() = 0;
    virtual int maxBytes() = 0;
    virtual bool isBusy() = 0;

    /// true before and false after every doIt and undoIt, and around the
    /// deletion of each group.
    ktRTB::SignalOf<bool> busy;
    /// A group of the queue is being destroyed (before it leaves the queue).
    ktRTB::SignalOf<Group*> groupRemoved;
    /// true after every change of the queue or the cursor; false once from
    /// the destructor.
    ktRTB::SignalOf<bool> changed;

protected:
    Manager() = default;
};

} // namespace ktUndo
