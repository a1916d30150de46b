#pragma once

#include "Application/Shell/Win32/TpWin32DibWindow.h"

#include <memory>

class TpToolsImage;
class TpToolPaletteController;
class TpWin32ToolPaletteDialog;

/// The strip window of the tool palette: it owns the tools picture, gives
/// it the window's 32-bit pixels to draw into, and turns the pointer into
/// hover and press calls. Positions are rounded to whole pixels.
/// Ownership: the dialog. Threads: UI thread only.
class TpWin32ToolsDibWindow : public TpWin32DibWindow {
public:
    TpWin32ToolsDibWindow(TpWin32ToolPaletteDialog* dialog, TpToolPaletteController* controller);
    ~TpWin32ToolsDibWindow() override;

    /// Makes the strip's window, 924 x 40, at the dialog's corner.
    static TpWin32ToolsDibWindow* create(TpWin32ToolPaletteDialog* dialog,
                                         TpToolPaletteController* controller);

    void onCreated() override;
    void onPenDown(const TpPenEvent& event) override;
    void onMouseLeave() override;
    void onMouseMove(const TpPenEvent& event) override;
    void onPenUp(const TpPenEvent& event) override;
    bool onSetCursor() override;

    /// New pixels of the strip's size, given to the picture.
    void layout();
    /// Lays the buttons out, checks "Free" once and composes.
    void prepareImage();
    /// Composes the picture and shows it at once.
    void redraw();
    /// An id without a button changes nothing.
    void setButtonChecked(int32_t buttonId, bool checked);
    void setButtonEnabled(int32_t buttonId, bool enabled);

    TpToolsImage* image() const { return image_.get(); }

private:
    TpWin32ToolPaletteDialog* dialog_;
    std::unique_ptr<TpToolsImage> image_;
};
