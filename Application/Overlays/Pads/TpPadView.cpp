/*
 * Runs a round pad that floats over the canvas: a centre that starts the pad's own action, a rim
 * that drags the pad and a button that closes it. Pen events enter through onPenDown, onPenDrag
 * and onPenUp, pass through the event compressor and come back by its signals to the handlePen
 * methods, which do the work and leave their answer in handled_. Child views get each event first.
 * state_ picks the picture slot, and render() loads pictures when needed and keeps the canvas
 * overlay in step with it.
 */
#include "Application/Overlays/Pads/TpPadView.h"

#include "Application/Document/TpCanvasCursor.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Overlays/Pads/TpPadDiagnostics.h"
#include "Application/Overlays/Lagoon/TpHighResolutionImages.h"
#include "Application/Overlays/Pads/TpPadImages.h"

#include "Components/Base/OS/ScopedResourceScale.h"
#include "Application/Shell/EventCompressHelper.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Utility/ktRTBFunction.h"

namespace {

constexpr int32_t kPuckSide = 95;

} // namespace

TpPadView::TpPadView(const TpViewPosition& position) : TpPadView(position, -1) {}

TpPadView::TpPadView(const TpViewPosition& position, int32_t id)
    : TpViewGroup(position, id), eventCompressor_(std::make_unique<EventCompressHelper>(0.01)) {
    connectPenEvents(true);
    // Without a current controller the pad is still built, but it never hears of scale changes.
    if (TpSketchViewController* view = TpSketchViewController::current()) {
        scaleSource_ = view;
        scaleConnection_ =
            ktRTB::connect(view->scaleChanged,
                           ktRTB::makeFunction(this, &TpPadView::onScaleChanged), connections_);
    }
}

TpPadView::~TpPadView() {
    // The signals are cut before the compressor is destroyed, so no held event can reach a pad
    // that is half torn down.
    connectPenEvents(false);
    eventCompressor_.reset();
    // This runs before the pictures are reset, because the overlay is found through images_.
    if (isShown()) {
        // Hidden without the subclass's bookkeeping: it is gone already.
        state_ = 0;
        (void)synchronizeOverlay(shownImage_, images_);
    }
    // scaleSource_ may point to a controller that is already gone, so it is used only after it
    // proves to be the current one.
    if (scaleConnection_ && TpSketchViewController::current() == scaleSource_)
        static_cast<TpSketchViewController*>(scaleSource_)
            ->scaleChanged.disconnect(scaleConnection_);
    scaleConnection_ = nullptr;
    for (ilImageRef& image : images_)
        image.reset();
    baseImage_.reset();
    overImage_.reset();
}

void TpPadView::onScaleChanged() {
    // Dropping the pictures empties slot 1, which makes the next loadImages fetch them at the
    // resolution of the new scale.
    releaseImages();
}

int32_t TpPadView::regionAt(int32_t a, int32_t b) {
    // The button is a circle of radius 10 about (82, 84). It is tested first because it overlaps
    // the disc, whose rim would otherwise claim part of it.
    if ((82 - a) * (82 - a) + (84 - b) * (84 - b) <= 100)
        return kCloseButton;
    // A triangular corner bridges the disc and the button and drags like the rim. The point (88,
    // 74) is 136 from the button's centre in squared distance and 2389 from the disc's, so it
    // misses both, but 4 + 20 = 24 puts it here.
    if (a < 92 && b < 94 && (92 - a) + (94 - b) <= 34)
        return kRim;
    // Squared distances avoid a root: 2209 is 47 squared, the disc's edge, and 676 is 26 squared,
    // where the centre ends. At b = 49, a = 71 gives 625 and is centre, while a = 72 gives 676 and
    // is rim.
    const int32_t d = (a - 46) * (a - 46) + (b - 49) * (b - 49);
    if (d > 2209)
        return kOutside;
    if (d >= 676)
        return kRim;
    return kCentre;
}

