/*
 * Records selection commands as events and, on replay, turns stored events into calls on the
 * selection tool. Command codes are dispatched in handleEvent, and other codes go on to the base
 * class. The handlers look the tool up through selectTool for each event, so no tool pointer is
 * kept between events.
 */
#include "Application/Actions/TpSelectActionBase.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpSelectEvent.h"
#include "Application/Actions/TpSelectionTool.h"
#include "Application/Actions/ktActionManager.h"

TpSelectActionBase::TpSelectActionBase(bool addToPending, int32_t toolId)
    : TpPersistentLayerStackAction(addToPending), toolId_(toolId) {}

TpSelectActionBase::~TpSelectActionBase() = default;

// The hook may be unset and may itself return null, so callers have to test the result.
TpSelectionTool* TpSelectActionBase::selectTool() const {
    const TpActionHooks& hooks = actionHooks();
    return hooks.selectionTool ? hooks.selectionTool(toolId_) : nullptr;
}

// The point is a filler (0, 0), since the command handlers here do not read the event's position.
void TpSelectActionBase::recordCommand(int8_t code) {
    recordEvent(new TpSelectEvent(code, 0.0f, 0.0f));
}

void TpSelectActionBase::recordCommit() {
    recordCommand(kCommit);
}

void TpSelectActionBase::recordPaste() {
    recordCommand(kPaste);
}

void TpSelectActionBase::recordSelectAll() {
    recordCommand(kSelectAll);
}

void TpSelectActionBase::recordCrop() {
    recordCommand(kCrop);
}

// The cast accepts the base event type, so select events and plain simple-float events both pass;
// null or another kind of event is ignored. Type 8 calls onSelectAll, while type 0 falls to the
// default branch.
void TpSelectActionBase::handleEvent(ktActionEvent* event) {
    auto* stored = dynamic_cast<TpSimpleFloatEvent*>(event);
    if (!stored)
        return;
    switch (stored->type()) {
    case kCommit:
        onCommit(*stored);
        break;
    case kPaste:
        onPaste(*stored);
        break;
    case kSelectAll:
        onSelectAll(*stored);
        break;
    case kCrop:
        onCrop(*stored);
        break;
    default:
        TpPersistentLayerStackAction::handleEvent(event);
        break;
    }
}

// The hold set here lasts until onEnd lifts it, so a begin needs its matching end.
void TpSelectActionBase::onBegin(TpSimpleFloatEvent&) {
    if (TpSelectionTool* tool = selectTool()) {
        tool->beginSelecting();
        ktActionManager::instance().setHoldPlayback(true);
    }
}

void TpSelectActionBase::onEnd(TpSimpleFloatEvent&) {
    if (TpSelectionTool* tool = selectTool()) {
        tool->endSelecting();
        ktActionManager::instance().setHoldPlayback(false);
    }
}

void TpSelectActionBase::onDown(TpSimpleFloatEvent& event) {
    if (TpSelectionTool* tool = selectTool())
        tool->penDown(event.x(), event.y());
}

void TpSelectActionBase::onDrag(TpSimpleFloatEvent& event) {
    if (TpSelectionTool* tool = selectTool())
        tool->penDrag(event.x(), event.y());
}

void TpSelectActionBase::onUp(TpSimpleFloatEvent& event) {
    if (TpSelectionTool* tool = selectTool())
        tool->penUp(event.x(), event.y());
}

void TpSelectActionBase::onCommit(TpSimpleFloatEvent&) {
    TpSelectionTool* tool = selectTool();
    if (!tool)
        return;
    // The group is opened before the mode is tested, so either kind of commit falls inside it, and
    // it is closed on the same tool pointer.
    tool->beginUndoGroup("Commit");
    if (tool->isModeFlagSet())
        tool->commit();
    else
        tool->commitAndResetPuck();
    tool->endUndoGroup();
}

// The event carries no image: null makes the tool take whatever the clipboard holds at replay
// time.
void TpSelectActionBase::onPaste(TpSimpleFloatEvent&) {
    if (TpSelectionTool* tool = selectTool())
        tool->paste(nullptr);
}

void TpSelectActionBase::onSelectAll(TpSimpleFloatEvent&) {
    if (TpSelectionTool* tool = selectTool())
        tool->selectAll();
}

void TpSelectActionBase::onCrop(TpSimpleFloatEvent&) {
    if (TpSelectionTool* tool = selectTool())
        tool->cropToSelection();
}
