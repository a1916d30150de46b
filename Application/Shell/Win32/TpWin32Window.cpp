/*
 * Turns the Win32 messages of the program's custom windows into calls on C++ objects. `create` and
 * `attachToDialogItem` enter a handle in a process-wide map, and `windowProc` looks the object up
 * there on each message; messages for a handle not in the map go to the default procedure. The
 * object found receives either a virtual notification, which subclasses override, or a call on one
 * of its four input devices. WM_NCDESTROY removes the map entry and the window's accelerator
 * tables, while the object itself lives on until its owner deletes it. Placement, scroll bar,
 * menu, full-screen and tablet helpers work on the same handle.
 */
#include "Application/Shell/Win32/TpWin32Window.h"

#include "Application/Shell/Win32/TpWin32MessageRouting.h"
#include "Application/Shell/Win32/TpWinHotkeyHandler.h"

#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Base/OS/ktOSVersion.h"
#include "Components/Base/OS/ktTimer.h"
#include "Components/PaintCore/Pixel/PixelArithmetic.h"
#include "Components/Platform/GL/Wgl.h"
#include "Components/Platform/Window/Accelerators.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Monitors.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace {

// The registry: window handle to object, filled by `create` and
// `attachToDialogItem`, emptied entry by entry at WM_NCDESTROY.
std::map<HWND, TpWin32Window*>& windowRegistry() {
    // Allocated once and not deleted, so the map stays usable for windows and objects that go away
    // while static objects are being destroyed at exit.
    static auto* r = new std::map<HWND, TpWin32Window*>;
    return *r;
}

// The accelerator tables with the window each was loaded for. `addAccelerators` appends, and
// WM_NCDESTROY removes a window's pairs and destroys their tables. Not deleted at exit, like the
// registry.
std::vector<std::pair<HWND, HACCEL>>& accelerators() {
    static auto* a = new std::vector<std::pair<HWND, HACCEL>>;
    return *a;
}

// Recorded by the constructor or by `registerWindowClass`, whichever runs first, because classes
// may be registered before an object exists. Until then `module()` answers null.
HINSTANCE gModule = nullptr;
bool gModuleRecorded = false;

// The window property in which the Tablet PC pen service looks for a window's gesture flags.
// `setTabletPenServiceProperty` stores the value 1, the bit that turns press-and-hold off.
const char16_t kPenServiceProperty[] = u"MicrosoftTabletPenServiceProperty";

// Client height of the parent, used to flip between top-left and bottom-left origins. It answers
// -1 when there is no parent, so that a parent with a client height of 0 still counts as one.
int parentClientHeight(HWND window) {
    HWND parent = GetParent(window);
    RECT r;
    if (!parent || !GetClientRect(parent, &r))
        return -1;
    return r.bottom - r.top;
}

} // namespace

TpWin32Window::TpWin32Window() {
    if (!gModuleRecorded) {
        gModule = GetModuleHandleW(nullptr);
        gModuleRecorded = true;
    }
    const TpWin32InputFactory& factory = TpWin32InputFactory::current();
    // A missing maker, or one that answers null, is replaced by a plain `TpInputDevice`. The four
    // pointers are therefore set from here until the destructor, and `windowProc` calls through
    // them without a null test. The makers run inside the base constructor, so a virtual call they
    // make on the window reaches the base version, not the subclass's.
    auto make = [this](TpWin32InputFactory::Maker maker) {
        std::unique_ptr<TpInputDevice> device = maker ? maker(*this) : nullptr;
        return device ? std::move(device) : std::make_unique<TpInputDevice>(this);
    };
    ink_ = make(factory.ink);
    mouse_ = make(factory.mouse);
    wintab_ = make(factory.wintab);
    pointer_ = make(factory.pointer);
    connectAltHoldTimer();
    TpWinHotkeyHandler::install();
}

