// The XInput2 pen source: tablets' pens reach the windows as pointer
// messages, with pressure and tilt from their valuators.
#include "Components/Platform/Window/X11PenSourcePrivate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace PlatX11Pen {

namespace {

// Dots per millimetre of a device that reports no resolution.
constexpr double kDefaultDotsPerMm = 100;
// The screen pixels a device without a usable axis range is taken to
// cover with each of its dots.
constexpr double kDefaultDotsPerPixel = 10;

// The value of valuator `number` in the event, when it is there: the mask
// says which valuators the event carries, the values come packed in their
// order.
bool valuatorValue(const XIValuatorState& v, int number, double* value) {
    // The range test comes first because XIMaskIsSet indexes the mask bytes unchecked. It also
    // turns away -1, the number of an axis the device lacks, so callers pass axis numbers as they
    // are; on false `*value` stays untouched.
    if (number < 0 || number >= v.mask_len * 8 || !XIMaskIsSet(v.mask, number))
        return false;
    // The place among the packed values is the count of set bits below `number`: with valuators 0,
    // 1 and 3 in the mask, number 3 has two set below it and reads values[2].
    int index = 0;
    for (int i = 0; i < number; ++i)
        if (XIMaskIsSet(v.mask, i))
            ++index;
    *value = v.values[index];
    return true;
}

// Bit n of the mask stands for X button n, so bit 0 is passed over. A mask too short for a button
// counts it as up.
unsigned buttonsOf(const XIButtonState& b) {
    unsigned bits = 0;
    for (int x = 1; x <= 3 && x < b.mask_len * 8; ++x)
        if (XIMaskIsSet(b.mask, x))
            bits |= penButtonBit(x);
    return bits;
}

// Tilt in degrees: drivers report degrees (within ±90) or a range of
// their own, which is taken as ±90.
int tiltDegrees(double value, const Axis& a) {
    // The limit farther from zero sets the scale: a range of -60 to 60 passes values through,
    // while in -9000 to 9000 a value of 4500 becomes 45 degrees. A missing axis keeps its 0 to 0
    // range and gives 0.
    double span = std::max(std::fabs(a.min), std::fabs(a.max));
    if (span <= 0)
        return 0;
    double degrees = span <= 90 ? value : value * 90.0 / span;
    return static_cast<int>(std::lround(std::clamp(degrees, -90.0, 90.0)));
}

// HIMETRIC units per screen pixel along an axis that spans `pixels`.
double himetricPerPixel(const Axis& a, int pixels) {
    // Resolution is in units per metre, hence the 1000; a HIMETRIC unit is 0.01 mm, hence the 100
    // below. At 100000 units per metre (100 per mm) and a range of 20000 over 2000 pixels, a pixel
    // covers 10 dots, which makes 100 * 10 / 100 = 10 HIMETRIC units.
    double dotsPerMm = a.resolution > 0 ? a.resolution / 1000.0 : kDefaultDotsPerMm;
    double range = a.max - a.min;
    double dotsPerPixel = range > 0 && pixels > 0 ? range / pixels : kDefaultDotsPerPixel;
    return 100.0 * dotsPerPixel / dotsPerMm;
}

} // namespace

unsigned penButtonBit(int xButton) {
    switch (xButton) {
    case 1:
        return PlatPen::kTip;
    case 3:
        return PlatPen::kBarrel;
    case 2:
        return PlatPen::kBarrel2;
    default:
        // With 0, a press or release of any other button leaves the state as it is: `|= 0` and `&=
        // ~0` change nothing.
        return 0;
    }
}

Source::~Source() {
    // The pen and touch translations hold registrations of their own, which destroying `devices_`
    // alone would not withdraw.
    clear();
}

