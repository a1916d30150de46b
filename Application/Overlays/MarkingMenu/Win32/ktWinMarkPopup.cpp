/*
 * Runs a marking menu as a blocking message loop over a topmost window and turns pointer, key and
 * timer messages into a picked item's data or -1. `run` creates the window, whose procedure finds
 * the object through `gCurrent`; WM_CREATE stores the handle, copies the screen and starts timers.
 * Moves go through `trackPointer` to the menu, which is drawn into the screen copy, and painting
 * adds the rubber band on top. Posting WM_CLOSE ends the loop, and `runWindow` reads the
 * highlighted item. Opening a sub-menu or returning to the parent destroys this window and nests
 * another popup in the same call.
 */
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkPopup.h"

#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkRender.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Input/Pointer.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr const char16_t* kPopupClass = u"Tamro Marking Menu";
constexpr int kSize = 200;
// Must stay half of `kSize`: it is both the offset from the menu centre to the window's corner and
// the client position of that centre.
constexpr int kHalf = 100;
/// The rubber band ends at most this far from the window centre.
constexpr double kBandReach = 84.0;

// Timer ids within the popup window. Calling SetTimer again with an id that is running restarts
// its delay, which is how a moving pen keeps putting off the marking and sub-menu timers.
constexpr UINT_PTR kMarkingTimer = 1;
constexpr UINT_PTR kPickTimer = 2;
constexpr UINT_PTR kCentreClickTimer = 3;
constexpr UINT_PTR kRepaintTimer = 4;
constexpr UINT_PTR kSubMenuTimer = 5;

// The popup that window messages are routed to. It has to be set before the window is created,
// because WM_CREATE arrives inside CreateWindowExW.
ktWinMarkPopup* gCurrent = nullptr;
bool gClassRegistered = false;
// Scales and flags below are shared by all popups, nested ones included, and keep their values
// from one run to the next.
float gScaleX = 1.0f;
float gScaleY = 1.0f;
bool gScalePointerPositions = true;
void (*gTurnHook)(HWND) = nullptr;

LRESULT markPopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // With no current popup, before a run or after WM_NCDESTROY has cleared the pointer, messages
    // get the default handling.
    if (!gCurrent)
        return DefWindowProcW(window, message, wParam, lParam);
    return gCurrent->handle(window, message, wParam, lParam);
}

void registerPopupClass() {
    if (gClassRegistered)
        return;
    WNDCLASSEXW wc{};
    wc.style = CS_SAVEBITS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &markPopupProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kPopupClass;
    RegisterClassExW(&wc);
    INITCOMMONCONTROLSEX controls{};
    controls.dwICC = ICC_BAR_CLASSES;
    InitCommonControlsEx(&controls);
    gClassRegistered = true;
}

// A screen point of a pointer message, in the popup's client coordinates.
POINT pointerMessagePoint(HWND window, LPARAM lParam) {
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (gScalePointerPositions) {
        // Physical to logical pixels, rounded by the added half: at scale 1.5 a position of 301
        // gives 200.67, then 201.17, and is cut to 201. This has to come before ScreenToClient,
        // which is given logical screen coordinates here.
        p.x = static_cast<LONG>(static_cast<float>(p.x) / gScaleX + 0.5f);
        p.y = static_cast<LONG>(static_cast<float>(p.y) / gScaleY + 0.5f);
    }
    ScreenToClient(window, &p);
    return p;
}

} // namespace

ktWinMarkPopup::ktWinMarkPopup(int centreX, int centreY, bool showOnClick)
    : centreX_(centreX), centreY_(centreY), showOnClick_(showOnClick) {
    registerPopupClass();
    gCurrent = nullptr;
}

// A window still up is torn down while `gCurrent` points here, so that its last messages reach
// `handle`. The pointer is cleared only if it is this popup's, since another one may have taken it
// over.
ktWinMarkPopup::~ktWinMarkPopup() {
    if (windowAlive())
        destroyWindow();
    if (gCurrent == this)
        gCurrent = nullptr;
}

void ktWinMarkPopup::setDisplayScale(float horizontal, float vertical) {
    gScaleX = horizontal;
    gScaleY = vertical;
}

void ktWinMarkPopup::setScalePointerPositions(bool on) {
    gScalePointerPositions = on;
}

void ktWinMarkPopup::setTurnHook(void (*hook)(HWND)) {
    gTurnHook = hook;
}

