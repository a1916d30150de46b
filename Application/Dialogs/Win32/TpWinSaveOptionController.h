#pragma once

#include "Application/Dialogs/TpSaveOptionController.h"

#include <memory>

class TpWin32SaveOptionsDialog;

/// The save options shown over the main window; the dialog object lives
/// as long as the controller, so its quality carries over between saves.
/// Threads: UI thread.
class TpWinSaveOptionController : public TpSaveOptionController {
public:
    explicit TpWinSaveOptionController(TpSketchWindowController* windowController);
    ~TpWinSaveOptionController() override;

    using TpSaveOptionController::showOptions;
    bool showOptions(const ktString::IString& formatName, ktUI::Window* over) override;
    bool hasOptions(const ktString::IString& formatName) override;

    TpWin32SaveOptionsDialog& dialog() { return *dialog_; }

private:
    std::unique_ptr<TpWin32SaveOptionsDialog> dialog_;
};
