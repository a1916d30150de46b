/*
 * Runs the life of a selection, from drawing its outline through adjusting it to dropping it, for
 * the selection tools built on it. Manager callbacks feed an event compressor, whose signals
 * record pen work on the action; carrying out that recording calls penDown(), penDrag() and
 * penUp(). These move the state between None, Drawing, Plain, Floating and the two dragged states,
 * and almost everything else, from pucks to cursor, reads that state. Changes are bracketed by
 * beginUndoGroup() and endUndoGroup(), the first of which must run before the shape is touched.
 */
#include "Application/Selection/TpSelect.h"

#include "Application/Selection/TpSelectionShape.h"
#include "Application/Selection/TpXFormSelection.h"

#include "Application/Actions/TpPersistentLayerStackAction.h"
#include "Application/Actions/TpSelectActionBase.h"
#include "Application/Actions/TpSelectCommand.h"
#include "Application/Actions/TpUndoBridge.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Document/TpCanvasCursor.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Shell/EventCompressHelper.h"
#include "Application/Tools/Canvas/TpSelectionPuck.h"
#include "Application/Tools/Canvas/TpTransformPuck.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/PixelValue.h"
#include "Components/PaintCore/Memory/ilImage.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kStack = PaintManager::kCurrent;

float defaultSelectDisplayScale() {
    return float(TpPuck::displayScale());
}
// Held as a function pointer so that the scale can come from another source; passing null to
// setDisplayScaleSource() brings back the default.
float (*gSelectDisplayScale)() = &defaultSelectDisplayScale;

// The one point the lasso remembers across tools: a repeated pen position
// adds nothing.
bool gHaveLastLassoPoint = false;

} // namespace

TpSelect::TpSelect(ktToolManager* manager)
    : TpTool(manager), transformPuck_(std::make_unique<TpTransformPuck>()),
      selectionPuck_(std::make_unique<TpSelectionPuck>()) {
    // Each point takes two floats, hence the factor; reserving up front avoids reallocation while
    // the pen is drawing.
    points_.reserve(size_t(kPointCapacity) * 2);
}

TpSelect::~TpSelect() {
    stopOutlineTimer();
    // Still set only if the tool is destroyed without deactivate(), which otherwise hands the
    // action on and clears the member.
    delete action_;
    action_ = nullptr;
}

void TpSelect::setDisplayScaleSource(float (*source)()) {
    gSelectDisplayScale = source ? source : &defaultSelectDisplayScale;
}

// Having no layer stack counts as blocked, so callers that test this first can go on to use the
// current layer. A locked, hidden or text layer is blocked too.
bool TpSelect::isCurrentLayerBlocked() {
    PaintManager& paint = thePaintManager();
    if (!paint.getCurrentStack())
        return true;
    const int32_t position = paint.getCurrentLayerIndex(kStack);
    return paint.isLayerLocked(position, kStack) || paint.isTextLayer(position, kStack) ||
           !paint.isLayerVisible(position, kStack);
}

bool TpSelect::isPuckSuppressed() const {
    return !ktActionManager::instance().isPlaying() && penAway_;
}

bool TpSelect::isBusy() const {
    return state_ == Drawing || state_ == PlainDragged || state_ == FloatingDragged;
}

// Only the settled states count. While an outline is drawn or a puck is dragged this is false,
// even if the box has a size.
bool TpSelect::hasSelection() const {
    return (state_ == Plain || state_ == Floating) && box_.nx > 0 && box_.ny > 0;
}

bool TpSelect::getSelectionBox(ImageBox& box) const {
    // The box is written even when the result is false, so the caller must look at the return
    // value before using it.
    box = box_;
    return hasSelection();
}

TpPuck* TpSelect::activePuck() const {
    if (state_ == Plain)
        return selectionPuck_.get();
    if (state_ == Floating)
        return transformPuck_.get();
    return nullptr;
}

