/*
 * Shows a slider for the current layer's opacity that lasts for one adjustment. Opening reads the
 * opacity from the paint manager; each movement then updates the caption and passes the value to
 * the apply hook, and the end of the movement applies it a last time, calls the finish hook and
 * closes the dialog. The dialog itself never writes the opacity: that is left to the shared hooks,
 * which may be unset.
 */
#include "Application/Dialogs/Win32/TpWin32LayerTransparencyDialog.h"

#include "Application/Document/TpSketchWindowController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Window/Monitors.h"

using ktString::IString;

// One set for the whole program, made at the first call. It is returned by reference, so hooks
// stored through it are the ones the slider calls.
TpLayerOpacityHooks& layerOpacityHooks() {
    static TpLayerOpacityHooks hooks;
    return hooks;
}

TpWin32LayerTransparencyDialog::TpWin32LayerTransparencyDialog(int32_t x, int32_t y, HWND parent)
    : x_(x), y_(y), parent_(parent) {}

TpWin32LayerTransparencyDialog::~TpWin32LayerTransparencyDialog() = default;

INT_PTR TpWin32LayerTransparencyDialog::run() {
    return doModal(kTemplateId, parent_);
}

IString TpWin32LayerTransparencyDialog::captionFor(float opacity) {
    const IString english(u"Layer Opacity - %d%%");
    ktResourceManager* resources = ktResourceManager::instance();
    const IString format = resources ? resources->localizedString(english) : english;
    IString caption;
    // The cast cuts off decimals, so half a percent is added first: 0.567 becomes 57.2 and shows
    // as 57, where 56.7 would have shown as 56. A translated format must keep the one integer
    // placeholder.
    caption.format(format, static_cast<int>((opacity + 0.005f) * 100.0f));
    return caption;
}

INT_PTR TpWin32LayerTransparencyDialog::onInitDialog() {
    // The whole window stays on the screen.
    RECT r;
    GetWindowRect(getHwnd(), &r);
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    if (x_ + w > GetSystemMetrics(SM_CXFULLSCREEN))
        x_ = GetSystemMetrics(SM_CXFULLSCREEN) - w;
    if (y_ + h > GetSystemMetrics(SM_CYFULLSCREEN))
        y_ = GetSystemMetrics(SM_CYFULLSCREEN) - h;
    SetWindowPos(getHwnd(), nullptr, x_, y_, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PaintManager& paint = thePaintManager();
    opacity_ = paint.getLayerOpacity(paint.getCurrentLayerIndex(PaintManager::kCurrent),
                                     PaintManager::kCurrent);
    HWND slider = getItem(kSlider);
    // Positions are whole percents. The range is set before the position, which the slider would
    // otherwise limit to its old range.
    SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendMessageW(slider, TBM_SETPOS, TRUE, static_cast<LPARAM>(opacity_ * 100.0f));
    SendMessageW(slider, TBM_SETPAGESIZE, 0, 10);
    setTitle(captionFor(opacity_));
    return 1;
}

INT_PTR TpWin32LayerTransparencyDialog::onHScroll(int32_t code, int32_t, HWND) {
    // The position is read from the slider itself, as the message carries one only for some codes.
    // Position 45 gives 0.45.
    const float value =
        static_cast<float>(SendMessageW(getItem(kSlider), TBM_GETPOS, 0, 0)) * 0.01f;
    const TpLayerOpacityHooks& hooks = layerOpacityHooks();
    // The codes below TB_ENDTRACK are the slider's movements: steps, pages, thumb drags and jumps
    // to either end. They apply with false, the end of the movement with true.
    if (code < TB_ENDTRACK) {
        opacity_ = value;
        setTitle(captionFor(value));
        if (hooks.apply)
            hooks.apply(value, false);
        return 1;
    }
    if (code == TB_ENDTRACK) {
        opacity_ = value;
        if (hooks.apply)
            hooks.apply(value, true);
        // Called after the last apply, so it finds the final value already passed on.
        if (hooks.finish)
            hooks.finish();
        return onClose();
    }
    return 0;
}

INT_PTR TpWin32LayerTransparencyDialog::onClose() {
    EndDialog(getHwnd(), 0);
    return 1;
}

void showLayerOpacityDialog(int32_t x, int32_t y) {
    auto* win = dynamic_cast<TpWinSketchWindowController*>(TpSketchWindowController::current());
    HWND parent = win ? win->mainWindow() : nullptr;
    // No dialog is shown without a main window to own it.
    if (!parent)
        return;
    TpWin32LayerTransparencyDialog dialog(x, y, parent);
    (void)dialog.run();
}
