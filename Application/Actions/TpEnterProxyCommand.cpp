/*
 * Moves the current stack into or out of proxy mode as an undo step, with doing and undoing both
 * ending in setCurrentLayerProxy under opposite flags.
 */
#include "Application/Actions/TpEnterProxyCommand.h"

#include "Application/Actions/TpUndoBridge.h"

#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"

void enterLayerProxy(int32_t position, int32_t stack) {
    ProxyOptions options;
    options.mode = 0;
    options.arg = 1;
    thePaintManager().enterProxy(&options, 1, &position, stack);
}

void setCurrentLayerProxy(bool enter) {
    PaintManager& paint = thePaintManager();
    constexpr int32_t current = PaintManager::kCurrent;
    const bool inProxy = paint.isInProxy(current);
    // The wanted state is compared with the present one, so a repeated request reaches neither
    // enterProxy nor exitProxy. Entering resolves the current layer to its index first, because
    // enterProxy is handed the address of a position.
    if (enter && !inProxy)
        enterLayerProxy(paint.getCurrentLayerIndex(current), current);
    else if (!enter && inProxy)
        (void)paint.exitProxy(current);
}

TpEnterProxyCommand::TpEnterProxyCommand(ktUndo::Group* group, bool enter)
    : ktUndo::Command(group, enter ? "BeginProxy" : "EndProxy"), enter_(enter) {}

TpEnterProxyCommand::~TpEnterProxyCommand() = default;

bool TpEnterProxyCommand::doIt() {
    setCurrentLayerProxy(enter_);
    return true;
}

bool TpEnterProxyCommand::undoIt() {
    setCurrentLayerProxy(!enter_);
    return true;
}

bool makeEnterProxyCommand(ktUndo::Group* group, bool enter) {
    return runNewCommand<TpEnterProxyCommand>(group, enter);
}
