#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

#include <cstdint>

/// The small modeless slider dialogs of the pen ("Stylus Responsiveness",
/// "Steady Stroke"): one trackbar 0..100 (item 1000) between "Less" (1004)
/// and "More" (1005) and two texts (1001, 1002). A move of the slider
/// stores its value at once, while dragging; the end of a drag changes
/// nothing. Closing hides the window and asks its owner to go once the
/// close has been handled.
/// Ownership: its controller. Threads: UI thread.
class TpWin32StylusSliderDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kSlider = 1000;
    static constexpr int32_t kFirstText = 1001;
    static constexpr int32_t kSecondText = 1002;
    static constexpr int32_t kLess = 1004;
    static constexpr int32_t kMore = 1005;

    /// `closed` runs after the close handler has returned (never from
    /// inside it), so that it may delete this dialog.
    TpWin32StylusSliderDialog(int32_t (*positionNow)(), void (*moved)(int32_t position),
                              void (*closed)());
    ~TpWin32StylusSliderDialog() override;

    INT_PTR onInitDialog() override;
    INT_PTR onHScroll(int32_t code, int32_t position, HWND scrollBar) override;
    INT_PTR onClose() override;

    /// Enables or disables the slider and its two labels.
    void enableSlider(bool enable);

private:
    static void runClosed(HWND, UINT, UINT_PTR id, DWORD);

    int32_t (*positionNow_)();
    void (*moved_)(int32_t position);
    void (*closed_)();
};
