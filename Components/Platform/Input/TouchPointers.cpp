/*
 * Turns touch contacts into pointer messages and keeps their frames for GetPointerTouchInfo.
 * deliver() binds a finger to a window and a new pointer id when it touches, and later reports
 * follow that binding until the lift. post() writes each frame into one ring shared by all fingers
 * and queues the message with its serial; retrieved() then points the id at the frame of the
 * message taken. The state is guarded by the window core's lock, while the search for the window
 * runs before deliver() takes it.
 */
#include "Components/Platform/Input/TouchPointersPrivate.h"

#include "Components/Platform/Window/MessageQueuePrivate.h"
#include "Components/Platform/Window/WindowBackendPrivate.h"
#include "Components/Platform/Window/WindowPrivate.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace PlatTouch {

namespace {

// Frames kept for all fingers together, indexed by serial: a message
// retrieved long after its frame was overwritten answers nothing.
constexpr uint64_t kTouchFrames = 4096;
// Touch pointer ids run above those of the pens (device id + 1).
constexpr UINT32 kFirstTouchId = 0x100;
// Ids run from 0x100 to 0xFEFF and then start over, so they fit the low word of wParam.
constexpr UINT32 kTouchIdSpan = 0xFE00;
constexpr UINT32 kTouchMaskContactArea = 0x1;

// A finger that is down, from its Begin to its End. Its target stays the window it first touched,
// wherever it moves.
struct Finger {
    // The device's own number for the finger, matched only among the fingers of that device.
    int64_t contact = 0;
    UINT32 id = 0;
    HWND target = nullptr;
    // Set when no other finger of the device was down at the touch; it does not pass to another
    // finger later.
    bool primary = false;
    /// The contact's size as last reported (0: none reported yet).
    double width = 0;
    double height = 0;
};

struct TouchDevice {
    int id = 0;
    std::string name;
    // Stays in use when the device is declared without a positive scale.
    double himetricPerPixel = 26.458;
    std::vector<Finger> fingers;
};

// Unlike the pens, which have a ring each, all fingers share one ring, one serial counter and one
// frame counter.
struct Touch {
    std::vector<std::unique_ptr<TouchDevice>> devices;
    int nextDevice = 1;
    UINT32 nextPointer = 0;
    std::vector<POINTER_TOUCH_INFO> frames = std::vector<POINTER_TOUCH_INFO>(kTouchFrames);
    uint64_t next = 1;
    UINT32 frameId = 0;
    /// Pointer id -> serial of its frame retrieved last (else its newest).
    std::map<UINT32, uint64_t> current;
};

// Leaked on purpose: the display thread may deliver during static
// destruction.
Touch& touch() {
    static Touch* t = new Touch;
    return *t;
}

TouchDevice* deviceOf(int id) {
    for (auto& d : touch().devices)
        if (d->id == id)
            return d.get();
    return nullptr;
}

const POINTER_TOUCH_INFO* frameOf(uint64_t serial) {
    Touch& t = touch();
    // With next at 5000, serial 904 is the oldest still readable; the slot of 903 was reused by
    // 4999.
    if (serial == 0 || serial >= t.next || t.next - serial > kTouchFrames)
        return nullptr;
    return &t.frames[serial % kTouchFrames];
}

// Forgets pointers whose frames are gone, so the map stays small.
void prune() {
    Touch& t = touch();
    // The map is searched for dead entries only once it holds 256 ids, so most posts pay nothing
    // for it.
    if (t.current.size() < 256)
        return;
    std::erase_if(t.current, [](const auto& entry) { return !frameOf(entry.second); });
}

// Writes the frame and queues its message. The lock is held.
void post(TouchDevice& d, const Finger& f, const Contact& c, UINT message) {
    // A window gone or being destroyed gets no message, and no frame is written for it.
    PlatWin::Window* w = PlatWin::find(f.target);
    if (!w || w->destroying)
        return;
    Touch& t = touch();
    // A lifted finger is out of range as well as out of contact, whereas a lifted pen goes on
    // hovering.
    const bool down = message != WM_POINTERUP;
    WORD flags = POINTER_MESSAGE_FLAG_CONFIDENCE;
    if (down)
        flags |= POINTER_MESSAGE_FLAG_INRANGE | POINTER_MESSAGE_FLAG_INCONTACT |
                 POINTER_MESSAGE_FLAG_FIRSTBUTTON;
    if (f.primary)
        flags |= POINTER_MESSAGE_FLAG_PRIMARY;
    if (message == WM_POINTERDOWN)
        flags |= POINTER_MESSAGE_FLAG_NEW;
    const POINTER_FLAGS event = message == WM_POINTERDOWN ? POINTER_FLAG_DOWN
                                : message == WM_POINTERUP ? POINTER_FLAG_UP
                                                          : POINTER_FLAG_UPDATE;
    const uint64_t serial = t.next++;
    POINTER_TOUCH_INFO& frame = t.frames[serial % kTouchFrames];
    // Clears what the slot held before, so a contact without a size does not show an older one's
    // mask and rectangle.
    frame = POINTER_TOUCH_INFO{};
    POINTER_INFO& i = frame.pointerInfo;
    i.pointerType = PT_TOUCH;
    i.pointerId = f.id;
    i.frameId = ++t.frameId;
    i.pointerFlags = flags | event;
    i.sourceDevice = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7F000 + d.id));
    i.hwndTarget = f.target;
    i.ptPixelLocation =
        POINT{static_cast<LONG>(std::floor(c.x)), static_cast<LONG>(std::floor(c.y))};
    const RECT& v = PlatWin::desktop()->rect;
    // At 26.458 units per pixel, 100.5 pixels from the left edge give 2659, while the pixel
    // location is 100.
    i.ptHimetricLocation =
        POINT{static_cast<LONG>(std::lround((c.x - v.left) * d.himetricPerPixel)),
              static_cast<LONG>(std::lround((c.y - v.top) * d.himetricPerPixel))};
    i.ptPixelLocationRaw = i.ptPixelLocation;
    i.ptHimetricLocationRaw = i.ptHimetricLocation;
    i.dwTime = c.time ? c.time : GetTickCount();
    i.historyCount = 1;
    // The rectangle is centred on the pixel and its halves are rounded: a width of 9 gives halves
    // of 5 and a rectangle 10 wide.
    if (f.width > 0 && f.height > 0) {
        frame.touchMask = kTouchMaskContactArea;
        const LONG halfW = static_cast<LONG>(std::lround(f.width / 2));
        const LONG halfH = static_cast<LONG>(std::lround(f.height / 2));
        frame.rcContact = RECT{i.ptPixelLocation.x - halfW, i.ptPixelLocation.y - halfH,
                               i.ptPixelLocation.x + halfW, i.ptPixelLocation.y + halfH};
        frame.rcContactRaw = frame.rcContact;
    }
    // Makes the id known to isTouchPointer() at once, even before its first message is retrieved.
    t.current[f.id] = serial;
    prune();
    MSG m;
    m.hwnd = f.target;
    m.message = message;
    m.wParam = MAKEWPARAM(static_cast<WORD>(f.id), flags);
    m.lParam =
        MAKELPARAM(static_cast<WORD>(i.ptPixelLocation.x), static_cast<WORD>(i.ptPixelLocation.y));
    m.time = i.dwTime;
    m.pt = i.ptPixelLocation;
    PlatWin::postPointerInput(w->thread, m, serial);
}

} // namespace

