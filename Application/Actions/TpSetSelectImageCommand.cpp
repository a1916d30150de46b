/*
 * Passes a selection either the kept image or null, leaving the choice of image slot to the
 * subclass's apply.
 */
#include "Application/Actions/TpSetSelectImageCommand.h"

TpSetSelectImageCommand::TpSetSelectImageCommand(ktUndo::Group* group, const char* name, bool set,
                                                 ilImage* image, TpSelectionTool* selection)
    : ktUndo::Command(group, name), set_(set), image_(image), selection_(selection) {}

TpSetSelectImageCommand::~TpSetSelectImageCommand() = default;

// The reference in image_ is kept even while the selection has none, so the opposite step can give
// it back.
bool TpSetSelectImageCommand::give(bool image) {
    if (selection_)
        apply(*selection_, image ? image_.get() : nullptr);
    return true;
}

bool TpSetSelectImageCommand::doIt() {
    return give(set_);
}

bool TpSetSelectImageCommand::undoIt() {
    return give(!set_);
}
