#include "Application/Tools/TpToolCommands.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpChangeBrushAction.h"
#include "Application/Actions/TpLastBrushAction.h"
#include "Application/Actions/TpToolIds.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"
#include "Application/Tools/ktTool.h"

namespace {

// The default brushes behind the two flood-fill commands.
constexpr uint32_t kFloodFillBrush = 12;
constexpr uint32_t kFloodFillAllBrush = 13;

bool gToolCommandRunning = false;

void performToolAction(ktAction* action) {
    ktActionManager::instance().perform(action, true);
}

bool paneInterfaceOn() {
    const TpActionHooks& hooks = actionHooks();
    return hooks.isPaneUIEnabled && hooks.isPaneUIEnabled();
}

void switchToTool(TpSketchToolManager& tools, int toolId) {
    tools.suspendCurrentTool();
    tools.closeGuides();
    tools.setCurrentTool(toolId);
}

void enterShapeMode(TpSketchToolManager& tools, int shapeToolId) {
    tools.closeSnapGuide();
    if (paneInterfaceOn() && toolServices().leaveFloodFill)
        toolServices().leaveFloodFill();
    tools.suspendCurrentTool();
    if (ktTool* shape = tools.findTool(shapeToolId)) {
        (void)shape->activate();
        tools.setCurrentTool(TpToolId::kBrush);
    }
}

// The fill's pseudo-brush and its tool. A shape mode left on would go on
// taking the pen's presses before the fill (the view hands them to an
// active shape tool first), so a tap on the canvas filled nothing: it is
// put aside, as for any other tool, and comes back with the brush.
void enterFloodFill(TpSketchToolManager& tools, uint32_t brush, int toolId) {
    performToolAction(new TpChangeBrushAction(brush));
    tools.suspendCurrentTool();
    tools.setCurrentTool(toolId);
}

void enterFreeDrawing(TpSketchToolManager& tools) {
    const bool pane = paneInterfaceOn();
    if (pane && toolServices().leaveFloodFill)
        toolServices().leaveFloodFill();
    tools.closeSnapGuide();
    tools.suspendCurrentTool();
    tools.setCurrentTool(TpToolId::kBrush);
    if (pane && toolServices().highlightToolPaneButton)
        toolServices().highlightToolPaneButton(TpToolId::kBrush, true);
}

// From a brush (or a flood fill, which is a brush of its own) the command
// swaps to the brush used before; from any other tool it only brings the
// brush back.
void swapBrushes(TpSketchToolManager& tools) {
    const ktTool* current = tools.currentTool();
    const int id = current ? current->id() : -1;
    const bool painting =
        id == TpToolId::kBrush || id == TpToolId::kFloodFill || id == TpToolId::kFloodFillAll;
    performToolAction(new TpLastBrushAction(painting));
    tools.setCurrentTool(painting ? tools.brushToolIdForCurrentPreset() : TpToolId::kBrush);
}

bool isToolCommandId(int32_t id) {
    using namespace TpToolCommand;
    switch (id) {
    case kPanZoom:
    case kLasso:
    case kSelect:
    case kTransformLayer:
    case kSwapBrushes:
    case kFloodFill:
    case kFloodFillAll:
    case kLine:
    case kRectangle:
    case kOval:
    case kPolyline:
    case kFreeDrawing:
    case kSteadyStroke:
        return true;
    default:
        return false;
    }
}

// One command at a time: a command started from inside another one's
// actions would act on a half-switched state, so it is dropped.
struct ToolCommandScope {
    ToolCommandScope() { gToolCommandRunning = true; }
    ~ToolCommandScope() { gToolCommandRunning = false; }
    ToolCommandScope(const ToolCommandScope&) = delete;
    ToolCommandScope& operator=(const ToolCommandScope&) = delete;
};

} // namespace

bool applyToolCommand(TpSketchToolManager& tools, int32_t commandId) {
    using namespace TpToolCommand;
    switch (commandId) {
    case kPanZoom:
        switchToTool(tools, TpToolId::kPanZoom);
        return true;
    case kLasso:
        switchToTool(tools, TpToolId::kLasso);
        return true;
    case kSelect:
        switchToTool(tools, TpToolId::kRectangleSelection);
        return true;
    case kTransformLayer:
        switchToTool(tools, TpToolId::kTransformLayer);
        return true;
    case kSwapBrushes:
        swapBrushes(tools);
        return true;
    case kFloodFill:
        enterFloodFill(tools, kFloodFillBrush, TpToolId::kFloodFill);
        return true;
    case kFloodFillAll:
        enterFloodFill(tools, kFloodFillAllBrush, TpToolId::kFloodFillAll);
        return true;
    case kLine:
        enterShapeMode(tools, TpToolId::kLine);
        return true;
    case kRectangle:
        enterShapeMode(tools, TpToolId::kRectangle);
        return true;
    case kOval:
        enterShapeMode(tools, TpToolId::kOval);
        return true;
    case kPolyline:
        enterShapeMode(tools, TpToolId::kPolyline);
        return true;
    case kSteadyStroke:
        enterShapeMode(tools, TpToolId::kSmooth);
        return true;
    case kFreeDrawing:
        enterFreeDrawing(tools);
        return true;
    default:
        return false;
    }
}

bool runToolCommand(TpSketchToolManager& tools, int32_t commandId) {
    if (gToolCommandRunning || !isToolCommandId(commandId))
        return false;
    const ToolCommandScope running;
    tools.commitPendingEdits(true);
    return applyToolCommand(tools, commandId);
}
