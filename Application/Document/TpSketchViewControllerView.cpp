// The view transform of the canvas: settings, turns, fits, gestures,
// scroll bars and the mapping between the screen and the view.
#include "Application/Actions/TpToolIds.h"
#include "Application/Document/TpSketchViewController.h"

#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/TpCanvasPrivate.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpViewGeometry.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

bool gNavigating = false;

// The current stack's paint manager, when it has a current stack.
PaintManager* stackManager() {
    PaintManager* manager = canvasPaintManager();
    return manager && manager->getCurrentStack() ? manager : nullptr;
}

CanvasTransform currentTransform() {
    if (PaintManager* manager = stackManager())
        if (const CanvasTransform* t = manager->getStackTransform(-2))
            return *t;
    CanvasTransform identity;
    identity.reset();
    return identity;
}

// The stack takes the transform with its offsets on whole pixels.
void storeTransform(const CanvasTransform& transform) {
    if (PaintManager* manager = stackManager())
        manager->setStackTransform(transform, -2);
}

bool strokeActive() {
    PaintManager* manager = canvasPaintManager();
    return manager && manager->isStrokeActive();
}

} // namespace

bool TpSketchViewController::isNavigating() {
    return gNavigating;
}

bool TpSketchViewController::canvasBox(float& x, float& y, float& width, float& height) const {
    PaintManager* manager = stackManager();
    if (!manager)
        return false;
    int32_t bx = 0, by = 0, bw = 0, bh = 0, ox = 0, oy = 0;
    manager->getCanvasBounds(&bx, &by, &bw, &bh, -2);
    manager->getStackOrigin(&ox, &oy, -2);
    // The transform maps stack coordinates plus the stack's origin.
    x = float(bx + ox);
    y = float(by + oy);
    width = float(bw);
    height = float(bh);
    return true;
}

// ---------------------------------------------------------------------------

void TpSketchViewController::setView(float zoom, float offsetX, float offsetY, float rotation,
                                     float centreX, float centreY) {
    CanvasTransform t = currentTransform();
    TpViewGeometry::applyViewSetting(t, zoom, offsetX, offsetY, rotation, centreX, centreY);
    storeTransform(t);
    tellWindowOfView();
    if (emitsSignals())
        transformChanged.emit();
}

void TpSketchViewController::getViewTransform(float& zoomOut, float& rotation, float& centreX,
                                              float& centreY, float& offsetX,
                                              float& offsetY) const {
    const CanvasTransform t = currentTransform();
    zoomOut = t.sx;
    rotation = t.rotation;
    centreX = t.cx;
    centreY = t.cy;
    offsetX = t.tx;
    offsetY = t.ty;
}

float TpSketchViewController::zoom() const {
    return currentTransform().sx;
}

bool TpSketchViewController::hasStack() const {
    return stackManager() != nullptr;
}

void TpSketchViewController::placeView(float zoomValue, float offsetX, float offsetY) {
    const CanvasTransform t = currentTransform();
    if (t.rotation != 0.0f) {
        // A turned view turns about the view's centre, so the placement's
        // centre stays where it is put.
        CanvasTransform turned = t;
        turned.cx = float(viewWidth_ / 2);
        turned.cy = float(viewHeight_ / 2);
        turned.update();
        storeTransform(turned);
    }
    setView(zoomValue, offsetX, offsetY, t.rotation, float(viewWidth_ / 2), float(viewHeight_ / 2));
}

void TpSketchViewController::afterViewChange() {
    if (scrollBarsVisible_)
        updateScrollBars();
    notifyViewChanged();
}

void TpSketchViewController::rotateView(bool positive, float degrees) {
    if (!canRotate() || strokeActive() || toolManager().isCurrentTool(TpToolId::kBrushResize))
        return;
    const CanvasTransform t = currentTransform();
    float rotation = std::fmod(t.rotation + (positive ? degrees : -degrees), 360.0f);
    setView(t.sx, t.tx, t.ty, rotation, float(viewWidth_ / 2), float(viewHeight_ / 2));
    afterViewChange();
    repaint();
}

