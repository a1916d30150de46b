/*
 * Turns pointer, button, wheel and key events into window messages, and answers the API calls
 * about keys, capture, focus and the cursor. A move or button event stores the cursor place, is
 * routed to a window by capture or hit testing, and ends as a post to the thread that owns the
 * window. Two key tables exist: a shared one that changes as events arrive, and one per thread
 * that changes as its messages are applied. The lock is released before messages are sent to
 * window procedures, so windows are kept by handle and looked up again afterwards.
 */
#include "Components/Platform/Window/Input.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/KeyTablePrivate.h"
#include "Components/Platform/Window/MessageQueuePrivate.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowBackendPrivate.h"
#include "Components/Platform/Window/WindowPrivate.h"
#include "Components/Platform/Window/WindowTestHooks.h"

#include <array>
#include <cstdlib>

using namespace PlatWin;

namespace PlatInput {

// Works in three steps: pick a candidate under the lock, ask it and what lies beneath it for
// WM_NCHITTEST without the lock, then fill in thread, disabled flag and client place under the
// lock again. A null window in the result means that nobody takes the event. A captured target
// skips the hit test and counts as HTCLIENT wherever the pointer is.
Target route(POINT screen, HWND over) {
    Target t;
    Window* start = nullptr;
    {
        std::lock_guard guard(lock());
        State& s = state();
        Window* w = nullptr;
        if (s.capture && (w = find(s.capture))) {
            t.captured = true;
            t.hit = HTCLIENT;
        } else {
            start = over ? find(over) : nullptr;
            // The search stays inside the window the caller named if that is a top-level one. If
            // it is not, or nothing in it lies at the point, start goes back to null, and the
            // later search beneath a transparent child is then unrestricted too.
            if (start && isTopLevel(start))
                w = windowWithin(start, screen);
            if (!w) {
                start = nullptr;
                w = windowAt(nullptr, screen);
            }
        }
        if (!w)
            return t;
        t.window = w->handle;
    }
    if (!t.captured) {
        // A child that lets the pointer through (a group box, a label) hands
        // the point to what lies beneath it: a sibling under it, or else its
        // parent.
        std::vector<Window*> passed;
        for (int guardCount = 0; t.window && guardCount < 64; ++guardCount) {
            t.hit =
                SendMessageW(t.window, WM_NCHITTEST, 0,
                             MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
            if (t.hit != HTTRANSPARENT)
                break;
            // The hit test ran window code without the lock, so the handle is looked up afresh. A
            // window that has gone, or a transparent one that is no child, ends the search with no
            // target.
            std::lock_guard guard(lock());
            Window* w = find(t.window);
            if (!w || !(w->style & WS_CHILD)) {
                t.window = nullptr;
                break;
            }
            passed.push_back(w);
            Window* under = windowAt(start, screen, &passed);
            t.window = under ? under->handle : w->parent->handle;
        }
    }
    std::lock_guard guard(lock());
    Window* w = find(t.window);
    if (!w) {
        t.window = nullptr;
        return t;
    }
    t.thread = w->thread;
    for (Window* x = w; x && !x->isDesktop; x = x->parent)
        if (x->style & WS_DISABLED)
            t.disabled = true;
    // With the client origin at (100, 50), the screen point (130, 45) becomes (30, -5); a captured
    // window does get such negative coordinates.
    POINT o = clientOrigin(w);
    t.client = POINT{screen.x - o.x, screen.y - o.y};
    return t;
}

} // namespace PlatInput

namespace {

constexpr UINT kDoubleClickTime = 500;
constexpr UINT kHoverTime = 400;
constexpr int kHoverSize = 4;

struct InputState {
    // One byte per virtual key: 0x80 while it is down, 0x01 as a toggle that a fresh press flips.
    std::array<BYTE, 256> async{};
    // Set when another key goes down while Alt is held, so that a lone tap of Alt can be told from
    // a chord.
    bool otherKeySinceAlt = false;
    // Double clicks.
    HWND lastDownWindow = nullptr;
    int lastDownButton = 0;
    uint64_t lastDownTime = 0;
    uint32_t lastDownEventTime = 0; // the display's stamp; 0 without one
    POINT lastDownPoint{};
    // Keeps a third quick press from making a second double click: three presses give down, double
    // click, down.
    bool lastDownWasDouble = false;
    // Leave and hover tracking.
    HWND tracked = nullptr;
    // Leave and hover are one-shot requests for the one tracked window; posting the message
    // disarms its request.
    bool leaveArmed = false;
    bool hoverArmed = false;
    DWORD hoverTime = kHoverTime;
    uint64_t hoverStart = 0;
    RECT hoverRect{};
    // The window a button's press was posted to, until the press is taken
    // from the queue.
    HWND pressWaiting = nullptr;
    int pressWaitingButton = 0;
    LRESULT pressWaitingHit = HTNOWHERE;
};

// The object is never deleted, so it stays usable while static objects are being destroyed. No
// lock is taken here; that is left to the callers.
InputState& input() {
    static auto* s = new InputState;
    return *s;
}

// The keyboard as this thread has seen it through its messages. It trails the shared table, which
// changes as soon as an event arrives, so code handling an older message sees the keys as they
// were then.
thread_local std::array<BYTE, 256> tKeys{};

WPARAM mouseKeys(const std::array<BYTE, 256>& k) {
    WPARAM mk = 0;
    if (k[VK_LBUTTON] & 0x80)
        mk |= MK_LBUTTON;
    if (k[VK_RBUTTON] & 0x80)
        mk |= MK_RBUTTON;
    if (k[VK_MBUTTON] & 0x80)
        mk |= MK_MBUTTON;
    if (k[VK_XBUTTON1] & 0x80)
        mk |= MK_XBUTTON1;
    if (k[VK_XBUTTON2] & 0x80)
        mk |= MK_XBUTTON2;
    if (k[VK_SHIFT] & 0x80)
        mk |= MK_SHIFT;
    if (k[VK_CONTROL] & 0x80)
        mk |= MK_CONTROL;
    return mk;
}

using PlatInput::route;
using PlatInput::Target;

MSG makeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT screen) {
    MSG m;
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    m.pt = screen;
    return m;
}

// Keeps the low 16 bits of each coordinate: (-5, 30) packs as 0x001EFFFB, so a receiver must
// sign-extend both halves.
LPARAM packPoint(POINT p) {
    return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

// Leave tracking: the pointer is no longer over the tracked client area.
void checkLeave(const Target& t) {
    HWND leave = nullptr;
    {
        std::lock_guard guard(lock());
        InputState& in = input();
        if (!in.tracked || !in.leaveArmed)
            return;
        // The pointer counts as inside while it is over the client area of the tracked window, or
        // while that window holds the capture. Moving onto the window's own border is a leave.
        if (t.window == in.tracked && (t.hit == HTCLIENT || t.captured))
            return;
        leave = in.tracked;
        in.tracked = nullptr;
        in.leaveArmed = in.hoverArmed = false;
    }
    PostMessageW(leave, WM_MOUSELEAVE, 0, 0);
}

// Called with the lock held. The box is half-open and 5 pixels wide: around x = 100 it runs from
// 98 up to but not including 103, so the pointer may drift two pixels either way.
void restartHover(POINT screen) {
    InputState& in = input();
    in.hoverStart = platClockNow();
    in.hoverRect = RECT{screen.x - kHoverSize / 2, screen.y - kHoverSize / 2,
                        screen.x + kHoverSize / 2 + 1, screen.y + kHoverSize / 2 + 1};
}

// Button 2 is the right one and 3 the middle one. The 0 for an unknown number makes mouseButton
// ignore the event.
int buttonVk(int button) {
    switch (button) {
    case 1:
        return VK_LBUTTON;
    case 2:
        return VK_RBUTTON;
    case 3:
        return VK_MBUTTON;
    case 4:
        return VK_XBUTTON1;
    case 5:
        return VK_XBUTTON2;
    default:
        return 0;
    }
}

// Relies on the order of the Windows message numbers, where up follows down by one and the double
// click by two: WM_LBUTTONDOWN is 0x0201, so the up is 0x0202 and the double click 0x0203. Both X
// buttons share one message, and mouseButton puts into wParam which one it was.
UINT buttonMessage(int button, bool down, bool dbl, bool client) {
    UINT base;
    switch (button) {
    case 1:
        base = client ? WM_LBUTTONDOWN : WM_NCLBUTTONDOWN;
        break;
    case 2:
        base = client ? WM_RBUTTONDOWN : WM_NCRBUTTONDOWN;
        break;
    case 3:
        base = client ? WM_MBUTTONDOWN : WM_NCMBUTTONDOWN;
        break;
    default:
        base = WM_XBUTTONDOWN;
        break;
    }
    if (!down)
        return base + 1;
    return dbl ? base + 2 : base;
}

UINT genericKey(UINT vk) {
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return vk;
    }
}

UINT sidedKey(UINT vk) {
    switch (vk) {
    case VK_SHIFT:
        return VK_LSHIFT;
    case VK_CONTROL:
        return VK_LCONTROL;
    case VK_MENU:
        return VK_LMENU;
    default:
        return vk;
    }
}

// The toggle bit survives the release, so pressing Caps Lock twice goes 0x81, 0x01, 0x80, 0x00.
// Callers pass toggle as false where the bit must not flip, as for an autorepeat or the sided copy
// of a modifier.
void setKey(std::array<BYTE, 256>& keys, UINT vk, bool down, bool toggle) {
    BYTE& k = keys[vk & 0xFF];
    if (down) {
        if (toggle)
            k ^= 0x01;
        k |= 0x80;
    } else {
        k &= static_cast<BYTE>(~0x80);
    }
}

} // namespace

