#pragma once

#include "Application/Input/Win32/ktInkCollector.h"
#include "Application/Input/Win32/ktInkHelper.h"
#include "Application/Shell/Win32/TpInputDevice.h"

#include <memory>

/// The pen input of a window through the Tablet PC ink collector: the
/// collector's sink posts the program's ink messages (WM_APP+1..7, see
/// `ktInkEvents`) and this object turns them into pen events on the UI
/// thread. The pen-down comes at the cursor in whole pixels with pressure
/// 0, each packet with its fraction and the ink pressure curve's mapping,
/// the pen-up at the reported point with pressure 0. A watchdog ends a
/// stroke whose pen-up never comes.
///
/// Only a Tablet PC system has the collector, and only where the window's
/// tablet library input is not active. There is no stop: the collector
/// goes with the window.
///
/// Ownership: owned by its window (or made for a handler, which outlives
/// it). Threads: UI thread.
class TpInkInput : public TpInputDevice {
public:
    explicit TpInkInput(TpWin32Window& window);
    explicit TpInkInput(TpDeviceEventHandler* handler);
    ~TpInkInput() override;

    bool start() override;
    /// Packets are ignored while suspended; a stroke in progress ends
    /// without a pen-up.
    void suspend() override;
    void resume() override;
    void rebuildPressureCurve() override;

    void inkStrokeStart() override;
    void inkPacket(LPARAM packet, WORD high, WORD low) override;
    void inkEraserInUse() override;
    void inkTipInUse() override;
    void inkStrokeEnd(LPARAM packet) override;

    /// WM_APP+1: the pen went down; ignored while down already or while
    /// the right mouse button is (or was since the last look) down.
    void onInkDown();
    /// WM_APP+3, while down.
    void onInkPacket(LPARAM lParam, WPARAM wParam);
    /// WM_APP+7, while down.
    void onInkUp(LPARAM lParam);

    ktInkCollector* collector() const { return collector_.get(); }
    ktInkHelper* helper() const { return helper_.get(); }

private:
    void penDrag(const TpPenEvent& event);

    std::unique_ptr<ktInkCollector> collector_;
    std::unique_ptr<ktInkHelper> helper_;
};
