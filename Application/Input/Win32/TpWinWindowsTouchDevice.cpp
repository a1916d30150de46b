/*
 * Decides whether fingers on the canvas draw or gesture, and sends them on accordingly. filter
 * turns a pointer message into a TouchContact and hands it on by mode_: to touchPen, to
 * routeGesture, or into pending_ while undecided. Once a contact settles the matter, the waiting
 * ones are replayed in arrival order before it. A stroke falls back to undecided when its finger
 * lifts, a gesture when expireGesture finds its linger over. The screenToView hook must be set
 * first, since filter declines contacts it cannot convert.
 */
#include "Application/Input/Win32/TpWinWindowsTouchDevice.h"

#include "Application/Input/TouchInputRegistry.h"
#include "Application/Input/TpInputModifiers.h"
#include "Application/Input/Win32/TpPointerApi.h"
#include "Application/Tools/TpPenEvent.h"

#include "Components/Base/OS/ktOSVersion.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"

#include <chrono>

namespace {

// The system metric of the digitizer and its ready and multi-input bits.
constexpr int kDigitizerMetric = 94;
constexpr int kDigitizerReady = 0x80;
constexpr int kDigitizerMultiInput = 0x40;
constexpr UINT32 kTouchMaskContactArea = 0x1;

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

TpTouchPenHooks& touchPenHooks() {
    static TpTouchPenHooks hooks;
    return hooks;
}

TpWinWindowsTouchDevice::TpWinWindowsTouchDevice(TpWin32Window* canvas) : canvas_(canvas) {}

// Stopping here keeps the window from holding a pointer to a dead handler; a started device
// therefore needs its canvas to be still alive.
TpWinWindowsTouchDevice::~TpWinWindowsTouchDevice() {
    stop();
}

bool TpWinWindowsTouchDevice::start() {
    if (sourceId_ >= 0)
        return true;
    if (!isWindows8OrLater())
        return false;
    const int digitizer = GetSystemMetrics(kDigitizerMetric);
    // Both bits are required: 0xC0 passes, while 0x80 alone, a ready digitizer without
    // multi-input, is refused.
    if ((digitizer & kDigitizerReady) == 0 || (digitizer & kDigitizerMultiInput) == 0)
        return false;
    attach(TouchInputRegistry::instance().addSource(0));
    return true;
}

void TpWinWindowsTouchDevice::attach(int sourceId) {
    sourceId_ = sourceId;
    if (canvas_)
        canvas_->setTouchHandler(this);
}

void TpWinWindowsTouchDevice::stop() {
    if (sourceId_ < 0)
        return;
    TouchInputRegistry::instance().removeSource(sourceId_);
    sourceId_ = -1;
    // Another handler may have been set since attach, so the window is cleared only when it still
    // points here.
    if (canvas_ && canvas_->touchHandler() == this)
        canvas_->setTouchHandler(nullptr);
}

double TpWinWindowsTouchDevice::now() const {
    double (*clock)() = touchPenHooks().now;
    return clock ? clock() : steadySeconds();
}

// The linger of a finished gesture stands in for a one-shot timer: it is
// looked at when the next report comes, which is the only moment it matters.
void TpWinWindowsTouchDevice::expireGesture(double time) {
    // A last lift at 10.00 s keeps the gesture for a report at 10.10 and drops it for one at
    // 10.16.
    if (mode_ == kGesture && lingerSince_ >= 0.0 && time - lingerSince_ >= kGestureLinger) {
        mode_ = kUndecided;
        primaryId_ = 0;
        gestureIds_.clear();
        lingerSince_ = -1.0;
    }
}

// True means the message was consumed; false lets it go on, as for pens, unreadable touch info or
// a position that cannot be converted.
bool TpWinWindowsTouchDevice::filter(UINT message, WPARAM wParam, LPARAM) {
    const UINT32 id = GET_POINTERID_WPARAM(wParam);
    POINTER_INPUT_TYPE type = 0;
    if (!callGetPointerType(id, &type) || type != PT_TOUCH)
        return false;
    const double time = now();
    // Expiry comes before the contact is looked at, or a new finger would join a gesture that is
    // already over.
    expireGesture(time);
    const WORD flags = GET_POINTER_MESSAGE_FLAGS_WPARAM(wParam);
    // An up arrives without the contact flag, so it and the down skip this test; other messages
    // without the flag come from a finger that is not touching and merely tidy up state.
    if (message != WM_POINTERDOWN && message != WM_POINTERUP) {
        if ((flags & POINTER_MESSAGE_FLAG_INCONTACT) == 0) {
            if (mode_ == kTouchPen && int(id) == primaryId_) {
                primaryId_ = 0;
                mode_ = kUndecided;
                pending_.clear();
            }
            if (mode_ == kGesture && (gestureIds_.count(int(id)) || gestureIds_.empty()))
                lingerSince_ = time;
            if (pendingHasDown() && pending_.front().id == int(id))
                pending_.clear();
            return true;
        }
        if (message != WM_POINTERUPDATE)
            return true;
    }
    TpPointerApi::GetPointerTouchInfoFn touchInfo = pointerApi().getPointerTouchInfo;
    POINTER_TOUCH_INFO info;
    if (!touchInfo || !touchInfo(id, &info))
        return false;
    TouchContact c;
    c.id = int(id);
    c.state = message == WM_POINTERDOWN ? TouchContact::kDown
              : message == WM_POINTERUP ? TouchContact::kUp
                                        : TouchContact::kMoved;
    c.x = float(info.pointerInfo.ptPixelLocation.x);
    c.y = float(info.pointerInfo.ptPixelLocation.y);
    // Before Windows 8.1 the location is divided by the display scale: at 1.5, x = 300 becomes
    // 200.
    if (!isWindows81OrLater()) {
        c.x /= displayScaleX();
        c.y /= displayScaleY();
    }
    bool (*toView)(float&, float&) = touchPenHooks().screenToView;
    if (!toView || !toView(c.x, c.y))
        return false;
    // HIMETRIC units are hundredths of a millimetre, so 2540 becomes 25.4 mm.
    c.physicalX = float(info.pointerInfo.ptHimetricLocation.x) * 0.01f;
    c.physicalY = float(info.pointerInfo.ptHimetricLocation.y) * 0.01f;
    if (info.touchMask & kTouchMaskContactArea) {
        c.width = float(info.rcContact.right - info.rcContact.left);
        c.height = float(info.rcContact.bottom - info.rcContact.top);
    }
    c.confident = (info.pointerInfo.pointerFlags & POINTER_FLAG_CONFIDENCE) != 0;
    c.time = time;

    if (mode_ == kTouchPen) {
        touchPen(c);
    } else if (mode_ == kGesture) {
        routeGesture(c);
    } else if (isSingleStroke(c)) {
        // Mode and primary finger are set before the replay, because touchPen ignores other ids
        // and resets both on an up.
        mode_ = kTouchPen;
        primaryId_ = c.id;
        const std::vector<TouchContact> replay = std::move(pending_);
        pending_.clear();
        for (const TouchContact& p : replay)
            touchPen(p);
        touchPen(c);
    } else if (!pending_.empty() && c.id != pending_.back().id) {
        // A second finger arrived: the first one's waiting down and moves are replayed so that the
        // receiver sees it land before the newcomer.
        mode_ = kGesture;
        primaryId_ = 0;
        const std::vector<TouchContact> replay = std::move(pending_);
        pending_.clear();
        for (const TouchContact& p : replay)
            routeGesture(p);
        routeGesture(c);
    } else if (pendingHasDown() || c.state == TouchContact::kDown) {
        // The conditions leave pending_ empty or holding one finger's reports with a down first; a
        // move or up without a waiting down is swallowed.
        pending_.push_back(c);
    }
    return true;
}

bool TpWinWindowsTouchDevice::pendingHasDown() const {
    for (const TouchContact& p : pending_)
        if (p.state == TouchContact::kDown)
            return true;
    return false;
}

bool TpWinWindowsTouchDevice::isSingleStroke(const TouchContact& c) const {
    if (!pendingHasDown())
        return false;
    const TouchContact& first = pending_.front();
    if (c.id != first.id)
        return false;
    if (c.state == TouchContact::kUp)
        return true;
    const float dx = c.x - first.x;
    const float dy = c.y - first.y;
    // 225 is 15 squared, measured from the first report: a shift of 9 and 12 gives 81 + 144 = 225
    // and starts the stroke, 10 and 10 gives 200 and waits.
    return c.state == TouchContact::kMoved && dx * dx + dy * dy >= 225.0f;
}

void TpWinWindowsTouchDevice::touchPen(const TouchContact& c) {
    if (c.id != primaryId_)
        return;
    const TpPenEvent event(c.x, c.y, 1.0f, currentModifiers(), TpPenEvent::Touch, 1.0f);
    const TpTouchPenHooks& hooks = touchPenHooks();
    if (c.state == TouchContact::kDown) {
        if (hooks.penDown)
            hooks.penDown(event);
    } else if (c.state == TouchContact::kUp) {
        if (hooks.penUp)
            hooks.penUp(event);
        primaryId_ = 0;
        mode_ = kUndecided;
    } else if (hooks.penDrag) {
        hooks.penDrag(event);
    }
}

void TpWinWindowsTouchDevice::routeGesture(const TouchContact& c) {
    if (c.state == TouchContact::kUp) {
        gestureIds_.erase(c.id);
        if (!pending_.empty() && pending_.back().id == c.id)
            pending_.clear();
        if (gestureIds_.empty())
            lingerSince_ = c.time;
    } else if (c.state == TouchContact::kDown) {
        // A finger landing during the linger stops it, so the gesture goes on until the set
        // empties again.
        lingerSince_ = -1.0;
        gestureIds_.insert(c.id);
    }
    if (void (*route)(int, const TouchContact&) = touchPenHooks().routeContact)
        route(sourceId_, c);
    else
        TouchInputRegistry::instance().routeContact(sourceId_, c);
}
