/*
 * Decides for each pen contact whether it drags a handle of the guide or draws a stroke, and shows
 * the guide accordingly. Pen events go through the compressor, whose signals call the
 * `onCompressed` methods; these set `consumed_`, which `penDown` and `penDrag` return. `active_`
 * is the index of the grabbed handle, or `handleCount()` for none. Pen up, hover and resize arrive
 * through the manager's signals, connected by `connectShownSignals` and cut by `leaveShownState`.
 * The read-out label, another overlay, is kept here as well.
 */
#include "Application/Guides/TpGuideTool.h"

#include "Application/Guides/IRulerManipulator.h"
#include "Application/Guides/TpGuidePainter.h"

#include "Application/Actions/TpToolIds.h"
#include "Application/Document/TpLSVBase.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Shell/TpDrawImage.h"
#include "Application/Shell/TpDrawImageText.h"
#include "Application/Shell/EventCompressHelper.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/PaintCore/Manager/PaintManager.h"

namespace {

constexpr double kDoubleTapSeconds = 0.4;
constexpr double kCompressSeconds = 0.01;

// Whether a guide drag told the paint manager the view is navigating; the
// flag is shared by every guide.
bool gGuideNavigating = false;

} // namespace

TpGuideTool::TpGuideTool(TpSketchToolManager* manager) : TpTool(manager) {
    doubleTap = false;
    makeCompressor();
}

TpGuideTool::~TpGuideTool() {
    // Another guide may have become the active snap tool by now; that one is left in place.
    if (TpSnapTool::activeSnapTool() == this)
        TpSnapTool::clearActive();
    // `onPenUp` passes its event to the compressor, so the manager's signals are cut before the
    // compressor is destroyed.
    disconnectCallback(penUpConnection_);
    disconnectCallback(hoverConnection_);
    disconnectCallback(resizedConnection_);
    compressor_.reset();
}

void TpGuideTool::makeCompressor() {
    compressor_ = std::make_unique<EventCompressHelper>(kCompressSeconds);
    ktRTB::connect(compressor_->downSignal,
                   ktRTB::makeFunction(this, &TpGuideTool::onCompressedDown), connections);
    ktRTB::connect(compressor_->dragSignal,
                   ktRTB::makeFunction(this, &TpGuideTool::onCompressedDrag), connections);
    ktRTB::connect(compressor_->upSignal, ktRTB::makeFunction(this, &TpGuideTool::onCompressedUp),
                   connections);
}

bool TpGuideTool::isPanZoomCurrent() const {
    TpSketchToolManager* manager = getSketchToolManager();
    return manager && manager->isCurrentTool(TpToolId::kPanZoom);
}

// Reading the size also updates the frame's height. `drawLabel` relies on this, since it converts
// the label's position through the frame right afterwards.
void TpGuideTool::readViewSize(int& width, int& height) {
    guideViewSize(width, height);
    frame_.setHeight(height);
}

bool TpGuideTool::penDown(const TpPenEvent& event) {
    if (isPanZoomCurrent())
        return false;
    (void)compressor_->penDown(event);
    // Set by the down handler if the compressor raised its signal during the call; otherwise this
    // is still the answer to the last event it passed on.
    return consumed_;
}

bool TpGuideTool::penDrag(const TpPenEvent& event) {
    (void)compressor_->penDrag(event);
    return consumed_;
}

void TpGuideTool::onCompressedDown(const TpPenEvent& event) {
    active_ = handleCount();
    doubleTap = false;
    const double now = toolClockSeconds();
    // The clock is monotonic; a reading before the last tap is no double
    // tap all the same.
    const double since = now - lastTapTime;
    // A `lastTapTime` of 0 means nothing was grabbed yet. Grabs at 10.0 s and 10.3 s make a double
    // tap, while 10.0 s and 10.5 s make two separate grabs.
    const bool soonAfterGrab = lastTapTime > 0.0 && since >= 0.0 && since < kDoubleTapSeconds;
    // Handles are tried in index order and the first hit wins, so where two overlap the lower
    // index gets the pen.
    for (int i = 0; i < handleCount(); ++i) {
        IRulerManipulator* handle = handleAt(i);
        if (!handle || !handle->hitTest(event))
            continue;
        active_ = i;
        // Only a tap on a handle is a double tap: a stroke begun soon after
        // a handle's drag must still end as a stroke, its handles shown again.
        if (soonAfterGrab) {
            doubleTap = true;
            handle->doubleTap();
            // With no handle active and `doubleTap` set, the drags and the pen up that follow this
            // tap reach no handle.
            active_ = handleCount();
            consumed_ = true;
            return;
        }
        frame_.roundedPenPixel(event, grabX_, grabY_);
        handle->beginDrag(event);
        lastTapTime = now;
        handle->setState(2);
        consumed_ = true;
        return;
    }
    // No handle was hit, so the pen is drawing: handles and read-out disappear and the guide fades
    // to 0.3. `drawing_` makes the pen up reverse all this, and the event is reported as not
    // consumed so that it can go on as a stroke.
    for (int i = 0; i < handleCount(); ++i)
        if (IRulerManipulator* handle = handleAt(i))
            handle->hide();
    drawing_ = true;
    enterDrawingMode();
    setReadoutVisible(false);
    setGuideOpacity(0.3f);
    refreshView();
    consumed_ = false;
}

