/*
 * Runs a panel's window: it turns Windows messages into toolkit events and paints through an
 * off-screen image. windowProc finds the object in the window's user data and passes the message
 * to processMessage, which calls the matching handler. invalidate gathers dirty rectangles, the
 * next paint draws them into the image in prepareFrame, and present copies the image to the
 * window. hwnd_ and the user data tie window and object together from WM_NCCREATE to WM_NCDESTROY.
 * Tooltips and the controls popup are separate windows that are destroyed along with the panel.
 */
#include "Components/UI/Win32/ktUIWinWindow.h"
#include "Components/UI/ktUIKeyEvent.h"

#include "Components/UI/Win32/ktUIWinFakeMainWindow.h"
#include "Components/UI/Win32/ktUIWinGeometry.h"
#include "Components/UI/Win32/ktUIWinNativeControlsContainerWindow.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIImageDrawing.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIVisitPath.h"
#include "Components/UI/ktUIWheelEvent.h"
#include "Components/UI/ktUIWindow.h"
#include "Components/UI/ktUIWindowCustomVisitContext.h"
#include "Components/UI/ktUIWindowLayoutItem.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Components/UI/ktUIWindowStyle.h"
#include "Components/UI/ktUIWindowUpdateContext.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"

#include <cmath>
#include <utility>

namespace ktUI {

namespace {

constexpr UINT kReflectedOffset = 0x2000;
constexpr COLORREF kFrameOutline = 0xA8A8A8;
constexpr int kToolTipWidth = 200;

bool gGhostingChecked = false;

// Adds one tool per labelled item of a panel, over the item's rectangle in
// the panel's client coordinates; makes the control at the first one.
class LayoutItemTipVisitContext : public IWindowCustomVisitContext {
public:
    LayoutItemTipVisitContext(WinWindow* owner, HWND toolTips)
        : IWindowCustomVisitContext("com.trel.klv.tooltip", owner->window()), owner_(owner),
          toolTips_(toolTips) {}

