#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/PaintHostCallbacks.h"

class LayerFillOperation;
class ilImage;
class LayerStack;

/// What the layer stacks, layers and brushes ask of the paint manager that
/// owns them: stack resolution and layer location by handle, the stroke
/// state, the shape mode, the navigation flag, the layer-list-changed
/// signal, the canvas boxes and warp-grid colour that shapes read, and the
/// live host table. The paint manager implements it and installs itself at
/// start-up; tests install a fake. Until something is installed an inert
/// context answers: no stacks, no layers, no stroke, shape mode 0, not
/// navigating, display option 0, zero canvas boxes, a clear warp grid of
/// opacity 0.5, an empty host table.
/// Threads: installed once before any second thread exists; called on the
/// UI thread (and on the worker while the UI thread waits for a save).
class PaintCoreContext {
public:
    virtual ~PaintCoreContext();

    /// The stack of a stack handle; -2 (the current stack) is replaced by
    /// the current stack's handle in place. Null outside 0..511 or for an
    /// empty slot.
    virtual LayerStack* resolveStack(int32_t* stackHandle) = 0;
    /// The stack handle and 1-based position of a layer handle (-2: the
    /// current layer of the current stack); position -1 when no stack holds
    /// it.
    virtual void locateLayer(int32_t layerHandle, int32_t* position, int32_t* stackHandle) = 0;
    /// True between the start and the end of a stroke.
    virtual bool isStrokeActive() = 0;
    /// True while a stroke given whole in one call is being painted.
    virtual bool wholeStrokeActive() = 0;
    /// The paint manager's shape mode; 3 and 4 paint into the stencil.
    virtual int32_t shapeMode() = 0;
    /// True while a pan, zoom or rotation of a view is in progress.
    virtual bool isNavigating() = 0;
    /// The display option the paint manager hands to every new stack; 0
    /// unless a context answers otherwise.
    virtual int32_t stackDisplayOption();
    /// The canvas box of the stack that holds the layer (-2: the current
    /// layer), in that layer's coordinates; the zero box (all six 0) when no
    /// stack holds it. The base answers the zero box.
    virtual ImageBox layerCanvasBox(int32_t layerHandle);
    /// The canvas box of a stack (-2: the current one) as x, y, width and
    /// height; all 0 without a stack. The base answers zeros.
    virtual void stackCanvasBounds(int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                                   int32_t stackHandle);
    /// The colour of the warp grid (four floats 0..1, red first) and the
    /// opacity it is drawn with. The base answers 0, 0, 0, 0 and 0.5.
    virtual void getWarpGridColor(float color[4]);
    virtual float warpGridOpacity();
    /// Emits the paint manager's layer-list-changed signal with the flag.
    virtual void emitLayersChanged(bool flag) = 0;
    /// The live host table.
    virtual const PaintHostCallbacks& host() = 0;
    /// A new flood fill (owned by the caller) over the canvas box and the
    /// fill box, for a layer at the integer offset, reading a one-channel
    /// source when singleChannel, the composite of all layers when
    /// sampleAll, with the basic fill only when forceBasic. Null unless a
    /// context provides fills.
    virtual LayerFillOperation* makeFloodFillOperation(const ImageBox& canvas,
                                                       const ImageBox& fillBox, int32_t offsetX,
                                                       int32_t offsetY, bool singleChannel,
                                                       bool sampleAll, bool forceBasic);
    /// The exact-colour fill: from the seed (x, y) of the tested image,
    /// every pixel connected to it within `limits` whose four bytes each
    /// differ from the seed's by at most the tolerance (0..1, in steps of
    /// 1/255) becomes the packed colour (red in the low byte; a one-channel
    /// image takes its alpha byte) in the written image, at (x + offsetX,
    /// y + offsetY). A fill that reaches the limits also paints everything
    /// beyond them (the written image's fill value becomes the colour).
    /// Answers the filled box in the tested image's coordinates (empty when
    /// nothing was filled); the base fills nothing.
    virtual ImageBox fillExactColor(ilImage* tested, ilImage* written, int32_t offsetX,
                                    int32_t offsetY, int32_t x, int32_t y, const ImageBox& limits,
                                    float tolerance, uint32_t color);
};

/// The installed context, or the inert one.
PaintCoreContext& paintCoreContext();
/// Installs a context (null reinstates the inert one); answers the one that
/// was installed before (null for the inert one).
PaintCoreContext* setPaintCoreContext(PaintCoreContext* context);