// Activation --------------------------------------------------------------------------------

void TpSelect::connectSignals() {
    TpSketchToolManager* tools = getSketchToolManager();
    // Both activate() and resume() come here. Connecting twice would deliver each pen event twice
    // and lose the first set of connections.
    if (!tools || isConnected())
        return;
    connections_[0] = connectCallback(tools->penDown, this, &TpSelect::onManagerPenDown);
    connections_[1] = connectCallback(tools->penUp, this, &TpSelect::onManagerPenUp);
    connections_[2] = connectCallback(tools->penDrag, this, &TpSelect::onManagerPenDrag);
    connections_[3] = connectCallback(tools->penMove, this, &TpSelect::onManagerPenMove);
    connections_[4] = connectCallback(tools->penMoveOverOverlay, this, &TpSelect::onManagerPenAway);
    connections_[5] = connectCallback(tools->viewChanged, this, &TpSelect::onManagerViewChanged);
    setConnected(true);
}

void TpSelect::disconnectSignals() {
    for (ktRTB::Connection*& connection : connections_)
        disconnectCallback(connection);
    setConnected(false);
}

void TpSelect::connectCompressor(bool on) {
    // Old connections are dropped even when switching on, so repeated calls never leave two sets
    // in place.
    for (ktRTB::Connection*& connection : compressorConnections_)
        disconnectCallback(connection);
    if (!on || !compressor_)
        return;
    compressorConnections_[0] =
        connectCallback(compressor_->downSignal, this, &TpSelect::onPenDownEvent);
    compressorConnections_[1] =
        connectCallback(compressor_->dragSignal, this, &TpSelect::onPenDragEvent);
    compressorConnections_[2] =
        connectCallback(compressor_->upSignal, this, &TpSelect::onPenUpEvent);
}

bool TpSelect::activate() {
    connectSignals();
    // The old helper is disconnected before it is replaced. The one retired by the last
    // deactivation is freed here, when the tool is no longer being ended from inside its signals.
    connectCompressor(false);
    retiredCompressor_.reset();
    compressor_ = std::make_unique<EventCompressHelper>(0.01);
    connectCompressor(true);
    undoGroup_ = nullptr;
    // The activation's mode comes first: the action's begin may restore a
    // selection in it.
    pivotValid_ = false;
    transformMode_ = true;
    // An action that is still open is kept, so activating again does not start a second recording.
    if (!action_) {
        action_ = createAction();
        action_->recordBegin(0.0f, 0.0f);
    }
    showModeImage(modeImageName());
    updateToolUI(true);
    updateCursor(0.0f, 0.0f);
    return true;
}

bool TpSelect::deactivate() {
    disconnectSignals();
    connectCompressor(false);
    // The tool may end from inside one of the helper's own signals.
    retiredCompressor_ = std::move(compressor_);
    if (TpSelectActionBase* action = action_) {
        // The member is cleared before the action ends, so anything that comes back into the tool
        // during the end finds no action to record on.
        action_ = nullptr;
        // The end runs `onEnd`, which drops what the tool holds.
        action->recordEnd(0.0f, 0.0f);
        TpPersistentLayerStackAction::close(action, false);
    }
    setInactive();
    // resetSelection() returns early while this flag is set, and the selection would then outlive
    // the tool.
    keepOnReset_ = false;
    resetSelection();
    updateToolUI(false);
    return true;
}

// Unlike deactivate(), this keeps the action, the compressor and the selection, so resume() only
// has to reconnect and show its interface again.
void TpSelect::suspend() {
    disconnectSignals();
    updateToolUI(false);
    if (TpPuck* puck = activePuck(); puck && puck->isShown())
        puck->hide();
}

void TpSelect::resume() {
    connectSignals();
    updateToolUI(true);
    showModeImage(modeImageName());
}

void TpSelect::onBegin() {
    pivotValid_ = false;
    thePaintManager().resetLassoSmoothing();
}

