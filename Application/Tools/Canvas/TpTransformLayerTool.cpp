/*
 * Moves, turns and scales the current layer as one edit built from separately undoable steps, and
 * resamples a pixel layer at the end of the edit rather than at each step. Pen input runs from the
 * tool manager through the compressor into the recorded action; beginGesture, penDown, penDrag,
 * penUp and endGesture carry that action out. The committed matrix and translation describe the
 * recorded steps, the gesture values the step under way, and preview shows both together. Turning
 * or scaling needs the layer in its proxy, while a plain move does not. Text layers skip the
 * matrices and redraw from a changed text object.
 */
#include "Application/Actions/TpToolIds.h"
#include "Application/Tools/Canvas/TpTransformLayerTool.h"

#include "Application/Tools/Canvas/TpCanvasLabel.h"
#include "Application/Tools/Canvas/TpSlowPreview.h"
#include "Application/Tools/Canvas/TpTransformPuck.h"
#include "Application/Tools/Canvas/TpTurnAngle.h"

#include "Application/Actions/TpBlockRedrawCommand.h"
#include "Application/Actions/TpEnterProxyCommand.h"
#include "Application/Actions/TpTransformLayerAction.h"
#include "Application/Actions/TpTransformLayerCommand.h"
#include "Application/Actions/TpTransformTextCommand.h"
#include "Application/Actions/TpUndoBridge.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Document/TpCanvasCursor.h"
#include "Application/Document/TpLSVBase.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Shell/EventCompressHelper.h"
#include "Application/Shell/TpDrawImageText.h"
#include "Application/Shell/Win32/TpWin32DrawImage.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/Base/OS/ktOSStopwatch.h"
#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Layers/LayerTextObj.h"
#include "Components/PaintCore/Layers/LayerTransform.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// Raised by an undone commit while another tool is current; taken by the
// next release of a redraw block.
bool gSkipNextRedrawRefresh = false;

// Passed where a layer position is expected, to mean whichever layer is current.
constexpr int32_t kCurrentLayer = -2;
// The largest side of a scaled layer, and the total scale's range.
constexpr float kLargestSide = 6000.0f;
constexpr float kSmallestScale = 0.1f;
constexpr float kLargestScale = 4.0f;
constexpr double kDegreesPerRadian = 57.29577951308232;

PaintManager& transformPaint() {
    return thePaintManager();
}

// The position is absolute, not a distance: callers add the edit's translation to a known starting
// offset themselves, so calling this twice with the same values leaves the layer in the same
// place.
void moveCurrentLayerTo(float x, float y, bool redraw) {
    LayerTransform move;
    move.transform.reset();
    move.x = x;
    move.y = y;
    move.position = kCurrentLayer;
    move.redraw = redraw;
    transformPaint().moveLayer(move, PaintManager::kCurrent);
}

// The canvas is repainted from the stack: its bounds go to the stack's
// dirty region, which is in the stack's own coordinates. The canvas box in
// view pixels would be wrong wherever the canvas does not sit at the
// view's corner at zoom 1, and the part of the canvas it missed would keep
// showing the layer as it was.
void redrawCanvasOfCurrentStack() {
    PaintManager& paint = transformPaint();
    // Has to come before the redraw, which works from the dirty region filled here.
    paint.addCanvasToDirtyRegion(PaintManager::kCurrent);
    paint.redrawCurrentStack();
}

} // namespace

TpTransformLayerTool::TpTransformLayerTool(ktToolManager* toolManager) : TpTool(toolManager) {
    setTemporaryKey(3);
}

TpTransformLayerTool::~TpTransformLayerTool() {
    delete action_;
    action_ = nullptr;
    // The marker is also an overlay of the canvas view, so dropping the member alone would not
    // take it off the canvas.
    if (centreMarker_)
        showCentreMarker(false);
}

// Playback ignores the flag, because it is set by where the live pen hovers and says nothing about
// the gesture being replayed.
bool TpTransformLayerTool::isPuckSuppressed() const {
    return !ktActionManager::instance().isPlaying() && suppressed_;
}

// Activation ------------------------------------------------------------------------

bool TpTransformLayerTool::activate() {
    TpSketchToolManager* tools = getSketchToolManager();
    if (!tools)
        return false;
    // Guards against connecting twice when the tool is activated again without a deactivation
    // between; doubled connections would record each pen event twice.
    if (!isConnected()) {
        connections_[0] =
            connectCallback(tools->penDown, this, &TpTransformLayerTool::onManagerPenDown);
        connections_[1] =
            connectCallback(tools->penDrag, this, &TpTransformLayerTool::onManagerPenDrag);
        connections_[2] =
            connectCallback(tools->penMove, this, &TpTransformLayerTool::onManagerPenMove);
        connections_[3] = connectCallback(tools->penMoveOverOverlay, this,
                                          &TpTransformLayerTool::onManagerPenMoveOverOverlay);
        connections_[4] =
            connectCallback(tools->penUp, this, &TpTransformLayerTool::onManagerPenUp);
        setConnected(true);
    }
    // Each activation records into a fresh action. It has to exist before the compressor's
    // handlers can deliver anything, since they skip recording while action_ is null.
    delete action_;
    action_ = new TpTransformLayerAction(true);
    compressor_.start(this, connections, &TpTransformLayerTool::onPenDown,
                      &TpTransformLayerTool::onPenDrag, &TpTransformLayerTool::onPenUp);
    action_->recordBegin(0.0f, 0.0f);
    showModeImage(ktString::IString(u"modeIndicator_layer_transform.png"));
    updateToolUI(true);
    return true;
}

bool TpTransformLayerTool::deactivate() {
    for (ktRTB::Connection*& connection : connections_)
        disconnectCallback(connection);
    setConnected(false);
    compressor_.stop();
    // The member is cleared before the close, so that code running inside it finds no open action
    // here. isActive() tells the close whether the pen was still down, and must therefore be read
    // before setInactive() below.
    if (TpTransformLayerAction* action = action_) {
        action_ = nullptr;
        TpPersistentLayerStackAction::close(action, isActive());
    }
    setInactive();
    startText_.reset();
    previewText_.reset();
    updateToolUI(false);
    return true;
}

// Pen callbacks: everything is recorded ------------------------------------------------

void TpTransformLayerTool::onManagerPenDown(const TpPenEvent& event) {
    // Just the pen-down is held back over an overlay. Drags and ups pass regardless, so a gesture
    // that began on the canvas still gets its end when the pen finishes over an overlay.
    if (!suppressed_)
        compressor_.penDown(event);
}

void TpTransformLayerTool::onManagerPenDrag(const TpPenEvent& event) {
    compressor_.penDrag(event);
}

void TpTransformLayerTool::onManagerPenUp(const TpPenEvent& event) {
    compressor_.penUp(event);
}

