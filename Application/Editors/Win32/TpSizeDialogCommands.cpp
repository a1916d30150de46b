/*
 * Fills a size dialog from the current document, runs it and turns its answer into an action. Both
 * commands take the same path: find the window and the document, seed the dialog's fields, run it,
 * round the answer, compare it with the old values, and only then commit pending edits and perform
 * the action. The early returns all come before the commit, so a cancelled or unchanged dialog
 * leaves pending edits alone.
 */
#include "Application/Editors/Win32/TpSizeDialogCommands.h"

#include "Application/Actions/TpCanvasSizeAction.h"
#include "Application/Actions/TpImageSizeAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchDocumentManager.h"
#include "Application/Document/TpSketchUnits.h"
#include "Application/Document/TpSketchWindowController.h"
#include "Application/Editors/Win32/TpWinCanvasSizeController.h"
#include "Application/Editors/Win32/TpWinImageSizeController.h"
#include "Application/Tools/TpSketchToolManager.h"

#include <memory>

namespace TpSizeDialogCommands {

void runCanvasSize() {
    TpSketchWindowController* window = TpSketchWindowController::current();
    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    if (!window || !document)
        return;
    std::unique_ptr<TpWinCanvasSizeController> dialog(createCanvasSizeController());
    if (!dialog)
        return;
    dialog->currentWidth = document->canvasWidth();
    dialog->currentHeight = document->canvasHeight();
    float resolution = 0.0f;
    int32_t unit = 0;
    document->getResolution(resolution, unit);
    dialog->setResolution(resolution, unit);
    if (!dialog->runDialog(window))
        return;
    // Half up: the dialog may hold fractions after a unit conversion.
    const int32_t width = static_cast<int32_t>(dialog->newWidth + 0.5f);
    const int32_t height = static_cast<int32_t>(dialog->newHeight + 0.5f);
    if (width == dialog->currentWidth && height == dialog->currentHeight)
        return;
    // Pending edits are committed before the action is performed, so the resize does not run with
    // a tool's edit still open.
    TpSketchToolManager::instance().commitPendingEdits(true);
    ktActionManager::instance().perform(
        new TpCanvasSizeAction(width, height, dialog->anchorX, dialog->anchorY), true);
}

void runImageSize() {
    TpSketchWindowController* window = TpSketchWindowController::current();
    TpSketchDocument* document = TpSketchDocumentManager::instance().current();
    if (!window || !document)
        return;
    std::unique_ptr<TpWinImageSizeController> dialog(createImageSizeController());
    if (!dialog)
        return;
    dialog->currentWidth = document->canvasWidth();
    dialog->currentHeight = document->canvasHeight();
    float resolution = 0.0f;
    int32_t unit = 0;
    document->getResolution(resolution, unit);
    dialog->resolution = resolution;
    dialog->resolutionUnit = TpImageSizeController::resolutionUnitToImageSizeUnit(unit);
    // The dialog gets the resolution twice: in its own unit for editing, and here converted to
    // pixels per inch.
    dialog->originalResolution = static_cast<float>(
        TpSketchUnits::convertResolution(resolution, unit, TpSketchUnits::kPixelsPerInch));
    if (!dialog->runDialog(window))
        return;
    // Adding 0.5 and truncating gives the nearest whole pixel: 799.5 becomes 800, 799.4 becomes
    // 799.
    const int32_t width = static_cast<int32_t>(dialog->newWidth + 0.5f);
    const int32_t height = static_cast<int32_t>(dialog->newHeight + 0.5f);
    const float newResolution = dialog->resolution;
    const int32_t newUnit =
        TpImageSizeController::imageSizeUnitToResolutionUnit(dialog->resolutionUnit);
    // An unchanged pixel size is not enough to stop here: going from 72 to 300 at 800 x 600 still
    // performs the action. The resolution is compared exactly, so a value the dialog leaves
    // untouched counts as the same.
    if (width == dialog->currentWidth && height == dialog->currentHeight &&
        newResolution == resolution && newUnit == unit)
        return;
    TpSketchToolManager::instance().commitPendingEdits(true);
    ktActionManager::instance().perform(
        new TpImageSizeAction(width, height, newResolution, newUnit), true);
}

} // namespace TpSizeDialogCommands