    void visitItem(WindowLayoutItem* item) override {
        // Items without a label or a size get no tool, so a panel without labels makes no tooltip
        // control.
        if (!item || item->label().isEmpty())
            return;
        double width = 0.0, height = 0.0;
        if (!item->getSize(width, height))
            return;
        if (!toolTips_) {
            toolTips_ = CreateWindowExW(
                0, u"tooltips_class32", u"", WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
            if (!toolTips_)
                return;
            // A maximum width makes long labels wrap; without one a tip stays on a single line.
            SendMessageW(toolTips_, TTM_SETMAXTIPWIDTH, 0, kToolTipWidth);
        }
        ktLinear::Point2d origin{0.0, 0.0};
        (void)pathOffsetFromRoot(path, origin);
        const RECT r =
            winClientRECTFromRect(Rectangle(origin.x, origin.y, width, height), owner_->hwnd());
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // The control watches the panel's mouse messages by itself, so processMessage has nothing
        // to relay to it.
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = owner_->hwnd();
        // Ids must differ within one panel. Counting from 0 again with each visit is enough, since
        // updateToolTips destroys the old control first.
        tool.uId = UINT_PTR(nextToolId_++);
        tool.rect = r;
        tool.lpszText = const_cast<LPWSTR>(item->label().asWChar());
        SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }

    HWND toolTips() const { return toolTips_; }

private:
    WinWindow* owner_;
    HWND toolTips_;
    int nextToolId_ = 0;
};

ATOM registerWinWindowClass(WNDPROC proc) {
    static ATOM atom = 0;
    if (atom)
        return atom;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Without CS_DBLCLKS the second press of a double click would arrive as a plain WM_LBUTTONDOWN
    // and onLeftButton would not see it.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1));
    wc.lpszClassName = WinWindow::windowClassName();
    atom = RegisterClassExW(&wc);
    return atom;
}

// Gathers the buttons held down during the event, not the one that caused it: left and right
// together give both bits.
int mouseButtonsOf(WPARAM keys) {
    int buttons = 0;
    if (keys & MK_LBUTTON)
        buttons |= MouseButton::Left;
    if (keys & MK_MBUTTON)
        buttons |= MouseButton::Middle;
    if (keys & MK_RBUTTON)
        buttons |= MouseButton::Right;
    if (keys & MK_XBUTTON1)
        buttons |= MouseButton::Extra1;
    if (keys & MK_XBUTTON2)
        buttons |= MouseButton::Extra2;
    return buttons;
}

// The bits are 1 for Shift, 2 for Control and 4 for Alt, so Shift with Alt gives 5. Mouse messages
// do not carry Alt, so the key state is asked for; its 0x8000 bit means the key is down.
int modifiersOf(WPARAM keys) {
    int modifiers = 0;
    if (keys & MK_SHIFT)
        modifiers |= 1;
    if (keys & MK_CONTROL)
        modifiers |= 2;
    if ((GetKeyState(VK_MENU) | GetKeyState(VK_RMENU) | GetKeyState(VK_LMENU)) & 0x8000)
        modifiers |= 4;
    return modifiers;
}

} // namespace

// With deleteOnFinalMessage the window's end deletes the object, which must then have been made
// with new. The GDI+ start here is paired with the shutdown in the destructor.
WinWindow::WinWindow(Window* window, bool deleteOnFinalMessage)
    : window_(window), draw_(std::make_unique<WinDibDrawImpl>()),
      deleteOnFinalMessage_(deleteOnFinalMessage) {
    (void)gdiplusStartup();
    registerWinWindowClass(&WinWindow::windowProc);
    if (!gGhostingChecked) {
        // Set before the lookup, so the attempt is made once per process even if the function is
        // not there.
        gGhostingChecked = true;
        // A busy panel must not be replaced by a "not responding" ghost.
        if (FARPROC ghosting =
                GetProcAddress(GetModuleHandleW(u"USER32"), "DisableProcessWindowsGhosting"))
            reinterpret_cast<void (*)()>(ghosting)();
    }
}

WinWindow::~WinWindow() {
    if (hwnd_) {
        // Deleted while its window lives: the window must not reach us.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        if (WinFakeMainWindow* binding = WinFakeMainWindow::current())
            binding->unregisterPanel(hwnd_);
        HWND window = hwnd_;
        hwnd_ = nullptr;
        destroyToolTips();
        // The member is emptied and the owner detached before the popup is destroyed; otherwise
        // its last message would call forgetControls on this half-destroyed object.
        if (WinNativeControlsContainerWindow* controls = std::exchange(controls_, nullptr)) {
            controls->detachOwner();
            DestroyWindow(controls->hwnd());
        }
        DestroyWindow(window);
    }
    // Released by hand, because as a member the buffer would outlast the GDI+ shutdown on the next
    // line.
    draw_.reset();
    gdiplusShutdown();
}

const char16_t* WinWindow::windowClassName() {
    return u"ktUI.Window";
}

// The user data is cast unchecked, so only handles of this window class may be passed.
WinWindow* WinWindow::fromHandle(HWND window) {
    if (!window)
        return nullptr;
    return reinterpret_cast<WinWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT WinWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // The creation parameter must have been passed as a WinWindow*, since the untyped pointer
        // is cast straight back to that type.
        auto* self = static_cast<WinWindow*>(create->lpCreateParams);
        if (self) {
            self->hwnd_ = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
    }
    WinWindow* self = fromHandle(window);
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    bool handled = false;
    LRESULT result = self->processMessage(message, wParam, lParam, handled);
    if (!handled)
        result = DefWindowProcW(window, message, wParam, lParam);
    // Default processing is done by now. The link, the binding's entry and hwnd_ are cleared
    // before onFinalMessage, which may delete the object; the destructor then finds no window to
    // destroy. After that call only locals are used.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (WinFakeMainWindow* binding = WinFakeMainWindow::current())
            binding->unregisterPanel(window);
        self->hwnd_ = nullptr;
        self->onFinalMessage();
    }
    return result;
}

LRESULT WinWindow::processMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    // A case that returns has dealt with the message, unless it resets the flag itself; a case
    // that breaks out reaches the end, where the flag is cleared and DefWindowProcW takes over.
    handled = true;
    switch (message) {
    case WM_CREATE:
        return onCreate();
    case WM_DESTROY:
        onDestroy();
        return 0;
    case WM_MOVE:
    case WM_SIZE:
        // The controls popup lies exactly over the panel.
        if (controls_)
            controls_->followOwner();
        handled = false;
        return 0;
    case WM_ACTIVATE:
        onActivate(wParam);
        return 0;
    case WM_PAINT:
        onPaint(nullptr);
        return 1;
    case WM_PRINTCLIENT:
        // The flag makes onPaint draw the whole client area into the caller's device context,
        // without BeginPaint and EndPaint.
        printing_ = true;
        onPaint(reinterpret_cast<HDC>(wParam));
        printing_ = false;
        return 0;
    // Reported as erased without painting: the image covers the area anyway, and filling it with
    // the class brush first would flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE:
        onMouseMove(wParam, lParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        onLeftButton(message, wParam, lParam);
        return 0;
    case WM_MOUSEWHEEL:
        onMouseWheel(wParam, lParam);
        return 0;
    case WM_MOUSELEAVE:
        onMouseLeave();
        return 0;
    case WM_SYSKEYDOWN:
    case WM_HSCROLL:
    case WM_VSCROLL:
        // Alt and F10 never open a system menu over a panel.
        return 1;
    case WM_COMMAND:
        // Enter and Escape of the dialog keyboard arrive as IDOK and
        // IDCANCEL without a control when the panel has no such button of
        // its own: they reach the window as the keys they were.
        if ((LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) &&
            !(lParam && IsWindow(reinterpret_cast<HWND>(lParam))) && window_) {
            const bool ok = LOWORD(wParam) == IDOK;
            KeyEvent key(true, ktString::IString(), ok ? Key::Return : Key::Escape, 0, 0, 0);
            if (window_->handleKey(key))
                return 0;
            // A key the window does not take goes on to the default processing.
            break;
        }
        // Commands with another id, or sent by a live control, are reflected to that control like
        // the colour messages below.
        [[fallthrough]];
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        if (lParam && IsWindow(reinterpret_cast<HWND>(lParam)))
            return SendMessageW(reinterpret_cast<HWND>(lParam), message + kReflectedOffset, wParam,
                                lParam);
        break;
    case WM_NOTIFY: {
        // Here lParam points to a record that names the sender, so the handle is taken from the
        // record and not from lParam itself.
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header && IsWindow(header->hwndFrom))
            return SendMessageW(header->hwndFrom, message + kReflectedOffset, wParam, lParam);
        break;
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM: {
        // Both records name the control's id; the control is a child of ours.
        HWND control = GetDlgItem(hwnd_, int(wParam));
        if (control)
            return SendMessageW(control, message + kReflectedOffset, wParam, lParam);
        break;
    }
    default:
        break;
    }
    handled = false;
    return 0;
}

// May delete the object, so it has to be the last thing windowProc does with it.
void WinWindow::onFinalMessage() {
    if (deleteOnFinalMessage_)
        delete this;
}

bool WinWindow::hostMoved(HWND, int, int, bool) {
    return false;
}

LRESULT WinWindow::onCreate() {
    // Possible this early because WM_NCCREATE, which comes before WM_CREATE, has already set
    // hwnd_.
    prepareDrawing();
    return 0;
}

void WinWindow::onDestroy() {
    destroyToolTips();
    // The controls popup goes with the panel; its window deletes its object.
    if (WinNativeControlsContainerWindow* controls = std::exchange(controls_, nullptr)) {
        // The member is already empty and the owner cut off, so the popup's last message does not
        // call back into this panel.
        controls->detachOwner();
        DestroyWindow(controls->hwnd());
    }
}

// Makes the popup at the first request and returns the same window afterwards. If none could be
// made, controls_ stays null and the next call tries again.
HWND WinWindow::controlsWindow() {
    if (!IsWindow(hwnd_))
        return nullptr;
    if (!controls_) {
        auto* made = new WinNativeControlsContainerWindow(this);
        if (!made->hwnd()) {
            delete made;
            return nullptr;
        }
        controls_ = made;
        // The popup is created visible, so over a hidden panel it has to be hidden at once.
        if (!IsWindowVisible(hwnd_))
            ShowWindow(controls_->hwnd(), SW_HIDE);
    }
    return controls_->hwnd();
}

// The panel is repainted before the toolkit hears of the activation. The message does not go on to
// DefWindowProcW, which would move the keyboard focus to the panel.
void WinWindow::onActivate(WPARAM wParam) {
    const WORD state = LOWORD(wParam);
    if (state == WA_ACTIVE || state == WA_CLICKACTIVE) {
        InvalidateRect(hwnd_, nullptr, FALSE);
        UpdateWindow(hwnd_);
        if (window_)
            window_->activated(true);
    } else if (window_) {
        window_->activated(false);
    }
}

// Fits the image to the window's present size, takes over the style's opacity and rebuilds the
// tooltips, whose rectangles depend on the layout. Opacity 0.25 gives 63.75 + 0.5, truncated to
// 64.
void WinWindow::prepareDrawing() {
    if (!hwnd_)
        return;
    draw_->resize(hwnd_);
    const float opacity = window_ && window_->style() ? window_->style()->opacity : 1.0f;
    draw_->setAlpha(int(opacity * 255.0f + 0.5f));
    updateToolTips();
}

void WinWindow::invalidate(bool erase, const Rectangle& rectangle) {
    needsRedraw_ = true;
    // A rectangle less than one unit wide or high asks for the whole window, so an empty Rectangle
    // serves as shorthand for that. Earlier partial requests are dropped, as the whole includes
    // them.
    if (rectangle.width() < 1.0 || rectangle.height() < 1.0) {
        dirtyRects_.clear();
        wholeDirty_ = true;
        InvalidateRect(hwnd_, nullptr, erase);
        return;
    }
    // A rectangle after a whole-window request adds nothing to it; kept, it
    // would narrow the next frame to itself.
    if (wholeDirty_)
        return;
    RECT r = winClientRECTFromRect(rectangle, hwnd_);
    // One extra pixel on each side makes sure that an edge shifted by rounding is copied too; the
    // list keeps the rectangle as it was given, in toolkit units.
    r.left -= 1;
    r.top -= 1;
    r.right += 1;
    r.bottom += 1;
    InvalidateRect(hwnd_, &r, erase);
    dirtyRects_.pushBack(rectangle);
}

// Null when a link of the chain is missing. Without a colour drawFrameShape draws nothing, and
// present calls drawCustomBackground instead.
Color* WinWindow::backgroundColor() const {
    if (!window_ || !window_->rootLayout() || !window_->rootLayout()->rep())
        return nullptr;
    return window_->rootLayout()->rep()->color();
}

// Brings the image up to date if something was invalidated since the last frame; otherwise the
// previous picture is simply copied again.
void WinWindow::prepareFrame() {
    if (!needsRedraw_)
        return;
    // Cleared before the drawing, so that an invalidate made while drawing asks for another frame
    // instead of being lost.
    needsRedraw_ = false;
    draw_->resize(hwnd_);
    Image* image = draw_->image.get();
    if (!image)
        return;
    const bool whole = wholeDirty_ || dirtyRects_.size() == 0;
    wholeDirty_ = false;
    if (whole)
        dirtyRects_.clear();
    if (HDC dc = draw_->deviceContext()) {
        Color* key = winColorKey();
        // Old pixels go back to the transparent key colour before anything is drawn over them; a
        // partial redraw clears just the dirty parts.
        if (whole) {
            fillImage(image, key, true);
        } else {
            // The dirty rectangles are in toolkit units, the image in the
            // display's pixels.
            for (int32_t i = 0; i < dirtyRects_.size(); ++i) {
                const Rectangle& r = dirtyRects_[i];
                fillImageRect(image, key,
                              Rectangle(winToPixels(r.x()), winToPixels(r.y()),
                                        winToPixels(r.width()), winToPixels(r.height())),
                              true);
            }
        }
        drawFrame(dc, 0);
    }
    if (!window_) {
        dirtyRects_.clear();
        return;
    }
    kt::RefPtr<WindowUpdateContext> context(new WindowUpdateContext(window_, image));
    for (int32_t i = 0; i < dirtyRects_.size(); ++i)
        context->dirtyRects.pushBack(dirtyRects_[i]);
    // The context has its own copy by now. Emptying the list before the visit keeps rectangles
    // that the drawing itself adds for the next frame.
    dirtyRects_.clear();
    window_->visit(*context);
}

// The image is finished before a device context is taken, so the window receives the frame as one
// copy. When printing, the context belongs to the caller and the whole client area is copied;
// otherwise BeginPaint supplies both the context and the area.
void WinWindow::onPaint(HDC printDC) {
    prepareFrame();
    PAINTSTRUCT ps{};
    HDC dc = printDC;
    RECT rect{};
    if (printing_) {
        GetClientRect(hwnd_, &rect);
    } else {
        dc = BeginPaint(hwnd_, &ps);
        rect = ps.rcPaint;
    }
    present(dc, rect);
    if (!printing_)
        EndPaint(hwnd_, &ps);
}

int WinWindow::present(HDC dc, const RECT& rect) {
    if (!draw_->image)
        return 0;
    // Drawn into the image, not into the window, so the copy below carries it along.
    if (backgroundColor() == nullptr && !printing_)
        drawCustomBackground(draw_->deviceContext(), rect);
    // A layered panel, with or without a background, shows by its per-pixel
    // alpha: a colour key would also hide content drawn in the key's colour.
    const bool layered = isLayeredPanel(window_);
    return draw_->present(hwnd_, dc, rect, !printing_, layered);
}

void WinWindow::drawCustomBackground(HDC, const RECT&) {}

void WinWindow::drawFrame(HDC dc, int kind) {
    Image* image = draw_->image.get();
    if (!image)
        return;
    // The frame spans the whole image, in pixels. A toolkit radius of 5 at scale 2 becomes 10;
    // without a style the corners are square.
    RECT r{0, 0, image->width(), image->height()};
    WindowStyle* style = window_ ? window_->style() : nullptr;
    // The radii are toolkit lengths; the frame is drawn in the display's
    // pixels.
    const auto radius = [&](int units) { return style ? int(winToPixels(units) + 0.5) : 0; };
    drawFrameShape(dc, r, kind, radius(style ? style->topLeftRadius : 0),
                   radius(style ? style->bottomLeftRadius : 0),
                   radius(style ? style->topRightRadius : 0),
                   radius(style ? style->bottomRightRadius : 0));
}

// Kind 0 draws outline and fill, 1 the outline alone and 2 the fill alone. Nothing is drawn
// without a background colour.
void WinWindow::drawFrameShape(HDC dc, const RECT& r, int kind, int rTL, int rBL, int rTR,
                               int rBR) {
    const bool stroke = kind == 0 || kind == 1;
    const bool fill = kind == 0 || kind == 2;
    Color* background = backgroundColor();
    if (!background || !dc)
        return;
    HBRUSH brush = fill ? CreateSolidBrush(winColorRef(background)) : nullptr;
    // The width is one toolkit unit, truncated: 1 pixel at scale 1.5, 2 at scale 2. It cannot fall
    // to 0, since winScale is at least 1.
    HPEN pen = stroke ? CreatePen(PS_INSIDEFRAME, int(winToPixels(1.0)), kFrameOutline) : nullptr;
    HGDIOBJ oldBrush = brush ? SelectObject(dc, brush) : nullptr;
    HGDIOBJ oldPen = pen ? SelectObject(dc, pen) : nullptr;
    BeginPath(dc);
    // The path starts on the top edge beside the top-left corner and runs counter-clockwise.
    // AngleArc counts degrees counter-clockwise from the right, so with radius 8 at the origin the
    // arc from 90 to 180 degrees leads from (8, 0) to (0, 8). A radius of 0 leaves out the arc,
    // and the lines meet in a square corner.
    MoveToEx(dc, r.left + rTL, r.top, nullptr);
    if (rTL > 0)
        AngleArc(dc, r.left + rTL, r.top + rTL, DWORD(rTL), 90.0f, 90.0f);
    LineTo(dc, r.left, r.bottom - rBL);
    if (rBL > 0)
        AngleArc(dc, r.left + rBL, r.bottom - rBL, DWORD(rBL), 180.0f, 90.0f);
    LineTo(dc, r.right - rBR, r.bottom);
    if (rBR > 0)
        AngleArc(dc, r.right - rBR, r.bottom - rBR, DWORD(rBR), 270.0f, 90.0f);
    LineTo(dc, r.right, r.top + rTR);
    if (rTR > 0)
        AngleArc(dc, r.right - rTR, r.top + rTR, DWORD(rTR), 0.0f, 90.0f);
    LineTo(dc, r.left + rTL, r.top);
    CloseFigure(dc);
    EndPath(dc);
    SetPolyFillMode(dc, WINDING);
    if (stroke && fill)
        StrokeAndFillPath(dc);
    else if (stroke)
        StrokePath(dc);
    else
        FillPath(dc);
    // The previous pen and brush go back first, because an object still selected into a device
    // context cannot be deleted.
    if (oldPen)
        SelectObject(dc, oldPen);
    if (oldBrush)
        SelectObject(dc, oldBrush);
    if (pen)
        DeleteObject(pen);
    if (brush)
        DeleteObject(brush);
}

namespace {

// A client pixel in whole toolkit units: the unit the pixel lies in, so a
// pointer anywhere over a doubled item's pixels hits that item.
double clientUnit(int pixels) {
    // At scale 2, pixels 6 and 7 both give unit 3. Rounding down matters left of or above the
    // window: pixel -1 gives -1, where truncation would give 0, a unit inside the window.
    return std::floor(winToToolkit(pixels));
}

// A point of the display's screen as a toolkit screen point.
ktLinear::Point2d toolkitScreenPoint(HWND window, POINT p) {
    // Scaled before the flip, whose height is in toolkit units. At scale 2 with a work area 500
    // units high, pixel y 800 becomes 400 and then 100, the reverse of WinPanelWindow::toScreen.
    ktLinear::Point2d screen{winToToolkit(p.x), winToToolkit(p.y)};
    winFlipPoint(window, screen);
    return screen;
}

} // namespace

MouseEvent WinWindow::mouseEvent(WPARAM wParam, LPARAM lParam, int button, int clickCount) const {
    // The casts to short keep the sign: with the mouse captured, positions left of or above the
    // client area are negative.
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    Rectangle frame;
    if (window_)
        window_->frame(frame);
    const double ux = clientUnit(x), uy = clientUnit(y);
    // The local point counts y up from the bottom row: in a frame 100 units high, row 0 gives 99
    // and row 99 gives 0. windowPoint keeps y counting down.
    const ktLinear::Point2d local{ux, frame.height() - uy - 1};
    const ktLinear::Point2d windowPoint{ux, uy};
    POINT p{x, y};
    ClientToScreen(hwnd_, &p);
    const ktLinear::Point2d screen = toolkitScreenPoint(hwnd_, p);
    return MouseEvent(local, windowPoint, screen, button, mouseButtonsOf(wParam), clickCount,
                      modifiersOf(wParam));
}

void WinWindow::onMouseMove(WPARAM wParam, LPARAM lParam) {
    // Windows sends one WM_MOUSELEAVE per request, so tracking is asked for again at the first
    // move after each leave. That same move counts as the pointer entering.
    if (!trackingLeave_) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = hwnd_;
        TrackMouseEvent(&track);
        trackingLeave_ = true;
        if (window_)
            window_->handleEnter();
    }
    if (!window_)
        return;
    MouseEvent event = mouseEvent(wParam, lParam, 0, 0);
    // The window may hold the move back; button and wheel events flush what is held before they
    // are handled, which keeps the order of events.
    window_->deferMotion(event);
}

