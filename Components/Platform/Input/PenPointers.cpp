/*
 * Turns pen samples into pointer messages, or into mouse input over non-client areas, and answers
 * the calls that read a message's pen data. deliver() compares each sample with the state kept in
 * its Pointer, writes a frame into that pointer's ring and queues a message with the frame's
 * serial. Once the message leaves the queue, retrieved() makes its serials current, and the pen
 * calls at the end copy from there. Messages a window declines come back through promote(). The
 * window core's lock guards the state; it is let go before mouse input or activation, so a pointer
 * still needed afterwards is looked up again.
 */
#include "Components/Platform/Input/PenPointersPrivate.h"
#include "Components/Platform/Input/TouchPointersPrivate.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Input/Pointer.h"
#include "Components/Platform/Input/WintabPrivate.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/MessageQueuePrivate.h"
#include "Components/Platform/Window/WindowBackendPrivate.h"
#include "Components/Platform/Window/WindowPrivate.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace PlatPen {

namespace {

// Frames kept per pointer: enough for every message of a busy window to
// find its own, allocated once when the device is declared.
constexpr uint64_t kFrameStore = 1024;
// Frames one message reports at most; older ones of a long wait are gone.
constexpr uint64_t kMaxHistory = 512;

// Each device is a single pointer, so its messages are always the primary ones.
constexpr WORD kPenMessageBase = POINTER_MESSAGE_FLAG_PRIMARY | POINTER_MESSAGE_FLAG_CONFIDENCE;

// One pen device: its frame ring, the state its last sample left behind, and the frames of the
// message last retrieved. Guarded by the window core's lock.
struct Pointer {
    int device = 0;
    UINT32 id = 0;
    Device desc;
    std::vector<POINTER_PEN_INFO> frames; // kFrameStore, indexed by serial
    uint64_t next = 1;                    // serial of the next frame
    UINT32 frameId = 0;

    bool inRange = false;
    bool inContact = false;    // touching through pointer messages
    bool mouseContact = false; // touching where the pen is a mouse
    bool promotedDown = false; // DefWindowProcW pressed the left button for it
    HWND hover = nullptr;      // the window that had WM_POINTERENTER
    HWND contact = nullptr;    // the window of the contact, until the lift
    double lastX = 0;
    double lastY = 0;

    // The message most recently retrieved.
    uint64_t current = 0;
    uint64_t historyFirst = 0; // empty when above historyLast
    uint64_t historyLast = 0;