// Hovering bypasses the compressor and is recorded as a drag. penDrag tells the two apart by
// whether the tool is active, and an inactive tool just moves its puck. This move also lifts the
// suppression that a move over an overlay had set.
void TpTransformLayerTool::onManagerPenMove(const TpPenEvent& event) {
    suppressed_ = false;
    recordDrag(event.pixelX(), event.pixelY());
    refreshCursor();
}

void TpTransformLayerTool::onManagerPenMoveOverOverlay(const TpPenEvent& event) {
    suppressed_ = true;
    recordDrag(event.pixelX(), event.pixelY());
    refreshCursor();
}

void TpTransformLayerTool::recordDrag(float x, float y) {
    if (action_)
        action_->recordDrag(x, y);
}

void TpTransformLayerTool::onPenDown(const TpPenEvent& event) {
    if (suppressed_ || !puck_)
        return;
    // The close button is handled before anything is recorded, so a replay contains no press on
    // it. Leaving can deactivate the tool within this call, hence the immediate return without
    // touching the action.
    if (puck_->region() == -1) {
        leaveThroughClose();
        return;
    }
    if (action_)
        action_->recordDown(event.pixelX(), event.pixelY());
    refreshCursor();
}

void TpTransformLayerTool::onPenDrag(const TpPenEvent& event) {
    if (TpSketchViewController* controller = TpSketchViewController::current())
        controller->discardPendingInput();
    recordDrag(event.pixelX(), event.pixelY());
    refreshCursor();
}

void TpTransformLayerTool::onPenUp(const TpPenEvent& event) {
    if (action_)
        action_->recordUp(event.pixelX(), event.pixelY());
    refreshCursor();
}

// Tries three exits in order: ending a temporary use, going back to the previous tool, and
// choosing a painting tool. Without a tool manager nothing happens and the tool stays current.
void TpTransformLayerTool::leaveThroughClose() {
    ktToolManager* tools = manager();
    if (!tools)
        return;
    if (tools->isTemporaryTool(kId)) {
        tools->endTemporaryTool();
        return;
    }
    // Going back to the pan/zoom tool would leave the layer for the view:
    // the brush (or the fill it stands for) takes over instead.
    if (ktTool* previous = tools->previousTool();
        previous && previous->id() != TpToolId::kPanZoom) {
        tools->switchToPreviousTool();
        return;
    }
    TpSketchToolManager* sketch = getSketchToolManager();
    tools->setCurrentTool(sketch && sketch->isFloodFillCurrent() ? TpToolId::kFloodFill
                                                                 : TpSketchToolManager::kBrushTool);
}

// The action's execution ---------------------------------------------------------------

void TpTransformLayerTool::beginGesture(TpPuckOffsets* offsets) {
    if (!puck_)
        puck_ = std::make_unique<TpTransformPuck>();
    if (ktActionManager::instance().isPlaying()) {
        puck_->setCloseEnabled(false);
        if (offsets)
            puck_->setOffset(offsets->x, offsets->y);
    } else {
        puck_->setCloseEnabled(!isTemporary());
        // The recording keeps where the puck sat, for its replay.
        if (offsets) {
            offsets->x = puck_->offsetX();
            offsets->y = puck_->offsetY();
        }
    }
    suppressed_ = false;
    // The gesture and base values are neutral from here on; when a restore is pending, applyMatrix
    // sets the base values again from the restored matrix.
    rotation_ = baseRotation_ = 0.0f;
    scaleX_ = scaleY_ = baseScaleX_ = baseScaleY_ = 1.0f;
    moveX_ = moveY_ = 0.0f;
    lastX_ = lastY_ = 0.0f;
    inProxy_ = false;
    previewMatrix_.setIdentity();
    if (pendingRestore_) {
        // An undo or redo while another tool was current left this state.
        pendingRestore_ = false;
        TpSketchViewController* controller = TpSketchViewController::current();
        // The controller's updates are held while the layer changes, so the canvas does not show
        // the new layer before its transform is applied. The earlier hold state is put back
        // afterwards, which keeps an outer hold intact.
        const bool held = controller && controller->holdUpdates(true);
        // The layer must be switched before applyMatrix, which acts on whichever layer is current.
        transformPaint().setCurrentLayer(pendingLayer_, PaintManager::kCurrent, false, true);
        if (controller)
            controller->holdUpdates(held);
        // The matrix argument is committedMatrix_ itself, so applyMatrix must not reset that
        // member before it has read the argument.
        applyMatrix(committedMatrix_, translateX_, translateY_);
        centreFromLayer();
        return;
    }
    centreValid_ = false;
    translateX_ = translateY_ = 0.0f;
    committedMatrix_.setIdentity();
    rotationMatrix_.setIdentity();
    scaleMatrix_.setIdentity();
    committedScaleX_ = committedScaleY_ = 1.0f;
}

// The edit ends here, not at pen-up: the steps stay adjustable until this call turns them into a
// final commit.
void TpTransformLayerTool::endGesture() {
    if (puck_)
        puck_->hide();
    endTransform(true);
}

void TpTransformLayerTool::penDown(float x, float y) {
    if (suppressed_ && !ktActionManager::instance().isPlaying())
        return;
    // Set before the region is known, so that even a press which starts nothing counts as a held
    // pen, and later drags do not move the puck as if hovering.
    setActive();
    if (!puck_)
        return;
    int32_t mode = None;
    switch (puck_->region()) {
    case 1:
        mode = Scale;
        break;
    case 2:
        mode = Rotate;
        break;
    case 3:
        mode = Move;
        break;
    case 4:
        mode = ScaleOneAxis;
        scaleAxis_ = 0;
        break;
    default:
        return; // nothing starts; the tool is busy until the pen comes up
    }
    puck_->hide();
    // A locked or hidden layer still gets a gesture, but one without a mode: the drags do nothing
    // and the cursor shows the refusal until the pen comes up.
    if (!canTransform())
        mode = None;
    mode_ = mode;
    lastX_ = x;
    lastY_ = y;
    // The origin is measured once per edit, at its first real gesture. Later steps add to it, and
    // in the proxy the layer no longer stands where a measurement would be useful.
    if (!centreValid_ && mode_ != None && !inProxy_)
        computeEditOrigin();
    switch (mode_) {
    case Move:
        beginMove(x, y);
        break;
    case Rotate:
        beginRotate(x, y);
        break;
    case Scale:
    case ScaleOneAxis:
        beginScale(x, y);
        break;
    default:
        break;
    }
}

void TpTransformLayerTool::penDrag(float x, float y) {
    if (!isActive()) {
        hover(x, y);
        return;
    }
    // The last position changes only when a step is handled, so slow movement adds up instead of
    // being lost: with steps of 0.4 pixels, the first two are skipped and the third, 1.2 pixels
    // away, goes through.
    if (std::fabs(x - lastX_) < 1.0f && std::fabs(y - lastY_) < 1.0f)
        return;
    switch (mode_) {
    case Move:
        dragMove(x, y);
        break;
    case Rotate:
        dragRotate(x, y);
        break;
    case Scale:
    case ScaleOneAxis:
        dragScale(x, y);
        break;
    default:
        break;
    }
    lastX_ = x;
    lastY_ = y;
}