void WinWindow::onLeftButton(UINT message, WPARAM wParam, LPARAM lParam) {
    // Capture keeps the moves and the release of a drag coming while the pointer is outside the
    // window.
    if (message == WM_LBUTTONDOWN)
        SetCapture(hwnd_);
    if (window_) {
        // The moves held back for the motion timer came before this button:
        // they are handled first, so that a quick drag ends where the
        // pointer let go and not where the last timer tick saw it.
        (void)window_->flushDeferred();
        // A double click has count 2; a plain press and a release both have 0.
        MouseEvent event =
            mouseEvent(wParam, lParam, MouseButton::Left, message == WM_LBUTTONDBLCLK ? 2 : 0);
        window_->handleMouse(event);
    }
    // Released after the event is handled, so the handler still runs with the mouse captured.
    if (message == WM_LBUTTONUP)
        ReleaseCapture();
}

void WinWindow::onMouseWheel(WPARAM wParam, LPARAM lParam) {
    if (!window_)
        return;
    (void)window_->flushDeferred();
    // Wheel messages give the position in screen pixels, unlike the other mouse messages, so the
    // screen point is taken first and p is then converted to client pixels.
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    const ktLinear::Point2d screen = toolkitScreenPoint(hwnd_, p);
    ScreenToClient(hwnd_, &p);
    Rectangle frame;
    window_->frame(frame);
    const double ux = clientUnit(p.x), uy = clientUnit(p.y);
    const ktLinear::Point2d local{ux, frame.height() - uy - 1};
    const WPARAM keys = LOWORD(wParam);
    // The high word is signed and counts 120 per notch; divided by 8 it gives degrees, 15 for one
    // notch. The buttons and modifier keys are in the low word.
    WheelEvent event(static_cast<short>(HIWORD(wParam)) / 8.0, true, local, {ux, uy}, screen,
                     mouseButtonsOf(keys), modifiersOf(keys));
    window_->handleWheel(event);
}

