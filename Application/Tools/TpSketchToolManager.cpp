/*
 * Builds the tools from registered makers and carries out the requests that span several of them:
 * switching tools, committing pending edits, suspending drawing tools and closing guides. Makers
 * must be registered before the first `instance` call, because the constructor reads the table
 * once. The manager knows the tools by id and reaches what is particular to one kind through
 * `toolServices`, whose function pointers may be unset; `toolAnswers` turns an unset entry or a
 * missing tool into a no. Tools are looked up again after calls that may switch others.
 */
#include "Application/Tools/TpSketchToolManager.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpEnterProxyCommand.h"
#include "Application/Actions/TpToolIds.h"
#include "Application/Tools/TpTool.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"

#include <map>
#include <memory>
#include <vector>

namespace {

// The order the tools are built in: a tool's constructor finds the same
// tools made before it on every start (the marking-menu tool comes after
// the tools its commands switch to).
constexpr int kBuildingOrder[] = {
    TpToolId::kBrush,       TpToolId::kRectangleSelection,
    TpToolId::kEyeDropper,  TpToolId::kPanZoom,
    TpToolId::kScroll,      TpToolId::kTransformLayer,
    TpToolId::kWarp,        TpToolId::kMarkingMenu,
    TpToolId::kLasso,       TpToolId::kBrushResize,
    TpToolId::kFloodFill,   TpToolId::kFloodFillAll,
    TpToolId::kRuler,       TpToolId::kEllipse,
    TpToolId::kFrenchCurve, TpToolId::kSymmetry,
    TpToolId::kCrop,        TpToolId::kLine,
    TpToolId::kRectangle,   TpToolId::kOval,
    TpToolId::kPolyline,    TpToolId::kSmooth,
};

std::map<int, TpSketchToolManager::ToolFactory>& toolFactories() {
    // A local static is built on first use, so makers can be registered before any manager exists.
    static std::map<int, TpSketchToolManager::ToolFactory> factories;
    return factories;
}

bool gToolManagerExists = false;

TpTool* appToolOf(ktTool* tool) {
    // Null in gives null out, and so does a tool that is not a `TpTool`; callers need only one
    // check.
    return dynamic_cast<TpTool*>(tool);
}

// Asks a question of the services about a tool; an unset entry or a tool
// that is not registered answers no.
bool toolAnswers(bool (*question)(ktTool*), ktTool* tool) {
    return question && tool && question(tool);
}

} // namespace

void TpSketchToolManager::setToolFactory(int id, ToolFactory make) {
    // A second maker for an id replaces the first, and a null one removes the entry. Tools already
    // built are not affected.
    if (make)
        toolFactories()[id] = make;
    else
        toolFactories().erase(id);
}

TpSketchToolManager::ToolFactory TpSketchToolManager::toolFactory(int id) {
    auto it = toolFactories().find(id);
    return it == toolFactories().end() ? nullptr : it->second;
}

void TpSketchToolManager::clearToolFactories() {
    toolFactories().clear();
}

TpSketchToolManager& TpSketchToolManager::instance() {
    // Set before the manager is built, so `exists` already answers true while the tools are
    // constructed. Code running then must use the manager it was handed, since entering `instance`
    // again during the static's initialisation is undefined.
    gToolManagerExists = true;
    static std::unique_ptr<TpSketchToolManager> manager(new TpSketchToolManager);
    return *manager;
}

bool TpSketchToolManager::exists() {
    return gToolManagerExists;
}

TpSketchToolManager::TpSketchToolManager() {
    for (int id : kBuildingOrder) {
        // An id without a maker is skipped, which is why lookups elsewhere allow for a null tool.
        if (ToolFactory make = toolFactory(id))
            registerTool(make(this));
    }
    // Activated by hand because it never becomes the current tool, so no tool switch would connect
    // it.
    if (ktTool* scroll = findTool(TpToolId::kScroll))
        (void)scroll->activate();
    setCurrentTool(TpToolId::kBrush);
}

