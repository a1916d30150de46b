/*
 * Changes the document's resolution and unit and, if the canvas box differs, lets the crop command
 * move it. doIt and undoIt pass the same two pairs to setResolution in opposite order. The
 * resolution comes first, and a failure there stops the command before the box is touched.
 */
#include "Application/Actions/TpScaleCanvasCommand.h"

#include "Application/Actions/TpActionHooks.h"

TpScaleCanvasCommand::TpScaleCanvasCommand(ktUndo::Group* group, const ImageBox& oldBox,
                                           float oldResolution, int32_t oldUnit,
                                           const ImageBox& newBox, float newResolution,
                                           int32_t newUnit)
    : TpCropCommand(group, nullptr, oldBox, newBox, true), oldResolution_(oldResolution),
      oldUnit_(oldUnit), newResolution_(newResolution), newUnit_(newUnit) {}

TpScaleCanvasCommand::~TpScaleCanvasCommand() = default;

bool TpScaleCanvasCommand::setResolution(float resolution, int32_t unit, float other,
                                         int32_t otherUnit) {
    // An unchanged pair succeeds without needing a document. Going from 72 to 300 in the same unit
    // continues below, as does a change of unit alone.
    if (resolution == other && unit == otherUnit)
        return true;
    const TpActionHooks& hooks = actionHooks();
    float present = 0.0f;
    int32_t presentUnit = -1;
    // The values read are not used; the call only tells whether there is a document to change.
    if (!hooks.documentResolution || !hooks.documentResolution(present, presentUnit))
        return false;
    if (hooks.setDocumentResolution)
        hooks.setDocumentResolution(resolution, unit);
    if (hooks.setDocumentModified)
        hooks.setDocumentModified(true);
    return true;
}

bool TpScaleCanvasCommand::doIt() {
    if (!setResolution(newResolution_, newUnit_, oldResolution_, oldUnit_))
        return false;
    return oldBox() != newBox() ? TpCropCommand::doIt() : true;
}

bool TpScaleCanvasCommand::undoIt() {
    if (!setResolution(oldResolution_, oldUnit_, newResolution_, newUnit_))
        return false;
    return oldBox() != newBox() ? TpCropCommand::undoIt() : true;
}
