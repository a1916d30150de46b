// The road of a pen event from the canvas window to the tools: the
// receivers that see it first, the refusal on text layers, then the tool
// manager's signals.
#include "Application/Actions/TpToolIds.h"
#include "Application/Document/TpSketchViewController.h"

#include "Application/Document/TpCanvasCursor.h"
#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/TpCanvasPrivate.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpTool.h"

namespace {

// Down and drag offer the event to optional hooks from penReceivers() in a fixed order, and a
// lagoon, snap guide, symmetry or shape hook that returns true ends the walk. What is left goes
// out on the tool manager's signals. No phase records who took the press, so drag and up ask the
// hooks again. Busy state silences these signals, yet the flags and the gesture hooks are still
// kept up to date.
constexpr int kFloodFillTool = 6;
constexpr int kFloodFillAllTool = 7;

bool currentLayerIsText() {
    // Without a paint manager or a current stack the answer is false, so the pads stay eligible
    // and nothing is refused.
    PaintManager* manager = canvasPaintManager();
    if (!manager || !manager->getCurrentStack())
        return false;
    return manager->isTextLayer(manager->getCurrentLayerIndex(-2), -2);
}

// While either fill tool is current the brush pad is passed over in down, drag and up; the colour
// pad is still asked.
bool floodFillCurrent(const TpSketchToolManager& tools) {
    return tools.isCurrentTool(kFloodFillTool) || tools.isCurrentTool(kFloodFillAllTool);
}

} // namespace

// Both conditions are needed: with no active drawing tool, events still reach the tools on a text
// layer.
bool TpSketchViewController::drawingToolOnTextLayer() const {
    return toolManager().activeDrawingTool() && currentLayerIsText();
}

// Changes only the cursor; withholding the tool signal is left to the caller.
void TpSketchViewController::refuseOnTextLayer() {
    setCursor(TpCanvasCursor::Refusal);
}

void TpSketchViewController::penDown(const TpPenEvent& event) {
    const TpCanvasHooks& hooks = canvasHooks();
    // Runs before the busy test because penUp resumes gestures whether busy or not.
    if (hooks.suspendGestures)
        hooks.suspendGestures();
    if (!emitsSignals())
        return;
    const TpPenReceivers& r = penReceivers();
    TpSketchToolManager& tools = toolManager();
    // Worked out first because a pad lying over the lagoon has the prior claim to the press.
    const bool onPad = r.padCovers && r.padCovers(event);
    if (!onPad && r.lagoonDown && r.lagoonDown(event))
        return;
    // Picking swallows the press even when no eyeDropperDown hook is set.
    if (r.eyeDropperPicking && r.eyeDropperPicking()) {
        if (r.eyeDropperDown)
            r.eyeDropperDown(event);
        return;
    }
    // The request is not cleared here but in penUp, so the press that opens the menu never reaches
    // the tools.
    if (markingMenuRequested_) {
        if (r.openMarkingMenu)
            r.openMarkingMenu(markingMenuNumber_, event);
        return;
    }
    if (r.snapGuideDown && r.snapGuideDown(event))
        return;
    if (r.symmetryDown && r.symmetryDown(event))
        return;
    // The pads see no press on a text layer, nor while the brush resize
    // tool is lent.
    bool padTook = false;
    // padTook only keeps the press from the shape tool; the tool signal below does not depend on
    // it.
    if (!currentLayerIsText() && !tools.isTemporaryTool(TpToolId::kBrushResize)) {
        if (!floodFillCurrent(tools) && r.brushPadDown)
            padTook = r.brushPadDown(event);
        if (!padTook && r.colorPadDown)
            padTook = r.colorPadDown(event);
    }
    if (!padTook && r.shapeToolDown && r.shapeToolDown(event))
        return;
    // Tested this late so that the lagoon, eyedropper, marking menu, guides and shape tool still
    // work on a text layer.
    if (drawingToolOnTextLayer()) {
        refuseOnTextLayer();
        return;
    }
    tools.penDown.emit(event);
}

