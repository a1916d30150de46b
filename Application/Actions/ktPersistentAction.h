#pragma once

#include "Application/Actions/ktAction.h"

#include "Components/Base/OS/ktOSStopwatch.h"

/// An action driven by the pen over time (a stroke, a pan, a selection): it
/// lives while the pen works, applies each input event at once
/// (`handleEvent`) and keeps it with its time stamp, and is closed when the
/// pen work ends by handing it to `ktActionManager::perform` with execute
/// false. Performing it later replays its events at their recorded moments.
///
/// An action built with addToPending true joins the manager's pending list
/// (live tools and factories pass true); destroying it, by whoever, takes it
/// off that list again.
/// Threads: UI thread only.
class ktPersistentAction : public ktAction {
public:
    explicit ktPersistentAction(bool addToPending);
    /// Leaves the manager's pending list and stops being its current
    /// persistent action.
    ~ktPersistentAction() override;

    /// A new action of the same class (not pending) with this action's
    /// start time and all its events; this action keeps going empty, with
    /// the manager's current time as its start time.
    ktAction* splitForRecording() override;
    /// Replays the events at their time stamps (scaled by the playback
    /// speed) while the manager plays; always true.
    bool perform() override;

    /// Applies one event, live or in replay.
    virtual void handleEvent(ktActionEvent* event) = 0;
    /// A new, empty action of the same class that is not pending.
    virtual ktPersistentAction* newInstance() = 0;

    /// Takes a live event (the action owns it): stamps it with the seconds
    /// since the first event of this part, keeps it, applies it and makes
    /// this the manager's current persistent action.
    void recordEvent(ktActionEvent* event);

protected:
    /// Seconds since the first event of the part being recorded (what the
    /// next recorded event's time stamp would be).
    double recordingSeconds() const { return eventClock_.elapsed(); }

private:
    ktOS::Stopwatch eventClock_;
};