void TpSelect::onEnd() {
    pivotValid_ = false;
    // What the tool holds is committed as one undo step, as a commit
    // command would: the merge's paint records must not each become a step
    // of their own.
    const bool floating = state_ == Floating || state_ == FloatingDragged;
    const bool plain = state_ == Plain || state_ == PlainDragged;
    // A group that is already open is reused. Opening another would overwrite undoGroup_ and the
    // snapshot taken for the first.
    const bool ownGroup = (floating || plain) && !undoGroup_;
    if (ownGroup)
        beginUndoGroup("Commit");
    if (floating)
        dropFloatingSelection();
    else if (plain)
        dropPlainSelection();
    if (ownGroup)
        endUndoGroup();
    resetSelection();
}

// Pen callbacks: everything is recorded, the recording's execution acts -----------------------

void TpSelect::onManagerPenDown(const TpPenEvent& event) {
    // The active flag is set in onPenDownEvent(), after the compressor has passed the event on. A
    // down during a running stroke is dropped here, and so is an up that had no down.
    if (!isActive() && compressor_)
        compressor_->penDown(event);
}

void TpSelect::onManagerPenUp(const TpPenEvent& event) {
    if (isActive() && compressor_)
        compressor_->penUp(event);
}

void TpSelect::onManagerPenDrag(const TpPenEvent& event) {
    if (compressor_)
        compressor_->penDrag(event);
}

// Hover moves skip the compressor and are recorded as drags. That is how penDrag() comes to run in
// the Plain and Floating states, where it only tracks the puck.
void TpSelect::onManagerPenMove(const TpPenEvent& event) {
    penAway_ = false;
    if (action_)
        action_->recordDrag(event.pixelX(), event.pixelY());
    updateCursor(event.pixelX(), event.pixelY());
}

void TpSelect::onManagerPenAway(const TpPenEvent& event) {
    penAway_ = true;
    if (action_)
        action_->recordDrag(event.pixelX(), event.pixelY());
    if (TpSketchViewController* controller = TpSketchViewController::current())
        controller->setCursor(TpCanvasCursor::Arrow);
}

void TpSelect::onManagerViewChanged() {
    if (hasSelection())
        layoutButtons();
}

void TpSelect::onPenDownEvent(const TpPenEvent& event) {
    // Tested again on this side of the compressor, so that one stroke records one down.
    if (isActive())
        return;
    setActive();
    if (action_)
        action_->recordDown(event.pixelX(), event.pixelY());
}

void TpSelect::onPenDragEvent(const TpPenEvent& event) {
    if (TpSketchViewController* controller = TpSketchViewController::current())
        controller->discardPendingInput();
    if (isActive() && action_)
        action_->recordDrag(event.pixelX(), event.pixelY());
    updateCursor(event.pixelX(), event.pixelY());
}

void TpSelect::onPenUpEvent(const TpPenEvent& event) {
    if (!isActive())
        return;
    if (action_)
        action_->recordUp(event.pixelX(), event.pixelY());
    setInactive();
}

// Pen work -----------------------------------------------------------------------------------

bool TpSelect::startHandler(TpPuck* puck, int32_t nextState) {
    // Returns false when there is no visible puck or the pen is on none of its regions. The state
    // changes only once a handler exists, so after a failure the caller still sees Plain or
    // Floating and can drop that selection.
    if (!puck || !puck->isShown())
        return false;
    puck->hide();
    handler_.reset();
    const int32_t handle = puck->region();
    if (handle == -1)
        return false;
    handler_ =
        TpXFormSelection::create(*this, puck == selectionPuck_.get(), handle, lastWasResize_);
    if (!handler_)
        return false;
    state_ = nextState;
    handler_->computePivot();
    return true;
}

