#pragma once

#include "Application/Shell/Win32/TpWin32Window.h"

#include <memory>

class ktDrawDib;

/// A child panel that owns an off-screen 32-bit DIB of its client size and
/// paints by blitting it; subclasses draw into the DIB (`dib`).
///
/// The DIB is made in `onCreated` from the client size then (none when
/// the client area is empty) and is not resized afterwards; it is deleted in the destructor before the window.
/// Ownership: the dialog or panel that made the window owns the object.
/// Threads: UI thread.
class TpWin32DibWindow : public TpWin32Window {
public:
    TpWin32DibWindow();
    ~TpWin32DibWindow() override;

    void onCreated() override;
    void onPaint() override;

    /// The window's DIB, or null before `onCreated` (or when it could not
    /// be made).
    ktDrawDib* dib() const { return dib_.get(); }

    /// The window class of these panels.
    static const char16_t* className();

protected:
    std::unique_ptr<ktDrawDib> dib_;
};

/// A new panel at (x, y) of the given size in `parent` (client
/// coordinates), visible and bordered. The class is registered on first
/// use. The object is returned, owned by the caller, even when the window
/// could not be made (then its handle is null).
TpWin32DibWindow* createDibWindow(int32_t x, int32_t y, int32_t width, int32_t height,
                                  HWND parent);
