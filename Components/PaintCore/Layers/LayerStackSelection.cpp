// Selection edits of the stack: the lasso polygon, boxes and images added
// to the mask, the switches that show the selection and mask layers.
#include "Components/PaintCore/Layers/LayerStack.h"

#include <cmath>
#include <climits>
#include <new>

#include "Components/PaintCore/Brushes/ShapeFillRenderer.h"
#include "Components/PaintCore/Layers/LayerPaintingPrivate.h"
#include "Components/PaintCore/Layers/LayerStackPrivate.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Pixel/FloatRounding.h"

using namespace layerpaint;

namespace {

// A vertex exactly on a half or quarter pixel would put a sample line of
// the scanline fill along an edge; it moves by 1/255.
constexpr float kVertexNudge = 0.003921569f;

// Whole numbers are moved as well as halves and quarters: 2.5 becomes about 2.5039, 3.1 stays. The
// fraction is taken without its sign, so -1.25 is caught too and becomes about -1.2461.
float nudged(float v) {
    double whole = 0;
    const double fraction = std::fabs(std::modf(double(v), &whole));
    if (fraction == 0.0 || fraction == 0.5 || fraction == 0.25 || fraction == 0.75)
        return v + kVertexNudge;
    return v;
}

} // namespace

void LayerStack::setSelectionPolygon(const float* points, int32_t count) {
    if (!points || count < 1)
        return;
    // One record more than the vertices; a byte size beyond 32 bits is
    // refused like a failed allocation.
    const uint64_t bytes = (uint64_t(count) + 1) * sizeof(ShapeEdge);
    if (bytes > UINT32_MAX)
        return;
    ShapeEdge* edges = new (std::nothrow) ShapeEdge[size_t(count) + 1];
    if (!edges)
        return;

    // The extremes start reversed, so the first vertex sets all four.
    int32_t minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    setSelectionVisible(true);
    // The selection layer is addressed one position above the topmost layer, as in
    // setSelectionVisible.
    const LayerPosition selectionPosition = layerCount + 1;
    for (int32_t i = 0; i < count; ++i) {
        float x = points[2 * i], y = points[2 * i + 1];
        viewToLayer(&x, &y, selectionPosition);
        x = nudged(x);
        y = nudged(y);
        edges[i] = ShapeEdge{x, y, 0, 0};
        // An edge's run is known only once the next vertex is converted. It is taken between
        // nudged points, so each edge ends exactly where the next one begins.
        if (i > 0) {
            edges[i - 1].dx = x - edges[i - 1].x;
            edges[i - 1].dy = y - edges[i - 1].y;
        }
        const int32_t tx = Pixel::truncateToInt(double(x)), ty = Pixel::truncateToInt(double(y));
        minX = tx < minX ? tx : minX;
        minY = ty < minY ? ty : minY;
        maxX = tx > maxX ? tx : maxX;
        maxY = ty > maxY ? ty : maxY;
    }
    // The last vertex is joined to the first, so callers need not repeat it. A single point gives
    // an edge of length zero.
    edges[count - 1].dx = edges[0].x - edges[count - 1].x;
    edges[count - 1].dy = edges[0].y - edges[count - 1].y;

    // Truncation drops fractions, and the margin of 4 makes up for it: vertices from 10 to 30 give
    // a box at 6, 28 wide, covering columns 6 to 33.
    const ImageBox box(minX - 4, minY - 4, 0, maxX - minX + 8, maxY - minY + 8, 1);
    ShapeFillRenderer renderer(edges, count, box);
    // The points are already in the selection layer's coordinates, so the mask goes in without an
    // offset.
    if (ilImage* mask = renderer.mask())
        unmaskUnderImage(mask, 0, 0);
}

void LayerStack::setSelectionVisible(bool on) {
    if (!selectionLayer)
        return;
    selectionLayer->maskShown = on;
    selectionLayer->maskShownChanged = 1;
    setLayerVisible(layerCount + 1, on, 1);
}

void LayerStack::setLayerMaskShown(bool on, LayerPosition position) {
    Layer* layer = findLayer(position);
    if (!layer || layer->maskShown == on)
        return;
    layer->maskShown = on;
    layer->maskShownChanged = 1;
    // The paint mask follows for whichever layer was switched; the display work below is for the
    // selection layer alone.
    updatePaintMask();
    if (layer != selectionLayer.get())
        return;
    rebuildAboveComposite();
    addDirtyRegion(canvasBounds);
    setCachedComposite(nullptr);
    redraw();
    // The dirty box is cleared after the redraw, which needs it to know what to draw.
    clearDirty();
    hostStackEdited();
}

void LayerStack::fillSelectionBox(const ImageBox& box, bool masked) {
    if (!selectionLayer)
        resetSelection();
    if (!selectionLayer || !selectionLayer->colorImage || box.isEmpty())
        return;
    // The box comes in stack coordinates and the mask has its own origin: x 30 with a selection
    // offset of 10 fills from x 20.
    const ImageBox at = movedBox(box, -selectionLayer->getOffsetX(), -selectionLayer->getOffsetY());
    // In the mask 255 protects a pixel and 0 leaves it selected.
    const uint8_t value = masked ? 255 : 0;
    selectionLayer->colorImage->fillRegion(at.x, at.y, 0, at.nx, at.ny, 1, &value, nullptr,
                                           nullptr);
    if (selectionActive)
        updatePaintMask();
    rebuildAboveComposite();
}

void blendIntoSelection(LayerStack& stack, ilImage* image, float x, float y, int srcFactor,
                        int dstFactor) {
    if (!stack.selectionLayer)
        stack.resetSelection();
    if (!image || !stack.selectionLayer || !stack.selectionLayer->colorImage)
        return;
    // A PaintOps of its own draws on the mask, so the blend factors set here do not disturb the
    // one the stack paints with.
    ResourceRef<PaintOps> ops(new PaintOps(stack.selectionLayer->colorImage.get(), 1));
    ops->setBlendFunc(srcFactor, dstFactor);
    const ImageBox box = imageDataBounds(image);
    // Only the box that holds data is copied, and it keeps its place within the image: data at x
    // 10 placed at 2.5 lands at 13.
    copyBoxTo(ops.get(), box.x + Pixel::roundHalfAway(x), box.y + Pixel::roundHalfAway(y), image,
              box);
    if (stack.selectionActive)
        stack.updatePaintMask();
    stack.rebuildAboveComposite();
}

void LayerStack::maskUnderImage(ilImage* image, float x, float y) {
    // Coverage adds up without passing full: 128 over a mask value of 128 gives about 192, and 255
    // gives 255 over any value.
    blendIntoSelection(*this, image, x, y, Pixel::kBlendOne, Pixel::kBlendOneMinusSrcAlpha);
}

void LayerStack::getSelectionMaskState(bool* empty, ImageBox* bounds) const {
    // The box starts empty, so a stack without a selection mask reports empty. Otherwise the
    // bounds are in stack coordinates, and either result pointer may be null.
    ImageBox box(0, 0, 0, 0, 0, 0);
    if (selectionLayer && selectionLayer->colorImage)
        box = movedBox(imageDataBounds(selectionLayer->colorImage.get()),
                       selectionLayer->getOffsetX(), selectionLayer->getOffsetY());
    if (empty)
        *empty = box.isEmpty();
    if (bounds)
        *bounds = box;
}