void TpSketchViewController::penDrag(const TpPenEvent& event) {
    if (!emitsSignals())
        return;
    const TpPenReceivers& r = penReceivers();
    TpSketchToolManager& tools = toolManager();
    if (r.lagoonDrag && r.lagoonDrag(event))
        return;
    if (r.eyeDropperPicking && r.eyeDropperPicking()) {
        if (r.eyeDropperDrag)
            r.eyeDropperDrag(event);
        return;
    }
    if (r.snapGuideDrag && r.snapGuideDrag(event))
        return;
    if (r.symmetryDrag && r.symmetryDrag(event))
        return;
    bool padTook = false;
    if (!currentLayerIsText() && !tools.isTemporaryTool(TpToolId::kBrushResize)) {
        if (!floodFillCurrent(tools) && r.brushPadDrag)
            padTook = r.brushPadDrag(event);
        if (!padTook && r.colorPadDrag)
            padTook = r.colorPadDrag(event);
    }
    if (!padTook && r.shapeToolDrag && r.shapeToolDrag(event))
        return;
    if (drawingToolOnTextLayer()) {
        refuseOnTextLayer();
        return;
    }
    tools.penDrag.emit(event);
}

void TpSketchViewController::penMove(const TpPenEvent& event) {
    if (!emitsSignals())
        return;
    // Emitted before the lagoon is asked, so listeners hear of hovers that the lagoon then takes.
    penMoved.emit();
    const TpPenReceivers& r = penReceivers();
    // Where a pad lies over the lagoon the press is the pad's (penDown):
    // the lagoon beneath shows no button rolled over there, nor its tip,
    // and the pad sees the hover.
    if (r.padCovers && r.padCovers(event)) {
        if (r.lagoonLeft)
            r.lagoonLeft();
    } else if (r.lagoonHover && r.lagoonHover(event)) {
        return;
    }
    if (r.polylineHover)
        r.polylineHover(event);
    if (drawingToolOnTextLayer()) {
        refuseOnTextLayer();
        return;
    }
    toolManager().penMove.emit(event);
}

void TpSketchViewController::penUp(const TpPenEvent& event) {
    // Cleared ahead of the busy test, so a request cannot outlive the pen up even while busy.
    markingMenuRequested_ = false;
    if (emitsSignals()) {
        const TpPenReceivers& r = penReceivers();
        TpSketchToolManager& tools = toolManager();
        // Asked first, but a true result only withholds the tools' penUp; the pads are still told
        // of the release.
        const bool lagoonTook = r.lagoonUp && r.lagoonUp(event);
        if (!floodFillCurrent(tools) && r.brushPadUp)
            r.brushPadUp(event);
        if (r.colorPadUp)
            r.colorPadUp(event);
        if (drawingToolOnTextLayer())
            refuseOnTextLayer();
        else if (!lagoonTook)
            tools.penUp.emit(event);
        if (ktTool* tool = tools.currentTool())
            tool->updateCursor(event.pixelX(), event.pixelY());
    }
    // Outside the busy test: if the view turned busy between down and up, gestures suspended in
    // penDown would otherwise stay suspended.
    if (canvasHooks().resumeGestures)
        canvasHooks().resumeGestures();
}

// Uses the stored number without needing a pending request; before any request that is menu 0.
void TpSketchViewController::rightButtonDown(const TpPenEvent& event) {
    if (emitsSignals() && penReceivers().openMarkingMenu)
        penReceivers().openMarkingMenu(markingMenuNumber_, event);
}

void TpSketchViewController::pointerLeft() {
    if (!emitsSignals())
        return;
    // A lagoon button the pointer left by leaving the window rolls back and
    // takes its tip away, as when it moves off onto the canvas.
    if (penReceivers().lagoonLeft)
        penReceivers().lagoonLeft();
    toolManager().pointerLeft.emit();
}

void TpSketchViewController::pointerRested() {
    if (emitsSignals())
        toolManager().pointerRested.emit();
}

void TpSketchViewController::setPenFlipped(bool flipped) {
    // Stored even while busy, so isPenFlipped() stays right although no signal goes out.
    penFlipped_ = flipped;
    if (!emitsSignals())
        return;
    if (flipped)
        toolManager().penFlipped.emit();
    else
        toolManager().penUnflipped.emit();
}

void TpSketchViewController::discardPendingInput() {
    if (canvasHooks().discardPendingInput)
        canvasHooks().discardPendingInput();
}

void TpSketchViewController::discardQueuedPenMessages() {
    if (canvasHooks().discardQueuedPenMessages)
        canvasHooks().discardQueuedPenMessages();
}

// Does nothing here; a derived class overrides it.
void TpSketchViewController::refreshPenDevices() {}

void TpSketchViewController::requestMarkingMenu(int32_t number) {
    // Clamped to 0..6: -3 becomes 0 and 9 becomes 6.
    markingMenuNumber_ = number < 0 ? 0 : (number > 6 ? 6 : number);
    markingMenuRequested_ = true;
}
