/*
 * Keeps one guide handle on the canvas as an overlay element and turns pen events into drags for
 * the subclass hooks. `create` loads the pictures, takes the handle's size from the normal one and
 * adds the element; later changes of position, opacity and picture reach the view through the
 * element's number. Those changes first go through `followView`, which may replace that number.
 * Without a canvas view the stored fields still change, so the next element added picks them up.
 */
#include "Application/Guides/TpGuideManipulator.h"

#include "Application/Guides/GuideFrame.h"
#include "Application/Guides/TpGuidePainter.h"

#include "Application/Document/TpLSVBase.h"
#include "Application/Shell/TpDrawImageText.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Tools/TpPenEvent.h"

#include "Components/Base/OS/ScopedResourceScale.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <numbers>
#include <string>
#include <utility>

namespace {

ilImageRef loadHandlePicture(const ktString::IString& name, int factor) {
    ktResourceManager* resources = ktResourceManager::instance();
    if (!resources)
        return {};
    // Other drawing passes set the scale mode too: it is put back.
    const ScopedResourceScale scale(factor >= 2);
    return resources->loadImage(name);
}

TpGuideManipulator::ImageLoader gHandleLoader = &loadHandlePicture;

// The picture turned about its centre and cut back to its own size.
ilImageRef turnedHandlePicture(const ilImageRef& picture, float libraryDegrees) {
    auto* source = dynamic_cast<ilDKMemoryImg*>(picture.get());
    if (!source)
        return {};
    const int32_t w = source->getWidth(), h = source->getHeight();
    float ox = 0.0f, oy = 0.0f;
    ilImageRef turned(transformImage(source, 1.0f, 1.0f,
                                     float(libraryDegrees * std::numbers::pi / 180.0),
                                     float(w) / 2.0f, float(h) / 2.0f, ox, oy));
    if (!turned)
        return {};
    const int32_t tw = turned->getWidth(), th = turned->getHeight();
    if (tw == w && th == h)
        return turned;
    // The turned picture can differ in size from its source, so its middle is taken: for a 42 x 42
    // picture that became 60 x 60, the copy starts at (60 - 42) / 2 = 9 on both axes.
    ilImageRef cut(
        new ilDKMemoryImg(ilSize(w, h, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    const uint8_t clear[4] = {0, 0, 0, 0};
    (void)cut->fillRegion(0, 0, 0, w, h, 1, clear, nullptr, nullptr);
    (void)cut->copyRegionFrom(0, 0, 0, w, h, 1, turned.get(), (tw - w) / 2, (th - h) / 2, 0,
                              nullptr, true);
    return cut;
}

TpLSVBase* handleView() {
    TpSketchViewController* controller = TpSketchViewController::current();
    return controller ? controller->canvasView() : nullptr;
}

} // namespace

ktString::IString hoverNameOf(const ktString::IString& normal) {
    // The last ".png" in the name is the one that counts. A name without it comes back unchanged,
    // and the hover state then uses the normal picture.
    std::u16string name(normal.asWChar());
    const size_t dot = name.rfind(u".png");
    if (dot == std::u16string::npos)
        return normal;
    name.insert(dot, u"_over");
    return ktString::IString(name.c_str());
}

// The loader is shared by all handles and takes effect at the next load; pictures a handle already
// holds stay as they are.
void TpGuideManipulator::setImageLoader(ImageLoader loader) {
    gHandleLoader = loader ? loader : &loadHandlePicture;
}

ilImageRef TpGuideManipulator::loadImage(const ktString::IString& name, int factor) {
    return gHandleLoader(name, factor);
}

TpGuideManipulator::TpGuideManipulator(IGuideHandleHost* host) : host_(host) {}

TpGuideManipulator::~TpGuideManipulator() {
    // Only the base's own destroy can run here: a subclass is gone already.
    TpGuideManipulator::destroy();
}

ktString::IString TpGuideManipulator::hoverImageName() const {
    return hoverNameOf(normalImageName());
}

ktString::IString TpGuideManipulator::pressedImageName() const {
    return hoverImageName();
}

void TpGuideManipulator::create() {
    const int factor = guideDisplayFactor();
    images_[0] = gHandleLoader(normalImageName(), factor);
    images_[1] = gHandleLoader(hoverImageName(), factor);
    images_[2] = gHandleLoader(pressedImageName(), factor);
    state_ = 0;
    // If the normal picture fails to load, the former size stays (42 x 42 at first), so
    // positioning and hit testing still have a box to work with.
    if (images_[0]) {
        width_ = images_[0]->getWidth();
        height_ = images_[0]->getHeight();
    }
    placeElement(true);
}

void TpGuideManipulator::destroy() {
    // Element 0 stands for none shown, so destroying twice does no harm, and the destructor may
    // run this after an explicit call.
    if (element_ != 0) {
        if (TpLSVBase* view = handleView())
            (void)view->removeOverlayElement(element_, false, true);
        element_ = 0;
    }
    for (ilImageRef& image : images_)
        image.reset();
    for (ilImageRef& image : turned_)
        image.reset();
}

// Adds a new element or moves the present one. Both start from the virtual `topLeft`, so a
// subclass that anchors its picture differently is respected. The move reads `element_` only after
// `followView`, which may have stored a new number.
void TpGuideManipulator::placeElement(bool add) {
    TpLSVBase* view = handleView();
    if (!view)
        return;
    const Point corner = topLeft();
    TpOverlayPosition at;
    at.x = corner.x;
    at.y = host_->frame().overlayBottom(corner.y, height_);
    if (add) {
        if (const ilImageRef& picture = pictureFor(state_))
            element_ = view->addOverlay(picture.get(), at, false, opacity_, true);
    } else if (element_ != 0) {
        followView(view);
        (void)view->moveOverlayElement(element_, at, false);
    }
}

void TpGuideManipulator::followView(TpLSVBase* view) {
    if (element_ == 0 || view->overlayInfo(element_, nullptr, nullptr, nullptr, nullptr, nullptr))
        return;
    // Cleared first, so that a handle without a picture ends with no element instead of a number
    // from the other view. The new element takes its picture, place and opacity from the stored
    // fields.
    element_ = 0;
    placeElement(true);
}

void TpGuideManipulator::setElementOpacity(float opacity, bool force) {
    // Stored before the view is touched: if `followView` has to add the element again, it appears
    // with the new opacity, and a hidden handle stays hidden.
    opacity_ = opacity;
    if (TpLSVBase* view = handleView(); view && element_ != 0) {
        followView(view);
        (void)view->setOverlayOpacity(element_, opacity, force);
    }
}

void TpGuideManipulator::show() {
    setElementOpacity(1.0f, false);
}

// Only the opacity drops to 0. The element stays in the view, and `hitTest` takes no account of
// it.
void TpGuideManipulator::hide() {
    setElementOpacity(0.0f, false);
}

void TpGuideManipulator::setPosition(Point p) {
    position_ = p;
    placeElement(false);
}

IRulerManipulator::Point TpGuideManipulator::topLeft() const {
    return Point{position_.x - width_ / 2, position_.y - height_ / 2};
}

// Tests the unrounded pen pixel against the handle's box, edges included: a 42 x 42 handle at
// (100, 100) answers from 79 to 121 on both axes.
bool TpGuideManipulator::hitTest(const TpPenEvent& event) const {
    float px = 0.0f, py = 0.0f;
    host_->frame().penPixel(event, px, py);
    const int hw = width_ / 2, hh = height_ / 2;
    return float(position_.x - hw) <= px && px <= float(position_.x + hw) &&
           float(position_.y - hh) <= py && py <= float(position_.y + hh);
}

void TpGuideManipulator::beginDrag(const TpPenEvent& event) {
    host_->frame().roundedPenPixel(event, grabPosition_.x, grabPosition_.y);
    // Starting from the grab pixel keeps a first drag event that has not left that pixel from
    // reaching `onDrag`.
    lastDragPosition_ = grabPosition_;
    onBeginDrag(event);
}

void TpGuideManipulator::drag(const TpPenEvent& event) {
    Point r;
    host_->frame().roundedPenPixel(event, r.x, r.y);
    if (r.x == lastDragPosition_.x && r.y == lastDragPosition_.y)
        return;
    lastDragPosition_ = r;
    onDrag(event);
}

void TpGuideManipulator::endDrag(const TpPenEvent& event) {
    onEndDrag(event);
}

void TpGuideManipulator::setState(int state) {
    // States outside 0 to 2 would index past the picture arrays. An unchanged state returns early,
    // which matters because the guide sets the state of every handle on each hover event.
    if (state < 0 || state > 2 || state == state_)
        return;
    state_ = state;
    if (TpLSVBase* view = handleView(); view && element_ != 0 && pictureFor(state)) {
        followView(view);
        (void)view->setOverlayElementImage(element_, pictureFor(state).get(), true);
    }
}

// Takes over the three pictures even when no element exists; a later `create` then shows them in
// place of the plain ones.
void TpGuideManipulator::setTurnedImages(ilImageRef normal, ilImageRef hover, ilImageRef pressed) {
    turned_[0] = std::move(normal);
    turned_[1] = std::move(hover);
    turned_[2] = std::move(pressed);
    if (TpLSVBase* view = handleView(); view && element_ != 0 && pictureFor(state_)) {
        followView(view);
        (void)view->setOverlayElementImage(element_, pictureFor(state_).get(), true);
    }
}

IRulerManipulator::Point TpGuideManipulator::clampedInView(Point p, int margin) const {
    int w = 0, h = 0;
    host_->viewSize(w, h);
    // The full width and height are kept clear here, where `hitTest` uses halves. For a 42-pixel
    // handle, a margin of 10 and a window 800 wide, x is held between 52 and 800 - 42 - 10 = 748.
    const int hw = width_, hh = height_;
    if (p.x < hw + margin)
        p.x = hw + margin;
    else if (p.x > w - hw - margin)
        p.x = w - hw - margin;
    if (p.y < hh + margin)
        p.y = hh + margin;
    else if (p.y > h - hh - margin)
        p.y = h - hh - margin;
    return p;
}

// Each turn starts from the plain pictures, not from the last turned ones, so repeated turns do
// not add up their resampling losses or their angles.
void TpGuideManipulator::turnPictures(float degrees) {
    const float library = GuideFrame::imageAngle(degrees);
    setTurnedImages(turnedHandlePicture(images_[0], library),
                    turnedHandlePicture(images_[1], library),
                    turnedHandlePicture(images_[2], library));
}
