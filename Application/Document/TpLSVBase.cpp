/*
 * Keeps a view's overlay pictures in one vector sorted by drawing order and asks the derived view
 * to repaint what a change covers or uncovers. Move, remove, opacity and info calls that name an
 * image find its element and pass the handle on to the matching element call. A change is stored
 * before its boxes go to invalidateBox, because an immediate request may draw from the list at
 * once. Pointers into the list hold only until it is sorted, grown or shrunk.
 */
#include "Application/Document/TpLSVBase.h"

#include "Components/PaintCore/Memory/ilImage.h"

#include <algorithm>

namespace {

// Handles are counted for the whole program, not per view, and never come
// again: a handle kept past its view's time (a picture made or opened since
// gave the canvas a view of its own) names nothing in the next view, where
// it would otherwise name another element.
TpLSVBase::Element gNextHandle = 1;

float clampOpacity(float opacity) {
    // NaN compares false both ways and ends up opaque rather than poisoning
    // the blend.
    if (!(opacity >= 0.0f))
        return opacity < 0.0f ? 0.0f : 1.0f;
    return opacity > 1.0f ? 1.0f : opacity;
}

} // namespace

ImageBox TpLSVBase::Overlay::box() const {
    // A fixed box is answered as it stands, whatever the position and even without an image.
    // Otherwise a 64 by 32 picture at (10, 20) covers x 10 to 73 and y 20 to 51.
    if (hasFixedBox)
        return fixedBox;
    ilImage* picture = image.get();
    if (!picture)
        return ImageBox();
    return ImageBox(position.x, position.y, 0, picture->getWidth(), picture->getHeight(), 1);
}

TpLSVBase::TpLSVBase() = default;

TpLSVBase::~TpLSVBase() = default;

TpLSVBase::Overlay* TpLSVBase::findImage(ilImage* image) {
    if (!image)
        return nullptr;
    // The list is in drawing order, so an image shown twice resolves to its lowest element.
    for (Overlay& overlay : overlays_)
        if (overlay.image.get() == image)
            return &overlay;
    return nullptr;
}

const TpLSVBase::Overlay* TpLSVBase::findImage(ilImage* image) const {
    // The search changes nothing and the result goes out const again, so the cast only lets both
    // overloads share one loop.
    return const_cast<TpLSVBase*>(this)->findImage(image);
}

TpLSVBase::Overlay* TpLSVBase::findElement(Element element) {
    if (element <= 0)
        return nullptr;
    for (Overlay& overlay : overlays_)
        if (overlay.handle == element)
            return &overlay;
    return nullptr;
}

const TpLSVBase::Overlay* TpLSVBase::findElement(Element element) const {
    return const_cast<TpLSVBase*>(this)->findElement(element);
}

void TpLSVBase::repaint(const ImageBox& a, const ImageBox& b, bool immediate) {
    ImageBox both;
    // One request covers both boxes and the gap between them: boxes 10 wide at x 0 and x 100
    // become one 110 wide. An empty second box leaves just the first.
    both.unite(a, b);
    if (!both.isEmpty())
        invalidateBox(both, immediate);
}

// Stable, so equal orders keep their sequence: with A, B, C at 0, 1, 2, setting A to 2 gives B, A,
// C, and A still lies under C; 3 would put it on top.
void TpLSVBase::sortByOrder() {
    std::stable_sort(overlays_.begin(), overlays_.end(),
                     [](const Overlay& a, const Overlay& b) { return a.order < b.order; });
}

TpLSVBase::Element TpLSVBase::addOverlay(ilImage* image, const TpOverlayPosition& position,
                                         bool immediate, float opacity, bool invalidate) {
    if (!image)
        return 0;
    Overlay overlay;
    overlay.handle = gNextHandle++;
    overlay.image = image;
    overlay.position = position;
    overlay.opacity = clampOpacity(opacity);
    // The last element has the highest order, so one more keeps the list sorted without a sort:
    // after orders 0, 1 and 5 the new element gets 6.
    overlay.order = overlays_.empty() ? 0 : overlays_.back().order + 1;
    overlays_.push_back(overlay);
    if (invalidate)
        repaint(overlay.box(), ImageBox(), immediate);
    return overlay.handle;
}

bool TpLSVBase::moveOverlay(ilImage* image, const TpOverlayPosition& position, bool force) {
    Overlay* overlay = findImage(image);
    return overlay && moveOverlayElement(overlay->handle, position, force);
}

bool TpLSVBase::removeOverlay(ilImage* image, bool immediate, bool invalidate) {
    Overlay* overlay = findImage(image);
    if (!overlay)
        return false;
    // A copy is passed because the call zeroes its argument. Given the element's own handle, it
    // would write into a vector slot that the erase has already refilled with the next element or
    // ended.
    Element element = overlay->handle;
    return removeOverlayElement(element, immediate, invalidate);
}