HWND ktWinMarkPopup::currentWindow() {
    return gCurrent ? gCurrent->window_ : nullptr;
}

bool ktWinMarkPopup::windowAlive() const {
    return window_ && IsWindow(window_);
}

int ktWinMarkPopup::run(ktWinMarkMenu* menu) {
    // The popup takes the keys while it is up; they go back where they were
    // once it has gone.
    const HWND focusBefore = GetFocus();
    const int result = runWindow(menu);
    // Focus is put back only when no window of this thread has it, so a focus that was set
    // elsewhere in the meantime is left alone.
    if (focusBefore && IsWindow(focusBefore) && !GetFocus())
        SetFocus(focusBefore);
    return result;
}

int ktWinMarkPopup::runWindow(ktWinMarkMenu* menu) {
    menu_ = menu;
    gCurrent = this;
    // The returned handle is not needed: `handle` stores it in `window_` on WM_CREATE, before this
    // call returns. `menu_` must already be set, because `onCreate` uses it. The active window
    // becomes the owner, so the popup stays above it.
    CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPopupClass, u"Marking Menu",
                    WS_POPUP | WS_VISIBLE, centreX_ - kHalf, centreY_ - kHalf, kSize, kSize,
                    GetActiveWindow(), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window_) {
        if (gCurrent == this)
            gCurrent = nullptr;
        return -1;
    }
    const bool closed = messageLoop();
    // Tested before `closed`: a nested run destroys this window without a WM_CLOSE passing through
    // this loop, so the loop reports false although `result_` holds a valid answer.
    if (replaced_)
        return result_;
    // A window that went without a close of its own, or a loop that could
    // not go on, chose nothing.
    if (!closed || cancelled_)
        return -1;
    // The choice is read from the menu after the window has gone, so a plain release, a flash pick
    // and a loss of activation all end here. A second press at the centre must keep its -1 even if
    // an item is still highlighted.
    if (result_ == -1 && !menu_->endedOnSecondPress())
        if (ktMarkItem* item = menu_->highlightedItem())
            result_ = item->data;
    return result_;
}

// Takes pen messages straight from the queue and feeds them to the same handlers as the mouse. No
// window is given to the filter, so pointer messages queued for other windows of this thread are
// taken too. WM_POINTERDOWN lies inside the range and is dropped.
void ktWinMarkPopup::drainPointerMessages(bool* penSeen) {
    MSG msg;
    // Checked on each turn because a move can open a sub-menu, which destroys this window before
    // the call returns.
    while (windowAlive() &&
           PeekMessageW(&msg, nullptr, WM_POINTERUPDATE, WM_POINTERUP, PM_REMOVE)) {
        const WORD flags = GET_POINTER_MESSAGE_FLAGS_WPARAM(msg.wParam);
        // Updates without contact come from a hovering pen and do not move the band.
        if (msg.message == WM_POINTERUPDATE && (flags & POINTER_MESSAGE_FLAG_INCONTACT)) {
            const POINT p = pointerMessagePoint(window_, msg.lParam);
            onMouseMove(p.x, p.y);
            *penSeen = true;
        } else if (msg.message == WM_POINTERUP) {
            const POINT p = pointerMessagePoint(window_, msg.lParam);
            onButtonUp(p.x, p.y);
        }
    }
}

