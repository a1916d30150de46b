/*
 * Manages a single colour editor controller and carries colours both ways between it and the
 * program. The static calls work on one shared pointer: show makes the controller and its dialog
 * when needed, hide acts only once a dialog was asked for, and close removes both so that a later
 * show starts afresh. A picked colour leaves through setColor as an action, and a changed colour
 * arrives through onColorChanged. The updating_ flag stops the second from setting off the first.
 */
#include "Application/Editors/TpColorEditorController.h"

#include "Application/Actions/TpChangeColorAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Editors/TpColorEditorHooks.h"
#include "Application/Editors/Win32/TpWinColorEditorController.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include <new>

namespace {

// Owned here: filled by getColorEditorController and deleted only by close.
TpColorEditorController* gColorEditor = nullptr;
// Records that creation was attempted, not that it succeeded.
bool gColorEditorDialogCreated = false;
TpColorEditorController* (*gColorEditorMaker)() = nullptr;

} // namespace

TpColorEditorController::TpColorEditorController() {
    addPreferenceResetHandler(this);
}

// The handler list was given this pointer, so it has to be taken out before the object goes.
TpColorEditorController::~TpColorEditorController() {
    removePreferenceResetHandler(this);
}

// Null is a possible result, as the allocation does not throw; the pointer then stays null and the
// next call tries again.
TpColorEditorController* getColorEditorController() {
    if (!gColorEditor)
        gColorEditor = gColorEditorMaker ? gColorEditorMaker()
                                         : new (std::nothrow) TpWinColorEditorController();
    return gColorEditor;
}

TpColorEditorController* existingColorEditorController() {
    return gColorEditor;
}

// The maker is consulted only while no controller exists, so after that a change takes effect only
// once close has cleared the pointer.
void setColorEditorControllerMaker(TpColorEditorController* (*make)()) {
    gColorEditorMaker = make;
}

void TpColorEditorController::show(TpSketchWindowController* windowController) {
    TpColorEditorController* controller = getColorEditorController();
    if (!controller)
        return;
    // A window that could not be made is not tried again: the editor then
    // stays without one and every later call does nothing.
    if (!gColorEditorDialogCreated || controller->dialogLost()) {
        // Set before the attempt and independent of its result, which is dropped on purpose. Only
        // dialogLost can lead to another attempt.
        gColorEditorDialogCreated = true;
        (void)controller->createDialog(windowController);
    }
    controller->showDialog();
    TpModelessDialogManager::instance().setColorEditorVisible(true);
}

void TpColorEditorController::hide() {
    if (!gColorEditor || !gColorEditorDialogCreated)
        return;
    gColorEditor->hideDialog();
    TpModelessDialogManager::instance().setColorEditorVisible(false);
}

void TpColorEditorController::close() {
    if (!gColorEditor || !gColorEditorDialogCreated)
        return;
    // The dialog goes first, while the derived controller whose override destroys it still exists.
    // Clearing both globals lets show build a new pair.
    gColorEditor->destroyDialog();
    delete gColorEditor;
    gColorEditor = nullptr;
    gColorEditorDialogCreated = false;
}

bool TpColorEditorController::isShown() const {
    return false;
}

// Setting the dialog's colour may report back as a pick; while updating_ is set such a call is
// dropped, so no action is made from a mirrored colour.
void TpColorEditorController::setColor(const ktColor& color) {
    if (updating_)
        return;
    ktActionManager::instance().perform(new TpChangeColorAction(color, this), true);
    // Choosing a colour returns the pen to painting (or filling), even from
    // the eye dropper or another tool.
    if (colorEditorHooks().selectPaintingTool)
        colorEditorHooks().selectPaintingTool();
}

// The base class has no dialog and so ignores the change; a derived class has to override
// hasDialog and displayColor together.
void TpColorEditorController::onColorChanged(const ktColor& color, const void* /*source*/) {
    // The source is not looked at: this controller's own change comes back
    // too and only draws the same colour again.
    if (!hasDialog())
        return;
    updating_ = true;
    displayColor(color);
    updating_ = false;
}

// These defaults do nothing, so a controller without a window can be used and a derived class
// overrides only what it needs.
void TpColorEditorController::previewColor(const ktColor&) {}
void TpColorEditorController::eyeDropperOn() {}
void TpColorEditorController::eyeDropperOff() {}
bool TpColorEditorController::hasDialog() const {
    return false;
}
bool TpColorEditorController::dialogLost() const {
    return false;
}
void TpColorEditorController::displayColor(const ktColor&) {}
bool TpColorEditorController::createDialog(TpSketchWindowController*) {
    return false;
}
void TpColorEditorController::showDialog() {}
void TpColorEditorController::hideDialog() {}
void TpColorEditorController::destroyDialog() {}
