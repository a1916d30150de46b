#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktReferenceCount.h"

namespace ktUtil {

/// A small unit of work that runs a slice at a time on the UI thread while
/// that thread waits for something else (a background job, a progress
/// dialog's timer tick). The task sets its done flag when it has nothing
/// more to do; the idle-task list then drops it.
///
/// Threads: UI thread only. Reference counts are plain integers, not atomic:
/// only the UI thread may ref or unref a task.
class IdleTask : public kt::ReferenceCount {
public:
    IdleTask() = default;
    /// Does one slice of work.
    virtual void onIdle() = 0;

    void setDone() { done_ = true; }
    bool isDone() const { return done_; }

private:
    bool done_ = false;
};

/// The process-wide rotating list of idle tasks. Each runNext runs exactly
/// one slice of the next task in turn, in the order the tasks were added; a
/// task added during a rotation runs when the rotation reaches the end of the
/// list. While a task is in the list the list holds counted references to it.
///
/// Threads: UI thread only; nothing is locked. Work that finishes on another
/// thread reports back only through state that an idle task polls.
class IdleTasks {
public:
    /// The process-wide list, built on first use and destroyed at exit.
    static IdleTasks& instance();

    virtual ~IdleTasks();
    /// Appends the task unless it is already present.
    virtual void add(const kt::RefPtr<IdleTask>& task) = 0;
    /// Drops the task when present; a task not in the list is ignored.
    virtual void remove(const kt::RefPtr<IdleTask>& task) = 0;
    /// Runs one slice of the next task in rotation; nothing when empty.
    virtual void runNext() = 0;
    virtual bool hasTasks() const = 0;

    /// Emitted when the list goes from empty to one task and back to empty.
    ktRTB::SignalOf<> changed;

protected:
    IdleTasks() = default;
    /// A copy starts with no listeners.
    IdleTasks(const IdleTasks&) {}
    IdleTasks& operator=(const IdleTasks&) { return *this; }
};

} // namespace ktUtil
