/*
 * Gives the floating views their default behaviour and keeps each one's overlay image on the
 * canvas matching its state. Showing, hiding and dimming change plain fields first and then call
 * the virtual hooks `update`, `onShownChanged` or `applyOpacity`, where subclasses do the drawing.
 * A subclass that owns images calls `synchronizeOverlay`, which compares the wanted state with the
 * one last shown and makes the matching canvas calls.
 */
#include "Application/Overlays/Pads/TpView.h"

#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchViewController.h"

TpView::TpView(const TpViewPosition& position, int32_t id)
    : x_(position.x), y_(position.y), id_(id) {}

TpView::~TpView() = default;

bool TpView::onHover(const TpPenEvent& event) {
    (void)event;
    return false;
}

bool TpView::onPenDrag(const TpPenEvent& event) {
    (void)event;
    return false;
}

bool TpView::onPenDown(const TpPenEvent& event) {
    (void)event;
    setPressed(true);
    return false;
}

bool TpView::onPenUp(const TpPenEvent& event) {
    if (isPressed()) {
        // The release point isn't checked here: a press that ends elsewhere still clicks unless
        // something cleared the flag first. The flag is still set while `onClick` runs.
        onClick(event);
        setPressed(false);
    }
    return false;
}

void TpView::update() {
    render();
}

void TpView::setPosition(const TpViewPosition& position) {
    x_ = position.x;
    y_ = position.y;
}

void TpView::setShown(bool shown) {
    // Compares shown or hidden, not states, so showing a view already in state 3 leaves it at 3.
    if (shown == isShown())
        return;
    state_ = shown ? 1 : 0;
    update();
    onShownChanged(shown);
}

void TpView::setOpacity(float opacity) {
    opacity_ = opacity;
    applyOpacity(effectiveOpacity());
}

bool TpView::setEnabled(bool enabled) {
    const bool previous = enabled_;
    if (enabled == enabled_)
        return previous;
    enabled_ = enabled;
    // Kept apart from `opacity_` so enabling restores the exact value: 0.8 dims to 0.24 and
    // returns to 0.8.
    enableFactor_ = enabled ? 1.0f : 0.3f;
    applyOpacity(effectiveOpacity());
    return previous;
}

TpViewPosition TpView::center() {
    // Integer division: a 95 wide view at x 100 has its centre at 147.
    return TpViewPosition{x_ + width() / 2, y_ + height() / 2};
}

void TpView::setPressed(bool pressed) {
    if (pressed)
        flags_ |= kPressedFlag;
    else
        flags_ &= ~kPressedFlag;
}

float TpView::displayScale() {
    const TpSketchViewController* view = TpSketchViewController::current();
    return view ? view->displayScale() : 1.0f;
}

TpLayerStackView* TpView::canvasView() {
    const TpSketchViewController* view = TpSketchViewController::current();
    return view ? view->layerStackView() : nullptr;
}

bool TpView::drawnInCanvasView() const {
    const TpLayerStackView* canvas = canvasView();
    return (canvas ? canvas->serial() : 0) == drawnIn_;
}

int32_t TpView::synchronizeOverlay(int32_t& shownImage, const std::array<ilImageRef, 5>& images) {
    const float scale = displayScale();
    // Overlay places are in scaled units: x 15 at scale 1.25 is 18.75, which becomes 19.
    const TpOverlayPosition p{rounded(static_cast<float>(x_) * scale),
                              rounded(static_cast<float>(y_) * scale)};
    TpLayerStackView* canvas = canvasView();
    int32_t change = 0;
    const auto imageOf = [&](int32_t state) {
        return state >= 0 && state < 5 ? images[static_cast<size_t>(state)].get() : nullptr;
    };
    const uint64_t serial = canvas ? canvas->serial() : 0;
    if (serial != drawnIn_) {
        // Another canvas view (a picture made or opened since) holds none
        // of this view's images yet.
        drawnIn_ = serial;
        shownImage = 0;
    }
    if (canvas) {
        if (shownImage == 0) {
            if (ilImage* image = imageOf(state_)) {
                (void)canvas->addOverlay(image, p, true, effectiveOpacity(), true);
                change = 1;
            }
        } else if (state_ == 0) {
            // Reports -1 only if the canvas really removed an overlay.
            if (canvas->removeOverlay(imageOf(shownImage), true, true))
                change = -1;
        } else if (state_ == shownImage) {
            (void)canvas->moveOverlay(imageOf(shownImage), p, true);
        } else {
            (void)canvas->moveOverlay(imageOf(shownImage), p, false);
            (void)canvas->replaceOverlayImage(imageOf(shownImage), imageOf(state_), true);
        }
    }
    shownImage = state_;
    return change;
}

void TpView::removeOverlays(const std::array<ilImageRef, 5>& images) {
    TpLayerStackView* canvas = canvasView();
    if (!canvas)
        return;
    for (const ilImageRef& image : images)
        if (image && canvas->hasOverlay(image.get()))
            (void)canvas->removeOverlay(image.get(), true, true);
}
