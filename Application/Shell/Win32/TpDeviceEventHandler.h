#pragma once

#include "Application/Tools/TpPenEvent.h"

#include "Components/Platform/Base/Base.h"

/// The receiver of a tablet input's events when the window that takes
/// tablet input is not a `TpWin32Window` (the UI toolkit's windows): the
/// input object calls these instead of the window's pen operations. The
/// pen operations do nothing here; a receiver takes no Wintab packets and
/// has no active Wintab input unless it says so.
///
/// Ownership: not owned by the inputs that call it; it outlives them.
/// Threads: UI thread.
class TpDeviceEventHandler {
public:
    virtual ~TpDeviceEventHandler();
    /// The receiver's window.
    virtual HWND windowHandle() const = 0;
    virtual void onPenDown(const TpPenEvent& event);
    virtual void onPenDrag(const TpPenEvent& event);
    virtual void onPenUp(const TpPenEvent& event);
    /// The pen's eraser end came into use, and its tip end again.
    virtual void onPenFlipped();
    virtual void onPenUnflipped();
    /// Whether Wintab packets are taken now.
    virtual bool acceptsTabletPackets();
    /// Whether the receiver's Wintab input is active.
    virtual bool isWintabActive();
};
