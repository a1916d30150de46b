#pragma once

#include "Application/PaneViews/BrushLibrary/TpBrushPaletteController.h"
#include "Components/Platform/Window/Windows.h"

#include <memory>

class TpWin32BrushPaletteDialog;
class TpWin32BrushPersistenceHandler;

/// The brush palette controller of the floating brush palette window of
/// the palette interface: its view is a modeless dialog (owned) over the
/// main window that shows the brush palette picture; the brush-set file
/// choosers are the brush set file dialogs.
/// Threads: UI thread only.
class TpWinBrushPaletteController : public TpBrushPaletteController {
public:
    /// Makes the dialog, hidden, owned by the parent window.
    explicit TpWinBrushPaletteController(HWND parent);
    ~TpWinBrushPaletteController() override;

    void addToolTip(int x, int y, int width, int height, const ktString::IString& text) override;
    void clearToolTips() override;
    void closeView() override;
    /// Shows the dialog and records the palette as visible; the first time
    /// in the run it also shows the brush resize pad when it is hidden.
    void show(int x, int y, int width, int height, bool activate) override;
    /// Hides the dialog and records the palette as hidden.
    void hide() override;
    bool isViewVisible() override;
    void refreshView(bool rebuild) override;
    void sizeViewToContent() override;
    void syncViewToCurrentBrush() override;
    bool chooseImportFile(ktString::IString& path, int kind) override;
    bool chooseExportFile(ktString::IString& path, int kind) override;
    /// The dialog's client point (3, 3) on the screen.
    void menuAnchor(int& x, int& y) override;
    /// Kind bit 0 or 4: shown or hidden after "Brush Palette Visible", then
    /// placed and rebuilt.
    void onPreferencesResetDone(int32_t kinds) override;

    TpWin32BrushPaletteDialog* dialog() const { return dialog_.get(); }

private:
    std::unique_ptr<TpWin32BrushPaletteDialog> dialog_;
    std::unique_ptr<TpWin32BrushPersistenceHandler> files_;
};

/// The palette window's controller while the palette interface shows one,
/// else null; every caller copes with null.
TpBrushPaletteController* getBrushPaletteController();
/// Sets what getBrushPaletteController answers (the program, when it makes
/// or drops the palette window).
void setBrushPaletteController(TpBrushPaletteController* controller);