TpWin32Window::~TpWin32Window() {
    // A window still registered (its owner deletes the object first) can
    // no longer reach it.
    unregister();
    // Reset by hand because members would otherwise be destroyed in the reverse of their
    // declaration order, pointer input first.
    ink_.reset();
    mouse_.reset();
    wintab_.reset();
    pointer_.reset();
}

void TpWin32Window::unregister() {
    if (!hwnd_)
        return;
    // The object is compared as well as the handle: Windows reuses handle values, and an entry now
    // belonging to another object must stay.
    auto it = windowRegistry().find(hwnd_);
    if (it != windowRegistry().end() && it->second == this)
        windowRegistry().erase(it);
}

HINSTANCE TpWin32Window::module() {
    return gModule;
}

// Notifications.

void TpWin32Window::onPenDown(const TpPenEvent&) {}
void TpWin32Window::onDoubleClick(const TpPenEvent&) {}
void TpWin32Window::onPenDrag(const TpPenEvent&) {}
void TpWin32Window::onMouseEnter() {}
void TpWin32Window::onMouseLeave() {}
void TpWin32Window::onMouseHover() {}
void TpWin32Window::onEraserActive() {}
void TpWin32Window::onMouseMove(const TpPenEvent&) {}
void TpWin32Window::onEraserInactive() {}
void TpWin32Window::onPenUp(const TpPenEvent&) {}
bool TpWin32Window::onSetCursor() {
    return false;
}
void TpWin32Window::onAttached() {}
void TpWin32Window::onScroll(const TpScrollRequest&) {}
void TpWin32Window::onMinimize() {}
void TpWin32Window::onMouseWheel(LPARAM, WPARAM) {}
void TpWin32Window::onRightButtonDown(LPARAM, WPARAM) {}

// Flips y, since Win32 places by the top edge. In a parent 600 high, y 10 with height 100 gives a
// top of 600 - 10 - 100 = 490.
bool TpWin32Window::setPlacement(int32_t x, int32_t y, int32_t width, int32_t height) {
    int parentHeight = parentClientHeight(hwnd_);
    if (parentHeight < 0)
        return false;
    return SetWindowPos(hwnd_, nullptr, x, parentHeight - y - height, width, height,
                        SWP_NOZORDER) != FALSE;
}

void TpWin32Window::getPlacement(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    x = y = width = height = 0;
    int parentHeight = parentClientHeight(hwnd_);
    if (parentHeight < 0)
        return;
    RECT r;
    // The window rectangle is in screen coordinates, so its corner is brought into the parent's
    // client area before the flip. A top of 490 with height 100 in a parent 600 high gives y = 600
    // - 490 - 100 = 10, which is what `setPlacement` was given.
    GetWindowRect(hwnd_, &r);
    POINT corner{r.left, r.top};
    ScreenToClient(GetParent(hwnd_), &corner);
    width = r.right - r.left;
    height = r.bottom - r.top;
    x = corner.x;
    y = parentHeight - corner.y - height;
}

void TpWin32Window::setVisibility(float value) {
    if (value < 0.0f || value > 1.0f)
        return;
    if (value < 0.5f)
        ShowWindow(hwnd_, SW_HIDE);
    else if (value > 0.5f)
        ShowWindow(hwnd_, SW_SHOW);
}

float TpWin32Window::visibility() {
    return IsWindowVisible(hwnd_) ? 1.0f : 0.0f;
}

// `DestroyWindow` sends WM_DESTROY and WM_NCDESTROY before it returns, so the object is out of the
// registry by the next line. `windowProc` ignores the result; an override keeps its window open by
// not destroying it.
bool TpWin32Window::onClose() {
    DestroyWindow(hwnd_);
    return true;
}

void TpWin32Window::onCommand(int32_t, int32_t) {}
void TpWin32Window::onCreated() {}

void TpWin32Window::onDestroy() {
    DefWindowProcW(hwnd_, WM_DESTROY, 0, 0);
}

