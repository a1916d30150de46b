#pragma once

#include <cstdint>
#include <memory>

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Layers/LayerFillOperation.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerPrefixCache.h"
#include "Components/PaintCore/Layers/LayerTransform.h"
#include "Components/PaintCore/Layers/ScreenBuffer.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/PaintHostCallbacks.h"
#include "Components/PaintCore/Memory/Resource.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"
#include "Components/PaintCore/PaintOps/MaskingPaintOps.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"

class ImagePaintObj;
class Shape;

/// Handles of the paint manager's calls: a stack slot (0..511), a 1-based
/// layer position from the bottom (count + 1: the selection layer) and a
/// layer handle (unique in the process). -2 names the current stack or
/// layer, -1 none.
using LayerStackHandle = int32_t;
using LayerPosition = int32_t;
using LayerHandle = int32_t;

/// The layers a proxy mode covers, as its signals report them.
struct ProxyLayerList {
    int32_t count = 0;
    int32_t* handles = nullptr;
};

/// Mode, argument and the two signals of a stack's proxy mode: the first
/// is emitted with the layers when proxy mode ends, the second asks whether
/// it may end (an out flag and the layers). The signals are owned by the
/// record; assign takes them over from another record.
struct ProxyOptions {
    using ExitSignal = ktRTB::SignalOf<int32_t, int32_t*>;
    using ConfirmSignal = ktRTB::SignalOf<bool*, ProxyLayerList>;

    ProxyOptions();
    ~ProxyOptions();
    ProxyOptions(const ProxyOptions&) = delete;
    ProxyOptions& operator=(const ProxyOptions&) = delete;

    /// Copies the two ints, destroys this record's signals and takes over
    /// the other record's, which is left without signals.
    ProxyOptions& assign(ProxyOptions& other);

    int32_t mode = 0;
    int32_t arg = 1;
    ExitSignal* exitSignal = nullptr;
    ConfirmSignal* confirmSignal = nullptr;
};

/// Where a paint source is taken from the current layer: the centre in view
/// coordinates, the radius, and the rotation and aspect handed on to the
/// rotated copy.
struct PaintSourceRequest {
    float x = 0, y = 0;
    float radius = 0;
    float rotation = 0;
    float aspect = 1;
};

class ColorAdjustParm;

/// A flood fill as the paint bucket asks for it: the seed in view
/// coordinates, the tolerance (0..1), the colour, whether the merged image
/// of all layers decides the region, and the layer (-2: the current one).
struct FloodFillRequest {
    int32_t x = 0, y = 0;
    float tolerance = 0;
    ktColor color;
    bool sampleMerged = false;
    LayerHandle handle = -2;
};

/// The request of LayerStack::copyRegionRotated.
struct RotatedRegionCopy {
    ilImageRef* out = nullptr;
    ilImage* source = nullptr;
    int32_t sourceX = 0, sourceY = 0;
    int32_t width = 0, height = 0, depth = 1;
    int32_t channels = 4;
    float angle = 0;
    float squash = 1;
};

/// The document model of one open image: the ordered layers (a doubly
/// linked list threaded through the layers, position 1 at the bottom), the
/// current layer, the selection layer (a mask layer outside the list, at
/// position count + 1), the paper colour, the stack origin, the view
/// transform, and the caches and paint objects that compositing, display
/// and painting build on it.
///
/// Coordinates: a layer's pixel (u, v) lies at stack point (u + offset) for
/// its integer offset; stack point s lies at display pixel s + origin; the
/// host view shows the display image through the view transform.
///
/// The stack reaches its paint manager and host through PaintCoreContext.
///
/// Ownership: reference counted; the paint manager's slot holds one
/// reference. The stack holds one reference on every layer of its list and
/// on the selection layer, and on every image and paint object field; it
/// owns its note, proxy position list and prefix cache, and holds a host
/// reference on its view.
/// Threads: the UI thread; the layered file writers read the layers on the
/// worker while the UI thread waits.
class LayerStack : public Resource {
public:
    /// A stack for a new host view: the view is created for the stack
    /// handle and viewer parameters and retained; the paper colour comes
    /// from the host; the display image lies over the view image's pixels;
    /// an empty selection layer is made.
    LayerStack(LayerStackHandle stackHandle, ViewerParms* parms);
    /// A copy for undo: its own clones of the layers and the selection layer
    /// (sharing their images), the source's prefix cache re-keyed to them, a
    /// new display image over the same host view (one more host reference),
    /// and the source's paint chain, work and render images and composites
    /// shared. Ends the source's proxy mode first.
    explicit LayerStack(LayerStack& source);
    ~LayerStack() override;
    LayerStack(const LayerStack&) = delete;
    LayerStack& operator=(const LayerStack&) = delete;

    /// Brings the fields to their reset values (constructors and destructor
    /// only). Layers and the selection layer are forgotten, not released.
    void reset();

