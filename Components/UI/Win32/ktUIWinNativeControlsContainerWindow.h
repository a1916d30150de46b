#pragma once

#include "Components/Platform/GDI/Gdi.h"

namespace ktUI {

class WinWindow;

/// The borderless popup laid exactly over a panel that holds the panel's
/// native controls (edit boxes, web pages): a panel draws itself into a
/// buffer and is often layered, so it cannot host child windows itself.
/// The popup is filled with a green colour key that is transparent on the
/// screen, so only its controls show. Notifications of its controls
/// (WM_COMMAND, WM_CTLCOLOR*) are reflected back to them with 0x2000 added.
///
/// The panel makes it on first need and moves, shows, hides and destroys it
/// together with itself. The object deletes itself after its window's last
/// message.
/// Threads: the UI thread.
class WinNativeControlsContainerWindow {
public:
    /// Makes the window over the owner panel's window.
    explicit WinNativeControlsContainerWindow(WinWindow* owner);
    ~WinNativeControlsContainerWindow();
    WinNativeControlsContainerWindow(const WinNativeControlsContainerWindow&) = delete;
    WinNativeControlsContainerWindow& operator=(const WinNativeControlsContainerWindow&) = delete;

    /// The colour every container is filled with: RGB(0, 255, 0).
    static COLORREF keyColor();
    /// The object of a container window, or null.
    static WinNativeControlsContainerWindow* fromHandle(HWND window);

    HWND hwnd() const { return hwnd_; }
    WinWindow* owner() const { return owner_; }
    /// Places the container over the owner's window again.
    void followOwner();
    /// Invalidates and repaints every descendant window.
    void redrawChildren();
    /// The owner goes first: its window is not told of this one's end.
    void detachOwner() { owner_ = nullptr; }

private:
    static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT processMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

    WinWindow* owner_;
    HWND hwnd_ = nullptr;
    HBRUSH brush_ = nullptr;
};

} // namespace ktUI
