#pragma once

#include "Application/Shell/Win32/TpInputDevice.h"
#include "Application/Shell/Win32/TpWin32InputFactory.h"
#include "Application/Tools/TpPenEvent.h"

#include "Components/Platform/GDI/DibTypes.h"
#include "Components/Platform/Window/ScrollBars.h"
#include "Components/Platform/Window/Windows.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

/// A move of one of a window's own scroll bars: bar 0 horizontal, 1
/// vertical; action 1 line up, 2 line down, 3 page up, 4 page down, 5 thumb
/// position, 6 thumb track; position the fraction 0..1 of the way.
struct TpScrollRequest {
    int32_t bar = 0;
    int32_t action = 0;
    float position = 0.0f;
};

/// A filter that sees a window's pointer messages before its pointer
/// input (the touch device installs one). True when it took the message.
class IWin32TouchHandler {
public:
    virtual ~IWin32TouchHandler() = default;
    virtual bool filter(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

/// The base of every custom window of the program: the main frame and the
/// canvas view, the DIB-painted panels and the OpenGL previews, colour
/// wheels, swatches and brush previews. All share one window procedure,
/// which finds the object of a handle in a process-wide registry and turns
/// each message into a call of a virtual operation, or hands pen, mouse and
/// tablet traffic to the window's input objects.
///
/// Coordinates of pen events and of placement relative to the parent have
/// their origin at the bottom left, y growing upwards.
///
/// Ownership: made by subclasses, owned by whoever made it; the window it
/// wraps is destroyed through `onClose` or by its parent, and the object
/// must outlive it. Threads: UI thread; the registries are not locked.
class TpWin32Window {
public:
    TpWin32Window();
    /// Deletes the ink, mouse, Wintab and pointer inputs, in that order.
    /// The touch filter is not owned.
    virtual ~TpWin32Window();
    TpWin32Window(const TpWin32Window&) = delete;
    TpWin32Window& operator=(const TpWin32Window&) = delete;

    // Notifications; the base does nothing unless it says otherwise.
    virtual void onPenDown(const TpPenEvent& event);
    virtual void onDoubleClick(const TpPenEvent& event);
    virtual void onPenDrag(const TpPenEvent& event);
    virtual void onMouseEnter();
    virtual void onMouseLeave();
    virtual void onMouseHover();
    /// The pen's eraser end came into use (a tablet input's flip).
    virtual void onEraserActive();
    virtual void onMouseMove(const TpPenEvent& event);
    /// The pen's tip end came into use again.
    virtual void onEraserInactive();
    virtual void onPenUp(const TpPenEvent& event);
    /// False lets the default procedure set the class cursor.
    virtual bool onSetCursor();
    virtual void onAttached();
    virtual void onScroll(const TpScrollRequest& request);
    virtual void onMinimize();
    virtual void onMouseWheel(LPARAM lParam, WPARAM wParam);
    virtual void onRightButtonDown(LPARAM lParam, WPARAM wParam);
    /// Places the window in its parent's client area with a bottom-left
    /// origin; false without a parent.
    virtual bool setPlacement(int32_t x, int32_t y, int32_t width, int32_t height);
    /// The placement as `setPlacement` takes it; all 0 without a parent.
    virtual void getPlacement(int32_t& x, int32_t& y, int32_t& width, int32_t& height);
    /// Below 0.5 hides, above shows; 0.5 and values outside 0..1 do
    /// nothing.
    virtual void setVisibility(float value);
    /// 1 when visible, else 0.
    virtual float visibility();
    /// Destroys the window.
    virtual bool onClose();
    virtual void onCommand(int32_t id, int32_t code);
    virtual void onCreated();
    /// Passes WM_DESTROY to the default procedure.
    virtual void onDestroy();
    virtual void onDropFiles(WPARAM drop);
    /// Without a bar window (the window's own bar): `scrollFromBar`.
    virtual void onHScroll(int32_t code, int32_t position, LPARAM scrollBar);
    virtual void onInitMenu(HMENU menu);
    /// Passes WM_PAINT to the default procedure.
    virtual void onPaint();
    virtual void onParentSize(int32_t width, int32_t height);
    virtual void onSize(int32_t width, int32_t height);
    virtual void onVScroll(int32_t code, int32_t position, LPARAM scrollBar);
    virtual void onActivate(HWND other);
    virtual void onActivateApp();
    virtual void onDeactivateApp();
    virtual void onDeactivate(HWND other);
    virtual void onTimer(UINT_PTR id);
    virtual void onEnable(bool enabled);
    virtual void onAppMessage16();
    /// WM_APP+8 to WM_APP+14; the result is the message's.
    virtual LRESULT onAppMessage(UINT message, WPARAM wParam, LPARAM lParam);
    /// Milliseconds of the hover notification; 0 for none.
    virtual uint32_t hoverTime();
    virtual bool hasCapture();
    virtual void capture();
    virtual void releaseCapture();

    /// Registers a class of the common procedure unless the module has it.
    static bool registerWindowClass(const char16_t* className, HICON icon, HCURSOR cursor,
                                    HBRUSH background, UINT classStyle);
    /// Makes the window (the rectangle in the parent's client coordinates:
    /// left, top, right, bottom) and registers it; false when it has a
    /// window already or the window cannot be made. Messages of the making
    /// itself reach only the default procedure.
    bool create(const char16_t* className, HWND parent, HMENU menu, const RECT& rect, DWORD style,
                DWORD exStyle, const char16_t* title);
    /// Takes over a dialog item: its messages reach this object from now on
    /// (what it does not handle goes to the default procedure).
    void attachToDialogItem(HWND dialog, int32_t itemId);
    static TpWin32Window* windowFromHandle(HWND window);

    HWND getHwnd() const { return hwnd_; }
    int32_t controlId() const { return controlId_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    bool isMouseInside() const { return mouseInside_; }
    TpInputDevice& inkInput() const { return *ink_; }
    TpInputDevice& mouseManager() const { return *mouse_; }
    TpInputDevice& wintabInput() const { return *wintab_; }
    TpInputDevice& pointerInput() const { return *pointer_; }
    void setTouchHandler(IWin32TouchHandler* handler) { touchHandler_ = handler; }
    IWin32TouchHandler* touchHandler() const { return touchHandler_; }

    /// Iconic: restored; hidden: shown (maximised with WS_MAXIMIZE). False
    /// without a window.
    bool restoreAndShow();
    bool hide();
    /// Frameless over the nearest monitor (one pixel larger each way), and
    /// back to the style, menu and placement saved when it went on.
    bool setFullScreen(bool on);
    bool isFullScreen() const { return fullScreen_; }
    /// Moves a screen rectangle, keeping its size, into the work area of
    /// the monitor nearest to it.
    static void fitRectToWorkRect(RECT& rect);

    // The window's own scroll bars (bar 0 horizontal, 1 vertical).
    bool getScrollInfo(int32_t bar, SCROLLINFO& info);
    bool setScrollInfo(int32_t bar, const SCROLLINFO& info, bool redraw);
    bool setScrollRange(int32_t bar, int32_t min, int32_t max, bool redraw);
    /// Shows `visibleFraction` of a range at `position` (0..1).
    void setScrollView(bool vertical, float position, float visibleFraction);
    /// How far the bar is, 0..1.
    float scrollFraction(bool vertical);
    void hideScrollBar(bool vertical);
    /// Turns a bar's SB_ code into `onScroll`.
    void scrollFromBar(int32_t bar, int32_t code);

    // Menus built at run time (positions are indices).
    static HMENU menuInsertSubmenu(const char16_t* title, HMENU menu, UINT position);
    static bool menuInsertItem(HMENU menu, UINT position, UINT commandId, const char16_t* text);
    static bool menuInsertSeparator(HMENU menu, UINT position);
    static bool menuRemoveItem(HMENU menu, UINT commandId);
    /// Removes the item after the first one of that command (its
    /// separator).
    static bool menuRemoveItemAfter(HMENU menu, UINT commandId);

    /// Loads the accelerator table (language pack first) and lists it for
    /// this window; false when it is missing.
    bool addAccelerators(const char16_t* resourceName);
    /// (window, table) pairs in the order they were added; the keyboard
    /// router translates through them.
    static const std::vector<std::pair<HWND, HACCEL>>& acceleratorList();
    /// Removes every queued message of that number for this window.
    void drainMessages(UINT message);

    /// Arms leave (and hover) tracking and calls `onMouseEnter` once.
    void startMouseTracking();
    /// Rebuilds the pressure curve of each tablet input that is active
    /// (ink, Wintab, pointer), after the pressure preference changed.
    void refreshPressureCurves();
    /// On a Tablet PC, turns the press-and-hold gesture off for the window
    /// (on again with `remove`), and for its descendants with
    /// `alsoChildren`.
    static void setTabletPenServiceProperty(HWND window, bool remove, bool alsoChildren);
    /// The pixel format of the program's OpenGL windows; prints the failing
    /// step and answers false.
    static bool setGLPixelFormat(HDC dc);

    /// The common window procedure.
    static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    /// The module of the program, recorded by the first window made.
    static HINSTANCE module();

protected:
    HWND hwnd_ = nullptr;
    int32_t controlId_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool mouseInside_ = false;
    /// A hover ended the pointer's stay without a move since: the leave
    /// that the server still reports is the window's too (a pointer that
    /// rested, then left in one jump, would otherwise never leave).
    bool restedInside_ = false;

private:
    void unregister();

    std::unique_ptr<TpInputDevice> ink_;
    std::unique_ptr<TpInputDevice> mouse_;
    std::unique_ptr<TpInputDevice> wintab_;
    std::unique_ptr<TpInputDevice> pointer_;
    IWin32TouchHandler* touchHandler_ = nullptr;
    bool fullScreen_ = false;
    DWORD savedStyle_ = 0;
    HMENU savedMenu_ = nullptr;
    WINDOWPLACEMENT savedPlacement_;
};