    // Serials start at 1 and the ring holds the last 1024: with next at 1030, serials 6 to 1029
    // can still be read.
    uint64_t oldest() const { return next > kFrameStore ? next - kFrameStore : 1; }
    // Null for serial 0 (nothing retrieved yet), for one not written yet and for one whose slot
    // was reused. The result points into the ring, so it holds only while the lock is kept.
    const POINTER_PEN_INFO* frame(uint64_t serial) const {
        if (serial == 0 || serial >= next || serial < oldest())
            return nullptr;
        return &frames[serial % kFrameStore];
    }
    // Frames may be overwritten after their message was retrieved; the start moves up so that the
    // history covers readable ones only.
    uint64_t historyStart() const { return std::max(historyFirst, oldest()); }
    // Zero before the first retrieval, where historyLast is 0, and after a skip, where the first
    // serial lies above the last.
    UINT32 historyCount() const {
        uint64_t first = historyStart();
        return historyLast >= first && historyLast ? static_cast<UINT32>(historyLast - first + 1)
                                                   : 0;
    }
};

struct Pens {
    std::vector<std::unique_ptr<Pointer>> pointers;
    // Counts up without reusing a number, so the id of a removed device does not find a later one.
    int nextDevice = 1;
};

// Leaked on purpose: the display thread may deliver during static
// destruction.
Pens& pens() {
    static auto* p = new Pens;
    return *p;
}

// The lock is held by the callers of these two.
Pointer* byDevice(int device) {
    for (auto& p : pens().pointers)
        if (p->device == device)
            return p.get();
    return nullptr;
}

Pointer* byId(UINT32 id) {
    for (auto& p : pens().pointers)
        if (p->id == id)
            return p.get();
    return nullptr;
}

// A plain cast rounds toward zero and would put -0.5 on pixel 0; floor gives -1, which matters on
// screens left of or above the origin.
int floorToInt(double v) {
    return static_cast<int>(std::floor(v));
}

bool isEraser(const Pointer& p, const Sample& s) {
    return p.desc.kind == Kind::Eraser || s.eraser;
}

// The message flags of the pen's state after the sample.
WORD messageFlags(const Sample& s, bool inRange, bool contact) {
    WORD f = kPenMessageBase;
    if (inRange)
        f |= POINTER_MESSAGE_FLAG_INRANGE;
    if (contact)
        f |= POINTER_MESSAGE_FLAG_INCONTACT | POINTER_MESSAGE_FLAG_FIRSTBUTTON;
    if (s.buttons & kBarrel)
        f |= POINTER_MESSAGE_FLAG_SECONDBUTTON;
    if (s.buttons & kBarrel2)
        f |= POINTER_MESSAGE_FLAG_THIRDBUTTON;
    return f;
}

// Writes the frame of a message into the pointer's store; answers its
// serial. The lock is held.
uint64_t writeFrame(Pointer& p, const Sample& s, HWND target, WORD flags, POINTER_FLAGS event) {
    // The serial picks the slot, overwriting the frame written 1024 serials earlier. The slot is
    // cleared first because the flags below are added with |=.
    const uint64_t serial = p.next++;
    POINTER_PEN_INFO& f = p.frames[serial % kFrameStore];
    f = POINTER_PEN_INFO{};
    POINTER_INFO& i = f.pointerInfo;
    i.pointerType = PT_PEN;
    i.pointerId = p.id;
    i.frameId = ++p.frameId;
    i.pointerFlags = flags | event;
    i.sourceDevice = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7E000 + p.device));
    i.hwndTarget = target;
    i.ptPixelLocation = POINT{floorToInt(s.x), floorToInt(s.y)};
    // HIMETRIC from the virtual screen's origin, rounded: the fraction of
    // the pixel survives in it.
    const RECT& v = PlatWin::desktop()->rect;
    // For example, 100.25 pixels from the left edge at 10 units per pixel gives 1002.5, stored as
    // 1003, while the pixel location is 100.
    i.ptHimetricLocation =
        POINT{static_cast<LONG>(std::lround((s.x - v.left) * p.desc.himetricPerPixelX)),
              static_cast<LONG>(std::lround((s.y - v.top) * p.desc.himetricPerPixelY))};
    i.ptPixelLocationRaw = i.ptPixelLocation;
    i.ptHimetricLocationRaw = i.ptHimetricLocation;
    i.dwTime = s.time ? s.time : GetTickCount();
    // The stored frame counts only itself; the reading calls put the message's real count into
    // their copies.
    i.historyCount = 1;
    if (GetAsyncKeyState(VK_SHIFT) < 0)
        i.dwKeyStates |= POINTER_MOD_SHIFT;
    if (GetAsyncKeyState(VK_CONTROL) < 0)
        i.dwKeyStates |= POINTER_MOD_CTRL;
    // Contact is taken from the message flags, not from the tip button, so the frame of a lift
    // reports pressure 0 and an eraser that is inverted but no longer erasing.
    const bool contact = (flags & POINTER_MESSAGE_FLAG_INCONTACT) != 0;
    if (s.buttons & kBarrel)
        f.penFlags |= PEN_FLAG_BARREL;
    if (isEraser(p, s))
        f.penFlags |= contact ? (PEN_FLAG_INVERTED | PEN_FLAG_ERASER) : PEN_FLAG_INVERTED;
    f.penMask = PEN_MASK_PRESSURE | (p.desc.hasTilt ? PEN_MASK_TILT_X | PEN_MASK_TILT_Y : 0);
    f.pressure = scaledPressure(s.pressure, p.desc.pressureMin, p.desc.pressureMax, contact);
    f.tiltX = std::clamp(s.tiltX, -90, 90);
    f.tiltY = std::clamp(s.tiltY, -90, 90);
    return serial;
}

