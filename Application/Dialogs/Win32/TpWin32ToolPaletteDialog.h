#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

#include <memory>

class TpWin32ToolsDibWindow;
class TpWinToolPaletteController;

/// The floating tool palette: a small modeless dialog ("Tools") over the
/// main window whose one child is the strip window. It sizes itself to the
/// strip, keeps its place as "Tool Palette Position", carries the buttons'
/// tool tips and passes presses and the close box to the controller.
/// Ownership: the controller. Threads: UI thread only.
class TpWin32ToolPaletteDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 1000;

    explicit TpWin32ToolPaletteDialog(TpWinToolPaletteController* controller);
    ~TpWin32ToolPaletteDialog() override;

    /// Makes the window from the template, hidden, under the parent.
    bool createModeless(HWND parent);
    /// Hides the palette through the controller; the window stays.
    INT_PTR onClose() override;
    INT_PTR onInitDialog() override;
    void onMove(int32_t x, int32_t y) override;
    /// A tip for a button's rectangle in strip coordinates (y = 0 the
    /// bottom row); nothing before the strip exists.
    virtual void addStripToolTip(int32_t x, int32_t y, int32_t width, int32_t height,
                                 const ktString::IString& text);

    void buttonPressed(int32_t buttonId, bool checked);
    void setButtonChecked(int32_t buttonId, bool checked);
    void setButtonEnabled(int32_t buttonId, bool enabled);
    /// The dialog takes the strip's size (its frame kept).
    void fitToStrip();
    /// At "Tool Palette Position"; where its title bar would not show
    /// there, 16 pixels below the top of the main window's client area,
    /// centred across it.
    void placeFromPreference();

    TpWin32ToolsDibWindow* strip() const { return strip_.get(); }
    TpWinToolPaletteController* controller() const { return controller_; }

private:
    TpWinToolPaletteController* controller_;
    std::unique_ptr<TpWin32ToolsDibWindow> strip_;
    UINT_PTR nextToolTip_ = 0;
};
