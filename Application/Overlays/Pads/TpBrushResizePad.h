#pragma once

#include "Application/Overlays/Pads/TpPadView.h"

#include <memory>

class ktTimer;

/// The brush resize puck on the canvas: a press on its centre (or anywhere
/// while its hotkey B, O or / is held with the brush current) lends the
/// brush resize tool, which takes that pen's drag and gives the pen back at
/// its release; its rim moves it and its close button hides it. Its place
/// and whether it shows are kept as "Brush Resize Pad Position" and "Brush
/// Resize Pad Visible". While its centre is pressed it fades out (0.45 of
/// its opacity per 10 ms tick) and after the release it fades back in (0.5
/// per tick), so that it does not hide the brush being resized.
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
    void handlePenDown(const TpPenEvent& event) override;
    void handlePenUp(const TpPenEvent& event) override;

    /// Starts a fade by `step` of opacity per tick, ending the running one;
    /// a step smaller than 0.001 either way does nothing.
    void startFade(float step);
    /// One tick of the fade: the opacity moves by the step, kept in 0..1,
    /// and the fade ends once it is 0 or 1.
    void fadeTick();
    bool isFading() const;
    /// The tool's steps: half the opacity off (clear below one half); its
    /// end: enabled and opaque.
    void dimForStep();
    void restoreAfterAdjust();

    /// Shows or hides the pad as its preference says.
    void syncVisibility();

private:
    TpBrushResizePad();

    std::unique_ptr<ktTimer> fadeTimer_;
    float fadeStep_ = 0.0f;
};
