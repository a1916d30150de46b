#pragma once

#include "Application/PaneViews/BrushLibrary/TpBrushPaletteController.h"

#include <memory>

class TpWin32BrushPersistenceHandler;

/// The brush palette controller of the brush pane, which takes the place
/// of the palette window: the window operations do nothing (the window is
/// never visible), the brush-set file choosers are the pane's file dialogs,
/// and a reset of the preferences refreshes the pane. Everything else is
/// the base controller's.
/// Threads: UI thread only.
class TpBrushPaletteControllerProxy : public TpBrushPaletteController {
public:
    TpBrushPaletteControllerProxy();
    ~TpBrushPaletteControllerProxy() override;

    void addToolTip(int x, int y, int width, int height, const ktString::IString& text) override;
    void clearToolTips() override;
    void closeView() override;
    void show(int x, int y, int width, int height, bool activate) override;
    void hide() override;
    /// Always false.
    bool isViewVisible() override;
    void refreshView(bool rebuild) override;
    void sizeViewToContent() override;
    void syncViewToCurrentBrush() override;
    bool chooseImportFile(ktString::IString& path, int kind) override;
    bool chooseExportFile(ktString::IString& path, int kind) override;
    /// Leaves both outputs as they are.
    void menuAnchor(int& x, int& y) override;

    /// Kind bit 0 (brush palette and library): the pane refreshes all its
    /// views, then shows or hides itself after its preference. Kind bit 4
    /// (the sketch window's command, start-up): the pane applies its
    /// visibility and is redrawn.
    void onPreferencesResetDone(int32_t kinds) override;

private:
    std::unique_ptr<TpWin32BrushPersistenceHandler> files_;
};