void Source::adopt(Device device, const std::vector<PlatPen::OverrideRule>& overrides,
                   const RECT& screen) {
    // Touch screens are taken before classification, so override rules do not reach them and
    // `penDevice` stays 0, which keeps find() from returning them.
    if (device.directTouch) {
        // A touch screen spans the screen: its units per pixel follow from
        // its x axis, its HIMETRIC units from that axis's resolution.
        const double range = device.x.max - device.x.min;
        const int pixels = screen.right - screen.left;
        // A range of 19200 units over 1920 pixels gives 0.1. An empty range or screen gives 0
        // instead of a division by zero, and contact sizes then come out as 0.
        device.pixelsPerUnit = range > 0 && pixels > 0 ? pixels / range : 0;
        device.touchDevice =
            PlatTouch::addDevice(device.description.name, himetricPerPixel(device.x, pixels));
        // entries() may run on another thread, so `entries_` changes only under this lock. The
        // name is copied into the entry before the device is moved away below.
        std::lock_guard guard(entriesMutex_);
        entries_.push_back(PlatPenDeviceEntry{device.description.name, "touch"});
        devices_.push_back(std::move(device));
        return;
    }
    device.kind = PlatPen::classify(device.description, overrides);
    // A device of kind Other is still listed and stored, but with `penDevice` 0: its events are
    // not handled and penIds() leaves it out.
    if (device.kind != PlatPen::Kind::Other) {
        PlatPen::Device d;
        d.name = device.description.name;
        d.kind = device.kind;
        // A device without a pressure axis is declared with the range 0 to 0.
        d.pressureMin = device.pressure.number >= 0 ? device.pressure.min : 0;
        d.pressureMax = device.pressure.number >= 0 ? device.pressure.max : 0;
        d.himetricPerPixelX = himetricPerPixel(device.x, screen.right - screen.left);
        d.himetricPerPixelY = himetricPerPixel(device.y, screen.bottom - screen.top);
        d.dotsPerMm = device.x.resolution > 0 ? device.x.resolution / 1000.0 : kDefaultDotsPerMm;
        // One tilt axis is enough; the missing one reads as 0 degrees in every sample.
        d.hasTilt = device.tiltX.number >= 0 || device.tiltY.number >= 0;
        device.penDevice = PlatPen::addDevice(d);
    }
    {
        std::lock_guard guard(entriesMutex_);
        entries_.push_back(
            PlatPenDeviceEntry{device.description.name, PlatPen::kindName(device.kind)});
    }
    devices_.push_back(std::move(device));
}

void Source::clear() {
    // The translations' ids are kept only in `devices_`, so they are handed back before the list
    // is emptied. `recent_` stays, and coreFromPen() still recognises core copies of events taken
    // earlier.
    for (const Device& d : devices_) {
        if (d.penDevice)
            PlatPen::removeDevice(d.penDevice);
        if (d.touchDevice)
            PlatTouch::removeDevice(d.touchDevice);
    }
    devices_.clear();
    std::lock_guard guard(entriesMutex_);
    entries_.clear();
}

// The pointer leads into `devices_`, so it holds only until the next adopt() or clear().
Device* Source::find(int xid) {
    for (Device& d : devices_)
        if (d.xid == xid && d.penDevice)
            return &d;
    return nullptr;
}

bool Source::handleTouch(int evtype, const void* event) {
    const auto& e = *static_cast<const XIDeviceEvent*>(event);
    Device* d = nullptr;
    for (Device& candidate : devices_)
        if (candidate.xid == e.deviceid && candidate.touchDevice)
            d = &candidate;
    if (!d)
        return false;
    PlatTouch::Contact c;
    c.device = d->touchDevice;
    // For touch events `detail` is the touch id, which stays the same from begin to end and so
    // tells the fingers apart.
    c.contact = e.detail;
    c.phase = evtype == XI_TouchBegin ? PlatTouch::Phase::Begin
              : evtype == XI_TouchEnd ? PlatTouch::Phase::End
                                      : PlatTouch::Phase::Update;
    c.x = e.root_x;
    c.y = e.root_y;
    double major = 0, minor = 0;
    if (valuatorValue(e.valuators, d->touchMajor.number, &major)) {
        // Without a minor value the contact is taken as round: a major of 40 at 0.1 pixels per
        // unit gives 4 by 4.
        if (!valuatorValue(e.valuators, d->touchMinor.number, &minor))
            minor = major;
        c.width = major * d->pixelsPerUnit;
        c.height = minor * d->pixelsPerUnit;
    }
    // X server times are 32-bit milliseconds in a wider `Time`, so the cast loses nothing.
    c.time = static_cast<DWORD>(e.time);
    PlatTouch::deliver(c);
    return true;
}

