/*
 * Switches the transparency lock of one layer as an undoable command. setPreserveTransparency
 * builds the command in a new undo group and runs it; doIt and undoIt both go through set, which
 * updates the paint manager first and then refreshes the layer interface.
 */
#include "Application/Actions/TpPreserveTransparencyCommand.h"

#include "Application/Actions/TpLayerInterface.h"
#include "Application/Actions/TpUndoBridge.h"

#include "Components/PaintCore/Manager/PaintManager.h"

TpPreserveTransparencyCommand::TpPreserveTransparencyCommand(ktUndo::Group* group, bool preserve,
                                                             int32_t position)
    : ktUndo::Command(group, nullptr), preserve_(preserve), position_(position) {}

TpPreserveTransparencyCommand::~TpPreserveTransparencyCommand() = default;

bool TpPreserveTransparencyCommand::set(bool preserve) {
    thePaintManager().setLayerPreserveTransparency(preserve ? 1 : 0, position_,
                                                   PaintManager::kCurrent);
    refreshLayerInterface();
    return true;
}

bool TpPreserveTransparencyCommand::doIt() {
    return set(preserve_);
}

bool TpPreserveTransparencyCommand::undoIt() {
    // No earlier state is stored: undo sets the negation of the requested value, so a command
    // built with true passes 1 on doIt and 0 on undoIt.
    return set(!preserve_);
}

bool setPreserveTransparency(bool preserve, int32_t position) {
    return runNewCommand<TpPreserveTransparencyCommand>(newUndoGroup("PreserveTransparency"),
                                                        preserve, position);
}