int addDevice(const std::string& name, double himetricPerPixel) {
    auto d = std::make_unique<TouchDevice>();
    d->name = name;
    if (himetricPerPixel > 0)
        d->himetricPerPixel = himetricPerPixel;
    std::lock_guard guard(PlatWin::lock());
    d->id = touch().nextDevice++;
    const int id = d->id;
    touch().devices.push_back(std::move(d));
    return id;
}

void removeDevice(int device) {
    // Lifts every finger still down before the device is forgotten. They are collected first
    // because deliver() erases from the list this loop walks.
    std::vector<Contact> lifts;
    {
        std::lock_guard guard(PlatWin::lock());
        TouchDevice* d = deviceOf(device);
        if (!d)
            return;
        for (const Finger& f : d->fingers) {
            Contact c;
            c.device = device;
            c.contact = f.contact;
            c.phase = Phase::End;
            // The lift happens at the finger's last pixel; if that frame was overwritten, the
            // position stays at the contact's default.
            if (const POINTER_TOUCH_INFO* last = frameOf(touch().current[f.id])) {
                c.x = last->pointerInfo.ptPixelLocation.x;
                c.y = last->pointerInfo.ptPixelLocation.y;
            }
            lifts.push_back(c);
        }
    }
    for (const Contact& c : lifts)
        deliver(c);
    std::lock_guard guard(PlatWin::lock());
    std::erase_if(touch().devices, [device](const auto& d) { return d->id == device; });
}