void TpGuideTool::onCompressedDrag(const TpPenEvent& event) {
    // The slot is tested: a coalesced drag may arrive after the guide
    // dropped its handles.
    IRulerManipulator* handle = active_ < handleCount() ? handleAt(active_) : nullptr;
    if (handle) {
        handle->drag(event);
        consumed_ = true;
    } else {
        consumed_ = false;
    }
}

void TpGuideTool::onCompressedUp(const TpPenEvent& event) {
    // The double tap did its work on pen down. The flag stays set until the next down clears it.
    if (doubleTap)
        return;
    IRulerManipulator* handle = active_ < handleCount() ? handleAt(active_) : nullptr;
    if (handle) {
        // A pen lifted while still over the handle leaves it in the hover state instead of the
        // normal one.
        handle->setState(handle->hitTest(event) ? 1 : 0);
        active_ = handleCount();
        // The end may close the guide, which deletes the handle.
        handle->endDrag(event);
        return;
    }
    active_ = handleCount();
    // The flag is tested because `leaveShownState` may have ended the drawing already; a late pen
    // up must not show handles again.
    if (drawing_) {
        for (int i = 0; i < handleCount(); ++i)
            if (IRulerManipulator* h = handleAt(i))
                h->show();
        drawing_ = false;
        leaveDrawingMode();
        setReadoutVisible(true);
        setGuideOpacity(1.0f);
        refreshView();
    }
}

void TpGuideTool::onPenUp(const TpPenEvent& event) {
    (void)compressor_->penUp(event);
}

void TpGuideTool::onHover(const TpPenEvent& event) {
    if (isPanZoomCurrent())
        return;
    // Each handle is updated, not just the one under the pen, so a handle the pen has left goes
    // back to normal.
    for (int i = 0; i < handleCount(); ++i)
        if (IRulerManipulator* handle = handleAt(i))
            handle->setState(handle->hitTest(event) ? 1 : 0);
}

void TpGuideTool::onViewResizedSignal() {
    onViewResized();
}

void TpGuideTool::beginManipulationCommon() {
    manipulating_ = true;
    PaintManager& m = guidePaintManager();
    m.flushPendingPaint();
    // Since the flag is shared, a second begin does not tell the paint manager again, and the end
    // that finds the flag set switches navigating off.
    if (!gGuideNavigating) {
        m.setNavigating(true);
        gGuideNavigating = true;
    }
}

void TpGuideTool::endManipulationCommon() {
    manipulating_ = false;
    // The final picture is drawn and the view refreshed while the manager still counts as
    // navigating; that mode is left last.
    redrawAfterManipulation();
    refreshView();
    if (gGuideNavigating) {
        guidePaintManager().setNavigating(false);
        gGuideNavigating = false;
    }
}

void TpGuideTool::refreshView() {
    PaintManager& m = guidePaintManager();
    // The current stack is checked first, because the proxy question is asked about that stack.
    if (m.getCurrentStack() && m.isInProxy(PaintManager::kCurrent))
        (void)m.exitProxy(PaintManager::kCurrent);
    if (TpSketchViewController* controller = TpSketchViewController::current())
        controller->redraw();
}