    // List primitives.
    /// Links the layer in above the anchor (the current layer for -2, else
    /// the layer at `after`): at the bottom without an anchor or in an empty
    /// list, appended above the top layer (also when the anchor is the
    /// selection layer), else between the anchor and the layer above it;
    /// with groupAbove a 4-channel layer goes above the anchor's run of
    /// one-channel layers. Takes no reference.
    void insertLayerAfter(Layer* layer, bool groupAbove, LayerPosition after);
    /// Unlinks a layer; the current layer moves to the one below (or above).
    /// Releases no reference.
    void unlinkLayer(Layer* layer);

    // Lookups.
    Layer* findLayer(LayerPosition position) const;
    LayerPosition positionOf(const Layer* layer) const;
    Layer* findLayerByHandle(LayerHandle handle) const;
    LayerPosition indexOfHandle(LayerHandle handle) const;
    LayerHandle getLayerHandle(LayerPosition position) const;
    LayerHandle getBottomLayerHandle() const;
    LayerPosition getCurrentLayerIndex() const { return positionOf(currentLayer); }
    int32_t getLayerCount() const { return layerCount; }
    Layer* findFirstVisibleImageLayer() const;
    bool isLayerNameUnused(const char* name) const;
    /// The layer and the mask and stencil layers directly above it (none for
    /// a mask or stencil base) into a new array of count + 1 slots that the
    /// caller frees with free(); answers the count.
    static int32_t collectAttachedLayers(Layer* base, Layer*** out);
    /// Visible, opacity above 0.002, neither mask nor stencil.
    static bool contributesToComposite(const Layer* layer);

    // Per-layer accessors (the last value is the answer without a layer).
    bool isLayerVisible(LayerPosition position) const;
    /// Refuses (nonzero, nothing changes) to unlock a 3D layer; else the new
    /// value. False without a layer.
    int32_t setLayerLocked(bool locked, LayerPosition position);
    bool isLayerLocked(LayerPosition position) const;
    void setLayerMarked(bool marked, LayerPosition position);
    bool isLayerMarked(LayerPosition position) const;
    void setLayerPreserveTransparency(int32_t value, LayerPosition position);
    int32_t getLayerPreserveTransparency(LayerPosition position) const;
    bool isMaskLayerAt(LayerPosition position) const;
    bool isLayerMaskShown(LayerPosition position) const;
    const char* getLayerName(LayerPosition position) const;
    const char* getLayerNote(LayerPosition position) const;
    uint32_t getLayerFlags(LayerPosition position) const;
    int32_t getLayerBlendMode(LayerPosition position) const;
    int32_t getLayerColorLabel(LayerPosition position) const;
    float getLayerOpacity(LayerPosition position) const;
    void getLayerOffset(int32_t* x, int32_t* y, LayerPosition position) const;
    void getLayerOffsetF(float* x, float* y, LayerPosition position) const;
    /// Stores the pivot relative to the origin.
    void setLayerPivot(float x, float y, bool fixed, LayerPosition position);
    /// The layer's pivot in stack terms (the origin added) and whether it is
    /// fixed; (0, 0, false) without a layer.
    void getLayerPivot(float* x, float* y, bool* fixed, LayerPosition position) const;
    void markLayerDirty(LayerPosition position);
    bool isLayerDirty(LayerPosition position) const;
    LayerTextObj* getLayerTextObj(LayerPosition position) const;
    void setLayerTextObj(LayerTextObj* object, LayerPosition position);
    /// The colour image after a quick shrink-wrap and the integer offset
    /// (outputs unchanged without the layer).
    ilImage* getLayerImage(int32_t* x, int32_t* y, LayerHandle handle) const;
    void getSelectionOffset(int32_t* x, int32_t* y) const;
    /// The selection layer's colour image while it is shown, else null.
    ilImage* getSelectionMaskImage() const;

    // Stack state.
    /// The flag pass: bits 0x1, 0x8, 0x10 and the 0x40 kind relative to the
    /// 3D layer (0x2).
    void updateLayerFlags();
    /// Drops every cached prefix composite that contains the layer.
    void markLayerChanged(Layer* layer);
    void setCachedComposite(ilImage* image);
    /// A new reference to the cached composite (null when none).
    ilImage* getCachedComposite() const;
    void setPaintMode(int32_t mode);
    /// Host entry 36, then the paint manager's layer-list-changed signal.
    void notifyChanged(bool flag);
    ViewerParms* getViewerParms() const;
    bool isInProxy() const { return inProxy; }
    bool displayCopiesEnabled() const { return false; }
    /// The stack keeps no selection outline: the zero box and null.
    ImageBox getSelectionOutlineBox() const { return ImageBox(0, 0, 0, 0, 0, 0); }
    ilImage* getSelectionOutlineImage() const { return nullptr; }
    ktColor& getBackgroundColor() { return backgroundColor; }
    /// A copy of the text (null clears it).
    void setNote(const char* text);
    const char* getNote() const { return note; }