bool anyDevice() {
    std::lock_guard guard(PlatWin::lock());
    return !touch().devices.empty();
}

void deliver(const Contact& c) {
    const POINT screen{static_cast<LONG>(std::floor(c.x)), static_cast<LONG>(std::floor(c.y))};
    HWND target = nullptr;
    // Only a touch looks for a window, and it does so before the lock is taken; moves and lifts go
    // to the target stored in the finger.
    if (c.phase == Phase::Begin) {
        // Only a client area takes a finger; elsewhere it is not reported.
        const PlatInput::Target t = PlatInput::route(screen);
        if (t.disabled || !t.window || (t.hit != HTCLIENT && !t.captured))
            return;
        target = t.window;
    }
    std::lock_guard guard(PlatWin::lock());
    TouchDevice* d = deviceOf(c.device);
    if (!d)
        return;
    PlatWin::state().cursor = screen;
    auto it = std::find_if(d->fingers.begin(), d->fingers.end(),
                           [&c](const Finger& f) { return f.contact == c.contact; });
    if (c.phase == Phase::Begin) {
        // A repeated Begin is dropped, so the finger keeps its id and window.
        if (it != d->fingers.end())
            return; // the device named a finger already down
        Finger f;
        f.contact = c.contact;
        f.id = kFirstTouchId + (touch().nextPointer++ % kTouchIdSpan);
        f.target = target;
        // Read before the finger is added, so the list is empty exactly for the first finger down.
        f.primary = d->fingers.empty();
        f.width = c.width;
        f.height = c.height;
        d->fingers.push_back(f);
        post(*d, f, c, WM_POINTERDOWN);
        return;
    }
    if (it == d->fingers.end())
        return; // a report of a finger never seen touching
    // A report without a size keeps the size reported last.
    if (c.width > 0 && c.height > 0) {
        it->width = c.width;
        it->height = c.height;
    }
    // A copy, because erasing the finger invalidates the iterator while post() still needs its id
    // and target.
    const Finger f = *it;
    if (c.phase == Phase::End)
        d->fingers.erase(it);
    post(*d, f, c, c.phase == Phase::End ? WM_POINTERUP : WM_POINTERUPDATE);
}

// Stays true after the lift for as long as the finger's frame is in the ring, so a window handling
// WM_POINTERUP can still ask.
bool isTouchPointer(UINT32 pointerId) {
    std::lock_guard guard(PlatWin::lock());
    auto it = touch().current.find(pointerId);
    return it != touch().current.end() && frameOf(it->second);
}

// Copies the frame under the lock, since its slot may be overwritten afterwards. False for an
// unknown id, a lost frame or a null buffer.
bool touchInfo(UINT32 pointerId, POINTER_TOUCH_INFO* info) {
    std::lock_guard guard(PlatWin::lock());
    auto it = touch().current.find(pointerId);
    const POINTER_TOUCH_INFO* f = it != touch().current.end() ? frameOf(it->second) : nullptr;
    if (!f || !info)
        return false;
    *info = *f;
    return true;
}

void retrieved(const MSG& msg, uint64_t serial) {
    std::lock_guard guard(PlatWin::lock());
    const UINT32 id = GET_POINTERID_WPARAM(msg.wParam);
    const POINTER_TOUCH_INFO* f = frameOf(serial);
    // If the message's frame is already overwritten, the entry is left as it is.
    if (f && f->pointerInfo.pointerId == id)
        touch().current[id] = serial;
}

} // namespace PlatTouch
