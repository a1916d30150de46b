#pragma once

#include "Application/Tools/TpPenEvent.h"

#include "Components/Platform/Base/Base.h"

class TpDeviceEventHandler;
class TpWin32Window;

/// The base of the four input objects every `TpWin32Window` owns: the ink
/// input, the mouse manager, the Wintab input and the pointer input. Each
/// turns what its source reports into `TpPenEvent` samples (x from the
/// left, y up from the bottom of the client area) and calls the pen
/// operations of its window, or of its handler when it was made for a
/// receiver that is not a `TpWin32Window`.
///
/// The shared window procedure hands every input message to one of the
/// four through the operations below; each object takes the messages of
/// its own source and the base ignores the rest, so a window whose source
/// is missing simply gets nothing from it. The objects themselves come
/// from the input subsystem through the window's creation table
/// (`TpWin32InputFactory`); until it is filled every one is this inactive
/// base.
///
/// State: `active` while the source is started, `penDown` from a pen-down
/// to its pen-up (for the mouse manager: the left button is down through
/// it), `flipped` while the pen's eraser end is in use.
///
/// Ownership: owned by its window, which deletes it before the window
/// goes. Threads: UI thread.
class TpInputDevice {
public:
    /// An input of the window; its notifications go to the window.
    explicit TpInputDevice(TpWin32Window* window);
    /// An input of a receiver of another kind; its notifications go there.
    explicit TpInputDevice(TpDeviceEventHandler* handler);
    virtual ~TpInputDevice();
    TpInputDevice(const TpInputDevice&) = delete;
    TpInputDevice& operator=(const TpInputDevice&) = delete;

    TpDeviceEventHandler* handler() const { return handler_; }
    TpWin32Window* window() const { return window_; }
    bool isActive() const { return active_; }
    bool isPenDown() const { return penDown_; }
    bool isFlipped() const { return flipped_; }

    /// The source reports a pen-down: penDown is set. With a handler, its
    /// `onPenDown`; otherwise the window's mouse manager drops what it
    /// holds back (and is no longer down), then the window's `onPenDown`.
    void notifyPenDown(const TpPenEvent& event);
    /// The source reports a pen-up: penDown is cleared and the display is
    /// kept awake (pen work is activity the system does not see). With a
    /// handler, its `onPenUp`; otherwise the window's mouse manager ignores
    /// the mouse for a while, then the window's `onPenUp`.
    void notifyPenUp(const TpPenEvent& event);
    /// The eraser end came into use (on) or the tip end again (off):
    /// nothing when that is the state already; else the handler's
    /// `onPenFlipped` / `onPenUnflipped`, or the window's `onEraserActive`
    /// / `onEraserInactive`.
    void setFlipped(bool on);

    // The source's life. The base starts nothing.
    virtual bool start();
    virtual void stop();
    /// Held while another part of the program has the pointer (the eye
    /// dropper), and let go again.
    virtual void suspend();
    virtual void resume();
    /// The pressure curve is built again from the pressure preference.
    virtual void rebuildPressureCurve();
    /// Queued input of the source is dropped.
    virtual void discardPendingInput();

    // Mouse messages (the mouse manager): lParam and wParam as sent.
    virtual void mouseMove(LPARAM lParam, WPARAM wParam);
    virtual void leftButtonDown(LPARAM lParam, WPARAM wParam);
    virtual void leftButtonUp(LPARAM lParam, WPARAM wParam);
    /// A tablet pen-down came: the held-back mouse events are dropped.
    virtual void cancelDeferred();
    /// A tablet pen-up came: mouse messages are ignored for a while.
    virtual void suppressMouse();

    // Wintab messages: a packet of a context, the mouse back in the window.
    virtual void wintabPacket(WPARAM serial, LPARAM context);
    virtual void mouseReentered();

    // The ink collector's messages.
    virtual void inkStrokeStart();
    virtual void inkPacket(LPARAM packet, WORD count, WORD size);
    virtual void inkEraserInUse();
    virtual void inkInAirPosition();
    virtual void inkTipInUse();
    virtual void inkStrokeEnd(LPARAM packet);

    /// A pointer message; true when it was taken (false sends it on to
    /// the default procedure).
    virtual bool onPointerMessage(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    /// The window whose client area the source's points are measured in:
    /// the handler's, else the window's (null without either).
    HWND windowHandle() const;
    /// That client area's height, which turns y downward into y upward.
    int32_t clientHeight() const;

    TpDeviceEventHandler* handler_ = nullptr;
    TpWin32Window* window_ = nullptr;
    bool active_ = false;
    bool penDown_ = false;
    bool flipped_ = false;
};
