#pragma once

#include "Application/Shell/Win32/TpInputDevice.h"
#include "Application/Tools/TpPenEvent.h"

#include "Components/Base/OS/ktTimer.h"
#include "Components/Base/Utility/ktRTBSignal.h"

#include <cstdint>
#include <vector>

/// A mouse event held back by the mouse manager: its kind and the event.
struct QueuedMouseEvent {
    enum Kind : int32_t { Up = 0, Down = 1, Drag = 2 };
    int32_t kind = Up;
    TpPenEvent event;
};

/// The mouse input of a window: WM_MOUSEMOVE, WM_LBUTTONDOWN and
/// WM_LBUTTONUP become pen events of the window (device 1, pressure 1 with
/// the left button held, else 0; y up from the bottom of the client area),
/// and moves arm the window's leave and hover tracking on the first move
/// inside it.
///
/// Windows turns a tablet pen's contact into mouse messages as well; the
/// manager keeps the two apart while the window's Wintab or ink input is
/// active: a left press is held back for 20 ms (with what follows it) and
/// dropped when the tablet reports its own pen-down meanwhile, else
/// replayed in full; after each tablet pen-up mouse messages are ignored
/// for 50 ms; and while a tablet pen is down the mouse is ignored.
///
/// Ownership: owned by its window (the handler is always null). Both timers
/// stop when it goes. Threads: UI thread; the timers are thread timers of
/// the message loop.
class TpMouseMgr : public TpInputDevice {
public:
    static constexpr uint32_t kDeferMs = 20;
    static constexpr uint32_t kSuppressMs = 50;

    explicit TpMouseMgr(TpWin32Window& window);
    ~TpMouseMgr() override;

    void mouseMove(LPARAM lParam, WPARAM wParam) override;
    void leftButtonDown(LPARAM lParam, WPARAM wParam) override;
    void leftButtonUp(LPARAM lParam, WPARAM wParam) override;
    void cancelDeferred() override;
    void suppressMouse() override;

    bool isDeferring() const { return deferring_; }
    bool isSuppressed() const { return suppressed_; }
    const std::vector<QueuedMouseEvent>& queue() const { return queue_; }

    /// The pen event of a mouse message: x the signed low word of lParam,
    /// y the client height less the signed high word.
    TpPenEvent makeMouseEvent(LPARAM lParam, float pressure) const;

    /// Tracking list of the two timer connections.
    ktRTB::Signal connections;

private:
    void replayDeferred();
    void endSuppression();
    bool tabletActive() const;
    bool tabletPenDown() const;

    ktTimer suppressTimer_;
    bool suppressed_ = false;
    bool deferring_ = false;
    std::vector<QueuedMouseEvent> queue_;
    ktTimer deferTimer_;
};