// Closes the gesture with what the last handled drag showed; the pen-up position does not change
// the transform and just places the puck.
void TpTransformLayerTool::penUp(float x, float y) {
    if (isActive()) {
        switch (mode_) {
        case Move:
            endStep();
            break;
        case Rotate:
            endRotate();
            break;
        case Scale:
        case ScaleOneAxis:
            endScale();
            break;
        default:
            break;
        }
        lastX_ = lastY_ = 0.0f;
    }
    setInactive();
    mode_ = None;
    // The puck comes back at the offset from the pen it had at pen-down.
    hover(x, y);
}

void TpTransformLayerTool::hover(float x, float y) {
    if (!puck_)
        return;
    const auto ix = int32_t(x + 0.5f);
    const auto iy = int32_t(y + 0.5f);
    // Over a layer that cannot be changed the puck goes.
    if (puck_->isShown()) {
        if (canTransform())
            puck_->follow(ix, iy);
        else
            puck_->hide();
    } else if (canTransform()) {
        puck_->show(ix, iy);
    }
}

// The one test for whether the current layer may be changed, shared by penDown, the puck and the
// cursor so that they agree. Without a stack there is no layer to ask about, and the answer is
// false.
bool TpTransformLayerTool::canTransform() const {
    PaintManager& paint = transformPaint();
    if (!paint.getCurrentStack())
        return false;
    const int32_t position = paint.getCurrentLayerIndex(PaintManager::kCurrent);
    return !paint.isLayerLocked(position, PaintManager::kCurrent) &&
           paint.isLayerVisible(position, PaintManager::kCurrent);
}

void TpTransformLayerTool::updateCursor(float, float) {
    refreshCursor();
}

// An active tool without a mode shows the refusal, which covers both a layer that cannot be
// changed and a press outside the puck's working regions. An idle tool over a usable layer keeps
// the arrow.
void TpTransformLayerTool::refreshCursor() {
    int32_t kind = TpCanvasCursor::Arrow;
    if (isActive()) {
        switch (mode_) {
        case Move:
            kind = TpCanvasCursor::Move;
            break;
        case Rotate:
            kind = TpCanvasCursor::Rotate;
            break;
        case Scale:
        case ScaleOneAxis:
            kind = TpCanvasCursor::Scale;
            break;
        default:
            kind = TpCanvasCursor::Refusal;
            break;
        }
    } else if (!canTransform()) {
        kind = TpCanvasCursor::Refusal;
    }
    if (TpSketchViewController* controller = TpSketchViewController::current())
        controller->setCursor(kind);
}

// Gestures ---------------------------------------------------------------------------------

void TpTransformLayerTool::beginMove(float x, float y) {
    viewToCurrentStack(x, y);
    gestureStartX_ = x;
    gestureStartY_ = y;
    beginTransform(false);
}

void TpTransformLayerTool::dragMove(float x, float y) {
    viewToCurrentStack(x, y);
    // Text keeps its shift apart from moveX_ and moveY_, because it is added to the text's
    // position and not to the edit's translation. From (100, 50) to (130, 45) the offset is (30,
    // -5).
    if (onTextLayer()) {
        textOffsetX_ = x - gestureStartX_;
        textOffsetY_ = y - gestureStartY_;
        previewTextLayer();
        return;
    }
    moveX_ = x - gestureStartX_;
    moveY_ = y - gestureStartY_;
    preview(committedMatrix_);
}

// beginTransform has to run before the label and the marker are shown: it sets the pivot when the
// proxy is entered, and for a text it also reads the angle the label starts from.
void TpTransformLayerTool::beginRotate(float x, float y) {
    viewToCurrentStack(x, y);
    gestureStartX_ = x;
    gestureStartY_ = y;
    rotation_ = 0.0f;
    beginTransform(true);
    showValueLabel(true);
    showCentreMarker(true);
}

void TpTransformLayerTool::dragRotate(float x, float y) {
    viewToCurrentStack(x, y);
    dragRotation(x, y);
    if (onTextLayer())
        previewTextLayer();
    else
        updateRotationPreview();
    showValueLabel(true);
}

void TpTransformLayerTool::endRotate() {
    endStep();
    // The finished turn joins the base, wrapped into 0 up to but not including 360: 350 plus a
    // turn of 30 gives 20. rotation_ keeps its old value until the next turn starts, so a scale in
    // between relies on rotationMatrix_ and not on the sum.
    baseRotation_ += rotation_;
    while (baseRotation_ >= 360.0f)
        baseRotation_ -= 360.0f;
    while (baseRotation_ < 0.0f)
        baseRotation_ += 360.0f;
    showCentreMarker(false);
    showValueLabel(false);
}

// The gesture's scale restarts at 1 and is multiplied onto the base, so picking up the handle
// changes nothing by itself.
void TpTransformLayerTool::beginScale(float x, float y) {
    scaleX_ = scaleY_ = 1.0f;
    viewToCurrentStack(x, y);
    gestureStartX_ = x;
    gestureStartY_ = y;
    beginTransform(true);
    // The limits hold for the total scale: the recorded steps' and this one.
    // A text's scale so far is its text object's.
    if (onTextLayer()) {
        setCommittedScale(baseScaleX_, baseScaleY_);
    } else {
        const CanvasTransform committed = TpAffineMatrix::toCanvasTransform(committedMatrix_);
        setCommittedScale(committed.sx, committed.sy);
    }
    showValueLabel(true);
    showCentreMarker(true);
}

void TpTransformLayerTool::dragScale(float x, float y) {
    viewToCurrentStack(x, y);
    computeScale(x, y);
    if (onTextLayer())
        previewTextLayer();
    else
        updateScalePreview();
    showValueLabel(true);
}

void TpTransformLayerTool::endScale() {
    endStep();
    // Steps multiply: a scale of 1.5 followed by one of 2 leaves a base of 3. The gesture values
    // stay set until the next scale begins.
    baseScaleX_ *= scaleX_;
    baseScaleY_ *= scaleY_;
    showCentreMarker(false);
    showValueLabel(false);
}

// The pivot is stored without the edit's translation, so what earlier steps moved is added here;
// otherwise a layer that had been moved would turn by angles measured about its old place.
float TpTransformLayerTool::angleAt(float x, float y) const {
    return turnAngleAbout(pivotX_ + translateX_, pivotY_ + translateY_, x, y);
}

void TpTransformLayerTool::dragRotation(float px, float py) {
    // Measured from the gesture's start on each drag and not added up from step to step, so
    // rounding does not build up and returning the pen to its start returns the turn to zero.
    rotation_ = angleAt(gestureStartX_, gestureStartY_) - angleAt(px, py);
    while (rotation_ >= 360.0f)
        rotation_ -= 360.0f;
    while (rotation_ <= -360.0f)
        rotation_ += 360.0f;
    normalizeRotation();
}