bool TpPadView::hitTest(const TpPenEvent& event) {
    if (!isShown())
        return false;
    // Children are asked first since they may lie outside the puck's own outline.
    if (childAtPoint(event))
        return true;
    return regionAt(rounded(event.x) - x_, rounded(event.y) - y_) != kOutside;
}

bool TpPadView::onHover(const TpPenEvent& event) {
    if (!isShown() || !isEnabled())
        return false;
    if (TpViewGroup::onHover(event))
        return true;
    const int32_t region = regionAt(rounded(event.x) - x_, rounded(event.y) - y_);
    // Pictures are recomposed only when the state really changes, not at each hover event.
    auto become = [&](int32_t state) {
        if (state_ != state) {
            state_ = state;
            composeImages(state);
            update();
        }
    };
    if (region == kOutside) {
        become(1);
        return false;
    }
    if (region == kCloseButton) {
        // In hotkey mode the button does not light up, and the state stays as it was.
        if (!hotkeyMode_)
            become(2);
    } else {
        become(1);
    }
    if (TpSketchViewController* view = TpSketchViewController::current())
        view->setCursor(TpCanvasCursor::Arrow);
    return true;
}

bool TpPadView::holdsPen() const {
    return penHeld_;
}

bool TpPadView::onPenDown(const TpPenEvent& event) {
    eventCompressor_->penDown(event);
    // handled_ speaks for this event only because handlePenDown resets it first, which relies on
    // the compressor emitting downSignal before penDown returns.
    return handled_;
}

bool TpPadView::onPenDrag(const TpPenEvent& event) {
    eventCompressor_->penDrag(event);
    // The compressor may hold the drag for its timer: what the pad did with
    // an earlier event says nothing of this one, whether it holds the pen
    // does.
    return isEnabled() && (holdsPen() || captured_ != nullptr);
}

bool TpPadView::onPenUp(const TpPenEvent& event) {
    eventCompressor_->penUp(event);
    return handled_;
}

void TpPadView::beginHotkeyMode() {
    if (TpSketchToolManager::instance().isCurrentTool(0))
        hotkeyMode_ = true;
}

void TpPadView::handlePenDown(const TpPenEvent& event) {
    handled_ = false;
    penHeld_ = false;
    if (!isEnabled())
        return;
    if (TpViewGroup::onPenDown(event)) {
        handled_ = true;
        return;
    }
    closeArmed_ = false;
    // Hotkey mode comes before the shown test and the regions, so a press anywhere starts the
    // centre's action even while the pad is hidden.
    if (hotkeyMode_) {
        setVisible(false);
        onCenterPressed();
        handled_ = true;
        penHeld_ = true;
        return;
    }
    if (!isShown())
        return;
    const int32_t px = rounded(event.x);
    const int32_t py = rounded(event.y);
    // Regions are measured from the pad's corner, so the same numbers hold wherever the pad has
    // been moved.
    pressRegion_ = regionAt(px - x_, py - y_);
    switch (pressRegion_) {
    case kCentre:
        lastPenX_ = px;
        lastPenY_ = py;
        state_ = 3;
        setVisible(false);
        onCenterPressed();
        handled_ = true;
        penHeld_ = true;
        break;
    case kRim:
        lastPenX_ = px;
        lastPenY_ = py;
        state_ = 4;
        beginMove(event);
        handled_ = true;
        penHeld_ = true;
        break;
    case kCloseButton:
        // The press only arms the button; handlePenUp decides whether the pad closes.
        if (!hotkeyMode_)
            closeArmed_ = true;
        handled_ = true;
        penHeld_ = true;
        break;
    default:
        break;
    }
}

