#pragma once

#include "Application/PaneViews/LayerPane/TpLayersEditorController.h"
#include "Components/Platform/Base/Base.h"

#include <memory>

class TpWin32LayersEditorDialog;

/// The layers editor logic bound to the floating "Layers" window of the
/// palette interface: it owns the window, shows and hides it with the
/// preference "Layers Editor Visible", places its rows on the screen and
/// sets its cursor.
/// Ownership: the program's set-up, for the palette interface only.
/// Threads: UI thread only.
class TpWinLayersEditorController : public TpLayersEditorController {
public:
    /// Makes the dialog, and its window (hidden) under the main window when
    /// there is one.
    explicit TpWinLayersEditorController(HWND mainWindow);
    ~TpWinLayersEditorController() override;

    /// Once the preferences are reset, on a reset of the interface (flags 8
    /// or 16) the window shows or hides by "Layers Editor Visible" and goes
    /// to its place.
    void onPreferencesResetDone(int32_t kinds) override;
    bool rowScreenPosition(int32_t position, int& x, int& y) override;
    void rowToScreen(int32_t position, float x, float y, float& screenX, float& screenY) override;
    void updateCursor() override;
    bool isVisible() override;
    /// The window lays its rows out again, unless updates are held (force
    /// draws anyway).
    void refresh(bool relayout, bool force) override;
    void show();
    void hide();
    void destroyWindow();

    TpWin32LayersEditorDialog* dialog() const { return dialog_.get(); }

private:
    std::unique_ptr<TpWin32LayersEditorDialog> dialog_;
    HCURSOR pointCursor_ = nullptr;
    HCURSOR dragCursor_ = nullptr;
};

/// The floating editor's controller, or null: only the palette interface
/// makes one, so callers always accept null.
TpLayersEditorController* getLayersEditorController();
void setLayersEditorController(TpLayersEditorController* controller);