// Keeps the sum of base and gesture within -360 to 360 by changing the gesture's share alone. With
// a base of 350 and a turn of 30 the total is 380, so the turn becomes -330 and the total 20,
// which is the same orientation.
void TpTransformLayerTool::normalizeRotation() {
    float total = rotation_ + baseRotation_;
    while (total < -360.0f) {
        rotation_ += 360.0f;
        total += 360.0f;
    }
    while (total > 360.0f) {
        rotation_ -= 360.0f;
        total -= 360.0f;
    }
}

// The scale is exponential in the distance dragged, in stack units: about 139 units right or down
// double the size and the same distance back halves it, and the factor cannot reach zero or turn
// negative. As with turning, the distance counts from the gesture's start.
void TpTransformLayerTool::computeScale(float px, float py) {
    const float dx = px - gestureStartX_;
    const float dy = py - gestureStartY_;
    const float d = dx + dy;
    const float factor = std::pow(1.005f, d);
    if (mode_ == ScaleOneAxis) {
        // The axis is fixed by the first step, with no threshold; the power
        // stays the sum, so an upward drag also widens a horizontal scale.
        if (scaleAxis_ == 0)
            scaleAxis_ = std::fabs(dy) < std::fabs(dx) ? 1 : 2;
        scaleX_ = scaleAxis_ == 1 ? factor : 1.0f;
        scaleY_ = scaleAxis_ == 1 ? 1.0f : factor;
    } else {
        scaleX_ = scaleY_ = factor;
    }
    clampScale();
}

void TpTransformLayerTool::setCommittedScale(float x, float y) {
    committedScaleX_ = x;
    committedScaleY_ = y;
}

// Limits the total scale, then hands the gesture its share of it. A committed scale of zero is
// treated as 1, since the share is found by dividing by it.
void TpTransformLayerTool::clampScale() {
    const float cx = committedScaleX_ != 0.0f ? committedScaleX_ : 1.0f;
    const float cy = committedScaleY_ != 0.0f ? committedScaleY_ : 1.0f;
    float ax = cx * scaleX_;
    float ay = cy * scaleY_;
    bool limited = false;
    // The division is reached only when the product exceeds 6000, so the width cannot be zero
    // here. A layer 4000 wide scaled by 2 would reach 8000, and its scale is cut to 1.5.
    if (layerWidth_ * ax > kLargestSide) {
        ax = kLargestSide / layerWidth_;
        limited = true;
    }
    if (layerHeight_ * ay > kLargestSide) {
        ay = kLargestSide / layerHeight_;
        limited = true;
    }
    const float gx = ax < kSmallestScale ? kSmallestScale : ax;
    const float gy = ay < kSmallestScale ? kSmallestScale : ay;
    if (limited || ax < kSmallestScale || ay < kSmallestScale || gx > kLargestScale ||
        gy > kLargestScale) {
        // Back from the total to this gesture: with 2 already committed and a factor of 3, the
        // total of 6 is cut to 4 and the gesture's scale becomes 2.
        scaleX_ = std::min(gx, kLargestScale) / cx;
        scaleY_ = std::min(gy, kLargestScale) / cy;
    }
    scaleX_ = std::max(scaleX_, 0.0f);
    scaleY_ = std::max(scaleY_, 0.0f);
    // A uniform scale must use one factor for both sides. If a width of 4000 limits x to 1.5 while
    // y could take 2, both get 1.5 and the proportions hold.
    if (mode_ != ScaleOneAxis)
        scaleX_ = scaleY_ = std::min(scaleX_, scaleY_);
}

// Labels and the centre marker ----------------------------------------------------------

ktString::IString TpTransformLayerTool::valueLabelText() const {
    char text[32];
    if (mode_ == Rotate) {
        // The layer turns counter-clockwise for positive degrees; the label
        // shows clockwise degrees between -180 and 180, rounded half away
        // from zero also for clockwise turns (90 clockwise reads 90, not 89).
        int v = 360 - int(std::lround(rotation_ + baseRotation_));
        while (v > 180)
            v -= 360;
        while (v < -180)
            v += 360;
        std::snprintf(text, sizeof text, "%d\xC2\xB0", v);
    } else {
        // The label shows one number for two axes, their mean. Width at 150% and height at 100%
        // give 125.5 after the added half, which the conversion to int cuts to 125.
        const float mean =
            (committedScaleX_ * scaleX_ + committedScaleY_ * scaleY_) * 0.5f * 100.0f + 0.5f;
        std::snprintf(text, sizeof text, "%d%%", int(mean));
    }
    return ktString::IString(text, ktString::UTF8);
}

void TpTransformLayerTool::showValueLabel(bool show) {
    if (show && (mode_ == Rotate || mode_ == Scale || mode_ == ScaleOneAxis))
        TpCanvasLabel::show(valueLabelText(), true);
    else
        TpCanvasLabel::hide();
}

// Draws concentric black and white shapes about the middle of a 16 by 16 image, so that the marker
// stands out on light and dark pictures alike. Returns an empty reference when no image can be
// made, and the gesture then goes on without a marker.
ilImageRef TpTransformLayerTool::makeCentreMarker() {
    TpWin32DrawImage* image = TpWin32DrawImage::create(16, 16);
    if (!image)
        return {};
    ilImageRef marker(image);
    const ktColor white(1.0f, 1.0f, 1.0f, 1.0f);
    const ktColor black(0.0f, 0.0f, 0.0f, 1.0f);
    image->beginDrawing();
    image->drawEllipse(8.0f, 8.0f, 3.0f, 1.0f, 0.0f, nullptr, &white, 1.0f, nullptr, 0);
    image->drawEllipse(8.0f, 8.0f, 1.5f, 1.0f, 0.0f, nullptr, &black, 1.0f, nullptr, 0);
    image->drawEllipse(8.0f, 8.0f, 5.5f, 1.0f, 0.0f, &white, nullptr, 1.0f, nullptr, 0);
    image->drawEllipse(8.0f, 8.0f, 7.0f, 1.0f, 0.0f, &black, nullptr, 1.0f, nullptr, 0);
    image->endDrawing();
    return marker;
}