void TpSelect::penDown(float x, float y) {
    if (isCurrentLayerBlocked())
        return;
    if (hitsButton(x, y)) {
        changeMode(x, y);
        return;
    }
    // Both coordinate pairs are needed: the outline starts from the canvas position, while
    // handlers, pucks and the cursor work with the view position.
    float sx = x, sy = y;
    viewToCurrentStack(sx, sy);
    // Opened before anything changes, so that the snapshot holds the shape as it was before the
    // stroke. The group stays open during the drag and is closed on the way up.
    beginUndoGroup("Drag");
    if (state_ == Plain) {
        if (startHandler(selectionPuck_.get(), PlainDragged)) {
            refreshCursor(x, y);
            handler_->begin(x, y);
            lastPenX_ = x;
            lastPenY_ = y;
            return;
        }
        // The pen came down away from the puck, so the old selection is dropped within the same
        // undo group that will hold the new outline.
        dropPlainSelection();
    } else if (state_ == Floating) {
        if (startHandler(transformPuck_.get(), FloatingDragged)) {
            refreshCursor(x, y);
            handler_->begin(x, y);
            lastPenX_ = x;
            lastPenY_ = y;
            return;
        }
        dropFloatingSelection();
    }
    if (state_ == Drawing) {
        resetSelection();
        redrawView();
        return;
    }
    beginOutline(sx, sy, x, y);
}

void TpSelect::beginOutline(float sx, float sy, float x, float y) {
    clampToCanvas(sx, sy);
    anchorX_ = sx;
    anchorY_ = sy;
    // The start is rounded to the nearest pixel, so 10.6 becomes 11. The size of zero tells the
    // first outline point that the box is still unset.
    box_ = ImageBox(int32_t(sx + 0.5f), int32_t(sy + 0.5f), 0, 0, 0, 1);
    state_ = Drawing;
    pivotValid_ = false;
    points_.clear();
    gHaveLastLassoPoint = false;
    // The smoother keeps state between points; without the reset, the end of the previous outline
    // would pull on the start of this one.
    thePaintManager().resetLassoSmoothing();
    // The view position is passed because addOutlinePoint() does its own conversion; handing it sx
    // and sy would convert twice.
    addOutlinePoint(x, y);
    lastPenX_ = x;
    lastPenY_ = y;
}

void TpSelect::penDrag(float x, float y) {
    if (isCurrentLayerBlocked())
        return;
    switch (state_) {
    case Drawing:
        // A point the outline refuses (the pen's last one again, or one past
        // the lasso's cap) changes nothing to redraw, and finding the
        // outline's bounds walks every point.
        if (addOutlinePoint(x, y))
            invalidateOutline(true);
        break;
    case Plain:
    case Floating:
        // Returning here skips the update of the last pen position, so slow movement adds up:
        // three steps of 0.4 reach 1.2 and the third one acts.
        if (std::fabs(x - lastPenX_) < 1.0f && std::fabs(y - lastPenY_) < 1.0f)
            return;
        trackPuck(x, y);
        break;
    case PlainDragged:
    case FloatingDragged:
        if (std::fabs(x - lastPenX_) < 1.0f && std::fabs(y - lastPenY_) < 1.0f)
            return;
        if (handler_ && handler_->drag(x, y))
            invalidateOutline(false);
        break;
    default:
        break;
    }
    lastPenX_ = x;
    lastPenY_ = y;
}

void TpSelect::finishHandler(float x, float y, int32_t nextState) {
    // The state is settled before the handler ends, and the undo group is closed last so that the
    // handler's commit still lands in it.
    state_ = nextState;
    if (handler_) {
        handler_->end(x, y);
        handler_->commit(undoGroup_);
        handler_.reset();
    }
    TpPuck* puck = nextState == Plain ? static_cast<TpPuck*>(selectionPuck_.get())
                                      : static_cast<TpPuck*>(transformPuck_.get());
    float cx = x, cy = y;
    viewToCurrentStack(cx, cy);
    if (isNearSelection(cx, cy))
        showPuckAt(puck, x + 0.5f, y + 0.5f, false);
    else
        showPuckAt(puck, x, y, false);
    refreshCursor(x, y);
    endUndoGroup();
}

