/*
 * Draws one ruler handle as an overlay element on the canvas view and turns pen events into hits
 * and drags. create loads the three pictures, takes the handle's size from the normal one and adds
 * the element; moving, fading and state changes then reach that element by its id, where 0 means
 * there is none. The host's frame converts between pen, handle and overlay positions. The picture
 * loader is shared by the handles and can be replaced.
 */
#include "Application/Guides/TpRulerManipulator.h"

#include "Application/Guides/GuideFrame.h"
#include "Application/Guides/TpGuidePainter.h"

#include "Application/Document/TpLSVBase.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Tools/TpPenEvent.h"

#include "Components/Base/OS/ScopedResourceScale.h"
#include "Components/Base/OS/ktResourceManager.h"

#include <string>

namespace {

ilImageRef loadHandlePicture(const ktString::IString& name, int factor) {
    ktResourceManager* resources = ktResourceManager::instance();
    if (!resources)
        return {};
    // Other drawing passes set the scale mode too: it is put back.
    const ScopedResourceScale scale(factor >= 2);
    // The scale mode has to be set before this call, as the load runs under it.
    return resources->loadImage(name);
}

TpRulerManipulator::ImageLoader gHandleLoader = &loadHandlePicture;

TpLSVBase* handleView() {
    TpSketchViewController* controller = TpSketchViewController::current();
    return controller ? controller->canvasView() : nullptr;
}

} // namespace

// The suffix goes in before the last ".png", so "a.png" gives "a_over.png". A name without ".png"
// comes back unchanged, and the hover picture is then the normal one.
ktString::IString hoverNameOf(const ktString::IString& normal) {
    std::u16string name(normal.asWChar());
    const size_t dot = name.rfind(u".png");
    if (dot == std::u16string::npos)
        return normal;
    name.insert(dot, u"_over");
    return ktString::IString(name.c_str());
}

void TpRulerManipulator::setImageLoader(ImageLoader loader) {
    // Null brings back the built-in loader, so the pointer can be called without a test.
    gHandleLoader = loader ? loader : &loadHandlePicture;
}

ilImageRef TpRulerManipulator::loadImage(const ktString::IString& name, int factor) {
    return gHandleLoader(name, factor);
}

TpRulerManipulator::TpRulerManipulator(IRulerManipulatorHandler* handler) : handler_(handler) {}

TpRulerManipulator::~TpRulerManipulator() {
    // Only the base's own destroy can run here: a subclass is gone already.
    TpRulerManipulator::destroy();
}

ktString::IString TpRulerManipulator::hoverImageName() const {
    return hoverNameOf(normalImageName());
}

ktString::IString TpRulerManipulator::pressedImageName() const {
    return hoverImageName();
}

void TpRulerManipulator::create() {
    const int factor = guideDisplayFactor();
    images_[0] = gHandleLoader(normalImageName(), factor);
    images_[1] = gHandleLoader(hoverImageName(), factor);
    images_[2] = gHandleLoader(pressedImageName(), factor);
    // State and size must be set before placeElement, which picks the picture by state and centres
    // it by size.
    state_ = 0;
    if (images_[0]) {
        width_ = images_[0]->getWidth();
        height_ = images_[0]->getHeight();
    }
    placeElement(true);
}

void TpRulerManipulator::destroy() {
    if (element_ != 0) {
        if (TpLSVBase* view = handleView())
            (void)view->removeOverlayElement(element_, false, true);
        // With the id at 0 a second call, as from the destructor after an explicit destroy,
        // removes nothing.
        element_ = 0;
    }
    for (ilImageRef& image : images_)
        image.reset();
}

void TpRulerManipulator::placeElement(bool add) {
    TpLSVBase* view = handleView();
    if (!view)
        return;
    const Point corner = topLeft();
    TpOverlayPosition at;
    at.x = corner.x;
    // The frame needs the picture's height to turn its top edge into the overlay's vertical
    // position.
    at.y = handler_->frame().overlayBottom(corner.y, height_);
    if (add) {
        if (images_[state_])
            element_ = view->addOverlay(images_[state_].get(), at, false, 1.0f, true);
    } else if (element_ != 0) {
        (void)view->moveOverlayElement(element_, at, false);
    }
}

void TpRulerManipulator::show() {
    if (TpLSVBase* view = handleView(); view && element_ != 0)
        (void)view->setOverlayOpacity(element_, 1.0f, false);
}

// The element stays on the view at opacity 0, so its id remains valid and show loads nothing.
void TpRulerManipulator::hide() {
    if (TpLSVBase* view = handleView(); view && element_ != 0)
        (void)view->setOverlayOpacity(element_, 0.0f, false);
}

void TpRulerManipulator::setPosition(Point p) {
    position_ = p;
    placeElement(false);
}

IRulerManipulator::Point TpRulerManipulator::topLeft() const {
    return Point{position_.x - width_ / 2, position_.y - height_ / 2};
}

bool TpRulerManipulator::hitTest(const TpPenEvent& event) const {
    float px = 0.0f, py = 0.0f;
    handler_->frame().penPixel(event, px, py);
    // Both borders count as hits: a handle 24 wide at x = 100 takes pixels 88 to 112.
    const int hw = width_ / 2, hh = height_ / 2;
    return float(position_.x - hw) <= px && px <= float(position_.x + hw) &&
           float(position_.y - hh) <= py && py <= float(position_.y + hh);
}

void TpRulerManipulator::beginDrag(const TpPenEvent& event) {
    handler_->frame().roundedPenPixel(event, grabPosition_.x, grabPosition_.y);
    lastDragPosition_ = grabPosition_;
    onBeginDrag(event);
}

void TpRulerManipulator::drag(const TpPenEvent& event) {
    Point r;
    handler_->frame().roundedPenPixel(event, r.x, r.y);
    // Movement within the same rounded pixel is dropped; beginDrag sets this position too, so a
    // first drag event without movement does nothing.
    if (r.x == lastDragPosition_.x && r.y == lastDragPosition_.y)
        return;
    lastDragPosition_ = r;
    onDrag(event);
}

void TpRulerManipulator::endDrag(const TpPenEvent& event) {
    onEndDrag(event);
}

void TpRulerManipulator::setState(int state) {
    // The state indexes images_, so values outside 0 to 2 are refused.
    if (state < 0 || state > 2 || state == state_)
        return;
    state_ = state;
    if (TpLSVBase* view = handleView(); view && element_ != 0 && images_[state])
        (void)view->setOverlayElementImage(element_, images_[state].get(), true);
}
