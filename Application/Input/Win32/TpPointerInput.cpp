#include "Application/Input/Win32/TpPointerInput.h"

#include "Application/Input/TpInputModifiers.h"
#include "Application/Input/TpPressureCurves.h"
#include "Application/Input/Win32/TpPointerApi.h"
#include "Application/Shell/Win32/TpWin32Window.h"

#include "Components/Base/OS/ktOSVersion.h"
#include "Components/PaintCore/Manager/PressureCurve.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"

#include <cmath>
#include <memory>

namespace {

// The pen records of one update's history: up to this many need no
// allocation.
constexpr UINT32 kSharedHistoryRecords = 128;
POINTER_PEN_INFO gSharedHistory[kSharedHistoryRecords];

// Pen pressure of pointer messages runs from 0 to 1024.
constexpr int64_t kPointerPressureMax = 1024;

// A long burst after a slow frame sends about 16 drags at most.
UINT32 historyStep(UINT32 entries) {
    if (entries > 64)
        return 16;
    if (entries > 32)
        return 8;
    if (entries > 16)
        return 4;
    if (entries > 8)
        return 2;
    return 1;
}

} // namespace

TpPointerInput::TpPointerInput(TpWin32Window& window) : TpInputDevice(&window) {}

TpPointerInput::~TpPointerInput() = default;

bool TpPointerInput::start() {
    if (!isWindows8OrLater())
        return false;
    rebuildPressureCurve();
    active_ = true;
    return true;
}

void TpPointerInput::rebuildPressureCurve() {
    (void)::rebuildPressureCurve(TpTabletSource::Pointer, 0, kPointerPressureMax);
}

const SourceCalibration* TpPointerInput::calibrationOf(HANDLE source) const {
    auto it = calibrations_.find(source);
    return it == calibrations_.end() ? nullptr : &it->second;
}

void TpPointerInput::calibrate(const POINTER_PEN_INFO& info) {
    SourceCalibration& c = calibrations_[info.pointerInfo.sourceDevice];
    const POINT& pixel = info.pointerInfo.ptPixelLocationRaw;
    const POINT& himetric = info.pointerInfo.ptHimetricLocationRaw;
    (void)c.addSample(pixel.x, pixel.y, himetric.x, himetric.y, GetSystemMetrics(SM_XVIRTUALSCREEN),
                      GetSystemMetrics(SM_YVIRTUALSCREEN));
    inUse_ = c;
}

TpPenEvent TpPointerInput::eventOf(const POINTER_PEN_INFO& info) {
    // The calibration runs for each axis's computation of the position.
    calibrate(info);
    calibrate(info);
    const POINT& pixel = info.pointerInfo.ptPixelLocationRaw;
    const POINT& himetric = info.pointerInfo.ptHimetricLocationRaw;
    float x, y;
    if (inUse_.hasRatio()) {
        x = static_cast<float>(himetric.x) / inUse_.himetricPerPixelX +
            static_cast<float>(GetSystemMetrics(SM_XVIRTUALSCREEN));
        y = static_cast<float>(himetric.y) / inUse_.himetricPerPixelY +
            static_cast<float>(GetSystemMetrics(SM_YVIRTUALSCREEN));
    } else {
        // No ratio yet: the whole pixel, rather than a division by zero.
        x = static_cast<float>(pixel.x);
        y = static_cast<float>(pixel.y);
    }
    // From Windows 8.1 on the system reports the program's own pixels;
    // before, the physical ones.
    if (!isWindows81OrLater()) {
        x /= displayScaleX();
        y /= displayScaleY();
    }
    const float ix = std::trunc(x), iy = std::trunc(y);
    POINT client{static_cast<LONG>(ix), static_cast<LONG>(iy)};
    ScreenToClient(window_->getHwnd(), &client);
    PressureCurve* curve = pointerPressureCurve();
    const float pressure =
        curve ? curve->map(static_cast<int32_t>(info.pressure)) : info.pressure / 1024.0f;
    return TpPenEvent(static_cast<float>(client.x) + (x - ix),
                      static_cast<float>(window_->height()) -
                          (static_cast<float>(client.y) + (y - iy)),
                      pressure, currentModifiers(), TpPenEvent::Pen, 1.0f);
}

