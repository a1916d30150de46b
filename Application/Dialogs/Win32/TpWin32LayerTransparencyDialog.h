#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

#include <cstdint>

/// Where the opacity chosen in the layer opacity dialog goes: the layer
/// pane fills these (its layers editor changes the current layer at once
/// for a moving value and records a final one that differs from the start).
struct TpLayerOpacityHooks {
    void (*apply)(float opacity, bool final) = nullptr;
    /// The edit ends: the editor resets and shows its rows again.
    void (*finish)() = nullptr;
};
TpLayerOpacityHooks& layerOpacityHooks();

/// The small modal "Layer Opacity" slider (template 2005): the current
/// layer's opacity in percent, changed live while the slider moves and
/// committed when it is released, which also closes the dialog.
/// Ownership: made on the stack for one run.
/// Threads: UI thread.
class TpWin32LayerTransparencyDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 2005;
    static constexpr int32_t kSlider = 2006;

    TpWin32LayerTransparencyDialog(int32_t x, int32_t y, HWND parent);
    ~TpWin32LayerTransparencyDialog() override;

    /// Modal; the dialog's result (0).
    INT_PTR run();
    float opacity() const { return opacity_; }
    /// The caption for an opacity: the percentage rounded to a whole one.
    static ktString::IString captionFor(float opacity);

    INT_PTR onClose() override;
    INT_PTR onHScroll(int32_t code, int32_t position, HWND scrollBar) override;
    INT_PTR onInitDialog() override;

private:
    int32_t x_ = 0;
    int32_t y_ = 0;
    HWND parent_ = nullptr;
    float opacity_ = 1.0f;
};

/// Runs the dialog at the screen position over the main window; nothing
/// without a main window.
void showLayerOpacityDialog(int32_t x, int32_t y);