void TpPadView::handlePenDrag(const TpPenEvent& event) {
    handled_ = false;
    if (!isEnabled())
        return;
    if (captured_ && TpViewGroup::onPenDrag(event)) {
        handled_ = true;
        return;
    }
    // States 3 and 4 are set by a press on the centre or the rim, so a drag that began elsewhere
    // is ignored outside hotkey mode.
    if (!hotkeyMode_ && state_ != 3 && state_ != 4)
        return;
    const int32_t px = rounded(event.x);
    const int32_t py = rounded(event.y);
    const int32_t dx = px - lastPenX_;
    const int32_t dy = py - lastPenY_;
    if (state_ == 4 && !hotkeyMode_) {
        if (moving_) {
            // The pad moves by the pen's step since the last drag event: at (100, 60), a pen going
            // from (140, 90) to (146, 87) takes it to (106, 57). Steps between rounded positions
            // add up exactly, so rounding does not build up over a long drag.
            setPosition(clampToCanvas(TpViewPosition{x_ + dx, y_ + dy}));
            onMoved(event);
            handled_ = true;
        }
        update();
    } else {
        handled_ = true;
    }
    lastPenX_ = px;
    lastPenY_ = py;
}

void TpPadView::handlePenUp(const TpPenEvent& event) {
    handled_ = false;
    penHeld_ = false;
    if (!isEnabled())
        return;
    if (captured_ && TpViewGroup::onPenUp(event)) {
        handled_ = true;
        return;
    }
    if (closeArmed_) {
        // Lifting the pen off the button cancels the close, but the event still counts as handled.
        if (regionAt(rounded(event.x) - x_, rounded(event.y) - y_) == kCloseButton)
            toggleShown();
        closeArmed_ = false;
        handled_ = true;
    } else if (moving_) {
        endMove(event);
        handled_ = true;
    }
}

void TpPadView::connectPenEvents(bool connect) {
    EventCompressHelper& compressor = *eventCompressor_;
    if (connect) {
        ktRTB::connect(compressor.downSignal,
                       ktRTB::makeFunction<const TpPenEvent&>(this, &TpPadView::handlePenDown),
                       connections_);
        ktRTB::connect(compressor.dragSignal,
                       ktRTB::makeFunction<const TpPenEvent&>(this, &TpPadView::handlePenDrag),
                       connections_);
        ktRTB::connect(compressor.upSignal,
                       ktRTB::makeFunction<const TpPenEvent&>(this, &TpPadView::handlePenUp),
                       connections_);
    } else {
        compressor.downSignal.disconnectObject(this);
        compressor.dragSignal.disconnectObject(this);
        compressor.upSignal.disconnectObject(this);
    }
}

void TpPadView::toggleShown() {
    // The pictures are loaded before the place is chosen because defaultPlacement measures them.
    // Hiding skips all this and keeps the position.
    if (!isShown()) {
        (void)loadImages();
        const TpViewPosition place = defaultPlacement();
        composeImages(state_);
        setPosition(place);
    }
    setShown(!isShown());
}

void TpPadView::beginMove(const TpPenEvent& event) {
    (void)event;
    moving_ = true;
}

void TpPadView::endMove(const TpPenEvent& event) {
    (void)event;
    moving_ = false;
}

bool TpPadView::loadImages() {
    // Returns true only when this call did the loading, which tells render() that no slot is on
    // the canvas yet. Slots 1, 3 and 4 share the base picture, and slot 2 is filled only when a
    // second name is given.
    if (images_[1])
        return false;
    const std::vector<ktString::IString> names = padImageNames();
    if (names.empty())
        return false;
    const ScopedResourceScale scale(isHighResolutionDisplay());
    ktResourceManager* resources = ktResourceManager::instance();
    images_[0].reset();
    baseImage_ = resources->loadImage(names[0]);
    images_[1] = baseImage_;
    images_[3] = baseImage_;
    images_[4] = baseImage_;
    if (names.size() > 1) {
        overImage_ = resources->loadImage(names[1]);
        images_[2] = overImage_;
    }
    return true;
}

int32_t TpPadView::width() {
    if (!images_[1])
        return kPuckSide;
    // Pixels become view units: a picture 190 wide at scale 2 gives 95, the same as the size
    // assumed before loading.
    return static_cast<int32_t>(static_cast<float>(images_[1]->getWidth()) / displayScale());
}