void TpSelect::penUp(float x, float y) {
    if (isCurrentLayerBlocked())
        return;
    switch (state_) {
    case Drawing:
        // An outline this small is taken for a tap: it is discarded, which also clears the
        // selection that the pen down replaced.
        if (isTinySelection()) {
            resetSelection();
            endUndoGroup();
            redrawView();
            return;
        }
        // In transform mode the pixels are lifted into a floating selection; otherwise only the
        // outline is kept and the pixels stay in the layer.
        if (transformMode_)
            liftSelection(lastPenX_, lastPenY_, x, y, true);
        else
            makePlainSelection(lastPenX_, lastPenY_, x, y, true);
        endUndoGroup();
        break;
    case FloatingDragged:
        floatMoved_ = true;
        finishHandler(x, y, Floating);
        break;
    case PlainDragged:
        // Read before finishHandler() releases the handler. Kinds from 8 up are the resize
        // handles, and the next handler is told whether the last one was such a resize.
        lastWasResize_ = handler_ && handler_->kind() >= 8;
        finishHandler(x, y, Plain);
        break;
    default:
        break;
    }
}

void TpSelect::clampToCanvas(float& x, float& y) const {
    int32_t bx = 0, by = 0, bw = 0, bh = 0;
    thePaintManager().getCanvasBounds(&bx, &by, &bw, &bh, kStack);
    // The far edge is included: on a canvas from 0 to 100 the value 100 is allowed, one past the
    // last pixel, so an outline can enclose the whole canvas.
    x = std::clamp(x, float(bx), float(bx + bw));
    y = std::clamp(y, float(by), float(by + bh));
}

bool TpSelect::isTinySelection() const {
    ImageBox box = box_;
    // With more than one point the bounds come from the outline itself, not from the box gathered
    // during the drag.
    if (pointCount() > 2) {
        const std::unique_ptr<TpSelectionShape> shape = snapshotShape();
        shape->computeBounds();
        box = shape->getBounds();
    }
    currentStackBoxToView(box);
    // The area is measured in view pixels, so what counts as tiny depends on the zoom: 8 by 8 is
    // 64 and tiny, 9 by 8 is 72 and kept. The 64-bit product cannot overflow.
    return int64_t(box.nx) * int64_t(box.ny) <= 64;
}

void TpSelect::showPuckAt(TpPuck* puck, float x, float y, bool centred) {
    if (!puck)
        return;
    if (centred)
        puck->setOffset(0, 0);
    puck->show(int32_t(x), int32_t(y));
}

void TpSelect::makePlainSelection(float puckX, float puckY, float testX, float testY,
                                  bool placePuck) {
    // The state is set first because hasSelection() accepts only settled states; an empty box
    // takes it back to None.
    state_ = Plain;
    if (hasSelection()) {
        transform_.setIdentity();
        transformInverse_.setIdentity();
        float tx = testX, ty = testY;
        viewToCurrentStack(tx, ty);
        // The puck is placed only if the test point lies outside the selection.
        if (placePuck && !isInsideSelection(tx, ty))
            showPuckAt(selectionPuck_.get(), puckX + 0.5f, puckY + 0.5f, true);
    } else {
        state_ = None;
    }
    startOutlineTimer();
}

void TpSelect::trackPuck(float x, float y) {
    if (isCurrentLayerBlocked())
        return;
    float sx = x, sy = y;
    viewToCurrentStack(sx, sy);
    TpPuck* puck = activePuck();
    if (!puck)
        return;
    // Appearing and staying use different tests: a hidden puck shows up only once the pen is
    // inside the selection, while a shown one is kept through the wider reach of
    // isNearSelection().
    if (puck->isShown()) {
        if (!(isNearSelection(sx, sy) && !hitsButton(x, y))) {
            puck->hide();
            showPuckAt(puck, x, y, false);
        }
    } else if (isInsideSelection(sx, sy)) {
        showPuckAt(puck, x, y, false);
    }
    if (puck->isShown())
        puck->follow(int32_t(x), int32_t(y));
}