void TpWin32Window::onDropFiles(WPARAM) {}

void TpWin32Window::onHScroll(int32_t code, int32_t, LPARAM scrollBar) {
    if (!scrollBar)
        scrollFromBar(SB_HORZ, code);
}

void TpWin32Window::onInitMenu(HMENU) {}

// The default procedure validates the update region. An override has to do so too, usually with
// BeginPaint and EndPaint, or Windows goes on sending WM_PAINT.
void TpWin32Window::onPaint() {
    DefWindowProcW(hwnd_, WM_PAINT, 0, 0);
}

void TpWin32Window::onParentSize(int32_t, int32_t) {}
void TpWin32Window::onSize(int32_t, int32_t) {}

void TpWin32Window::onVScroll(int32_t code, int32_t, LPARAM scrollBar) {
    if (!scrollBar)
        scrollFromBar(SB_VERT, code);
}

void TpWin32Window::onActivate(HWND) {}
void TpWin32Window::onActivateApp() {}
void TpWin32Window::onDeactivateApp() {}
void TpWin32Window::onDeactivate(HWND) {}
void TpWin32Window::onTimer(UINT_PTR) {}
void TpWin32Window::onEnable(bool) {}
void TpWin32Window::onAppMessage16() {}

LRESULT TpWin32Window::onAppMessage(UINT, WPARAM, LPARAM) {
    return 0;
}

uint32_t TpWin32Window::hoverTime() {
    return 0;
}

// The handle is tested first because `GetCapture` answers null when no window has the capture,
// which would match an object without a window.
bool TpWin32Window::hasCapture() {
    return hwnd_ && GetCapture() == hwnd_;
}

void TpWin32Window::capture() {
    SetCapture(hwnd_);
}

void TpWin32Window::releaseCapture() {
    // `ReleaseCapture` names no window, so without this test it would take the capture from
    // another window of the thread.
    if (hasCapture())
        ReleaseCapture();
}

// Classes and creation.

bool TpWin32Window::registerWindowClass(const char16_t* className, HICON icon, HCURSOR cursor,
                                        HBRUSH background, UINT classStyle) {
    if (!gModuleRecorded) {
        gModule = GetModuleHandleW(nullptr);
        gModuleRecorded = true;
    }
    WNDCLASSEXW wc;
    // A class of that name owned by another instance does not count. When the module already has
    // the class, it keeps the icon, cursor, background and style of its first registration, and
    // the ones passed now are ignored.
    if (GetClassInfoExW(gModule, className, &wc) && wc.hInstance == gModule)
        return true;
    wc = WNDCLASSEXW{};
    wc.style = classStyle;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = gModule;
    wc.hIcon = icon;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    return RegisterClassExW(&wc) != 0;
}

bool TpWin32Window::create(const char16_t* className, HWND parent, HMENU menu, const RECT& rect,
                           DWORD style, DWORD exStyle, const char16_t* title) {
    // One object wraps one window; a second call would leave the first window's registry entry
    // pointing at an object that now holds another handle.
    if (hwnd_)
        return false;
    HWND window = CreateWindowExW(exStyle, className, title, style, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, parent, menu,
                                  gModule, nullptr);
    if (!window)
        return false;
    hwnd_ = window;
    RECT client;
    GetClientRect(window, &client);
    // The first WM_SIZE may have been sent during creation, before the handle was registered, so
    // the height is read here. Flipping mouse y coordinates depends on it.
    height_ = client.bottom - client.top;
    // Registered before `onCreated`, so messages caused by that override already reach the object.
    windowRegistry()[window] = this;
    onCreated();
    return true;
}

void TpWin32Window::attachToDialogItem(HWND dialog, int32_t itemId) {
    HWND item = GetDlgItem(dialog, itemId);
    hwnd_ = item;
    controlId_ = itemId;
    if (item) {
        // The entry is made before the procedure is swapped, so the first message through
        // `windowProc` finds its object. The control's former procedure is not kept: its own
        // painting and input handling stop, and the subclass has to supply them.
        windowRegistry()[item] = this;
        SetWindowLongPtrW(item, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(windowProc));
    }
    // Called even when the dialog has no such item; overrides must be ready for a null `hwnd_`.
    onAttached();
}

