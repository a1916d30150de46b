/*
 * Ties tool ids to the functions that build the tools, and the action layer's scroll hook to the
 * scroll tool. Only function pointers are stored, so no tool is built until the manager runs a
 * maker.
 */
#include "Application/Tools/TpScrollPickFillTools.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Tools/TpEyeDropperTool.h"
#include "Application/Tools/TpFloodFillTool.h"
#include "Application/Tools/TpScrollTool.h"
#include "Application/Tools/TpSketchToolManager.h"

namespace {

TpTool* makeScrollTool(TpSketchToolManager* manager) {
    return new TpScrollTool(manager);
}

TpTool* makeEyeDropperTool(TpSketchToolManager* manager) {
    return new TpEyeDropperTool(manager);
}

TpTool* makeFloodFillTool(TpSketchToolManager* manager) {
    return new TpFloodFillTool(manager, false);
}

TpTool* makeFloodFillAllTool(TpSketchToolManager* manager) {
    // One class serves both fill tools; the flag is true for the one registered under
    // `kAllLayersId`.
    return new TpFloodFillTool(manager, true);
}

bool scrollTheView(int32_t bar, int32_t kind, float position) {
    // Asked first because `instance` would build the manager and its tools just to scroll. False
    // means that no scroll tool took the move.
    if (!TpSketchToolManager::exists())
        return false;
    auto* tool =
        dynamic_cast<TpScrollTool*>(TpSketchToolManager::instance().findTool(TpScrollTool::kId));
    if (!tool)
        return false;
    tool->replayScroll(bar, kind, position);
    return true;
}

} // namespace

void registerScrollPickFillTools() {
    TpSketchToolManager::setToolFactory(TpScrollTool::kId, &makeScrollTool);
    TpSketchToolManager::setToolFactory(TpEyeDropperTool::kId, &makeEyeDropperTool);
    TpSketchToolManager::setToolFactory(TpFloodFillTool::kId, &makeFloodFillTool);
    TpSketchToolManager::setToolFactory(TpFloodFillTool::kAllLayersId, &makeFloodFillAllTool);
    actionHooks().scrollView = &scrollTheView;
}
