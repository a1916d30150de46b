/*
 * Picks a colour from anywhere on the screen by running a message loop of its own inside `pick`.
 * An overlay window over all monitors takes the mouse capture; moves are turned into screen
 * pixels, sampled and previewed, and a release or the Alt key ends the loop. The canvas view's
 * tablet inputs are suspended before the loop and resumed after it, so code added in between must
 * not return early. The canvas source, display scale, idle hook and class registration are shared
 * by all pickers of the process.
 */
#include "Application/Shell/Win32/TpWinEyeDropper.h"

#include "Application/Shell/Win32/TpWin32Window.h"

#include "Components/Base/OS/ktOSVersion.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Monitors.h"

namespace {

constexpr char16_t kEyeDropperClass[] = u"com.tamro.TpWinEyeDropper";
constexpr UINT kWintabPacket = 0x7FF0;
// The contact flag of a pointer message lies in the high word of wParam: 0x4 shifted by 16 bits is
// 0x40000.
constexpr WPARAM kPointerInContact = 0x40000;

TpWin32Window* (*gCanvasWindow)() = nullptr;
float gScaleX = 1.0f;
float gScaleY = 1.0f;
std::function<void()>& idleHook() {
    static std::function<void()> hook;
    return hook;
}

bool gClassRegistered = false;

struct Sample {
    bool have = false;
    POINT point;
};

} // namespace

TpWinEyeDropper::~TpWinEyeDropper() = default;

const char16_t* TpWinEyeDropper::overlayClass() {
    return kEyeDropperClass;
}

void TpWinEyeDropper::setCanvasWindow(TpWin32Window* (*current)()) {
    gCanvasWindow = current;
}

void TpWinEyeDropper::setDisplayScale(float horizontal, float vertical) {
    gScaleX = horizontal;
    gScaleY = vertical;
}

void TpWinEyeDropper::setIdleHook(std::function<void()> hook) {
    idleHook() = std::move(hook);
}

