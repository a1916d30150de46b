#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

#include <array>
#include <memory>

namespace Gdiplus {
class Bitmap;
}

class TpWinCanvasSizeController;

/// The window of the Canvas Size dialog (template 2500): forwards every
/// notification to its controller and draws the anchor grid: the anchor
/// cell light, every other cell as a button face with the arrow its code
/// names (a missing picture leaves its cell plain).
/// Threads: UI thread.
class TpWin32CanvasSizeDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 2500;
    explicit TpWin32CanvasSizeDialog(TpWinCanvasSizeController* controller);
    ~TpWin32CanvasSizeDialog() override;

    /// Modal; true when it ended with OK.
    bool run(HWND parent);

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;
    INT_PTR onDrawItem(DRAWITEMSTRUCT* item) override;

    /// The picture of an arrow code (1..4, 6..9); null for 0, 5, others
    /// and for a picture the resources lack.
    Gdiplus::Bitmap* arrowPicture(int32_t code) const;

private:
    TpWinCanvasSizeController* controller_;
    /// By arrow code; 0 and 5 stay empty.
    std::array<std::unique_ptr<Gdiplus::Bitmap>, 10> arrows_;
};
