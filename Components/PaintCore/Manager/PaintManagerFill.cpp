// The paint manager's flood fills: the paint bucket with its soft edge,
// the magic wand and the exact-colour fill, and the fills the stacks make
// through the paint-core context.
#include "Components/PaintCore/Manager/PaintManager.h"

#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Manager/FloodFillOperation.h"
#include "Components/PaintCore/Manager/PaintManagerPrivate.h"
#include "Components/PaintCore/Manager/SketchFloodFillOperation.h"

namespace {

constexpr const char* kNoLayerForFill =
    "No image layer present. Please create a new Image Layer before using Floodfill.";
constexpr const char* kNoLayerForWand = "There is no image layer in the window. This happens when "
                                        "magic wand is done before an image layer has been created.";

} // namespace

void PaintManager::floodFill(int32_t x, int32_t y, float tolerance, const ktColor& color,
                             bool allLayers, int32_t layerHandle, int32_t stack) {
    // resolveStack gets the address of stack and may change it, so the record below must use the
    // index as it stands after this call.
    LayerStack* s = resolveStack(&stack);
    if (!s) {
        // The host's error callback is optional. Without it, a fill with no stack ends silently.
        if (hostTable.showErrorText)
            hostTable.showErrorText(kNoLayerForFill);
        return;
    }
    // The record gives the layer fresh snapshots: the fill writes into them.
    if (!(currentStack && currentStack->isInProxy()))
        recordCurrentLayer(stack, s);
    // The request carries the seed point, tolerance and colour. allLayers becomes sampleMerged,
    // and the handle names the layer.
    FloodFillRequest request;
    request.x = x;
    request.y = y;
    request.tolerance = tolerance;
    request.color = color;
    request.sampleMerged = allLayers;
    request.handle = layerHandle;
    s->floodFill(request);
}

void PaintManager::magicWand(int32_t x, int32_t y, float tolerance, const ktColor&, bool add,
                             bool recordUndo, int32_t layerHandle, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s) {
        if (hostTable.showErrorText)
            hostTable.showErrorText(kNoLayerForWand);
        return;
    }
    // The selection layer has to exist before it can be recorded, so a missing one is created by
    // resetSelection first. It is recorded at layer count + 1, so a stack of 3 layers uses
    // position 4.
    if (recordUndo) {
        if (!s->selectionLayer)
            s->resetSelection();
        recordLayerStroke(stack, s, s->selectionLayer.get(), s->getLayerCount() + 1, true);
    }
    // The wand passes no colour on: the colour parameter is unnamed and unused, and only the
    // selection arguments reach the stack.
    s->magicWand(x, y, tolerance, add, layerHandle);
    afterEdit();
}

void PaintManager::floodFillExact(int32_t x, int32_t y, float tolerance, const ktColor& color,
                                  int32_t layerHandle, int32_t stack) {
    LayerStack* s = resolveStack(&stack);
    if (!s) {
        if (hostTable.showErrorText)
            hostTable.showErrorText(kNoLayerForFill);
        return;
    }
    // A current stack that is already in a proxy leaves it, and nothing is recorded here.
    // Otherwise the current layer is recorded first, and only then is a proxy entered for the one
    // layer to be filled.
    if (currentStack && currentStack->isInProxy()) {
        exitProxy(kCurrent);
    } else {
        recordCurrentLayer(stack, s);
        ProxyOptions options;
        options.mode = 1;
        options.arg = 1;
        // enterProxy takes a list of layer positions and its length, so the handle is turned into
        // a position and passed as a list of one.
        const int32_t position = s->indexOfHandle(layerHandle);
        enterProxy(&options, 1, &position, stack);
    }
    floodFillExactLayer(x, y, tolerance, color, layerHandle, stack);
}

void PaintManager::floodFillExactLayer(int32_t x, int32_t y, float tolerance,
                                       const ktColor& color, int32_t layerHandle, int32_t stack) {
    // With no stack this does nothing and reports nothing. floodFillExact has already shown the
    // error by the time it calls here.
    if (LayerStack* s = resolveStack(&stack))
        s->floodFillExact(x, y, tolerance, color, layerHandle);
}

LayerFillOperation* PaintManager::makeFloodFillOperation(const ImageBox& canvas,
                                                         const ImageBox& fillBox, int32_t offsetX,
                                                         int32_t offsetY, bool singleChannel,
                                                         bool sampleAll, bool forceBasic) {
    // The new operation is returned as a raw pointer and the manager keeps no reference to it.
    return new SketchFloodFillOperation(canvas, fillBox, offsetX, offsetY, singleChannel,
                                        sampleAll, forceBasic);
}

ImageBox PaintManager::fillExactColor(ilImage* tested, ilImage* written, int32_t offsetX,
                                      int32_t offsetY, int32_t x, int32_t y,
                                      const ImageBox& limits, float tolerance, uint32_t color) {
    // A missing image or an empty limit box gives a box of zero width and height, so the caller
    // can read the result as nothing filled.
    if (!tested || !written || limits.nx <= 0 || limits.ny <= 0)
        return ImageBox(0, 0, 0, 0, 0, 1);
    FloodFillOperation operation(tested, written, offsetX, offsetY, tolerance, color);
    // The box is turned into inclusive corners, hence the - 1: x 10 with nx 5 gives columns 10 to
    // 14.
    operation.fill(x, y, limits.x, limits.y, limits.x + limits.nx - 1, limits.y + limits.ny - 1,
                   true);
    return operation.getBounds();
}
