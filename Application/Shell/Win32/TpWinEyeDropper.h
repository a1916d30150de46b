#pragma once

#include "Application/Tools/TpEyeDropper.h"

#include <functional>

class TpWin32Window;

/// The screen colour picker of this platform: an invisible top-most window
/// over the whole virtual screen shows the eye-dropper cursor and holds the
/// mouse while a loop of its own follows the mouse or pen across every
/// monitor, reads the screen pixel under it, previews each new colour and
/// ends on the release of a button or the pen (or the loss of the capture)
/// with the colour there; in Alt mode the release of Alt ends it keeping
/// the last colour. Paint and cursor messages of every window are
/// dispatched meanwhile; other input is dropped.
///
/// The canvas view lends its window (its tablet inputs are suspended during
/// the pick and its pen messages dropped afterwards) through
/// `setCanvasWindow`.
///
/// Ownership: the tool layer owns its picker (`createEyeDropper`).
/// Threads: UI thread.
class TpWinEyeDropper : public TpEyeDropper {
public:
    TpWinEyeDropper() = default;
    ~TpWinEyeDropper() override;

    bool pick(ktColor& out, float x, float y) override;

    /// The window class of the overlay.
    static const char16_t* overlayClass();
    /// Where the canvas view is found (null: none).
    static void setCanvasWindow(TpWin32Window* (*current)());
    /// The input layer's display scale factors (not positive: 1).
    static void setDisplayScale(float horizontal, float vertical);
    /// Called whenever the loop finds no message waiting, before it waits
    /// (tests deliver their input there); empty removes it.
    static void setIdleHook(std::function<void()> hook);
};

/// A new picker of this platform, owned by the caller.
TpEyeDropper* createEyeDropper();
