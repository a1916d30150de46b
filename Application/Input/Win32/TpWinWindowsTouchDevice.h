#pragma once

#include "Application/Input/TouchContact.h"
#include "Application/Shell/Win32/TpWin32Window.h"

#include <set>
#include <vector>

struct TpPenEvent;

/// What the touch device asks of the canvas above it: the view's
/// conversion of screen pixels (false while there is no canvas view), the
/// view's pen-down and pen-up, and the canvas window's drag. An empty entry
/// declines or does nothing.
struct TpTouchPenHooks {
    bool (*screenToView)(float& x, float& y) = nullptr;
    void (*penDown)(const TpPenEvent& event) = nullptr;
    void (*penUp)(const TpPenEvent& event) = nullptr;
    void (*penDrag)(const TpPenEvent& event) = nullptr;
    /// The seconds of the device's stopwatch.
    double (*now)() = nullptr;
    /// Where gesture contacts go; empty: the touch input registry.
    void (*routeContact)(int source, const TouchContact& contact) = nullptr;
};

/// The process's hooks, filled by the program.
TpTouchPenHooks& touchPenHooks();

/// Fingers on the canvas window through its touch pointer messages. A lone
/// finger that moves 15 pixels (or lifts) before a second one touches draws
/// as a touch pen (pressure 1), its earlier reports replayed first; a second
/// finger while undecided makes every finger a gesture contact for the
/// touch input registry, and so does a finger that lands within 150 ms of
/// the last gesture finger lifting (the second tap of a double tap).
///
/// Ownership: made by the program; it is the canvas window's touch filter
/// while started. Threads: UI thread.
class TpWinWindowsTouchDevice : public IWin32TouchHandler {
public:
    static constexpr int kTouchPen = 0;
    static constexpr int kGesture = 1;
    static constexpr int kUndecided = 2;
    /// A gesture ends this long after its last finger lifted.
    static constexpr double kGestureLinger = 0.150;

    explicit TpWinWindowsTouchDevice(TpWin32Window* canvas);
    ~TpWinWindowsTouchDevice() override;

    /// True when the system reports a ready multi-touch digitizer: the
    /// registry gets a source and the device becomes the window's filter.
    bool start();
    void stop();
    /// Reads the window's touch through the given registry source.
    void attach(int sourceId);
    /// Takes touch pointer messages; pen and others go on.
    bool filter(UINT message, WPARAM wParam, LPARAM lParam) override;

    int mode() const { return mode_; }
    int sourceId() const { return sourceId_; }

private:
    void touchPen(const TouchContact& contact);
    void routeGesture(const TouchContact& contact);
    bool isSingleStroke(const TouchContact& contact) const;
    bool pendingHasDown() const;
    void expireGesture(double now);
    double now() const;

    TpWin32Window* canvas_;
    int sourceId_ = -1;
    std::vector<TouchContact> pending_;
    int mode_ = kUndecided;
    int primaryId_ = 0;
    std::set<int> gestureIds_;
    /// When the linger started; negative while it does not run.
    double lingerSince_ = -1.0;
};
