#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Platform/Base/Base.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/UI/Win32/ktUIWinDibDrawImpl.h"
#include "Components/UI/ktUIRectangle.h"

#include <memory>

namespace ktUI {

class Color;
class MouseEvent;
class WinNativeControlsContainerWindow;
class Window;

/// The native window of a toolkit panel: a popup owned by the host window
/// whose messages become toolkit events and calls. The object lives in the
/// window's GWLP_USERDATA; notifications of child controls (WM_COMMAND,
/// WM_NOTIFY, WM_CTLCOLOR*, owner drawing) are reflected back to the
/// control with 0x2000 added to the message. Panels react to the left
/// button and the wheel; keys go to native child controls, and Alt, F10
/// and the scroll messages are swallowed.
///
/// Contents are drawn by the toolkit into the DIB of the drawing
/// implementation: only the rectangles invalidated since the last paint are
/// cleared and redrawn, over the panel's background shape (a rounded
/// rectangle of the style's radii, outlined in 0xA8A8A8).
///
/// With deleteOnFinalMessage the object deletes itself after WM_NCDESTROY.
/// Threads: the UI thread.
class WinWindow {
public:
    WinWindow(Window* window, bool deleteOnFinalMessage);
    virtual ~WinWindow();
    WinWindow(const WinWindow&) = delete;
    WinWindow& operator=(const WinWindow&) = delete;

    /// The registered window class of every WinWindow.
    static const char16_t* windowClassName();
    /// The object of a window made by this class, or null.
    static WinWindow* fromHandle(HWND window);

    HWND hwnd() const { return hwnd_; }
    Window* window() const { return window_; }
    /// Forgets the toolkit window (its end comes first).
    void detachWindow() { window_ = nullptr; }
    IWinDrawImpl* draw() const { return draw_.get(); }
    HWND toolTips() const { return toolTips_; }
    const ktDynArrayOf<Rectangle>& dirtyRects() const { return dirtyRects_; }
    bool needsRedraw() const { return needsRedraw_; }
    /// The next frame repaints the whole window (dirtyRects() is then empty).
    bool wholeDirty() const { return wholeDirty_; }

    /// The host moved: nothing (answers false); panels follow through the
    /// toolkit's docking.
    virtual bool hostMoved(HWND host, int x, int y, bool sized);

    /// Buffer size and alpha from the window and its style, then tooltips.
    void prepareDrawing();
    /// Records the window-local rectangle for the next paint; an empty one
    /// repaints everything and forgets the others.
    void invalidate(bool erase, const Rectangle& rectangle);
    /// Shows or hides the window (and its controls window).
    void setShown(bool show);
    /// The popup that holds the panel's native controls, made on first
    /// use over the window; null without a window.
    HWND controlsWindow();
    /// The controls popup if it exists (without making it).
    WinNativeControlsContainerWindow* controlsContainer() const { return controls_; }
    /// The controls popup went (with its window).
    void forgetControls(WinNativeControlsContainerWindow* controls) {
        if (controls_ == controls)
            controls_ = nullptr;
    }
    /// Runs the message loop until `endModalLoop` (its result) or WM_QUIT
    /// (-1, the quit posted again for the outer loop).
    int runModalLoop();
    void endModalLoop(int result);

    virtual void destroyToolTips();
    virtual void updateToolTips();
    /// The panel's background colour: its root layout's representation
    /// colour, or null.
    Color* backgroundColor() const;

protected:
    virtual LRESULT processMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual void onFinalMessage();

    virtual LRESULT onCreate();
    virtual void onDestroy();
    virtual void onPaint(HDC printDC);
    virtual void onMouseMove(WPARAM wParam, LPARAM lParam);
    virtual void onLeftButton(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void onMouseWheel(WPARAM wParam, LPARAM lParam);
    virtual void onMouseLeave();
    virtual void onActivate(WPARAM wParam);

    virtual void drawFrameShape(HDC dc, const RECT& rect, int kind, int topLeft, int bottomLeft,
                                int topRight, int bottomRight);
    virtual int present(HDC dc, const RECT& rect);
    virtual void drawCustomBackground(HDC dc, const RECT& rect);
    virtual void drawFrame(HDC dc, int kind);
    virtual void prepareFrame();

    /// Records made with the client point: local (y up from the bottom of
    /// the window's frame), window (the point) and screen (y up).
    MouseEvent mouseEvent(WPARAM wParam, LPARAM lParam, int button, int clickCount) const;

    HWND hwnd_ = nullptr;
    Window* window_;
    std::unique_ptr<IWinDrawImpl> draw_;
    HWND toolTips_ = nullptr;
    WinNativeControlsContainerWindow* controls_ = nullptr;
    ktDynArrayOf<Rectangle> dirtyRects_;
    bool deleteOnFinalMessage_;
    bool trackingLeave_ = false;
    bool needsRedraw_ = true;
    bool wholeDirty_ = true;
    bool printing_ = false;
    bool modalDone_ = false;
    int modalResult_ = -1;

private:
    static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    friend class WinWindowAccess;
};

} // namespace ktUI
