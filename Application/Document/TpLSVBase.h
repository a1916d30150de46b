#pragma once

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <vector>

/// A lower-left corner in view pixels (x from the left edge, y upward from
/// the bottom edge of the canvas view).
struct TpOverlayPosition {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const TpOverlayPosition&) const = default;
};

/// The canvas view's list of overlay images: pictures drawn above the
/// canvas (brush outline, rope, markers, labels, pads, guides) at lower-left
/// positions in view pixels, each with an opacity and a drawing order.
/// Elements are named by handles (1, 2, ...; 0 names none) and can also be
/// reached through the image they show (the first element in drawing order
/// that shows it). A new element goes on top of all others. An element may
/// have a fixed box, which then stands for its extent when it is repainted
/// (a picture drawn with a frame or shadow around it).
///
/// Every change repaints what it changed through `invalidateBox`: the old
/// and the new box of the element, when the caller asks for it or (for
/// moves and opacity) when something changed or the caller forces it.
///
/// Ownership: elements hold a reference on their image.
/// Threads: UI thread.
class TpLSVBase {
public:
    using Element = int32_t;

    /// One element as the drawing code sees it.
    struct Overlay {
        Element handle = 0;
        ilImageRef image;
        TpOverlayPosition position;
        float opacity = 1.0f;
        int32_t order = 0;
        bool hasFixedBox = false;
        ImageBox fixedBox;
        /// The fixed box, else the image's rectangle at the position.
        ImageBox box() const;
    };

    TpLSVBase();
    virtual ~TpLSVBase();
    TpLSVBase(const TpLSVBase&) = delete;
    TpLSVBase& operator=(const TpLSVBase&) = delete;

    // Operations on the element that shows an image.

    /// Adds an element on top of all others and answers its handle (0 for a
    /// null image). With `invalidate` its box is repainted, at once when
    /// `immediate`. The opacity is clamped to 0..1.
    Element addOverlay(ilImage* image, const TpOverlayPosition& position, bool immediate = true,
                       float opacity = 1.0f, bool invalidate = true);
    /// Moves the element of the image; the old and the new box are
    /// repainted when the position changed or when forced. False when the
    /// image is not shown.
    bool moveOverlay(ilImage* image, const TpOverlayPosition& position, bool force = false);
    /// Removes the element of the image (its box repainted when asked);
    /// false when the image is not shown.
    bool removeOverlay(ilImage* image, bool immediate = true, bool invalidate = true);
    /// The element keeps its place and order and shows the new image; the
    /// old and new boxes are repainted when asked. False when either image
    /// is null or the old one is not shown.
    bool replaceOverlayImage(ilImage* oldImage, ilImage* newImage, bool invalidate = true);
    bool hasOverlay(ilImage* image) const;
    /// Sets the element's opacity (clamped to 0..1); repaints when it
    /// changed or when forced. False when the image is not shown.
    bool setOverlayOpacityOf(ilImage* image, float opacity, bool force = false);
    /// What the element of the image holds; false when it is not shown.
    /// Any output may be null.
    bool overlayInfoOfImage(ilImage* image, TpOverlayPosition* position, ImageBox* box,
                            float* opacity, int32_t* order) const;

    // Operations on an element by its handle; false for a handle that names
    // no element.

    bool overlayInfo(Element element, ilImage** image, TpOverlayPosition* position, ImageBox* box,
                     float* opacity, int32_t* order) const;
    /// Removes the element and clears the handle; its box is repainted when
    /// asked.
    bool removeOverlayElement(Element& element, bool immediate = true, bool invalidate = true);
    /// Gives the element a fixed box and repaints the union of its old and
    /// new box.
    bool setOverlayBox(Element element, const ImageBox& box, bool immediate = true);
    /// The element shows another image (not null); the old and new boxes are
    /// repainted.
    bool replaceOverlayElementImage(Element element, ilImage* image, bool immediate = true);
    bool setOverlayElementImage(Element element, ilImage* image, bool immediate = true) {
        return replaceOverlayElementImage(element, image, immediate);
    }
    /// Moves the element when its position changed or when forced (old and
    /// new boxes repainted then).
    bool moveOverlayElement(Element element, const TpOverlayPosition& position, bool force = false);
    /// Sets the element's drawing order; when it changed the list is sorted
    /// again (stable: equal orders keep their sequence) and the element's box
    /// repainted.
    bool setOverlayOrder(Element element, int32_t order, bool immediate = true);
    bool setOverlayOpacity(Element element, float opacity, bool force = false);

    /// The elements in drawing order (the first is drawn first).
    const std::vector<Overlay>& overlays() const { return overlays_; }

    /// Invalidates a box of the view (view pixels, bottom-up); `immediate`
    /// repaints at once.
    virtual void invalidateBox(const ImageBox& box, bool immediate) = 0;

private:
    Overlay* findImage(ilImage* image);
    const Overlay* findImage(ilImage* image) const;
    Overlay* findElement(Element element);
    const Overlay* findElement(Element element) const;
    /// Repaints the union of two boxes (an empty one adds nothing).
    void repaint(const ImageBox& a, const ImageBox& b, bool immediate);
    void sortByOrder();

    std::vector<Overlay> overlays_;
};