void TpTransformLayerTool::showCentreMarker(bool show) {
    TpSketchViewController* controller = TpSketchViewController::current();
    TpLSVBase* view = controller ? controller->canvasView() : nullptr;
    // Hiding drops the image even when no view is left to remove it from, so the next gesture
    // draws a new one.
    if (!show) {
        if (view && centreMarker_)
            view->removeOverlay(centreMarker_.get(), true, true);
        centreMarker_.reset();
        return;
    }
    if (!view)
        return;
    if (!centreMarker_)
        centreMarker_ = makeCentreMarker();
    if (!centreMarker_)
        return;
    // The pivot is in stack coordinates and overlays are placed in view pixels by their corner, so
    // the point is converted first and then shifted by half the image. A centre at view position
    // (200, 100) puts the 16-pixel marker at (191, 91).
    float x = pivotX_ + translateX_ + moveX_, y = pivotY_ + translateY_ + moveY_;
    currentStackToView(x, y);
    TpOverlayPosition at;
    at.x = int32_t(x - 1.0f) - centreMarker_->getWidth() / 2;
    at.y = int32_t(y - 1.0f) - centreMarker_->getHeight() / 2;
    if (!view->hasOverlay(centreMarker_.get()))
        view->addOverlay(centreMarker_.get(), at, true, 1.0f, true);
    else
        view->moveOverlay(centreMarker_.get(), at, true);
}

// The edit of moves -------------------------------------------------------------------------

void TpTransformLayerTool::computeEditOrigin() {
    PaintManager& paint = transformPaint();
    paint.getLayerOffsetF(&editOffsetX_, &editOffsetY_, kCurrentLayer, PaintManager::kCurrent);
    centreValid_ = true;
    int32_t x = 0, y = 0, w = 0, h = 0;
    paint.getLayerBounds(&x, &y, &w, &h, true, kCurrentLayer, PaintManager::kCurrent, false);
    commitCentreX_ = float(x) + float(w) / 2.0f;
    commitCentreY_ = float(y) + float(h) / 2.0f;
}

void TpTransformLayerTool::centreFromLayer() {
    if (onTextLayer()) {
        // A text turns and scales about its position, the middle of its
        // block.
        if (const LayerTextObj* text = transformPaint().getLayerTextObj(kCurrentLayer)) {
            pivotX_ = text->positionX;
            pivotY_ = text->positionY;
        }
        return;
    }
    int32_t x = 0, y = 0, w = 0, h = 0;
    transformPaint().getLayerBounds(&x, &y, &w, &h, true, kCurrentLayer, PaintManager::kCurrent,
                                    false);
    // Half sizes are cut to whole pixels, unlike the commit centre: bounds from 10 with a width of
    // 5 give a pivot of 12, where the commit centre is 12.5.
    pivotX_ = float(x + (w >> 1));
    pivotY_ = float(y + (h >> 1));
}

// Widens each side of the canvas box independently: 1000 at 0 becomes 2024 at -512, 3000 becomes
// 3512 at -256, and a side of 5120 or more stays as it is.
void TpTransformLayerTool::growCanvasBounds(int32_t& x, int32_t& y, int32_t& width,
                                            int32_t& height) {
    auto grow = [](int32_t& at, int32_t& size) {
        if (size >= 5120)
            return;
        const int32_t margin = size < 2048 ? 512 : 256;
        at -= margin;
        size += 2 * margin;
    };
    grow(x, width);
    grow(y, height);
}

void TpTransformLayerTool::commitFilters(float scaleX, int32_t& first, int32_t& second) {
    first = scaleX < 0.5f ? 2 : 1;
    second = scaleX < 2.0f ? 1 : 2;
}

// Prepares the layer for a gesture and shows the unchanged state once. Text returns early with its
// values read from the text object; a pixel layer enters the proxy on the first turn or scale and
// stays there until the edit ends.
void TpTransformLayerTool::beginTransform(bool proxy) {
    PaintManager& paint = transformPaint();
    if (onTextLayer()) {
        computeEditOrigin();
        // Not navigating: each step draws the layer again from its text,
        // and the canvas must be composited again to show it. A navigating
        // paint only resamples the last composite and spends the stack's
        // dirty region, so the letters would stay where they were.
        rotation_ = 0.0f;
        translateX_ = translateY_ = 0.0f;
        scaleX_ = scaleY_ = 1.0f;
        moveX_ = moveY_ = 0.0f;
        textOffsetX_ = textOffsetY_ = 0.0f;
        previewText_.reset();
        if (LayerTextObj* text = paint.getLayerTextObj(kCurrentLayer)) {
            // A zero width means the block has not been measured yet, so the rendering happens
            // once per text and the result is kept in the object.
            if (text->pixelOffsetX == 0) {
                // The block's size at scale 1, unturned, is what the layer
                // is placed by.
                ResourceRef<LayerTextObj> plain(new LayerTextObj(*text));
                plain->setScale(1.0f, 1.0f);
                plain->setRotation(0.0f);
                int32_t width = 0, height = 0;
                (void)renderTextObject(plain.get(), width, height, nullptr, nullptr);
                text->setPixelOffset(width, height);
            }
            layerWidth_ = float(text->pixelOffsetX);
            layerHeight_ = float(text->pixelOffsetY);
            // Copied after the measuring, so that the starting text carries the block size too.
            // This copy becomes the old state of the undo step, which is why it must not be the
            // layer's own object.
            startText_ = ResourceRef<LayerTextObj>(new LayerTextObj(*text));
            text->getScale(&baseScaleX_, &baseScaleY_);
            // The text object stores radians while the tool counts in degrees: 1.5708 becomes
            // about 90.
            baseRotation_ = float(double(text->getRotation()) * 180.0 / 3.141592653589793);
            textPositionX_ = text->positionX;
            textPositionY_ = text->positionY;
        }
        centreFromLayer();
        return;
    }
    // Entered once per edit: a second turn or scale finds inProxy_ set and skips the snapshot,
    // which would otherwise be replaced by pixels already changed.
    if (proxy && !inProxy_) {
        takeSnapshot();
        // Content far off the canvas would make every preview and the
        // resampling slow: it goes, but only once the snapshot keeps it for
        // the undo of the edit.
        if (snapshot_) {
            int32_t x = 0, y = 0, w = 0, h = 0;
            paint.getCanvasBounds(&x, &y, &w, &h, PaintManager::kCurrent);
            growCanvasBounds(x, y, w, h);
            const int32_t position = paint.getCurrentLayerIndex(PaintManager::kCurrent);
            paint.clearLayerRect(ImageBox(x, y, 0, w, h, 1),
                                 paint.getLayerHandle(position, PaintManager::kCurrent), false);
        }
        // Measured after the clearing, so the size limit in clampScale works with the pixels that
        // are left.
        int32_t bx = 0, by = 0, bw = 0, bh = 0;
        paint.getLayerBounds(&bx, &by, &bw, &bh, true, kCurrentLayer, PaintManager::kCurrent,
                             false);
        layerWidth_ = float(bw);
        layerHeight_ = float(bh);
        centreFromLayer();
        enterProxy();
    }
    paint.setNavigating(true);
    moveX_ = moveY_ = 0.0f;
    preview(committedMatrix_);
}

