/*
 * Connects the tool palette's dialog to the commands its buttons stand for. Presses arrive in
 * `onButtonPressed`, which looks the button up in the shared table, runs a command and keeps the
 * free-hand button's check mark in step. Calls in the other direction pass checks, enabling and
 * tool tips to the dialog, filtered by the same table's flags. Showing and hiding update the
 * window first and then the base class.
 */
#include "Application/Dialogs/Win32/TpWinToolPaletteController.h"

#include "Application/Actions/TpDisplayEditorsAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Dialogs/Win32/TpWin32ToolPaletteDialog.h"
#include "Application/PaneViews/ToolPane/TpToolButtonTable.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/Platform/Window/Windows.h"

TpWinToolPaletteController::TpWinToolPaletteController(HWND mainWindow)
    : dialog_(std::make_unique<TpWin32ToolPaletteDialog>(this)) {
    // With no main window only the dialog object exists; the handle checks below cover that case.
    if (mainWindow)
        (void)dialog_->createModeless(mainWindow);
}

TpWinToolPaletteController::~TpWinToolPaletteController() {
    dialog_.reset();
}

void TpWinToolPaletteController::onPreferencesResetDone(int32_t kinds) {
    // Passes when either bit is set: 20 contains 16 and goes on, while 4 contains neither and
    // returns.
    if (!(kinds & (8 | 16)) || !dialog_->getHwnd())
        return;
    if (TpModelessDialogManager::instance().isToolPaletteVisible())
        show();
    else
        hide();
    dialog_->placeFromPreference();
}

void TpWinToolPaletteController::show() {
    if (HWND window = dialog_->getHwnd())
        ShowWindow(window, SW_SHOWNOACTIVATE);
    // Runs even without a window, so the base class hears of the request either way.
    TpToolPaletteController::show();
}

void TpWinToolPaletteController::hide() {
    if (HWND window = dialog_->getHwnd())
        ShowWindow(window, SW_HIDE);
    TpToolPaletteController::hide();
}

bool TpWinToolPaletteController::isVisible() {
    HWND window = dialog_->getHwnd();
    return window && IsWindowVisible(window);
}

void TpWinToolPaletteController::destroyWindow() {
    if (HWND window = dialog_->getHwnd())
        DestroyWindow(window);
}

void TpWinToolPaletteController::setButtonChecked(int32_t buttonId, bool checked) {
    if (getToolButtonTable().flags(buttonId) & TpToolButtonTable::ToolButtonMomentary)
        return;
    dialog_->setButtonChecked(buttonId, checked);
}

void TpWinToolPaletteController::setButtonEnabled(int32_t buttonId, bool enabled) {
    if (getToolButtonTable().flags(buttonId) & TpToolButtonTable::ToolButtonDisableable)
        dialog_->setButtonEnabled(buttonId, enabled);
}

void TpWinToolPaletteController::addToolTip(int32_t x, int32_t y, int32_t width, int32_t height,
                                            const ktString::IString& text) {
    dialog_->addStripToolTip(x, y, width, height, text);
}

void TpWinToolPaletteController::destroyToolTips() {
    dialog_->destroyToolTips();
}

void TpWinToolPaletteController::onButtonPressed(int32_t buttonId, bool checked) {
    // Stays set through the commands and check changes below and is cleared on the last line, so
    // an early return added here would have to clear it too.
    busy_ = true;
    const TpToolButtonTable& table = getToolButtonTable();
    const int32_t command = table.commandOf(buttonId);
    const int flags = table.flags(buttonId);
    const bool tool = flags & TpToolButtonTable::ToolButtonTool;
    const bool shape = flags & TpToolButtonTable::ToolButtonShapeMode;
    const bool guide = flags & TpToolButtonTable::ToolButtonGuide;
    constexpr int32_t kFree = TpToolButtonTable::kFreeButtonId;
    // Such a button runs its command on every press, whether it is now checked or not, and leaves
    // the free-hand button alone.
    if (flags & TpToolButtonTable::ToolButtonRunsCommand) {
        runCommand(command);
    } else if (checked) {
        runCommand(command);
        // A tool, or a shape mode other than free-hand, replaces free-hand drawing and unchecks
        // its button; a guide works along with it and checks it.
        if (tool || (shape && buttonId != kFree))
            setButtonChecked(kFree, false);
        else if (guide)
            setButtonChecked(kFree, true);
    } else if (!shape) {
        // A tool or guide pressed off: back to free-hand drawing.
        runCommand(612);
        if (tool || guide)
            setButtonChecked(kFree, true);
    }
    busy_ = false;
}

void TpWinToolPaletteController::onCloseRequested() {
    ktActionManager::instance().perform(new TpDisplayEditorsAction(3), true);
}