    /// The current position remembered for later (clamped to 1..count + 1)
    /// when it differs from the current layer's; -1 when none.
    void setCachedCurrentPosition(LayerPosition position);
    LayerPosition getCachedCurrentPosition() const { return cachedCurrentPosition; }
    void clearCachedCurrentPosition() { cachedCurrentPosition = -1; }
    bool getSoloMode() const { return soloMode; }
    void setSoloMode(bool on) { soloMode = on; }
    bool getViewOption() const { return viewOption; }
    bool isSelectionActive() const { return selectionActive; }
    void setSelectionActive(bool active) { selectionActive = active; }
    /// Stack colours and overlay opacities: the selection ones are given to
    /// the selection layer at once, the mask ones to every mask layer.
    void setSelectionColor(const ktColor& color);
    void setMaskColor(const ktColor& color);
    void setSelectionOpacity(float opacity);
    void setMaskOverlayOpacity(float opacity);

    // Paint chain of the current layer: a PaintOps on the current layer's
    // colour image (its stencil while paintToStencil is set), behind a
    // MaskingPaintOps while a paint mask with data exists. Nothing changes
    // while a stroke is in progress.
    /// Brings the chain up to date and answers its head (the stack keeps
    /// the reference); null when no chain can be built (no current layer).
    PaintOps* getPaintOps();
    /// The paint mask from the active selection, else from the masks
    /// attached above the current layer; the chain is rebuilt on it.
    void updatePaintMask();
    /// Moves the chain to the current layer's stencil (or back).
    void setPaintToStencil(bool on);
    /// Whether the selection restricts painting: it exists, is shown, has
    /// content and is not the current layer. Stored in selectionActive.
    bool updateSelectionActive();

    // Selection.
    /// Clears the selection layer (fill value and written pixels 0), or
    /// makes it: a one-channel mask layer named "Selection" in the stack's
    /// selection colour and opacity. The paint mask and the overlay follow.
    void resetSelection();
    /// Masks everything: the selection's written pixels and fill value 255.
    void maskAll();
    /// Multiplies the selection mask by one minus the image's coverage,
    /// the image placed at (x, y) rounded half away from zero.
    void unmaskUnderImage(ilImage* image, float x, float y);

    // Compositing. The below composite holds the layers under the current
    // one over the paper colour, the above composite those over it with the
    // selection overlay; both are rebuilt only when their side changes, the
    // below one from the longest cached prefix.
    /// The layers below the current one into out (null when there are none
    /// or the display is held).
    void compositeBelow(ilImageRef& out);
    /// The layers above the current one into out (null when nothing is
    /// drawn or a layer above blends other than normally), with the attached
    /// masks' and the selection's overlays when asked; then the paint mask.
    void compositeAbove(ilImageRef& out, bool withMaskOverlays);
    void rebuildBelowComposite();
    void rebuildAboveComposite();
    /// A picture of about width x height with that many layers is coming
    /// into the stack (a file being read): the page memory of its first
    /// composite below the current layer (the composite and the prefix
    /// cache's snapshots) is made ready meanwhile and held aside by the
    /// memory manager (PaintCoreMemoryManager::keepPagesReady), so that the
    /// first composite of the picture meets memory the process already
    /// holds, as the next ones do. That composite's pages take it; what it
    /// leaves is given back when it is made, or when the stack goes. A
    /// later call asks for the new size.
    void preparePagesForFirstComposite(int32_t width, int32_t height, int32_t layers);
    /// The contributing layers whose flags share a bit with flagMask over
    /// the canvas, on the paper colour when flagMask has 0x8000, into a new
    /// image in out. Answers out.
    ilImageRef& flattenLayers(ilImageRef& out, int32_t flagMask);
    /// Resource ids of the layers under the current one, bottom first
    /// (every layer without a current one); none while the display is held.
    std::vector<int32_t> getLayerIdsBelowCurrent() const;
    /// Takes the paint chain's changed box (moved to stack coordinates and
    /// grown by a pixel) into the dirty box, clipped to the canvas while a
    /// display image exists.
    ImageBox& updateDirtyBox();
    /// The dirty box in display coordinates, grown by a pixel when not
    /// empty.
    ImageBox getDisplayDirtyBox();

    // Display.
    /// Lays a new display image over the host view image's pixels at its
    /// size, with displayOps on it (both null when the host has no pixels).
    void bindDisplayImage();
    /// The host view changed: a new display image, then a full refresh.
    void resetDisplayBuffer();
    /// Hands the view new viewer parameters and lays a new display image
    /// over it; nothing is redrawn.
    void setViewerParms(ViewerParms* parms);
    /// Composites the dirty box into the target: the below composite (or
    /// the paper), the current layer (or the stroke being painted through
    /// the paint mask), then the above composite (or the layers above one
    /// by one). Empty slots are built outside strokes.
    void compositeToDisplay(ilImageRef& aboveSlot, ilImageRef& belowSlot, bool withOverlays,
                            PaintOps* target);
    /// The dirty box composited into the display image, which the host
    /// then presents.
    void redraw();
    /// A redraw (the dirty boxes cleared after it when so set), or a
    /// repaint by the host when the host draws the view.
    void updateDisplay();
    /// Ends one hold of display updates; the last rebuilds both composites
    /// and marks the canvas dirty (the caller redraws).
    void releaseDisplayHold();
    /// The canvas marked dirty, the composites rebuilt as asked, and the
    /// display updated.
    void refresh(bool rebuildBelow, bool rebuildAbove);
    /// A paper colour of another packed value drops the prefix cache; then
    /// a refresh.
    void setBackgroundColor(const ktColor& color, bool rebuildBelow);
    /// A new memory image of the host view image's size holding the whole
    /// canvas composited afresh (the stack's composites are left alone).
    /// Answers out.
    ilImageRef& snapshotDisplay(ilImageRef& out, bool withOverlays);
    /// Option 1 releases the render target over the screen buffer (and
    /// forgets a bound host buffer); any other value lays a new, cleared
    /// display image. Then the canvas is refreshed and the host told.
    void setDisplayOption(int32_t option);
    int32_t getDisplayOption() const { return displayOption; }
    /// On change: the host is told (with the display image), the canvas is
    /// recomposited and redrawn, and the change announced.
    void setViewOption(bool on);

