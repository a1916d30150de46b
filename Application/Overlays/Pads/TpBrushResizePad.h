#pragma once

#include "Application/Overlays/Pads/TpPadView.h"

/// The brush resize puck on the canvas: a press on its centre (or anywhere
/// while its hotkey B, O or / is held with the brush current) lends the
/// brush resize tool, which takes that pen's drag and gives the pen back at
/// its release; its rim moves it and its close button hides it. Its place
/// and whether it shows are kept as "Brush Resize Pad Position" and "Brush
/// Resize Pad Visible".
/// Ownership: one per process (`instance`). Threads: UI thread.
class TpBrushResizePad : public TpPadView {
public:
    static TpBrushResizePad& instance();
    static TpBrushResizePad* existing();
    static void destroyInstance();
    ~TpBrushResizePad() override;

    void onPreferencesReset(int32_t mask) override;
    void onPreferencesResetDone(int32_t mask) override;
    void setPosition(const TpViewPosition& position) override;
    void onShownChanged(bool shown) override;
    std::vector<ktString::IString> padImageNames() override;
    void onCenterPressed() override;

    /// Shows or hides the pad as its preference says.
    void syncVisibility();

private:
    TpBrushResizePad();
};
