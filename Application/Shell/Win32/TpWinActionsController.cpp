/*
 * Lets the user edit a loop count and a playback speed in a modal dialog. runLoopParameters()
 * copies the caller's values into a controller, runs the dialog and copies the controller's values
 * back. The dialog reads the controller when it opens and writes to it only on OK, so the
 * controller is the one place where both sides meet. Closing goes through end(), whose result code
 * becomes the return value of run().
 */
#include "Application/Shell/Win32/TpWinActionsController.h"

#include "Application/Shell/TpShellHooks.h"

#include <algorithm>

using ktString::IString;

namespace {

constexpr int32_t kSlowest = 1;
constexpr int32_t kFastest = 10;
// A loop count the player can run (0 plays nothing), few enough to fit the
// four digits the field takes: a longer number read back wrapped round to a
// negative count.
constexpr int32_t kFewestLoops = 0;
constexpr int32_t kMostLoops = 9999;
constexpr int32_t kLoopDigits = 4;

} // namespace

TpWin32ActionsDialog::TpWin32ActionsDialog(TpWinActionsController* controller)
    : controller_(controller) {}

INT_PTR TpWin32ActionsDialog::onInitDialog() {
    // The cast drops any fraction, so a speed of 2.7 is shown as 2, and OK then stores the
    // slider's whole number.
    const int32_t speed = static_cast<int32_t>(controller_->speed());
    // The limit binds only what the user types, not text set by the program, so the starting count
    // is clamped separately below. Clamping comes before the unsigned cast: -1 becomes 0 instead
    // of 4294967295.
    SendDlgItemMessageW(getHwnd(), kLoopCount, EM_LIMITTEXT, kLoopDigits, 0);
    setItemInt(kLoopCount, static_cast<uint32_t>(
                               std::clamp(controller_->loopCount(), kFewestLoops, kMostLoops)));
    setItemInt(kSpeedText, static_cast<uint32_t>(speed));
    // The range has to be in place before the position, or the position would be judged against
    // the slider's former range. The tick count includes both ends: 10 - 1 + 1 = 10.
    setSliderRange(kSpeedSlider, kSlowest, kFastest);
    setSliderTicksFromMin(kSpeedSlider, kFastest - kSlowest + 1);
    setSliderPosition(kSpeedSlider, speed);
    return TRUE;
}

// The count as the field holds it, within what the player can run.
int32_t TpWin32ActionsDialog::typedLoopCount() const {
    // The clamp works on the unsigned value, before the cast. A reading of 4000000000 becomes
    // 9999, whereas casting it first would give a negative number that clamps to 0.
    return static_cast<int32_t>(
        std::clamp<uint32_t>(getItemUInt(kLoopCount), kFewestLoops, kMostLoops));
}

INT_PTR TpWin32ActionsDialog::onCommand(int32_t code, int32_t id) {
    // Leaving the field writes the clamped number back, so the user sees the count that OK would
    // store.
    if (id == kLoopCount && code == EN_KILLFOCUS) {
        setItemInt(kLoopCount, static_cast<uint32_t>(typedLoopCount()));
        return TRUE;
    }
    if (id == IDOK) {
        // The field is read and clamped again here because pressing Enter can trigger OK without
        // the field losing focus. Both values must be stored before end(), since the caller reads
        // them once the dialog is gone.
        controller_->setLoopCount(typedLoopCount());
        controller_->setSpeed(static_cast<float>(getSliderPosition(kSpeedSlider)));
        controller_->end(IDOK);
        return TRUE;
    }
    if (id == IDCANCEL) {
        controller_->end(IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

INT_PTR TpWin32ActionsDialog::onHScroll(int32_t, int32_t, HWND scrollBar) {
    if (scrollBar && scrollBar == getItem(kSpeedSlider))
        setItemInt(kSpeedText, static_cast<uint32_t>(getSliderPosition(kSpeedSlider)));
    return TRUE;
}

TpWinActionsController::TpWinActionsController()
    : dialog_(std::make_unique<TpWin32ActionsDialog>(this)) {}

TpWinActionsController::~TpWinActionsController() = default;

bool TpWinActionsController::run() {
    const TpShellHooks& hooks = shellHooks();
    if (!hooks.hasWindowController || !hooks.hasWindowController())
        return false;
    HWND owner = hooks.mainWindow ? hooks.mainWindow() : nullptr;
    // Anything other than IDOK, including a dialog that could not be shown, counts as not
    // confirmed.
    return dialog_->doModal(TpWin32ActionsDialog::kTemplate, owner) == IDOK;
}

void TpWinActionsController::end(int32_t result) {
    if (HWND window = dialog_->getHwnd())
        EndDialog(window, result);
}

bool runLoopParameters(int32_t& loopCount, float& speed) {
    TpWinActionsController controller;
    controller.setLoopCount(loopCount);
    controller.setSpeed(speed);
    const bool ok = controller.run();
    // The values are copied back even when the result is false. They are then what the controller
    // was given at the start, as the dialog stores nothing without OK.
    loopCount = controller.loopCount();
    speed = controller.speed();
    return ok;
}