    // Extraction.
    /// A copy of the layer as it shows (a mask layer: its coverage) with
    /// its stack position in x, y: the selected part only when asked and a
    /// selection restricts; else the whole layer less what the paint mask
    /// protects. Null when the handle names no layer (x, y untouched).
    void extractLayerImage(ilImageRef& out, int32_t* x, int32_t* y, LayerHandle handle,
                           bool selectedOnly);
    /// An image paint source of the current layer's coverage (the alpha of
    /// a colour layer) in the square of side 2r rounded, centred on the view
    /// point, turned and squeezed as asked; null without a current layer.
    /// Count 0: the caller takes the reference.
    ImagePaintObj* makeAlphaPaintSource(const PaintSourceRequest& request);
    /// The same of the current layer's colours; null for a one-channel
    /// layer.
    ImagePaintObj* makeColorPaintSource(const PaintSourceRequest& request);
    /// The thumbnail of the layer at the position for the canvas bounds
    /// and the stack origin (Layer::getThumbnail); null without the layer.
    void getLayerThumbnail(ilImageRef& out, LayerPosition position, float scale);
    /// A copy of the current layer's square of side (truncated) centred on
    /// the view point; null without a current colour layer.
    void grabLayerSquare(ilImageRef& out, float x, float y, float side);

    // Removing layers and layer attributes.
    /// Unlinks and releases a layer, the one below (else above) becoming
    /// current when it was; the only layer is emptied instead.
    void removeLayer(Layer* layer);
    /// Releases every layer; the prefix cache, composites and paint chain
    /// go with them.
    void removeAllLayers();
    void setLayerName(const char* name, LayerPosition position);
    void setLayerNote(const char* text, LayerPosition position);
    void setLayerFlags(uint32_t flags, LayerPosition position);
    void setLayerBlendMode(int32_t mode, LayerPosition position);
    void setLayerColorLabel(int32_t label, LayerPosition position);
    /// Mirrors the layer's offset so that its content lies mirrored about
    /// the canvas centre.
    void mirrorLayerPosition(Layer* layer, bool horizontal, bool vertical);
    /// Layers with flag 0x20 whose thumbnail is out of date.
    int32_t countLayersNeedingThumbnail();
    void setLayerThumbnailSize(int32_t width, int32_t height, LayerHandle handle);

    // Layer list edits.
    /// Builds a layer from copies of the images (kind by the colour
    /// source's channel count) and inserts it; the new current position, or
    /// -1 when a mask or stencil is refused to a shape layer's group.
    LayerPosition addLayer(ilImage* colorSource, ilImage* stencilSource, bool mask, bool stencil,
                           int32_t unused, bool shape, int32_t shapeKind, LayerPosition position,
                           bool rebuild, int32_t x, int32_t y, bool classifyPages);
    /// Takes a reference on the layer and links it above the position
    /// (above the attached layers of a paint anchor); it becomes current.
    LayerPosition insertLayer(Layer* layer, LayerPosition position, bool rebuild);
    /// Removes the layer, with the mask and stencil layers attached to a
    /// paint layer; refreshes now or sets refreshPending.
    void deleteLayer(LayerHandle handle, bool refreshNow);
    /// Moves the current layer's group below the layer at the position
    /// (counted before the move; past the count: to the top).
    void moveCurrentLayer(LayerPosition position);
    /// Makes the layer at the position current (clamped; count + 1 is the
    /// selection layer); in solo mode every other visible layer is hidden.
    void setCurrentLayer(LayerPosition position, bool redraw, bool force);
    void setLayerOpacity(LayerPosition position, float opacity);
    void setLayerVisible(LayerPosition position, bool visible, int32_t kind);
    /// Shows or hides every layer but the current one (and the selection
    /// layer unless current), recording the kind; showing with kind 2 shows
    /// only the layers hidden with kind 2.
    void setOtherLayersVisible(bool visible, int32_t kind);
    /// Removes every mask layer with a non-mask layer somewhere below it;
    /// position 1 becomes current.
    void removeMaskLayers();
    /// From the top down, the first layer whose pixel under the view point
    /// has alpha of at least threshold x 255 (shape layers skipped when
    /// asked); its position, or -1.
    LayerPosition selectLayerAtPoint(int32_t x, int32_t y, bool skipShapes, float threshold);