namespace PlatWin {

void applyKeyStateOf(const MSG& msg) {
    UINT m = msg.message;
    if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_KEYUP || m == WM_SYSKEYUP) {
        // Reads the bits as key() packs them: 31 is set on a release, 30 when the key was already
        // down. A repeat must not flip the toggle.
        bool down = !(msg.lParam & (LPARAM(1) << 31));
        bool repeat = (msg.lParam & (LPARAM(1) << 30)) != 0;
        UINT vk = static_cast<UINT>(msg.wParam) & 0xFF;
        bool extended = (msg.lParam & (LPARAM(1) << 24)) != 0;
        setKey(tKeys, vk, down, down && !repeat);
        if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
            // The right-hand codes are one above the left-hand ones (VK_LCONTROL is 0xA2,
            // VK_RCONTROL 0xA3), so the extended flag can simply be added.
            UINT sided = sidedKey(vk) + (extended ? 1 : 0);
            setKey(tKeys, sided, down, false);
        }
        return;
    }
    if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) && m != WM_MOUSEWHEEL && m != WM_MOUSEHWHEEL) {
        WPARAM mk = LOWORD(msg.wParam);
        setKey(tKeys, VK_LBUTTON, mk & MK_LBUTTON, false);
        setKey(tKeys, VK_RBUTTON, mk & MK_RBUTTON, false);
        setKey(tKeys, VK_MBUTTON, mk & MK_MBUTTON, false);
    }
}

