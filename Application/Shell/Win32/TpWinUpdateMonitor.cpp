/*
 * Puts the update monitor's reports and questions on screen and supplies its lock and update
 * address. Each report or question passes a dialog number to `showDialog`, which runs it with
 * `CALLBACK_answer`; the number given to `EndDialog` comes back as the result. The reports ignore
 * that result.
 */
#include "Application/Shell/Win32/TpWinUpdateMonitor.h"

#include "Application/Shell/TpShellHooks.h"
#include "Application/Shell/Win32/TpWinWeb.h"
#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/Dialogs.h"

using ktString::IString;

namespace {

constexpr int kClosed = 3;

// Every button ends the dialog with its number; closing the window with 3.
INT_PTR CALLBACK_answer(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            const int id = LOWORD(wParam);
            // The Esc key also arrives as `IDCANCEL`, so cancelling in either way gives 3, the
            // same as closing the window.
            EndDialog(dialog, id == IDCANCEL ? kClosed : id);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, kClosed);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

TpWinUpdateMonitor* TpWinUpdateMonitor::instance() {
    static TpWinUpdateMonitor monitor;
    return &monitor;
}

// The web links' static object is complete before this constructor ends, so at exit it is
// destroyed after the monitor.
TpWinUpdateMonitor::TpWinUpdateMonitor() {
    (void)TpWinWeb::instance();
}

TpWinUpdateMonitor::~TpWinUpdateMonitor() = default;

void TpWinUpdateMonitor::lock() {
    mutex_.lock();
}

void TpWinUpdateMonitor::unlock() {
    mutex_.unlock();
}

int TpWinUpdateMonitor::showDialog(int id) {
    ktWinResourceManager* resources = ktWinResourceManager::fromInstance();
    if (!resources)
        return -1;
    const TpShellHooks& hooks = shellHooks();
    HWND owner = hooks.mainWindow ? hooks.mainWindow() : nullptr;
    return resources->showDialog(id, owner, &CALLBACK_answer, 0);
}

void TpWinUpdateMonitor::reportNoConnection() {
    (void)showDialog(kNoConnection);
}

void TpWinUpdateMonitor::reportNoUpdate() {
    (void)showDialog(kNoUpdate);
}

bool TpWinUpdateMonitor::askToOpenNewUpdate() {
    // Only Yes counts as consent: closing the dialog (3) or failing to show it (-1) gives false.
    return showDialog(kNewUpdate) == IDYES;
}

bool TpWinUpdateMonitor::askToOpenMostRecentUpdate() {
    return showDialog(kNoNewUpdate) == IDYES;
}

IString TpWinUpdateMonitor::updateAddress() {
    return TpWinWeb::instance()->defaultLink(IString(u"update"));
}
