// The tablet facade: contexts, their packet queues and the packets made
// from the pens' samples.
#include "Components/Platform/Input/Wintab.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Input/WintabPrivate.h"
#include "Components/Platform/Input/WintabTestHooks.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace PlatWintab {

namespace {

constexpr double kPi = 3.14159265358979323846;
// A new context's queue holds this many packets until it is resized.
constexpr int kDefaultQueue = 8;
constexpr int kLargestQueue = 1024;
// The pressure axis of a pen whose range has no width.
constexpr LONG kFlatPressureMax = 1023;

// A context owns its queue as a ring: `packets` and `serials` run in parallel, so one slot index
// reads both. The live entries are the `count` slots from `head` on, wrapping at the end of the
// vectors.
struct Context {
    HCTX handle = nullptr;
    HWND owner = nullptr;
    LOGCONTEXTA lc;
    bool enabled = true;
    // A ring of packets with their serials, oldest at `head`.
    std::vector<PACKET> packets;
    std::vector<UINT> serials;
    size_t head = 0;
    size_t count = 0;
    // Advances only when a packet is really queued, and neither reading nor resizing sets it back,
    // so a serial seen after a resize is still newer than those before it.
    UINT nextSerial = 1;

    // The capacity must be at least 1, because `at` and `dropThrough` take remainders by the
    // ring's size.
    void resize(int capacity) {
        packets.assign(size_t(capacity), PACKET{});
        serials.assign(size_t(capacity), 0);
        head = count = 0;
    }
    // Turns a position counted from the oldest packet into a slot: with 8 slots and head 6,
    // position 3 is slot 9 % 8 = 1.
    size_t at(size_t i) const { return (head + i) % packets.size(); }
    // Drops the packets from the oldest up to and including `last`.
    void dropThrough(UINT last) {
        // Serials are handed out in rising order, so the loop can stop at the first one above
        // `last`.
        while (count && serials[head] <= last) {
            head = (head + 1) % packets.size();
            --count;
        }
    }
};

// The last position and touch state are kept per pen because a pen leaving range is reported at
// the place it was last seen, and only if it was touching.
struct Pen {
    int device = 0;
    PlatPen::Device description;
    bool touching = false;
    double lastX = 0;
    double lastY = 0;
};

struct State {
    // Overlap order: the first is the top.
    std::vector<std::unique_ptr<Context>> contexts;
    // Counts up with each opened context and is not lowered by a close, so a handle kept after
    // WTClose does not come to name a newer context.
    uintptr_t nextHandle = 0x7C000;
    std::vector<Pen> pens;
    PlatWintabTestTablet test;
};

// Leaked on purpose: the display thread may deliver during static
// destruction. Guarded by the window core's lock.
State& wintabState() {
    static auto* s = new State;
    return *s;
}

// A null handle finds nothing. The pointer is good only while the lock is held, since WTClose
// destroys the context.
Context* contextOf(HCTX handle) {
    for (auto& c : wintabState().contexts)
        if (c->handle == handle && handle)
            return c.get();
    return nullptr;
}

// The result points into the `pens` vector, so adding or removing a device may invalidate it.
Pen* penOf(int device) {
    for (Pen& p : wintabState().pens)
        if (p.device == device)
            return &p;
    return nullptr;
}

// Pens stay in the order they were declared, so when the first is removed the next one becomes the
// tablet.
const Pen* tablet() {
    return wintabState().pens.empty() ? nullptr : &wintabState().pens.front();
}

RECT virtualScreen() {
    return PlatWin::desktop()->rect;
}

// HIMETRIC units are hundredths of a millimetre, hence the division by 100: 25 units per pixel at
// 40 dots per mm make 10 dots per pixel.
double dotsPerPixelX(const PlatPen::Device& d) {
    return d.himetricPerPixelX * d.dotsPerMm / 100.0;
}
double dotsPerPixelY(const PlatPen::Device& d) {
    return d.himetricPerPixelY * d.dotsPerMm / 100.0;
}

// Clamping comes before the cast because converting a double outside the integer's range is
// undefined. The cast drops any fraction toward zero, so callers round or floor first.
LONG toLong(double v) {
    return static_cast<LONG>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// The tablet's dots across the virtual screen.
void digitizerExtent(const Pen& pen, LONG* x, LONG* y) {
    // A nonzero extent in the test tablet replaces the computed one, each axis on its own.
    // Otherwise a screen 1920 pixels wide at 10 dots per pixel gives 19200.
    const RECT v = virtualScreen();
    const PlatWintabTestTablet& t = wintabState().test;
    *x = t.digitizerExtX
             ? t.digitizerExtX
             : toLong(std::lround(double(v.right - v.left) * dotsPerPixelX(pen.description)));
    *y = t.digitizerExtY
             ? t.digitizerExtY
             : toLong(std::lround(double(v.bottom - v.top) * dotsPerPixelY(pen.description)));
}

AXIS pressureAxis(const PlatPen::Device& d) {
    AXIS a;
    if (d.pressureMax > d.pressureMin) {
        a.axMin = toLong(std::lround(d.pressureMin));
        a.axMax = toLong(std::lround(d.pressureMax));
    } else {
        // The minimum stays 0, so such a pen still has an axis on which touching and not touching
        // differ.
        a.axMax = kFlatPressureMax;
    }
    return a;
}

// The default contexts: the system context maps the tablet onto the
// virtual screen, the digitizing one reports the tablet's own dots.
LOGCONTEXTA defaultContext(bool system) {
    LOGCONTEXTA lc;
    const Pen* pen = tablet();
    std::snprintf(lc.lcName, sizeof lc.lcName, "%s", system ? "System" : "Digitizer");
    lc.lcOptions = system ? CXO_SYSTEM : 0;
    lc.lcMsgBase = WT_DEFBASE;
    lc.lcPktRate = 100;
    lc.lcPktData = kWintabPacketData;
    lc.lcMoveMask = kWintabPacketData;
    // One bit for each of the three buttons that PACKET describes.
    lc.lcBtnDnMask = lc.lcBtnUpMask = 0x7;
    LONG extX = 0, extY = 0;
    // Without a tablet the extents stay 0 and the record is still answered.
    if (pen)
        digitizerExtent(*pen, &extX, &extY);
    lc.lcInExtX = extX;
    lc.lcInExtY = extY;
    lc.lcInExtZ = 0;
    const RECT v = virtualScreen();
    // Only the output rectangle differs: screen pixels for the system context, tablet dots from
    // origin 0 for the other. Both read the whole virtual screen as their system rectangle.
    if (system) {
        lc.lcOutOrgX = v.left;
        lc.lcOutOrgY = v.top;
        lc.lcOutExtX = v.right - v.left;
        lc.lcOutExtY = v.bottom - v.top;
    } else {
        lc.lcOutExtX = extX;
        lc.lcOutExtY = extY;
    }
    lc.lcSensX = lc.lcSensY = lc.lcSensZ = fix32(1);
    lc.lcSysOrgX = v.left;
    lc.lcSysOrgY = v.top;
    lc.lcSysExtX = v.right - v.left;
    lc.lcSysExtY = v.bottom - v.top;
    lc.lcSysSensX = lc.lcSysSensY = fix32(1);
    return lc;
}

// The size comes from the type of `value`, so callers must pass exactly the type the item has: a
// BYTE answers 1, a UINT 4. A null output lets a program ask for the size first.
template <class T> UINT answer(const T& value, LPVOID output) {
    if (output)
        std::memcpy(output, &value, sizeof value);
    return sizeof value;
}

UINT contextItem(const LOGCONTEXTA& lc, UINT index, LPVOID output) {
    switch (index) {
    case 0:
        return answer(lc, output);
    case CTX_OUTORGX:
        return answer(lc.lcOutOrgX, output);
    case CTX_OUTORGY:
        return answer(lc.lcOutOrgY, output);
    case CTX_OUTEXTX:
        return answer(lc.lcOutExtX, output);
    case CTX_OUTEXTY:
        return answer(lc.lcOutExtY, output);
    case CTX_SYSORGX:
        return answer(lc.lcSysOrgX, output);
    case CTX_SYSORGY:
        return answer(lc.lcSysOrgY, output);
    case CTX_SYSEXTX:
        return answer(lc.lcSysExtX, output);
    case CTX_SYSEXTY:
        return answer(lc.lcSysExtY, output);
    default:
        return 0;
    }
}

UINT deviceItem(UINT index, LPVOID output) {
    const Pen* pen = tablet();
    if (!pen)
        return 0;
    const PlatWintabTestTablet& t = wintabState().test;
    LONG extX = 0, extY = 0;
    digitizerExtent(*pen, &extX, &extY);
    // Dots per mm times 10 are dots per centimetre, and 65536 shifts them into FIX32: 40 dots per
    // mm give 400, stored as 26214400.
    const FIX32 resolution =
        static_cast<FIX32>(std::lround(pen->description.dotsPerMm * 10 * 65536));
    switch (index) {
    case DVC_X:
        // The axis maximum is inclusive, so an extent of 19200 dots is answered as 0..19199.
        return answer(AXIS{0, extX - 1, TU_CENTIMETERS, t.resolutionX ? t.resolutionX : resolution},
                      output);
    case DVC_Y:
        return answer(AXIS{0, extY - 1, TU_CENTIMETERS, t.resolutionY ? t.resolutionY : resolution},
                      output);
    case DVC_Z:
        return answer(AXIS{}, output);
    case DVC_NPRESSURE:
        return answer(pressureAxis(pen->description), output);
    default:
        return 0;
    }
}

// The cursor number is only checked against 0..2; the answers are the same for each of them.
UINT cursorItem(UINT cursor, UINT index, LPVOID output) {
    const PlatWintabTestTablet& t = wintabState().test;
    if (cursor > 2)
        return 0;
    switch (index) {
    case CSR_BUTTONS:
        return answer(BYTE{3}, output);
    case CSR_SYSBTNMAP: {
        BYTE map[32] = {};
        // The copy is as long as the test tablet's map, which must fit in 32 bytes; entries beyond
        // it stay SBN_NONE.
        std::memcpy(map, t.buttonMap, sizeof t.buttonMap);
        return answer(map, output);
    }
    default:
        return 0;
    }
}

// Rescales from the range of the pen that made the sample to the axis of the tablet, which may be
// another pen. A raw 512 of 0..2048 on an axis 0..1023 is 0.25 * 1023 = 255.75, rounded to 256.
UINT pressureOf(const Pen& pen, const PlatPen::Device& from, double raw, bool tip) {
    const AXIS axis = pressureAxis(pen.description);
    // A pen without a pressure range reports full pressure while its tip touches and none
    // otherwise. The test also keeps the division below from a zero width.
    if (!(from.pressureMax > from.pressureMin))
        return tip ? static_cast<UINT>(axis.axMax) : 0;
    const double unit = (raw - from.pressureMin) / (from.pressureMax - from.pressureMin);
    const double v = axis.axMin + std::clamp(unit, 0.0, 1.0) * (axis.axMax - axis.axMin);
    // The axis may start below 0, while the packet's field is unsigned.
    return static_cast<UINT>(std::max(0l, std::lround(v)));
}

// Queues the packet in the context and tells its window.
void enqueue(Context& c, const PACKET& packet) {
    if (c.count == c.packets.size())
        return; // a full queue loses the new packet
    // Taken after the check for a full queue, so a lost packet leaves no gap in the serials.
    const UINT serial = c.nextSerial++;
    const size_t slot = c.at(c.count);
    c.packets[slot] = packet;
    c.serials[slot] = serial;
    ++c.count;
    // Without CXO_MESSAGES the packet is queued silently and the program has to ask for it. The
    // message number is the context's own base, which need not be WT_DEFBASE.
    if (c.lc.lcOptions & CXO_MESSAGES)
        PostMessageW(c.owner, c.lc.lcMsgBase, WPARAM(serial), reinterpret_cast<LPARAM>(c.handle));
}

} // namespace

// A tilt of 45 degrees in x alone gives dx = 1 and dy = 0: azimuth 900 (to the right) and altitude
// 450.
void orientationOf(int tiltX, int tiltY, int32_t* azimuth, int32_t* altitude) {
    if (tiltX == 0 && tiltY == 0) {
        *azimuth = 0;
        *altitude = 900;
        return;
    }
    // The pen's lean as a vector on the tablet: its direction gives the
    // azimuth, its length the angle from upright.
    const double dx = std::tan(std::clamp(tiltX, -89, 89) * kPi / 180.0);
    // The tangent grows without bound toward 90 degrees, so both tilts are held within 89.
    const double dy = std::tan(std::clamp(tiltY, -89, 89) * kPi / 180.0);
    // Screen y grows downward, so dy is negated, and passing dx first measures the angle clockwise
    // from up: tiltY 45 alone gives 180 degrees.
    double az = std::atan2(dx, -dy) * 180.0 / kPi;
    // atan2 answers -180..180; a lean to the left, -90, becomes 270. A value that rounds up to
    // 3600 tenths is brought back to 0 by the remainder below.
    if (az < 0)
        az += 360.0;
    const double lean = std::atan(std::hypot(dx, dy)) * 180.0 / kPi;
    *azimuth = static_cast<int32_t>(std::lround(az * 10)) % 3600;
    *altitude = static_cast<int32_t>(std::lround((90.0 - lean) * 10));
}

void deviceAdded(int device, const PlatPen::Device& description) {
    Pen p;
    p.device = device;
    p.description = description;
    wintabState().pens.push_back(p);
}

// Open contexts stay open when the last pen goes; they just get no more samples.
void deviceRemoved(int device) {
    auto& pens = wintabState().pens;
    pens.erase(std::remove_if(pens.begin(), pens.end(),
                              [device](const Pen& p) { return p.device == device; }),
               pens.end());
}

// Updates the pen's state, picks one context, maps the sample into that context's units and queues
// the packet. The caller holds the lock, so none is taken here.
void penSample(const PlatPen::Sample& s) {
    Pen* pen = penOf(s.device);
    const Pen* board = tablet();
    if (!pen || !board)
        return;
    // Entering or leaving never counts as touching, whatever the sample's buttons say.
    const bool tip = s.kind != PlatPen::SampleKind::Enter && s.kind != PlatPen::SampleKind::Leave &&
                     (s.buttons & PlatPen::kTip);
    const bool eraser = s.eraser || pen->description.kind == PlatPen::Kind::Eraser;
    double x = s.x, y = s.y;
    // The bits go into pkButtons unchanged, so the PlatPen values have to agree with the button
    // bits PACKET describes.
    unsigned buttons = s.buttons & (PlatPen::kTip | PlatPen::kBarrel | PlatPen::kBarrel2);
    if (s.kind == PlatPen::SampleKind::Leave) {
        // Out of range: only a lift of a touching pen is reported.
        if (!pen->touching)
            return;
        x = pen->lastX;
        y = pen->lastY;
        buttons = 0;
    } else if (s.kind == PlatPen::SampleKind::Enter) {
        // Keeps the packet's buttons in step with `tip`, which is false here.
        buttons &= ~PlatPen::kTip;
    }
    // Stored before a context is sought, so a touch that begins with no context open is still
    // known when the pen leaves.
    pen->touching = tip;
    pen->lastX = x;
    pen->lastY = y;

    Context* top = nullptr;
    // Contexts that are disabled, or whose window is gone or being destroyed, are passed over, so
    // the packet falls to the next one below.
    for (auto& c : wintabState().contexts) {
        PlatWin::Window* w = PlatWin::find(c->owner);
        if (c->enabled && w && !w->destroying) {
            top = c.get();
            break;
        }
    }
    // The extents are divisors in the mapping below, and they come unchecked from the caller of
    // WTOpenA.
    if (!top || top->lc.lcSysExtX <= 0 || top->lc.lcSysExtY <= 0)
        return;
    const LOGCONTEXTA& lc = top->lc;
    PACKET packet;
    packet.pkCursor = eraser ? 2 : wintabState().test.tipCursor;
    packet.pkButtons = buttons;
    // The floor comes after scaling, which is how fractions of a pixel survive: with 1920 pixels
    // mapped onto 19200 units from origin 0, x = 100.25 gives 1002.5 and so 1002.
    packet.pkX = toLong(lc.lcOutOrgX + std::floor((x - lc.lcSysOrgX) * double(lc.lcOutExtX) /
                                                  double(lc.lcSysExtX)));
    // Y counts upward from the bottom of the system rectangle.
    packet.pkY =
        toLong(lc.lcOutOrgY + double(lc.lcOutExtY) -
               std::floor((y - lc.lcSysOrgY) * double(lc.lcOutExtY) / double(lc.lcSysExtY)));
    packet.pkNormalPressure = pressureOf(*board, pen->description, s.pressure, tip);
    orientationOf(s.tiltX, s.tiltY, &packet.pkOrientation.orAzimuth,
                  &packet.pkOrientation.orAltitude);
    enqueue(*top, packet);
}

} // namespace PlatWintab