// Queues one pointer message with its frame. The lock is held (it comes
// before the queue's lock, as everywhere).
void postMessage(Pointer& p, const Sample& s, HWND target, UINT message, WORD flags) {
    // A window that is gone gets neither message nor frame, and no serial is used up.
    PlatWin::Window* w = PlatWin::find(target);
    if (!w)
        return;
    // WM_POINTERENTER and WM_POINTERLEAVE have no event bit. These bits lie above the low 16, so
    // they go into the frame only and not into wParam.
    POINTER_FLAGS event = message == WM_POINTERDOWN     ? POINTER_FLAG_DOWN
                          : message == WM_POINTERUP     ? POINTER_FLAG_UP
                          : message == WM_POINTERUPDATE ? POINTER_FLAG_UPDATE
                                                        : 0;
    const uint64_t serial = writeFrame(p, s, target, flags, event);
    const POINTER_INFO& i = p.frames[serial % kFrameStore].pointerInfo;
    MSG m;
    m.hwnd = target;
    m.message = message;
    m.wParam = MAKEWPARAM(static_cast<WORD>(p.id), flags);
    // Each coordinate is cut to 16 bits; -5 becomes 0xFFFB, which GET_X_LPARAM in promote()
    // extends back to -5.
    m.lParam =
        MAKELPARAM(static_cast<WORD>(i.ptPixelLocation.x), static_cast<WORD>(i.ptPixelLocation.y));
    m.time = i.dwTime;
    m.pt = i.ptPixelLocation;
    PlatWin::postPointerInput(w->thread, m, serial);
}

// A window being destroyed can still be found, but counts as gone here. The lock is held by the
// caller.
bool alive(HWND window) {
    PlatWin::Window* w = PlatWin::find(window);
    return w && !w->destroying;
}

// A touch on an inactive window activates it, unless the window answers
// WM_POINTERACTIVATE otherwise (as WM_MOUSEACTIVATE for the mouse).
void activateFor(HWND target, WPARAM wParam) {
    // The question goes to the touched window, while the activation goes to its root. Only the
    // handle is carried out of the locked block, because SendMessageW runs a window procedure and
    // the lock must be free by then.
    HWND top = nullptr;
    {
        std::lock_guard guard(PlatWin::lock());
        PlatWin::Window* w = PlatWin::find(target);
        PlatWin::Window* r = w ? PlatWin::root(w) : nullptr;
        // Nothing is asked when the root is already active or refuses activation by its style.
        if (!r || PlatWin::state().active == r->handle || (r->exStyle & WS_EX_NOACTIVATE))
            return;
        top = r->handle;
    }
    LRESULT answer =
        SendMessageW(target, WM_POINTERACTIVATE, wParam, MAKELPARAM(HTCLIENT, WM_POINTERDOWN));
    if (answer == PA_ACTIVATE)
        PlatWin::activate(top, WA_CLICKACTIVE, false);
}

// The pen is a mouse where pointer messages do not go (non-client areas):
// moves, and the tip as the left button. Called with the lock, which it
// lets go of.
void asMouse(Pointer& p, const Sample& s, POINT screen,
             std::unique_lock<std::recursive_mutex>& guard) {
    // The button goes out only when the tip differs from mouseContact; a sample that leaves the
    // tip as it was is a plain move.
    const bool tip = (s.buttons & kTip) != 0;
    const bool press = tip && !p.mouseContact;
    const bool release = !tip && p.mouseContact;
    // Recorded before the unlock, so a sample arriving on another thread does not press twice.
    // After the unlock the pointer may be removed, so nothing below uses it, and the caller must
    // return at once.
    p.mouseContact = tip;
    guard.unlock();
    // The move comes first, so that the button acts at the new position.
    PlatInput::mouseMove(screen);
    if (press || release)
        PlatInput::mouseButton(1, press, screen);
}

} // namespace

