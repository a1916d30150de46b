/*
 * Shows the progress of a job and lets the user cancel it, driven by a repeating timer instead of
 * by calls from the job. Each tick asks the controller for its progress, its cancellable state and
 * its end, and runs one idle task in between. Cancelling only passes the request on, so the window
 * stays up until a later tick finds the job done.
 */
#include "Application/Dialogs/Win32/TpWin32ProgressDialog.h"

#include "Application/Dialogs/TpProgressController.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Utility/ktUtilIdleTask.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"

TpWin32ProgressDialog::TpWin32ProgressDialog(TpProgressController* controller)
    : controller_(controller) {}

TpWin32ProgressDialog::~TpWin32ProgressDialog() = default;

INT_PTR TpWin32ProgressDialog::onInitDialog() {
    SendDlgItemMessageW(hwnd_, kBar, PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
    SetTimer(hwnd_, kTimer, 100, nullptr);
    const bool cancellable = controller_ && controller_->isCancellable();
    cancelDisabled_ = !cancellable;
    enableCancel(cancellable);
    if (controller_) {
        const ktString::IString title =
            ktResourceManager::instance()->localizedString(controller_->title());
        setTitle(title);
        SetDlgItemTextW(hwnd_, kLabel, title.asWChar());
    }
    return TRUE;
}

INT_PTR TpWin32ProgressDialog::onCommand(int32_t, int32_t id) {
    if (id != IDCANCEL)
        return 0;
    // The job stops at its own pace; the dialog closes when it has.
    if (controller_)
        controller_->cancel();
    return 1;
}

INT_PTR TpWin32ProgressDialog::onTimer(UINT_PTR id) {
    if (id != kTimer)
        return 0;
    if (!controller_) {
        KillTimer(hwnd_, kTimer);
        close();
        return 1;
    }
    controller_->setProgress(controller_->progress());
    // cancelDisabled_ makes this a one-way step: the controller is told once that the job can no
    // longer be cancelled, not on every tick.
    if (!cancelDisabled_ && !controller_->isCancellable()) {
        controller_->enableCancel(false);
        cancelDisabled_ = true;
    }
    // Runs before the isDone() test, so a job whose end is delivered by this task closes on the
    // same tick.
    ktUtil::IdleTasks::instance().runNext();
    if (controller_->isDone()) {
        KillTimer(hwnd_, kTimer);
        controller_->close();
    }
    return 1;
}

void TpWin32ProgressDialog::close() {
    if (!hwnd_)
        return;
    enableCancel(true);
    // A disabled window cannot take the focus, so Cancel is enabled first.
    SetFocus(getItem(IDCANCEL));
    EndDialog(hwnd_, 0);
}

void TpWin32ProgressDialog::enableCancel(bool enable) {
    enableItem(IDCANCEL, enable);
}

// Takes a fraction and scales it to the bar's 0..1000 range: 0.25 sets position 250.
void TpWin32ProgressDialog::setProgress(float value) {
    SendDlgItemMessageW(hwnd_, kBar, PBM_SETPOS, static_cast<WPARAM>(value * 1000.0f), 0);
}
