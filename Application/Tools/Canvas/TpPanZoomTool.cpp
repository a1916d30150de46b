/*
 * Lets the pen zoom, pan or turn the canvas view, depending on the puck region where the drag
 * starts. Pen events pass through a compressor to the recorded action, whose execution drives the
 * gesture and pen methods below, live and in a replay. Each drag keeps its starting values and
 * works out the whole view transform from them at every step, stores it in the paint manager and
 * has the view repainted. The region found at pen-down stays in force until pen-up, when the puck
 * returns.
 */
#include "Application/Actions/TpToolIds.h"
#include "Application/Tools/Canvas/TpPanZoomTool.h"

#include "Application/Tools/Canvas/TpCanvasLabel.h"
#include "Application/Tools/Canvas/TpPanZoomPuck.h"
#include "Application/Tools/Canvas/TpTurnAngle.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpPanZoomAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Document/TpCanvasCursor.h"
#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/TpLSVBase.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/TpSketchWindowController.h"
#include "Application/Document/TpViewGeometry.h"
#include "Application/Shell/EventCompressHelper.h"
#include "Application/Shell/Win32/TpWin32DrawImage.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/Base/OS/ktNumberFormat.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <cmath>
#include <cstdlib>

namespace {

// Set while a pan, zoom or turn of the view by this tool runs, so that the
// paint manager's navigating mode is switched once per drag.
bool gPanZoomNavigating = false;

// Returns a copy, so a change takes effect only through storeViewTransform. Without a current
// stack the identity stands in, and callers need no check of their own.
CanvasTransform currentViewTransform() {
    if (thePaintManager().getCurrentStack())
        if (const CanvasTransform* t = thePaintManager().getStackTransform(PaintManager::kCurrent))
            return *t;
    CanvasTransform identity;
    identity.reset();
    return identity;
}

void storeViewTransform(const CanvasTransform& transform) {
    if (thePaintManager().getCurrentStack())
        thePaintManager().setStackTransform(transform, PaintManager::kCurrent);
}

// What follows every drag step that set a new transform. Pan and zoom tell
// the listeners before the repaint, a turn after it.
void afterViewStep(bool notifyFirst) {
    TpSketchViewController* controller = TpSketchViewController::current();
    if (!controller)
        return;
    // The crop tool lent its canvas to this one and hears no view change:
    // its button would stay where the selection was before the step.
    if (const TpToolServices& services = toolServices();
        services.placeCropDecorations && TpSketchToolManager::exists())
        if (ktTool* crop = TpSketchToolManager::instance().findTool(TpToolId::kCrop))
            services.placeCropDecorations(crop);
    if (notifyFirst)
        controller->notifyViewChanged();
    controller->repaint();
    if (!notifyFirst)
        controller->notifyViewChanged();
}

// Half away from zero, as a whole number.
long roundAway(float value) {
    return std::lround(value);
}

} // namespace

TpPanZoomTool::TpPanZoomTool(ktToolManager* toolManager)
    : TpTool(toolManager), puck_(std::make_unique<TpPanZoomPuck>(false)) {
    setTemporaryKey(2);
}

TpPanZoomTool::~TpPanZoomTool() {
    delete action_;
    action_ = nullptr;
    // The marker may still lie on the view if the tool goes away during a turn, so its overlay is
    // taken off first.
    if (rotationMarker_)
        showRotationMarker(false);
    puck_.reset();
}

// A replay ignores the flag, since it reflects where the live pen is and not the recorded one.
bool TpPanZoomTool::isPuckSuppressed() const {
    return !ktActionManager::instance().isPlaying() && suppressed_;
}

// Activation ------------------------------------------------------------------------

bool TpPanZoomTool::activate() {
    TpSketchToolManager* tools = getSketchToolManager();
    if (!tools)
        return false;
    // Activating twice without a deactivation between must not connect the callbacks twice, or
    // each pen event would be recorded twice.
    if (!isConnected()) {
        connections_[0] = connectCallback(tools->penDrag, this, &TpPanZoomTool::onPenDrag);
        connections_[1] = connectCallback(tools->penMove, this, &TpPanZoomTool::onPenMove);
        connections_[2] = connectCallback(tools->penDown, this, &TpPanZoomTool::onPenDown);
        connections_[3] = connectCallback(tools->penUp, this, &TpPanZoomTool::onPenUp);
        connections_[4] =
            connectCallback(tools->penMoveOverOverlay, this, &TpPanZoomTool::onPenMoveOverOverlay);
        setConnected(true);
    }
    compressor_.start(this, connections, &TpPanZoomTool::onCompressedDown,
                      &TpPanZoomTool::onCompressedDrag, &TpPanZoomTool::onCompressedUp);
    // An action left from an earlier activation is discarded, so there is one recording for each
    // activation.
    delete action_;
    action_ = new TpPanZoomAction(true);
    action_->recordBegin(0.0f, 0.0f);
    // Asked at each activation, as the answer may have changed; without the hook, turning is off.
    puck_->setRotateEnabled(canvasHooks().canRotateCanvas && canvasHooks().canRotateCanvas());
    showModeImage(ktString::IString(u"modeIndicator_panZoom.png"));
    updateToolUI(true);
    return true;
}