UINT32 scaledPressure(double raw, double min, double max, bool contact) {
    if (!contact)
        return 0;
    if (!(max > min))
        return 1024; // no range to scale by: a touch is full pressure
    // With a range of 0 to 1023, raw 512 gives 512.5 and is reported as 513, and raw 1023 gives
    // 1024. Values outside the range are clamped to its ends.
    double v = (raw - min) * 1024.0 / (max - min);
    return static_cast<UINT32>(std::clamp(std::lround(v), 0l, 1024l));
}

int addDevice(const Device& device) {
    auto p = std::make_unique<Pointer>();
    p->desc = device;
    // The ring is allocated before the lock is taken, which keeps the locked part short.
    p->frames.resize(kFrameStore);
    std::lock_guard guard(PlatWin::lock());
    p->device = pens().nextDevice++;
    // The first device has id 1 and pointer id 2. The mask keeps the id within the low word of
    // wParam, where byId() gets it from.
    p->id = static_cast<UINT32>(p->device + 1) & 0xFFFF;
    const int id = p->device;
    PlatWintab::deviceAdded(id, device);
    pens().pointers.push_back(std::move(p));
    return id;
}

void removeDevice(int device) {
    double x = 0, y = 0;
    {
        // The lock is released before deliver(). It is recursive, so if it were still held here,
        // the unlock inside deliver() would not free it for the mouse input.
        std::lock_guard guard(PlatWin::lock());
        Pointer* p = byDevice(device);
        if (!p)
            return;
        x = p->lastX;
        y = p->lastY;
    }
    // The leave is reported at the last known position with no buttons held.
    Sample out;
    out.device = device;
    out.kind = SampleKind::Leave;
    out.x = x;
    out.y = y;
    deliver(out);
    std::lock_guard guard(PlatWin::lock());
    PlatWintab::deviceRemoved(device);
    auto& list = pens().pointers;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [device](const auto& p) { return p->device == device; }),
               list.end());
}