bool TpWinEyeDropper::pick(ktColor& out, float, float) {
    TpWin32Window* view = gCanvasWindow ? gCanvasWindow() : nullptr;
    HWND viewWindow = view ? view->getHwnd() : nullptr;
    HINSTANCE module =
        viewWindow ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(viewWindow, GWLP_HINSTANCE))
                   : GetModuleHandleW(nullptr);
    HCURSOR cursor =
        LoadCursorW(module, unavailable ? u"eyedropper_unavailable.cur" : u"eyedropper.cur");

    // The window class is registered once per process; the flag stays false after a failure, so
    // the next pick tries again.
    if (!gClassRegistered) {
        WNDCLASSEXW wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = module;
        wc.lpszClassName = kEyeDropperClass;
        gClassRegistered = RegisterClassExW(&wc) != 0;
    }
    int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN), vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    HWND overlay =
        CreateWindowExW(WS_EX_TRANSPARENT | WS_EX_TOPMOST, kEyeDropperClass, kEyeDropperClass,
                        WS_POPUP, vx, vy, vw, vh, viewWindow, nullptr, module, nullptr);
    if (!overlay)
        return false;
    // The class outlives a pick but the cursor depends on `unavailable`, so it is set each time.
    // DefWindowProcW answers WM_SETCURSOR with the class cursor.
    SetClassLongPtrW(overlay, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
    SetWindowPos(overlay, nullptr, 0, 0, 0, 0,
                 SWP_SHOWWINDOW | SWP_NOREDRAW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    SetCursor(cursor);

    if (view) {
        view->wintabInput().suspend();
        view->inkInput().suspend();
    }
    SetCapture(overlay);
    HDC screen = GetDC(nullptr);
    bool done = false, picked = false, penInContact = false;
    Sample last;
    COLORREF lastColor = 0;
    float scaleX = gScaleX > 0 ? gScaleX : 1.0f, scaleY = gScaleY > 0 ? gScaleY : 1.0f;

    // Screen pixel of a message position (client coordinates of the
    // message's window for mouse messages, screen coordinates for pointer
    // messages). A release queued before the overlay took the capture is
    // addressed to the window under the pointer then, in its coordinates.
    auto position = [&](const MSG& msg, bool pointer) {
        double x = GET_X_LPARAM(msg.lParam), y = GET_Y_LPARAM(msg.lParam);
        bool scale = true;
        if (!pointer) {
            POINT local{static_cast<LONG>(x), static_cast<LONG>(y)};
            if (msg.hwnd && msg.hwnd != overlay && IsWindow(msg.hwnd)) {
                ClientToScreen(msg.hwnd, &local);
                x = local.x;
                y = local.y;
            } else {
                // Overlay coordinates start at the corner of the virtual screen, which is negative
                // with a monitor left of the main one: vx = -1920 and x = 100 give screen x =
                // -1820.
                x += vx;
                y += vy;
            }
        } else {
            // Pointer positions are scaled only from Windows 8.1 on, while mouse positions are
            // always scaled.
            scale = isWindows81OrLater();
        }
        if (scale) {
            // At scale 1.25, x = 103 gives 128.75, and with the half added 129.25, which the cast
            // cuts to pixel 129.
            x = x * scaleX + 0.5;
            y = y * scaleY + 0.5;
        }
        return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
    };
    auto sample = [&](POINT p) {
        // Repeated messages for the same pixel stop here, before the screen is read.
        if (last.have && last.point.x == p.x && last.point.y == p.y)
            return;
        last.have = true;
        last.point = p;
        picked = true;
        COLORREF color = GetPixel(screen, p.x, p.y);
        if (color == lastColor)
            return;
        // Kept outside the lambda because this is the colour handed back when Alt ends the pick.
        lastColor = color;
        ktColor c;
        c.setBytes(GetRValue(color), GetGValue(color), GetBValue(color), 255);
        previewColor(c);
    };

    MSG msg;
    while (!done) {
        // Paint messages go first, one per turn, so windows keep redrawing while the loop holds
        // back their other input.
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) {
            DispatchMessageW(&msg);
            continue;
        }
        bool any = false;
        while (!done && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            any = true;
            switch (msg.message) {
            case WM_LBUTTONUP:
            case WM_RBUTTONUP:
            case WM_MBUTTONUP:
            case WM_CAPTURECHANGED:
            case WM_POINTERUP: {
                picked = true;
                POINT p = position(msg, msg.message == WM_POINTERUP);
                // The pixel is read again at the release point, so a click without any earlier
                // move still yields a colour.
                lastColor = GetPixel(screen, p.x, p.y);
                done = true;
                break;
            }
            case WM_POINTERUPDATE:
                // A hovering pen is ignored. After the first contact mouse moves are ignored for
                // the rest of the pick, so only the pen's own positions count.
                if (msg.wParam & kPointerInContact) {
                    penInContact = true;
                    sample(position(msg, true));
                }
                break;
            case WM_MOUSEMOVE:
                if (!penInContact)
                    sample(position(msg, false));
                break;
            case WM_SETCURSOR:
                DispatchMessageW(&msg);
                break;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                if (msg.wParam == VK_MENU && temporary)
                    holdKeyReleased = false;
                break;
            case WM_KEYUP:
            case WM_SYSKEYUP:
                // Releasing Alt ends the pick in either mode, but only the temporary mode records
                // it in `holdKeyReleased`. With nothing sampled yet, `pick` returns false and
                // leaves `out` alone.
                if (msg.wParam == VK_MENU) {
                    if (temporary)
                        holdKeyReleased = true;
                    done = true;
                }
                break;
            default:
                break;
            }
        }
        if (!done && !any) {
            if (idleHook()) {
                // Running a copy lets the hook replace or remove itself through `setIdleHook`
                // while it is being called.
                std::function<void()> hook = idleHook();
                hook();
                // WaitMessage does not wake for messages that an earlier peek has already seen, so
                // whatever the hook queued is handled before waiting.
                if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
                    continue;
            }
            WaitMessage();
        }
    }

    // Another window may have taken the capture meanwhile, and its capture must not be released.
    if (GetCapture() == overlay)
        ReleaseCapture();
    ReleaseDC(nullptr, screen);
    ShowWindow(overlay, SW_HIDE);
    DestroyWindow(overlay);
    if (view && view->getHwnd()) {
        view->startMouseTracking();
        // Pen messages queued during the pick are dropped before the inputs resume; otherwise the
        // canvas could still receive them as its own input.
        view->drainMessages(kWintabPacket);
        view->drainMessages(WM_APP + 3);
        view->drainMessages(WM_APP + 7);
        view->wintabInput().resume();
        view->inkInput().resume();
    }
    if (picked)
        out.setBytes(GetRValue(lastColor), GetGValue(lastColor), GetBValue(lastColor), 255);
    return picked;
}

TpEyeDropper* createEyeDropper() {
    return new TpWinEyeDropper;
}