// Switches between a floating and a plain selection over the same outline. With nothing selected,
// only the mode for the next outline changes; during a stroke the request is ignored.
void TpSelect::changeMode(float x, float y) {
    switch (state_) {
    case Floating:
        beginUndoGroup("changeMode");
        if (keepOnReset_)
            dropFloatingSelection();
        transformMode_ = false;
        // The far-off test point is meant to lie outside the selection, so that the puck is placed
        // wherever the button was tapped.
        makePlainSelection(x, y, -32000.0f, -32000.0f, true);
        endUndoGroup();
        break;
    case Plain:
        beginUndoGroup("changeMode");
        if (keepOnReset_)
            dropPlainSelection();
        transformMode_ = true;
        liftSelection(x, y, -32000.0f, -32000.0f, true);
        endUndoGroup();
        break;
    case None:
        transformMode_ = !transformMode_;
        break;
    default:
        break;
    }
}

void TpSelect::resetSelection() {
    // While this flag is set the selection survives a reset; deactivate() clears it first for that
    // reason.
    if (keepOnReset_)
        return;
    stopOutlineTimer();
    box_ = ImageBox(0, 0, 0, 0, 0, 1);
    anchorX_ = anchorY_ = 0.0f;
    state_ = None;
    points_.clear();
    pivotValid_ = false;
}

void TpSelect::translateOutline(float dx, float dy) {
    for (size_t i = 0; i + 1 < points_.size(); i += 2) {
        points_[i] += dx;
        points_[i + 1] += dy;
    }
    anchorX_ += dx;
    anchorY_ += dy;
    pivotX_ += dx;
    pivotY_ += dy;
    // The box is taken from the fractional anchor rather than shifted by itself. Two moves of 0.5
    // from 10 give 11, whereas truncating the box after each move would leave it at 10. The size
    // does not change.
    box_.x = int32_t(anchorX_);
    box_.y = int32_t(anchorY_);
}

// Undo groups and snapshots ----------------------------------------------------------------------

std::unique_ptr<TpSelectionShape> TpSelect::snapshotShape() const {
    auto shape = std::make_unique<TpSelectionShape>();
    shape->setState(state_);
    // The cast relies on a Point being two adjacent floats, x then y, which is how points_ stores
    // them; the count is halved to match.
    shape->setPoints(reinterpret_cast<const TpSelectionShape::Point*>(points_.data()),
                     pointCount() / 2);
    shape->setBounds(box_);
    shape->setTransformMode(transformMode_);
    return shape;
}

void TpSelect::restoreShape(const TpSelectionShape& shape) {
    state_ = shape.getState();
    int32_t count = 0;
    const TpSelectionShape::Point* points = shape.getPoints(count);
    points_.clear();
    for (int32_t i = 0; points && i < count; ++i) {
        points_.push_back(points[i].x);
        points_.push_back(points[i].y);
    }
    box_ = shape.getBounds();
    transformMode_ = shape.isTransformMode();
    // The anchor is not part of the snapshot and is rebuilt from the box. Left alone, the next
    // translateOutline() would move the box back to the old place.
    anchorX_ = float(box_.x);
    anchorY_ = float(box_.y);
    // A puck is hidden unless the restored state is its own drag, since its position belongs to
    // the shape that was just replaced.
    if (state_ != FloatingDragged && transformPuck_->isShown())
        transformPuck_->hide();
    if (state_ != PlainDragged && selectionPuck_->isShown())
        selectionPuck_->hide();
    layoutButtons();
    invalidateOutline(false);
}

