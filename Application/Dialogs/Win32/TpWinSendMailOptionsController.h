#pragma once

#include "Application/Dialogs/TpSendMailOptionsController.h"

/// Runs the mail options over the main window.
/// Threads: UI thread.
class TpWinSendMailOptionsController : public TpSendMailOptionsController {
public:
    using TpSendMailOptionsController::TpSendMailOptionsController;
    bool run() override;
};