TpSketchToolManager::~TpSketchToolManager() {
    // The tools' connections go with the tools, before the signals.
    deleteAllTools();
}

// ---------------------------------------------------------------------------
// Tool switches

int TpSketchToolManager::brushToolIdForCurrentPreset() const {
    const TpToolServices& services = toolServices();
    // Without the service no preset can be told apart, and the plain brush is the answer, as it is
    // for a preset that matches neither fill name.
    if (!services.isCurrentPresetPseudoBrush)
        return TpToolId::kBrush;
    if (services.isCurrentPresetPseudoBrush("floodFill"))
        return TpToolId::kFloodFill;
    if (services.isCurrentPresetPseudoBrush("floodFillAll"))
        return TpToolId::kFloodFillAll;
    return TpToolId::kBrush;
}

void TpSketchToolManager::selectBrushTool() {
    setCurrentTool(brushToolIdForCurrentPreset());
}

void TpSketchToolManager::selectBrushForNewLayer() {
    // Adding a text layer makes the layer transform tool current to place
    // the text; left current over a new layer it would only move an empty
    // layer, and the pen would seem to paint nothing.
    if (isCurrentTool(TpToolId::kTransformLayer) && !isTemporaryTool(TpToolId::kTransformLayer))
        selectBrushTool();
}

void TpSketchToolManager::bringBack(int id) {
    const TpActionHooks& hooks = actionHooks();
    // The first call's answer is passed back after the switch, so a hold that was already reported
    // stays in force instead of being lifted here.
    const bool held = hooks.holdDisplay ? hooks.holdDisplay(true) : false;
    setCurrentTool(id);
    if (hooks.holdDisplay)
        (void)hooks.holdDisplay(held);
}

// Brings back the first tool that still holds an edit, asking the selection tools, then the crop,
// then the layer transform. True means that a tool was made current; false leaves the current one
// alone.
bool TpSketchToolManager::resumeAfterUndo() {
    const TpToolServices& services = toolServices();
    for (int id : {TpToolId::kRectangleSelection, TpToolId::kLasso}) {
        if (!toolAnswers(services.isTransformingSelection, findTool(id)))
            continue;
        bringBack(id);
        // The switch may already have put the layer into its proxy. Only if it has not is the
        // proxy entered here, and the transform is then applied again to it.
        if (!thePaintManager().isInProxy(PaintManager::kCurrent)) {
            setCurrentLayerProxy(true);
            if (ktTool* tool = findTool(id); tool && services.reapplySelectionTransform)
                services.reapplySelectionTransform(tool);
        }
        return true;
    }
    if (toolAnswers(services.holdsFinishedCrop, findTool(TpToolId::kCrop))) {
        bringBack(TpToolId::kCrop);
        if (actionHooks().redrawView)
            actionHooks().redrawView();
        return true;
    }
    if (toolAnswers(services.hasPendingTransform, findTool(TpToolId::kTransformLayer))) {
        setCurrentTool(TpToolId::kTransformLayer);
        // The switch came without a pointer movement, so the tool is sent one to learn where the
        // pointer is.
        refreshHover();
        return true;
    }
    return false;
}

void TpSketchToolManager::refreshHover() {
    const TpToolServices& services = toolServices();
    float x = 0.0f, y = 0.0f, scale = 1.0f;
    // Without a known pointer position nothing is sent, rather than a hover at (0, 0).
    if (!services.pointerPosition || !services.pointerPosition(x, y, scale))
        return;
    const TpPenEvent event(x, y, 0.0f, 0u, TpPenEvent::Mouse, scale);
    // Adding one half before the cast rounds to the nearest pixel for positions from zero up: 12.6
    // becomes 13 and 12.4 becomes 12. The event then goes out on one signal only, so listeners to
    // `penMove` do not hear of a pointer inside this area.
    const bool overLagoon = services.lagoonContains &&
                            services.lagoonContains(static_cast<int32_t>(event.pixelX() + 0.5f),
                                                    static_cast<int32_t>(event.pixelY() + 0.5f));
    if (overLagoon)
        penMoveOverOverlay.emit(event);
    else
        penMove.emit(event);
}

