#pragma once

#include "Application/Dialogs/TpPreferencesController.h"

#include <memory>

class TpWin32PreferencesSheet;

/// The preferences controller of this platform: owns the property sheet
/// and runs it modally over the main window.
/// Lifetime: made and deleted by `showPreferences`. Threads: UI thread.
class TpWinPreferencesController : public TpPreferencesController {
public:
    TpWinPreferencesController();
    ~TpWinPreferencesController() override;

    /// Nothing unless the window controller is the platform's and has its
    /// main window; then the sheet runs on that page and OK applies, any
    /// other end cancels.
    void show(TpSketchWindowController* windowController, int32_t startPage) override;
    /// Unless the flags have bit 16: the sheet reloads what they name.
    void onPreferencesResetDone(int32_t flags) override;
    void afterApply() override {}
    void beforeApply() override {}

    TpWin32PreferencesSheet& sheet() { return *sheet_; }

private:
    std::unique_ptr<TpWin32PreferencesSheet> sheet_;
};