TpWin32Window* TpWin32Window::windowFromHandle(HWND window) {
    auto it = windowRegistry().find(window);
    return it == windowRegistry().end() ? nullptr : it->second;
}

// Visibility and placement.

bool TpWin32Window::restoreAndShow() {
    if (!hwnd_)
        return false;
    if (IsIconic(hwnd_)) {
        ShowWindow(hwnd_, SW_RESTORE);
    } else if (!IsWindowVisible(hwnd_)) {
        bool maximised = (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_MAXIMIZE) != 0;
        ShowWindow(hwnd_, maximised ? SW_SHOWMAXIMIZED : SW_SHOW);
    }
    return true;
}

bool TpWin32Window::hide() {
    if (!hwnd_)
        return false;
    ShowWindow(hwnd_, SW_HIDE);
    return true;
}

// Asking for the state already in force does nothing, which keeps a second "on" from overwriting
// the saved style, menu and placement with the full-screen ones.
bool TpWin32Window::setFullScreen(bool on) {
    if (on == fullScreen_)
        return true;
    if (on) {
        // Everything is saved before the first change, because removing the frame and the menu
        // alters what these calls would report. `SetMenu` with null only detaches the menu, so the
        // saved handle remains valid for the way back.
        savedStyle_ = static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE));
        savedMenu_ = GetMenu(hwnd_);
        savedPlacement_ = WINDOWPLACEMENT{};
        savedPlacement_.length = sizeof(WINDOWPLACEMENT);
        GetWindowPlacement(hwnd_, &savedPlacement_);
        SetWindowLongW(hwnd_, GWL_STYLE, static_cast<LONG>(savedStyle_ & ~WS_OVERLAPPEDWINDOW));
        SetMenu(hwnd_, nullptr);
        // The frame follows the new style before the window is moved.
        SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        MONITORINFO info;
        GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &info);
        const RECT& m = info.rcMonitor;
        MoveWindow(hwnd_, m.left, m.top, m.right - m.left + 1, m.bottom - m.top + 1, TRUE);
    } else {
        // Style and menu come back first and the frame is recalculated, so that the saved
        // placement is applied to a window with its original frame.
        SetWindowLongW(hwnd_, GWL_STYLE, static_cast<LONG>(savedStyle_));
        SetMenu(hwnd_, savedMenu_);
        SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPlacement(hwnd_, &savedPlacement_);
    }
    fullScreen_ = on;
    return true;
}

void TpWin32Window::fitRectToWorkRect(RECT& rect) {
    MONITORINFO info;
    GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &info);
    const RECT& work = info.rcWork;
    LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    // Taking the minimum first and the maximum last lets the left and top edges win. In a work
    // area 0 to 1000, a rectangle at 900 of width 300 moves to 700; one of width 1200 starts at 0
    // and runs over the right edge.
    rect.left = std::max(work.left, std::min(rect.left, work.right - width));
    rect.top = std::max(work.top, std::min(rect.top, work.bottom - height));
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

// Scroll bars.

bool TpWin32Window::getScrollInfo(int32_t bar, SCROLLINFO& info) {
    return GetScrollInfo(hwnd_, bar, &info) != FALSE;
}

bool TpWin32Window::setScrollInfo(int32_t bar, const SCROLLINFO& info, bool redraw) {
    SetScrollInfo(hwnd_, bar, &info, redraw);
    // `SetScrollInfo` returns the thumb position rather than success, so its result is not passed
    // on.
    return true;
}

bool TpWin32Window::setScrollRange(int32_t bar, int32_t min, int32_t max, bool redraw) {
    return SetScrollRange(hwnd_, bar, min, max, redraw) != FALSE;
}

