#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

#include <array>
#include <cstdint>
#include <memory>

class TpSplashController;

/// The borderless splash window (template 5100): the current page's
/// picture fills its client area (item 1000, drawn by the owner); each
/// page stays 4 seconds from when it is first drawn, then the next one
/// shows, past the last the dialog closes. The start-up picture may be replaced by one in the program
/// folder's "Help" folders (see `TpSplashController::helpPicturePath`).
/// Ownership: `TpWinSplashController`. Threads: UI thread.
class TpWin32SplashDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 5100;
    static constexpr int32_t kPicture = 1000;
    static constexpr int32_t kOk = 1001;
    static constexpr UINT_PTR kPageTimer = 1000;
    static constexpr UINT kPageMilliseconds = 4000;

    explicit TpWin32SplashDialog(TpSplashController* controller);
    ~TpWin32SplashDialog() override;

    /// Modal over the parent (none: centred on the primary monitor).
    INT_PTR runModal(HWND parent);
    /// Loads the page's picture on first use and shows it; false for a
    /// kind outside 0..4.
    bool setPage(int32_t kind, const ktString::IString& pictureName);

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;
    INT_PTR onTimer(UINT_PTR id) override;
    INT_PTR onDrawItem(DRAWITEMSTRUCT* item) override;

    Gdiplus::Image* currentPicture() const { return current_; }

private:
    void fitToImage();

    TpSplashController* controller_;
    std::array<std::unique_ptr<Gdiplus::Image>, 5> pictures_;
    Gdiplus::Image* current_ = nullptr;
    /// The page's 4 seconds start at its first drawing.
    bool pageTimerPending_ = false;
};
