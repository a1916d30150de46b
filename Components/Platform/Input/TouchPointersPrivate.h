#pragma once

#include "Components/Platform/Input/Pointer.h"
#include "Components/Platform/Window/Messages.h"

#include <cstdint>
#include <string>

/// The translation of finger contacts into touch pointer messages, shared
/// by the display's touch source (XInput2 direct-touch devices) and the
/// injection hooks.
///
/// Each contact is a pointer of its own (type PT_TOUCH) from its touch to
/// its lift: WM_POINTERDOWN to the window under it (its client area), then
/// WM_POINTERUPDATE and WM_POINTERUP to that same window. The first finger
/// of a device that has none down is the primary one. Each message carries
/// a frame (GetPointerTouchInfo answers the one of the pointer's message
/// retrieved last): pixel and HIMETRIC location, the contact rectangle when
/// the device reports one, and full confidence.
///
/// Threads: any; the state is guarded by the window core's lock.
namespace PlatTouch {

/// Declares a direct-touch device: its name and the HIMETRIC units (0.01 mm)
/// per screen pixel of its surface. Answers its id (> 0).
int addDevice(const std::string& name, double himetricPerPixel);
/// Lifts its fingers still down, then forgets it.
void removeDevice(int device);
/// Whether any touch device is declared (the digitizer metric).
bool anyDevice();

enum class Phase { Begin, Update, End };

/// One report of a finger, in screen pixels with a fraction; `contact` is
/// the device's own number of the finger; a width and height above 0 give
/// the contact's size in pixels (a report without one keeps the last).
struct Contact {
    int device = 0;
    int64_t contact = 0;
    Phase phase = Phase::Update;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    DWORD time = 0;
};

void deliver(const Contact& contact);

/// Whether the id names a finger's pointer whose frames are still known.
bool isTouchPointer(UINT32 pointerId);
/// The frame of the pointer's message retrieved last; false when unknown.
bool touchInfo(UINT32 pointerId, POINTER_TOUCH_INFO* info);
/// The message queue retrieved a touch pointer message with its frame.
void retrieved(const MSG& msg, uint64_t serial);

} // namespace PlatTouch
