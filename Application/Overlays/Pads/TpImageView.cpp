/*
 * Shows one picture per view state as a canvas overlay. render() loads the pictures on first use
 * and lets synchronizeOverlay bring the canvas into line with them, while hovering moves state_
 * between 1 and 2 and asks for a redraw. Hit tests rely on the size cached at loading, so they
 * reach no further than a few units until the pictures have loaded once.
 */
#include "Application/Overlays/Pads/TpImageView.h"

#include "Application/Document/TpCanvasCursor.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Overlays/Lagoon/TpHighResolutionImages.h"
#include "Application/Overlays/Pads/TpPadImages.h"

#include "Components/Base/OS/ScopedResourceScale.h"
#include "Application/Overlays/Pads/TpViewListeners.h"

#include "Components/Base/OS/ktResourceManager.h"

TpImageView::TpImageView(const TpViewPosition& position, int32_t id) : TpView(position, id) {}

TpImageView::~TpImageView() = default;

bool TpImageView::loadImages() {
    // Slot 1 doubles as the loaded flag, so a picture that failed to load is tried again at the
    // next render.
    if (images_[1])
        return false;
    const ScopedResourceScale scale(isHighResolutionDisplay());
    if (imageNames_.empty())
        return false;
    ktResourceManager* resources = ktResourceManager::instance();
    images_[0].reset();
    images_[1] = resources->loadImage(imageNames_[0]);
    images_[3] = images_[1];
    images_[4] = images_[1];
    if (imageNames_.size() > 1)
        images_[2] = resources->loadImage(imageNames_[1]);
    cachedWidth_ = width();
    cachedHeight_ = height();
    return true;
}

bool TpImageView::hitTest(const TpPenEvent& event) {
    if (!isShown())
        return false;
    const int32_t a = rounded(event.x) - x_;
    const int32_t b = rounded(event.y) - y_;
    // With a cached width of 30, offsets from -2 to 33 hit.
    return a >= -2 && a <= cachedWidth_ + 3 && b >= -3 && b <= cachedHeight_ + 3;
}

bool TpImageView::onHover(const TpPenEvent& event) {
    if (!isShown())
        return false;
    const bool hit = hitTest(event);
    if (hit) {
        if (TpSketchViewController* view = TpSketchViewController::current())
            view->setCursor(TpCanvasCursor::Arrow);
        state_ = 2;
    } else {
        state_ = 1;
    }
    update();
    return hit;
}

void TpImageView::releaseImages() {
    // The overlays must go while images_ still holds their pictures; after the resets nothing here
    // could name them.
    removeOverlays(images_);
    for (ilImageRef& image : images_)
        image.reset();
    shownImage_ = 0;
}

int32_t TpImageView::width() {
    if (!images_[1])
        return 1;
    // The division drops fractions: 61 pixels at scale 2 count as 30 units.
    return static_cast<int32_t>(static_cast<float>(images_[1]->getWidth()) / displayScale());
}

int32_t TpImageView::height() {
    if (!images_[1])
        return 1;
    return static_cast<int32_t>(static_cast<float>(images_[1]->getHeight()) / displayScale());
}

void TpImageView::render() {
    if (loadImages())
        shownImage_ = 0;
    (void)synchronizeOverlay(shownImage_, images_);
}

void TpImageView::onClick(const TpPenEvent& event) {
    (void)event;
    if (clickListener_)
        clickListener_->onClick(this);
}