int32_t TpPadView::height() {
    if (!images_[1])
        return kPuckSide;
    return static_cast<int32_t>(static_cast<float>(images_[1]->getHeight()) / displayScale());
}

void TpPadView::render() {
    if (loadImages())
        shownImage_ = 0;
    const int32_t change = synchronizeOverlay(shownImage_, images_);
    // A positive change reports the picture now on the canvas, a negative one reports that it is
    // gone, and zero reports nothing.
    if (change > 0)
        onOverlayImageChanged(images_[static_cast<size_t>(state_)].get());
    else if (change < 0)
        onOverlayImageChanged(nullptr);
}

void TpPadView::applyOpacity(float effective) {
    // Slot 0 stands for hidden, so there is no overlay whose opacity could be set.
    if (shownImage_ <= 0 || !images_[static_cast<size_t>(shownImage_)])
        return;
    if (TpLayerStackView* canvas = canvasView())
        (void)canvas->setOverlayOpacityOf(images_[static_cast<size_t>(shownImage_)].get(),
                                          effective, true);
}

TpViewPosition TpPadView::clampToCanvas(const TpViewPosition& p) {
    const TpSketchViewController* view = TpSketchViewController::current();
    const int32_t w = width(), h = height();
    const int32_t canvasWidth = view ? view->logicalWidth() : 0;
    const int32_t canvasHeight = view ? view->logicalHeight() : 0;
    TpViewPosition out = p;
    if (out.x <= 0)
        out.x = 0;
    else if (out.x >= canvasWidth - w)
        out.x = canvasWidth - w;
    if (out.y <= 0)
        out.y = 0;
    else if (out.y >= canvasHeight - h)
        out.y = canvasHeight - h;
    return out;
}

TpViewPosition TpPadView::keepOnCanvas() {
    padDiagnostic("Before: %d, %d\n", x_, y_);
    const TpViewPosition kept = clampToCanvas(position());
    padDiagnostic("After: %d, %d\n", kept.x, kept.y);
    setPosition(kept);
    // Draws at once instead of waiting for an update, so the canvas already matches the place that
    // is returned.
    render();
    return kept;
}

TpViewPosition TpPadView::defaultPlacement() {
    const TpSketchViewController* view = TpSketchViewController::current();
    // The scale is cut to a whole number and held to at least 1, so a scale below 1 cannot cause a
    // division by zero.
    const int32_t s = std::max(1, static_cast<int32_t>(displayScale()));
    const int32_t iw = images_[1] ? images_[1]->getWidth() / s : kPuckSide;
    const int32_t ih = images_[1] ? images_[1]->getHeight() / s : kPuckSide;
    const int32_t canvasWidth = view ? view->logicalWidth() : 0;
    const int32_t canvasHeight = view ? view->logicalHeight() : 0;
    TpViewPosition p = position();
    // A remembered place is kept while about half the pad is on the canvas, and each axis is
    // judged alone. With a width of 95 on a canvas 1000 wide, x from -47 to 953 stays and 954
    // falls back to 92, leaving y untouched.
    if (p.x < -(iw / 2) || p.x > canvasWidth - iw / 2)
        p.x = 92;
    // The default place leaves 42 units between the pad's lower edge and
    // the canvas's, beside the lagoon in the lower corner. View
    // coordinates count upward from the bottom, so that edge is y itself;
    // counted from the top it would put the pad near the top edge.
    if (p.y < -(ih / 2) || p.y > canvasHeight - ih / 2)
        p.y = 42;
    return p;
}

void TpPadView::releaseImages() {
    // The order matters: overlays leave the canvas while their pictures are still held, then the
    // slots are emptied, and only then is the listener hook told that no picture is shown.
    // composeImages runs last, on the emptied slots.
    removeOverlays(images_);
    for (ilImageRef& image : images_)
        image.reset();
    baseImage_.reset();
    overImage_.reset();
    shownImage_ = 0;
    onOverlayImageChanged(nullptr);
    TpViewGroup::releaseImages();
    composeImages(state_);
    // The next render adds the overlay of the new pictures and reports it.
    update();
}
