#pragma once

#include "Components/Platform/Input/PenDevicesPrivate.h"
#include "Components/Platform/Window/Messages.h"

#include <cstdint>
#include <string>

/// The translation of pen samples into pointer messages, shared by the
/// display's pen source (XInput2) and the injection hooks, so both take one
/// path: a neutral sample in, WM_POINTER* messages with their frames out.
///
/// Each declared device is one pointer (id = device id + 1). It enters and
/// leaves the windows it hovers (WM_POINTERENTER, WM_POINTERLEAVE), touches
/// down and lifts (WM_POINTERDOWN, WM_POINTERUP; the window of the contact
/// keeps the pointer until the lift) and moves (WM_POINTERUPDATE, which
/// joins its predecessor while that still waits in the queue). Over a
/// window's non-client area the pen is a mouse.
///
/// Threads: any; the state is guarded by the window core's lock, which is
/// never held while a window procedure runs.
namespace PlatPen {

/// A pen device as the translation knows it.
struct Device {
    std::string name;
    Kind kind = Kind::Pen;
    /// Raw pressure range; a range of zero width reports full pressure
    /// while the tip touches.
    double pressureMin = 0;
    double pressureMax = 1023;
    /// HIMETRIC units (0.01 mm on the device) per screen pixel.
    double himetricPerPixelX = 10;
    double himetricPerPixelY = 10;
    /// The device's dots per millimetre (its axes' resolution).
    double dotsPerMm = 100;
    bool hasTilt = true;
};

/// Declares a device; answers its id (> 0). Its frame store is made here,
/// so samples allocate nothing.
int addDevice(const Device& device);
/// Takes the device out of range (lifting its tip first), then forgets it.
void removeDevice(int device);

/// Where a sample came from: the pen moved or changed its buttons, or it
/// came into range (Enter) or went out of it (Leave).
enum class SampleKind { Motion, Press, Release, Enter, Leave };

/// Pen button bits of a sample.
inline constexpr unsigned kTip = 0x1;
inline constexpr unsigned kBarrel = 0x2;
inline constexpr unsigned kBarrel2 = 0x4;

/// One report of a pen device, in screen pixels with a fraction.
struct Sample {
    int device = 0;
    SampleKind kind = SampleKind::Motion;
    double x = 0;
    double y = 0;
    /// Raw pressure in the device's range.
    double pressure = 0;
    /// Degrees, -90..90.
    int tiltX = 0;
    int tiltY = 0;
    /// The button bits held after this sample.
    unsigned buttons = 0;
    /// The eraser end is used.
    bool eraser = false;
    DWORD time = 0;
};

/// Turns the sample into pointer messages (or, off the client areas, into
/// mouse input).
void deliver(const Sample& sample);

/// The pens over the program's windows left them (the display saw the
/// pointer leave): each in range leaves it.
void leftWindows();

/// The pen's pressure as pointer messages report it: 0..1024 while the tip
/// touches, 0 otherwise.
UINT32 scaledPressure(double raw, double min, double max, bool contact);

/// The message queue retrieved a pointer message whose frames are the
/// serials first..last of its pointer: they become the pointer's current
/// frame and history.
void retrieved(const MSG& msg, uint64_t first, uint64_t last);

/// DefWindowProcW's handling of a pointer message the window declined:
/// true when it was a pen's, turned into mouse input.
bool promote(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace PlatPen