void forgetWindowInInput(HWND window) {
    InputState& in = input();
    if (in.tracked == window) {
        in.tracked = nullptr;
        in.leaveArmed = in.hoverArmed = false;
    }
    if (in.lastDownWindow == window)
        in.lastDownWindow = nullptr;
}

// Gives the clock time at which a hover falls due, or 0 when there is nothing to wait for. A
// thread that does not own the tracked window gets 0, as pollInputDeadlines would do nothing
// there.
uint64_t nextInputDeadline() {
    std::lock_guard guard(lock());
    InputState& in = input();
    if (!in.hoverArmed || !in.tracked)
        return 0;
    Window* w = find(in.tracked);
    if (!w || w->thread != GetCurrentThreadId())
        return 0;
    return in.hoverStart + in.hoverTime;
}

// Posts WM_MOUSEHOVER once the pointer has stayed in the hover box long enough. Just hoverArmed is
// cleared; the window stays tracked, so a leave request still stands.
void pollInputDeadlines() {
    HWND target = nullptr;
    POINT client{};
    WPARAM mk = 0;
    {
        std::lock_guard guard(lock());
        InputState& in = input();
        if (!in.hoverArmed || !in.tracked || platClockNow() < in.hoverStart + in.hoverTime)
            return;
        Window* w = find(in.tracked);
        if (!w || w->thread != GetCurrentThreadId())
            return;
        in.hoverArmed = false;
        target = in.tracked;
        POINT o = clientOrigin(w);
        client = POINT{state().cursor.x - o.x, state().cursor.y - o.y};
        mk = mouseKeys(in.async);
    }
    PostMessageW(target, WM_MOUSEHOVER, mk, packPoint(client));
}