bool ktWinMarkPopup::messageLoop() {
    bool penSeen = false;
    for (;;) {
        drainPointerMessages(&penSeen);
        // The hook may destroy the window, so the test for a living window comes after it.
        if (gTurnHook && windowAlive())
            gTurnHook(window_);
        // Waiting on a window that is gone would never end.
        if (!windowAlive())
            return false;
        MSG msg;
        // The loop below takes only the popup's own messages; its tip is a
        // window of its own whose paints would otherwise wait until the menu
        // has closed, leaving an unpainted box on the screen.
        serveTooltip();
        // Filtering on the popup keeps input for the program's other windows in the queue while
        // the menu is up. WM_QUIT gets through the filter and shows as 0.
        const BOOL got = GetMessageW(&msg, window_, 0, 0);
        if (got == -1)
            return false;
        if (got == 0) {
            // The program is asked to end: leave that to the main loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        // Once pen contact has been seen, the moves come from pointer messages. The mouse moves
        // that Windows derives from the same pen would track the motion twice.
        if (penSeen && msg.message == WM_MOUSEMOVE)
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        // The window was destroyed during the dispatch, but `msg` is a local copy and can still be
        // examined.
        if (msg.message == WM_CLOSE)
            return true;
    }
}

LRESULT ktWinMarkPopup::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // Everything in `onCreate` works on `window_`, so the handle has to be stored first.
        window_ = window;
        onCreate();
        SetTimer(window, kRepaintTimer, 20, nullptr);
        // It repaints for as long as the menu is up: the menu's own changes
        // repaint it at once, so no one waits on this for it to settle.
        platSetTimerAmbient(window, kRepaintTimer, true);
        return 0;
    case WM_ACTIVATE:
        // Losing activation ends the menu like a release does.
        if (LOWORD(wParam) == WA_INACTIVE)
            PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_PAINT:
        onPaint();
        return 0;
    case WM_CLOSE: {
        // A press already on its way to the menu when it closes would die
        // with its window: it is the second press all the same.
        MSG pending;
        // `picked_` keeps out the press that follows a finished pick. The second PeekMessageW runs
        // only if the first finds nothing, so `pending` is filled whenever the body is reached.
        // The extra WM_CLOSE that `onButtonDown` may post disappears with the window.
        if (!picked_ && window_ &&
            (PeekMessageW(&pending, window_, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE) ||
             PeekMessageW(&pending, window_, WM_LBUTTONDBLCLK, WM_LBUTTONDBLCLK, PM_REMOVE)))
            onButtonDown(GET_X_LPARAM(pending.lParam), GET_Y_LPARAM(pending.lParam));
        destroyWindow();
        return 0;
    }
    case WM_NCDESTROY:
        // This is the last message a window gets. Clearing both pointers here makes `windowAlive`
        // false and sends later messages to the default procedure, whoever destroyed the window.
        if (window == window_)
            window_ = nullptr;
        if (gCurrent == this)
            gCurrent = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_KEYDOWN:
    // System keys are swallowed as well, so Alt+F4 does not reach the default procedure and cannot
    // close the menu with the highlighted item as its answer.
    case WM_SYSKEYDOWN:
        // Escape leaves the menu choosing nothing, whatever the pointer is
        // over and whether or not the button is still down.
        if (wParam == VK_ESCAPE) {
            // Set before the close is posted: `runWindow` checks it ahead of the highlighted item,
            // which would otherwise be returned.
            cancelled_ = true;
            ReleaseCapture();
            PostMessageW(window, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_KEYUP:
        return 0;
    case WM_TIMER:
        onTimer(wParam);
        return 0;
    case WM_MOUSEMOVE:
        onMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        onButtonUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        onButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void ktWinMarkPopup::onCreate() {
    // Press and hold would otherwise turn a resting pen into a right click.
    SetPropW(window_, u"MicrosoftTabletPenServiceProperty", reinterpret_cast<HANDLE>(1));
    SetActiveWindow(window_);
    // The keys come here while the menu is up: Escape must reach it.
    SetFocus(window_);
    // With the capture, moves and the release arrive here even when the pointer leaves the 200
    // pixel window, as it does on a long stroke.
    SetCapture(window_);
    pointerX_ = lastMoveX_ = kHalf;
    pointerY_ = lastMoveY_ = kHalf;
    // Starts tracking at the centre, so that a selection left from an earlier run of the same menu
    // is not carried into this one.
    menu_->track(0.0f, 0.0f, false);
    picked_ = centreClicked_ = false;
    ktMarkMenu::setHideCentre(true);
    // WM_CREATE comes before the window is shown, so the copy holds the screen without the popup
    // on it.
    takeSnapshot();
    menu_->hideItems();
    SetTimer(window_, kMarkingTimer, 100, nullptr);
    // While marking, any direction beyond the inner radius selects.
    menu_->setOuterRadius(10000.0f);
    SetTimer(window_, kSubMenuTimer, 600, nullptr);
    createTooltip();
}

// Turns elapsed time into menu steps: 100 ms of rest shows the items, 600 ms opens a sub-menu or
// goes back, and 100 ms after a pick or centre click closes the window.
void ktWinMarkPopup::onTimer(UINT_PTR id) {
    switch (id) {
    case kMarkingTimer:
        // A release may have come first. Then the flash or the centre click owns the display and
        // the items must not be drawn over it.
        if (!picked_ && !centreClicked_) {
            ktMarkMenu::setHideCentre(false);
            menu_->showItems();
            renderMenu(true);
            menu_->setOuterRadius(250.0f);
            updateTooltip(pointerX_, pointerY_, true);
            repaint();
        }
        // Timers repeat until killed; this one is needed once, and `onMouseMove` starts it again
        // only while the items are hidden.
        if (windowAlive())
            KillTimer(window_, kMarkingTimer);
        return;
    case kPickTimer:
    case kCentreClickTimer:
        // The close is posted, not sent, so that the loop sees WM_CLOSE and reports an ordinary
        // end.
        PostMessageW(window_, WM_CLOSE, 0, 0);
        return;
    case kRepaintTimer:
        // The tick shows what changed since the last one; with nothing
        // changed the timer stops, so a resting pen costs nothing.
        if (!repaintPending_) {
            KillTimer(window_, kRepaintTimer);
            return;
        }
        repaintPending_ = false;
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_UPDATENOW);
        return;
    case kSubMenuTimer: {
        // Killed before anything is opened, because both branches may destroy the window and block
        // in a nested run.
        KillTimer(window_, kSubMenuTimer);
        ktMarkItem* item = menu_->currentItem();
        if (item && item->subMenu) {
            openSubMenu();
        } else if (menu_->parent) {
            // Distance from the band's end to the parent's centre, both measured from this menu's
            // centre with y upwards. With an offset of (-60, -30) and the band ending at client
            // (42, 128), the differences are 2 and 2, a distance of about 2.8.
            const double dx = (pointerX_ - kHalf) - menu_->parentOffsetX;
            const double dy = (kHalf - pointerY_) - menu_->parentOffsetY;
            if (std::sqrt(dx * dx + dy * dy) <= menu_->parent->innerRadius)
                returnToParent();
        }
        return;
    }
    default:
        return;
    }
}

void ktWinMarkPopup::onMouseMove(int x, int y) {
    if (picked_ || centreClicked_)
        return;
    // The pen trembles: moves of one or two pixels are not moves.
    if (std::abs(x - lastMoveX_) + std::abs(y - lastMoveY_) < 3)
        return;
    // The reference point moves only on accepted moves, so a slow drift adds up: single pixel
    // steps to the right count as a move at the third one.
    lastMoveX_ = x;
    lastMoveY_ = y;
    trackPointer(x, y);
    // Tracking may have opened a sub-menu; by then the nested run is over and this popup's window
    // and tip no longer exist.
    if (replaced_ || !windowAlive())
        return;
    updateTooltip(x, y, false);
    // Restarted by each real move, so the items appear only after the pen has rested for the full
    // 100 ms.
    if (!menu_->areItemsShown())
        SetTimer(window_, kMarkingTimer, 100, nullptr);
}

// Moves the band's end, lets the menu choose an item and redraws what changed. The band is
// shortened to the reach, but the menu is given the true position, so long strokes still select by
// their real distance.
void ktWinMarkPopup::trackPointer(int x, int y) {
    const double dx = x - kHalf, dy = y - kHalf;
    const double d = std::sqrt(dx * dx + dy * dy);
    const int bandX = pointerX_, bandY = pointerY_;
    if (d > kBandReach) {
        // Scales the vector down to the reach and keeps its direction: a pointer at client (200,
        // 100) has dx 100 and d 100, so the band ends at (184, 100).
        pointerX_ = static_cast<int>(kHalf + dx * kBandReach / d);
        pointerY_ = static_cast<int>(kHalf + dy * kBandReach / d);
    } else {
        pointerX_ = x;
        pointerY_ = y;
    }
    if (pointerX_ != bandX || pointerY_ != bandY)
        scheduleRepaint();
    // Menu coordinates start at the centre and run upwards, so client y 40 becomes 60.
    const float mx = static_cast<float>(x - kHalf), my = static_cast<float>(kHalf - y);
    const bool nearParent = menu_->isNearParentCentre(mx, my);
    bool redraw = false;
    if (nearParent) {
        SetTimer(window_, kSubMenuTimer, 600, nullptr);
    } else {
        menu_->track(mx, my, false);
        if (menu_->changed) {
            ktMarkItem* item = menu_->currentItem();
            // While items are hidden, a stroke into a sub-menu's direction opens it at once, which
            // lets a practised user draw through several levels. With items shown the pen has to
            // stay for 600 ms. Nothing may touch the window after `openSubMenu` returns.
            if (!menu_->areItemsShown() && item && item->subMenu) {
                openSubMenu();
                return;
            }
            SetTimer(window_, kSubMenuTimer, 600, nullptr);
            redraw = true;
        }
    }
    if (menu_->parent && menu_->parent->centreHighlighted != nearParent) {
        menu_->parent->setCentreHighlighted(nearParent);
        renderMenu(false);
        scheduleRepaint();
    } else if (redraw) {
        renderMenu(false);
        scheduleRepaint();
    }
}

void ktWinMarkPopup::scheduleRepaint() {
    // A pending tick is left running. Restarting it on each move would push it back again and
    // again, and a fast pen would see no update.
    if (repaintPending_ || !windowAlive())
        return;
    repaintPending_ = true;
    SetTimer(window_, kRepaintTimer, 20, nullptr);
}

// Shown items close at once and the highlight decides. In a hidden menu a highlighted item is
// flashed first, a click near the centre can show the items, and anything else closes with nothing
// chosen.
void ktWinMarkPopup::onButtonUp(int x, int y) {
    ReleaseCapture();
    if (menu_->areItemsShown()) {
        PostMessageW(window_, WM_CLOSE, 0, 0);
        return;
    }
    if (menu_->highlightedItem()) {
        pickAndFlash();
        return;
    }
    const double mx = x - kHalf, my = kHalf - y;
    if (showOnClick_ && std::sqrt(mx * mx + my * my) < menu_->itemRadius)
        centreClick();
    else
        PostMessageW(window_, WM_CLOSE, 0, 0);
}

void ktWinMarkPopup::onButtonDown(int x, int y) {
    // The menu opened at a press, so a press that reaches its window is a
    // second one: at the centre, before anything is picked, it ends the
    // menu with nothing chosen and tells whoever opened it that the two
    // clicks were a double click.
    if (picked_)
        return;
    const double mx = x - kHalf, my = kHalf - y;
    if (std::sqrt(mx * mx + my * my) >= menu_->itemRadius)
        return;
    menu_->setEndedOnSecondPress(true);
    result_ = -1;
    picked_ = true;
    PostMessageW(window_, WM_CLOSE, 0, 0);
}

void ktWinMarkPopup::pickAndFlash() {
    // From here on moves are ignored, so the highlighted item stays the same until the close, and
    // `onPaint` draws it at the band's end for 100 ms.
    picked_ = true;
    repaint();
    SetTimer(window_, kPickTimer, 100, nullptr);
}

void ktWinMarkPopup::centreClick() {
    // Stops tracking and leaves the band out of the painting while the full menu is shown.
    centreClicked_ = true;
    menu_->showItems();
    renderMenu(true);
    repaint();
    SetTimer(window_, kCentreClickTimer, 100, nullptr);
}

void ktWinMarkPopup::openSubMenu() {
    ktMarkItem* item = menu_->currentItem();
    if (!item || !item->subMenu)
        return;
    // The cast relies on sub-menus being of this platform's menu class.
    auto* subMenu = static_cast<ktWinMarkMenu*>(item->subMenu);
    POINT p{};
    GetCursorPos(&p);
    menu_->hideItems();
    // The old window must go before the next popup starts, since both would share `gCurrent`.
    // `menu_`, `centreX_` and `centreY_` remain usable afterwards.
    destroyWindow();
    replaced_ = true;
    subMenu->parent = menu_;
    // The parent's centre as seen from the sub-menu's, y upwards. A parent at (500, 400) and a
    // cursor at (560, 370) give (-60, -30).
    subMenu->parentOffsetX = static_cast<float>(centreX_ - p.x);
    subMenu->parentOffsetY = static_cast<float>(p.y - centreY_);
    result_ = subMenu->popup(static_cast<float>(p.x), static_cast<float>(p.y), true);
}

// Reverses the offsets to find the old centre: 560 - 60 is 500 and 370 + 30 is 400. The parent
// runs nested in this call, so going back and forth deepens the stack, and the final answer is
// handed up through each level.
void ktWinMarkPopup::returnToParent() {
    auto* parent = static_cast<ktWinMarkMenu*>(menu_->parent);
    menu_->hideItems();
    parent->setCentreHighlighted(false);
    destroyWindow();
    replaced_ = true;
    result_ = parent->popup(static_cast<float>(centreX_) + menu_->parentOffsetX,
                            static_cast<float>(centreY_) - menu_->parentOffsetY, true);
}

void ktWinMarkPopup::takeSnapshot() {
    HDC windowDc = GetDC(window_);
    // Made from the window's DC, because a bitmap compatible with a new memory DC would be
    // monochrome.
    snapshot_ = CreateCompatibleBitmap(windowDc, kSize, kSize);
    backBuffer_ = CreateCompatibleBitmap(windowDc, kSize, kSize);
    ReleaseDC(window_, windowDc);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, snapshot_);
    if (gScaleX > 1.0f || gScaleY > 1.0f) {
        // The screen is read in physical pixels on a scaled display.
        SetStretchBltMode(memory, HALFTONE);
        // Reads a larger area and shrinks it to the window: at scale 1.5 and centre 500, the
        // source starts at 600 and is 300 pixels wide. CAPTUREBLT includes layered windows in the
        // copy.
        StretchBlt(memory, 0, 0, kSize, kSize, screen,
                   static_cast<int>(gScaleX * static_cast<float>(centreX_ - kHalf) + 0.5f),
                   static_cast<int>(gScaleY * static_cast<float>(centreY_ - kHalf) + 0.5f),
                   static_cast<int>(kSize * gScaleX + 0.5f),
                   static_cast<int>(kSize * gScaleY + 0.5f), SRCCOPY | CAPTUREBLT);
    } else {
        BitBlt(memory, 0, 0, kSize, kSize, screen, centreX_ - kHalf, centreY_ - kHalf,
               SRCCOPY | CAPTUREBLT);
    }
    // A bitmap can be selected into one DC at a time, and must be out of it before it is used
    // elsewhere or deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// Draws the menu permanently into the screen copy; there is no clean copy to go back to. Callers
// therefore ask for shadows once, when the items appear, and redraw without them when the
// highlight changes.
void ktWinMarkPopup::renderMenu(bool withShadows) {
    if (!snapshot_)
        return;
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, snapshot_);
    ktWinMarkRender render(memory, kHalf, kHalf);
    menu_->draw(render, withShadows);
    SelectObject(memory, old);
    DeleteDC(memory);
}

void ktWinMarkPopup::repaint() {
    if (windowAlive())
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_UPDATENOW);
}