void TpWin32Window::setScrollView(bool vertical, float position, float visibleFraction) {
    int page = vertical ? height_ : width_;
    // The range is scaled so that the page covers the visible fraction: page 100 at 0.25 gives a
    // maximum of 400. `visibleFraction` divides, so it must be above 0.
    int max = static_cast<int>(std::floor(static_cast<float>(page) / visibleFraction));
    SCROLLINFO info;
    info.fMask = SIF_POS | SIF_PAGE | SIF_RANGE;
    info.nMin = 0;
    info.nMax = max;
    info.nPage = static_cast<UINT>(page);
    // The last position a thumb can reach is max - page + 1, here 400 - 100 + 1 = 301, so position
    // 0.5 becomes 150. `fractionOf` divides by the same span.
    info.nPos = static_cast<int>(std::floor(position * static_cast<float>(max - page + 1)));
    setScrollInfo(vertical ? SB_VERT : SB_HORZ, info, true);
}

namespace {

// The reverse of the position sum in `setScrollView`: range 0 to 400 with page 100 has a span of
// 301, and position 150 answers about 0.498. Positions past the span answer 1, and the second test
// keeps a span of 0 out of the division.
float fractionOf(const SCROLLINFO& info, int position) {
    int span = info.nMax - static_cast<int>(info.nPage) - info.nMin + 1;
    int offset = position - info.nMin;
    if (span < offset)
        return 1.0f;
    if (span <= 0)
        return 0.0f;
    return static_cast<float>(offset) / static_cast<float>(span);
}

} // namespace

float TpWin32Window::scrollFraction(bool vertical) {
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    getScrollInfo(vertical ? SB_VERT : SB_HORZ, info);
    return fractionOf(info, info.nPos);
}

void TpWin32Window::hideScrollBar(bool vertical) {
    // Windows hides a standard scroll bar when its minimum and maximum are equal.
    setScrollRange(vertical ? SB_VERT : SB_HORZ, 0, 0, true);
}

void TpWin32Window::scrollFromBar(int32_t bar, int32_t code) {
    // Lets through SB_LINEUP (0) to SB_THUMBTRACK (5), which `code + 1` turns into actions 1 to 6.
    // SB_TOP, SB_BOTTOM and SB_ENDSCROLL are dropped.
    if ((bar != SB_HORZ && bar != SB_VERT) || code < SB_LINEUP || code > SB_THUMBTRACK)
        return;
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    getScrollInfo(bar, info);
    // During a drag Windows updates only the track position; `nPos` stays put until the program
    // sets it. Reading it from the bar also gives 32 bits, where the scroll message carries 16.
    int position = code == SB_THUMBTRACK ? info.nTrackPos : info.nPos;
    TpScrollRequest request;
    request.bar = bar;
    request.action = code + 1;
    request.position = fractionOf(info, position);
    onScroll(request);
}

// Menus.

HMENU TpWin32Window::menuInsertSubmenu(const char16_t* title, HMENU menu, UINT position) {
    HMENU popup = CreatePopupMenu();
    if (!popup)
        return nullptr;
    if (!InsertMenuW(menu, position, MF_BYPOSITION | MF_POPUP | MF_STRING,
                     reinterpret_cast<UINT_PTR>(popup), title)) {
        // The popup belongs to `menu` only once it is inserted, so after a failure it has to be
        // destroyed here.
        DestroyMenu(popup);
        return nullptr;
    }
    return popup;
}

bool TpWin32Window::menuInsertItem(HMENU menu, UINT position, UINT commandId,
                                   const char16_t* text) {
    // Cut to 16 bits because WM_COMMAND returns the id in a low word; `menuRemoveItemAfter` masks
    // its id in the same way.
    return InsertMenuW(menu, position, MF_BYPOSITION | MF_STRING, commandId & 0xFFFF, text) !=
           FALSE;
}