// ---------------------------------------------------------------------------
// Pending edits: each step looks its tool up afresh, since the step before
// may have called into tools that switched or restarted others.

void TpSketchToolManager::commitPendingEdits(bool refresh) {
    const TpToolServices& services = toolServices();
    // The tool is asked and then fetched again for the commit. `refresh` goes only to these
    // selection and crop commits, not to the restarts below.
    auto commitIf = [&](int id, bool (*pending)(ktTool*)) {
        if (toolAnswers(pending, findTool(id)) && services.commitSelection)
            if (ktTool* tool = findTool(id))
                services.commitSelection(tool, refresh);
    };
    // The two selection tools are asked different questions: the rectangle commits whenever it
    // holds a selection, the lasso only while it is transforming one.
    commitIf(TpToolId::kRectangleSelection, services.holdsSelection);
    commitIf(TpToolId::kLasso, services.isTransformingSelection);
    commitIf(TpToolId::kCrop, services.holdsFinishedCrop);
    // The transform and the polyline commit by a restart: their
    // deactivation applies what they hold.
    auto restartIf = [&](int id, bool (*pending)(ktTool*)) {
        if (!toolAnswers(pending, findTool(id)))
            return;
        // Activation looks the tool up again instead of reusing this pointer, as the deactivation
        // may have changed the registered tools.
        if (ktTool* tool = findTool(id))
            (void)tool->deactivate();
        if (ktTool* tool = findTool(id))
            (void)tool->activate();
    };
    // A layer transform that waits while another tool is current applies
    // its state by an activation and leaves again: restarted, it would stay
    // connected beside the current tool and follow its strokes.
    if (toolAnswers(services.hasPendingTransform, findTool(TpToolId::kTransformLayer)) &&
        !isCurrentTool(TpToolId::kTransformLayer)) {
        if (ktTool* tool = findTool(TpToolId::kTransformLayer))
            (void)tool->activate();
        if (ktTool* tool = findTool(TpToolId::kTransformLayer))
            (void)tool->deactivate();
    } else {
        // Also reached when no transform is pending; `restartIf` asks again and then does nothing.
        restartIf(TpToolId::kTransformLayer, services.hasPendingTransform);
    }
    restartIf(TpToolId::kPolyline, services.polylineHoldsPoints);
    // The warp is applied through its service, without a deactivation, so the tool stays as active
    // as it was.
    if (toolAnswers(services.hasPendingWarp, findTool(TpToolId::kWarp)) &&
        services.applyPendingWarp)
        if (ktTool* tool = findTool(TpToolId::kWarp))
            services.applyPendingWarp(tool);
}

void TpSketchToolManager::commitCropAndPolyline() {
    const TpToolServices& services = toolServices();
    // Asks for a crop rectangle, where `commitPendingEdits` asks for a finished crop. Both the
    // question and the action must be set for anything to happen.
    if (toolAnswers(services.holdsCropRectangle, findTool(TpToolId::kCrop)) && services.applyCrop)
        if (ktTool* tool = findTool(TpToolId::kCrop))
            services.applyCrop(tool);
    // The polyline is finished through its service and not restarted, as its deactivation would
    // not paint the vertices.
    if (toolAnswers(services.polylineHoldsPoints, findTool(TpToolId::kPolyline)) &&
        services.finishPolyline)
        if (ktTool* tool = findTool(TpToolId::kPolyline))
            services.finishPolyline(tool);
}

// ---------------------------------------------------------------------------
// Drawing tools

void TpSketchToolManager::suspendCurrentTool() {
    // The ids are copied first so that the loop below does not walk the tool table while a
    // deactivation may change it.
    std::vector<int> ids;
    for (const auto& entry : tools())
        ids.push_back(entry.first);
    int last = -1;
    for (int id : ids) {
        TpTool* tool = appToolOf(findTool(id));
        if (tool && tool->isDrawingTool() && tool->isActive()) {
            (void)tool->deactivate();
            // If several drawing tools were active, all are deactivated but only the last one in
            // table order is remembered.
            last = id;
        }
    }
    // Written on every call: one that finds no active drawing tool stores -1 and forgets the tool
    // remembered earlier.
    suspendedToolId_ = last;
}