void TpSketchViewController::zoomToFit() {
    float x, y, w, h;
    if (!canvasBox(x, y, w, h))
        return;
    const TpViewGeometry::Placement p = TpViewGeometry::fitted(
        x, y, w, h, currentTransform().rotation, viewWidth_, viewHeight_, 0.99f);
    placeView(p.zoom, p.offsetX, p.offsetY);
    afterViewChange();
    redrawCanvas();
}

void TpSketchViewController::fitToView() {
    zoomToFit();
}

void TpSketchViewController::actualSize(bool redrawNow) {
    float x, y, w, h;
    if (!canvasBox(x, y, w, h))
        return;
    const TpViewGeometry::Placement p =
        TpViewGeometry::centred(1.0f, x, y, w, h, viewWidth_, viewHeight_);
    placeView(p.zoom, p.offsetX, p.offsetY);
    afterViewChange();
    if (redrawNow)
        redrawCanvas();
}

void TpSketchViewController::refitView() {
    if (held_)
        return;
    if (scrollBarsVisible_)
        updateScrollBars();
    redrawCanvas();
}

void TpSketchViewController::redrawCanvas() {
    if (held_)
        return;
    // The stack counts its dirty box in its own coordinates: the canvas's
    // box in view pixels would miss whatever part of the canvas does not
    // lie at the view's corner at zoom 1.
    if (PaintManager* manager = stackManager())
        manager->addCanvasToDirtyRegion(PaintManager::kCurrent);
    repaint();
}

void TpSketchViewController::updateView() {
    if (scrollBarsVisible_)
        updateScrollBars();
    redrawCanvas();
}

// ---------------------------------------------------------------------------
// Gestures of the main window

void TpSketchViewController::beginGestureTransform() {
    gNavigating = true;
    if (PaintManager* manager = canvasPaintManager())
        manager->setNavigating(true);
    if (canvasHooks().navigationStarted)
        canvasHooks().navigationStarted();
}

void TpSketchViewController::applyGestureTransform(float zoomValue, float offsetX, float offsetY,
                                                   float rotation, float centreX, float centreY) {
    // Without canvas rotation a gesture only pans and zooms.
    if (!canRotate())
        rotation = currentTransform().rotation;
    setView(zoomValue, offsetX, offsetY, rotation, centreX, centreY);
    notifyViewChanged();
    repaint();
}

void TpSketchViewController::endGestureTransform(bool refresh) {
    gNavigating = false;
    if (PaintManager* manager = canvasPaintManager())
        manager->setNavigating(false);
    if (canvasHooks().navigationEnded)
        canvasHooks().navigationEnded();
    if (scrollBarsVisible_)
        updateScrollBars();
    if (refresh)
        redrawCanvas();
}

// ---------------------------------------------------------------------------
// Coordinates

void TpSketchViewController::screenToView(float& x, float& y) const {
    int32_t ix = TpViewGeometry::roundHalfAway(x);
    int32_t iy = TpViewGeometry::roundHalfAway(y);
    screenToClient(ix, iy);
    x = float(ix);
    y = float(viewHeight_ - iy);
}

void TpSketchViewController::viewToScreen(float& x, float& y) const {
    int32_t ix = TpViewGeometry::roundHalfAway(x);
    int32_t iy = viewHeight_ - TpViewGeometry::roundHalfAway(y);
    clientToScreen(ix, iy);
    x = float(ix);
    y = float(iy);
}

bool TpSketchViewController::pointerPosition(float& x, float& y) const {
    int32_t cx = 0, cy = 0;
    if (!pointerClientPosition(cx, cy))
        return false;
    x = float(cx);
    y = float(viewHeight_ - cy);
    return true;
}

// ---------------------------------------------------------------------------
// Scroll bars: the range is the canvas at the view's zoom plus half a view
// on each side, so each canvas edge can be brought to the view's centre;
// the page is the view. Positions count from the left and from the top.

