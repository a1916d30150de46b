#pragma once

#include "Components/Base/OS/ktOSStopwatch.h"
#include "Components/Base/Utility/ktDynArray.h"

#include <cstdint>

class ktAction;
class ktPersistentAction;
struct ktPlaybackResult;

/// The one performer of actions: every recordable user command passes
/// through `perform`, which executes it and, while recording, keeps it with
/// its start time in the recording. It tracks the persistent actions that
/// tools have open (pending) and the one that received the latest event
/// (current), so that what a persistent action recorded so far lands in the
/// recording before any later action. It plays a recording back at its
/// recorded timing, scaled by a speed.
///
/// Recording and playing are independent flags. Playback waits by pumping
/// the process's message pump (timer and layer dialog messages only).
///
/// Ownership: the manager owns the recorded actions; pending actions belong
/// to their tools until handed to `perform`.
/// Threads: UI thread only; nothing is locked.
class ktActionManager {
public:
    /// The manager, built on first use (nothing recorded, speed 1) and
    /// destroyed at exit, which deletes the recording.
    static ktActionManager& instance();
    /// The manager when it exists, else null (before the first use and
    /// after its destruction at exit).
    static ktActionManager* existing();

    ktActionManager(const ktActionManager&) = delete;
    ktActionManager& operator=(const ktActionManager&) = delete;

    /// Executes (when execute is true) and records or deletes the action; a
    /// pending persistent action is closed instead: recorded when it is
    /// current and recording runs with its start time >= 0, else deleted,
    /// never executed. A null action does nothing. The action's own result
    /// is not looked at.
    void perform(ktAction* action, bool execute);

    void addPending(ktPersistentAction* action);
    /// Takes the action off the pending list and, when it is the current
    /// persistent action, makes none current. Nothing when it is neither.
    void forget(ktPersistentAction* action);
    bool isPending(const ktPersistentAction* action) const;
    int32_t pendingCount() const { return pending_.size(); }

    /// Seconds on the recording clock while recording, else -1.
    float currentTime() const;

    /// Makes the action current, first closing the part that the previous
    /// current action recorded so far; its start time becomes the current
    /// time. Nothing when it is current already.
    void setCurrentPersistentAction(ktPersistentAction* action);
    ktPersistentAction* currentPersistentAction() const { return current_; }
    /// Hands what the current persistent action recorded so far to the
    /// recording (or deletes it when not recording); the action stays
    /// current.
    void finishPersistentAction();

    /// Restarts the clock at 0, clears the recording and records; the part
    /// that a current persistent action recorded before is discarded.
    void startRecording();
    /// Ends recording, keeping the duration and the part that a current
    /// persistent action recorded so far.
    void stopRecording();
    /// Deletes every recorded action.
    void clearRecording();
    /// The loaded actions (taken, in order; the list is emptied) replace the
    /// recording, with the duration; recording stops.
    void replaceRecording(ktDynArrayOf<ktAction*>& actions, float duration);

    bool isRecording() const { return recording_; }
    bool isPlaying() const { return playing_; }
    /// Playback ends after the action under way (a persistent action's
    /// replay after the event under way) unless holdPlayback is set.
    void stopPlaying() { playing_ = false; }
    /// Set while a played-back gesture must finish even when stopped.
    bool holdPlayback() const { return holdPlayback_; }
    void setHoldPlayback(bool hold) { holdPlayback_ = hold; }

    /// Values <= 0 become 0.1.
    void setSpeed(float speed);
    float speed() const { return speed_; }

    const ktDynArrayOf<ktAction*>& recordedActions() const { return recorded_; }
    bool hasRecording() const { return !recorded_.empty(); }
    float duration() const { return duration_; }
    void setDuration(float seconds) { duration_ = seconds; }

    /// Plays the recording once, starting each action when the playback
    /// position (recorded seconds, advancing at speed times real time)
    /// reaches its start time; the position never runs past the next
    /// action's start time, so a slow action delays the ones after it.
    /// Adds each failed action to the result's failures; true when the
    /// result holds no failure. The strokes' random draws and the paint
    /// dither restart first, so a recording paints the same every time.
    bool play(ktPlaybackResult& result);

private:
    ktActionManager();
    ~ktActionManager();

    /// Advances the playback position by the clock time since the last
    /// update, scaled by the speed and held at the limit.
    void updatePlaybackClock();
    /// Records the action when recording runs and its start time is >= 0;
    /// else deletes it.
    void recordOrDelete(ktAction* action);

    ktOS::Stopwatch clock_;
    bool recording_ = false;
    bool playing_ = false;
    bool holdPlayback_ = false;
    ktDynArrayOf<ktAction*> recorded_;
    ktDynArrayOf<ktPersistentAction*> pending_;
    ktPersistentAction* current_ = nullptr;
    float speed_ = 1.0f;
    float duration_ = 0.0f;
    float position_ = 0.0f;
    float previous_ = 0.0f;
    float limit_ = 0.0f;
};