void TpPointerInput::sendHistory(UINT32 pointerId) {
    UINT32 entries = 0, pointers = 0;
    if (!callGetPointerFramePenInfoHistory(pointerId, &entries, &pointers, nullptr) ||
        entries == 0 || pointers == 0)
        return;
    // The counts come from outside: a product that overflows or is beyond
    // any pen's history drops the update rather than allocating for it.
    const uint64_t records = uint64_t(entries) * uint64_t(pointers);
    if (records > kMaxHistoryRecords) {
        (void)callSkipPointerFrameMessages(pointerId);
        return;
    }
    std::unique_ptr<POINTER_PEN_INFO[]> allocated;
    POINTER_PEN_INFO* buffer = gSharedHistory;
    if (records > kSharedHistoryRecords) {
        allocated = std::make_unique<POINTER_PEN_INFO[]>(records);
        buffer = allocated.get();
    }
    UINT32 readEntries = entries, readPointers = pointers;
    if (callGetPointerFramePenInfoHistory(pointerId, &readEntries, &readPointers, buffer) &&
        readEntries <= entries && readPointers <= pointers && readPointers > 0) {
        // Rows run newest first; they are sent oldest first, thinned. The
        // thinning counts from the newest row so the pen's latest place is
        // always among those sent: the frame's rows are gone afterwards.
        const UINT32 step = historyStep(readEntries);
        const int64_t oldest = int64_t((readEntries - 1) / step) * step;
        for (int64_t row = oldest; row >= 0; row -= step) {
            for (UINT32 p = 0; p < readPointers; ++p) {
                const POINTER_PEN_INFO& record = buffer[size_t(row) * readPointers + p];
                if (record.pointerInfo.pointerId == pointerId)
                    window_->onPenDrag(eventOf(record));
            }
        }
    }
    (void)callSkipPointerFrameMessages(pointerId);
}

bool TpPointerInput::onPointerMessage(UINT message, WPARAM wParam, LPARAM) {
    if (!active_)
        return false;
    const UINT32 id = GET_POINTERID_WPARAM(wParam);
    POINTER_INPUT_TYPE type = 0;
    POINTER_PEN_INFO info;
    if (!callGetPointerType(id, &type) || type != PT_PEN || !callGetPointerPenInfo(id, &info))
        return false;
    // The eraser end: the window hears of it before the event.
    setFlipped((info.penFlags & (PEN_FLAG_INVERTED | PEN_FLAG_ERASER)) != 0);
    const TpPenEvent event = eventOf(info);
    const WORD flags = GET_POINTER_MESSAGE_FLAGS_WPARAM(wParam);
    switch (message) {
    case WM_POINTERUPDATE:
        if (!(flags & POINTER_MESSAGE_FLAG_INCONTACT))
            return false;
        sendHistory(id);
        return true;
    case WM_POINTERDOWN: {
        if (flags & POINTER_MESSAGE_FLAG_SECONDBUTTON) {
            // The barrel button held at the touch: the right button, at a
            // client point from the top as WM_RBUTTONDOWN carries it.
            const int x = static_cast<int>(std::trunc(event.x + 0.5f));
            const int y = window_->height() - static_cast<int>(std::trunc(event.y + 0.5f));
            window_->onRightButtonDown(MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)),
                                       wParam);
        } else {
            window_->onPenDown(event);
        }
        return true;
    }
    case WM_POINTERUP:
        window_->onPenUp(event);
        return true;
    case WM_POINTERENTER:
        window_->onMouseEnter();
        return true;
    case WM_POINTERLEAVE:
        window_->onMouseLeave();
        return true;
    default:
        return false;
    }
}
