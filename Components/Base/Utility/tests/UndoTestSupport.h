/*
 * Test helpers that turn what the undo machinery does into strings, so that a test can compare a
 * whole sequence of events at once. Commands append to a log the test owns, while the signal
 * recorder keeps its own list. A test sets a command's public switches before the manager runs it,
 * to make a step fail or flag the command.
 */
#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"
#include "Components/Base/Utility/ktUndoGroup.h"
#include "Components/Base/Utility/ktUndoManager.h"

#include <string>
#include <vector>

using UndoLog = std::vector<std::string>;

/// A command that logs what the undo machinery does with it. Its size is set
/// by the derived constructor, after the base has registered the command,
/// as real commands do.
class LoggingCommand : public ktUndo::Command {
public:
    LoggingCommand(ktUndo::Group* group, const char* name, UndoLog* log, int bytes = 1024)
        : Command(group, name), log_(log), bytes_(bytes) {}
    // Deleting a command writes to the log too, so the log must outlive the commands that point to
    // it.
    ~LoggingCommand() override { log_->push_back(std::string("delete ") + name()); }

    bool doIt() override {
        log_->push_back(std::string("do ") + name());
        // Flagging comes before the return, so one command can both flag itself and fail.
        if (flagOnDo)
            setFlagged(true);
        return !failDo;
    }
    bool undoIt() override {
        log_->push_back(std::string("undo ") + name());
        if (flagOnUndo)
            setFlagged(true);
        return !failUndo;
    }
    int size() const override { return bytes_; }
    void discard() override { log_->push_back(std::string("discard ") + name()); }

    bool failDo = false;
    bool failUndo = false;
    bool flagOnDo = false;
    bool flagOnUndo = false;

private:
    UndoLog* log_;
    int bytes_;
};

/// Records the manager's three signals in one sequence.
class SignalRecorder {
public:
    void attach(ktUndo::Manager& manager) {
        ktRTB::connect(manager.busy, ktRTB::makeFunction(this, &SignalRecorder::onBusy), tracking);
        ktRTB::connect(manager.groupRemoved, ktRTB::makeFunction(this, &SignalRecorder::onRemoved),
                       tracking);
        ktRTB::connect(manager.changed, ktRTB::makeFunction(this, &SignalRecorder::onChanged),
                       tracking);
    }
    void onBusy(bool busy) { events.push_back(busy ? "busy" : "idle"); }
    void onRemoved(ktUndo::Group* group) {
        // A group may have no name, and adding a null pointer to a std::string is undefined.
        events.push_back(std::string("removed ") + (group->name() ? group->name() : "(null)"));
    }
    void onChanged(bool changed) { events.push_back(changed ? "changed" : "changed(false)"); }

    UndoLog events;
    ktRTB::Signal tracking;
};