bool TpPanZoomTool::deactivate() {
    for (ktRTB::Connection*& connection : connections_)
        disconnectCallback(connection);
    setConnected(false);
    compressor_.stop();
    // The member is cleared before the action is closed, so the handlers, which all test it,
    // record nothing more into it. isActive() is read before setInactive(), because closing needs
    // to know whether a drag was still running.
    if (TpPanZoomAction* action = action_) {
        action_ = nullptr;
        TpPersistentLayerStackAction::close(action, isActive());
    }
    setInactive();
    updateToolUI(false);
    return true;
}

void TpPanZoomTool::updateCursor(float, float) {
    int32_t kind = TpCanvasCursor::Arrow;
    // Outside a drag the arrow stays, even over a puck region; the puck itself shows what a press
    // would do.
    if (isActive()) {
        switch (puck_->region()) {
        case 1:
            kind = TpCanvasCursor::Zoom;
            break;
        case 2:
            kind = TpCanvasCursor::Pan;
            break;
        case 3:
            kind = TpCanvasCursor::Rotate;
            break;
        default:
            break;
        }
    }
    if (TpSketchViewController* controller = TpSketchViewController::current())
        controller->setCursor(kind);
}

// Pen callbacks: everything is recorded ------------------------------------------------

void TpPanZoomTool::onPenDown(const TpPenEvent& event) {
    // Only the press is held back. Drags and pen-up always pass, so a drag already begun can
    // finish over an overlay.
    if (!isPuckSuppressed())
        compressor_.penDown(event);
}

void TpPanZoomTool::onPenDrag(const TpPenEvent& event) {
    compressor_.penDrag(event);
}

void TpPanZoomTool::onPenUp(const TpPenEvent& event) {
    compressor_.penUp(event);
}

void TpPanZoomTool::onPenMove(const TpPenEvent& event) {
    // Moves without contact are recorded as drags as well. As the tool is not active then, penDrag
    // takes them as hovering and moves the puck along.
    suppressed_ = false;
    if (action_)
        action_->recordDrag(event.pixelX(), event.pixelY());
}

void TpPanZoomTool::onPenMoveOverOverlay(const TpPenEvent& event) {
    // Over the lagoon or a pad the puck reads nothing and ignores a press.
    suppressed_ = true;
    if (action_)
        action_->recordDrag(event.pixelX(), event.pixelY());
}

void TpPanZoomTool::onCompressedDown(const TpPenEvent& event) {
    if (isPuckSuppressed())
        return;
    // The close tab is acted on here and not recorded as a press, so a replay does not leave the
    // tool.
    if (puck_->region() == -1) {
        leaveThroughClose();
        return;
    }
    if (action_)
        action_->recordDown(event.pixelX(), event.pixelY());
}

void TpPanZoomTool::onCompressedDrag(const TpPenEvent& event) {
    // The view follows the newest pen position, not a queue of old ones.
    if (TpSketchViewController* controller = TpSketchViewController::current())
        controller->discardPendingInput();
    if (action_)
        action_->recordDrag(event.pixelX(), event.pixelY());
}

void TpPanZoomTool::onCompressedUp(const TpPenEvent& event) {
    if (action_)
        action_->recordUp(event.pixelX(), event.pixelY());
}

void TpPanZoomTool::leaveThroughClose() {
    ktToolManager* tools = manager();
    if (!tools)
        return;
    // A temporary tool is ended rather than switched, which hands control back through the
    // manager's own route.
    if (tools->isTemporaryTool(kId)) {
        tools->endTemporaryTool();
        return;
    }
    // Going back to the layer transform would start a transform nobody
    // asked for: the brush (or the fill it stands for) takes over instead.
    if (ktTool* previous = tools->previousTool();
        previous && previous->id() != TpToolId::kTransformLayer) {
        tools->switchToPreviousTool();
        return;
    }
    // Reached when there is no previous tool or when it is the layer transform.
    TpSketchToolManager* sketch = getSketchToolManager();
    tools->setCurrentTool(sketch && sketch->isFloodFillCurrent() ? TpToolId::kFloodFill
                                                                 : TpSketchToolManager::kBrushTool);
}

