/*
 * Links the selection tools to the actions, the tool manager, the menu commands and the canvas
 * view through tables of functions. The makers are stored under tool ids, and the table entries
 * capture nothing: they look a tool up, or cast the one handed to them, at the time of the call,
 * so no tool has to exist at registration. A failed cast gives null, which the entries answer with
 * false, null or by doing nothing. The menu and floating-paste entries go through the tool
 * manager's current tool instead, and some of them change it first.
 */
#include "Application/Selection/TpSelectionTools.h"

#include "Application/Selection/TpLassoSelect.h"
#include "Application/Selection/TpRectCrop.h"
#include "Application/Selection/TpRectSelect.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpToolIds.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchMenuCommands.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <vector>

namespace {

TpTool* makeRectSelect(TpSketchToolManager* manager) {
    return new TpRectSelect(manager);
}
TpTool* makeLassoSelect(TpSketchToolManager* manager) {
    return new TpLassoSelect(manager);
}
TpTool* makeRectCrop(TpSketchToolManager* manager) {
    return new TpRectCrop(manager);
}

// Gives null both for a null pointer and for a tool of another kind, so one test of the result
// covers the two cases.
TpSelect* asSelection(ktTool* tool) {
    return dynamic_cast<TpSelect*>(tool);
}

// The tool the menu's paste and select all act through: the lasso when it
// is current, else the rectangle tool, made current.
TpSelect* menuSelectionTool() {
    // The crop tool matches neither id, so a menu paste made while cropping switches to the
    // rectangle tool.
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    if (!tools.isCurrentTool(TpToolId::kLasso) &&
        !tools.isCurrentTool(TpToolId::kRectangleSelection))
        tools.setCurrentTool(TpToolId::kRectangleSelection);
    // Read again after the switch and cast, so callers still have to test for null.
    return asSelection(tools.currentTool());
}

// The outline the canvas view draws: the current tool's, when it is a
// selection tool with an outline.
bool currentSelectionOutline(std::vector<float>& points) {
    // Asked before instance(), so a view drawn without a tool manager simply gets no outline.
    if (!TpSketchToolManager::exists())
        return false;
    TpSelect* tool = asSelection(TpSketchToolManager::instance().currentTool());
    if (!tool || tool->state() == TpSelect::None)
        return false;
    return tool->getOutlineInView(points);
}

} // namespace

TpSelect* findSelectionTool(int toolId) {
    if (!TpSketchToolManager::exists())
        return nullptr;
    return asSelection(TpSketchToolManager::instance().findTool(toolId));
}

void registerSelectionTools() {
    TpSketchToolManager::setToolFactory(TpRectSelect::kId, &makeRectSelect);
    TpSketchToolManager::setToolFactory(TpLassoSelect::kId, &makeLassoSelect);
    TpSketchToolManager::setToolFactory(TpRectCrop::kId, &makeRectCrop);

    // The references lead to shared tables, so the assignments below take effect for their users
    // at once.
    TpActionHooks& hooks = actionHooks();
    hooks.selectionTool = [](int32_t toolId) -> TpSelectionTool* {
        return findSelectionTool(toolId);
    };
    // Add Image pastes its picture as a floating selection.
    hooks.pasteFloatingImage = [](ilImage* image) {
        // The image is tested first: a null one must not switch the current tool.
        TpSelect* tool = image ? menuSelectionTool() : nullptr;
        if (!tool)
            return false;
        // Success is read from the tool's state after the paste: the result is true when a
        // floating selection came of it.
        tool->paste(image);
        return tool->isFloating();
    };

    TpToolServices& services = toolServices();
    services.holdsSelection = [](ktTool* tool) {
        TpSelect* select = asSelection(tool);
        // The id test narrows this to the rectangle tool; a lasso holding a selection answers
        // false here.
        return select && select->id() == TpToolId::kRectangleSelection && select->hasSelection();
    };
    services.isTransformingSelection = [](ktTool* tool) {
        TpSelect* select = asSelection(tool);
        return select && select->id() != TpToolId::kCrop && select->isFloating();
    };
    services.holdsFinishedCrop = [](ktTool* tool) {
        auto* crop = dynamic_cast<TpRectCrop*>(tool);
        // A finished crop must be a plain selection as well; holdsCropRectangle leaves that test
        // out and so answers true in more states.
        return crop && crop->isPlainSelection() && crop->hasCropSelection();
    };
    services.holdsCropRectangle = [](ktTool* tool) {
        auto* crop = dynamic_cast<TpRectCrop*>(tool);
        return crop && crop->hasCropSelection();
    };
    services.commitSelection = [](ktTool* tool, bool refresh) {
        TpSelect* select = asSelection(tool);
        if (!select)
            return;
        // The commit is requested before the redraw, so that the stack is redrawn after the
        // request. The wait cursor lives only in the block of the redraw.
        select->requestCommit();
        if (refresh) {
            ktWaitCursor wait;
            thePaintManager().redrawCurrentStack();
        }
    };
    services.applyCrop = [](ktTool* tool) {
        if (auto* crop = dynamic_cast<TpRectCrop*>(tool))
            crop->cropNow();
    };
    services.placeCropDecorations = [](ktTool* tool) {
        if (auto* crop = dynamic_cast<TpRectCrop*>(tool))
            crop->updateOverlayPosition();
    };
    services.reapplySelectionTransform = [](ktTool* tool) {
        if (TpSelect* select = asSelection(tool))
            select->previewCurrentTransform();
    };
    services.isSelectionDragging = [](ktTool* tool) {
        TpSelect* select = asSelection(tool);
        return select && select->isBusy();
    };
    services.finishSelection = [](ktTool* tool) {
        TpSelect* select = asSelection(tool);
        // The result tells the caller whether there was a selection to finish; without one nothing
        // is requested.
        if (!select || !select->hasSelection())
            return false;
        select->requestCommit();
        return true;
    };
    services.restoreSelection = [](ktTool* tool) {
        if (TpSelect* select = asSelection(tool))
            select->restoreSaved();
    };
    services.dropSelectionState = [](ktTool* tool) {
        if (TpSelect* select = asSelection(tool))
            select->forgetRestore();
    };

    TpMenuCommandHooks& menu = TpSketchMenuCommands::hooks();
    menu.selectAll = [] {
        if (TpSelect* tool = menuSelectionTool())
            tool->requestSelectAll();
    };
    menu.requestPaste = [] {
        if (TpSelect* tool = menuSelectionTool())
            tool->requestPaste();
    };
    menu.cropToSelection = [] {
        TpSketchToolManager& tools = TpSketchToolManager::instance();
        TpSelect* tool = asSelection(tools.currentTool());
        // The crop tool is left out, as in hasSelectionToCrop. The outline state is not tested
        // here; that query is where an empty selection is ruled out.
        if (tool && tool->id() != TpToolId::kCrop)
            tool->requestCrop();
    };
    menu.hasSelectionToCrop = [] {
        if (!TpSketchToolManager::exists())
            return false;
        const TpSelect* tool = asSelection(TpSketchToolManager::instance().currentTool());
        return tool && tool->id() != TpToolId::kCrop && tool->state() != TpSelect::None;
    };

    TpLayerStackView::setSelectionOutlineSource(&currentSelectionOutline);
}
