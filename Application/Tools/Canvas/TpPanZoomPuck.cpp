/*
 * Tells which part of the pan/zoom puck the pen is on and gives the view the picture for it. The
 * base class does the ring hit test, and this class splits a turning cap off the inner disc.
 * Pictures are loaded at the first appearance, from one of two sets depending on whether turning
 * is on; switching that drops the loaded set.
 */
#include "Application/Actions/TpToolIds.h"
#include "Application/Tools/Canvas/TpPanZoomPuck.h"

#include "Application/Tools/Canvas/TpPuckOwner.h"

#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchViewController.h"

namespace {

constexpr int32_t kPanZoomRings[] = {39, 62};
constexpr PuckCloseTab kPanZoomCloseTab{99, 126, 115, 8};
// The turning cap starts this far below the centre (unscaled pixels).
constexpr int32_t kRotateCap = 17;

} // namespace

TpPanZoomPuck::TpPanZoomPuck(bool rotate) : TpPuck(2, 70, kPanZoomRings, kPanZoomCloseTab) {
    setRotateEnabled(rotate);
}

TpPanZoomPuck::~TpPanZoomPuck() {
    releaseImages();
}

void TpPanZoomPuck::setRotateEnabled(bool on) {
    if (on == rotateEnabled_)
        return;
    // The pictures are dropped last, so the next load sees the new flag and picks the matching
    // set.
    setRings(2, kPanZoomRings);
    rotateEnabled_ = on;
    releaseImages();
}

bool TpPanZoomPuck::isSuppressed() const {
    return isToolPuckSuppressed(TpToolId::kPanZoom);
}

void TpPanZoomPuck::hitTest() {
    TpPuck::hitTest();
    // The base class must have set the region first. The limit is strict and grows with the
    // display: at scale 2 a pen 34 pixels below the centre still zooms, and one 35 below turns.
    if (rotateEnabled_ && region() == 1 && penY() - centreY() < -(kRotateCap * displayScale()))
        setRegion(3);
}

void TpPanZoomPuck::loadImages() {
    // The outline stands for the whole set: while it is missing, each call loads again.
    if (outline_)
        return;
    if (rotateEnabled_) {
        outline_ = loadImage(u"Puck_PanZoom_Outline.png");
        zoom_ = loadImage(u"Puck_PanZoom_Zoom.png");
        pan_ = loadImage(u"Puck_PanZoom_Pan.png");
        rotate_ = loadImage(u"Puck_PanZoom_Rotate.png");
        close_ = loadImage(u"Puck_PanZoom_Close.png");
        imageCount_ = 5;
    } else {
        outline_ = loadImage(u"Puck_PanZoom_Outline_2R.png");
        zoom_ = loadImage(u"Puck_PanZoom_Zoom_2R.png");
        pan_ = loadImage(u"Puck_PanZoom_Pan_2R.png");
        close_ = loadImage(u"Puck_PanZoom_Close_2R.png");
        imageCount_ = 4;
    }
}

void TpPanZoomPuck::releaseImages() {
    outline_.reset();
    zoom_.reset();
    pan_.reset();
    close_.reset();
    rotate_.reset();
}

void TpPanZoomPuck::setAppearance(int32_t region) {
    loadImages();
    TpSketchViewController* controller = TpSketchViewController::current();
    if (TpLayerStackView* view = controller ? controller->layerStackView() : nullptr) {
        ilImage* puck = nullptr;
        ilImage* outline = nullptr;
        // An unknown region leaves the view's pictures as they are. For a known one both are set,
        // so the picture of the region before does not linger.
        bool known = true;
        switch (region) {
        case -1:
            puck = close_.get();
            break;
        case 0:
            outline = outline_.get();
            break;
        case 1:
            puck = zoom_.get();
            break;
        case 2:
            puck = pan_.get();
            break;
        case 3:
            puck = rotate_.get();
            break;
        default:
            known = false;
            break;
        }
        if (known) {
            view->setPuckImage(puck);
            view->setPuckOutlineImage(outline);
        }
    }
    invalidate(true);
}
