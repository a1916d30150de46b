/*
 * Keeps one picture overlay in step with a canvas position, a state and a visibility flag. The
 * setters only record a change and raise dirty flags; nothing reaches the view until update runs,
 * which adds, swaps, moves or fades the overlay element and then lowers the flags. Positions are
 * stored in canvas coordinates and mapped to the view at each use, so a changed view mapping needs
 * a forced update to move the overlay.
 */
#include "Application/Selection/Warp/WarpGrip.h"

#include "Application/Document/TpLSVBase.h"
#include "Application/Tools/TpViewCoordinates.h"

#include <cmath>

WarpGrip::WarpGrip(TpLSVBase* view, const ilImageRef images[3], int32_t order)
    : view_(view), order_(order) {
    for (int i = 0; i < 3; ++i)
        images_[i] = images[i];
}

WarpGrip::~WarpGrip() {
    removeOverlay();
}

void WarpGrip::setPosition(float x, float y, bool inCanvas) {
    if (!inCanvas)
        viewToCurrentStack(x, y);
    if (std::fabs(x - x_) <= 1e-6f && std::fabs(y - y_) <= 1e-6f)
        return;
    x_ = x;
    y_ = y;
    box_ = ImageBox(0, 0, 0, 0, 0, 1);
    dirty_ = positionDirty_ = true;
}

void WarpGrip::position(float& x, float& y, bool inCanvas) const {
    x = x_;
    y = y_;
    if (!inCanvas)
        currentStackToView(x, y);
}

void WarpGrip::setState(int32_t state) {
    if (state != state_) {
        state_ = state;
        dirty_ = true;
    }
}

void WarpGrip::setVisible(bool visible) {
    if (visible != visible_) {
        visible_ = visible;
        dirty_ = true;
    }
}

ilImage* WarpGrip::currentImage() const {
    // A state outside 0 to 2, or one without a picture, falls back to picture 0; the result is
    // still null when that is missing too.
    ilImage* image = images_[state_ >= 0 && state_ < 3 ? state_ : 0].get();
    return image ? image : images_[0].get();
}

// With a 20 x 20 picture centred at view (100, 100), x and y each hit from 88 to 114, ends
// included. Visibility is not consulted, so a hidden grip still hits.
bool WarpGrip::hitTest(float x, float y) const {
    int vx = int(x_), vy = int(y_);
    currentStackToViewInt(vx, vy);
    ilImage* image = currentImage();
    const int hw = image ? image->getWidth() / 2 : 0;
    const int hh = image ? image->getHeight() / 2 : 0;
    return float(vx - hw - 2) <= x && x <= float(vx + hw + 4) && float(vy - hh - 2) <= y &&
           y <= float(vy + hh + 4);
}

void WarpGrip::update(bool force) {
    if (force)
        dirty_ = positionDirty_ = true;
    // Without a view the flags stay raised.
    if (!dirty_ || !view_)
        return;
    // Read before the picture or position changes, so that box_ can take in the old place as well
    // as the new.
    ImageBox before(0, 0, 0, 0, 0, 1);
    if (element_)
        (void)view_->overlayInfo(element_, nullptr, nullptr, &before, nullptr, nullptr);
    ilImage* image = currentImage();
    if (image && image != shown_.get() && element_) {
        (void)view_->replaceOverlayElementImage(element_, image);
        // The new picture may differ in size, and the element is placed by its corner, so the
        // corner must be worked out again to keep it centred.
        positionDirty_ = true;
    }
    shown_ = ilImageRef(image);
    if (image && (positionDirty_ || !element_)) {
        int vx = int(x_), vy = int(y_);
        currentStackToViewInt(vx, vy);
        const TpOverlayPosition at{vx - image->getWidth() / 2, vy - image->getHeight() / 2};
        if (!element_) {
            element_ = view_->addOverlay(image, at, true, 1.0f);
            (void)view_->setOverlayOrder(element_, order_);
        } else {
            (void)view_->moveOverlayElement(element_, at, force);
        }
        positionDirty_ = false;
    }
    // Hiding keeps the element and only makes it transparent.
    if (element_)
        (void)view_->setOverlayOpacity(element_, visible_ ? 1.0f : 0.0f);
    ImageBox after(0, 0, 0, 0, 0, 1);
    if (element_)
        (void)view_->overlayInfo(element_, nullptr, nullptr, &after, nullptr, nullptr);
    box_.unite(before, after);
    dirty_ = false;
}

void WarpGrip::removeOverlay() {
    if (view_ && element_)
        (void)view_->removeOverlayElement(element_);
    element_ = 0;
    shown_.reset();
}
