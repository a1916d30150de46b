/*
 * Drives the floating brush palette through a dialog it owns, and keeps a program-wide pointer to
 * the current controller. The constructor makes the dialog object and then its window; the object
 * lasts as long as the controller, so methods check the window handle but not dialog_. show and
 * hide record the visibility that onPreferencesResetDone later reads to restore the window.
 */
#include "Application/Editors/Win32/TpWinBrushPaletteController.h"

#include "Application/Editors/Win32/TpWin32BrushPaletteDialog.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Application/PaneViews/BrushLibrary/Win32/TpWin32BrushPersistenceHandler.h"
#include "Application/Shell/TpModelessDialogManager.h"

namespace {

// Not an owner: the setter stores the pointer without deleting the one it replaces.
TpBrushPaletteController* gPaletteWindowController = nullptr;
/// The brush resize pad comes up with the palette once a run.
bool gFirstPaletteShow = true;

} // namespace

TpBrushPaletteController* getBrushPaletteController() {
    return gPaletteWindowController;
}

void setBrushPaletteController(TpBrushPaletteController* controller) {
    gPaletteWindowController = controller;
}

TpWinBrushPaletteController::TpWinBrushPaletteController(HWND parent)
    : dialog_(std::make_unique<TpWin32BrushPaletteDialog>(this)),
      files_(std::make_unique<TpWin32BrushPersistenceHandler>()) {
    // Set before the window is made, because creating a dialog sends it messages before the call
    // returns.
    viewObject_ = dialog_.get();
    (void)dialog_->createModeless(TpWin32BrushPaletteDialog::kTemplateId, parent);
}

TpWinBrushPaletteController::~TpWinBrushPaletteController() {
    // The pointer is cleared only if it still names this controller, so a successor that was
    // already set stays in place.
    if (gPaletteWindowController == this)
        gPaletteWindowController = nullptr;
    // Members would otherwise go in reverse order, files_ first; this way the dialog goes while
    // the rest of the controller is still whole.
    dialog_.reset();
}

void TpWinBrushPaletteController::addToolTip(int x, int y, int width, int height,
                                             const ktString::IString& text) {
    dialog_->addPaletteToolTip(x, y, width, height, text);
}

void TpWinBrushPaletteController::clearToolTips() {
    dialog_->clearPaletteToolTips();
}

// Destroys the window but keeps the dialog object, so the forwarding methods still have a target.
void TpWinBrushPaletteController::closeView() {
    if (HWND window = dialog_->getHwnd())
        DestroyWindow(window);
}

// The position, size and activation arguments are ignored; the window appears where it is and does
// not take the focus.
void TpWinBrushPaletteController::show(int, int, int, int, bool) {
    if (HWND window = dialog_->getHwnd())
        ShowWindow(window, SW_SHOWNOACTIVATE);
    if (gFirstPaletteShow) {
        // Cleared before the hooks are looked at, so the one chance is spent even when they are
        // not set. The flag is shared by all controllers of the run.
        gFirstPaletteShow = false;
        const TpBrushLibraryHooks& hooks = brushLibraryHooks();
        // The pad has a toggle, not a show call, so it is toggled only when reported hidden;
        // otherwise this would close an open pad.
        if (hooks.isBrushResizePadShown && !hooks.isBrushResizePadShown() &&
            hooks.toggleBrushResizePad)
            hooks.toggleBrushResizePad();
    }
    TpModelessDialogManager::instance().setBrushPaletteVisible(true);
}

void TpWinBrushPaletteController::hide() {
    if (HWND window = dialog_->getHwnd())
        ShowWindow(window, SW_HIDE);
    TpModelessDialogManager::instance().setBrushPaletteVisible(false);
}

bool TpWinBrushPaletteController::isViewVisible() {
    HWND window = dialog_->getHwnd();
    return window && IsWindowVisible(window);
}

void TpWinBrushPaletteController::refreshView(bool rebuild) {
    dialog_->refreshView(rebuild);
}

void TpWinBrushPaletteController::sizeViewToContent() {
    dialog_->sizeViewToContent();
}

void TpWinBrushPaletteController::syncViewToCurrentBrush() {
    dialog_->syncViewToCurrentBrush();
}

bool TpWinBrushPaletteController::chooseImportFile(ktString::IString& path, int kind) {
    return files_->chooseImportFile(path, kind);
}

bool TpWinBrushPaletteController::chooseExportFile(ktString::IString& path, int kind) {
    return files_->chooseExportFile(path, kind);
}

// Without a window the point stays unconverted and the answer is (3, 3).
void TpWinBrushPaletteController::menuAnchor(int& x, int& y) {
    POINT corner{3, 3};
    if (HWND window = dialog_->getHwnd())
        ClientToScreen(window, &corner);
    x = corner.x;
    y = corner.y;
}

void TpWinBrushPaletteController::onPreferencesResetDone(int32_t kinds) {
    // 0x11 is bits 0 and 4: kinds of 1, 16 or 17 pass, 2 does not.
    if ((kinds & 0x11) == 0 || !dialog_->getHwnd())
        return;
    if (TpModelessDialogManager::instance().isBrushPaletteVisible())
        show(0, 0, 0, 0, false);
    else
        hide();
    dialog_->placeAndRefresh();
}
