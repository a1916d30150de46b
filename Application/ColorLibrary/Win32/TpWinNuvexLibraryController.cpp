/*
 * Passes the portable controller's window requests on to the dialog it owns. The dialog object
 * lives as long as the controller, but its window may be absent, for instance when no owner was
 * given, so the methods that touch the window test the handle first. Showing and hiding act on the
 * window and then run the base class's part, which happens even without a window.
 */
#include "Application/ColorLibrary/Win32/TpWinNuvexLibraryController.h"

#include "Application/ColorLibrary/Win32/TpWin32NuvexLibraryDibWindow.h"
#include "Application/ColorLibrary/Win32/TpWin32NuvexLibraryDialog.h"

#include "Application/Shell/TpModelessDialogManager.h"

TpWinNuvexLibraryController::TpWinNuvexLibraryController(NuvexColorLibrary& library, HWND owner)
    : TpNuvexLibraryController(library),
      dialog_(std::make_unique<TpWin32NuvexLibraryDialog>(this)) {
    if (owner)
        (void)dialog_->createModeless(TpWin32NuvexLibraryDialog::kTemplateId, owner);
}

TpWinNuvexLibraryController::~TpWinNuvexLibraryController() {
    // Done in the body, while this class's overrides are still in force, because the dialog was
    // given a pointer to this controller.
    dialog_.reset();
}

void TpWinNuvexLibraryController::addToolTip(int x, int y, int width, int height,
                                             const ktString::IString& text) {
    dialog_->addPanelToolTip(x, y, width, height, text);
}

void TpWinNuvexLibraryController::clearToolTips() {
    dialog_->clearPanelToolTips();
}

void TpWinNuvexLibraryController::closeWindow() {
    // Destroys only the window; the dialog object stays until the destructor.
    if (HWND window = dialog_->getHwnd())
        DestroyWindow(window);
}

void TpWinNuvexLibraryController::show() {
    if (HWND window = dialog_->getHwnd())
        ShowWindow(window, SW_SHOW);
    TpNuvexLibraryController::show();
}

void TpWinNuvexLibraryController::hide() {
    if (HWND window = dialog_->getHwnd())
        ShowWindow(window, SW_HIDE);
    TpNuvexLibraryController::hide();
}

bool TpWinNuvexLibraryController::isVisible() const {
    HWND window = dialog_->getHwnd();
    return window && IsWindowVisible(window);
}

void TpWinNuvexLibraryController::relayoutWindow() {
    dialog_->relayout();
}

void TpWinNuvexLibraryController::refresh(bool rebuild) {
    if (dialog_->libraryWindow())
        dialog_->libraryWindow()->refresh(rebuild);
}

void TpWinNuvexLibraryController::onPreferencesResetDone(int32_t kinds) {
    // The mask is 18: kinds 4 shares no bit with it and returns, kinds 6 shares bit 2 and goes on.
    if ((kinds & (2 | 16)) == 0 || !dialog_->getHwnd())
        return;
    if (TpModelessDialogManager::instance().isNuvexLibraryVisible())
        show();
    else
        hide();
    if (dialog_->libraryWindow())
        dialog_->libraryWindow()->refresh(true);
    // Comes last, after the rebuild has had the dialog fitted to its contents.
    dialog_->restorePosition();
}
