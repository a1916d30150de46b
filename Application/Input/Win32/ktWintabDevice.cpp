/*
 * Binds to the Wintab library at run time, opens a tablet context that delivers scaled screen
 * coordinates, and decodes or drops its packets. Order matters: initialize loads the library and
 * looks for a device, openContext fixes origin, extents, shift and pressure range, and readPacket
 * uses those values to undo the scaling. Reading only peeks, so packets stay queued until a flush
 * takes them out. openContext refuses to run while an owner window is set; closeAll clears it and
 * rearms the cursor 0 filter, a flag shared by all instances.
 */
#include "Application/Input/Win32/ktWintabDevice.h"

#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Monitors.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// Tablets whose axes report exactly this resolution are known to lose
// packets at the finest sub-pixel step: they get one bit fewer.
constexpr FIX32 kBackOffResolution = fix32(500);
constexpr int kOpenAttempts = 6;

// Packets of cursor 0 (a puck, or a pen the driver has not identified yet)
// are refused until one arrives with a pressure strictly inside the
// device's range: the first packets of such a cursor carry junk.
bool gPacketFilterArmed = true;

template <class F> F lookUp(HMODULE library, const char* name) {
    return reinterpret_cast<F>(GetProcAddress(library, name));
}

int wholeLines(FIX32 resolution) {
    return static_cast<int>(resolution >> 16);
}

} // namespace

ktWintabDevice::ktWintabDevice() = default;

ktWintabDevice::~ktWintabDevice() {
    closeAll();
}

bool ktWintabDevice::isPacketFilterArmed() {
    return gPacketFilterArmed;
}

bool ktWintabDevice::load() {
    library_ = LoadLibraryW(u"Wintab32");
    if (library_) {
        info_ = lookUp<InfoFn>(library_, "WTInfoA");
        open_ = lookUp<OpenFn>(library_, "WTOpenA");
        queueSizeSet_ = lookUp<QueueSizeFn>(library_, "WTQueueSizeSet");
        close_ = lookUp<CloseFn>(library_, "WTClose");
        dataPeek_ = lookUp<DataFn>(library_, "WTDataPeek");
        dataGet_ = lookUp<DataFn>(library_, "WTDataGet");
        queuePackets_ = lookUp<QueuePacketsFn>(library_, "WTQueuePacketsEx");
        overlap_ = lookUp<EnableFn>(library_, "WTOverlap");
        enable_ = lookUp<EnableFn>(library_, "WTEnable");
    }
    if (!library_ || !info_ || !open_ || !queueSizeSet_ || !close_ || !dataPeek_ || !dataGet_ ||
        !queuePackets_ || !overlap_ || !enable_) {
        (void)unload();
        return false;
    }
    return true;
}

// closeAll works through close_, so contexts have to be closed before this clears the pointers.
// load also calls it to undo a partial lookup.
bool ktWintabDevice::unload() {
    available_ = false;
    info_ = nullptr;
    open_ = nullptr;
    queueSizeSet_ = nullptr;
    close_ = nullptr;
    dataPeek_ = nullptr;
    dataGet_ = nullptr;
    queuePackets_ = nullptr;
    overlap_ = nullptr;
    enable_ = nullptr;
    if (!library_)
        return false;
    const bool freed = FreeLibrary(library_) != FALSE;
    library_ = nullptr;
    return freed;
}

void ktWintabDevice::initialize() {
    // The probe call runs only if load succeeded, since a failed load leaves info_ null.
    if (!load() || info_(0, 0, nullptr) == 0) {
        available_ = false;
        return;
    }
    available_ = true;
    contextCount_ = 0;
    for (HCTX& c : contexts_)
        c = nullptr;
    deviceCount_ = 0;
    info_(WTI_INTERFACE, IFC_NDEVICES, &deviceCount_);
    available_ = deviceCount_ > 0;
}