bool TpWin32Window::menuInsertSeparator(HMENU menu, UINT position) {
    return InsertMenuW(menu, position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr) != FALSE;
}

bool TpWin32Window::menuRemoveItem(HMENU menu, UINT commandId) {
    // By command, Windows also searches the submenus of `menu`, whereas `menuRemoveItemAfter`
    // looks only at the menu's own items.
    return RemoveMenu(menu, commandId, MF_BYCOMMAND) != FALSE;
}

// Finds its place through the command's item, so call it before `menuRemoveItem` takes that item
// away. It answers false when the command is absent or last.
bool TpWin32Window::menuRemoveItemAfter(HMENU menu, UINT commandId) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        // `GetMenuItemID` answers -1 for an item that opens a submenu, which cannot equal a masked
        // 16-bit id, so submenus are skipped.
        if (GetMenuItemID(menu, i) != (commandId & 0xFFFF))
            continue;
        if (i + 1 >= count)
            return false;
        return RemoveMenu(menu, static_cast<UINT>(i + 1), MF_BYPOSITION) != FALSE;
    }
    return false;
}

// Accelerators and messages.

bool TpWin32Window::addAccelerators(const char16_t* resourceName) {
    ktWinResourceManager* resources = ktWinResourceManager::fromInstance();
    HACCEL table = resources ? resources->loadAccelerators(resourceName) : nullptr;
    if (!table)
        return false;
    // Call this once the window exists: WM_NCDESTROY finds the tables to destroy by this handle.
    accelerators().push_back({hwnd_, table});
    return true;
}

const std::vector<std::pair<HWND, HACCEL>>& TpWin32Window::acceleratorList() {
    return accelerators();
}

void TpWin32Window::drainMessages(UINT message) {
    MSG msg;
    // With a window handle, `PeekMessageW` also takes messages queued for its child windows.
    // Message 0 would make both filter bounds 0, which means no filter at all.
    while (PeekMessageW(&msg, hwnd_, message, message, PM_REMOVE)) {
    }
}

// Input.

void TpWin32Window::startMouseTracking() {
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = hwnd_;
    uint32_t hover = hoverTime();
    if (hover > 0) {
        track.dwFlags |= TME_HOVER;
        track.dwHoverTime = hover;
    }
    // Tracking is a one-time request that ends when its leave or hover message is delivered, so it
    // is armed again on each call, even if the pointer is already inside.
    TrackMouseEvent(&track);
    if (wintab_->isActive())
        wintab_->mouseReentered();
    restedInside_ = false;
    if (!mouseInside_) {
        // Set before the notification, so a nested call from `onMouseEnter` does not announce the
        // entry twice. A hover clears the flag, so the next call after a hover announces an entry
        // again without a leave in between.
        mouseInside_ = true;
        onMouseEnter();
    }
}

void TpWin32Window::refreshPressureCurves() {
    for (TpInputDevice* device : {ink_.get(), wintab_.get(), pointer_.get()})
        if (device->isActive())
            device->rebuildPressureCurve();
}

void TpWin32Window::setTabletPenServiceProperty(HWND window, bool remove, bool alsoChildren) {
    if (!isTabletPC() || !window)
        return;
    // Windows expects properties to be removed before their window is destroyed; pass `remove` for
    // that as well as for turning the gesture back on.
    auto apply = [remove](HWND w) {
        if (remove)
            RemovePropW(w, kPenServiceProperty);
        else
            SetPropW(w, kPenServiceProperty, reinterpret_cast<HANDLE>(uintptr_t{1}));
    };
    apply(window);
    // The callback must convert to a plain function pointer and so cannot capture `remove`, which
    // travels in the LPARAM instead. `EnumChildWindows` visits grandchildren and deeper windows
    // too.
    if (alsoChildren)
        EnumChildWindows(
            window,
            [](HWND child, LPARAM data) -> BOOL {
                if (data)
                    RemovePropW(child, kPenServiceProperty);
                else
                    SetPropW(child, kPenServiceProperty, reinterpret_cast<HANDLE>(uintptr_t{1}));
                return TRUE;
            },
            remove ? 1 : 0);
}