void TpSketchToolManager::restoreSuspendedTool() {
    // The suspended tool works beside the brush, so it comes back only when the brush is current.
    if (!currentTool() || currentTool()->id() != TpToolId::kBrush)
        return;
    TpTool* tool = appToolOf(findTool(suspendedToolId_));
    // The remembered id is not cleared, and the check for an active tool keeps a repeated call
    // from activating it twice.
    if (tool && tool->isDrawingTool() && !tool->isActive())
        (void)tool->activate();
}

TpTool* TpSketchToolManager::activeDrawingTool() const {
    for (const auto& entry : tools()) {
        TpTool* tool = appToolOf(entry.second);
        // The first match in table order wins if several drawing tools are active.
        if (tool && tool->isDrawingTool() && tool->isActive())
            return tool;
    }
    return nullptr;
}

TpTool* TpSketchToolManager::busyDrawingTool() const {
    for (const auto& entry : tools()) {
        TpTool* tool = appToolOf(entry.second);
        // Busy is narrower than active: the rectangle tool, for one, is active while selected but
        // busy only from an accepted press to its release.
        if (tool && tool->isDrawingTool() && tool->isBusy())
            return tool;
    }
    return nullptr;
}

bool TpSketchToolManager::isFloodFillCurrent() const {
    const ktTool* tool = currentTool();
    return tool && (tool->id() == TpToolId::kFloodFill || tool->id() == TpToolId::kFloodFillAll);
}

// ---------------------------------------------------------------------------
// Guides

void TpSketchToolManager::closeGuides() {
    ktTool* symmetry = findTool(TpToolId::kSymmetry);
    if (symmetry && symmetry->isActive()) {
        // The mirror flags are cleared before the deactivation, so whatever it calls already sees
        // mirroring off. With an inactive symmetry tool they are left as they are.
        symmetryMirrorX = false;
        symmetryMirrorY = false;
        (void)symmetry->deactivate();
    }
    closeSnapGuide();
}

void TpSketchToolManager::closeSnapGuide() {
    const TpToolServices& services = toolServices();
    // The service names the snap guide that is active, so this code need not know the ruler,
    // ellipse and other guides one by one.
    if (ktTool* guide = services.activeSnapTool ? services.activeSnapTool() : nullptr)
        (void)guide->deactivate();
}

// ---------------------------------------------------------------------------
// The current selection tool

bool TpSketchToolManager::finishSelection() {
    // False also when there is no current tool or the service is not set.
    return toolAnswers(toolServices().finishSelection, currentTool());
}

void TpSketchToolManager::restoreSelection() {
    const TpToolServices& services = toolServices();
    if (currentTool() && services.restoreSelection)
        services.restoreSelection(currentTool());
}

void TpSketchToolManager::dropSelectionState() {
    const TpToolServices& services = toolServices();
    if (currentTool() && services.dropSelectionState)
        services.dropSelectionState(currentTool());
}

bool TpSketchToolManager::isSelectionIdle() const {
    // The negation turns every missing answer into idle: no current tool, or no service to ask,
    // gives true.
    return !toolAnswers(toolServices().isTransformingSelection, currentTool());
}

// ---------------------------------------------------------------------------
// At exit

void TpSketchToolManager::resetCurrentTool() {
    // Only the deactivation runs, so the tool lets go of its connections and pending work; no
    // other tool is made current in its place.
    if (ktTool* tool = currentTool())
        tool->deactivate();
}

TpTool* TpSketchToolManager::currentAppTool() const {
    // A temporarily lent tool goes before the current one. The result is null if neither is set or
    // the chosen one is not a `TpTool`.
    ktTool* tool = temporaryTool() ? temporaryTool() : currentTool();
    return appToolOf(tool);
}