using namespace PlatWintab;

UINT WTInfoA(UINT category, UINT index, LPVOID output) {
    std::lock_guard guard(PlatWin::lock());
    switch (category) {
    case 0:
        // The whole context record is the largest item answered here; the index is ignored.
        return sizeof(LOGCONTEXTA);
    case WTI_INTERFACE:
        if (index == IFC_NDEVICES)
            return answer(UINT{tablet() ? 1u : 0u}, output);
        return 0;
    case WTI_DEFCONTEXT:
    case WTI_DEFSYSCTX:
        // Built anew for each call, so the answer follows the current tablet and screen size.
        return contextItem(defaultContext(category == WTI_DEFSYSCTX), index, output);
    default:
        break;
    }
    if (category == WTI_DEVICES)
        return deviceItem(index, output);
    if (category >= WTI_CURSORS && category < WTI_CURSORS + 3)
        return cursorItem(category - WTI_CURSORS, index, output);
    return 0;
}

HCTX WTOpenA(HWND window, LOGCONTEXTA* context, BOOL enable) {
    std::lock_guard guard(PlatWin::lock());
    State& s = wintabState();
    if (!window || !context || !PlatWin::find(window) || !tablet() ||
        context->lcPktData != kWintabPacketData || context->lcPktMode != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Test counters, reached only by opens with valid arguments. With opensBeforeFailing 2 and
    // failingOpens 1, two opens succeed, the third fails and the fourth succeeds.
    if (s.test.opensBeforeFailing > 0) {
        --s.test.opensBeforeFailing;
    } else if (s.test.failingOpens > 0) {
        --s.test.failingOpens;
        return nullptr;
    }
    auto c = std::make_unique<Context>();
    // The handle is only a number to compare, never a pointer to follow.
    c->handle = reinterpret_cast<HCTX>(s.nextHandle++);
    c->owner = window;
    // A copy, so later changes to the caller's record do not reach the context.
    c->lc = *context;
    c->enabled = enable != FALSE;
    c->resize(kDefaultQueue);
    HCTX handle = c->handle;
    s.contexts.insert(s.contexts.begin(), std::move(c));
    return handle;
}

BOOL WTClose(HCTX context) {
    std::lock_guard guard(PlatWin::lock());
    auto& list = wintabState().contexts;
    auto it = std::find_if(list.begin(), list.end(),
                           [context](const auto& c) { return c->handle == context; });
    if (!context || it == list.end())
        return FALSE;
    list.erase(it);
    return TRUE;
}

namespace {

// Walks from the oldest packet and stops after `maximum` matches, so `packets` needs room for that
// many. A null `packets` only counts them.
int copyRange(Context& c, UINT begin, UINT end, int maximum, LPVOID packets, int* copied) {
    int n = 0;
    auto* out = static_cast<PACKET*>(packets);
    for (size_t i = 0; i < c.count && n < maximum; ++i) {
        const size_t slot = c.at(i);
        if (c.serials[slot] < begin || c.serials[slot] > end)
            continue;
        if (out)
            out[n] = c.packets[slot];
        ++n;
    }
    if (copied)
        *copied = n;
    return n;
}

} // namespace

int WTDataPeek(HCTX context, UINT begin, UINT end, int maximum, LPVOID packets, int* copied) {
    std::lock_guard guard(PlatWin::lock());
    Context* c = contextOf(context);
    if (!c || maximum <= 0) {
        if (copied)
            *copied = 0;
        return 0;
    }
    return copyRange(*c, begin, end, maximum, packets, copied);
}

int WTDataGet(HCTX context, UINT begin, UINT end, int maximum, LPVOID packets, int* copied) {
    std::lock_guard guard(PlatWin::lock());
    Context* c = contextOf(context);
    if (!c) {
        if (copied)
            *copied = 0;
        return 0;
    }
    // A maximum of 0 or less copies nothing, but the removal below still happens.
    const int n = copyRange(*c, begin, end, std::max(maximum, 0), packets, copied);
    // Removal goes by `end`, not by what was copied: with serials 3..7 queued, asking for 5..6
    // with room for one copies 5 and removes 3 to 6.
    c->dropThrough(end);
    return n;
}

BOOL WTQueuePacketsEx(HCTX context, UINT* oldest, UINT* newest) {
    std::lock_guard guard(PlatWin::lock());
    Context* c = contextOf(context);
    // On failure neither output is written.
    if (!c || c->count == 0)
        return FALSE;
    if (oldest)
        *oldest = c->serials[c->head];
    if (newest)
        *newest = c->serials[c->at(c->count - 1)];
    return TRUE;
}

BOOL WTEnable(HCTX context, BOOL enable) {
    std::lock_guard guard(PlatWin::lock());
    Context* c = contextOf(context);
    if (!c)
        return FALSE;
    // Packets already queued remain and can still be read while the context is disabled.
    c->enabled = enable != FALSE;
    return TRUE;
}

BOOL WTOverlap(HCTX context, BOOL toTop) {
    std::lock_guard guard(PlatWin::lock());
    auto& list = wintabState().contexts;
    auto it = std::find_if(list.begin(), list.end(),
                           [context](const auto& c) { return c->handle == context; });
    if (!context || it == list.end())
        return FALSE;
    // Ownership is taken out before the erase, which would otherwise destroy the context and make
    // `it` invalid.
    std::unique_ptr<Context> c = std::move(*it);
    list.erase(it);
    if (toTop)
        list.insert(list.begin(), std::move(c));
    else
        list.push_back(std::move(c));
    return TRUE;
}

BOOL WTQueueSizeSet(HCTX context, int packets) {
    std::lock_guard guard(PlatWin::lock());
    Context* c = contextOf(context);
    // A refused size leaves the queue and its packets as they were.
    if (!c || packets < 1 || packets > kLargestQueue)
        return FALSE;
    c->resize(packets);
    return TRUE;
}

void platWintabSetTestTablet(const PlatWintabTestTablet& tablet) {
    std::lock_guard guard(PlatWin::lock());
    // Later queries and samples see the change at once, while open contexts keep the description
    // they were opened with.
    wintabState().test = tablet;
}

void platWintabResetTestTablet() {
    // Takes no lock itself, since the call does.
    platWintabSetTestTablet(PlatWintabTestTablet{});
}

int platWintabOpenContexts() {
    std::lock_guard guard(PlatWin::lock());
    // Disabled contexts count too.
    return static_cast<int>(wintabState().contexts.size());
}

bool platWintabContextDescription(HCTX context, LOGCONTEXTA* description) {
    std::lock_guard guard(PlatWin::lock());
    Context* c = contextOf(context);
    if (!c || !description)
        return false;
    *description = c->lc;
    return true;
}
