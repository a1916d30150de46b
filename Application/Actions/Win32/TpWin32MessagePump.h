#pragma once

#include "Application/Actions/ktMessagePump.h"

/// The pump of the UI thread's queue: dispatches every queued timer message
/// of the thread, then gives the queued messages of the layer palette's
/// window (palette interface, palette shown) or else of the hidden main
/// window that carries the layer pane (pane interface, pane shown) to their
/// dialog navigation. Messages of every other window stay queued. The
/// palette, the pane and the dialog navigation are reached through
/// `actionHooks()`; while they are absent only timers are handled.
///
/// Threads: UI thread only.
class TpWin32MessagePump : public ktMessagePump {
public:
    TpWin32MessagePump() = default;
    ~TpWin32MessagePump() override;
    void pump() override;
};
