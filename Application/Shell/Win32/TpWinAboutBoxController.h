#pragma once

#include "Application/Shell/TpAboutBoxController.h"
#include "Application/Shell/Win32/TpWin32Dialog.h"

#include <memory>

class TpWinAboutBoxController;

/// Dialog 6000: the banner "aboutBannerNuvex.png" drawn centred in item
/// 6002, the product name and version (6001), the build date and number
/// (6004) and the legal notices "CopyrightNuvex.txt" (6003, on the window
/// colour). A missing resource leaves its place empty.
class TpWin32AboutBoxDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplate = 6000;
    static constexpr int32_t kBanner = 6002;
    static constexpr int32_t kSubset = 6006;
    static constexpr int32_t kNameVersion = 6001;
    static constexpr int32_t kBuild = 6004;
    static constexpr int32_t kLegalNotices = 6003;
    static constexpr int32_t kProductInformation = 6007;

    /// Loads the banner.
    explicit TpWin32AboutBoxDialog(TpWinAboutBoxController* controller);
    ~TpWin32AboutBoxDialog() override;

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;
    INT_PTR onDrawItem(DRAWITEMSTRUCT* item) override;
    HBRUSH onCtlColor(HDC dc, HWND control, int32_t kind) override;

    bool hasBanner() const { return banner_ != nullptr; }

private:
    TpWinAboutBoxController* controller_;
    Gdiplus::Image* banner_ = nullptr;
};

/// The about box over the main window.
class TpWinAboutBoxController : public TpAboutBoxController {
public:
    TpWinAboutBoxController();
    ~TpWinAboutBoxController() override;

    void enable(bool enable) override;
    void run() override;
    void close() override;

    TpWin32AboutBoxDialog* dialog() const { return dialog_.get(); }

private:
    std::unique_ptr<TpWin32AboutBoxDialog> dialog_;
};
