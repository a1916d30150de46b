/*
 * Fills in the mask-image case of the shared command: the base class picks the image or null for
 * each direction, and apply hands it to the selection.
 */
#include "Application/Actions/TpSetSelectMaskImgCommand.h"

#include "Application/Actions/TpSelectionTool.h"
#include "Application/Actions/TpUndoBridge.h"

TpSetSelectMaskImgCommand::TpSetSelectMaskImgCommand(ktUndo::Group* group, bool set, ilImage* image,
                                                     TpSelectionTool* selection)
    : TpSetSelectImageCommand(group, "SetSelectMaskImg", set, image, selection) {}

TpSetSelectMaskImgCommand::~TpSetSelectMaskImgCommand() = default;

void TpSetSelectMaskImgCommand::apply(TpSelectionTool& selection, ilImage* image) {
    selection.setMaskImage(image);
}

// The first run makes the change itself, so callers need not set the mask beforehand.
bool makeSetSelectMaskImgCommand(ktUndo::Group* group, bool set, ilImage* image,
                                 TpSelectionTool* selection) {
    return runNewCommand<TpSetSelectMaskImgCommand>(group, set, image, selection);
}
