#pragma once

#include "Components/Platform/Com/ComTypes.h"
#include "Components/Platform/GDI/DibTypes.h"

#include <cstdint>
#include <memory>
#include <string>

/// The Tablet PC ink collector's objects as the ink input uses them: the
/// collector attached to a window, the renderer that converts ink space
/// (HIMETRIC) to pixels, and the cursors (pen ends) that the collector's
/// events name, with their tablet and buttons. Only the calls the ink
/// input makes are here, in the shape it makes them.
///
/// This system has no collector of its own: the object factory answers
/// "class not registered" until something installs makers (the tests'
/// fake collector does). The ink input asks for it only on a Tablet PC
/// system, which this one never is.
///
/// Threads: the collector may call its sink on a thread of its own; the
/// cursor objects are valid during the event that names them.

/// The class is not registered (the collector is absent).
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

/// A tablet that reports the pen while it hovers, not only on contact
/// (a touch digitizer does not).
inline constexpr LONG THWC_HardProximity = 0x4;

enum class ktInkButtonState : int32_t { Unavailable = 0, Up = 1, Down = 2 };

/// A pen end in the collector's events.
class ktInkCursor {
public:
    virtual ~ktInkCursor() = default;
    virtual LONG id() const = 0;
    /// The eraser end.
    virtual HRESULT inverted(bool* inverted) const = 0;
    /// The hardware capability bits (THWC_) of the cursor's tablet.
    virtual HRESULT tabletCapabilities(LONG* bits) const = 0;
    /// The tablet's range of the normal-pressure property.
    virtual HRESULT pressureMetrics(LONG* minimum, LONG* maximum) const = 0;
    virtual HRESULT buttonCount(LONG* count) const = 0;
    /// The button's id (a GUID text) and state.
    virtual HRESULT button(LONG index, std::u16string* id, ktInkButtonState* state) const = 0;
};

/// The ink renderer's conversion of ink space to pixels of a device
/// context.
class ktInkRenderer {
public:
    virtual ~ktInkRenderer() = default;
    virtual HRESULT inkSpaceToPixel(HDC dc, LONG* x, LONG* y) = 0;
};

/// The collector's events the program may ask for.
enum class ktInkEventInterest : int32_t {
    Stroke,
    CursorDown,
    CursorOutOfRange,
    CursorButtonUp,
    MouseMove,
    DblClick,
    NewPackets,
    NewInAirPackets,
};

class ktInkEvents;

/// The collector attached to a window.
class ktInkCollectorObject {
public:
    virtual ~ktInkCollectorObject() = default;
    /// Connects the sink to the collector's events, and disconnects it.
    virtual HRESULT advise(ktInkEvents* sink) = 0;
    virtual HRESULT unadvise() = 0;
    virtual HRESULT putWindow(HWND window) = 0;
    virtual HRESULT putDynamicRendering(bool on) = 0;
    virtual HRESULT getDynamicRendering(bool* on) = 0;
    virtual HRESULT putAutoRedraw(bool on) = 0;
    virtual HRESULT getAutoRedraw(bool* on) = 0;
    /// The collector shows no cursor of its own (a custom pointer with no
    /// icon): the window sets the cursor.
    virtual HRESULT putNoMousePointer() = 0;
    virtual HRESULT setEventInterest(ktInkEventInterest event, bool on) = 0;
    virtual HRESULT putEnabled(bool on) = 0;
};

/// The packet values of a packet event: the variant type of the array
/// (VT_ARRAY with an integer type), the values packet by packet, and
/// whether the array can be accessed.
struct ktInkPacketArray {
    uint16_t variantType = 0x2003;
    const LONG* values = nullptr;
    LONG count = 0;
    bool accessible = true;
};

/// The makers of the collector's objects; a missing maker answers
/// REGDB_E_CLASSNOTREG.
struct ktInkObjectFactory {
    std::unique_ptr<ktInkCollectorObject> (*collector)(HRESULT* result) = nullptr;
    std::unique_ptr<ktInkRenderer> (*renderer)(HRESULT* result) = nullptr;

    static void set(const ktInkObjectFactory& factory);
    static const ktInkObjectFactory& current();
};