void TpGuideTool::connectShownSignals() {
    // Connecting twice would deliver each pen up and hover twice and lose the first connections'
    // handles, which are needed to cut them.
    if (isConnected())
        return;
    if (TpSketchToolManager* manager = getSketchToolManager()) {
        penUpConnection_ = connectCallback(manager->penUp, this, &TpGuideTool::onPenUp);
        hoverConnection_ = connectCallback(manager->penMove, this, &TpGuideTool::onHover);
        resizedConnection_ =
            connectCallback(manager->viewResized, this, &TpGuideTool::onViewResizedSignal);
    }
    setConnected(true);
}

void TpGuideTool::leaveShownState() {
    // A guide can go away in the middle of a drag, with no `endManipulationCommon` to follow.
    // Without this the paint manager would be left navigating. No redraw is made here.
    if (manipulating_) {
        manipulating_ = false;
        if (gGuideNavigating) {
            guidePaintManager().setNavigating(false);
            gGuideNavigating = false;
        }
    }
    // Only the mode is left; unlike in `onCompressedUp`, handles and read-out are not shown again.
    if (drawing_) {
        drawing_ = false;
        leaveDrawingMode();
    }
    disconnectCallback(penUpConnection_);
    disconnectCallback(hoverConnection_);
    disconnectCallback(resizedConnection_);
    setConnected(false);
    // A drag still waiting in the compressor would reach handles that are
    // about to go: it is dropped, and nothing is grabbed.
    active_ = handleCount();
    consumed_ = false;
    compressor_->discardPending();
}

// The read-out ------------------------------------------------------------------

namespace {

TpLSVBase* labelView() {
    TpSketchViewController* controller = TpSketchViewController::current();
    return controller ? controller->canvasView() : nullptr;
}

} // namespace

void TpGuideTool::drawLabel(const ktString::IString& text, const ktString::IString& sizing) {
    // `sizing` is used only while no label image exists; later calls draw `text` into the same
    // image. `labelDraw_` is a plain pointer into what `label_` holds, so it is valid only as long
    // as that reference is.
    if (!label_) {
        ilImage* made = renderLabelImage(nullptr, sizing, 1.0f);
        label_ = ilImageRef(made);
        labelDraw_ = dynamic_cast<TpDrawImage*>(made);
    }
    if (labelDraw_)
        (void)renderLabelImage(labelDraw_, text, 1.0f);
    int w = 0, h = 0;
    readViewSize(w, h);
    const int lw = label_ ? label_->getWidth() : 0, lh = label_ ? label_->getHeight() : 0;
    const float bottom = float(h - 20);
    // Centred near the bottom edge, with y down: in an 800 x 600 view, a 120 x 30 label gets x =
    // 399 - 60 = 339 and its top at y = 579 - 30 = 549.
    labelX_ = int(float(w / 2) - 1.0f) - lw / 2;
    labelY_ = int(bottom - 1.0f) - lh;
    TpLSVBase* view = labelView();
    // A label already on show is moved and then replaced by itself, because its pixels changed
    // while the image object stayed the same. One not on show is left to `addLabelOverlay`.
    if (view && label_ && view->hasOverlay(label_.get())) {
        int x = 0, y = 0;
        labelPosition(x, y);
        (void)view->moveOverlay(label_.get(), TpOverlayPosition{x, y}, true);
        (void)view->replaceOverlayImage(label_.get(), label_.get(), true);
    }
}

void TpGuideTool::labelPosition(int& x, int& y) const {
    x = labelX_;
    y = frame_.overlayBottom(labelY_, label_ ? label_->getHeight() : 0);
}

void TpGuideTool::addLabelOverlay(bool immediate) {
    TpLSVBase* view = labelView();
    // A label the view already has is not added again, so this may be called repeatedly.
    if (!view || !label_ || view->hasOverlay(label_.get()))
        return;
    int x = 0, y = 0;
    labelPosition(x, y);
    (void)view->addOverlay(label_.get(), TpOverlayPosition{x, y}, immediate, 1.0f, true);
}

void TpGuideTool::removeLabelOverlay() {
    if (TpLSVBase* view = labelView(); view && label_)
        (void)view->removeOverlay(label_.get(), true, true);
}

// Works through opacity alone: the overlay stays in the view, and `drawLabel` goes on updating it
// while hidden.
void TpGuideTool::setReadoutVisible(bool visible) {
    if (TpLSVBase* view = labelView(); view && label_)
        (void)view->setOverlayOpacityOf(label_.get(), visible ? 1.0f : 0.0f, true);
}
