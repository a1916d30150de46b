/*
 * Wires the shape tools into the program: their makers, the two polyline services, and the direct
 * route by which the view controller's presses, drags and hovers reach a tool. The routing
 * functions look the tool up by id for every event and keep no pointer to it between events.
 */
#include "Application/Tools/TpShapeTools.h"

#include "Application/Tools/TpLineTool.h"
#include "Application/Tools/TpOvalTool.h"
#include "Application/Tools/TpPolylineTool.h"
#include "Application/Tools/TpRectangleTool.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpSmoothTool.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/PaintCore/Manager/PaintManager.h"

namespace {

// Each instance is a plain function, which is the form the factory table stores.
template <class Tool> TpTool* makeShapeTool(TpSketchToolManager* manager) {
    return new Tool(manager);
}

bool onTextLayer() {
    PaintManager& paint = thePaintManager();
    // The stack is checked first, so the layer query runs only when there is one; without a stack
    // the answer is no.
    return paint.getCurrentStack() &&
           paint.isTextLayer(paint.getCurrentLayerIndex(PaintManager::kCurrent),
                             PaintManager::kCurrent);
}

TpShapeToolBase* shapeToolTaking(const TpSketchToolManager& tools) {
    return onTextLayer() ? nullptr : firstActiveShapeTool(tools);
}

} // namespace

void registerShapeTools() {
    TpSketchToolManager::setToolFactory(TpLineTool::kId, &makeShapeTool<TpLineTool>);
    TpSketchToolManager::setToolFactory(TpRectangleTool::kId, &makeShapeTool<TpRectangleTool>);
    TpSketchToolManager::setToolFactory(TpOvalTool::kId, &makeShapeTool<TpOvalTool>);
    TpSketchToolManager::setToolFactory(TpPolylineTool::kId, &makeShapeTool<TpPolylineTool>);
    TpSketchToolManager::setToolFactory(TpSmoothTool::kId, &makeShapeTool<TpSmoothTool>);
}

void installShapeToolServices(TpToolServices& services) {
    services.polylineHoldsPoints = [](ktTool* tool) {
        // The cast gives null for a null pointer and for a tool of another kind, and both count as
        // holding no points.
        const auto* polyline = dynamic_cast<TpPolylineTool*>(tool);
        return polyline && polyline->hasVertices();
    };
    services.finishPolyline = [](ktTool* tool) {
        if (auto* polyline = dynamic_cast<TpPolylineTool*>(tool))
            polyline->finishIfPending();
    };
}

TpShapeToolBase* firstActiveShapeTool(const TpSketchToolManager& tools) {
    // The order decides which tool gets the event if several are active. The smooth tool is
    // registered above but does not take part in this routing.
    for (int id : {TpLineTool::kId, TpRectangleTool::kId, TpOvalTool::kId, TpPolylineTool::kId}) {
        auto* shape = dynamic_cast<TpShapeToolBase*>(tools.findTool(id));
        if (shape && shape->isActive())
            return shape;
    }
    return nullptr;
}

bool shapeToolPenDown(TpSketchToolManager& tools, const TpPenEvent& event) {
    TpShapeToolBase* shape = shapeToolTaking(tools);
    if (shape)
        shape->handlePenDown(event);
    // True says that a tool was given the press, not that it started a shape: its handler may
    // still refuse it.
    return shape != nullptr;
}

bool shapeToolPenDrag(TpSketchToolManager& tools, const TpPenEvent& event) {
    TpShapeToolBase* shape = shapeToolTaking(tools);
    if (shape)
        shape->handlePenDrag(event);
    return shape != nullptr;
}

void polylineHover(TpSketchToolManager& tools, const TpPenEvent& event) {
    if (onTextLayer())
        return;
    // Looked up directly, since `firstActiveShapeTool` would return a line, rectangle or oval tool
    // that is active ahead of it.
    auto* polyline = dynamic_cast<TpPolylineTool*>(tools.findTool(TpPolylineTool::kId));
    if (polyline && polyline->isActive())
        polyline->handlePenDrag(event);
}