void ktWinMarkPopup::onPaint() {
    PAINTSTRUCT paint;
    // Needed even if there is nothing to draw: BeginPaint validates the window, and without it
    // WM_PAINT would keep coming.
    HDC dc = BeginPaint(window_, &paint);
    if (snapshot_ && backBuffer_) {
        HDC source = CreateCompatibleDC(dc);
        HDC back = CreateCompatibleDC(dc);
        HGDIOBJ oldSource = SelectObject(source, snapshot_);
        HGDIOBJ oldBack = SelectObject(back, backBuffer_);
        // The frame is put together in the back buffer and copied to the window in one step, which
        // avoids flicker. The band goes only into this buffer, so its old position vanishes with
        // the next frame.
        BitBlt(back, 0, 0, kSize, kSize, source, 0, 0, SRCCOPY);
        ktWinMarkRender render(back, kHalf, kHalf);
        const float px = static_cast<float>(pointerX_ - kHalf);
        const float py = static_cast<float>(kHalf - pointerY_);
        if (!menu_->beyondOuter && !centreClicked_ && !menu_->inListBox(px, py))
            render.drawLine(0.0f, 0.0f, px, py);
        if (picked_)
            if (ktMarkItem* item = menu_->highlightedItem())
                item->drawAt(px, py, render);
        BitBlt(dc, 0, 0, kSize, kSize, back, 0, 0, SRCCOPY);
        SelectObject(source, oldSource);
        SelectObject(back, oldBack);
        DeleteDC(source);
        DeleteDC(back);
    }
    EndPaint(window_, &paint);
}