    // Merges and duplicates.
    /// Blends the upper layer into the lower one (its stencil and opacity
    /// baked first); both lose their attached layers, the upper goes.
    void mergeLayerDown(LayerHandle upper, LayerHandle lower, int32_t unused);
    /// Blends the layers above the target into it: the bottom layer and
    /// every layer above (masks removed unblended), or with visibleOnly the
    /// lowest visible paint layer and the visible non-mask layers above.
    /// 3D layers (flag 0x2) stay.
    void mergeLayers(bool visibleOnly = false);
    /// A copy of the current layer above it, named "<name>-<n>", holding
    /// only what the paint mask leaves open.
    void duplicateCurrentLayer();

    // Copies between stacks.
    /// The target's layers replaced by duplicates of the source's, with the
    /// source's paper colour, origin, note and selection and mask colours
    /// and opacities. Nothing when either is missing.
    static void copyStackContent(LayerStack* target, LayerStack* source);
    /// A duplicate of the layer (held by whichever stack) inserted above
    /// the current layer.
    void copyLayerFromStack(LayerHandle handle);

    // Shape layers and their shapes (shapes are found by handle in the
    // shape layers, from the bottom).
    /// Builds a shape layer of the kind (a mask or stencil one when asked)
    /// over a copy of the image, or an empty one without, and inserts it
    /// above the place (-2: the current layer); a warp layer (kind 3) keeps
    /// a second copy as the base image it warps, placed at (x, y). Answers
    /// the new layer's position, -1 when refused.
    LayerPosition insertShapeLayer(ilImage* image, bool mask, bool stencil, int32_t kind,
                                   LayerPosition place, int32_t x, int32_t y);
    /// Links the shape into the shape layer at the position so that it
    /// lands at the 1-based index (the top when the index is past the end);
    /// its handle, or -1 when the position holds no shape layer.
    int32_t addShape(Shape* shape, int32_t index, LayerPosition position);
    /// Unlinks the shape from the shape layer at the position; false when
    /// it is not there.
    bool removeShape(Shape* shape, LayerPosition position);
    /// Moves the shape next to the target shape (above it, or below), also
    /// into the target's layer; false unless both are in this stack.
    bool moveShape(int32_t shapeHandle, int32_t targetHandle, bool above);
    /// Moves the shape to the top of the shape layer with the handle; false
    /// unless both are in this stack.
    bool moveShapeToLayer(int32_t shapeHandle, LayerHandle layerHandle);
    /// The first shape with the handle; null when none.
    Shape* findShapeNode(int32_t shapeHandle) const;
    Shape* getShapeById(int32_t shapeHandle) const { return findShapeNode(shapeHandle); }
    /// The position of the layer holding the shape, and the shape's 1-based
    /// index in it; -1 (and -1 written to both) when absent.
    LayerPosition locateShapeNode(int32_t shapeHandle, LayerPosition* position,
                                  int32_t* index) const;
    /// The shape's 1-based index in the shape layer at the position; -1
    /// when it is not there.
    int32_t getShapeIndex(int32_t shapeHandle, LayerPosition position) const;
    /// Switches the shape on or off (only when that changes anything) and
    /// renders its layer again; with redraw the stack is recomposited.
    void setShapeFlag(int32_t shapeHandle, bool active, bool redraw);

    // Rendering for the host view.
    /// Binds a host pixel buffer (4-byte pixels, width x height) as the
    /// render target, or with null the shared screen buffer; the same
    /// buffer and size again rebuild nothing.
    void setHostBuffer(void* buffer, int32_t width, int32_t height);
    /// Redraws the dirty boxes (not while the view is navigated) and, into
    /// the host buffer, resamples them through the view zoom and offset.
    /// Answers the render target, or the display image without the flag.
    ilImage* renderToBuffer(bool intoHostBuffer);
    /// Takes the view transform; a proxy mode of mode 0 is rebuilt for it.
    void setTransform(const CanvasTransform& t);

    // Screen buffer and display size.
    static void ensureScreenBuffer();
    void updateScreenBuffer();
    /// A new 4-channel image over the shared screen buffer at the display
    /// size (cut to the buffer), holding the buffer; null without one.
    ilImage* makeScreenBufferImage();
    int32_t getDisplayWidth() const;
    int32_t getDisplayHeight() const;

    // Canvas bounds and coordinates.
    void updateCanvasBounds();
    const ImageBox& getCanvasBounds();
    void getCanvasBox(ImageBox* out);
    void stackBoxToDisplay(ImageBox* out, const ImageBox& box) const;
    void canvasBoxInLayer(ImageBox* out, LayerHandle handle) const;
    void viewToStack(float* x, float* y) const;
    void stackToView(float* x, float* y) const;
    /// A position without a layer maps as offset 0.
    void viewToLayer(float* x, float* y, LayerPosition position) const;
    void layerToView(float* x, float* y, LayerPosition position) const;
    void getLayerBounds(int32_t* x, int32_t* y, int32_t* width, int32_t* height, bool shrinkFirst,
                        LayerPosition position, bool withOffset, bool flag) const;
    void getVisibleContentBounds(ImageBox* out) const;
    void trimLayerToCanvas(LayerHandle handle);
    void clipLayerToCanvas(LayerHandle handle);
    void bakeOriginIntoLayers();

