/*
 * Runs a colour pick at a pen down and then decides which tool comes next. `activate` connects the
 * pen signals and switches the picking state of cursor, colour editor and colour pad on;
 * `deactivate` takes the connections and the panel states back. In between, `isActive` means that
 * a pick is running, not merely that the tool is current, and `onDown` relies on this.
 */
#include "Application/Tools/TpEyeDropperTool.h"

#include "Application/Actions/TpChangeColorAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Tools/TpEyeDropper.h"
#include "Application/Tools/TpHotkeyHandler.h"
#include "Application/Tools/TpPenEvent.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/Utility/ktString.h"

#include <memory>

namespace {

void showEyeDropperCursor() {
    if (toolServices().setViewCursor)
        toolServices().setViewCursor(TpEyeDropperTool::kCursor);
}

} // namespace

TpEyeDropperTool::TpEyeDropperTool(ktToolManager* manager) : TpTool(manager) {
    // `onDown` passes this same key to the hotkey handler to end the hold.
    setTemporaryKey(1);
}

TpEyeDropperTool::~TpEyeDropperTool() = default;

bool TpEyeDropperTool::activate() {
    const TpToolServices& services = toolServices();
    if (!isConnected()) {
        if (TpSketchToolManager* tools = getSketchToolManager()) {
            downConnection_ = connectCallback(tools->penDown, this, &TpEyeDropperTool::down);
            dragConnection_ = connectCallback(tools->penDrag, this, &TpEyeDropperTool::drag);
            moveConnection_ = connectCallback(tools->penMove, this, &TpEyeDropperTool::move);
            upConnection_ = connectCallback(tools->penUp, this, &TpEyeDropperTool::up);
        }
        setConnected(true);
    }
    showEyeDropperCursor();
    if (services.colorEditorPicking)
        services.colorEditorPicking(true);
    showModeImage(ktString::IString(u"modeIndicator_eyeDropper.png"));
    updateToolUI(true);
    picking_ = true;
    if (services.enableColorPad)
        services.enableColorPad(true);
    return true;
}

bool TpEyeDropperTool::deactivate() {
    const TpToolServices& services = toolServices();
    if (services.enableColorPad)
        services.enableColorPad(false);
    picking_ = false;
    disconnectCallback(downConnection_);
    disconnectCallback(dragConnection_);
    disconnectCallback(moveConnection_);
    disconnectCallback(upConnection_);
    setConnected(false);
    if (services.colorEditorPicking)
        services.colorEditorPicking(false);
    updateToolUI(false);
    return true;
}

void TpEyeDropperTool::onMove(const TpPenEvent&) {
    showEyeDropperCursor();
}

void TpEyeDropperTool::onDrag(const TpPenEvent&) {
    // Outside a pick, drags leave the cursor alone.
    if (isActive())
        showEyeDropperCursor();
}

void TpEyeDropperTool::onUp(const TpPenEvent&) {}

void TpEyeDropperTool::onDown(const TpPenEvent& event) {
    if (isActive())
        return; // a pick runs already
    const std::unique_ptr<TpEyeDropper> picker(
        toolServices().createPicker ? toolServices().createPicker() : nullptr);
    if (!picker)
        return;
    // Must come before `pick`, whose nested message loop can deliver another pen down; the test at
    // the top then turns it away.
    setActive();
    const bool lent = isTemporary();
    picker->temporary = lent;
    // Only a placeholder: the colour is used only when `pick` reports success.
    ktColor color(0.0f, 0.0f, 0.0f, 0.0f);
    const bool picked = picker->pick(color, event.pixelX(), event.pixelY());
    if (picked)
        ktActionManager::instance().perform(new TpChangeColorAction(color, this), true);
    const bool holdKeyReleased = picker->holdKeyReleased;
    setInactive();

    TpSketchToolManager* tools = getSketchToolManager();
    if (!tools)
        return;
    const int next = tools->brushToolIdForCurrentPreset();
    // A lent tool does not switch by itself. It only names the tool to return to, and without a
    // picked colour the earlier return tool stands. That has to be set before `holdEnd`, which
    // ends the loan.
    if (lent) {
        if (picked)
            tools->setReturnTool(next);
        // Alt went up during the pick: the hold ends now, with the tool.
        if (holdKeyReleased)
            TpHotkeyHandler::instance()->holdEnd(temporaryKey());
    } else if (picked) {
        tools->setCurrentTool(next);
    } else {
        // A pick without a colour counts as cancelled, so the tool used before comes back.
        tools->switchToPreviousTool();
    }
}