// Handles one sample: the leave first, then a pen already acting as a mouse, then the choice of
// the window, hover changes, and last the contact or the move.
void deliver(const Sample& s) {
    const POINT screen{floorToInt(s.x), floorToInt(s.y)};
    std::unique_lock guard(PlatWin::lock());
    Pointer* p = byDevice(s.device);
    if (!p)
        return;
    // Kept by value to find the pointer again after the lock was let go, when p may no longer be
    // valid.
    const int device = p->device;
    // The tablet facade reads the same samples, before the pointer
    // messages are made of them.
    PlatWintab::penSample(s);
    p->lastX = s.x;
    p->lastY = s.y;
    if (s.kind != SampleKind::Leave)
        PlatWin::state().cursor = screen;
    if (p->hover && !alive(p->hover))
        p->hover = nullptr;
    // If the window of the contact is gone, the contact ends without a lift message. A tip still
    // held then touches down anew on the window found below.
    if (p->contact && !alive(p->contact)) {
        p->contact = nullptr;
        p->inContact = false;
    }

    if (s.kind == SampleKind::Leave) {
        // Out of range: the tip lifts first where it touches.
        if (p->inContact)
            postMessage(*p, s, p->contact, WM_POINTERUP, messageFlags(s, true, false));
        if (p->hover)
            postMessage(*p, s, p->hover, WM_POINTERLEAVE, messageFlags(s, false, false));
        // The state is cleared before the unlock, so the flag is saved first to release the left
        // button afterwards.
        const bool mouseUp = p->mouseContact;
        p->inRange = p->inContact = p->mouseContact = false;
        p->hover = p->contact = nullptr;
        if (mouseUp) {
            guard.unlock();
            PlatInput::mouseButton(1, false, screen);
        }
        return;
    }

    // Any sample but a leave brings the pen into range, so a motion without an Enter before it
    // works too.
    const bool cameIntoRange = !p->inRange;
    p->inRange = true;
    // An Enter counts as hovering even with the tip bit set; the touch starts with the next
    // sample.
    const bool tip = s.kind != SampleKind::Enter && (s.buttons & kTip) != 0;

    // A press that began as a mouse stays one until the tip lifts, even when the pen moves over a
    // client area meanwhile.
    if (p->mouseContact) {
        asMouse(*p, s, screen, guard);
        return;
    }

    // The window of a contact keeps the pen until the lift; otherwise the
    // pen goes where the mouse would (the capture, else the window under it).
    HWND target = nullptr;
    bool client = false;
    if (p->inContact) {
        target = p->contact;
        client = true;
    } else {
        guard.unlock();
        PlatInput::Target t = PlatInput::route(screen);
        guard.lock();
        p = byDevice(device);
        if (!p)
            return;
        // A disabled window counts as no window: the pen leaves its hover window and no mouse
        // input is made. A capture takes the pen outside the client area as well.
        target = t.disabled ? nullptr : t.window;
        client = target && (t.hit == HTCLIENT || t.captured);
    }

    if (!client) {
        // The pen is still in range here, only no longer over a client area, so the flags keep
        // INRANGE.
        if (p->hover)
            postMessage(*p, s, p->hover, WM_POINTERLEAVE, messageFlags(s, true, false));
        p->hover = nullptr;
        if (target)
            asMouse(*p, s, screen, guard);
        return;
    }

    // The old window is left before the new one is entered. NEW is set only when the pen has just
    // come into range, not when it crosses from one window to another.
    if (target != p->hover) {
        if (p->hover)
            postMessage(*p, s, p->hover, WM_POINTERLEAVE, messageFlags(s, true, false));
        WORD flags = messageFlags(s, true, p->inContact);
        if (cameIntoRange)
            flags |= POINTER_MESSAGE_FLAG_NEW;
        postMessage(*p, s, target, WM_POINTERENTER, flags);
        p->hover = target;
    }

    // Activation comes before the touch and runs window code with the lock free. The device may be
    // removed or the window destroyed by then, so both are checked again before the contact is
    // recorded.
    if (!p->inContact && tip) {
        const WORD flags = messageFlags(s, true, true);
        guard.unlock();
        activateFor(target, MAKEWPARAM(static_cast<WORD>(p->id), flags));
        guard.lock();
        p = byDevice(device);
        if (!p || !alive(target))
            return;
        p->inContact = true;
        p->contact = target;
        postMessage(*p, s, target, WM_POINTERDOWN, flags);
    } else if (p->inContact && !tip) {
        // The lift goes to the window that got the touch. The pen stays in range, so no
        // WM_POINTERLEAVE follows.
        postMessage(*p, s, p->contact, WM_POINTERUP, messageFlags(s, true, false));
        p->inContact = false;
        p->contact = nullptr;
    } else if (s.kind != SampleKind::Enter) {
        // Barrel button changes arrive here too, as updates with different flags. An Enter sends
        // nothing beyond the WM_POINTERENTER above.
        postMessage(*p, s, target, WM_POINTERUPDATE, messageFlags(s, true, p->inContact));
    }
}

void leftWindows() {
    // The leaves are collected under the lock and delivered without it, since deliver() must be
    // able to free the lock for mouse input.
    std::vector<Sample> leaving;
    {
        std::lock_guard guard(PlatWin::lock());
        for (auto& p : pens().pointers) {
            if (!p->inRange)
                continue;
            Sample s;
            s.device = p->device;
            s.kind = SampleKind::Leave;
            s.x = p->lastX;
            s.y = p->lastY;
            leaving.push_back(s);
        }
    }
    for (const Sample& s : leaving)
        deliver(s);
}

void retrieved(const MSG& msg, uint64_t first, uint64_t last) {
    std::lock_guard guard(PlatWin::lock());
    Pointer* p = byId(GET_POINTERID_WPARAM(msg.wParam));
    if (!p)
        return;
    p->current = last;
    p->historyLast = last;
    // Keeps the newest 512: for serials 1 to 1000 the history starts at 489.
    p->historyFirst = last + 1 > kMaxHistory ? std::max(first, last + 1 - kMaxHistory) : first;
}