// Needed before an OpenGL context is made for the DC. Windows lets a window's pixel format be set
// only once. `ChoosePixelFormat` picks the nearest format on offer, so the depths obtained may
// differ from those asked for.
bool TpWin32Window::setGLPixelFormat(HDC dc) {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 8;
    pfd.cDepthBits = 24;
    int format = ChoosePixelFormat(dc, &pfd);
    if (format == 0) {
        std::printf("TpWin32SketchWindow -- ChoosePixelFormat failed\n");
        std::fflush(stdout);
        return false;
    }
    if (!SetPixelFormat(dc, format, &pfd)) {
        std::printf("TpWin32SketchWindow -- SetPixelFormat failed\n");
        std::fflush(stdout);
        return false;
    }
    return true;
}

// The common window procedure.

LRESULT TpWin32Window::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TpWin32Window* w = windowFromHandle(window);
    if (!w)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_DESTROY:
        w->onDestroy();
        return 0;
    // The new size is stored before the callbacks so that they can read it. Direct children found
    // in the registry are then told their parent's size. The walk steps on from the current child
    // after its callback, so `onParentSize` must not destroy that child.
    case WM_SIZE: {
        w->width_ = LOWORD(lParam);
        w->height_ = HIWORD(lParam);
        w->onSize(w->width_, w->height_);
        int32_t width = w->width_, height = w->height_;
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (TpWin32Window* c = windowFromHandle(child))
                c->onParentSize(width, height);
        if (wParam == SIZE_MINIMIZED)
            if (TpWin32Window* again = windowFromHandle(window))
                again->onMinimize();
        return 0;
    }
    // The low word is non-zero for activation by click as well as by other means. The default
    // procedure, which would give the window the keyboard focus, is not called, so an override
    // that wants the focus has to set it.
    case WM_ACTIVATE:
        if (LOWORD(wParam))
            w->onActivate(reinterpret_cast<HWND>(lParam));
        else
            w->onDeactivate(reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_ENABLE:
        w->onEnable(wParam != 0);
        return 0;
    case WM_PAINT: {
        // A window's paint only shows things: the document's blends keep
        // their dither however often the screen is drawn.
        Pixel::DitherStateScope keepDither;
        w->onPaint();
        return 0;
    }
    case WM_CLOSE:
        w->onClose();
        return 0;
    // Agrees to the end of the session without asking the object.
    case WM_QUERYENDSESSION:
        return 1;
    case WM_ACTIVATEAPP:
        if (wParam)
            w->onActivateApp();
        else
            w->onDeactivateApp();
        return 0;
    case WM_SETCURSOR:
        // Answering 1 stops Windows from setting the class cursor over the one the override chose.
        if (w->onSetCursor())
            return 1;
        return DefWindowProcW(window, message, wParam, lParam);
    // The last message a window receives. After `unregister` the lookup no longer finds the
    // object, but `window` still identifies the accelerator entries, of which there may be
    // several.
    case WM_NCDESTROY: {
        w->unregister();
        auto& list = accelerators();
        for (auto it = list.begin(); it != list.end();) {
            if (it->first == window) {
                DestroyAcceleratorTable(it->second);
                it = list.erase(it);
            } else {
                ++it;
            }
        }
        return 0;
    }
    case WM_COMMAND:
        w->onCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_TIMER:
        w->onTimer(wParam);
        return 0;
    case WM_HSCROLL:
        w->onHScroll(LOWORD(wParam), HIWORD(wParam), lParam);
        return 0;
    case WM_VSCROLL:
        w->onVScroll(LOWORD(wParam), HIWORD(wParam), lParam);
        return 0;
    case WM_INITMENU:
        w->onInitMenu(reinterpret_cast<HMENU>(wParam));
        return 0;
    case WM_MOUSEMOVE:
        w->mouse_->mouseMove(lParam, wParam);
        return 0;
    case WM_LBUTTONDOWN:
        w->mouse_->leftButtonDown(lParam, wParam);
        return 0;
    case WM_LBUTTONUP:
        w->mouse_->leftButtonUp(lParam, wParam);
        return 0;
    // Replaces the second button-down of a double click, and arrives only for classes registered
    // with CS_DBLCLKS. The coordinates are read as signed, and y is flipped: in a window 300 high,
    // 20 from the top becomes 280.
    case WM_LBUTTONDBLCLK: {
        uint32_t modifiers = ((wParam & MK_SHIFT) ? TpPenEvent::ShiftModifier : 0) |
                             ((wParam & MK_CONTROL) ? TpPenEvent::ControlModifier : 0);
        TpPenEvent event(static_cast<float>(GET_X_LPARAM(lParam)),
                         static_cast<float>(w->height_ - GET_Y_LPARAM(lParam)), 1.0f, modifiers,
                         TpPenEvent::Mouse, 1.0f);
        w->onDoubleClick(event);
        return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_APP + 2:
        w->onRightButtonDown(lParam, wParam);
        return 0;
    case WM_MOUSEWHEEL:
        // Unlike the button messages, the wheel message carries screen coordinates, which are
        // passed on unconverted.
        w->onMouseWheel(lParam, wParam);
        return 0;
    case WM_DROPFILES:
        w->onDropFiles(wParam);
        return 0;
    case WM_POINTERUPDATE:
    case WM_POINTERDOWN:
    case WM_POINTERUP:
    case WM_POINTERENTER:
    case WM_POINTERLEAVE:
    case WM_POINTERACTIVATE:
    case WM_POINTERCAPTURECHANGED:
        // The touch filter has the first say, then the pointer input. What neither takes must
        // reach the default procedure, which produces the ordinary mouse messages from it.
        if (w->touchHandler_ && w->touchHandler_->filter(message, wParam, lParam))
            return 0;
        if (w->pointer_->onPointerMessage(message, wParam, lParam))
            return 0;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_MOUSEHOVER:
        // Leaves `restedInside_` set in place of `mouseInside_`, so a later WM_MOUSELEAVE still
        // counts even if `startMouseTracking` did not run in between.
        if (w->mouseInside_) {
            w->mouseInside_ = false;
            w->restedInside_ = true;
            w->onMouseHover();
        }
        return 0;
    case WM_MOUSELEAVE:
        // Either flag shows that an entry is still open. Both are cleared first, so a repeated
        // leave message is not reported again.
        if (w->mouseInside_ || w->restedInside_) {
            w->mouseInside_ = false;
            w->restedInside_ = false;
            w->onMouseLeave();
        }
        return 0;
    case 0x7FF0: // the Wintab packet
        w->wintab_->wintabPacket(wParam, lParam);
        return 0;
    case WM_APP + 1:
        w->ink_->inkStrokeStart();
        return 0;
    case WM_APP + 3:
        w->ink_->inkPacket(lParam, HIWORD(wParam), LOWORD(wParam));
        return 0;
    case WM_APP + 4:
        w->ink_->inkEraserInUse();
        return 0;
    case WM_APP + 5:
        w->ink_->inkInAirPosition();
        return 0;
    case WM_APP + 6:
        w->ink_->inkTipInUse();
        return 0;
    case WM_APP + 7:
        w->ink_->inkStrokeEnd(lParam);
        return 0;
    case WM_APP + 16:
        w->onAppMessage16();
        return 0;
    default:
        // WM_APP + 15 lies outside this range and goes to the default procedure; + 16 has its own
        // case above.
        if (message >= WM_APP + 8 && message <= WM_APP + 14)
            return w->onAppMessage(message, wParam, lParam);
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