// An earlier move has already shifted the layer, and the preview adds that translation again. The
// layer is therefore put back to the edit's origin first: from 10, moved by 30, it stands at 40,
// returns to 10 and is shown with a shift of 30. The pivot is then taken from that place.
void TpTransformLayerTool::enterProxy() {
    setCurrentLayerProxy(false);
    // The matrices are about the layer as it stood when the edit began.
    if (centreValid_)
        moveCurrentLayerTo(editOffsetX_, editOffsetY_, false);
    centreFromLayer();
    setCurrentLayerProxy(true);
    inProxy_ = true;
}

// Shows the given matrix with the committed translation and the current move, and remembers it.
// endStep records exactly the matrix remembered here, so a transform that was not previewed cannot
// become a step.
void TpTransformLayerTool::preview(const TpAffineMatrix& matrix) {
    PaintManager& paint = transformPaint();
    if (inProxy_) {
        // The matrix turns and scales about the pivot, the centre of the
        // layer's bounds, which is where the paint core turns and scales a
        // layer: only the turn, the scales and the edit's translation are
        // handed on.
        CanvasTransform shown = TpAffineMatrix::toCanvasTransform(matrix);
        shown.tx = translateX_ + moveX_;
        shown.ty = translateY_ + moveY_;
        // Resampling a large proxy can take a while: after a slow step the
        // next one shows the wait cursor while it works.
        std::optional<ktWaitCursor> wait;
        if (TpSlowPreview::isSlow())
            wait.emplace();
        ktOS::Stopwatch watch;
        (void)watch.start();
        (void)paint.applyLayerTransform(shown, 0, nullptr, PaintManager::kCurrent);
        TpSlowPreview::record(watch.elapsed());
    } else {
        // Without the proxy just the offset changes, counted from the edit's origin and not from
        // the last preview, so repeated drags do not add up.
        moveCurrentLayerTo(editOffsetX_ + translateX_ + moveX_, editOffsetY_ + translateY_ + moveY_,
                           true);
    }
    previewMatrix_ = matrix;
}

// Turn and scale are kept as separate factors, each rebuilt from its total, so changing one leaves
// the other as it was. The pivot is relative to the stack and needs the stack's origin added. The
// product must have the same order as in updateScalePreview, or the picture would jump between
// gestures.
void TpTransformLayerTool::updateRotationPreview() {
    int32_t ox = 0, oy = 0;
    transformPaint().getStackOrigin(&ox, &oy, PaintManager::kCurrent);
    rotationMatrix_ = TpAffineMatrix::rotationAbout(float(ox) + pivotX_, float(oy) + pivotY_,
                                                    rotation_ + baseRotation_);
    preview(rotationMatrix_ * scaleMatrix_);
}

void TpTransformLayerTool::updateScalePreview() {
    int32_t ox = 0, oy = 0;
    transformPaint().getStackOrigin(&ox, &oy, PaintManager::kCurrent);
    scaleMatrix_ = TpAffineMatrix::scaleAbout(float(ox) + pivotX_, float(oy) + pivotY_,
                                              baseScaleX_ * scaleX_, baseScaleY_ * scaleY_);
    preview(rotationMatrix_ * scaleMatrix_);
}

bool TpTransformLayerTool::onTextLayer() const {
    PaintManager& paint = transformPaint();
    return paint.getCurrentStack() &&
           paint.isTextLayer(paint.getCurrentLayerIndex(PaintManager::kCurrent),
                             PaintManager::kCurrent);
}

// Gives the layer a changed copy of its text and draws it again. Without a text object nothing
// changes.
void TpTransformLayerTool::previewTextLayer() {
    PaintManager& paint = transformPaint();
    const LayerTextObj* text = paint.getLayerTextObj(kCurrentLayer);
    if (!text)
        return;
    // The copy is taken before the previous preview is let go: the layer
    // may hold that very object.
    ResourceRef<LayerTextObj> shown(new LayerTextObj(*text));
    previewText_ = shown;
    // Set from the values at the gesture's start and not from the copy, which already contains the
    // previous preview; multiplying onto it would make the scale grow with each drag.
    shown->setScale(scaleX_ * baseScaleX_, scaleY_ * baseScaleY_);
    shown->setRotation(float(double(rotation_ + baseRotation_) / kDegreesPerRadian));
    const float position[2] = {textPositionX_ + textOffsetX_, textPositionY_ + textOffsetY_};
    shown->setPosition(position);
    paint.setLayerTextObj(shown.get(), kCurrentLayer);
    placeTextLayer(kCurrentLayer);
    rasterizeTextLayer(kCurrentLayer);
    redrawCanvasOfCurrentStack();
}

// The text change of the step becomes one undo step; the layer already
// shows it.
void TpTransformLayerTool::recordTextStep() {
    // A press without a drag made no preview, so it leaves no undo step.
    if (!previewText_ || !startText_)
        return;
    (void)makeTransformTextCommand(startText_.get(), previewText_.get());
    // Both copies go once the step is recorded, so the call in endTransform cannot record it a
    // second time.
    startText_.reset();
    previewText_.reset();
}

void TpTransformLayerTool::endStep() {
    if (onTextLayer()) {
        // The recorded step draws the text again and may paint at once:
        // nothing of the gesture may still count as navigating then.
        transformPaint().setNavigating(false);
        recordTextStep();
        redrawCanvasOfCurrentStack();
        return;
    }
    transformPaint().setNavigating(false);
    redrawCanvasOfCurrentStack();
    // A press without a drag leaves no step either. It may already have entered the proxy, and the
    // snapshot then stays here for the first step that really changes something.
    if (moveX_ == 0.0f && moveY_ == 0.0f && committedMatrix_ == previewMatrix_)
        return;
    if (ktUndo::Group* group = newUndoGroup("TransformLayer")) {
        // Built before the committed values advance below, since it takes the state before and
        // after the step. With 30 committed and a move of 5 it holds 30 and 35.
        auto* command = new TpTransformLayerCommand(
            group, "TransformLayerCommand", committedMatrix_, translateX_, translateY_,
            previewMatrix_, translateX_ + moveX_, translateY_ + moveY_);
        // The first step after the proxy was entered carries the pixels from
        // before the edit, for its undo.
        if (snapshot_) {
            command->setImage(snapshot_.get(), snapshotX_, snapshotY_);
            snapshot_.reset();
        }
    }
    // Done even when no undo group could be made, so that the tool's state keeps matching what the
    // canvas shows.
    committedMatrix_ = previewMatrix_;
    translateX_ += moveX_;
    translateY_ += moveY_;
    moveX_ = moveY_ = 0.0f;
}

// Leaves the proxy and, if asked, makes the edit final. Undo and redo pass false: they want the
// real layer back without a new commit being recorded.
void TpTransformLayerTool::endTransform(bool commitEdit) {
    PaintManager& paint = transformPaint();
    if (paint.isInProxy(PaintManager::kCurrent))
        (void)paint.exitProxy(PaintManager::kCurrent);
    inProxy_ = false;
    if (!commitEdit)
        return;
    if (onTextLayer()) {
        // Only a step that a gesture left unrecorded is left to record.
        recordTextStep();
        startText_.reset();
        return;
    }
    // The steps add up to nothing, so there is nothing to resample. A snapshot may still be held
    // from a press that entered the proxy without a drag, and putting it back returns the pixels
    // cleared far off the canvas.
    if (translateX_ == 0.0f && translateY_ == 0.0f && committedMatrix_.isIdentity()) {
        restoreSnapshot();
        centreValid_ = false;
        return;
    }
    commit();
}

