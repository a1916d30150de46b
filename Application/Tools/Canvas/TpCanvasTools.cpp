/*
 * Connects the canvas tools to the tool manager, the action hooks and the tool services through
 * plain functions and lambdas that capture nothing. The tools are looked up by id at the time of
 * each call, so registering needs no live tool manager. A tool that is absent or of another type
 * becomes null through the casts.
 */
#include "Application/Tools/Canvas/TpCanvasTools.h"

#include "Application/Tools/Canvas/TpPanZoomTool.h"
#include "Application/Tools/Canvas/TpTransformLayerTool.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

namespace {

TpTool* makePanZoomTool(TpSketchToolManager* tools) {
    return new TpPanZoomTool(tools);
}

ktTool* canvasToolById(int32_t toolId) {
    return TpSketchToolManager::exists() ? TpSketchToolManager::instance().findTool(toolId)
                                         : nullptr;
}

TpGestureTool* gestureToolById(int32_t toolId) {
    return dynamic_cast<TpGestureTool*>(canvasToolById(toolId));
}

TpTransformLayerTool* transformLayerTool() {
    return dynamic_cast<TpTransformLayerTool*>(canvasToolById(TpTransformLayerTool::kId));
}

} // namespace

void registerCanvasTools() {
    TpSketchToolManager::setToolFactory(TpPanZoomTool::kId, &makePanZoomTool);
    TpActionHooks& hooks = actionHooks();
    hooks.gestureTool = &gestureToolById;
    // False tells the caller that no step was undone, which is also the answer when there is no
    // transform tool.
    hooks.undoLayerTransform = [](TpTransformLayerCommand& command) {
        TpTransformLayerTool* tool = transformLayerTool();
        return tool && tool->undoStep(command);
    };
    hooks.redoLayerTransform = [](TpTransformLayerCommand& command) {
        TpTransformLayerTool* tool = transformLayerTool();
        return tool && tool->redoStep(command);
    };
    // The tool comes from the caller here, so only its type is checked; another kind of tool has
    // nothing pending.
    toolServices().hasPendingTransform = [](ktTool* tool) {
        auto* transform = dynamic_cast<TpTransformLayerTool*>(tool);
        return transform && transform->hasPendingTransform();
    };
}
