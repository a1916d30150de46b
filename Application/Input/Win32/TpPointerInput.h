#pragma once

#include "Application/Input/Win32/SourceCalibration.h"
#include "Application/Shell/Win32/TpInputDevice.h"

#include "Components/Platform/Input/Pointer.h"

#include <map>

/// The pen input of a window from the system's pointer messages (Windows 8
/// and later): contact, lift, in-contact updates with their full history
/// of coalesced frames, the eraser end, the barrel button and the pen
/// entering and leaving the window. Pressure goes through the pointer
/// source's pressure curve (its range 0..1024 divided by "Pen Pressure
/// Multiplier"); positions come from the HIMETRIC location through a
/// per-device calibration, so they keep their sub-pixel part.
///
/// It keeps no pen-down state and never touches the mouse manager: down
/// and up come straight from the system's contact messages, and every
/// message it takes reaches no mouse path. Hovering updates are declined,
/// so they reach the window as mouse moves. Touch pointers are declined
/// too (the touch devices take them).
///
/// Ownership: owned by its window, whose pen operations it calls (never a
/// handler's). Threads: UI thread.
class TpPointerInput : public TpInputDevice {
public:
    /// Updates with more history records than this are dropped (a history
    /// the system reports that large is not a pen's).
    static constexpr UINT32 kMaxHistoryRecords = 4096;

    explicit TpPointerInput(TpWin32Window& window);
    ~TpPointerInput() override;

    /// False before Windows 8; else the pressure curve is built and the
    /// input is active.
    bool start() override;
    void rebuildPressureCurve() override;
    bool onPointerMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// The pen event of a pen record, in the window's client pixels from
    /// the bottom; runs the record's source calibration first.
    TpPenEvent eventOf(const POINTER_PEN_INFO& info);
    /// The calibration of a source device, or null before its first
    /// sample.
    const SourceCalibration* calibrationOf(HANDLE source) const;

private:
    void calibrate(const POINTER_PEN_INFO& info);
    void sendHistory(UINT32 pointerId);

    std::map<HANDLE, SourceCalibration> calibrations_;
    SourceCalibration inUse_;
};
