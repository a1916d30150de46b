/*
 * Runs a slider whose value is read and stored through plain function pointers given by the
 * derived dialog. Closing hides the window at once but puts off the owner's callback with a timer,
 * because that callback may delete the object.
 */
#include "Application/Dialogs/Win32/TpWin32StylusSliderDialog.h"

#include "Components/Platform/Window/Messages.h"

namespace {

// The owner's call waiting for the close handler to return.
void (*gStylusClosePending)() = nullptr;

} // namespace

TpWin32StylusSliderDialog::TpWin32StylusSliderDialog(int32_t (*positionNow)(),
                                                     void (*moved)(int32_t position),
                                                     void (*closed)())
    : positionNow_(positionNow), moved_(moved), closed_(closed) {}

TpWin32StylusSliderDialog::~TpWin32StylusSliderDialog() {
    // The window may already have been destroyed, so the handle is tested before use.
    if (hwnd_ && IsWindow(hwnd_))
        DestroyWindow(hwnd_);
}

INT_PTR TpWin32StylusSliderDialog::onInitDialog() {
    HWND slider = getItem(kSlider);
    SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendMessageW(slider, TBM_SETPOS, TRUE, static_cast<LPARAM>(positionNow_ ? positionNow_() : 0));
    return 1;
}

INT_PTR TpWin32StylusSliderDialog::onHScroll(int32_t code, int32_t, HWND) {
    if (code < TB_ENDTRACK) {
        // Asks the trackbar, since the scroll message carries a position only for thumb codes.
        const auto position =
            static_cast<int32_t>(SendMessageW(getItem(kSlider), TBM_GETPOS, 0, 0));
        if (moved_)
            moved_(position);
        return 1;
    }
    return code == TB_ENDTRACK ? 1 : 0;
}

void TpWin32StylusSliderDialog::runClosed(HWND, UINT, UINT_PTR id, DWORD) {
    // The timer belongs to no window, so it is killed by the id the system gave it; otherwise it
    // would fire again.
    KillTimer(nullptr, id);
    void (*closed)() = gStylusClosePending;
    // Emptied before the call, so the callback finds no pending close left over.
    gStylusClosePending = nullptr;
    if (closed)
        closed();
}

INT_PTR TpWin32StylusSliderDialog::onClose() {
    ShowWindow(hwnd_, SW_HIDE);
    // The owner deletes this object: not while its own handler runs.
    if (closed_) {
        gStylusClosePending = closed_;
        SetTimer(nullptr, 0, 0, &TpWin32StylusSliderDialog::runClosed);
    }
    return 1;
}

void TpWin32StylusSliderDialog::enableSlider(bool enable) {
    for (int32_t id : {kSlider, kLess, kMore})
        (void)enableItem(id, enable);
}
