/*
 * Turns pen input on the canvas into recorded warp gestures and carries those gestures out on the
 * manipulator. Pen signals pass through the compressor to the onCompressed handlers, which record
 * into action_; beginWarp, pressAt, dragTo, releaseAt and endWarp then act on the manipulator when
 * the recorded events are executed. activate connects the pen and opens the action; deactivate
 * closes the action and hands it to the action manager. commitOnEnd_ carries the choice made on
 * the canvas through to endWarp.
 */
#include "Application/Selection/Warp/TpWarpTool.h"

#include "Application/Actions/TpWarpAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Document/TpCanvasCursor.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Selection/Warp/TpWarpManipulator.h"
#include "Application/Shell/EventCompressHelper.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/OS/ktTimer.h"
#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/PaintCore/Manager/PaintManager.h"

namespace {

TpWarpTool::ManipulatorFactory gManipulatorFactory = nullptr;

// Shift alone locks the drag's axis; with any other key it does not.
constexpr uint32_t kShiftAlone = 1;

} // namespace

TpWarpTool::TpWarpTool(ktToolManager* manager) : TpTool(manager) {
    // Without a factory the tool has no manipulator, which is why the code below tests the pointer
    // before it uses it.
    if (gManipulatorFactory)
        manipulator_.reset(gManipulatorFactory(this, getSketchToolManager()));
    compressor_ = std::make_unique<EventCompressHelper>(0.05);
    compressorConnections_[0] =
        connectCallback(compressor_->downSignal, this, &TpWarpTool::onCompressedDown);
    compressorConnections_[1] =
        connectCallback(compressor_->dragSignal, this, &TpWarpTool::onCompressedDrag);
    compressorConnections_[2] =
        connectCallback(compressor_->upSignal, this, &TpWarpTool::onCompressedUp);
}

TpWarpTool::~TpWarpTool() {
    // The connections call back into this object, so they go before the compressor and the timer
    // that could still signal.
    for (ktRTB::Connection*& connection : compressorConnections_)
        disconnectCallback(connection);
    disconnectCallback(timerConnection_);
    connectPenSignals(false);
    returnTimer_.reset();
    delete action_;
    action_ = nullptr;
    // The manipulator may call back into the tool while it goes.
    manipulator_.reset();
}

void TpWarpTool::setManipulatorFactory(ManipulatorFactory factory) {
    gManipulatorFactory = factory;
}

void TpWarpTool::registerTool() {
    TpSketchToolManager::setToolFactory(
        kId, [](TpSketchToolManager* manager) -> TpTool* { return new TpWarpTool(manager); });
    TpToolServices& services = toolServices();
    // The services pass whichever tool they hold; the cast makes any other tool answer false here
    // and do nothing in applyPendingWarp.
    services.hasPendingWarp = [](ktTool* tool) {
        auto* warp = dynamic_cast<TpWarpTool*>(tool);
        return warp && warp->hasPendingWarp();
    };
    services.applyPendingWarp = [](ktTool* tool) {
        if (auto* warp = dynamic_cast<TpWarpTool*>(tool))
            warp->commitPendingWarp();
    };
}

void TpWarpTool::connectPenSignals(bool on) {
    // Old connections are dropped even when connecting, so a repeated call cannot deliver one pen
    // event twice.
    for (ktRTB::Connection*& connection : penConnections_)
        disconnectCallback(connection);
    TpSketchToolManager* tools = getSketchToolManager();
    if (!on || !tools)
        return;
    penConnections_[0] = connectCallback(tools->penDown, this, &TpWarpTool::onPenDown);
    penConnections_[1] = connectCallback(tools->penDrag, this, &TpWarpTool::onPenDrag);
    penConnections_[2] = connectCallback(tools->penMove, this, &TpWarpTool::onPenMove);
    penConnections_[3] =
        connectCallback(tools->penMoveOverOverlay, this, &TpWarpTool::onPenMoveOverOverlay);
    penConnections_[4] = connectCallback(tools->penUp, this, &TpWarpTool::onPenUp);
}

