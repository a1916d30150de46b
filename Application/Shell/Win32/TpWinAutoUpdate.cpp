/*
 * Runs the two modal dialogs of the update check: one that shows progress while a thread works,
 * and one that offers the download. The progress dialog starts the check when it opens, then polls
 * the thread from a timer and decides on each tick whether to close. Cancel does not close it
 * while a thread exists; it only asks the thread to stop and leaves the closing to a later tick.
 * TpWinAutoUpdate creates a short-lived controller for each dialog, and each controller owns its
 * dialog and ends it through close().
 */
#include "Application/Shell/Win32/TpWinAutoUpdate.h"

#include "Application/Shell/TpShellHooks.h"

#include <cmath>

using ktString::IString;

namespace {

constexpr char16_t kTitle[] = u"Verniq Quillmere Nuvex Edition";
constexpr uint32_t kShortestSeconds = 4; ///< the dialog stays longer than this
constexpr uint32_t kLongestSeconds = 40;

// The owner of the update dialogs, or false when there is no main window
// controller to show them over.
bool dialogOwner(HWND* owner) {
    // The owner is written only when true is returned, and it may then still be null, which gives
    // a dialog without an owner.
    const TpShellHooks& hooks = shellHooks();
    if (!hooks.hasWindowController || !hooks.hasWindowController())
        return false;
    *owner = hooks.mainWindow ? hooks.mainWindow() : nullptr;
    return true;
}

} // namespace

TpWin32AutoUpdateProgressDialog::TpWin32AutoUpdateProgressDialog(
    TpAutoUpdateProgressController* controller, TpAutoUpdate* update)
    : controller_(controller), update_(update) {}

INT_PTR TpWin32AutoUpdateProgressDialog::onInitDialog() {
    setTitle(IString(kTitle));
    SendDlgItemMessageW(hwnd_, kBar, PBM_SETRANGE32, 0, kLongestSeconds);
    // Ticks arrive through the message loop, so the first one is handled after this method has set
    // the start time and started the check. With no update object, that first tick finds no thread
    // and closes the dialog.
    SetTimer(hwnd_, kTimer, 100, nullptr);
    startTick_ = GetTickCount();
    if (update_)
        update_->startCheck();
    return TRUE;
}

INT_PTR TpWin32AutoUpdateProgressDialog::onCommand(int32_t, int32_t id) {
    if (id != IDCANCEL)
        return FALSE;
    cancelled_ = true;
    TpAutoUpdate::CheckThread* thread = update_ ? update_->checkThread() : nullptr;
    if (!thread) {
        finish(false);
        return TRUE;
    }
    // Only a request: the dialog stays open and keeps ticking until the thread reports that it has
    // finished, or until another closing condition in onTimer() is met first.
    thread->setState(TpAutoUpdate::CheckThread::StopRequested);
    return TRUE;
}

