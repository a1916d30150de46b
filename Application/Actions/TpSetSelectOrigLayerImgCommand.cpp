/*
 * Fills in the saved-layer-image case of the shared command: the base class decides between image
 * and null, and apply passes the result to the selection's original-layer slot.
 */
#include "Application/Actions/TpSetSelectOrigLayerImgCommand.h"

#include "Application/Actions/TpSelectionTool.h"
#include "Application/Actions/TpUndoBridge.h"

TpSetSelectOrigLayerImgCommand::TpSetSelectOrigLayerImgCommand(ktUndo::Group* group, bool set,
                                                               ilImage* image,
                                                               TpSelectionTool* selection)
    : TpSetSelectImageCommand(group, "SetSelectOrigImg", set, image, selection) {}

TpSetSelectOrigLayerImgCommand::~TpSetSelectOrigLayerImgCommand() = default;

void TpSetSelectOrigLayerImgCommand::apply(TpSelectionTool& selection, ilImage* image) {
    selection.setOrigLayerImage(image);
}

// The first run already gives or removes the image, so the caller uses this in place of calling
// setOrigLayerImage directly.
bool makeSetSelectOrigLayerImgCommand(ktUndo::Group* group, bool set, ilImage* image,
                                      TpSelectionTool* selection) {
    return runNewCommand<TpSetSelectOrigLayerImgCommand>(group, set, image, selection);
}
