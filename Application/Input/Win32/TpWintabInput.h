#pragma once

#include "Application/Input/Win32/ktWintabDevice.h"
#include "Application/Shell/Win32/TpInputDevice.h"

/// The tablet input of a window through the tablet library: one context
/// opened for the window, whose WT_PACKET messages become pen events
/// (device 2, pressure through the Wintab pressure curve, the packet's
/// sub-pixel part kept) and a pen-down, drag or pen-up by the packet's
/// left-equivalent button. The eraser end flips the input while it is in
/// use. Packets that arrive while the pointer is outside the window (or
/// while the handler takes none) are flushed and left to the default
/// procedure.
///
/// Ownership: owned by its window (or made for a handler, which outlives
/// it); its context closes with it. Threads: UI thread.
class TpWintabInput : public TpInputDevice {
public:
    explicit TpWintabInput(TpWin32Window& window);
    explicit TpWintabInput(TpDeviceEventHandler* handler);
    ~TpWintabInput() override;

    /// Initializes the device and opens a context for the window; on
    /// success the input is active and its pressure curve built.
    bool start() override;
    /// Closes the contexts; the input is inactive.
    void stop() override;
    /// The context stops and resumes sending packets.
    void suspend() override;
    void resume() override;
    void rebuildPressureCurve() override;
    /// Drops the pending packets that hold a pressed button.
    void discardPendingInput() override;
    void wintabPacket(WPARAM serial, LPARAM context) override;
    void mouseReentered() override;

    /// The WT_PACKET handler of the window.
    void onPacket(WPARAM wParam, LPARAM lParam);
    /// The pointer came back into the window: the context's queue is
    /// flushed and the context brought to the top.
    void onPointerEnter();
    /// When active, the device's `discardPressedPackets`; else false.
    bool discardPressedPackets();

    ktWintabDevice& device() { return device_; }
    HCTX context() const { return context_; }

private:
    ktWintabDevice device_;
    HCTX context_ = nullptr;
};