// Applies the whole edit to the real layer in one go, as an undo group of its own after the groups
// of the steps. The proxy must have been left before, which endTransform sees to.
void TpTransformLayerTool::commit() {
    ktWaitCursor wait;
    PaintManager& paint = transformPaint();
    ktUndo::Group* group = newUndoGroup("TransformLayerCommit");
    if (group) {
        // Paired with the TpBlockRedrawCommand at the group's end: the two enclose the changes, so
        // a replay of the group does not repaint halfway through.
        new TpBlockRedrawCommand(group, true, true);
        new TpTransformLayerCommand(group, "TransformLayerCommand", committedMatrix_, translateX_,
                                    translateY_, commitCentreX_, commitCentreY_);
    }
    // The paint core turns and scales about the layer's centre, the pivot
    // of the matrix: what is left to add is the edit's translation.
    CanvasTransform final = TpAffineMatrix::toCanvasTransform(committedMatrix_);
    const float ox = translateX_;
    const float oy = translateY_;
    // A pure move leaves this false and is finished by changing the offset, which keeps the pixels
    // exactly as they were.
    const bool resample = final.rotation != 0.0f || final.sx != 1.0f || final.sy != 1.0f;
    if (resample) {
        // The translation is left out of the resampling and added afterwards as an offset, so it
        // is not applied twice. update() follows because the fields were changed by hand.
        final.tx = final.ty = 0.0f;
        final.update();
        int32_t first = 1, second = 1;
        commitFilters(final.sx, first, second);
        // The paint core's own record of the pixels joins the group.
        setOpenUndoGroup(group);
        int32_t position = paint.getCurrentLayerIndex(PaintManager::kCurrent);
        paint.commitLayerTransform(final, 1, &position, first, second, PaintManager::kCurrent,
                                   false);
        setOpenUndoGroupQuietly(nullptr);
    } else {
        // The previews have already moved the layer, so it goes back to its origin before the
        // translation is added below. With an origin of 10 and a move of 30 it ends at 40; without
        // this line it would end at 70.
        moveCurrentLayerTo(editOffsetX_, editOffsetY_, false);
    }
    float lx = 0.0f, ly = 0.0f;
    // Read again here because resampling can change the layer's extent and with it the offset that
    // the translation must be added to.
    paint.getLayerOffsetF(&lx, &ly, kCurrentLayer, PaintManager::kCurrent);
    moveCurrentLayerTo(lx + ox, ly + oy, false);
    if (group)
        new TpBlockRedrawCommand(group, false, true);
    if (resample)
        setOpenUndoGroup(nullptr);
    paint.redrawCurrentStack();
    // The tool can stay in use after the commit, so the next gesture has to start from a neutral
    // state and measure its origin anew.
    rotation_ = baseRotation_ = 0.0f;
    scaleX_ = scaleY_ = baseScaleX_ = baseScaleY_ = 1.0f;
    moveX_ = moveY_ = 0.0f;
    translateX_ = translateY_ = 0.0f;
    committedMatrix_.setIdentity();
    previewMatrix_.setIdentity();
    rotationMatrix_.setIdentity();
    scaleMatrix_.setIdentity();
    centreValid_ = false;
}

// Keeps the layer's pixels and offset as they were before the edit. On failure snapshot_ stays
// empty, and beginTransform takes that as the sign not to clear anything.
void TpTransformLayerTool::takeSnapshot() {
    snapshot_.reset();
    PaintManager& paint = transformPaint();
    paint.getLayerOffsetF(&snapshotX_, &snapshotY_, kCurrentLayer, PaintManager::kCurrent);
    ilImage* image = paint.getCurrentLayerImage(PaintManager::kCurrent);
    if (!image)
        return;
    // Whatever kind of image the layer holds, the copy is a paged one of
    // its data: the clearing that follows must never lose pixels that no
    // undo could bring back.
    ilImageRef copy(new ilSmartImage(image->getFillValue()));
    const ImageBox data = imageDataBounds(image);
    // An empty layer needs no copying and still yields a valid snapshot, one that restores it to
    // empty. A copy that fails is dropped rather than kept half filled.
    if (!data.isEmpty() && copy->copyRegionFrom(data.x, data.y, 0, data.nx, data.ny, 1, image,
                                                data.x, data.y, 0, nullptr, true) != 0)
        return;
    snapshot_ = copy;
}

void TpTransformLayerTool::restoreSnapshot() {
    if (!snapshot_)
        return;
    PaintManager& paint = transformPaint();
    // Taken out of the member first, so that a second restore finds nothing and does no harm to
    // later painting.
    const ilImageRef kept = snapshot_;
    snapshot_.reset();
    ilImage* image = paint.getCurrentLayerImage(PaintManager::kCurrent);
    if (image) {
        const ImageBox keep = imageDataBounds(kept.get());
        const ImageBox now = imageDataBounds(image);
        // The box must cover the present pixels as well as the kept ones. If the snapshot spans 0
        // to 100 and the layer now spans 50 to 150, copying alone would leave the part from 100 to
        // 150 standing.
        ImageBox all = now;
        if (all.isEmpty())
            all = keep;
        else if (!keep.isEmpty())
            all.unite(now, keep);
        if (!all.isEmpty())
            image->fillRegion(all.x, all.y, 0, all.nx, all.ny, 1, image->getFillValue().samples,
                              nullptr, &keep);
        if (auto* paged = dynamic_cast<ilSmartImage*>(image))
            paged->trimEmptyPages();
        if (!keep.isEmpty())
            (void)image->copyRegionFrom(keep.x, keep.y, 0, keep.nx, keep.ny, 1, kept.get(), keep.x,
                                        keep.y, 0, nullptr, true);
    }
    // The pixels are right only together with the offset they were taken at, so that returns as
    // well.
    moveCurrentLayerTo(snapshotX_, snapshotY_, false);
    redrawCanvasOfCurrentStack();
}

bool TpTransformLayerTool::hasPendingTransform() const {
    // A text step is recorded at its pen-up, but the tool still holds the
    // layer's text as it began: other commands restart it first.
    if (action_ && onTextLayer())
        return true;
    // Asked before the test for an action, because this state arises while another tool is current
    // and this one has no action.
    if (pendingRestore_)
        return true;
    if (!action_)
        return false;
    return translateX_ != 0.0f || translateY_ != 0.0f || !committedMatrix_.isIdentity();
}

// Closes the open edit and begins a new one, so the tool reads the layer afresh after something
// else has changed it.
bool TpTransformLayerTool::restart() {
    (void)deactivate();
    return activate();
}

