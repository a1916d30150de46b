#pragma once

/// Lets the few messages through that must be handled while playback waits
/// (timers, the layer dialogs), leaving all other input queued.
///
/// Threads: UI thread only.
class ktMessagePump {
public:
    virtual ~ktMessagePump();
    /// Handles what is queued now and returns without waiting.
    virtual void pump() = 0;

    /// The pump in use: the one installed, else the process's own
    /// `TpWin32MessagePump` (built on first use, destroyed at exit).
    static ktMessagePump& instance();
    /// Makes `pump` (not owned; null restores the process's own) the pump
    /// in use. Tests install a pump that moves their clock.
    static void install(ktMessagePump* pump);

protected:
    ktMessagePump() = default;
};