bool Source::handle(int evtype, const void* event, PlatPen::Sample* sample) {
    // Touch events end in PlatTouch::deliver and leave `sample` unwritten, even when the result is
    // true.
    if (evtype == XI_TouchBegin || evtype == XI_TouchUpdate || evtype == XI_TouchEnd)
        return handleTouch(evtype, event);
    PlatPen::Sample s;
    if (evtype == XI_Motion || evtype == XI_ButtonPress || evtype == XI_ButtonRelease) {
        const auto& e = *static_cast<const XIDeviceEvent*>(event);
        Device* d = find(e.deviceid);
        if (!d || (e.flags & XIPointerEmulated))
            return false;
        double v;
        // When the event does not carry a valuator, the kept value stands. That is why the sample
        // below is filled from the device and not from the event.
        if (valuatorValue(e.valuators, d->pressure.number, &v))
            d->pressureValue = v;
        if (valuatorValue(e.valuators, d->tiltX.number, &v))
            d->tiltXValue = v;
        if (valuatorValue(e.valuators, d->tiltY.number, &v))
            d->tiltYValue = v;
        // The button state of an event is the one before it.
        d->buttons = buttonsOf(e.buttons);
        // The event's own button is worked in by hand: when the barrel button goes down with the
        // tip already pressed, the state carries the tip alone and the OR adds the barrel. A
        // release takes its bit out the same way.
        if (evtype == XI_ButtonPress)
            d->buttons |= penButtonBit(e.detail);
        else if (evtype == XI_ButtonRelease)
            d->buttons &= ~penButtonBit(e.detail);
        s.device = d->penDevice;
        s.kind = evtype == XI_Motion        ? PlatPen::SampleKind::Motion
                 : evtype == XI_ButtonPress ? PlatPen::SampleKind::Press
                                            : PlatPen::SampleKind::Release;
        s.x = e.root_x;
        s.y = e.root_y;
        // Pressure goes out in device units, to be read against the range adopt() declared; tilt
        // is already turned into degrees.
        s.pressure = d->pressureValue;
        s.tiltX = tiltDegrees(d->tiltXValue, d->tiltX);
        s.tiltY = tiltDegrees(d->tiltYValue, d->tiltY);
        s.buttons = d->buttons;
        s.eraser = d->kind == PlatPen::Kind::Eraser;
        s.time = static_cast<DWORD>(e.time);
        // A ring of 32: the counter only grows and the remainder picks the slot, so the 33rd event
        // overwrites the first. Positions are floored to whole pixels, since core events carry
        // integer coordinates.
        recent_[recentNext_++ % recent_.size()] = Recent{
            e.time, static_cast<int>(std::floor(e.root_x)), static_cast<int>(std::floor(e.root_y))};
    } else if (evtype == XI_Enter || evtype == XI_Leave) {
        const auto& e = *static_cast<const XIEnterEvent*>(event);
        Device* d = find(e.deviceid);
        if (!d)
            return false;
        // Crossings between a window and its children are not the pen
        // coming or going.
        if (e.detail == XINotifyInferior)
            return true;
        // A crossing sample leaves pressure, tilt and buttons at their defaults and is not noted
        // in `recent_`, so coreFromPen() matches only motion and buttons.
        s.device = d->penDevice;
        s.kind = evtype == XI_Enter ? PlatPen::SampleKind::Enter : PlatPen::SampleKind::Leave;
        s.x = e.root_x;
        s.y = e.root_y;
        s.eraser = d->kind == PlatPen::Kind::Eraser;
        s.time = static_cast<DWORD>(e.time);
    } else {
        return false;
    }
    if (sample)
        *sample = s;
    PlatPen::deliver(s);
    return true;
}

bool Source::coreFromPen(Time time, int rootX, int rootY) const {
    // A time of 0 marks an unused slot. The pixel of tolerance absorbs a difference in rounding: a
    // pen at 100.7 is noted as 100 and still matches a core event at 101.
    for (const Recent& r : recent_)
        if (r.time && r.time == time && std::abs(r.x - rootX) <= 1 && std::abs(r.y - rootY) <= 1)
            return true;
    return false;
}

// Touch screens are in this list and in touchIds() as well: selectPenEvents() walks the full list
// and uses the second to decide which ids also get touch events.
std::vector<int> Source::penIds() const {
    std::vector<int> ids;
    for (const Device& d : devices_)
        if (d.penDevice || d.touchDevice)
            ids.push_back(d.xid);
    return ids;
}

std::vector<int> Source::touchIds() const {
    std::vector<int> ids;
    for (const Device& d : devices_)
        if (d.touchDevice)
            ids.push_back(d.xid);
    return ids;
}

std::vector<PlatPenDeviceEntry> Source::entries() const {
    std::lock_guard guard(entriesMutex_);
    return entries_;
}

