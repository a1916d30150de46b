#pragma once

#include "Application/Shell/Win32/TpWin32PaintCoreWindow.h"

#include <memory>

class TpImageColorController;
class TpImageColorPreviewState;

/// The large panel of the "Image Color" dialog: a paint-core window that
/// takes over the dialog's placeholder item and shows what the current
/// layer will look like with the dialog's values. The rendering itself is
/// the state's; this window hands it the panel size and paints the result.
/// Ownership: the dialog owns it; it owns the state.
/// Threads: UI thread.
class TpWin32ImageColorPreview : public TpWin32PaintCoreWindow {
public:
    explicit TpWin32ImageColorPreview(TpImageColorController* controller);
    ~TpWin32ImageColorPreview() override;

    void onAttached() override;
    void onPaint() override;
    void onSize(int32_t width, int32_t height) override;

    /// Renders again and repaints at once.
    void refresh();
    /// Copies the current layer again (after an applied step).
    void recapture();

    TpImageColorPreviewState* state() const { return state_.get(); }

private:
    std::unique_ptr<TpImageColorPreviewState> state_;
    TpImageColorController* controller_;
    bool refreshing_ = false;
};
