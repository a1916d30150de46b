#pragma once

/// Fingers on a pen tablet's touch surface, read through the vendor's
/// multi-touch library when it is installed. That library does not exist
/// on this system, so the device never starts and there is no pad touch.
/// Threads: UI thread.
class TpWinWacomTouchDevice {
public:
    /// False: the vendor library cannot be loaded.
    bool start();
    void stop() {}
    /// The whole device is read.
    bool hitRectangle() const { return false; }

    /// A finger on an opaque pad, at fractions of its surface, in the
    /// canvas view's pixels (y from the bottom edge).
    static void padToView(float fx, float fy, int viewWidth, int viewHeight, float& x, float& y);
};
