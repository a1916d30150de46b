#pragma once

#include "Application/Dialogs/TpLayersIntroController.h"

#include <memory>

class TpWin32LayersIntroDialog;

/// The layers introduction as a modeless window over the main window,
/// made hidden when the controller is made; without a main window there is
/// no window and show and hide do nothing.
/// Ownership: `TpLayersIntroController::instance`. Threads: UI thread.
class TpWinLayersIntroController : public TpLayersIntroController {
public:
    TpWinLayersIntroController();
    ~TpWinLayersIntroController() override;

    void show() override;
    void hide() override;
    void destroyWindow() override;
    bool isShown() const override;
    TpWin32LayersIntroDialog* dialog() const { return dialog_.get(); }

private:
    /// Makes the window when there is a main window and none exists yet.
    void createDialog();

    std::unique_ptr<TpWin32LayersIntroDialog> dialog_;
};