// Scales the screen extents by 2^shift_: 1920 pixels at shift 5 become 61440 output units. The
// origin stays 0, because readPacket adds originX_ and originY_ after scaling back.
void ktWintabDevice::setOutputExtents(LOGCONTEXTA& lc) const {
    lc.lcOutOrgX = 0;
    lc.lcOutOrgY = 0;
    lc.lcOutExtX = static_cast<LONG>(static_cast<uint32_t>(extentX_) << shift_);
    lc.lcOutExtY = static_cast<LONG>(static_cast<uint32_t>(extentY_) << shift_);
}

HCTX ktWintabDevice::openWithRetries(HWND window, LOGCONTEXTA& lc) const {
    HCTX handle = nullptr;
    for (int i = 0; i < kOpenAttempts && !handle; ++i)
        handle = open_(window, &lc, TRUE);
    return handle;
}

HCTX ktWintabDevice::openContext(HWND window) {
    // The owner stays set after a successful open, so a second call returns null, even for the
    // same window, until closeAll.
    if (ownerWindow_ || !available_ || contextCount_ == kMaxContexts)
        return nullptr;
    ownerWindow_ = window;
    const bool debug = std::getenv("TAMRO_DK_DEBUG_WACOM_INIT") != nullptr;

    LOGCONTEXTA lc;
    info_(WTI_DEFSYSCTX, 0, &lc);
    std::snprintf(lc.lcName, sizeof lc.lcName, "ktWintabDevice %p", static_cast<void*>(this));
    lc.lcOptions |= CXO_MESSAGES | CXO_CSRMESSAGES;
    lc.lcPktRate = 120;
    lc.lcPktData = kWintabPacketData;
    // Mode 0 asks for absolute values. readPacket needs absolute positions, and readButtons tests
    // pkButtons as a mask of held buttons, which relative mode would replace with single button
    // changes.
    lc.lcPktMode = 0;
    // A change in any reported field generates a packet, not only a change of position.
    lc.lcMoveMask = kWintabPacketData;
    lc.lcBtnUpMask = lc.lcBtnDnMask;

    const int monitors = GetSystemMetrics(SM_CMONITORS);
    const int screenX = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int screenY = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int screenW = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int screenH = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (std::getenv("TAMRO_QUILLMERE_USE_WACOM_NUMBERS")) {
        originX_ = lc.lcSysOrgX;
        originY_ = lc.lcSysOrgY;
        extentX_ = lc.lcSysExtX;
        extentY_ = lc.lcSysExtY;
        if (debug)
            std::printf("\nQuillmere: Wintab reports that; \n lcSysOrgX = %d, lcSysOrgY = %d, "
                        "lcSysExtX = %d, lcSysExtY = %d (MonitorCount = %d)\n\n",
                        lc.lcSysOrgX, lc.lcSysOrgY, lc.lcSysExtX, lc.lcSysExtY, monitors);
    } else {
        originX_ = screenX;
        originY_ = screenY;
        extentX_ = screenW;
        extentY_ = screenH;
    }
    if (debug)
        std::printf("\nQuillmere: Windows reports that the primary monitor's origin and size "
                    "are; \n OrgX = %d, OrgY = %d, ExtX = %d, ExtY = %d (MonitorCount = %d)\n\n",
                    screenX, screenY, screenW, screenH, monitors);

    // As many sub-pixel bits as the output units leave room for.
    if (extentX_ < 2048 && extentY_ < 2048)
        shift_ = 5;
    else if (extentX_ < 4096 && extentY_ < 4096)
        shift_ = 4;
    else
        shift_ = 3;
    // A 1920 x 1080 desktop gets shift 5 and 61440 x 34560 units; one of 3840 x 2160 gets shift 4
    // and the same width of 61440. Below 4096 pixels the scaled extents thus stay under 65536.
    setOutputExtents(lc);
    // readPacket subtracts pkY from this to flip the axis, so it has to match the extents of the
    // open context.
    outputExtentY_ = lc.lcOutExtY;
    if (debug)
        std::printf("Quillmere: Wintab init extent set to =  %d, %d, %d, %d, shift amount %d\n",
                    lc.lcOutOrgX, lc.lcOutExtX, lc.lcOutOrgY, lc.lcOutExtY, shift_);

    HCTX handle = openWithRetries(window, lc);
    if (!handle) {
        // Nothing is open: the window does not own the device, so a later
        // start may try again.
        available_ = false;
        // With available_ false, openContext returns null until initialize has run again and found
        // a device.
        ownerWindow_ = nullptr;
        return nullptr;
    }

    AXIS axisX, axisY;
    info_(WTI_DEVICES + lc.lcDevice, DVC_X, &axisX);
    info_(WTI_DEVICES + lc.lcDevice, DVC_Y, &axisY);
    LONG outOrgX = 0, outOrgY = 0, outExtX = 0, outExtY = 0;
    info_(WTI_DEFCONTEXT, CTX_OUTORGX, &outOrgX);
    info_(WTI_DEFCONTEXT, CTX_OUTORGY, &outOrgY);
    info_(WTI_DEFCONTEXT, CTX_OUTEXTX, &outExtX);
    info_(WTI_DEFCONTEXT, CTX_OUTEXTY, &outExtY);
    int32_t sysOrgX = 0, sysOrgY = 0, sysExtX = 0, sysExtY = 0;
    if (debug) {
        info_(WTI_DEFCONTEXT, CTX_SYSORGX, &sysOrgX);
        info_(WTI_DEFCONTEXT, CTX_SYSORGY, &sysOrgY);
        info_(WTI_DEFCONTEXT, CTX_SYSEXTX, &sysExtX);
        info_(WTI_DEFCONTEXT, CTX_SYSEXTY, &sysExtY);
    }
    auto printAxes = [&] {
        std::printf("Wintab init extent =  %d, %d\n", lc.lcOutExtX, lc.lcOutExtY);
        std::printf("Wintab init xy axis min,max, res (%d, %d, %d), (%d, %d, %d), \n", axisX.axMin,
                    axisX.axMax, wholeLines(axisX.axResolution), axisY.axMin, axisY.axMax,
                    wholeLines(axisY.axResolution));
        std::printf("Wintab Init OutExt = %d, %d, %d, %d\n", outOrgX, outOrgY, outExtX, outExtY);
    };
    if (debug) {
        printAxes();
        std::printf("Wintab Init SysExt = %d, %d, %d, %d\n", sysOrgX, sysOrgY, sysExtX, sysExtY);
    }

    // A tablet finer than our output units, or one of the resolution known
    // to misbehave, gets one sub-pixel bit fewer; once.
    if (static_cast<uint32_t>(outExtX) > static_cast<uint32_t>(lc.lcOutExtX) ||
        static_cast<uint32_t>(outExtY) > static_cast<uint32_t>(lc.lcOutExtY) ||
        axisX.axResolution == kBackOffResolution || axisY.axResolution == kBackOffResolution) {
        // Leaves 2 to 4 bits: at shift 5, 1920 pixels drop from 61440 to 30720 units. Extents are
        // handed over when a context is opened, so the first one is closed and another opened;
        // shift_ and outputExtentY_ change with it to keep readPacket right.
        --shift_;
        setOutputExtents(lc);
        outputExtentY_ = lc.lcOutExtY;
        (void)close_(handle);
        handle = openWithRetries(window, lc);
        if (debug) {
            std::printf("Quillmere -- had to back off tablet sub-pixel accuracy.\n");
            std::printf("new values after reopening the context are;\n");
            printAxes();
            std::printf("Wintab Init SysExt = %d, %d, %d, %d\n\n", sysOrgX, sysOrgY, sysExtX,
                        sysExtY);
        }
        if (!handle) {
            // The first context is closed already: nothing is left open,
            // and nothing is kept of it.
            ownerWindow_ = nullptr;
            return nullptr;
        }
    }

    contexts_[contextCount_] = handle;
    (void)queueSizeSet_(handle, kQueueSize);
    ++contextCount_;
    AXIS pressure;
    // The cursor 0 filter in readPacket compares against this range.
    info_(WTI_DEVICES + lc.lcDevice, DVC_NPRESSURE, &pressure);
    pressureMin_ = pressure.axMin;
    pressureMax_ = pressure.axMax;
    return handle;
}