    // Dirty and pending boxes.
    void addDirtyRegion(const ImageBox& box);
    void addViewDirtyRegion(const ImageBox& box);
    ImageBox* setDirtyBox(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz);
    void setPendingBox(const ImageBox& box) { pendingBox = box; }
    ImageBox getPendingBox() const { return pendingBox; }
    void clearPendingBox() { pendingBox = ImageBox(0, 0, 0, 0, 0, 0); }
    /// The pending box grown (1 pixel, more while the view shrinks) into the
    /// dirty box.
    void flushPendingBox();
    void clearDirty();

    // Host view redraw scheduling.
    void scheduleViewRedraw(int32_t milliseconds);
    void cancelViewRedraw();
    bool viewAcceptsUpdates() const;

    /// A copy of a source box as a new memory image, turned by the angle
    /// snapped to a multiple of 3 degrees (sign reversed) and stretched
    /// vertically about its middle by 1 / squash; null in *out when the
    /// image cannot be made. Answers out.
    static ilImageRef* copyRegionRotated(RotatedRegionCopy request);

    // Layer moves and proxy mode. While proxy mode is on, the listed layers
    // (1-based positions, -2 the current layer) show working copies that
    // transform previews draw into; the current layer's paint chain has no
    // stroke image meanwhile (the stack keeps it until proxy mode ends).
    /// Places the layer at the record's position: nothing for a missing or
    /// shape layer or an unchanged position; unless placement is free, the
    /// content keeps at least an edge on the canvas.
    void moveLayer(LayerTransform record);
    void moveLayerInt(LayerTransformInt record);
    /// Ends a running proxy mode, takes over the options' mode, argument and
    /// signals (the record is left without signals) and puts the listed
    /// layers into proxy mode (shrink-wrapped first when the mode is 0).
    void enterProxy(ProxyOptions* options, int32_t count, const int32_t* positions);
    /// Shows the transform on every listed layer and updates the display.
    void previewTransformList(const CanvasTransform* t, int32_t minifyFilter,
                              int32_t magnifyFilter);
    /// Resamples the listed layers through the transform for good (each
    /// leaves proxy mode); the display is updated when asked.
    void commitTransformList(const CanvasTransform* t, int32_t count, const int32_t* positions,
                             int32_t minifyFilter, int32_t magnifyFilter, bool redraw);
    /// Ends proxy mode: every listed layer gets its kept images and offset
    /// back, the current layer's chain its stroke image; the query signal is
    /// asked whether the proxy may finish and, when it may, the finish
    /// signal is emitted once with the list. Both signals then go.
    void exitProxy();
    /// exitProxy when proxy mode is on; every edit starts with it.
    void endRunningProxy() {
        if (inProxy)
            exitProxy();
    }
    /// Puts the listed layers into proxy mode again with the kept options
    /// (those that left it, as the layers of a stack copy do).
    void rebindProxy();
    /// The stack keeps no proxy images: clears the proxy-composite flag.
    void releaseProxyImages() { proxyComposite = false; }
    void holdProxyComposite() { proxyCompositeHeld = true; }
    void releaseProxyComposite() { proxyCompositeHeld = false; }
    bool isProxyCompositeHeld() const { return proxyCompositeHeld; }

    // Whole-layer pixel edits. The paint manager records their undo first;
    // each ends a running proxy mode. Shape layers are left alone.
    /// Squares of the size over the canvas in the current layer, black and
    /// white alternating by row and column (squares at the far edges filled
    /// whole); then the display is updated.
    void fillCheckerboard(int32_t size);
    /// Clears the layer's data outside the box (stack coordinates); no
    /// redraw, the caller refreshes.
    void clearLayerRect(const ImageBox& box, LayerHandle handle);
    /// Clears the layer's pixels inside the box (stack coordinates); the
    /// status of the fill, 0 when nothing was done.
    int32_t clearLayerBox(const ImageBox& box, LayerHandle handle);
    /// Clears the current layer where the selection selects (a partly
    /// selected pixel keeps that part of itself), or everywhere without a
    /// shown selection; then the display is updated.
    void clearSelectedPixels(LayerHandle handle);
    /// Clears the layer under the selection while the selection is shown.
    void clearLayerInSelection(LayerHandle handle);
    /// Clears the current layer (inside the selection while it is active)
    /// without updating the display; under a paint mask without a selection
    /// only the fill value is reset.
    void clearCurrentLayerQuiet();
    /// Clears the current layer (inside the selection while it is active,
    /// else where the paint mask lets paint through) and updates the
    /// display.
    void clearCurrentLayer();
    /// clearSelectedPixels of the current layer while the selection is
    /// shown, else clearCurrentLayerQuiet.
    void eraseCurrentLayer();
    /// Zero over the data of the layer directly below the current one,
    /// which is marked changed.
    void clearLayerBelow();
    /// The colour (four components in the layer's channel order,
    /// premultiplied) times the opacity blended over the canvas in the
    /// current layer through the paint chain, in the blend mode; then a
    /// refresh.
    void fillCurrentLayer(const float color[4], float opacity, int32_t mode);
    /// Adjusts the colours of the layer's content through the paint chain
    /// (so the selection and paint mask limit it) into the current layer.
    void adjustLayerColors(LayerHandle handle, const ColorAdjustParm* parm);
    /// Replaces the layer's colour image by a smart-image copy of the
    /// image's data; the current layer stays current.
    void setLayerImage(ilImage* image, LayerHandle handle);
    /// Mirrors the layer's pixels and its position within the canvas.
    void flipLayer(bool horizontal, bool vertical, LayerHandle handle);