bool TpWarpTool::activate() {
    ktWaitCursor wait;
    if (!isConnected()) {
        connectPenSignals(true);
        setConnected(true);
    }
    deactivated_ = false;
    // A cancel in an earlier session left this false; unless it is set again, the next warp would
    // be thrown away on leaving the tool.
    commitOnEnd_ = true;
    if (!action_)
        action_ = new TpWarpAction(true);
    setActive();
    action_->recordBegin(0.0f, 0.0f);
    updateToolUI(true);
    return true;
}

bool TpWarpTool::deactivate() {
    ktWaitCursor wait;
    // A second call must not end the action again; only activate clears this flag.
    if (deactivated_)
        return true;
    deactivated_ = true;
    connectPenSignals(false);
    setConnected(false);
    if (TpWarpAction* action = action_) {
        action->recordEnd(0.0f, 0.0f);
        // The member is cleared before perform, so that neither a call made back into the tool nor
        // the destructor reaches an action that has been handed over.
        action_ = nullptr;
        ktActionManager::instance().perform(action, false);
    }
    setInactive();
    updateToolUI(false);
    return true;
}

void TpWarpTool::suspend() {
    // The action and the open warp are left alone: suspending only cuts off the pen and hides the
    // grips, and resume carries on with the same warp.
    connectPenSignals(false);
    setConnected(false);
    updateToolUI(false);
    if (manipulator_)
        manipulator_->hideGrips();
}

void TpWarpTool::resume() {
    if (!isConnected()) {
        connectPenSignals(true);
        setConnected(true);
    }
    updateToolUI(true);
    if (manipulator_)
        manipulator_->showGrips();
}

void TpWarpTool::updateCursor(float, float) {
    updateWarpCursor();
}

// The live pen --------------------------------------------------------------------------

void TpWarpTool::onPenDown(const TpPenEvent& event) {
    (void)compressor_->penDown(event);
}

void TpWarpTool::onPenDrag(const TpPenEvent& event) {
    (void)compressor_->penDrag(event);
}

void TpWarpTool::onPenUp(const TpPenEvent& event) {
    (void)compressor_->penUp(event);
}

void TpWarpTool::onCompressedDown(const TpPenEvent& event) {
    // A press that comes straight after the pen was over an overlay (the
    // lagoon) belongs to that overlay, not to the warp.
    if (overOverlay_)
        return;
    if (action_)
        action_->recordDown(event.pixelX(), event.pixelY());
    updateWarpCursor();
}

void TpWarpTool::onCompressedDrag(const TpPenEvent& event) {
    float x = event.pixelX(), y = event.pixelY();
    // The lock adjusts x and y before they are recorded, so the action holds the constrained
    // positions and a replay does not need the modifier key.
    if (manipulator_)
        manipulator_->constrainDrag(event.getModifiers() == kShiftAlone, x, y);
    if (action_)
        action_->recordDrag(x, y);
    updateWarpCursor();
}

void TpWarpTool::onCompressedUp(const TpPenEvent& event) {
    if (action_)
        action_->recordUp(event.pixelX(), event.pixelY());
    updateWarpCursor();
}

void TpWarpTool::onPenMove(const TpPenEvent& event) {
    overOverlay_ = false;
    if (manipulator_ && manipulator_->isEditing()) {
        int32_t id = -1;
        if (!manipulator_->hitTest(event.pixelX(), event.pixelY(), id))
            manipulator_->highlight(-1, false);
        // When hitTest answers false, id can still name zone 15 or 16. Grip highlights are cleared
        // first and the zone is then highlighted, because warpCursor learns about the zones
        // through highlighted().
        manipulator_->highlight(id, true);
    }
    updateWarpCursor();
}