TpSelectionState* TpSelect::captureState() {
    // Ownership of the snapshot passes to the caller.
    return snapshotShape().release();
}

void TpSelect::restoreState(const TpSelectionState& state) {
    // A state of another type is ignored. The outline timer then follows the restored shape,
    // running for a selection or an outline being drawn and stopped otherwise.
    if (const auto* shape = dynamic_cast<const TpSelectionShape*>(&state)) {
        restoreShape(*shape);
        if (hasSelection() || state_ == Drawing)
            startOutlineTimer();
        else
            stopOutlineTimer();
    }
}

void TpSelect::beginUndoGroup(const char* name) {
    // The snapshot is what undo returns to, so callers must begin the group before they change
    // state, box or points.
    pendingShape_ = snapshotShape();
    undoGroup_ = newUndoGroup(name);
    setOpenUndoGroupQuietly(undoGroup_);
}

void TpSelect::endUndoGroup() {
    // The command takes over the snapshot from before the change. Without an open group the
    // snapshot is simply discarded, and the members are cleared in either case.
    if (pendingShape_ && undoGroup_)
        new TpSelectCommand(undoGroup_, "Select", pendingShape_.release(), this);
    pendingShape_.reset();
    setOpenUndoGroupQuietly(nullptr);
    undoGroup_ = nullptr;
}

// Hit tests
// ----------------------------------------------------------------------------------------

void TpSelect::mapToMask(float& x, float& y) const {
    PaintManager& paint = thePaintManager();
    int32_t ox = 0, oy = 0;
    paint.getStackOrigin(&ox, &oy, kStack);
    // The inverse transform works in coordinates that include the stack origin, so the origin is
    // added before it and removed after it. With origin 5, an identity transform and a mask offset
    // of 3, x = 10 becomes 15, then 10, then 7.
    x += float(ox);
    y += float(oy);
    transformInverse_.apply(x, y);
    x -= float(ox);
    y -= float(oy);
    int32_t mx = 0, my = 0;
    paint.getSelectionOffset(&mx, &my, kStack);
    x -= float(mx);
    y -= float(my);
}

bool TpSelect::isInsideSelection(float x, float y) const {
    // Without a mask the box decides, with both edges included: x 10 and width 5 cover 10 to 14.
    if (!maskImage_)
        return x >= float(box_.x) && x <= float(box_.x + box_.nx - 1) && y >= float(box_.y) &&
               y <= float(box_.y + box_.ny - 1);
    mapToMask(x, y);
    PixelValue sample;
    maskImage_->getPixel(int32_t(x), int32_t(y), 0, sample);
    // Low mask values mean selected and high ones masked off, so the halfway value of 127 still
    // counts as inside.
    return sample.samples[0] <= 127;
}

