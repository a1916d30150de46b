#pragma once

#include "Components/Base/Utility/ktUndoState.h"

namespace ktUndo {

class Group;

/// An undoable change. The application performs the change itself, then
/// creates a command on the group of the current action; the undo manager
/// only calls undoIt and doIt afterwards, through the group. One subclass per
/// kind of change.
///
/// A command built with a group registers with it at once (takes the
/// group's next command number and is appended); one built without a group
/// has number 0 and registers when it is handed to Group::addCommand. The
/// group owns its commands and deletes them.
/// Threads: UI thread only.
class Command : public State {
public:
    /// State 16, a copy of the name (null allowed), not flagged.
    Command(Group* group, const char* name);
    virtual ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    /// Redoes the change; false on failure.
    virtual bool doIt() = 0;
    /// Reverts the change; false on failure.
    virtual bool undoIt() = 0;
    /// Memory held, in bytes, for the manager's byte budget. The manager
    /// reads it after the command was added and treats it as fixed from
    /// then on.
    virtual int size() const;
    /// Called on every command of a group that is being deleted, before any
    /// of them is deleted.
    virtual void discard();
    /// Set during doIt or undoIt by a command that left the refresh of the
    /// canvas to its caller; reported through the group's `flagged` argument.
    virtual bool isFlagged() const;
    virtual void setFlagged(bool flagged);

    /// doIt as the group calls it: an invalid command fails at once; a
    /// command that is currently done is not run again; otherwise doIt runs.
    /// The command is marked done either way, and marked invalid when doIt
    /// failed.
    bool callDoIt();
    /// The mirror of callDoIt with undoIt and the undone state.
    bool callUndoIt();

    /// Takes the group's next command number and appends this command to it.
    void registerWith(Group* group);

    /// Number within its group (1, 2, ...); 0 while in no group.
    int number() const { return number_; }
    /// The name, or "noname" when built without one.
    const char* name() const;

private:
    int number_ = 0;
    char* name_ = nullptr;
    bool flagged_ = false;
};

} // namespace ktUndo