bool TpLSVBase::replaceOverlayImage(ilImage* oldImage, ilImage* newImage, bool invalidate) {
    if (!newImage)
        return false;
    Overlay* overlay = findImage(oldImage);
    if (!overlay)
        return false;
    // Taken before the swap: the new image may differ in size, and the old extent must be
    // repainted too.
    const ImageBox before = overlay->box();
    overlay->image = newImage;
    if (invalidate) {
        repaint(before, ImageBox(), true);
        repaint(overlay->box(), ImageBox(), true);
    }
    return true;
}

bool TpLSVBase::hasOverlay(ilImage* image) const {
    return findImage(image) != nullptr;
}

bool TpLSVBase::setOverlayOpacityOf(ilImage* image, float opacity, bool force) {
    Overlay* overlay = findImage(image);
    return overlay && setOverlayOpacity(overlay->handle, opacity, force);
}

bool TpLSVBase::overlayInfoOfImage(ilImage* image, TpOverlayPosition* position, ImageBox* box,
                                   float* opacity, int32_t* order) const {
    const Overlay* overlay = findImage(image);
    return overlay && overlayInfo(overlay->handle, nullptr, position, box, opacity, order);
}

bool TpLSVBase::overlayInfo(Element element, ilImage** image, TpOverlayPosition* position,
                            ImageBox* box, float* opacity, int32_t* order) const {
    const Overlay* overlay = findElement(element);
    if (!overlay)
        return false;
    if (image)
        *image = overlay->image.get();
    if (position)
        *position = overlay->position;
    if (box)
        *box = overlay->box();
    if (opacity)
        *opacity = overlay->opacity;
    if (order)
        *order = overlay->order;
    return true;
}

bool TpLSVBase::removeOverlayElement(Element& element, bool immediate, bool invalidate) {
    auto it = std::find_if(overlays_.begin(), overlays_.end(), [element](const Overlay& o) {
        return element > 0 && o.handle == element;
    });
    if (it == overlays_.end())
        return false;
    const ImageBox box = it->box();
    // The image goes only after the repaint request: a repaint that runs at
    // once must no longer draw it.
    const ilImageRef keep = it->image;
    overlays_.erase(it);
    element = 0;
    if (invalidate)
        repaint(box, ImageBox(), immediate);
    return true;
}

bool TpLSVBase::setOverlayBox(Element element, const ImageBox& box, bool immediate) {
    Overlay* overlay = findElement(element);
    if (!overlay)
        return false;
    const ImageBox before = overlay->box();
    overlay->fixedBox = box;
    overlay->hasFixedBox = true;
    repaint(before, box, immediate);
    return true;
}

bool TpLSVBase::replaceOverlayElementImage(Element element, ilImage* image, bool immediate) {
    Overlay* overlay = findElement(element);
    if (!overlay || !image)
        return false;
    const ImageBox before = overlay->box();
    overlay->image = image;
    repaint(before, ImageBox(), immediate);
    repaint(overlay->box(), ImageBox(), immediate);
    return true;
}

bool TpLSVBase::moveOverlayElement(Element element, const TpOverlayPosition& position, bool force) {
    Overlay* overlay = findElement(element);
    if (!overlay)
        return false;
    if (overlay->position == position && !force)
        return true;
    const ImageBox before = overlay->box();
    overlay->position = position;
    // Two requests: the two boxes may lie far apart, and their union would
    // repaint everything between them.
    repaint(before, ImageBox(), true);
    repaint(overlay->box(), ImageBox(), true);
    return true;
}

bool TpLSVBase::setOverlayOrder(Element element, int32_t order, bool immediate) {
    Overlay* overlay = findElement(element);
    if (!overlay)
        return false;
    if (overlay->order == order)
        return true;
    overlay->order = order;
    // Read before the sort, which may put another element in the slot this pointer refers to.
    const ImageBox box = overlay->box();
    sortByOrder();
    repaint(box, ImageBox(), immediate);
    return true;
}

bool TpLSVBase::setOverlayOpacity(Element element, float opacity, bool force) {
    Overlay* overlay = findElement(element);
    if (!overlay)
        return false;
    // Clamped before the comparison, so asking for 1.5 on an opaque element counts as no change,
    // and a NaN, which equals nothing, has already become 1.
    opacity = clampOpacity(opacity);
    if (overlay->opacity == opacity && !force)
        return true;
    overlay->opacity = opacity;
    repaint(overlay->box(), ImageBox(), true);
    return true;
}
