#pragma once

#include "Components/Platform/Base/Base.h"

#include <memory>

class TpWin32Window;

/// The four input objects every `TpWin32Window` owns, as the window uses
/// them: the Tablet PC ink input, the mouse input, the Wintab input and the
/// pointer-message input. The window procedure hands each its messages;
/// they call the window's pen operations with `TpPenEvent` records.
///
/// The objects come from a creation table that the input subsystem fills
/// at start-up (`setFactory`). Until it does, the tablet inputs are the
/// inactive bases below (they start nothing and take no message) and the
/// mouse input is `TpWin32MouseInput`, which turns mouse messages into pen
/// events.
///
/// Ownership: the window owns its four objects and deletes them in the
/// order ink, mouse, Wintab, pointer.
/// Threads: UI thread.
class TpWin32InputDevice {
public:
    explicit TpWin32InputDevice(TpWin32Window& window) : window_(window) {}
    virtual ~TpWin32InputDevice();
    TpWin32InputDevice(const TpWin32InputDevice&) = delete;
    TpWin32InputDevice& operator=(const TpWin32InputDevice&) = delete;

    /// The source is started (a context open, a collector enabled).
    virtual bool isActive() const { return false; }
    /// The source reported a pen-down and no pen-up yet.
    virtual bool isPenDown() const { return false; }
    /// Starts the source for the window; false when it cannot.
    virtual bool start() { return false; }
    virtual void stop() {}
    /// Holds the source while another part of the program has the pointer
    /// (the eye dropper), and lets it go again.
    virtual void suspend() {}
    virtual void resume() {}
    /// Rebuilds the pressure mapping from the pressure preference.
    virtual void rebuildPressureMapping() {}

    TpWin32Window& window() const { return window_; }

private:
    TpWin32Window& window_;
};

/// The Tablet PC ink input: the messages its collector posts.
class TpWin32InkInput : public TpWin32InputDevice {
public:
    using TpWin32InputDevice::TpWin32InputDevice;
    virtual void strokeStart() {}
    virtual void packet(LPARAM packet, WORD count, WORD size) {
        (void)packet, (void)count, (void)size;
    }
    virtual void eraserInUse() {}
    virtual void inAirPosition() {}
    virtual void tipInUse() {}
    virtual void strokeEnd(LPARAM packet) { (void)packet; }
};

/// The Wintab input: packets of its context.
class TpWin32WintabInput : public TpWin32InputDevice {
public:
    using TpWin32InputDevice::TpWin32InputDevice;
    virtual void packet(WPARAM serial, LPARAM context) { (void)serial, (void)context; }
    /// The mouse came back into the window: the queue is flushed and the
    /// context brought to the top.
    virtual void mouseReentered() {}
};

/// The pointer-message input.
class TpWin32PointerInput : public TpWin32InputDevice {
public:
    using TpWin32InputDevice::TpWin32InputDevice;
    /// True when the message was handled.
    virtual bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
        (void)message, (void)wParam, (void)lParam;
        return false;
    }
};

/// The mouse input: left-button presses, moves and releases become pen
/// events of the window (x from the left, y up from the bottom of the
/// client area, pressure 1 with the left button down, else 0, modifiers
/// bit 0 Shift and bit 1 Ctrl, device 1, scale 1). A move with the button
/// down is a drag, without it a hover move; the first move inside the
/// window arms hover tracking (`startMouseTracking`). While a tablet input
/// is active the pen's own events rule: a press only takes the capture and
/// moves of an emulated mouse are ignored.
class TpWin32MouseInput : public TpWin32InputDevice {
public:
    using TpWin32InputDevice::TpWin32InputDevice;
    bool isPenDown() const override { return down_; }
    virtual void move(LPARAM lParam, WPARAM wParam);
    virtual void buttonDown(LPARAM lParam, WPARAM wParam);
    virtual void buttonUp(LPARAM lParam, WPARAM wParam);

private:
    bool tabletRules() const;
    bool down_ = false;
};

/// The creation table of the input objects.
struct TpWin32InputFactory {
    std::unique_ptr<TpWin32InkInput> (*ink)(TpWin32Window& window) = nullptr;
    std::unique_ptr<TpWin32MouseInput> (*mouse)(TpWin32Window& window) = nullptr;
    std::unique_ptr<TpWin32WintabInput> (*wintab)(TpWin32Window& window) = nullptr;
    std::unique_ptr<TpWin32PointerInput> (*pointer)(TpWin32Window& window) = nullptr;

    /// Fills the table (entries left null keep the stand-ins); windows made
    /// afterwards use it.
    static void set(const TpWin32InputFactory& factory);
    static const TpWin32InputFactory& current();
};
