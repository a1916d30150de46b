// The view side of the paint manager: each stack's view transform, the
// point conversions between view, stack and layer, the display buffer the
// host lends a stack, the dirty boxes and the redraw, refresh and hold
// operations.
#include "Components/PaintCore/Manager/PaintManager.h"

#include <algorithm>
#include <cmath>

#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Manager/PaintManagerPrivate.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Pixel/FloatRounding.h"

namespace {

// Answer of the box queries when no stack is found; its zero extents make it an empty box.
const ImageBox kZeroBox(0, 0, 0, 0, 0, 0);

} // namespace

// ---------------------------------------------------------------------------
// Transform and conversions

CanvasTransform* PaintManager::getStackTransform(int32_t stack) {
    // resolveStack gets the address of the by-value parameter, so anything it writes there stays
    // inside this function. The same holds for the other calls below.
    LayerStack* s = resolveStack(&stack);
    // The pointer leads into the stack object itself. Writing through it bypasses the rounding in
    // setStackTransform, and it must not be kept longer than that stack lives.
    return s ? &s->transform : nullptr;
}

void PaintManager::setStackTransform(const CanvasTransform& transform, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return;
    // Whole-pixel pans keep the display resampling on pixel centres.
    CanvasTransform t = transform;
    // Only the translation is rounded, and only in the copy: a pan of 10.4 is stored as 10 while
    // the caller's transform keeps its fraction.
    t.tx = float(Pixel::roundHalfAway(t.tx));
    t.ty = float(Pixel::roundHalfAway(t.ty));
    s->setTransform(t);
}

void PaintManager::stackToView(float* x, float* y, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->stackToView(x, y);
}

void PaintManager::viewToStack(float* x, float* y, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->viewToStack(x, y);
}

void PaintManager::viewToLayer(float* x, float* y, int32_t position, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->viewToLayer(x, y, position);
}

void PaintManager::layerToView(float* x, float* y, int32_t position, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->layerToView(x, y, position);
}

void PaintManager::getCanvasBounds(int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                                   int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    // All four outputs are written in either case, so callers get zeros rather than stale values
    // for a missing stack; none of the pointers may be null.
    const ImageBox b = s ? s->getCanvasBounds() : kZeroBox;
    *x = b.x;
    *y = b.y;
    *width = b.nx;
    *height = b.ny;
}

void PaintManager::getCanvasBox(ImageBox* out, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (s)
        s->getCanvasBox(out);
    else
        *out = kZeroBox;
}

void PaintManager::getLayerPaintBounds(ImageBox* out, int32_t layerHandle) {
    // The stack is looked up from the layer's handle, so the caller need not know which stack
    // holds the layer.
    LayerStack* s = findStackOfLayer(layerHandle);
    if (s)
        s->canvasBoxInLayer(out, layerHandle);
    else
        *out = kZeroBox;
}

PaintHostView PaintManager::getStackViewId(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s ? s->viewId : nullptr;
}

// ---------------------------------------------------------------------------
// Display buffer and display flags

void PaintManager::setStackDisplayBuffer(ViewerParms* parms, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->setViewerParms(parms);
}

void PaintManager::resetStackDisplayBuffer(int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->resetDisplayBuffer();
}

void PaintManager::setStackDisplayMode(int32_t stack, bool hostDraws, bool clearDirty) {
    if (LayerStack* s = resolveStack(&stack)) {
        s->hostDraws = hostDraws;
        s->clearDirtyAfterDisplay = clearDirty;
    }
}

bool PaintManager::getStackHostDraws(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    // False means either that the flag is off or that there is no such stack; the caller cannot
    // tell the two apart.
    return s && s->hostDraws;
}

bool PaintManager::getStackClearsDirty(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s && s->clearDirtyAfterDisplay;
}

ktColor* PaintManager::getStackBackgroundColor(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s ? &s->getBackgroundColor() : nullptr;
}

void PaintManager::setStackBackgroundColor(const ktColor& color, int32_t stack, bool fullRefresh) {
    if (LayerStack* s = resolveStack(&stack))
        s->setBackgroundColor(color, fullRefresh);
}

void PaintManager::setStackExtraColor(const ktColor& color, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->fillColor = color;
}

ilImage* PaintManager::getStackDisplayImage(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s ? s->displayImage.get() : nullptr;
}

ImageBox PaintManager::getStackDisplayBox(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    // A stack may exist without a display image yet, and the bounds can be read only from an
    // image.
    if (!s || !s->displayImage)
        return kZeroBox;
    return imageDataBounds(s->displayImage.get());
}

void PaintManager::setCurrentCanvasBox(const ImageBox& box, bool flag) {
    if (!currentStack)
        return;
    // Box and flag are stored before notifyChanged, so whatever it triggers already sees the new
    // values. Without a current stack both keep their old values.
    currentCanvasBox = box;
    currentCanvasBoxFlag = flag;
    currentStack->notifyChanged(true);
}