std::vector<Device> queryDevices(Display* display) {
    std::vector<Device> out;
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &count);
    if (!info)
        return out;
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& di = info[i];
        // Master pointers are left out because they repeat the events of their attached slaves; a
        // floating slave has no master and reports for itself.
        if (di.use != XISlavePointer && di.use != XIFloatingSlave)
            continue;
        Device d;
        d.xid = di.deviceid;
        d.description.name = di.name ? di.name : "";
        d.description.pointer = true;
        std::vector<std::pair<std::string, Axis>> axes;
        for (int c = 0; c < di.num_classes; ++c) {
            if (di.classes[c]->type == XITouchClass) {
                const auto* t = reinterpret_cast<const XITouchClassInfo*>(di.classes[c]);
                // Dependent touch devices, such as touchpads, stay false here and go through pen
                // classification in adopt().
                d.directTouch = t->mode == XIDirectTouch;
                continue;
            }
            if (di.classes[c]->type != XIValuatorClass)
                continue;
            const auto* v = reinterpret_cast<const XIValuatorClassInfo*>(di.classes[c]);
            std::string label;
            if (v->label) {
                if (char* name = XGetAtomName(display, v->label)) {
                    label = name;
                    XFree(name);
                }
            }
            // Unlabelled valuators are added as empty strings, so the list keeps one entry per
            // valuator, in class order.
            d.description.valuators.push_back(label);
            axes.emplace_back(label, Axis{v->number, v->min, v->max, v->resolution});
        }
        // A label match anywhere wins over a match by number. Valuator numbers start at 0, so a
        // fallback of -1 means by label only. An axis not found comes back with number -1, which
        // valuatorValue() rejects.
        auto axisFor = [&](const char* label, int fallback) {
            for (const auto& [name, axis] : axes)
                if (name == label)
                    return axis;
            // Unlabelled valuators of a tablet come in the customary
            // order: x, y, pressure, tilt x, tilt y.
            for (const auto& [name, axis] : axes)
                if (name.empty() && axis.number == fallback)
                    return axis;
            return Axis{};
        };
        d.x = axisFor("Abs X", 0);
        d.y = axisFor("Abs Y", 1);
        d.pressure = axisFor("Abs Pressure", 2);
        d.tiltX = axisFor("Abs Tilt X", 3);
        d.tiltY = axisFor("Abs Tilt Y", 4);
        if (d.directTouch) {
            // A touch screen's position axes are its multi-touch ones.
            if (Axis x = axisFor("Abs MT Position X", -1); x.number >= 0)
                d.x = x;
            d.touchMajor = axisFor("Abs MT Touch Major", -1);
            d.touchMinor = axisFor("Abs MT Touch Minor", -1);
        }
        out.push_back(std::move(d));
    }
    // This frees the names and classes too; the devices in `out` hold copies.
    XIFreeDeviceInfo(info);
    return out;
}

void selectPenEvents(Display* display, ::Window window, const std::vector<int>& devices,
                     const std::vector<int>& previous, const std::vector<int>& touchDevices) {
    std::vector<XIEventMask> masks;
    // Each XIEventMask only points to its bytes, so these three arrays must live until
    // XISelectEvents has run.
    unsigned char on[XIMaskLen(XI_LASTEVENT)] = {};
    unsigned char touchOn[XIMaskLen(XI_LASTEVENT)] = {};
    unsigned char off[XIMaskLen(XI_LASTEVENT)] = {};
    for (int type : {XI_Motion, XI_ButtonPress, XI_ButtonRelease, XI_Enter, XI_Leave}) {
        XISetMask(on, type);
        XISetMask(touchOn, type);
    }
    // Touch events are selected all three together, or not at all.
    for (int type : {XI_TouchBegin, XI_TouchUpdate, XI_TouchEnd})
        XISetMask(touchOn, type);
    // The server keeps the selection of any device not named in a request, so a dropped one needs
    // an explicit empty mask: with `previous` {9, 11} and `devices` {11}, 9 gets `off` and 11 a
    // fresh mask.
    for (int id : previous)
        if (std::find(devices.begin(), devices.end(), id) == devices.end())
            masks.push_back(XIEventMask{id, static_cast<int>(sizeof off), off});
    for (int id : devices) {
        const bool touch =
            std::find(touchDevices.begin(), touchDevices.end(), id) != touchDevices.end();
        masks.push_back(XIEventMask{id, static_cast<int>(sizeof on), touch ? touchOn : on});
    }
    if (!masks.empty())
        XISelectEvents(display, window, masks.data(), static_cast<int>(masks.size()));
}

} // namespace PlatX11Pen
