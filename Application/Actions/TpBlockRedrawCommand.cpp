/*
 * Doing and undoing share one helper, which sets the display hold through optional hooks and may
 * refit the view on a release.
 */
#include "Application/Actions/TpBlockRedrawCommand.h"

#include "Application/Actions/TpActionHooks.h"

TpBlockRedrawCommand::TpBlockRedrawCommand(ktUndo::Group* group, bool block, bool redraw)
    : ktUndo::Command(group, nullptr), block_(block), redraw_(redraw) {}

TpBlockRedrawCommand::~TpBlockRedrawCommand() = default;

bool TpBlockRedrawCommand::hold(bool held) {
    const TpActionHooks& hooks = actionHooks();
    if (!hooks.hasViewController || !hooks.hasViewController())
        return true;
    if (hooks.holdDisplay)
        (void)hooks.holdDisplay(held);
    // For a command built with block true the release is its undo, so the refit then comes from
    // undoIt.
    if (held || !redraw_)
        return true;
    if (hooks.takeSkipNextRedraw && hooks.takeSkipNextRedraw())
        return true;
    if (hooks.refitView)
        hooks.refitView();
    return true;
}

bool TpBlockRedrawCommand::doIt() {
    return hold(block_);
}

bool TpBlockRedrawCommand::undoIt() {
    return hold(!block_);
}