// ---------------------------------------------------------------------------
// Dirty boxes

void PaintManager::addDirtyRegion(const ImageBox& box, int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->addDirtyRegion(box);
}

void PaintManager::addCanvasToDirtyRegion(int32_t stack) {
    if (LayerStack* s = resolveStack(&stack))
        s->addDirtyRegion(s->getCanvasBounds());
}

void PaintManager::invalidateViewRegion(const ImageBox& box, bool toDirty, int32_t stack) {
    LayerStack* s = stack == kCurrent ? currentStack : resolveStack(&stack);
    if (!s)
        return;
    const CanvasTransform& t = s->transform;
    ImageBox result;
    // Without rotation, two opposite corners are enough to find the mapped box; a turned view
    // needs all four.
    if (t.rotation == 0) {
        float left = std::floor(float(box.x));
        float top = std::floor(float(box.y));
        // The far edge is the last pixel inside the box, not the one after it: x 10 with nx 5
        // gives 14. The + 1 in the result turns the inclusive edges back into a size, 14 - 10 + 1
        // = 5 when the view maps one to one.
        float right = std::ceil(float(box.x + box.nx - 1));
        float bottom = std::ceil(float(box.y + box.ny - 1));
        s->viewToStack(&left, &top);
        s->viewToStack(&right, &bottom);
        // The mapped edges are widened outwards so that partly covered pixels count too: 3.4 to
        // 7.2 becomes 3 to 8, a width of 6.
        const int32_t l = Pixel::truncateToInt(std::floor(left));
        const int32_t tp = Pixel::truncateToInt(std::floor(top));
        const int32_t r = Pixel::truncateToInt(std::ceil(right));
        const int32_t b = Pixel::truncateToInt(std::ceil(bottom));
        result = ImageBox(l, tp, 0, r - l + 1, b - tp + 1, 1);
    } else {
        // A turned box: the stack box around its four mapped corners.
        const float x0 = float(box.x), y0 = float(box.y);
        const float x1 = float(box.x + box.nx - 1), y1 = float(box.y + box.ny - 1);
        float xs[4] = {x0, x0, x1, x1};
        float ys[4] = {y0, y1, y1, y0};
        // Once turned, any corner can be the outermost. At 45 degrees and unit scale, corners
        // (0,0) and (9,9) map to the same x, and only the other two, at about 6.4 to either side,
        // show the real width.
        for (int i = 0; i < 4; ++i)
            s->viewToStack(&xs[i], &ys[i]);
        const float minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
        const float minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
        result = ImageBox(Pixel::truncateToInt(minX), Pixel::truncateToInt(minY), 0,
                          Pixel::truncateToInt(maxX - minX) + 1,
                          Pixel::truncateToInt(maxY - minY) + 1, 1);
    }
    if (toDirty)
        s->addDirtyRegion(result);
    else
        s->addViewDirtyRegion(result);
}

ImageBox PaintManager::getStackDirtyBox(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    return s ? s->updateDirtyBox() : kZeroBox;
}

void PaintManager::setStackRedrawAll(int32_t stack) {
    // This only raises the flag and draws nothing; endStackRedraw lowers it once the redraw is
    // done.
    if (LayerStack* s = resolveStack(&stack))
        s->viewChanged = true;
}

// ---------------------------------------------------------------------------
// Holds, redraw and refresh

void PaintManager::holdStackUpdates(int32_t stack) {
    LayerStack* s = stack == kCurrent ? currentStack : resolveStack(&stack);
    // Holds are counted, so they nest: after two holds, one release must not yet let
    // redrawCurrentStack composite. Pair every call with releaseStackUpdates.
    if (s)
        ++s->displayHold;
}

void PaintManager::releaseStackUpdates(int32_t stack) {
    LayerStack* s = stack == kCurrent ? currentStack : resolveStack(&stack);
    if (s)
        s->releaseDisplayHold();
}

