/*
 * Runs the floating layers window on behalf of the shared layers editor logic. One dialog is made
 * in the constructor and kept until the destructor, and the methods go through its window handle,
 * which is null when there was no main window to put it under. Showing and hiding also write the
 * visibility flag in the modeless dialog manager, and a preference reset reads that flag back to
 * decide which of the two to call. The installed controller sits in a single slot shared by the
 * free getter and setter and by the destructor.
 */
#include "Application/PaneViews/LayerPane/Win32/TpWinLayersEditorController.h"

#include "Application/Dialogs/TpLayersIntroController.h"
#include "Application/PaneViews/LayerPane/Win32/TpWin32LayersEditorDialog.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Windows.h"

namespace {

// Returns the pointer by reference, so that the getter, the setter and the destructor work on the
// same slot, which starts null.
TpLayersEditorController*& installedEditor() {
    static TpLayersEditorController* editor = nullptr;
    return editor;
}

// Null when the resource manager is not the Windows one; updateCursor then falls back to the
// arrow.
HCURSOR programCursor(const char16_t* name) {
    auto* resources = dynamic_cast<ktWinResourceManager*>(ktResourceManager::instance());
    return resources ? resources->loadCursor(name) : nullptr;
}

} // namespace

TpLayersEditorController* getLayersEditorController() {
    return installedEditor();
}

void setLayersEditorController(TpLayersEditorController* controller) {
    installedEditor() = controller;
}

TpWinLayersEditorController::TpWinLayersEditorController(HWND mainWindow)
    : dialog_(std::make_unique<TpWin32LayersEditorDialog>(this)) {
    if (mainWindow)
        (void)dialog_->createModeless(mainWindow);
    // Registered once dialog_ exists, because the reset handler uses dialog_ without a null check.
    addPreferenceResetHandler(this);
}

TpWinLayersEditorController::~TpWinLayersEditorController() {
    removePreferenceResetHandler(this);
    // The slot is cleared only if it still holds this controller, so one installed later stays.
    if (installedEditor() == this)
        installedEditor() = nullptr;
    dialog_.reset();
}

void TpWinLayersEditorController::onPreferencesResetDone(int32_t kinds) {
    // Kinds 16 or 9 pass the mask; kind 4 alone does not.
    if (!(kinds & (8 | 16)) || !dialog_->getHwnd())
        return;
    if (TpModelessDialogManager::instance().isLayersEditorVisible())
        show();
    else
        hide();
    dialog_->placeWindow();
}

bool TpWinLayersEditorController::rowScreenPosition(int32_t position, int& x, int& y) {
    x = 0;
    y = 0;
    HWND window = dialog_->getHwnd();
    const int32_t row = dialog_->rowIndexOf(position);
    if (!window || row < 0 || row >= TpWin32LayersEditorDialog::kRowCount)
        return false;
    int32_t offset = 0;
    // Only the part of a row scrolled past counts: with a pitch of 40 and a scroll of 50 the
    // offset is 10, so row 1 starts at 40 - 10 + 2 = 32.
    if (dialog_->isPixelScrolling())
        offset = dialog_->scrollPixels() % dialog_->rowPitch();
    POINT point{1, row * dialog_->rowPitch() - offset + 2};
    ClientToScreen(window, &point);
    x = point.x;
    y = point.y;
    return true;
}

void TpWinLayersEditorController::rowToScreen(int32_t position, float x, float y, float& screenX,
                                              float& screenY) {
    // If the row is not on screen the corner stays 0, 0, and the result is just the scaled
    // fraction of the row's size.
    int cornerX = 0, cornerY = 0;
    (void)rowScreenPosition(position, cornerX, cornerY);
    screenX = float(dialog_->rowWindowWidth()) * x + float(cornerX);
    screenY = float(dialog_->rowWindowHeight()) * y + float(cornerY);
}

void TpWinLayersEditorController::updateCursor() {
    HCURSOR cursor = nullptr;
    if (cursorMode() == 1) {
        // Loaded on first use and kept; a load that failed leaves null, so the next call tries
        // again.
        if (!pointCursor_)
            pointCursor_ = programCursor(u"point.cur");
        cursor = pointCursor_;
    } else if (cursorMode() == 2) {
        if (!dragCursor_)
            dragCursor_ = programCursor(u"drag.cur");
        cursor = dragCursor_;
    }
    SetCursor(cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW));
}

bool TpWinLayersEditorController::isVisible() {
    HWND window = dialog_->getHwnd();
    return window && IsWindowVisible(window);
}

void TpWinLayersEditorController::refresh(bool, bool force) {
    if (!isRefreshSuppressed() || force)
        dialog_->relayout();
}

void TpWinLayersEditorController::show() {
    HWND window = dialog_->getHwnd();
    if (!window)
        return;
    dialog_->relayout();
    // A window already on screen is not moved.
    if (!IsWindowVisible(window))
        dialog_->placeWindow();
    // The first opening in a run (or the first after the preference
    // changed) explains the layer tools, as the layer pane's does.
    (void)TpLayersIntroController::instance().showOnPaneOpening();
    ShowWindow(window, SW_SHOWNOACTIVATE);
    dialog_->relayout();
    TpModelessDialogManager::instance().setLayersEditorVisible(true);
}

void TpWinLayersEditorController::hide() {
    if (HWND window = dialog_->getHwnd())
        ShowWindow(window, SW_HIDE);
    TpModelessDialogManager::instance().setLayersEditorVisible(false);
}

void TpWinLayersEditorController::destroyWindow() {
    if (HWND window = dialog_->getHwnd())
        DestroyWindow(window);
}