// The action's execution ---------------------------------------------------------------

void TpPanZoomTool::beginGesture(TpPuckOffsets* offsets) {
    if (ktActionManager::instance().isPlaying()) {
        // A replay never shows a live close button, and puts the puck where
        // it was when the gesture was recorded.
        puck_->setCloseEnabled(false);
        if (offsets)
            puck_->setOffset(offsets->x, offsets->y);
    } else {
        // A temporary use gets no close tab. The offset is reset so that the live puck starts out
        // centred on the pen.
        puck_->setCloseEnabled(!isTemporary());
        puck_->setOffset(0, 0);
    }
}

void TpPanZoomTool::endGesture() {
    puck_->hide();
}

void TpPanZoomTool::penDown(float x, float y) {
    if (isPuckSuppressed())
        return;
    // The begin methods read the view before anything moves. The puck is hidden after them, but
    // its region is still read by penDrag, penUp and updateCursor.
    switch (puck_->region()) {
    case 1:
        beginZoom(x, y);
        break;
    case 2:
        beginPan(x, y);
        break;
    case 3:
        beginRotate(x, y);
        break;
    default:
        break; // off the puck: the tool is busy until the pen comes up
    }
    setActive();
    puck_->hide();
    lastX_ = x;
    lastY_ = y;
    updateCursor(x, y);
}

void TpPanZoomTool::penDrag(float x, float y) {
    if (isActive()) {
        // The last position is left alone when a step is skipped, so slow movement adds up: two
        // moves of 0.6 pixels in one direction make 1.2, and the second one counts.
        if (std::fabs(x - lastX_) < 1.0f && std::fabs(y - lastY_) < 1.0f)
            return;
        lastX_ = x;
        lastY_ = y;
        // The region of the pen-down: the hidden puck does not hit-test.
        switch (puck_->region()) {
        case 1:
            dragZoom(x, y);
            break;
        case 2:
            dragPan(x, y);
            break;
        case 3:
            dragRotate(x, y);
            break;
        default:
            break;
        }
        return;
    }
    // Without a running drag the pen only hovers, and the puck is shown or moved along with it.
    const auto ix = int32_t(x);
    const auto iy = int32_t(y);
    if (puck_->isShown())
        puck_->follow(ix, iy);
    else
        puck_->show(ix, iy);
    updateCursor(x, y);
}

void TpPanZoomTool::penUp(float x, float y) {
    if (isActive()) {
        // The region is the one penDown began with, so each begin method gets its matching end
        // before the tool turns inactive.
        switch (puck_->region()) {
        case 1:
            endZoom();
            break;
        case 2:
            endPan();
            break;
        case 3:
            endRotate();
            break;
        default:
            break;
        }
        setInactive();
    }
    // The puck comes back at the offset from the pen it had at pen-down.
    puck_->show(int32_t(x), int32_t(y));
    updateCursor(x, y);
}

// Navigation state ------------------------------------------------------------------------

void TpPanZoomTool::beginNavigation() {
    if (!gPanZoomNavigating) {
        thePaintManager().setNavigating(true);
        gPanZoomNavigating = true;
    }
    // The guides hide while the view moves.
    if (canvasHooks().navigationStarted)
        canvasHooks().navigationStarted();
}

void TpPanZoomTool::endNavigation() {
    // Navigating mode ends first, so that the scroll bars, the hook and the final repaint work on
    // a view at rest. The repaint comes last to include what the hook changed.
    if (gPanZoomNavigating) {
        thePaintManager().setNavigating(false);
        gPanZoomNavigating = false;
    }
    TpSketchViewController* controller = TpSketchViewController::current();
    if (controller && controller->scrollBarsVisible())
        controller->updateScrollBars();
    if (canvasHooks().navigationEnded)
        canvasHooks().navigationEnded();
    if (controller)
        controller->repaint();
}

// Zoom -----------------------------------------------------------------------------------

void TpPanZoomTool::beginZoom(float x, float y) {
    zoomStartX_ = x;
    zoomStartY_ = y;
    const CanvasTransform t = currentViewTransform();
    // Kept with the sign turned round: minus tx is where the canvas origin lies on the view, which
    // dragZoom needs. Panning uses the same two fields without the change of sign.
    startOffsetX_ = -t.tx;
    startOffsetY_ = -t.ty;
    startScale_ = t.sx;
    zoomAxis_ = 0;
    beginNavigation();
    showZoomLabel(true);
}