void ktWintabDevice::closeAll() {
    if (available_ && close_) {
        for (int i = 0; i < contextCount_; ++i) {
            if (contexts_[i])
                (void)close_(contexts_[i]);
            contexts_[i] = nullptr;
        }
    }
    contextCount_ = 0;
    ownerWindow_ = nullptr;
    // A context opened afterwards filters its first packets again.
    gPacketFilterArmed = true;
}

HCTX ktWintabDevice::contextFor(HCTX handle) const {
    for (int i = 0; i < contextCount_; ++i)
        if (contexts_[i] == handle)
            return handle;
    // An unknown handle falls back to the first slot, which is null while nothing has been opened.
    return contexts_[0];
}

// Asks for the one packet whose serial the message carries and leaves it in the queue. A packet
// that was already flushed is not found, which gives false.
bool ktWintabDevice::peek(const MSG& message, PACKET& packet) const {
    HCTX context = contextFor(reinterpret_cast<HCTX>(message.lParam));
    const UINT serial = static_cast<UINT>(message.wParam);
    int count = 0;
    return dataPeek_(context, serial, serial, 1, &packet, &count) == 1;
}

bool ktWintabDevice::readPacket(const MSG& message, WintabSample& sample) {
    // Marked invalid up front, so each early return leaves a sample that says so; its other fields
    // keep their old values.
    sample.valid = false;
    if (!available_)
        return false;
    PACKET packet;
    if (!peek(message, packet))
        return false;
    if (gPacketFilterArmed && packet.pkCursor == 0) {
        // With a range of 0 to 1023, pressures 1 to 1021 pass; 0, 1022 and 1023 are refused. The
        // first pass drops the filter for the packets after it, while packets of other cursors get
        // through without disarming it.
        const UINT p = packet.pkNormalPressure;
        if (!(static_cast<UINT>(pressureMin_) < p && p < static_cast<UINT>(pressureMax_) - 1))
            return false;
        gPacketFilterArmed = false;
    }
    // Tablet y grows upwards and screen y downwards. With 34560 units of height at shift 5, pkY
    // 34520 flips to 40, which is 1 whole pixel and a fraction of 64/256.
    const uint32_t flippedY = static_cast<uint32_t>(outputExtentY_ - packet.pkY);
    sample.x = (packet.pkX >> shift_) + originX_;
    sample.y = (static_cast<int32_t>(flippedY) >> shift_) + originY_;
    // The low shift_ bits are scaled up to 1/256 pixel. At shift 5, pkX 3210 is 100 pixels with 10
    // units left over, and 10 << 3 gives 80.
    sample.xFraction =
        static_cast<int32_t>((static_cast<uint32_t>(packet.pkX) << (8 - shift_)) & 0xFF);
    sample.yFraction = static_cast<int32_t>((flippedY << (8 - shift_)) & 0xFF);
    sample.pressure = packet.pkNormalPressure;
    sample.azimuth = packet.pkOrientation.orAzimuth;
    sample.altitude = packet.pkOrientation.orAltitude;
    sample.twist = packet.pkOrientation.orTwist;
    sample.cursor = packet.pkCursor;
    sample.valid = true;
    return true;
}

