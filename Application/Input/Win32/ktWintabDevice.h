#pragma once

#include "Components/Platform/Input/Wintab.h"
#include "Components/Platform/Window/Messages.h"

#include <cstdint>

/// One packet of the tablet decoded: screen pixels with the sub-pixel part
/// in 1/256 pixel, the raw normal pressure, the orientation as delivered
/// and the cursor index (1 the pen's tip, 2 its eraser end).
struct WintabSample {
    bool valid = false;
    int32_t x = 0;
    int32_t y = 0;
    UINT pressure = 0;
    int32_t azimuth = 0;
    int32_t altitude = 0;
    int32_t twist = 0;
    UINT cursor = 0;
    int32_t xFraction = 0;
    int32_t yFraction = 0;
};

/// The tablet library, found at run time by name ("Wintab32") and never
/// linked, and up to ten contexts open for one window. A context maps the
/// whole virtual screen (or, with "TAMRO_QUILLMERE_USE_WACOM_NUMBERS", the
/// tablet's own system rectangle) onto output units of 1/8 to 1/32 pixel,
/// so packets keep a sub-pixel part; `readPacket` turns them back into
/// screen pixels and a fraction. "TAMRO_DK_DEBUG_WACOM_INIT" prints the
/// context's set-up on standard output.
///
/// A "message" below is the WT_PACKET message as the window received it:
/// wParam the packet's serial, lParam the context.
///
/// Ownership: owned by its Wintab input. Threads: UI thread (the thread
/// whose windows get the packets).
class ktWintabDevice {
public:
    static constexpr int kMaxContexts = 10;
    static constexpr int kQueueSize = 256;

    ktWintabDevice();
    ~ktWintabDevice();
    ktWintabDevice(const ktWintabDevice&) = delete;
    ktWintabDevice& operator=(const ktWintabDevice&) = delete;

    /// Loads the library and looks up its nine calls; false (and unloaded)
    /// when any is missing.
    bool load();
    /// Frees the library; false when nothing was loaded.
    bool unload();
    /// Loads and probes: available when the library answers and reports a
    /// device.
    void initialize();
    /// Opens a context for the window; null when one is open already, the
    /// device is unavailable, ten are open, or opening fails (then nothing
    /// stays open and no window owns the device).
    HCTX openContext(HWND window);
    /// Closes every context; contexts may be opened again afterwards, and
    /// the packet filter starts over.
    void closeAll();
    /// The open context with the handle, else the first one.
    HCTX contextFor(HCTX handle) const;
    /// Decodes the message's packet (left in the queue); false when it
    /// cannot be read or the filter refuses it.
    bool readPacket(const MSG& message, WintabSample& sample);
    /// The left, middle and right equivalents of the packet's pressed
    /// buttons through the cursor's button map; false when none is pressed
    /// or the packet cannot be read.
    bool readButtons(const MSG& message, bool out[3]);
    /// Removes the queued packets from the oldest up to the message's
    /// (inclusive) or up to the one before it.
    void flushQueue(const MSG& message, bool inclusive);
    /// Removes every queued packet of the context.
    void flushContext(HCTX handle);
    /// The normal-pressure range of the context's device; either output
    /// may be null.
    void pressureRange(int* minimum, int* maximum) const;
    void bringToTop(HCTX handle);
    void enable(HCTX handle, bool on);
    /// Removes the pending WT_PACKET messages of the owner window while
    /// they hold a pressed button; true when any was removed.
    bool discardPressedPackets();

    bool isAvailable() const { return available_; }
    HWND ownerWindow() const { return ownerWindow_; }
    int contextCount() const { return contextCount_; }
    int shift() const { return shift_; }

    /// Whether packets of cursor 0 are still refused until one with a
    /// pressure strictly inside the device's range arrives (per context
    /// set: `closeAll` arms it again).
    static bool isPacketFilterArmed();

private:
    HCTX openWithRetries(HWND window, LOGCONTEXTA& context) const;
    void setOutputExtents(LOGCONTEXTA& context) const;
    bool peek(const MSG& message, PACKET& packet) const;

    using InfoFn = UINT (*)(UINT, UINT, LPVOID);
    using OpenFn = HCTX (*)(HWND, LOGCONTEXTA*, BOOL);
    using CloseFn = BOOL (*)(HCTX);
    using DataFn = int (*)(HCTX, UINT, UINT, int, LPVOID, int*);
    using QueuePacketsFn = BOOL (*)(HCTX, UINT*, UINT*);
    using EnableFn = BOOL (*)(HCTX, BOOL);
    using QueueSizeFn = BOOL (*)(HCTX, int);

    bool available_ = false;
    HMODULE library_ = nullptr;
    HWND ownerWindow_ = nullptr;
    int contextCount_ = 0;
    HCTX contexts_[kMaxContexts] = {};
    UINT deviceCount_ = 0;
    int pressureMin_ = 0;
    int pressureMax_ = 0;
    int originX_ = 0;
    int originY_ = 0;
    int extentX_ = 0;
    int extentY_ = 0;
    int shift_ = 0;
    LONG outputExtentY_ = 0;

    InfoFn info_ = nullptr;
    QueueSizeFn queueSizeSet_ = nullptr;
    OpenFn open_ = nullptr;
    CloseFn close_ = nullptr;
    DataFn dataPeek_ = nullptr;
    DataFn dataGet_ = nullptr;
    QueuePacketsFn queuePackets_ = nullptr;
    EnableFn overlap_ = nullptr;
    EnableFn enable_ = nullptr;
};