void TpPanZoomTool::dragZoom(float x, float y) {
    const float dx = x - zoomStartX_;
    const float dy = y - zoomStartY_;
    // Past 10 pixels of movement, both directions added, the larger one is locked in for the rest
    // of the drag: (8, -4) adds up to 12 and picks x. Until then both count together.
    if (zoomAxis_ == 0 && std::fabs(dx) + std::fabs(dy) > 10.0f)
        zoomAxis_ = std::fabs(dx) >= std::fabs(dy) ? 1 : 2;
    const float power = zoomAxis_ == 1 ? dx : zoomAxis_ == 2 ? dy : dx + dy;
    // Equal movements multiply the scale by equal factors: 139 pixels roughly double it, and 139
    // the other way halve it. Starting from startScale_ each time keeps rounding from piling up.
    float scale = std::pow(1.005f, power) * startScale_;
    TpViewGeometry::clampZoomScale(scale);
    CanvasTransform t = currentViewTransform();
    t.sx = t.sy = scale;
    t.update();
    // The canvas point under the pen-down position stays put, to a pixel.
    const float k = startScale_ != 0.0f ? scale / startScale_ : 1.0f;
    const float ex = zoomStartX_ + (startOffsetX_ - zoomStartX_) * k;
    const float ey = zoomStartY_ + (startOffsetY_ - zoomStartY_) * k;
    t.tx = -std::trunc(ex);
    t.ty = -std::trunc(ey);
    storeViewTransform(t);
    afterViewStep(true);
    // The window must have the new zoom before the label is refreshed, because the label prefers
    // the window's value to the transform's.
    if (TpSketchWindowController* window = TpSketchWindowController::current())
        window->setZoom(scale);
    showZoomLabel(true);
}

void TpPanZoomTool::endZoom() {
    showZoomLabel(false);
    endNavigation();
}

// A zoom of 1.5 reads "150.0% (Zoom)". Zeros are kept so that the text does not change length with
// each step; the word is localized when resources exist.
ktString::IString TpPanZoomTool::zoomLabelText(float zoom) {
    ktNumberFormat format;
    format.kind = ktNumberFormat::Plain;
    format.decimals = 1;
    format.trimZeros = false;
    ktString::IString text = format.format(double(zoom) * 100.0);
    text += ktString::IString(u"% ");
    ktResourceManager* resources = ktResourceManager::instance();
    text += resources ? resources->localizedString(ktString::IString(u"(Zoom)"))
                      : ktString::IString(u"(Zoom)");
    return text;
}

void TpPanZoomTool::showZoomLabel(bool show) {
    if (!show) {
        TpCanvasLabel::hide();
        return;
    }
    float zoom = currentViewTransform().sx;
    if (TpSketchWindowController* window = TpSketchWindowController::current())
        zoom = window->zoom();
    TpCanvasLabel::show(zoomLabelText(zoom));
}

// Pan ------------------------------------------------------------------------------------

void TpPanZoomTool::beginPan(float x, float y) {
    startX_ = x;
    startY_ = y;
    beginNavigation();
    const CanvasTransform t = currentViewTransform();
    // The offset at pen-down is the base for the whole drag, so truncating at each step does not
    // add up to a drift.
    startOffsetX_ = t.tx;
    startOffsetY_ = t.ty;
}

void TpPanZoomTool::dragPan(float x, float y) {
    CanvasTransform t = currentViewTransform();
    t.tx = startOffsetX_;
    t.ty = startOffsetY_;
    storeViewTransform(t);
    // On a turned view the pen's movement is turned back into the canvas's
    // axes, so the canvas still moves with the pen.
    float a[2] = {startX_, startY_};
    float b[2] = {x, y};
    rotatePointAbout(a, t.rotation, 0.0f, 0.0f);
    rotatePointAbout(b, t.rotation, 0.0f, 0.0f);
    // The offset runs against the canvas's movement, hence start minus current: on an unturned
    // view, a pen going from x = 100 to 130 lowers tx by 30 and the canvas moves 30 to the right.
    t.tx = std::trunc(a[0] - b[0] + startOffsetX_);
    t.ty = std::trunc(a[1] - b[1] + startOffsetY_);
    storeViewTransform(t);
    afterViewStep(true);
}

void TpPanZoomTool::endPan() {
    endNavigation();
}

// Turn -----------------------------------------------------------------------------------

float TpPanZoomTool::angleAt(float x, float y) const {
    // The centre is set by dragRotate, which must store it before it calls this.
    return turnAngleAbout(rotationCentreX_, rotationCentreY_, x, y);
}