    // Flood fill and selection edits.
    /// Fills the layer from the seed (view coordinates) through a flood
    /// fill made by the paint core's context, reading the layer or the
    /// merged image of all layers; an empty layer is filled whole.
    void floodFill(const FloodFillRequest& request);
    /// The kept fill's changed box (layer coordinates unless merged) into
    /// the dirty box, then the display; the dirty box is left as that box.
    void applyFillResult(Layer* layer, bool sampleMerged);
    /// The fill colour over the canvas in the current layer (a mask layer:
    /// its alpha in every byte).
    void fillLayerWithFillColor();
    /// Drops the kept flood fill.
    void dropFillOperation() { fillOperation.reset(); }
    /// Selects the inside of the polygon (view coordinates, count x, y
    /// pairs); vertices on exact half and quarter pixels are nudged by 1/255
    /// so that no sample line runs along an edge. Nothing without points.
    void setSelectionPolygon(const float* points, int32_t count);
    void setSelectionVisible(bool on);
    /// Shows or hides a mask layer's action; for the selection layer the
    /// canvas is redrawn.
    void setLayerMaskShown(bool on, LayerPosition position);
    /// Sets the selection mask's box (stack coordinates) to masked (255) or
    /// selected (0), making the selection when there is none.
    void fillSelectionBox(const ImageBox& box, bool masked);
    /// Protects what the image covers: its coverage is added to the mask,
    /// the image placed at (x, y) rounded half away from zero.
    void maskUnderImage(ilImage* image, float x, float y);
    /// The selection mask's data box in stack coordinates and whether it
    /// holds no data (no selection layer: empty).
    void getSelectionMaskState(bool* empty, ImageBox* bounds) const;

    // The selection mask from images and layers, and the fills that build
    // it. Layer positions and offsets are the layers' own; the selection
    // layer has an offset of its own too.
    /// Selects the region the paint core's flood fill finds from the seed
    /// (view coordinates) in the layer's pixels: added to the selection, or
    /// with add false as a new selection (everything else protected). The
    /// selection is shown. Nothing for a missing or shape layer or a seed
    /// off the canvas.
    void magicWand(int32_t x, int32_t y, float tolerance, bool add, LayerHandle handle);
    /// Fills the layer from the seed (view coordinates) with the colour
    /// where its pixels match the seed's to the tolerance, byte by byte; a
    /// fill that reaches around the layer's data paints the outside too.
    /// Nothing for a missing or shape layer or a seed off the canvas.
    void floodFillExact(int32_t x, int32_t y, float tolerance, const ktColor& color,
                        LayerHandle handle);
    /// A one-channel image (a smart copy of it) at (x, y) becomes the
    /// selection mask, the selection layer keeping its name, colour, opacity
    /// and handle; any other image (or none) clears the selection instead,
    /// with a message.
    void replaceSelectionMask(ilImage* image, float x, float y);
    /// The mask's data box copied into the image at the same place; nothing
    /// for an empty mask.
    void copySelectionMask(ilImage* destination);
    /// A non-empty selection becomes the layer's colour image: the mask
    /// itself for a mask layer, else the selection as it shows (its colour
    /// over its coverage), at the selection layer's offset.
    void selectionToLayer(LayerHandle handle);
    /// A mask layer with data becomes the selection: cleared, then the
    /// layer's pixels copied in where they lie.
    void selectLayerPixels(LayerHandle handle);
    /// Protects (adds) or frees (subtracts) what the layer's colour image
    /// covers, where it lies.
    void addLayerToSelection(LayerHandle handle);
    void subtractLayerFromSelection(LayerHandle handle);