bool ktWintabDevice::readButtons(const MSG& message, bool out[3]) {
    PACKET packet;
    if (!available_ || message.message != WT_PACKET || !peek(message, packet))
        return false;
    BYTE count = 0;
    info_(WTI_CURSORS + packet.pkCursor, CSR_BUTTONS, &count);
    bool pressed[3] = {false, false, false};
    bool any = false;
    for (int i = 0; i < 3 && i < count; ++i) {
        pressed[i] = (packet.pkButtons >> i) & 1;
        any = any || pressed[i];
    }
    out[0] = out[1] = out[2] = false;
    if (!any)
        return false;
    // Starts at zero, which matches none of the cases below, so an entry the driver does not fill
    // yields no click.
    BYTE map[32] = {};
    info_(WTI_CURSORS + packet.pkCursor, CSR_SYSBTNMAP, map);
    for (int i = 0; i < 3; ++i) {
        if (!pressed[i])
            continue;
        switch (map[i]) {
        case SBN_LCLICK:
        case SBN_LDBLCLICK:
        case SBN_LDRAG:
            out[0] = true;
            break;
        case SBN_MCLICK:
        case SBN_MDBLCLICK:
        case SBN_MDRAG:
            out[1] = true;
            break;
        case SBN_RCLICK:
        case SBN_RDBLCLICK:
        case SBN_RDRAG:
            out[2] = true;
            break;
        default:
            break;
        }
    }
    // Also true if the pressed buttons map to no click; out is then all false.
    return true;
}