void TpSketchViewController::setScrollBarsVisible(bool visible) {
    scrollBarsVisible_ = visible;
    showScrollBars(visible);
    if (visible)
        updateScrollBars();
}

void TpSketchViewController::updateScrollBars() {
    float x, y, w, h;
    if (!scrollBarsVisible_ || !canvasBox(x, y, w, h) || viewWidth_ <= 0 || viewHeight_ <= 0)
        return;
    const CanvasTransform t = currentTransform();
    const float width = w * t.sx, height = h * t.sy;
    const float left = x * t.sx - t.tx;
    const float top = y * t.sy - t.ty + height;
    const float across = float(viewWidth_) / 2.0f - left;
    const float down = top + float(viewHeight_) / 2.0f - float(viewHeight_);
    const auto fraction = [](float part, float whole) {
        return whole > 0.0f ? std::clamp(part / whole, 0.0f, 1.0f) : 0.0f;
    };
    setScrollBar(false, fraction(across, width), float(viewWidth_) / (width + float(viewWidth_)));
    setScrollBar(true, fraction(down, height), float(viewHeight_) / (height + float(viewHeight_)));
}

void TpSketchViewController::wheelTurned(int32_t delta, bool sideways) {
    // The wheel moves the view as the scroll bars' arrows do, a line a
    // notch, whether or not the bars are shown: a view smaller than the
    // canvas can always be moved to every part of it.
    if (delta == 0 || !emitsSignals())
        return;
    const int32_t notches = std::max<int32_t>(1, std::abs(delta) / 120);
    const int32_t kind = delta > 0 ? TpScrollBarMessage::LineUp : TpScrollBarMessage::LineDown;
    for (int32_t i = 0; i < notches; ++i)
        applyScrollBarMessage(TpScrollBarMessage(sideways ? 0 : 1, kind, 0.0f));
}

void TpSketchViewController::applyScrollBarMessage(const TpScrollBarMessage& message) {
    float x, y, w, h;
    if (!canvasBox(x, y, w, h) || message.kind < 1 || message.kind > 6)
        return;
    const CanvasTransform t = currentTransform();
    const bool vertical = message.bar == 1;
    const float page = float(vertical ? viewHeight_ : viewWidth_);
    const float extent = vertical ? h * t.sy : w * t.sx;
    const float left = x * t.sx - t.tx;
    const float top = y * t.sy - t.ty + h * t.sy;
    float along = vertical ? top + page / 2.0f - page : page / 2.0f - left;
    const float line = std::max(1.0f, std::floor(page / 10.0f));
    switch (message.kind) {
    case TpScrollBarMessage::LineUp:
        along -= line;
        break;
    case TpScrollBarMessage::LineDown:
        along += line;
        break;
    case TpScrollBarMessage::PageUp:
        along -= page * 0.9f;
        break;
    case TpScrollBarMessage::PageDown:
        along += page * 0.9f;
        break;
    default:
        along = std::clamp(message.position, 0.0f, 1.0f) * extent;
        break;
    }
    along = std::clamp(along, 0.0f, std::max(extent, 0.0f));
    float tx = t.tx, ty = t.ty;
    if (vertical) {
        const float newTop = along + page / 2.0f;
        ty = y * t.sy - (newTop - h * t.sy);
    } else {
        const float newLeft = page / 2.0f - along;
        tx = x * t.sx - newLeft;
    }
    setView(t.sx, std::round(tx), std::round(ty), t.rotation, t.cx, t.cy);
    afterViewChange();
    repaint();
}

void TpSketchViewController::scrollBarMoved(const TpScrollBarMessage& message) {
    if (message.kind < 1 || message.kind > 6 || !emitsSignals())
        return;
    // The scroll tool records the move and applies it; without one the
    // view follows the bar at once.
    if (toolManager().scrollBarChanged.isConnected())
        toolManager().scrollBarChanged.emit(message);
    else
        applyScrollBarMessage(message);
}