// Brings layer and tool to a recorded state, for undo, redo and a delayed restore. The gesture
// values are cleared, because the matrix already contains what they had added.
void TpTransformLayerTool::applyMatrix(const TpAffineMatrix& matrix, float tx, float ty) {
    committedMatrix_ = matrix;
    translateX_ = tx;
    translateY_ = ty;
    rotation_ = baseRotation_ = 0.0f;
    scaleX_ = scaleY_ = baseScaleX_ = baseScaleY_ = 1.0f;
    moveX_ = moveY_ = 0.0f;
    rotationMatrix_.setIdentity();
    scaleMatrix_.setIdentity();
    if (matrix.isIdentity()) {
        // An identity matrix needs no proxy: leaving it and putting the snapshot back returns the
        // original pixels, and the remaining translation is then shown as a plain move.
        if (inProxy_) {
            endTransform(false);
            restoreSnapshot();
        }
        if (!centreValid_) {
            // The edit's origin from where the layer stands now: its centre
            // then was the commit centre.
            PaintManager& paint = transformPaint();
            float ox = 0.0f, oy = 0.0f;
            paint.getLayerOffsetF(&ox, &oy, kCurrentLayer, PaintManager::kCurrent);
            int32_t x = 0, y = 0, w = 0, h = 0;
            paint.getLayerBounds(&x, &y, &w, &h, true, kCurrentLayer, PaintManager::kCurrent,
                                 false);
            // Works backwards from the centres: with an offset of 10, a commit centre of 50 and a
            // present centre of 60, the origin is 0. The difference of the centres is how far the
            // layer has moved since the edit began.
            editOffsetX_ = ox + commitCentreX_ - (float(x) + float(w) / 2.0f);
            editOffsetY_ = oy + commitCentreY_ - (float(y) + float(h) / 2.0f);
            centreValid_ = true;
        }
    } else {
        // The parts become the base values, so the next gesture and its label continue from the
        // restored angle and scale.
        const CanvasTransform parts = TpAffineMatrix::toCanvasTransform(matrix);
        baseRotation_ = parts.rotation;
        baseScaleX_ = parts.sx;
        baseScaleY_ = parts.sy;
        // Must come before the factors are rebuilt, because entering the proxy sets the pivot they
        // turn and scale about.
        if (!inProxy_)
            enterProxy();
        // The next gesture builds on this state: both factors are rebuilt
        // from it, or a turn after an undone scale would bring back the
        // scale that was undone.
        int32_t sx = 0, sy = 0;
        transformPaint().getStackOrigin(&sx, &sy, PaintManager::kCurrent);
        const float px = float(sx) + pivotX_, py = float(sy) + pivotY_;
        rotationMatrix_ = TpAffineMatrix::rotationAbout(px, py, baseRotation_);
        scaleMatrix_ = TpAffineMatrix::scaleAbout(px, py, baseScaleX_, baseScaleY_);
    }
    preview(committedMatrix_);
    redrawCanvasOfCurrentStack();
}

// Reading clears the flag, so one undone commit suppresses one refresh and no more.
bool TpTransformLayerTool::takeSkipNextRedrawRefresh() {
    const bool raised = gSkipNextRedrawRefresh;
    gSkipNextRedrawRefresh = false;
    return raised;
}

// Takes the layer back to the state before the command. Undoing a commit reopens its edit: the
// steps before it can then be undone one by one.
bool TpTransformLayerTool::undoStep(TpTransformLayerCommand& command) {
    if (command.imageMode()) {
        commitCentreX_ = command.extra(0);
        commitCentreY_ = command.extra(1);
        centreValid_ = false;
    }
    ktToolManager* tools = manager();
    if (!tools || !tools->isCurrentTool(kId)) {
        // Another tool is current, so the layer is left alone and just the target state is noted;
        // beginGesture applies it when this tool starts again.
        pendingRestore_ = true;
        pendingLayer_ = command.layerPosition();
        committedMatrix_ = command.oldMatrix();
        translateX_ = command.oldPair(0);
        translateY_ = command.oldPair(1);
        if (command.imageMode())
            gSkipNextRedrawRefresh = true;
        return true;
    }
    if (!inProxy_)
        transformPaint().setCurrentLayer(command.layerPosition(), PaintManager::kCurrent, false,
                                         true);
    // The step that entered the proxy holds the pixels from before it.
    ilImageRef image;
    float ix = 0.0f, iy = 0.0f;
    // Must come before applyMatrix, whose identity branch puts back the pixels from snapshot_.
    // Taking them afterwards would leave the layer without its cleared parts.
    if (command.getImage(image, ix, iy)) {
        snapshot_ = image;
        snapshotX_ = ix;
        snapshotY_ = iy;
    }
    applyMatrix(command.oldMatrix(), command.oldPair(0), command.oldPair(1));
    // The first step of the edit has been undone and the layer is back at its start, so the next
    // gesture must measure a new origin. Otherwise the edit goes on, and the pivot has to follow
    // the restored layer.
    if (command.oldMatrix().isIdentity() && command.oldPair(0) == 0.0f &&
        command.oldPair(1) == 0.0f)
        centreValid_ = false;
    else
        centreFromLayer();
    return true;
}

// The counterpart of undoStep, with the same split between a current tool, which shows the state
// at once, and another one, for which it is noted.
bool TpTransformLayerTool::redoStep(TpTransformLayerCommand& command) {
    ktToolManager* tools = manager();
    if (!tools || !tools->isCurrentTool(kId)) {
        // A redone commit leaves nothing pending, so there is no state to hand to the next
        // activation.
        if (command.imageMode())
            return true;
        pendingRestore_ = true;
        pendingLayer_ = command.layerPosition();
        committedMatrix_ = command.newMatrix();
        translateX_ = command.newPair(0);
        translateY_ = command.newPair(1);
        return true;
    }
    if (command.imageMode()) {
        // The commit redone while the tool is current: a fresh edit; the
        // paint core's own record in the group redoes the pixels.
        if (inProxy_)
            endTransform(false);
        centreValid_ = false;
        committedMatrix_.setIdentity();
        rotationMatrix_.setIdentity();
        scaleMatrix_.setIdentity();
        translateX_ = translateY_ = 0.0f;
        return true;
    }
    if (!inProxy_)
        transformPaint().setCurrentLayer(command.layerPosition(), PaintManager::kCurrent, false,
                                         true);
    // This is the first step of an edit, and undoing it had invalidated the origin. It must be
    // measured now, while the layer still stands where the edit began, because applyMatrix moves
    // it.
    if (command.oldMatrix().isIdentity() && command.oldPair(0) == 0.0f &&
        command.oldPair(1) == 0.0f)
        computeEditOrigin();
    applyMatrix(command.newMatrix(), command.newPair(0), command.newPair(1));
    centreFromLayer();
    return true;
}