void ktWintabDevice::flushQueue(const MSG& message, bool inclusive) {
    if (!available_)
        return;
    HCTX context = contextFor(reinterpret_cast<HCTX>(message.lParam));
    // The oldest queued serial is the lower end, the message's own the upper. With oldest 10 and
    // message 14, serials 10 to 14 go if inclusive, 10 to 13 if not.
    UINT lower = 0, upper = static_cast<UINT>(message.wParam), newest = 0;
    (void)queuePackets_(context, &lower, &newest);
    if (lower > upper) {
        std::printf("flushQueue: old > new (%d)\n", 654);
        std::swap(lower, upper);
    }
    if (!inclusive) {
        // The message's packet is the oldest, so nothing lies before it. Leaving here also keeps
        // upper above 0 for the decrement.
        if (lower == upper)
            return;
        --upper;
    }
    // The packets are read only to remove them. The buffer matches the queue size openContext asks
    // for, so one call can take a full queue.
    PACKET buffer[kQueueSize];
    int count = 0;
    (void)dataGet_(context, lower, upper, kQueueSize, buffer, &count);
}

void ktWintabDevice::flushContext(HCTX handle) {
    if (!available_)
        return;
    HCTX context = contextFor(handle);
    UINT oldest = 0, newest = 0;
    if (!queuePackets_(context, &oldest, &newest))
        return;
    PACKET buffer[kQueueSize];
    int count = 0;
    (void)dataGet_(context, oldest, newest, kQueueSize, buffer, &count);
}

void ktWintabDevice::pressureRange(int* minimum, int* maximum) const {
    if (minimum)
        *minimum = pressureMin_;
    if (maximum)
        *maximum = pressureMax_;
}

void ktWintabDevice::bringToTop(HCTX handle) {
    if (overlap_)
        (void)overlap_(handle, TRUE);
}

void ktWintabDevice::enable(HCTX handle, bool on) {
    if (enable_)
        (void)enable_(handle, on ? TRUE : FALSE);
}

bool ktWintabDevice::discardPressedPackets() {
    bool removed = false;
    MSG msg;
    if (!ownerWindow_)
        return false;
    // Each message is looked at first and removed only when its packet shows a pressed button. The
    // first one that does not ends the loop and stays queued, with those behind it. The packets
    // themselves stay in the Wintab queue, since readButtons only peeks.
    while (PeekMessageW(&msg, ownerWindow_, WT_PACKET, WT_PACKET, PM_NOREMOVE)) {
        bool buttons[3];
        if (!readButtons(msg, buttons))
            break;
        (void)PeekMessageW(&msg, ownerWindow_, WT_PACKET, WT_PACKET, PM_REMOVE);
        removed = true;
    }
    return removed;
}
