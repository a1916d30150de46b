#pragma once

#include "Components/Base/Utility/ktDynArray.h"

class ktActionEvent;
class ktDictionary;
namespace ktDebugTools {
class ktDebugOutput;
}

/// One user command that can be performed, recorded and played back. The
/// code that wants the command done builds the action and hands it to
/// `ktActionManager::perform`, which executes it and, while a recording
/// runs, keeps it with its start time. Each class registers a factory under
/// its name (`getName`) so that a recording file can rebuild it from its
/// name, its parameters (`getParameters` / `setParameters`) and its events.
///
/// Ownership: the manager deletes an action it is handed, or keeps it in
/// the recording until the recording is cleared. An action owns its events.
/// Threads: UI thread only.
class ktAction {
public:
    /// The start time is the manager's current time (-1 while nothing is
    /// being recorded).
    ktAction();
    /// Deletes every event.
    virtual ~ktAction();
    ktAction(const ktAction&) = delete;
    ktAction& operator=(const ktAction&) = delete;

    /// Takes the action's parameters from the dictionary (not null). The
    /// base does nothing.
    virtual void setParameters(ktDictionary* parameters);
    /// Hands the part recorded so far to a new action (persistent actions);
    /// the base answers null.
    virtual ktAction* splitForRecording();
    /// Executes the action; false when it failed.
    virtual bool perform() = 0;
    /// A new dictionary of the parameters, one reference owned by the
    /// caller, or null when the action has none (the base).
    virtual ktDictionary* getParameters();
    /// The name its factory is registered under, e.g. "Copy".
    virtual const char* getName() const = 0;
    /// Prints every event on the "actions" trace channel (ActionTrace.dbg)
    /// while that channel is enabled.
    virtual void trace();

    /// Seconds on the manager's recording clock.
    float startTime() const { return startTime_; }
    void setStartTime(float seconds) { startTime_ = seconds; }
    /// Takes every event of the list (the action owns them from now on) in
    /// place of the events it held, which are deleted; the list is emptied.
    void setEvents(ktDynArrayOf<ktActionEvent*>& events);
    const ktDynArrayOf<ktActionEvent*>& events() const { return events_; }

protected:
    /// Appends an event the action owns from now on.
    void appendEvent(ktActionEvent* event) { events_.pushBack(event); }
    /// Moves every event to the other action's list, in order.
    void moveEventsTo(ktAction& other);

private:
    float startTime_;
    ktDynArrayOf<ktActionEvent*> events_;
};

/// The trace channel "actions", writing ActionTrace.dbg while enabled
/// (created disabled on first use, destroyed at exit).
ktDebugTools::ktDebugOutput& actionTraceOutput();