bool inputRetrieved(const MSG& msg) {
    switch (msg.message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDBLCLK: {
        std::lock_guard guard(lock());
        // Once its press is out of the queue, a release is no longer redirected by
        // releaseAfterWaitingPress.
        if (input().pressWaiting == msg.hwnd)
            input().pressWaiting = nullptr;
        // A press is routed as the display reports it, but taken from the
        // queue only after what came before it: a key read just before it
        // may have opened a modal dialog that disabled the pressed window
        // since. A disabled window takes no clicks, so the press goes no
        // further (it would give the window's control the keyboard and
        // activate the window under the dialog).
        for (Window* x = find(msg.hwnd); x && !x->isDesktop; x = x->parent)
            if (x->style & WS_DISABLED)
                return true;
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace PlatWin

namespace PlatInput {

// The place is stored before routing, so window code run by the hit test already reads it from
// GetCursorPos. Leave and hover are settled before the early return, because moving onto no window
// at all also ends the stay over the tracked one.
void mouseMove(POINT screen, HWND over) {
    {
        std::lock_guard guard(lock());
        state().cursor = screen;
    }
    Target t = route(screen, over);
    checkLeave(t);
    {
        std::lock_guard guard(lock());
        InputState& in = input();
        if (in.hoverArmed && in.tracked == t.window &&
            (screen.x < in.hoverRect.left || screen.x >= in.hoverRect.right ||
             screen.y < in.hoverRect.top || screen.y >= in.hoverRect.bottom))
            restartHover(screen);
    }
    if (!t.window || t.disabled)
        return;
    if (!t.captured)
        SendMessageW(t.window, WM_SETCURSOR, reinterpret_cast<WPARAM>(t.window),
                     MAKELPARAM(static_cast<WORD>(t.hit), WM_MOUSEMOVE));
    WPARAM mk;
    {
        std::lock_guard guard(lock());
        mk = mouseKeys(input().async);
    }
    MSG m = t.hit == HTCLIENT ? makeMessage(t.window, WM_MOUSEMOVE, mk, packPoint(t.client), screen)
                              : makeMessage(t.window, WM_NCMOUSEMOVE, static_cast<WPARAM>(t.hit),
                                            packPoint(screen), screen);
    postInput(t.thread, m, std::u16string(), false, true);
}

// A release read before the press it ends was handled goes where the press
// went, as the window would have had it had it taken the capture on the
// press in time. The window that is pressed decides where its release
// goes; routed by the place alone, a release read in one go with its press
// (a quick click, or one a window manager held and let through late, with
// the place the pointer had by then) passed a window that took the capture
// and kept it.
void releaseAfterWaitingPress(int button, POINT screen, Target* t) {
    std::lock_guard guard(lock());
    InputState& in = input();
    // Applies while a press of the same button is still queued. If A was pressed and the pointer
    // is over B by the time of the release, the release goes to A with A's thread, the hit code of
    // the press and A's client coordinates.
    Window* w = in.pressWaiting && in.pressWaitingButton == button ? find(in.pressWaiting)
                                                                    : nullptr;
    if (!w || w->handle == t->window)
        return;
    t->window = w->handle;
    t->thread = w->thread;
    t->hit = in.pressWaitingHit;
    t->disabled = false;
    for (Window* x = w; x && !x->isDesktop; x = x->parent)
        if (x->style & WS_DISABLED)
            t->disabled = true;
    POINT o = clientOrigin(w);
    t->client = POINT{screen.x - o.x, screen.y - o.y};
}

// The shared key table changes first, so GetAsyncKeyState follows the button even when the event
// reaches no window, meets a disabled one or is eaten during activation.
void mouseButton(int button, bool down, POINT screen, HWND over, uint32_t eventTime) {
    int vk = buttonVk(button);
    if (!vk)
        return;
    {
        std::lock_guard guard(lock());
        state().cursor = screen;
        setKey(input().async, static_cast<UINT>(vk), down, down);
    }
    Target t = route(screen, over);
    if (!down && !t.captured)
        releaseAfterWaitingPress(button, screen, &t);
    checkLeave(t);
    if (!t.window || t.disabled)
        return;
    bool client = t.hit == HTCLIENT;
    // The message a plain press or release would have. WM_MOUSEACTIVATE and WM_SETCURSOR must name
    // it before it is known whether the press is a double click.
    UINT probe = buttonMessage(button, down, false, client);
    if (down && !t.captured) {
        HWND top = nullptr;
        bool activateIt = false;
        {
            std::lock_guard guard(lock());
            Window* w = find(t.window);
            Window* r = w ? root(w) : nullptr;
            if (r && state().active != r->handle && !(r->exStyle & WS_EX_NOACTIVATE)) {
                top = r->handle;
                activateIt = true;
            }
        }
        if (activateIt) {
            LRESULT ma = SendMessageW(t.window, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                      MAKELPARAM(static_cast<WORD>(t.hit), probe));
            // The two EAT answers end the press here: it is not posted, nor remembered as the
            // first half of a double click.
            if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT)
                activate(top, WA_CLICKACTIVE, false);
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT)
                return;
        }
        SendMessageW(t.window, WM_SETCURSOR, reinterpret_cast<WPARAM>(t.window),
                     MAKELPARAM(static_cast<WORD>(t.hit), probe));
    }
    bool dbl = false;
    WPARAM mk;
    {
        std::lock_guard guard(lock());
        InputState& in = input();
        if (down) {
            uint64_t now = platClockNow();
            Window* w = find(t.window);
            bool classAllows = !client || (w && w->cls && (w->cls->style & CS_DBLCLKS));
            int cx = GetSystemMetrics(SM_CXDOUBLECLK), cy = GetSystemMetrics(SM_CYDOUBLECLK);
            // Two presses the display stamped are as far apart as its stamps
            // say, not as their reading: a window manager holding the first
            // press, or the program busy between reading the two, does not
            // part a user's double click, and two clicks given apart but
            // read together stay two.
            const bool quick = eventTime && in.lastDownEventTime
                                   ? uint32_t(eventTime - in.lastDownEventTime) <= kDoubleClickTime
                                   : now - in.lastDownTime <= kDoubleClickTime;
            // The unsigned 32-bit difference survives a wrap of the display's clock: a stamp of
            // 100 after one of 4294967236 is 160 apart. The halved metrics count each way from the
            // last press, so a width of 4 allows 2 pixels left or right.
            if (!in.lastDownWasDouble && in.lastDownWindow == t.window &&
                in.lastDownButton == button && quick &&
                std::abs(screen.x - in.lastDownPoint.x) <= cx / 2 &&
                std::abs(screen.y - in.lastDownPoint.y) <= cy / 2 && classAllows)
                dbl = true;
            in.lastDownWindow = t.window;
            in.lastDownButton = button;
            in.lastDownTime = now;
            in.lastDownEventTime = eventTime;
            in.lastDownPoint = screen;
            in.lastDownWasDouble = dbl;
        }
        mk = mouseKeys(in.async);
        // Noted before the post below, since the owning thread may take the press from the queue
        // at once, and inputRetrieved must then find it here to clear it. A release clears it as
        // well.
        in.pressWaiting = down ? t.window : nullptr;
        in.pressWaitingButton = button;
        in.pressWaitingHit = t.hit;
    }
    UINT message = buttonMessage(button, down, dbl, client);
    WPARAM wParam = client ? mk : static_cast<WPARAM>(t.hit);
    if (button >= 4)
        wParam = MAKEWPARAM(client ? mk : 0, button == 4 ? 1 : 2);
    LPARAM lParam = client ? packPoint(t.client) : packPoint(screen);
    postInput(t.thread, makeMessage(t.window, message, wParam, lParam, screen), std::u16string(),
              false, false);
}

void mouseWheel(int delta, POINT screen, bool horizontal, HWND over) {
    Target t = route(screen, over);
    if (!t.window) {
        std::lock_guard guard(lock());
        if (Window* f = find(state().focus)) {
            t.window = f->handle;
            t.thread = f->thread;
        }
    }
    if (!t.window || t.disabled)
        return;
    WPARAM mk;
    {
        std::lock_guard guard(lock());
        mk = mouseKeys(input().async);
    }
    // Wheel messages carry screen coordinates even for the client area. The delta keeps its sign
    // in the high word: -120 is stored as 0xFF88.
    MSG m = makeMessage(t.window, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL,
                        MAKEWPARAM(mk, static_cast<WORD>(static_cast<SHORT>(delta))),
                        packPoint(screen), screen);
    postInput(t.thread, m, std::u16string(), false, false);
}

// Records the key in the shared table, builds the message and posts it together with the text it
// types. With textKnown set, an empty text means that the key types nothing; without it, the text
// is worked out from the key and the modifiers.
void key(UINT virtualKey, bool down, const std::u16string& text, bool textKnown) {
    UINT vk = genericKey(virtualKey & 0xFF);
    // VK_RSHIFT gives the pair VK_SHIFT and VK_RSHIFT, while a bare VK_SHIFT is taken for the left
    // one. For other keys both codes are the same, and the table is set once.
    UINT sided = virtualKey != vk ? (virtualKey & 0xFF) : sidedKey(vk);
    HWND target = nullptr;
    DWORD thread = 0;
    UINT message;
    LPARAM lParam;
    std::u16string chars;
    {
        std::lock_guard guard(lock());
        InputState& in = input();
        // Read before the table changes: a key that is already down makes this press an
        // autorepeat, which sets bit 30 and leaves the toggle alone.
        bool previous = (in.async[vk] & 0x80) != 0;
        setKey(in.async, vk, down, down && !previous);
        if (sided != vk)
            setKey(in.async, sided, down, false);
        // Two clicks with a key typed between them are two clicks, however
        // quick: the second places the caret rather than picking a word.
        if (down && vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU)
            in.lastDownWindow = nullptr;
        if (vk == VK_MENU && down && !previous)
            in.otherKeySinceAlt = false;
        else if (down && vk != VK_MENU && (in.async[VK_MENU] & 0x80))
            in.otherKeySinceAlt = true;
        // Read after the table changed, so alt is already false when Alt itself goes up. That
        // release is therefore chosen by otherKeySinceAlt: Alt tapped alone ends in WM_SYSKEYUP,
        // Alt+F in WM_KEYUP.
        bool alt = (in.async[VK_MENU] & 0x80) != 0;
        bool ctrl = (in.async[VK_CONTROL] & 0x80) != 0;
        // Ctrl together with Alt is how AltGr types characters, so it does not make a system key.
        bool sys = (alt && !ctrl) || vk == VK_F10;
        if (down)
            message = sys ? WM_SYSKEYDOWN : WM_KEYDOWN;
        else if (vk == VK_MENU)
            message = in.otherKeySinceAlt ? WM_KEYUP : WM_SYSKEYUP;
        else
            message = sys ? WM_SYSKEYUP : WM_KEYUP;
        PlatKeys::KeyInfo k = PlatKeys::info(sided);
        if (!k.scan)
            k = PlatKeys::info(vk);
        // Holds the repeat count, scan code, extended flag, Alt, previous state and release bit. A
        // first press with scan code 0x1E gives 0x001E0001 and its release 0xC01E0001, since a key
        // being released was down before.
        lParam = 1 | (LPARAM(k.scan) << 16) | (LPARAM(k.extended ? 1 : 0) << 24) |
                 (LPARAM(alt ? 1 : 0) << 29) | (LPARAM((down ? previous : true) ? 1 : 0) << 30) |
                 (LPARAM(down ? 0 : 1) << 31);
        State& s = state();
        // With no focus, the active window gets the key as a system key. With neither, the key is
        // dropped, though the shared table already has it.
        Window* w = find(s.focus);
        if (!w) {
            w = find(s.active);
            if (w && message == WM_KEYDOWN)
                message = WM_SYSKEYDOWN;
            else if (w && message == WM_KEYUP)
                message = WM_SYSKEYUP;
        }
        if (!w)
            return;
        target = w->handle;
        thread = w->thread;
        if (down) {
            if (textKnown) {
                chars = text;
            } else {
                char16_t c = PlatKeys::character(vk, (in.async[VK_SHIFT] & 0x80) != 0,
                                                 (in.async[VK_CAPITAL] & 0x01) != 0, ctrl, alt);
                if (c)
                    chars.push_back(c);
            }
        }
    }
    MSG m = makeMessage(target, message, vk, lParam, state().cursor);
    postInput(thread, m, chars, true, false);
}

// A default Target matches no tracked window, so an armed leave request is answered.
void pointerLeft() {
    Target none;
    checkLeave(none);
}

// Alt counts as used before it goes up, so a release made this way gives WM_KEYUP, not the
// WM_SYSKEYUP of a lone tap.
void releaseUnseen(UINT virtualKey) {
    {
        std::lock_guard guard(lock());
        input().otherKeySinceAlt = true;
    }
    key(virtualKey, false, std::u16string(), true);
}

} // namespace PlatInput

// Answers from this thread's table. A key that is down gives a negative value and a toggled one an
// odd value, so TranslateMessage can test for < 0 and & 1; down and toggled gives 0xFF81.
SHORT GetKeyState(int virtualKey) {
    BYTE k = tKeys[static_cast<size_t>(virtualKey) & 0xFF];
    return static_cast<SHORT>(((k & 0x80) ? 0xFF80 : 0) | (k & 0x01));
}

// Reads the shared table, so it also sees keys whose messages are still queued. The toggle bit is
// not reported.
SHORT GetAsyncKeyState(int virtualKey) {
    std::lock_guard guard(lock());
    BYTE k = input().async[static_cast<size_t>(virtualKey) & 0xFF];
    return static_cast<SHORT>((k & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* keys) {
    if (!keys)
        return FALSE;
    std::copy(tKeys.begin(), tKeys.end(), keys);
    return TRUE;
}

UINT MapVirtualKeyW(UINT code, UINT mapType) {
    switch (mapType) {
    case 0:
        return PlatKeys::info(code).scan;
    case 1:
        return PlatKeys::fromScan(code);
    case 2: {
        char16_t c = PlatKeys::character(code, false, false, false, false);
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        return c;
    }
    default:
        return 0;
    }
}

// Null means either that nothing was captured before or that the call failed. The previous holder
// is told after the lock is released, and not at all when it captures again.
HWND SetCapture(HWND window) {
    HWND old;
    {
        std::lock_guard guard(lock());
        Window* w = findOrFail(window);
        if (!w || w->isDesktop)
            return nullptr;
        State& s = state();
        old = s.capture;
        s.capture = window;
        backend().grabPointer(root(w), true);
    }
    if (old && old != window)
        SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return old;
}

// The capture is cleared before WM_CAPTURECHANGED is sent, so a handler that calls GetCapture
// finds none.
BOOL ReleaseCapture() {
    HWND old;
    {
        std::lock_guard guard(lock());
        State& s = state();
        old = s.capture;
        s.capture = nullptr;
        if (Window* w = find(old))
            backend().grabPointer(root(w), false);
    }
    if (old)
        SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    std::lock_guard guard(lock());
    return state().capture;
}

HWND SetFocus(HWND window) {
    HWND old;
    if (window) {
        HWND top;
        bool needActivate;
        {
            std::lock_guard guard(lock());
            Window* w = findOrFail(window);
            if (!w || w->isDesktop)
                return nullptr;
            top = root(w)->handle;
            needActivate = state().active != top;
        }
        if (needActivate)
            activate(top, WA_ACTIVE, false);
    }
    {
        std::lock_guard guard(lock());
        State& s = state();
        // Read after the activation, which may have moved the focus itself or, by running window
        // code, destroyed the window. If the window has the focus by now, no messages are sent.
        old = s.focus;
        if (window && !find(window))
            return nullptr;
        if (old == window)
            return old;
        s.focus = window;
        // The keyboard given anew inside a window supersedes what its
        // disabling took away.
        if (Window* w = find(window))
            root(w)->focusBeforeDisable = nullptr;
    }
    // The state has already changed, so GetFocus gives the new window in the handlers of both
    // messages. The old window is told first, if it still exists.
    if (old && IsWindow(old))
        SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (window)
        SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    std::lock_guard guard(lock());
    return state().focus;
}

// A query comes before a cancel, and a cancel before a new request. One window is tracked at a
// time for the whole program; asking for another drops the earlier requests without a message.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool leaveNow = false;
    {
        std::lock_guard guard(lock());
        InputState& in = input();
        if (track->dwFlags & TME_QUERY) {
            track->dwFlags = (in.leaveArmed ? TME_LEAVE : 0) | (in.hoverArmed ? TME_HOVER : 0);
            track->hwndTrack = in.tracked;
            track->dwHoverTime = in.hoverTime;
            return TRUE;
        }
        Window* w = findOrFail(track->hwndTrack);
        if (!w)
            return FALSE;
        if (track->dwFlags & TME_CANCEL) {
            if (in.tracked == track->hwndTrack) {
                if (track->dwFlags & TME_LEAVE)
                    in.leaveArmed = false;
                if (track->dwFlags & TME_HOVER)
                    in.hoverArmed = false;
            }
            return TRUE;
        }
        if (in.tracked != track->hwndTrack) {
            in.leaveArmed = in.hoverArmed = false;
            in.tracked = track->hwndTrack;
        }
        POINT c = state().cursor;
        Window* under = windowAt(nullptr, c);
        POINT o = clientOrigin(w);
        // The window itself, not a child or another window above it, must be at the point, and the
        // point must be in its client area. Holding the capture counts as inside too.
        bool inside = under == w && c.x >= o.x && c.y >= o.y &&
                      c.x < o.x + (w->client.right - w->client.left) &&
                      c.y < o.y + (w->client.bottom - w->client.top);
        if (state().capture == track->hwndTrack)
            inside = true;
        if (track->dwFlags & TME_LEAVE) {
            in.leaveArmed = true;
            leaveNow = !inside;
        }
        if (track->dwFlags & TME_HOVER) {
            in.hoverArmed = true;
            in.hoverTime = track->dwHoverTime == HOVER_DEFAULT ? kHoverTime : track->dwHoverTime;
            restartHover(c);
        }
        // A leave asked for while the pointer is already outside is answered at once, and a hover
        // asked for with it is dropped.
        if (leaveNow) {
            in.tracked = nullptr;
            in.leaveArmed = in.hoverArmed = false;
        }
    }
    if (leaveNow)
        PostMessageW(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
    wakeThread(GetCurrentThreadId());
    return TRUE;
}

BOOL GetCursorPos(POINT* point) {
    if (!point)
        return FALSE;
    std::lock_guard guard(lock());
    *point = state().cursor;
    return TRUE;
}

// After moving the real pointer this takes the path of an ordinary move, so leave, hover and
// cursor follow. The lock is released first, because mouseMove sends messages.
BOOL SetCursorPos(int x, int y) {
    {
        std::lock_guard guard(lock());
        backend().warpPointer(x, y);
    }
    PlatInput::mouseMove(POINT{x, y});
    return TRUE;
}

UINT GetDoubleClickTime() {
    return kDoubleClickTime;
}

BOOL SwapMouseButton(BOOL) {
    return FALSE;
}

// Text stored with the key press wins over a lookup in the key table, and known but empty text
// posts nothing. A key release returns TRUE without posting.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg)
        return FALSE;
    UINT m = msg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_KEYUP && m != WM_SYSKEYUP)
        return FALSE;
    if (m == WM_KEYUP || m == WM_SYSKEYUP)
        return TRUE;
    bool known = false;
    const std::u16string* text = lastKeyText(*msg, &known);
    std::u16string chars;
    if (text && known) {
        chars = *text;
    } else {
        UINT vk = static_cast<UINT>(msg->wParam);
        char16_t c =
            PlatKeys::character(vk, GetKeyState(VK_SHIFT) < 0, (GetKeyState(VK_CAPITAL) & 1) != 0,
                                GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0);
        if (c)
            chars.push_back(c);
    }
    // The text goes out one UTF-16 unit at a time, so a character outside the basic plane arrives
    // as two messages.
    UINT charMessage = m == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    for (char16_t c : chars)
        PostMessageW(msg->hwnd, charMessage, c, msg->lParam);
    return TRUE;
}

// Test hooks.

const char* platWindowBackendName() {
    std::lock_guard guard(lock());
    return backend().name();
}

void platInjectMouseMove(int x, int y) {
    PlatInput::mouseMove(POINT{x, y});
}

// The move comes first, so leave, hover and cursor are settled at the new place before the button
// changes.
void platInjectMouseButton(int button, bool down, int x, int y) {
    PlatInput::mouseMove(POINT{x, y});
    PlatInput::mouseButton(button, down, POINT{x, y});
}

void platInjectMouseWheel(int delta, int x, int y, bool horizontal) {
    PlatInput::mouseWheel(delta, POINT{x, y}, horizontal);
}

// A null text lets key() work out the characters; an empty string says that the key types none.
void platInjectKey(UINT virtualKey, bool down, const char16_t* text) {
    PlatInput::key(virtualKey, down, text ? std::u16string(text) : std::u16string(),
                   text != nullptr);
}

void platShowCursor(HCURSOR cursor) {
    std::lock_guard guard(lock());
    backend().showCursor(cursor);
}