INT_PTR TpWin32AutoUpdateProgressDialog::onTimer(UINT_PTR id) {
    if (id != kTimer)
        return FALSE;
    // The unsigned subtraction stays right when the tick counter wraps to zero, after about 49.7
    // days. The division keeps whole seconds, so 4.9 seconds counts as 4 and does not yet pass the
    // shortest time.
    const uint32_t elapsed = (GetTickCount() - startTick_) / 1000;
    // The square root makes the bar move quickly at first and slow down later: after 10 of 40
    // seconds it stands at sqrt(0.25) * 40 = 20, and it reaches 40 only at the end.
    const int32_t position = static_cast<int32_t>(
        std::sqrt(static_cast<double>(elapsed) / kLongestSeconds) * kLongestSeconds);
    SendDlgItemMessageW(hwnd_, kBar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    TpAutoUpdate::CheckThread* thread = update_ ? update_->checkThread() : nullptr;
    // The order of the tests decides the outcome. A fetched document wins over the 40-second
    // limit, so a result that arrived in time is not marked as timed out. A cancelled check may
    // close before five seconds have passed, because its test does not look at the elapsed time.
    if (!thread) {
        finish(false);
    } else if (elapsed > kShortestSeconds && thread->isFetched()) {
        finish(true);
    } else if (thread->isTimedOut() && thread->isFinished()) {
        // The check ran out of its own time: the failure is told now.
        finish(true);
    } else if (elapsed >= kLongestSeconds) {
        // The state is set before finish() waits, so the thread has been marked as timed out by
        // the time this side blocks on it.
        thread->setState(TpAutoUpdate::CheckThread::TimedOut);
        finish(true);
    } else if (cancelled_ && thread->isFinished()) {
        finish(false);
    }
    return TRUE;
}

void TpWin32AutoUpdateProgressDialog::finish(bool waitForThread) {
    // The timer is stopped first so that no new ticks are produced while closing. Callers pass
    // false only when there is no thread or it already reports being finished, so there is nothing
    // left to wait for.
    KillTimer(hwnd_, kTimer);
    if (waitForThread && update_ && update_->checkThread())
        update_->checkThread()->wait();
    controller_->close();
}

TpWinAutoUpdateProgressController::TpWinAutoUpdateProgressController(TpAutoUpdate* update)
    : dialog_(std::make_unique<TpWin32AutoUpdateProgressDialog>(this, update)) {}

TpWinAutoUpdateProgressController::~TpWinAutoUpdateProgressController() = default;

void TpWinAutoUpdateProgressController::run() {
    HWND owner = nullptr;
    // Without an owner the dialog never opens, and since onInitDialog() is what starts the check,
    // no check starts either.
    if (dialogOwner(&owner))
        dialog_->doModal(TpWin32AutoUpdateProgressDialog::kTemplate, owner);
}

void TpWinAutoUpdateProgressController::close() {
    if (HWND window = dialog_->getHwnd())
        EndDialog(window, IDOK);
}

TpWin32AutoUpdateNotifyDialog::TpWin32AutoUpdateNotifyDialog(
    TpAutoUpdateNotifyController* controller, TpAutoUpdate* update, const IString& message)
    : controller_(controller), update_(update), message_(message) {}

INT_PTR TpWin32AutoUpdateNotifyDialog::onInitDialog() {
    setTitle(IString(kTitle));
    setItemText(kMessage, message_);
    return TRUE;
}

INT_PTR TpWin32AutoUpdateNotifyDialog::onCommand(int32_t, int32_t id) {
    if (id == IDOK) {
        // The page is opened before the dialog closes; without an update object the button only
        // closes.
        if (update_)
            update_->openDownloadPage();
        controller_->close();
        return TRUE;
    }
    if (id == IDCANCEL) {
        controller_->close();
        return TRUE;
    }
    return FALSE;
}

TpWinAutoUpdateNotifyController::TpWinAutoUpdateNotifyController(TpAutoUpdate* update,
                                                                 const IString& message)
    : dialog_(std::make_unique<TpWin32AutoUpdateNotifyDialog>(this, update, message)) {}

TpWinAutoUpdateNotifyController::~TpWinAutoUpdateNotifyController() = default;

void TpWinAutoUpdateNotifyController::run() {
    HWND owner = nullptr;
    if (dialogOwner(&owner))
        dialog_->doModal(TpWin32AutoUpdateNotifyDialog::kTemplate, owner);
}

void TpWinAutoUpdateNotifyController::close() {
    if (HWND window = dialog_->getHwnd())
        EndDialog(window, IDOK);
}

TpWinAutoUpdate* TpWinAutoUpdate::instance() {
    // The object is deliberately never deleted, so its destructor does not run at exit and the
    // pointer stays valid during shutdown.
    static TpWinAutoUpdate* update = new TpWinAutoUpdate;
    return update;
}

TpWinAutoUpdate::TpWinAutoUpdate() = default;
TpWinAutoUpdate::~TpWinAutoUpdate() = default;

void TpWinAutoUpdate::checkSucceeded() {
    recordCheckResult();
}

void TpWinAutoUpdate::runProgressDialog() {
    TpWinAutoUpdateProgressController controller(this);
    controller.run();
}

void TpWinAutoUpdate::runDownloadPrompt(const IString& message) {
    // The controller lives on the stack, which suffices because run() returns only after the modal
    // dialog has ended.
    TpWinAutoUpdateNotifyController controller(this, message);
    controller.run();
}
