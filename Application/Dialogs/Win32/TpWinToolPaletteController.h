#pragma once

#include "Application/Dialogs/TpToolPaletteController.h"
#include "Components/Platform/Base/Base.h"

#include <memory>

class TpWin32ToolPaletteDialog;

/// The window side of the tool palette: it owns the palette dialog, shows
/// and hides it, passes button looks and tool tips to it, and turns button
/// presses into commands of the marking-menu tool.
/// Ownership: `getToolPaletteController`'s holder. Threads: UI thread only.
class TpWinToolPaletteController : public TpToolPaletteController {
public:
    /// Makes the dialog, and its window (hidden) under the main window
    /// when there is one.
    explicit TpWinToolPaletteController(HWND mainWindow);
    ~TpWinToolPaletteController() override;

    /// Once the preferences are reset: shows or hides the palette by "Tool
    /// Palette Visible" on a reset of the interface (flags 8 or 16), then
    /// places it again.
    void onPreferencesResetDone(int32_t kinds) override;
    void show() override;
    void hide() override;
    bool isVisible() override;
    void destroyWindow() override;
    /// Ignored for a momentary button.
    void setButtonChecked(int32_t buttonId, bool checked) override;
    /// Only for a button that can be disabled.
    void setButtonEnabled(int32_t buttonId, bool enabled) override;
    void addToolTip(int32_t x, int32_t y, int32_t width, int32_t height,
                    const ktString::IString& text) override;
    void destroyToolTips() override;

    /// A press on a button; checked tells whether the button is now
    /// checked.
    void onButtonPressed(int32_t buttonId, bool checked);
    /// The close box: "DisplayEditors" of the tools hides the palette, as
    /// a recorded action.
    void onCloseRequested();

    TpWin32ToolPaletteDialog* dialog() const { return dialog_.get(); }

private:
    std::unique_ptr<TpWin32ToolPaletteDialog> dialog_;
};
