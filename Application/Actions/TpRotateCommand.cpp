/*
 * Brings the display in line with a canvas that has been turned by a quarter. doIt and undoIt run
 * the same turnView, which is static and does not read the stored direction. Each hook is optional
 * and is skipped when null.
 */
#include "Application/Actions/TpRotateCommand.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpCanvasOperations.h"

#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/PaintCore/Manager/PaintManager.h"

TpRotateCommand::TpRotateCommand(ktUndo::Group* group, bool clockwise)
    : ktUndo::Command(group, nullptr), clockwise_(clockwise) {}

TpRotateCommand::~TpRotateCommand() = default;

bool TpRotateCommand::turnView() {
    // A quarter turn either way exchanges the display's sides; where the
    // layers go is the paint core's business.
    ktWaitCursor wait;
    const TpActionHooks& hooks = actionHooks();
    if (hooks.viewLayoutChanged)
        hooks.viewLayoutChanged();
    if (hooks.turnCanvasDisplay)
        hooks.turnCanvasDisplay();
    PaintManager& paint = thePaintManager();
    // The layout and display hooks have run by now, so the buffer is set from the viewer
    // parameters as they stand after them; the view image is then rebuilt before the redraw shows
    // it.
    paint.setStackDisplayBuffer(paint.getCurrentViewerParms(), PaintManager::kCurrent);
    (void)paint.rebuildStackViewImage(PaintManager::kCurrent);
    redrawCurrentCanvas();
    if (hooks.refitView)
        hooks.refitView();
    if (hooks.resetSymmetryTool)
        hooks.resetSymmetryTool();
    return true;
}

bool TpRotateCommand::doIt() {
    return turnView();
}

bool TpRotateCommand::undoIt() {
    return turnView();
}
