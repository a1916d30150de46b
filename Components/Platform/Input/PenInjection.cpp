/*
 * Turns plain numbers into the samples and contacts of the pen and touch modules and passes them
 * to their deliver functions. Declaring a device gives the number that the inject and remove calls
 * take, so it comes first. Two further functions ask the window backend about its own pen source.
 */
#include "Components/Platform/Input/PenTestHooks.h"

#include "Components/Platform/Input/PenPointersPrivate.h"
#include "Components/Platform/Input/TouchPointersPrivate.h"
#include "Components/Platform/Window/WindowBackendPrivate.h"

namespace {

// The injected tablet spans the screen with this many dots per pixel.
constexpr double kInjectedDotsPerPixel = 10;
// Dots per millimetre of a device that names none.
constexpr double kDefaultResolution = 100;

} // namespace

int platDeclarePenDevice(const PlatPenDeviceSpec& spec) {
    PlatPen::Device d;
    d.name = spec.name;
    d.kind = spec.eraser ? PlatPen::Kind::Eraser : PlatPen::Kind::Pen;
    d.pressureMin = spec.pressureMin;
    d.pressureMax = spec.pressureMax;
    // A missing or negative resolution takes the default, which also keeps the division below away
    // from zero.
    const double resolution = spec.resolution > 0 ? spec.resolution : kDefaultResolution;
    // A himetric is 0.01 mm. At 100 dots per mm, 10 dots a pixel are 0.1 mm, which gives 10.
    d.himetricPerPixelX = d.himetricPerPixelY = 100.0 * kInjectedDotsPerPixel / resolution;
    d.dotsPerMm = resolution;
    return PlatPen::addDevice(d);
}

void platRemovePenDevice(int device) {
    PlatPen::removeDevice(device);
}

void platInjectPen(int device, double x, double y, int pressure, int tiltX, int tiltY,
                   unsigned buttons, bool eraser) {
    PlatPen::Sample s;
    s.device = device;
    s.kind = PlatPen::SampleKind::Motion;
    s.x = x;
    s.y = y;
    s.pressure = pressure;
    s.tiltX = tiltX;
    s.tiltY = tiltY;
    // Other bits are dropped, so only the tip and the two barrel buttons get through.
    s.buttons = buttons & (PlatPen::kTip | PlatPen::kBarrel | PlatPen::kBarrel2);
    s.eraser = eraser;
    PlatPen::deliver(s);
}

void platInjectPenProximity(int device, bool inRange, double x, double y) {
    PlatPen::Sample s;
    s.device = device;
    // Only the position is filled in; pressure, tilt and buttons keep the defaults of Sample.
    s.kind = inRange ? PlatPen::SampleKind::Enter : PlatPen::SampleKind::Leave;
    s.x = x;
    s.y = y;
    PlatPen::deliver(s);
}

std::string platPenSourceName() {
    // The lock is held for the whole backend call, and the result is returned by value.
    std::lock_guard guard(PlatWin::lock());
    return PlatWin::backend().penSourceName();
}

std::vector<PlatPenDeviceEntry> platPenSourceDevices() {
    std::lock_guard guard(PlatWin::lock());
    return PlatWin::backend().penDevices();
}

int platDeclareTouchDevice(const std::string& name, double himetricPerPixel) {
    return PlatTouch::addDevice(name, himetricPerPixel);
}

void platRemoveTouchDevice(int device) {
    PlatTouch::removeDevice(device);
}

void platInjectTouch(int device, int contact, int phase, double x, double y, double width,
                     double height) {
    PlatTouch::Contact c;
    c.device = device;
    c.contact = contact;
    // 0 begins and 2 ends a contact; every other number counts as an update.
    c.phase = phase == 0   ? PlatTouch::Phase::Begin
              : phase == 2 ? PlatTouch::Phase::End
                           : PlatTouch::Phase::Update;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    PlatTouch::deliver(c);
}