// Shows the current stack's changes by one of two routes. When the host draws, it is merely asked
// to redraw the view; otherwise the dirty part is composited here and the host is told that its
// display content changed. Host callbacks are optional, and each is tested before use.
void PaintManager::redrawCurrentStack() {
    LayerStack* s = currentStack;
    if (!s)
        return;
    if (s->hostDraws) {
        if (!s->viewId)
            return;
        if (hostTable.areViewUpdatesHeld && hostTable.areViewUpdatesHeld(s->viewId))
            return;
        if (hostTable.redrawViewNow)
            hostTable.redrawViewNow(s->viewId);
        // The dirty boxes are left as they are on this route, so the host's own drawing can still
        // use them; endStackRedraw clears them afterwards.
        return;
    }
    // A positive count means that updates are held, and then neither the compositing nor the
    // notice to the host takes place.
    if (s->displayHold <= 0) {
        const ImageBox dirty = s->updateDirtyBox();
        // An empty dirty box or a missing current layer skips only the compositing; the host is
        // still notified below.
        if (!dirty.isEmpty() && s->currentLayer)
            s->compositeToDisplay(s->aboveComposite, s->belowComposite, true, s->displayOps.get());
        // Without getViewDisplay the host is notified with a null view.
        ilImage* view = hostTable.getViewDisplay ? hostTable.getViewDisplay(s->viewId) : nullptr;
        if (hostTable.displayContentChanged)
            hostTable.displayContentChanged(view);
    }
    // With the flag off, the boxes stay until a later clearDirty, such as the one in
    // endStackRedraw.
    if (s->clearDirtyAfterDisplay)
        s->clearDirty();
}

void PaintManager::refreshCurrentStack(int32_t below, bool above) {
    if (currentStack)
        currentStack->refresh(below != 0, above);
}

void PaintManager::refreshCurrentStackFully() {
    if (!currentStack)
        return;
    // A deletion that deferred its refresh left both sides to rebuild.
    if (currentStack->refreshPending)
        currentStack->refresh(true, true);
    else
        currentStack->refresh(false, false);
}

void PaintManager::flushPendingPaint() {
    // This call comes before the null check, so it also receives a null currentStack; the check
    // protects only the steps after it.
    managerpriv::endStackProxy(currentStack);
    LayerStack* s = currentStack;
    if (!s)
        return;
    (void)s->getPaintOps();
    // The pending box must be flushed before it is cleared, or there would be nothing left to
    // flush. The redraw comes last so that it shows the flushed paint.
    s->flushPendingBox();
    s->clearPendingBox();
    redrawCurrentStack();
}

// Closes a finished redraw: the stack's dirty state is reset, and a proxy exit that was waiting
// for this redraw is carried out. Call it after drawing, since it discards the boxes that say what
// to draw.
void PaintManager::endStackRedraw(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (s) {
        s->clearDirty();
        s->viewChanged = false;
    }
    // A preview window's own stack redraws while the document's hover dab
    // waits for the document's redraw: that exit is not the preview's to
    // take (taken there, it would end the document's proxy early, or be
    // spent on the preview's stack and leave the dab in the document).
    if (proxyExitPending && s) {
        int32_t handle = proxyExitHandle;
        LayerStack* owner = resolveStack(&handle);
        // If the proxy belongs to stack 1 and stack 2 has just redrawn, the exit stays pending
        // until stack 1's turn. An owner that no longer resolves passes this test, so its exit is
        // not left pending for good.
        if (owner && owner != s)
            return;
        managerpriv::endStackProxy(owner);
        proxyExitPending = false;
    }
}

ilImageRef PaintManager::renderStackImage(int32_t stack, bool withOverlays) {
    ilImageRef image;
    // For a missing stack the caller gets the default, empty reference.
    if (LayerStack* s = resolveStack(&stack))
        s->snapshotDisplay(image, withOverlays);
    return image;
}

void PaintManager::drawStackToBuffer(void* buffer, int32_t width, int32_t height, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return;
    // The buffer has to be set before renderToBuffer, which draws into whatever the stack
    // currently holds.
    s->setHostBuffer(buffer, width, height);
    (void)s->renderToBuffer(true);
}

ilImage* PaintManager::rebuildStackViewImage(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return nullptr;
    // The null buffer takes back one lent earlier through drawStackToBuffer. Marking the whole
    // canvas dirty then makes the render cover all of it and not just the latest changes.
    s->setHostBuffer(nullptr, 0, 0);
    s->addDirtyRegion(s->getCanvasBounds());
    return s->renderToBuffer(true);
}

int32_t PaintManager::runStackDisplayPass(int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s)
        return 0;
    (void)s->renderToBuffer(false);
    // The 1 says only that the stack was found; the render's own result is dropped.
    return 1;
}

void PaintManager::syncCurrentStackView() {
    // Updates only while the display option is exactly 1 and no stroke is active; otherwise the
    // call does nothing.
    if (currentStack && stackDisplayOptionValue == 1 && !strokeActive)
        currentStack->updateDisplay();
}

void PaintManager::placeSelectionLayer(float x, float y, bool, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s || !s->selectionLayer)
        return;
    // The selection layer is placed from a reset transform plus x and y, so the stack's view
    // transform plays no part. The unnamed bool parameter is ignored.
    CanvasTransform identity;
    identity.reset();
    Layer* selection = s->selectionLayer.get();
    selection->applyTransform(identity, x, y);
    selection->thumbnailDirty = true;
    s->markLayerChanged(selection);
    // The cached composite may still show the selection at its old place, so it is dropped once
    // the layer has moved.
    s->aboveComposite.reset();
}