void WinWindow::onMouseLeave() {
    trackingLeave_ = false;
    if (window_)
        window_->handleLeave();
}

void WinWindow::setShown(bool show) {
    if (!IsWindow(hwnd_))
        return;
    // The toolkit window hears of hiding while it is still visible, and of showing once it is
    // visible.
    if (!show && window_)
        window_->willHide();
    ShowWindow(hwnd_, show ? SW_SHOW : SW_HIDE);
    // The popup follows the panel's visibility but is shown without activation, which stays with
    // the panel.
    if (controls_ && IsWindow(controls_->hwnd()))
        ShowWindow(controls_->hwnd(), show ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (show) {
        EnableWindow(hwnd_, TRUE);
        if (window_)
            window_->didShow();
    }
}

// Shows the panel and handles the thread's messages until endModalLoop sets the flag, then returns
// the result given there. -1 means that the application is quitting.
int WinWindow::runModalLoop() {
    setShown(true);
    modalDone_ = false;
    modalResult_ = -1;
    // The keyboard belongs to the window that runs: Enter and Escape reach
    // it (and its dialog keys) instead of a window disabled under it. A
    // field of its own that already has the keyboard keeps it.
    HWND focus = GetFocus();
    HWND focusRoot = focus ? GetAncestor(focus, GA_ROOT) : nullptr;
    if (!focus || (focus != hwnd_ && !IsChild(hwnd_, focus) &&
                   (!focusRoot || !IsWindowEnabled(focusRoot))))
        SetFocus(hwnd_);
    while (!modalDone_) {
        MSG msg;
        bool quit = false;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                modalResult_ = -1;
                // WM_QUIT was taken off the queue here, so it is posted again for the loops
                // further out, which would otherwise run on.
                PostQuitMessage(0);
                break;
            }
            // The dialog handling deals with Tab, Enter and Escape and dispatches what it takes,
            // so such a message must not be dispatched again. Enter and Escape come back as
            // WM_COMMAND, which processMessage turns into key events.
            if (!IsDialogMessageW(hwnd_, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            // Messages still waiting are left to the caller's loop.
            if (modalDone_)
                break;
        }
        if (quit) {
            modalDone_ = true;
            break;
        }
        // Sleeps until something new arrives. The flag is tested first, since a loop that has just
        // ended would otherwise wait for one more message.
        if (!modalDone_)
            WaitMessage();
    }
    return modalResult_;
}

// Only records the result; the loop returns once the message being handled is finished. Setting
// the flag does not wake a waiting loop, so the call belongs in the handling of a message.
void WinWindow::endModalLoop(int result) {
    modalResult_ = result;
    modalDone_ = true;
}

// The control is created without a parent, so it would not go with the panel by itself. Clearing
// the handle lets the call be repeated.
void WinWindow::destroyToolTips() {
    if (toolTips_)
        DestroyWindow(toolTips_);
    toolTips_ = nullptr;
}

void WinWindow::updateToolTips() {
    destroyToolTips();
    if (!window_ || !hwnd_)
        return;
    // The visit starts without a control, so the tools are built from nothing each time and items
    // that have gone leave none behind. If no item has a label, toolTips_ ends up null.
    kt::RefPtr<LayoutItemTipVisitContext> context(new LayoutItemTipVisitContext(this, nullptr));
    window_->visit(*context);
    toolTips_ = context->toolTips();
}

} // namespace ktUI