void ktWinMarkPopup::createTooltip() {
    // The popup owns the tip window, so Windows destroys the tip together with it.
    tooltipWindow_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, u"Tooltips",
                                     WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
    if (!tooltipWindow_)
        return;
    SetWindowPos(tooltipWindow_, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    TOOLINFOW tool{};
    // A tracking tip appears and moves only when told to by message, at absolute screen positions.
    // `hwnd` and `uId` identify the tool, so `updateTooltip` has to fill in the same pair.
    tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(tooltipWindow_);
    tool.hinst = GetModuleHandleW(nullptr);
    tool.lpszText = tooltipText_.data();
    SendMessageW(tooltipWindow_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    tooltipShown_ = false;
}

void ktWinMarkPopup::updateTooltip(int x, int y, bool force) {
    if (!menu_->areItemsShown() || !tooltipWindow_)
        return;
    ktMarkItem* item = menu_->currentItem();
    TOOLINFOW tool{};
    tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(tooltipWindow_);
    tool.hinst = GetModuleHandleW(nullptr);
    if ((force || menu_->changed) && item) {
        tooltipText_ = item->tooltip.asWChar();
        tool.lpszText = tooltipText_.data();
        SendMessageW(tooltipWindow_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
        const ktMarkPosition c = item->centre();
        const float w = item->width(), h = item->height();
        // Puts the tip 7 pixels inside the item's lower right corner. With the menu at (500, 400)
        // and an 80 x 20 item centred at (0, 60), that is (533, 343).
        int tipX = static_cast<int>(static_cast<float>(centreX_) + c.x() + w / 2.0f - 7.0f);
        int tipY = static_cast<int>(static_cast<float>(centreY_) - c.y() + h / 2.0f - 7.0f);
        RECT tip{};
        if (!tooltipShown_) {
            // A hidden tip has no size for its new text yet, so it is shown briefly far off the
            // screen, measured and hidden again.
            SendMessageW(tooltipWindow_, TTM_TRACKPOSITION, 0, MAKELPARAM(32000, 32000));
            SendMessageW(tooltipWindow_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
            GetWindowRect(tooltipWindow_, &tip);
            SendMessageW(tooltipWindow_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
        } else {
            GetWindowRect(tooltipWindow_, &tip);
        }
        const int tipWidth = tip.right - tip.left, tipHeight = tip.bottom - tip.top;
        BOOL dropLeft = FALSE;
        // With right-aligned menus the tip moves to the item's lower left corner, overlapping by 7
        // pixels there too: for item width 80 and tip width 50, 533 becomes 417 and the tip's
        // right edge 467.
        if (SystemParametersInfoW(SPI_GETMENUDROPALIGNMENT, 0, &dropLeft, 0) && dropLeft)
            tipX += static_cast<int>(14.0f - (w + static_cast<float>(tipWidth)));
        RECT area{};
        MONITORINFO info;
        if (GetMonitorInfoW(MonitorFromPoint(POINT{tipX, tipY}, MONITOR_DEFAULTTONEAREST), &info))
            area = info.rcMonitor;
        else
            GetWindowRect(GetDesktopWindow(), &area);
        // The right and bottom limits are applied last, so they win if the tip is larger than the
        // area.
        tipX = std::max<int>(tipX, area.left);
        tipY = std::max<int>(tipY, area.top);
        if (tipX + tipWidth > area.right)
            tipX = area.right - tipWidth;
        if (tipY + tipHeight > area.bottom)
            tipY = area.bottom - tipHeight;
        SendMessageW(tooltipWindow_, TTM_TRACKPOSITION, 0, MAKELPARAM(tipX, tipY));
    }
    const bool show =
        item && item->contains(static_cast<float>(x - kHalf), static_cast<float>(kHalf - y));
    // Activation is sent only when the state flips, so moves within one item do not make the tip
    // blink.
    if (show != tooltipShown_) {
        SendMessageW(tooltipWindow_, TTM_TRACKACTIVATE, show ? TRUE : FALSE,
                     reinterpret_cast<LPARAM>(&tool));
        SendMessageW(tooltipWindow_, TTM_UPDATE, 0, 0);
        tooltipShown_ = show;
    }
    serveTooltip();
}

void ktWinMarkPopup::serveTooltip() {
    if (!tooltipWindow_ || !IsWindow(tooltipWindow_))
        return;
    MSG msg;
    while (PeekMessageW(&msg, tooltipWindow_, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    UpdateWindow(tooltipWindow_);
}

void ktWinMarkPopup::destroyWindow() {
    if (snapshot_)
        DeleteObject(snapshot_);
    if (backBuffer_)
        DeleteObject(backBuffer_);
    snapshot_ = backBuffer_ = nullptr;
    tooltipText_.clear();
    // A local copy, because WM_NCDESTROY clears `window_` while DestroyWindow is still running.
    // The bitmaps and the tip handle are cleared beforehand, so messages sent during destruction
    // find nothing to draw with, and a second call does nothing.
    HWND window = window_;
    tooltipWindow_ = nullptr;
    if (window && IsWindow(window))
        DestroyWindow(window);
}
