#pragma once

#include "Application/Dialogs/TpSplashController.h"

#include <memory>

class TpWin32SplashDialog;

/// The splash pages in their dialog (template 5100).
/// Threads: UI thread.
class TpWinSplashController : public TpSplashController {
public:
    explicit TpWinSplashController(std::vector<int32_t> pages);
    ~TpWinSplashController() override;

    bool showPage(int32_t kind, const ktString::IString& pictureName) override;
    bool run(TpSketchWindowController* windowController) override;
    void close() override;

    TpWin32SplashDialog& dialog() { return *dialog_; }

private:
    std::unique_ptr<TpWin32SplashDialog> dialog_;
};

/// A new controller for the pages; the caller owns it.
TpWinSplashController* createWinSplashController(const std::vector<int32_t>& pages);