void TpWarpTool::onPenMoveOverOverlay(const TpPenEvent&) {
    // Stays set until the pen next moves over the plain canvas, so a press made in between is
    // ignored by onCompressedDown.
    overOverlay_ = true;
    if (manipulator_ && manipulator_->isEditing())
        manipulator_->highlight(-1, false);
    updateWarpCursor();
}

int32_t TpWarpTool::warpCursor() const {
    PaintManager& paint = thePaintManager();
    const int32_t layer = paint.getCurrentLayerIndex(PaintManager::kCurrent);
    const bool usable = !paint.isLayerLocked(layer, PaintManager::kCurrent) &&
                        paint.isLayerVisible(layer, PaintManager::kCurrent);
    // A locked or hidden layer cannot be warped, so the refusal cursor wins over any highlighted
    // grip.
    if (!usable || !manipulator_ || !manipulator_->isEditing())
        return TpCanvasCursor::Refusal;
    const int32_t grip = manipulator_->highlighted();
    if (grip == 15)
        return TpCanvasCursor::WarpMove;
    if (grip == 16)
        return TpCanvasCursor::WarpRotate;
    return TpCanvasCursor::Arrow;
}

void TpWarpTool::updateWarpCursor() {
    if (TpSketchViewController* controller = TpSketchViewController::current())
        controller->setCursor(warpCursor());
}

// The recorded events' execution ----------------------------------------------------------

void TpWarpTool::beginWarp() {
    if (!manipulator_)
        return;
    thePaintManager().flushPendingPaint();
    // A warp still open is put back first, so that the new one starts from the layer's own pixels
    // and not from a half-made warp.
    if (manipulator_->isEditing())
        manipulator_->endEdit(false);
    (void)manipulator_->beginEdit();
}

void TpWarpTool::pressAt(float x, float y) {
    if (!manipulator_ || !manipulator_->isEditing())
        return;
    const bool playing = ktActionManager::instance().isPlaying();
    // No hovering precedes a replayed press, so a highlight left by the live pen could name the
    // wrong grip; it is cleared and the press is forced onto the grip under the point.
    if (playing)
        manipulator_->highlight(-1, false);
    manipulator_->press(x, y, playing);
}

void TpWarpTool::dragTo(float x, float y) {
    if (manipulator_ && manipulator_->isEditing())
        manipulator_->drag(x, y);
}

void TpWarpTool::releaseAt(float x, float y) {
    if (manipulator_ && manipulator_->isEditing())
        manipulator_->release(x, y);
}

void TpWarpTool::endWarp() {
    if (manipulator_)
        manipulator_->endEdit(commitOnEnd_);
}

// Ending -----------------------------------------------------------------------------------

void TpWarpTool::finishFromGrip(bool commit, bool deferred) {
    // Set before the tool switch, since endWarp reads it when the gesture ends.
    commitOnEnd_ = commit;
    if (!deferred) {
        returnToPreviousTool();
        return;
    }
    // The connection belongs to the previous timer, which the next assignment destroys.
    disconnectCallback(timerConnection_);
    returnTimer_ = std::make_unique<ktTimer>(0, nullptr, false);
    timerConnection_ =
        connectCallback(returnTimer_->fired, this, &TpWarpTool::returnToPreviousTool);
    returnTimer_->start();
}

void TpWarpTool::returnToPreviousTool() {
    // The timer is stopped but not freed, because this may be running inside its own fired signal;
    // the next deferred finish or the destructor frees it.
    if (returnTimer_)
        returnTimer_->stop();
    if (ktToolManager* tools = manager())
        tools->switchToPreviousTool();
}

bool TpWarpTool::hasPendingWarp() const {
    return manipulator_ && manipulator_->isEditing();
}

void TpWarpTool::commitPendingWarp() {
    // Commits whatever commitOnEnd_ says and ends only the edit; the tool itself stays active.
    if (hasPendingWarp())
        manipulator_->endEdit(true);
}