    // Fields.
    int32_t displayHold = 0;
    PaintHostView viewId = nullptr;
    CanvasTransform transform;
    bool viewChanged = false;
    bool hostDraws = false;
    bool clearDirtyAfterDisplay = true;
    bool paintToStencil = false;
    ilImageRef displayImage;
    ResourceRef<PaintOps> displayOps;
    ImageBox canvasBounds{0, 0, 0, 0, 0, 1};
    int32_t originX = 0, originY = 0;
    /// The last flood fill, kept while proxy mode is on.
    std::unique_ptr<LayerFillOperation> fillOperation;
    ktColor fillColor;
    ktColor backgroundColor;
    int32_t layerCount = 0;
    Layer* bottomLayer = nullptr;
    Layer* topLayer = nullptr;
    ResourceRef<Layer> selectionLayer;
    bool selectionActive = true;
    Layer* currentLayer = nullptr;
    ResourceRef<PaintOps> paintOps;
    ResourceRef<PaintOps> layerOps;
    ResourceRef<MaskingPaintOps> maskingOps;
    ImageBox pendingBox{0, 0, 0, 0, 0, 1};
    ImageBox dirtyBox{0, 0, 0, 0, 0, 1};
    ImageBox viewDirtyBox{0, 0, 0, 0, 0, 1};
    ImageBox lastDirtyBox{0, 0, 0, 0, 0, 1};
    bool refreshPending = false;
    ilImageRef scratchImage;
    ResourceRef<PaintOps> scratchOps;
    ResourceRef<ImageBlender> scratchBlender;
    void* hostBuffer = nullptr;
    bool hasHostBuffer = false;
    int32_t hostBufferWidth = 0, hostBufferHeight = 0;
    ilImageRef belowComposite;
    ilImageRef aboveComposite;
    bool aboveCompositeUsable = true;
    ilImageRef backgroundCache;
    ilImageRef paintMaskImage;
    ilImageRef paintSourceImage;
    bool blurSourceEnabled = true, sharpenSourceEnabled = true;
    bool inProxy = false;
    ProxyOptions proxyOptions;
    int32_t proxyLayerCount = 0;
    int32_t* proxyLayers = nullptr; ///< malloc'd
    ilImageRef workImage;
    ResourceRef<PaintOps> workOps;
    float selectionOpacity = 0.5f;
    float maskOverlayOpacity = 0.5f;
    ktColor selectionColor{0.7245f, 0.4274f, 0.396f, 1};
    ktColor maskColor{1, 0, 0, 1};
    ilImageRef cachedComposite;
    char* note = nullptr; ///< malloc'd
    LayerPrefixCache compositeCache;
    LayerPosition cachedCurrentPosition = -1;
    bool soloMode = false;
    bool viewOption = false;
    int32_t displayOption = 0;
    /// The current layer's stroke image while proxy mode is on.
    ilImageRef parkedStrokeImage;
    bool proxyComposite = false;
    bool proxyCompositeHeld = false;

    // The shared screen buffer and the size the host reported when it was
    // made.
    static ResourceRef<ScreenBuffer> screenBuffer;
    static int32_t screenWidth, screenHeight;

private:
    /// Calls f with every mask layer of the list (not the selection layer).
    template <class F> void forEachMaskLayer(F&& f);
    Layer* findByHandleInList(LayerHandle handle, int32_t* index) const;
    /// preparePagesForFirstComposite was called and that composite is not
    /// made yet.
    bool pagesReadyForComposite_ = false;
    /// canvasBounds from the display image's data bounds and the origin.
    void readCanvasBounds();
    ImageBox keepBoxFor(const Layer* layer, int32_t margin) const;
    /// Composites one layer through ops (premultiplied over): its content
    /// box, or the canvas when its fill is not transparent.
    void compositeLayer(PaintOps* ops, Layer* layer);
    /// One layer made ready to blend: what is read, which box of it, where
    /// that box lands, and how it blends.
    struct LayerBlendStep {
        /// Held: a layer's effective image is the one shared scratch, which
        /// the next layer's rendering replaces while this step still waits
        /// to be blended.
        ilImageRef source;
        ImageBox box;           ///< in the source
        int32_t dx = 0, dy = 0; ///< where the box's corner lands
        int32_t blendMode = 0;
        int sourceOpacity = 255;
        ImageBox landing() const { return ImageBox(dx, dy, 0, box.nx, box.ny, 1); }
        /// The box of the source that lands inside clip (all of it without
        /// a clip) and where it lands; false when nothing does.
        bool partWithin(const ImageBox* clip, ImageBox& from, int32_t& x, int32_t& y) const;
    };
    /// Refreshes a shape layer and renders the layer's effective image where
    /// it needs one; its pixels stay where they are until they are blended.
    LayerBlendStep prepareLayerBlend(Layer* layer);
    /// Brings the swapped pages the step reads where it lands inside clip
    /// (all of them without a clip) back in file order; from, x and y as
    /// LayerBlendStep::partWithin gives them, false when nothing lands.
    static bool loadLayerBlend(const LayerBlendStep& step, const ImageBox* clip, ImageBox& from,
                               int32_t& x, int32_t& y);
    /// Loads and blends the part of the step that lands inside clip through
    /// ops, or the whole step without a clip.
    static void blendLayerStep(PaintOps* ops, const LayerBlendStep& step, const ImageBox* clip);
    /// The render target, its PaintOps and blender over image.
    void bindRenderTarget(ilImage* image);
    void releaseRenderTarget();
};
