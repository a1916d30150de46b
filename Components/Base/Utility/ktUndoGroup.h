#pragma once

#include "Components/Base/Utility/ktUndoState.h"

namespace ktUndo {

class Command;

/// A named group of commands, one per user action ("Merge Layers",
/// "WarpLayer"), undone and redone as a whole by the manager, or a few
/// commands at a time when it has a step size. The manager creates groups
/// (ktUndo::Manager::newGroup) and owns them; a group owns its commands.
///
/// A group becomes invalid when a command fails or an object it declared is
/// destroyed; an invalid group is never executed again.
/// Threads: UI thread only.
class Group : public State {
public:
    virtual ~Group();

    /// Redoes the group (or its next step); sets *flagged when a command
    /// that ran reports it. False when the group is invalid or a command
    /// failed (the group is then invalid).
    virtual bool doIt(bool* flagged) = 0;
    virtual bool undoIt(bool* flagged) = 0;
    /// Appends a command (null is ignored); a command without a number
    /// registers first. Commands after the last done one are deleted first;
    /// the new command counts as done.
    virtual void addCommand(Command* command) = 0;
    /// Null when empty or outside; a negative index counts from the end
    /// (-1 = the newest command).
    virtual Command* commandAt(int index) = 0;
    virtual int commandCount() const = 0;
    /// Sum of the commands' sizes, in bytes.
    virtual int size() const = 0;
    /// The name given at creation (null when none was given).
    virtual const char* name() const = 0;
    /// Unique number from the manager's counter (1, 2, ...).
    virtual int id() const = 0;
    /// Adds 1 to the command counter and returns it.
    virtual int nextCommandNumber() = 0;
    /// Whether the manager may delete the group to keep its limits
    /// (default true).
    virtual void setRemovable(bool removable) = 0;
    virtual bool isRemovable() const = 0;
    /// A dynamic group is joined to the group before it: undo and redo pass
    /// through both as one step (default false).
    virtual bool isDynamic() const = 0;
    virtual void setDynamic(bool dynamic) = 0;
    /// Objects whose destruction makes the group invalid; null is ignored.
    virtual void declarePointer(const void* pointer) = 0;
    virtual bool isPointerDeclared(const void* pointer) const = 0;
    /// Marks the group invalid when the pointer was declared.
    virtual void pointerDestroyed(const void* pointer) = 0;
    /// Below 1 (the default, -1): doIt and undoIt work on the whole group;
    /// above 0: each call works on at most that many commands.
    virtual void setStepSize(int stepSize) = 0;
    virtual int stepSize() const = 0;
    /// Deletes the commands with indices from..to-1 when from < to <= count.
    virtual void removeCommands(int from, int to) = 0;
    /// Index of the last command in the done state; -1 when none.
    virtual int lastDoneIndex() const = 0;
    /// A step-wise group lets its lastDoneIndex decide whether the manager
    /// can undo or redo (default false).
    virtual void setStepwise(bool stepwise) = 0;
    virtual bool isStepwise() const = 0;
    /// Called on the newest group just before a new group is created.
    virtual void close() = 0;

protected:
    Group() = default;
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
};

} // namespace ktUndo