bool TpSelect::isNearSelection(float x, float y) const {
    if (isInsideSelection(x, y))
        return true;
    const float scale = gSelectDisplayScale();
    const float u = 1.0f / (scale > 0.0f ? scale : 1.0f);
    // The distances are divided by the display scale: at scale 2 the reach is 32, the diagonal 23
    // and the step 1. An offset of 46 along both axes is about 65 away, so the diagonals reach
    // about as far as the straight lines.
    const float reach = 64.0f * u, diagonal = 46.0f * u, step = 2.0f * u;
    // Sampling along a cross and then two diagonals finds most nearby selections cheaply, before
    // the pixel scan further down is needed.
    for (float f = -reach; f < reach; f += step)
        if (isInsideSelection(x + f, y) || isInsideSelection(x, y + f))
            return true;
    for (float f = -diagonal; f < diagonal; f += step)
        if (isInsideSelection(x + f, y + f) || isInsideSelection(x + f, y - f))
            return true;
    const auto grow = int32_t(64.0f / (scale > 0.0f ? scale : 1.0f));
    // A pen beyond the enlarged box cannot be near, which spares the full scan. Without a mask the
    // box is the selection, so passing this test is enough.
    if (x < float(box_.x - grow) || x > float(box_.x + box_.nx + grow) ||
        y < float(box_.y - grow) || y > float(box_.y + box_.ny + grow))
        return false;
    if (!maskImage_)
        return true;
    // The cap bounds the cost of the scan at small display scales: at 0.1 the reach would be 640
    // and is held to 512.
    const int32_t r = std::min(int32_t(reach), 512);
    if (r < 1)
        return false;
    float x0 = x - float(r), y0 = y - float(r), x1 = x + float(r), y1 = y + float(r);
    mapToMask(x0, y0);
    mapToMask(x1, y1);
    // The inverse transform can swap the corners, for example after mirroring, so they are sorted
    // before the loops use them as limits.
    const auto left = int32_t(std::min(x0, x1)), right = int32_t(std::max(x0, x1));
    const auto bottom = int32_t(std::min(y0, y1)), top = int32_t(std::max(y0, y1));
    PixelValue sample;
    for (int32_t py = bottom; py <= top; ++py)
        for (int32_t px = left; px <= right; ++px) {
            maskImage_->getPixel(px, py, 0, sample);
            if (sample.samples[0] <= 127)
                return true;
        }
    return false;
}

// Cursor
// -------------------------------------------------------------------------------------------

void TpSelect::updateCursor(float x, float y) {
    refreshCursor(x, y);
}

void TpSelect::refreshCursor(float x, float y) {
    int32_t kind = ownCursor();
    // The order sets the priority: a blocked layer refuses whatever the pen is over, then a button
    // or a visible puck shows the arrow, and a running drag shows its handler's kind. If none
    // applies, the tool's own cursor stands.
    if (isCurrentLayerBlocked()) {
        kind = TpCanvasCursor::Refusal;
    } else if (hitsButton(x, y) || (state_ == Plain && selectionPuck_->isShown()) ||
               (state_ == Floating && transformPuck_->isShown())) {
        kind = TpCanvasCursor::Arrow;
    } else if ((state_ == PlainDragged || state_ == FloatingDragged) && handler_) {
        switch (handler_->kind()) {
        case 0:
            kind = TpCanvasCursor::Refusal;
            break;
        case 1:
            kind = TpCanvasCursor::Pan;
            break;
        case 2:
            kind = TpCanvasCursor::Rotate;
            break;
        case 3:
            kind = TpCanvasCursor::Scale;
            break;
        // These four kinds are the resize handles, the same ones penUp() recognises by a kind of 8
        // or more.
        case 8:
        case 9:
        case 10:
        case 11:
            kind = TpCanvasCursor::Resize;
            break;
        default:
            kind = TpCanvasCursor::Move;
            break;
        }
    }
    if (TpSketchViewController* controller = TpSketchViewController::current())
        controller->setCursor(kind);
}

void TpSelect::redrawView() const {
    if (TpSketchViewController* controller = TpSketchViewController::current())
        controller->redraw();
}

// Commands through the action
// ------------------------------------------------------------------------

void TpSelect::requestCommit() {
    pivotValid_ = false;
    ktWaitCursor wait;
    if (action_)
        action_->recordCommit();
}

void TpSelect::requestPaste() {
    // Ignored during playback, so that replaying recorded work does not record a new paste in the
    // middle of it.
    if (action_ && !ktActionManager::instance().isPlaying())
        action_->recordPaste();
}

void TpSelect::requestSelectAll() {
    if (action_ && !ktActionManager::instance().isPlaying())
        action_->recordSelectAll();
}

void TpSelect::requestCrop() {
    // The same rule holds for cropping: it needs an open action, so nothing happens before
    // activation or after deactivation, nor while actions are playing.
    if (action_ && !ktActionManager::instance().isPlaying())
        action_->recordCrop();
}