void TpPanZoomTool::beginRotate(float x, float y) {
    startX_ = x;
    startY_ = y;
    beginNavigation();
    // dragRotate adds the pen's turn to this angle, so a second drag goes on from where the first
    // one ended.
    startRotation_ = currentViewTransform().rotation;
    rotation_ = 0.0f;
    showRotationMarker(true);
}

void TpPanZoomTool::dragRotate(float x, float y) {
    TpSketchViewController* controller = TpSketchViewController::current();
    const int32_t width = controller ? controller->viewWidth() : 0;
    const int32_t height = controller ? controller->viewHeight() : 0;
    // Taken anew at each step, so the turn stays about the middle even if the view is resized
    // during the drag.
    const float cx = float(width >> 1);
    const float cy = float(height >> 1);
    rotationCentreX_ = cx;
    rotationCentreY_ = cy;
    rotation_ = angleAt(startX_, startY_) - angleAt(x, y) + startRotation_;
    // Within 5 degrees of a right angle the turn moves in steps of 5.
    const long n = std::labs(roundAway(rotation_));
    const long m = n % 90;
    // The distance is measured on the rounded angle: 92 gives m = 2 and becomes 90, 93 becomes 95,
    // and 47 is left as it is.
    if (m < 5 || 90 - m < 5)
        rotation_ = float(roundAway(rotation_ / 5.0f) * 5);
    // Whole turns are taken off and the sign is kept: -370 becomes -10. The fraction goes too, so
    // 400.6 becomes 40.
    if (std::fabs(rotation_) >= 360.0f)
        rotation_ = float(static_cast<long>(rotation_) % 360);
    CanvasTransform t = currentViewTransform();
    t.rotation = rotation_;
    // An unturned view keeps its centre at the origin.
    t.cx = rotation_ == 0.0f ? 0.0f : cx;
    t.cy = rotation_ == 0.0f ? 0.0f : cy;
    t.update();
    storeViewTransform(t);
    afterViewStep(false);
    showRotationMarker(true);
}

void TpPanZoomTool::endRotate() {
    // The marker goes first, so the repaint in endNavigation already shows the view without it.
    showRotationMarker(false);
    endNavigation();
}

ilImageRef TpPanZoomTool::makeRotationMarker() {
    const int32_t s = TpPuck::displayScale();
    TpWin32DrawImage* image = TpWin32DrawImage::create(16 * s, 16 * s);
    if (!image)
        return {};
    ilImageRef marker(image);
    const float c = 8.0f * float(s);
    const float w = float(s);
    const ktColor white(1.0f, 1.0f, 1.0f, 1.0f);
    const ktColor black(0.0f, 0.0f, 0.0f, 1.0f);
    // Each smaller black dot or ring needs the white beside it, which keeps the marker visible on
    // light and dark canvases. The black dot is drawn after the white one, which would otherwise
    // cover it.
    image->beginDrawing();
    image->drawEllipse(c, c, 3.0f * w, 1.0f, 0.0f, nullptr, &white, w, nullptr, 0);
    image->drawEllipse(c, c, 1.5f * w, 1.0f, 0.0f, nullptr, &black, w, nullptr, 0);
    image->drawEllipse(c, c, 5.5f * w, 1.0f, 0.0f, &white, nullptr, w, nullptr, 0);
    image->drawEllipse(c, c, 7.0f * w, 1.0f, 0.0f, &black, nullptr, w, nullptr, 0);
    image->endDrawing();
    return marker;
}

void TpPanZoomTool::showRotationMarker(bool show) {
    TpSketchViewController* controller = TpSketchViewController::current();
    TpLSVBase* view = controller ? controller->canvasView() : nullptr;
    if (!show) {
        // The view is given the bare picture pointer, so the overlay is removed before the
        // reference lets go. Without a view the reference is still dropped.
        if (view && rotationMarker_)
            view->removeOverlay(rotationMarker_.get(), true, true);
        rotationMarker_.reset();
        return;
    }
    if (!controller || !view)
        return;
    const bool fresh = !rotationMarker_;
    if (fresh)
        rotationMarker_ = makeRotationMarker();
    if (!rotationMarker_)
        return;
    TpOverlayPosition at;
    at.x = controller->viewWidth() / 2 - rotationMarker_->getWidth() / 2;
    at.y = controller->viewHeight() / 2 - rotationMarker_->getHeight() / 2;
    // A marker that exists may have lost its overlay on the view; it is then added again, since
    // there is nothing to move.
    if (fresh || !view->hasOverlay(rotationMarker_.get()))
        view->addOverlay(rotationMarker_.get(), at, true, 1.0f, true);
    else
        view->moveOverlay(rotationMarker_.get(), at, true);
}