// Enter and leave messages of a pen answer true without making any mouse input; an id that is no
// pen's answers false.
bool promote(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    const UINT32 id = GET_POINTERID_WPARAM(wParam);
    const WORD flags = GET_POINTER_MESSAGE_FLAGS_WPARAM(wParam);
    const POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    bool press = false, release = false;
    {
        std::lock_guard guard(PlatWin::lock());
        Pointer* p = byId(id);
        if (!p)
            return false;
        // promotedDown pairs the buttons: a lift releases the left button only if the touch was
        // declined too, so a window that handled WM_POINTERDOWN itself gets no stray release.
        if (message == WM_POINTERDOWN && (flags & POINTER_MESSAGE_FLAG_INCONTACT) &&
            !p->promotedDown) {
            press = true;
            p->promotedDown = true;
        } else if (message == WM_POINTERUP && p->promotedDown) {
            release = true;
            p->promotedDown = false;
        } else if (message != WM_POINTERUPDATE) {
            return true;
        }
    }
    if (press || release)
        PlatInput::mouseButton(1, press, screen);
    else
        PlatInput::mouseMove(screen);
    return true;
}

} // namespace PlatPen

using namespace PlatPen;

// Pens are looked up first, then fingers; their ids come from different ranges.
BOOL GetPointerType(UINT32 pointerId, POINTER_INPUT_TYPE* pointerType) {
    std::lock_guard guard(PlatWin::lock());
    const bool pen = byId(pointerId) != nullptr;
    if (!pointerType || (!pen && !PlatTouch::isTouchPointer(pointerId))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pointerType = pen ? PT_PEN : PT_TOUCH;
    return TRUE;
}

BOOL GetPointerPenInfo(UINT32 pointerId, POINTER_PEN_INFO* penInfo) {
    std::lock_guard guard(PlatWin::lock());
    Pointer* p = byId(pointerId);
    const POINTER_PEN_INFO* f = p ? p->frame(p->current) : nullptr;
    if (!penInfo || !f) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *penInfo = *f;
    // Only the caller's copy gets the count of the whole message.
    penInfo->pointerInfo.historyCount = p->historyCount();
    return TRUE;
}

BOOL GetPointerTouchInfo(UINT32 pointerId, POINTER_TOUCH_INFO* touchInfo) {
    if (!PlatTouch::touchInfo(pointerId, touchInfo)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

BOOL GetPointerFramePenInfoHistory(UINT32 pointerId, UINT32* entriesCount, UINT32* pointerCount,
                                   POINTER_PEN_INFO* penInfo) {
    std::lock_guard guard(PlatWin::lock());
    Pointer* p = byId(pointerId);
    if (!p || !entriesCount || !pointerCount || !p->frame(p->current)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // After a skip this is 0 while the current frame remains, so the call succeeds with no
    // entries.
    const UINT32 available = p->historyCount();
    if (!penInfo) {
        *entriesCount = available;
        *pointerCount = 1;
        return TRUE;
    }
    if (*pointerCount < 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const UINT32 n = std::min(*entriesCount, available);
    for (UINT32 k = 0; k < n; ++k) {
        // With three frames ending at serial 10, the entries are 10, 9 and 8 with history counts
        // 3, 2 and 1. frame() is not null here, as n stays within the readable history and the
        // lock is held.
        penInfo[k] = *p->frame(p->historyLast - k);
        penInfo[k].pointerInfo.historyCount = available - k;
    }
    *entriesCount = n;
    *pointerCount = 1;
    return TRUE;
}

BOOL SkipPointerFrameMessages(UINT32 pointerId) {
    std::lock_guard guard(PlatWin::lock());
    Pointer* p = byId(pointerId);
    if (!p) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Empties the history by putting its start above its end; the current frame stays, so
    // GetPointerPenInfo still answers.
    p->historyFirst = p->historyLast + 1;
    return TRUE;
}
