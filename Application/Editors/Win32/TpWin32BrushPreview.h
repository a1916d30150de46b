#pragma once

#include "Application/Shell/Win32/TpWin32PaintCoreWindow.h"

#include <memory>

class TpBrushPreviewPainter;

/// A dialog item that shows what the current brush paints: the sample
/// stroke of the brush editor's preview, or one dab of its shape. It takes
/// over an owner-drawn item of the dialog (`attachToDialogItem`), keeps a
/// layer stack of its own and draws into it with the brush preview
/// painter.
/// Ownership: the dialog that binds it. Threads: UI thread.
class TpWin32BrushPreview : public TpWin32PaintCoreWindow {
public:
    TpWin32BrushPreview();
    ~TpWin32BrushPreview() override;

    void onAttached() override;
    /// The sample stroke of the current brush, shown at once.
    void render();
    /// One dab of the brush shape (the thumbnail's picture), shown at once.
    void renderDab();
    /// While a slider thumb is dragged the canvas stops rebuilding its blur
    /// and sharpen sources; any other slider code resumes them.
    void setBlurSharpenSourcesEnabled(bool on);

private:
    void show();

    std::unique_ptr<TpBrushPreviewPainter> painter_;
};
