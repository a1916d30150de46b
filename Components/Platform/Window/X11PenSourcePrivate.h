#pragma once

// The XInput2 pen source of the X11 backend. This header brings Xlib's
// names (Status, None, Bool, Window): only the X11 backend's files and
// their tests include it, after the layer's own headers.
#include "Components/Platform/Input/PenDevicesPrivate.h"
#include "Components/Platform/Input/PenPointersPrivate.h"
#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Input/TouchPointersPrivate.h"

#include <array>
#include <mutex>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

/// Slave pointer devices of the X server, classified as pen, eraser or
/// other; the XI2 events of pens and erasers become neutral pen samples
/// (PlatPen::deliver), and the core events the server makes of the same
/// motion and buttons are recognised so that nothing arrives twice.
///
/// Threads: the display thread (the one dispatching X events), apart from
/// `entries`, which copies under the source's own lock.
namespace PlatX11Pen {

/// A valuator of a device: its number in the device's events, its range
/// and its resolution (units per metre, 0 when unknown).
struct Axis {
    int number = -1;
    double min = 0;
    double max = 0;
    int resolution = 0;
};

/// A slave pointer as the source tracks it.
struct Device {
    int xid = 0;
    PlatPen::DeviceDescription description;
    PlatPen::Kind kind = PlatPen::Kind::Other;
    Axis x, y, pressure, tiltX, tiltY;
    /// The translation's device (pens and erasers), else 0.
    int penDevice = 0;
    /// A direct-touch device (a touch screen): its fingers become touch
    /// pointers (the touch translation's device), their contact size from
    /// the touch major and minor axes when the device has them.
    bool directTouch = false;
    int touchDevice = 0;
    Axis touchMajor, touchMinor;
    /// Screen pixels per device unit, for the contact size.
    double pixelsPerUnit = 0;
    // XI2 reports only the valuators that changed: the last values are kept.
    double pressureValue = 0;
    double tiltXValue = 0;
    double tiltYValue = 0;
    unsigned buttons = 0;
};

class Source {
public:
    ~Source();
    /// Classifies the device and, for a pen or an eraser, declares it to
    /// the translation with its pressure range and the HIMETRIC scale of
    /// the screen area its axes cover.
    void adopt(Device device, const std::vector<PlatPen::OverrideRule>& overrides,
               const RECT& screen);
    /// Forgets every device (pens leave the translation).
    void clear();
    /// An XI2 event of a pen or eraser (XIDeviceEvent for XI_Motion,
    /// XI_ButtonPress and XI_ButtonRelease, XIEnterEvent for XI_Enter and
    /// XI_Leave) becomes a sample, delivered and copied to `sample` when
    /// given; false for any other device or event.
    bool handle(int evtype, const void* event, PlatPen::Sample* sample = nullptr);
    /// Whether a core pointer event with that time and root position is the
    /// server's copy of a pen event this source took.
    bool coreFromPen(Time time, int rootX, int rootY) const;
    /// The XI2 ids of the pens, erasers and touch screens.
    std::vector<int> penIds() const;
    /// The XI2 ids of the touch screens.
    std::vector<int> touchIds() const;
    std::vector<PlatPenDeviceEntry> entries() const;

private:
    Device* find(int xid);
    /// XI_TouchBegin, XI_TouchUpdate, XI_TouchEnd of a touch screen.
    bool handleTouch(int evtype, const void* event);
    struct Recent {
        Time time = 0;
        int x = 0;
        int y = 0;
    };
    std::vector<Device> devices_;
    std::array<Recent, 32> recent_{};
    size_t recentNext_ = 0;
    mutable std::mutex entriesMutex_;
    std::vector<PlatPenDeviceEntry> entries_;
};

/// The pen's button bits from X buttons: 1 the tip, 3 the barrel button
/// (the side button X maps to the right button), 2 the other side button.
unsigned penButtonBit(int xButton);

/// The slave and floating pointer devices of the display with their
/// valuators (XIQueryDevice), keyboards left out.
std::vector<Device> queryDevices(Display* display);
/// Selects the motion, button and crossing events of the devices on the
/// window, and the touch events of those also in `touchDevices`; an empty
/// list clears what was selected for `previous`.
void selectPenEvents(Display* display, ::Window window, const std::vector<int>& devices,
                     const std::vector<int>& previous, const std::vector<int>& touchDevices = {});

} // namespace PlatX11Pen
