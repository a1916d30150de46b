#pragma once

#include <cstdint>

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/StrokePointData.h"
#include "Components/PaintCore/Manager/StrokeClipper.h"
#include "Components/PaintCore/Manager/StrokeSettings.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/Memory/PaintHostCallbacks.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"

class ColorAdjustParm;
class ConvolutionKernel;
class GenericFunction;
class Layer;
class LayerTextObj;
class LassoSmoother;
class Interpolate2D;
class PaintOps;
class PntUndoDatabase;
class PressureCurve;
class PntUndoOper;
class Shape;
class ShapeImageParms;
class Stamp;
class StampStrokeImpl;
class Stroke;
struct ViewerParms;
namespace ktUtil {
class TaskProgress;
}

/// The one object through which the application drives the paint core. It
/// holds up to 512 layer stacks (one per open document view) in numbered
/// slots and knows the current one; it answers layer lookups and property
/// changes by stack handle and layer position or layer handle, maps points
/// between the view, the stack and its layers, collects dirty boxes and
/// redraws through the host; it carries the paint parameters, the stroke
/// settings, the shared stamp and the process-wide switches; and it keeps
/// the live host table through which the paint core calls the application.
///
/// Handles: a stack handle is a slot 0..511, -2 the current stack, -1 none;
/// a layer position counts from 1 at the bottom, count + 1 names the
/// selection layer, -2 the current layer; a layer handle is unique in the
/// process, -2 the current layer. Operations never report errors: a handle
/// that names nothing makes them do nothing and answer their absent value
/// (0, false, -1, -1.0, null or a zero box).
///
/// It is the paint core's PaintCoreContext: the stacks and brushes reach it
/// (and the host) through that seam once it is installed.
///
/// Ownership: each slot holds one reference on its stack; the manager holds
/// one reference on the stamp and the custom profile and owns the sharpen
/// kernel and the lasso smoother. The process has one instance
/// (`thePaintManager`); tests make their own and install them.
/// Threads: the UI thread only; no field is locked.
class PaintManager : public PaintCoreContext {
public:
    static constexpr int32_t kSlotCount = 512;
    static constexpr int32_t kCurrent = -2;
    static constexpr int32_t kNone = -1;
    /// Interval of the idle timer after an edit, and after a restart (ms).
    static constexpr int32_t kIdleDelayMs = 2030;
    static constexpr int32_t kIdleRestartMs = 1030;
    /// The host's debug level at which the manager and stacks print dumps.
    static constexpr int32_t kDumpDebugLevel = 8214;

    PaintManager();
    ~PaintManager() override;
    PaintManager(const PaintManager&) = delete;
    PaintManager& operator=(const PaintManager&) = delete;

    /// Makes this manager the installed paint-core context and fills the
    /// stamping queries of the paint chain from it; answers the context
    /// installed before (null for the inert one).
    PaintCoreContext* install();

    /// Once per process after the host table is in: the fields init sets
    /// and one warm-up stroke into a private image. A second call does
    /// nothing.
    void init();
    bool isInitialised() const { return initialised; }

    // PaintCoreContext.
    LayerStack* resolveStack(int32_t* stackHandle) override;
    void locateLayer(int32_t layerHandle, int32_t* position, int32_t* stackHandle) override;
    bool isStrokeActive() override { return strokeActive; }
    bool wholeStrokeActive() override { return auxStrokeActive; }
    int32_t shapeMode() override { return shapeModeValue; }
    bool isNavigating() override { return navigating; }
    int32_t stackDisplayOption() override { return stackDisplayOptionValue; }
    ImageBox layerCanvasBox(int32_t layerHandle) override;
    void stackCanvasBounds(int32_t* x, int32_t* y, int32_t* width, int32_t* height,
                           int32_t stackHandle) override;
    void getWarpGridColor(float color[4]) override;
    float warpGridOpacity() override { return warpGridOpacityValue; }
    void emitLayersChanged(bool flag) override;
    const PaintHostCallbacks& host() override { return hostTable; }

    /// The live host table; the application copies its table in whole.
    PaintHostCallbacks& hostCallbacks() { return hostTable; }

    // Stack slots and handles.
    /// -2 is the current stack; null outside 0..511 or for an empty slot.
    LayerStack* getStack(int32_t handle);
    int32_t getCurrentStackHandle() const { return currentHandle; }
    LayerStack* getCurrentStack() const { return currentStack; }
    /// 0..511 and occupied (-2 is not resolved).
    bool isValidStack(int32_t handle) const;
    /// The slot holding the stack, -1 when none.
    int32_t stackHandleOf(const LayerStack* stack) const;
    int32_t getStackCount() const { return stackCount; }
    void resetStackIteration() { slotCursor = 0; }
    /// The first occupied slot at or after the cursor (the cursor moves past
    /// it); -1 after the last.
    int32_t nextStackHandle();
    /// A new stack for the host view in the lowest free slot, made current;
    /// -1 when all 512 slots are used.
    int32_t createStack(ViewerParms* viewerParms);
    /// Makes the stack current, tells it its layers changed and calls host
    /// entry 1; nothing for the current handle, -1, -2 or an empty slot.
    void setCurrentStack(int32_t handle);
    /// Empties the slot. The current stack (or -2) is recorded for undo when
    /// undo is on and leaves no current stack; any other stack just goes.
    void deleteStack(int32_t handle);
    /// Puts the stack into slot 0..511 in place of what it holds (undo and
    /// redo of stack records): the new stack takes the old one's display
    /// buffer and view transform.
    void replaceStack(LayerStack* stack, int32_t handle);
    /// The host's viewer parameters for the stack's view (no -2).
    ViewerParms* getViewerParms(int32_t handle);
    ViewerParms* getCurrentViewerParms();
    /// Hands the option to every stack and keeps it for new ones.
    int32_t setStacksDisplayOption(int32_t option);
    int32_t getStacksDisplayOption() const { return stackDisplayOptionValue; }
    int32_t toggleStacksDisplayOption();
    /// hostDraws of every stack to the value, clearDirtyAfterDisplay true.
    void setAllStacksDisplayMode(bool hostDraws);

    // Undo switch and database.
    /// False for the whole process when "OXR_UNDO_DISABLE" was exactly "1"
    /// at the first call; else whether undo is neither suspended nor
    /// disallowed.
    bool isUndoEnabled() const;
    /// Answers the previous value.
    bool setUndoSuspended(bool suspended);
    /// The stack's state before an edit as a layer-stack undo record (the
    /// slot then holds a copy, on which the edit goes on). With append the
    /// database holds the record (null when none took it); without, the
    /// caller takes the record (count 0). Null without a stack.
    PntUndoOper* recordLayerStackUndo(int32_t handle, bool append);
    /// Releases every record of the undo database, then empties the stamp
    /// image cache.
    void clearUndoHistory();
    /// Releases every record when the database was marked; clears the mark.
    PntUndoDatabase* flushUndoDatabase();
    PntUndoDatabase* markUndoDatabase();
    /// Appends the record to the database (which takes its reference; the
    /// application's callback hears its handle) when undo is on; whether
    /// the database holds it.
    bool appendUndoRecord(PntUndoOper* record);

    // Flags, limits and helpers.
    void setBusy() { busy = true; }
    void clearBusy() { busy = false; }
    bool isBusy() const { return busy; }
    void setNavigating(bool on) { navigating = on; }
    void setImageSizeLimits(int32_t maxSide, int32_t maxPixels);
    /// Both sides in 1..maxImageSide and the pixel count (in 64 bits) at
    /// most maxImagePixels.
    bool isImageSizeAllowed(int32_t width, int32_t height) const;
    /// Whether the current canvas may grow to take x, y (truncated): a
    /// negative value adds its amount, a positive one is the new extent when
    /// larger.
    bool canGrowCanvas(float x, float y);
    /// Spacing scale of a stroke of that brush size while the current
    /// stack's paint chain is in marker mode (1.0 otherwise): 0.3 below 8,
    /// rising to 0.8 at 20 and 1.0 at 40.
    float spacingFactor(float size);
    /// fastPaint from the paint parameters, settings and modes.
    void updateFastPaint();
    bool isFastPaint() const { return fastPaint; }

    // Idle timer: the host hears once editing pauses that layers changed.
    void stopIdleTimer();
    /// Only while a timer runs: a new one of 1030 ms unless a stroke runs.
    void restartIdleTimer();
    /// The timer's tick: waits while the host's views hold their updates,
    /// else stops and tells the host (entry 39) unless a stroke runs.
    void onIdleTimer();
    /// The tail of every layer-changing edit: retained image dropped,
    /// current layer marked changed, a new idle timer of 2030 ms unless a
    /// stroke runs or the current stack is in proxy mode.
    void afterEdit();
    /// The idle timer's host number, -1 when none runs.
    int32_t idleTimerId() const { return idleTimer; }

    // Paint modes and sources.
    ConvolutionKernel* getSharpenKernel() const { return sharpenKernel; }
    /// Takes ownership of the kernel (null clears).
    void setSharpenKernel(ConvolutionKernel* kernel);
    void setSharpness(float value);
    float getSharpness() const { return sharpness; }
    /// The blur and sharpen paint modes (the brush paints from a filtered
    /// copy of the current layer); rebuildNow refreshes the paint source.
    void setBlurMode(bool on, bool rebuildNow);
    void setSharpenMode(bool on, bool rebuildNow);
    bool getBlurMode() const { return blurMode; }
    bool getSharpenMode() const { return sharpenMode; }
    /// Takes a reference on the new profile, drops the old one; answers 0.
    int32_t setCustomProfile(GenericFunction* profile);
    GenericFunction* getCustomProfile() const { return customProfile; }
    void clearPaintSources();
    void clearPaintSource2();
    /// The next endStackRedraw of that stack ends its proxy mode. The
    /// current stack (kCurrent) is taken as it is now: the exit belongs to
    /// the stack whose redraw must remove a dab, not to whichever stack is
    /// current when some other view finishes drawing.
    void scheduleProxyExit(int32_t handle);
    bool isProxyExitPending() const { return proxyExitPending; }
    Stamp* getStamp() const { return stamp; }
    int32_t getShapeMode() const { return shapeModeValue; }
    void setShapeMode(int32_t mode) { shapeModeValue = mode; }
    /// Restarts the numbering of new layer and shape names.
    void resetLayerNumbering();
    void clearStampCache();
    /// The stamp image cache's budget; values of 0 or less are ignored.
    void setStampCacheLimit(int32_t limit);
    int32_t getStampCacheLimit() const;
    void setAuxColor(const ktColor& color) { auxColor = color; }
    ktColor getAuxColor() const { return auxColor; }
    void setAuxValue(float value) { auxValue = value; }
    float getAuxValue() const { return auxValue; }
    /// Whether stamps were placed since the stroke began: the paint chain's
    /// own flag, which stamping sets and the end of a stroke clears.
    void setPaintedSinceStrokeStart(bool on);
    bool getPaintedSinceStrokeStart() const;
    void setJitterEnabled(bool on) { jitterEnabled = on; }
    void setJitterAmounts(float hue, float saturation, float lightness);
    void getResampleModes(int32_t* a, int32_t* b) const;
    bool isPreviewingDab() const { return previewingDab; }
    /// The processor has MMX: always on x86-64.
    static bool hasMMX();
    /// At host debug level 8214: every occupied slot's stack and its layers.
    void dump();

    // Paint parameters and strokes (view coordinates; the current layer of
    // the current stack).
    PaintParams* getPaintParams() { return &paintParams; }
    /// Applies and keeps the record; what differs (or everything when
    /// forced) reaches the stamp and the paint chain. Ignored during a
    /// stroke.
    void setPaintParams(const PaintParams& params, bool force);
    /// The stamp takes the colour premultiplied (blue first while bgrOrder
    /// is set); in marker mode with scaleSaturation its saturation is scaled
    /// by 0.85 (and kept so only when forced). Ignored during a stroke.
    void setPaintColor(const ktColor& color, bool force);
    StrokeSettings* getStrokeSettings() { return &strokeSettings; }
    void setStrokeSettings(const StrokeSettings& settings);
    /// Settings and parameters (forced) together; -1 without a stack, 0
    /// otherwise (also, doing nothing, during a stroke).
    int32_t applyBrush(StrokeSettings settings, PaintParams params);
    /// Starts a stroke on the current layer: refused without a stack,
    /// during a stroke, on a locked or hidden layer. Records the layer for
    /// undo when undo is on.
    void beginStroke();
    /// One pen sample: radius at least 0.01, the stamp never thinner than a
    /// pixel. A sample whose position is not a finite number is ignored;
    /// the path is cut to the area stamps may land in (the canvas and its
    /// keep margin in the layer's pixels, grown by the brush radius), so
    /// that a sample far off the canvas walks no further than its edge. The
    /// trailing ints have no effect.
    void addStrokePoint(float x, float y, float radius, float opacity, float aspect, float rotation,
                        int32_t unused1 = 1, int32_t unused2 = 0);
    /// A run of positions with common values (radius at least 1), then one
    /// display update; positions are taken as addStrokePoint takes them.
    void addStrokePoints(const float (*points)[2], int32_t count, float radius, float opacity,
                         float aspect, float rotation, int32_t unused1 = 1, int32_t unused2 = 0);
    /// Ends the stroke: the display is brought up to date and the stroke's
    /// undo record appended (or released when undo went off meanwhile).
    void endStroke();
    /// Replays an imported pen-ink stroke (pressure mapped through the
    /// radius and opacity ranges) with linear interpolation.
    void drawInkStroke(const StrokePointData* points, int32_t count, float aspect, float rotation);
    /// The brush's hover preview: one dab at the view point into a proxy of
    /// the current layer, shown and removed again at the next end of a
    /// redraw. The layer's pixels never change and nothing is recorded.
    /// Nothing without a current stack, during a stroke, while smudging or
    /// on a locked or hidden layer.
    void previewDab(float x, float y, float radius, float opacity, float aspect, float rotation);
    /// Takes the last hover preview dab off the view (the pointer left the
    /// canvas): its place is redrawn from the layers. Nothing when none
    /// shows.
    void hidePreviewDab();
    /// The stamp's shape from the current layer's coverage in the square
    /// of side 2 x radius (rounded) about the view point; false without a
    /// stack or source.
    bool setPaintSourceFromStack(float x, float y, float radius, int32_t option1, int32_t option2,
                                 int32_t stack);
    /// The paint source (not the stamp's) from the layer's colours there.
    bool setPaintSource2FromStack(float x, float y, float radius, int32_t option1, int32_t option2,
                                  int32_t stack);
    /// A copy of the current layer's square of the side about the view
    /// point; null without a stack or current layer.
    ilImageRef& copyStackRegion(ilImageRef& out, float x, float y, float side, int32_t option1,
                                int32_t option2, int32_t stack);
    void setStampImage(ilImageRef image, int32_t stack);
    void refreshStampRenderer(int32_t stack);
    ilImageRef& getStampImage(ilImageRef& out, int32_t stack);
    /// The symmetry bands: true unless the constraints are on and the
    /// stamp centre (layer coordinates) lies outside the band of its axis.
    bool isInConstraintBandY(const float point[2]);
    bool isInConstraintBandX(const float point[2]);
    /// The off-screen preview stroke's point (only while it runs).
    void addAuxStrokePoint(float x, float y, float radius, float opacity, float aspect,
                           float rotation);

    // Pressure.
    /// One process-wide curve for the raw range of the active device; a new
    /// range builds a new curve.
    void setPressureDevice(int32_t minRaw, int32_t maxRaw);
    float mapPressure(int32_t raw);
    int32_t maxPressureLevel() const { return 255; }

    // Filter sources and previews.
    void setBlurRadius(float radius);
    void setSharpenRadius(float radius);
    float getBlurRadius() const { return blurRadius; }
    float getSharpenRadius() const { return sharpenRadius; }
    void enableStackBlurSource(int32_t stack, bool on);
    void enableStackSharpenSource(int32_t stack, bool on);
    /// Builds the current stack's filter source from its current layer: a
    /// blurred (or sharpened) copy of the layer's content grown by the
    /// kernel width, which the stamp paints from.
    void rebuildFilterSource();
    void releaseFilterSource();
    /// A caller's image as the blur source (blur mode on); both modes off
    /// without a stack or image.
    void setFilterSourceImage(ilImage* image);
    void setStackCachedComposite(ilImage* image, int32_t stack);
    /// The off-screen preview stroke on a private 64 x 64 image.
    void beginPreviewStroke(int32_t stampOption);
    void endPreviewStroke();
    /// One dab of the brush in the middle of the image (moved by -dx, -dy)
    /// over the background colour; -1 during a stroke.
    int32_t renderDabPreview(ilImage* image, const StrokeSettings& settings,
                             const PaintParams& params, float aspect, float rotation, int32_t dx,
                             int32_t dy, int32_t c0, int32_t c1, int32_t c2);
    /// A sample stroke over a grid, a sine from left to right, on a
    /// checkerboard; -1 during a stroke or without a stack.
    int32_t renderStrokePreview(ilImage* image, const StrokeSettings& settings,
                                const PaintParams& params, float aspect, float rotation);

    // Layer lookups (stack -2 is the current stack).
    int32_t getLayerCount(int32_t stack);
    /// The cached current position when one is kept, else the current
    /// layer's; -1 without a stack.
    int32_t getCurrentLayerIndex(int32_t stack);
    void setCurrentLayerIndexCached(int32_t position, int32_t stack);
    int32_t getLayerHandle(int32_t position, int32_t stack);
    int32_t getTopLayerHandle(int32_t stack);
    int32_t getBottomLayerHandle(int32_t stack);
    int32_t getSelectionLayerHandle(int32_t stack);
    bool isSelectionLayerCurrent(int32_t stack);
    /// -2 is the current stack; else the first stack in slot order holding
    /// the handle.
    LayerStack* findStackOfLayer(int32_t layerHandle);
    ilImage* getCurrentLayerImage(int32_t stack);
    ilImage* getLayerImageAndOffset(int32_t* x, int32_t* y, int32_t layerHandle);
    ilImage* getLayerAttachedImage(int32_t layerHandle, int32_t stack);
    void setLayerAttachedImage(ilImage* image, int32_t layerHandle, int32_t stack);
    LayerTextObj* getLayerTextObj(int32_t layerHandle);
    void setLayerTextObj(LayerTextObj* object, int32_t layerHandle);
    bool isTextLayer(int32_t position, int32_t stack);
    /// The layer's box (shrink-wrapped first when asked) plus its offset, in
    /// stack coordinates; zeros without the layer.
    void getLayerBounds(int32_t* x, int32_t* y, int32_t* width, int32_t* height, bool shrinkWrap,
                        int32_t position, int32_t stack, bool option);
    /// The layer's position (pivot) with the stack origin added.
    void getLayerPosition(float* x, float* y, bool* flag, int32_t position, int32_t stack);
    /// Stores the position less the stack origin.
    void setLayerPosition(float x, float y, int32_t flag, int32_t position, int32_t stack);
    void getLayerOffset(int32_t* x, int32_t* y, int32_t position, int32_t stack);
    void getLayerOffsetF(float* x, float* y, int32_t position, int32_t stack);
    void getLayerOffsetByHandle(int32_t* x, int32_t* y, int32_t layerHandle);
    void getLayerOffsetFByHandle(float* x, float* y, int32_t layerHandle);

    /// The thumbnail of the layer the handle names in the stack, reduced by
    /// the scale; null without the layer.
    ilImageRef& getLayerThumbnail(ilImageRef& out, int32_t layerHandle, int32_t stack, float scale);
    /// The same after the pending paint is flushed when the layer changed.
    ilImageRef& getLayerThumbnailUpdated(ilImageRef& out, int32_t layerHandle, int32_t stack,
                                         float scale);
    /// A copy of the layer's pixels (the selected part with selectedOnly)
    /// and its stack position; null when no stack holds the handle.
    ilImageRef& extractLayerImage(ilImageRef& out, int32_t* x, int32_t* y, int32_t layerHandle,
                                  bool selectedOnly, bool option2, bool option3);

    // Layer properties by position.
    const char* getLayerName(int32_t position, int32_t stack);
    void setLayerName(const char* name, int32_t position, int32_t stack);
    void setLayerVisible(bool visible, int32_t position, int32_t stack, int32_t kind);
    void setLayerOpacity(float opacity, int32_t position, int32_t stack);
    void setLayerColorLabel(int32_t label, int32_t position, int32_t stack);
    bool isLayerVisible(int32_t position, int32_t stack);
    bool isLayerShown(int32_t position, int32_t stack);
    void setLayerShown(bool shown, int32_t position, int32_t stack);
    bool isLayerEnabled(int32_t position, int32_t stack);
    void setLayerEnabled(bool enabled, int32_t position, int32_t stack);
    bool isLayerLocked(int32_t position, int32_t stack);
    /// Unlocking a 3D layer (flag 0x2) is refused.
    void setLayerLocked(bool locked, int32_t position, int32_t stack);
    bool isLayerMarked(int32_t position, int32_t stack);
    void setLayerMarked(bool marked, int32_t position, int32_t stack);
    int32_t getLayerPreserveTransparency(int32_t position, int32_t stack);
    void setLayerPreserveTransparency(int32_t value, int32_t position, int32_t stack);
    /// -1.0 without a stack, 0.0 without the layer.
    float getLayerOpacity(int32_t position, int32_t stack);
    int32_t getLayerColorLabel(int32_t position, int32_t stack);
    /// The layer's float parameter (its overlay opacity); 0.5 when absent.
    float getLayerParam(int32_t position, int32_t stack);
    void setLayerParam(float value, int32_t position, int32_t stack);
    ktColor getLayerColor(int32_t position, int32_t stack);
    void setLayerColor(const ktColor& color, int32_t position, int32_t stack);
    bool isMaskLayer(int32_t position, int32_t stack);
    bool isStencilLayer(int32_t position, int32_t stack);
    /// Whether the layer's stencil holds any data.
    bool testLayerSecondImage(int32_t position, int32_t stack);
    bool canEditLayer(int32_t, int32_t) { return true; }
    void touchLayer(int32_t, int32_t) {}
    void touchLayerRegion(const ImageBox&, int32_t, int32_t) {}

    // Layer properties by handle.
    bool isLayerChanged(int32_t layerHandle, int32_t stack);
    void markLayerChanged(int32_t layerHandle, int32_t stack);
    uint32_t getLayerFlags(int32_t layerHandle, int32_t stack);
    /// Stores the flags, then the derived bits of the current stack are
    /// recomputed.
    void setLayerFlags(uint32_t flags, int32_t layerHandle);
    int32_t getLayerBlendMode(int32_t layerHandle, int32_t stack);
    void setLayerBlendMode(int32_t mode, int32_t layerHandle);
    const char* getLayerNote(int32_t layerHandle, int32_t stack);
    /// A copy of the text (null clears it).
    void setLayerNote(const char* text, int32_t layerHandle);

    // Stack-level helpers.
    void getStackOrigin(int32_t* x, int32_t* y, int32_t stack);
    void setStackOrigin(int32_t x, int32_t y, int32_t stack);
    const char* getStackNote(int32_t stack);
    void setStackNote(const char* text, int32_t stack);
    bool getStackSoloMode(int32_t stack);
    void setStackSoloMode(bool on, int32_t stack);
    ktColor getStackColorA(int32_t stack);
    void setStackColorA(const ktColor& color, int32_t stack);
    ktColor getStackColorB(int32_t stack);
    void setStackColorB(const ktColor& color, int32_t stack);
    void setStackParam(float value, int32_t stack);
    float getStackParamA(int32_t stack);
    float getStackParamB(int32_t stack);
    bool getStackViewOption(int32_t stack);
    void setStackViewOption(bool on, int32_t stack);
    /// Recomputes the derived flag bits of every layer; 0.
    int32_t updateLayerFlagBits(int32_t stack);
    /// Layers with flag 0x20 whose thumbnail is out of date.
    int32_t countMarkedLayers(int32_t stack);
    void setOtherLayersVisible(bool visible, int32_t stack, int32_t kind);
    void setLayerThumbnailSize(int32_t width, int32_t height, int32_t layerHandle, int32_t stack);
    /// The target's layers replaced by copies of the source's.
    void copyStackContent(int32_t target, int32_t source);
    /// A copy of the layer (whichever stack holds it) above the target's
    /// current layer.
    void copyLayerFromStack(int32_t layerHandle, int32_t target);
    void makeSelectionCurrent(int32_t stack);
    /// The stack's retained image with a reference taken (null when none).
    ilImage* getRetainedImage(int32_t stack);
    void createCurrentLayerPaintOps(int32_t stack);
    /// Runs the stack's temporary-layer pass: a transparent layer named
    /// "_______Temporary_Layer_______" is inserted above the current layer
    /// for the pass and removed again, the current layer kept.
    void runTemporaryLayerPass(int32_t stack);
    void setSelectionActive(bool active, int32_t stack);
    bool isSelectionActive(int32_t stack);
    bool isSelectionShown(int32_t stack);
    /// The box (stack coordinates) of the selection mask protected (255) or
    /// freed (0), the selection made when there is none; a shown selection
    /// is redrawn (after the composites when freeing).
    void fillSelectionBox(int32_t stack, const ImageBox& box);
    void clearSelectionBox(int32_t stack, const ImageBox& box);
    /// Whether the selection mask holds no data, and its data box in stack
    /// coordinates; empty and the zero box without a stack.
    void getSelectionMaskState(int32_t stack, bool* empty, ImageBox* bounds);
    /// The stack forgets the flood fill it keeps.
    void dropStackAuxObject(int32_t stack);

    // View transform, display buffers and redraw.
    CanvasTransform* getStackTransform(int32_t stack);
    /// Copies the transform with tx and ty rounded half away from zero.
    void setStackTransform(const CanvasTransform& transform, int32_t stack);
    void stackToView(float* x, float* y, int32_t stack);
    void viewToStack(float* x, float* y, int32_t stack);
    void viewToLayer(float* x, float* y, int32_t position, int32_t stack);
    void layerToView(float* x, float* y, int32_t position, int32_t stack);
    void getCanvasBounds(int32_t* x, int32_t* y, int32_t* width, int32_t* height, int32_t stack);
    void getCanvasBox(ImageBox* out, int32_t stack);
    /// The display image's bounds in the coordinates of the layer that has
    /// the handle; the zero box when no stack holds it.
    void getLayerPaintBounds(ImageBox* out, int32_t layerHandle);
    PaintHostView getStackViewId(int32_t stack);
    /// The host stores the parameters for the stack's view, and the stack
    /// lays a new display image over the view's pixels.
    void setStackDisplayBuffer(ViewerParms* parms, int32_t stack);
    void resetStackDisplayBuffer(int32_t stack);
    void setStackDisplayMode(int32_t stack, bool hostDraws, bool clearDirtyAfterDisplay);
    bool getStackHostDraws(int32_t stack);
    bool getStackClearsDirty(int32_t stack);
    ktColor* getStackBackgroundColor(int32_t stack);
    void setStackBackgroundColor(const ktColor& color, int32_t stack, bool fullRefresh);
    void setStackExtraColor(const ktColor& color, int32_t stack);
    /// A box of the stack's own coordinates (not view pixels) added to its
    /// dirty box.
    void addDirtyRegion(const ImageBox& box, int32_t stack);
    /// The stack's whole canvas, in its own coordinates, added to its dirty
    /// box: the next redraw draws all of it, wherever the view shows it.
    void addCanvasToDirtyRegion(int32_t stack);
    /// A box of view pixels mapped into the stack and added to its dirty
    /// box (toDirty) or its second redraw box.
    void invalidateViewRegion(const ImageBox& box, bool toDirty, int32_t stack);
    /// The paint chain's touched box (grown by a pixel) joined to the dirty
    /// box, which is answered.
    ImageBox getStackDirtyBox(int32_t stack);
    void setStackRedrawAll(int32_t stack);
    void holdStackUpdates(int32_t stack);
    /// The last release rebuilds both composites and marks the canvas
    /// dirty; extra releases leave the hold at 0.
    void releaseStackUpdates(int32_t stack);
    /// The dirty box composited into the display and presented (entries 26
    /// and 38), or, while the host draws the view, entry 14 unless the
    /// host's views hold their updates.
    void redrawCurrentStack();
    void refreshCurrentStack(int32_t below, bool above);
    void refreshCurrentStackFully();
    /// Ends a proxy, takes the pending paint box into the dirty box and
    /// redraws.
    void flushPendingPaint();
    /// The paint chain finished, the dirty boxes cleared; a proxy exit
    /// scheduled for this stack is performed (another stack's stays pending).
    void endStackRedraw(int32_t stack);
    /// A new image of the whole canvas composited for display or export.
    ilImageRef renderStackImage(int32_t stack, bool withOverlays);
    void drawStackToBuffer(void* buffer, int32_t width, int32_t height, int32_t stack);
    ilImage* getStackDisplayImage(int32_t stack);
    ImageBox getStackDisplayBox(int32_t stack);
    /// The render target over the shared screen buffer, made afresh and
    /// drawn; null without a stack.
    ilImage* rebuildStackViewImage(int32_t stack);
    /// A display pass of the stack (the dirty boxes drawn into its display
    /// image); 0 without a stack, else 1.
    int32_t runStackDisplayPass(int32_t stack);
    /// With display option 1 and no stroke running, the current stack's
    /// view is brought up to date.
    void syncCurrentStackView();
    /// Ends the current stack's proxy mode, then squares of the size over
    /// the canvas in the stack's current layer, and a redraw.
    void fillCheckerboard(int32_t size, int32_t stack);
    /// The selection layer placed at (x, y) by an identity transform,
    /// marked changed, the composite above the current layer dropped.
    void placeSelectionLayer(float x, float y, bool option, int32_t stack);
    void setCurrentCanvasBox(const ImageBox& box, bool flag);
    ImageBox* getCurrentCanvasBox() { return &currentCanvasBox; }

    // Selection (the selection layer's mask protects: 255 outside the
    // selection, 0 inside; an empty mask protects nothing). The edits marked
    // so record the selection layer for undo first.
    /// A new lasso smoother for the next lasso.
    void resetLassoSmoothing();
    /// Pushes a lasso point and answers the smoothed points ready since
    /// (x, y pairs; none after a lasso's first point, up to 6 after each
    /// later one) in a process-wide buffer valid until the next call; null
    /// (count 0) before any reset.
    const float* smoothLassoPoint(float x, float y, int32_t* count);
    /// Frees the inside of the closed polygon (view coordinates). Undo.
    void setSelectionPolygon(const float* points, int32_t count, int32_t stack);
    /// Nothing protected any more; false, recording nothing, when nothing
    /// was. True without a stack.
    bool clearSelection(int32_t stack);
    /// Everything protected. Undo.
    void selectAll(int32_t stack);
    /// Only the box (stack coordinates) paintable; or the box protected.
    void selectAllExceptBox(const ImageBox& box, int32_t stack);
    void selectBox(const ImageBox& box, int32_t stack);
    /// Only what the image covers paintable; or that protected. Undo.
    void selectAllExceptImage(ilImage* image, int32_t stack);
    void selectImage(ilImage* image, int32_t stack);
    /// What the image covers at (x, y) protected, or freed. Undo.
    void addImageToSelection(ilImage* image, float x, float y, int32_t stack);
    void subtractImageFromSelection(ilImage* image, float x, float y, int32_t stack);
    /// A one-channel image at (x, y) becomes the mask; any other clears the
    /// selection. Undo.
    void setSelectionMaskImage(ilImage* image, float x, float y, int32_t stack);
    /// The mask over its data box into the image at the same place. Undo.
    void copySelectionMask(ilImage* destination, int32_t stack);
    /// Between the selection and a layer, in whichever stack holds the
    /// handle; no undo.
    void selectionToLayer(int32_t layerHandle);
    void selectLayerPixels(int32_t layerHandle);
    void addLayerToSelection(int32_t layerHandle);
    void subtractLayerFromSelection(int32_t layerHandle);
    /// Remembered by the stack; shown at once while the selection shows.
    void setSelectionDisplayOpacity(float opacity, int32_t stack);
    void setSelectionVisible(int32_t stack, bool visible);
    void getSelectionOffset(int32_t* x, int32_t* y, int32_t stack);
    /// The mask while the selection is shown, else null.
    ilImage* getSelectionMaskImage(int32_t stack);
    /// The image's data (a transformed selection's pixels) written into the
    /// current layer where it lies, with undo of that layer; answers 0.
    int32_t commitSelectionTransform(ilImage* image);

    // Pixel operations with undo: the current layer is recorded before a
    // layer changes, the stack before the list changes.
    /// Adjusts the layer's colours (the current layer is recorded).
    void applyColorAdjustment(int32_t layerHandle, int32_t stack,
                              const ColorAdjustParm* adjustment);
    /// The adjustment applied to the whole image in place.
    void previewColorAdjustment(ilImage* image, const ColorAdjustParm* adjustment);
    /// Every layer turned by a quarter about the canvas centre (true: the
    /// application's clockwise turn), then moved to the centre of the turned
    /// canvas; the canvas size itself is the caller's.
    void rotateCanvas(bool clockwise, int32_t stack, ktUtil::TaskProgress* progress);
    /// The handle of the layer below in the walk that skips attached masks
    /// and stencils (a mask: among its owner's attached layers); -1 when
    /// none.
    void findLayerBelow(int32_t layerHandle, int32_t* out);
    void fillLayerWithBackground(int32_t stack);
    /// A mask layer at the position emptied to its fill value.
    void eraseLayer(int32_t position, int32_t stack);
    void clearLayerSecondImage(int32_t position, int32_t stack);
    void rebuildLayerSecondImage(int32_t position, bool recomputeBounds, int32_t stack);
    void resetLayerSecondImage(int32_t position, int32_t stack);
    /// The transform committed on each listed layer (each recorded).
    void transformLayers(const CanvasTransform& transform, int32_t count,
                         const int32_t* layerHandles, int32_t minifyFilter, int32_t magnifyFilter,
                         int32_t stack);
    /// The layer convolved with the sharpen kernel (when there is one).
    void filterLayer(int32_t layerHandle);
    /// A new sharpen kernel, the current layer convolved with it.
    void sharpenLayer(float amount, float radius, float sigma, int32_t stack);
    void setSharpenKernel(float amount, float radius, float sigma);
    /// Count stack records of the current stack, then the history emptied.
    void pushLayerStackUndo(int32_t count);
    /// The flattened image of the layers whose flags share a bit with the
    /// option (null without a stack).
    ilImageRef& getStackImage(ilImageRef& out, int32_t stack, int32_t option);
    /// No reference for the caller.
    ilImage* getStackCachedComposite(int32_t stack);
    void getVisibleContentBounds(ImageBox* out, int32_t stack);
    /// While the current stack is in proxy mode: the proxies shown turned
    /// by the angle (radians), or through the 2 x 2 matrix.
    void previewProxyAngle(float angle, int32_t stack);
    void previewProxyMatrix(float a, float b, float c, float d, int32_t stack);

    // Flood fill and magic wand. The seed is in view coordinates.
    /// Fills the layer (-2: current) from the seed with the colour, with
    /// soft edges; one stroke record of the current layer undoes it.
    void floodFill(int32_t x, int32_t y, float tolerance, const ktColor& color, bool allLayers,
                   int32_t layerHandle, int32_t stack);
    /// Selects the region of the layer the fill would find (added to the
    /// selection, or a new selection); the selection layer is recorded when
    /// asked.
    void magicWand(int32_t x, int32_t y, float tolerance, const ktColor& color, bool add,
                   bool recordUndo, int32_t layerHandle, int32_t stack);
    /// The exact-colour fill; outside proxy mode the layer is recorded and
    /// put into proxy mode first, in proxy mode the proxy ends first.
    void floodFillExact(int32_t x, int32_t y, float tolerance, const ktColor& color,
                        int32_t layerHandle, int32_t stack);
    LayerFillOperation* makeFloodFillOperation(const ImageBox& canvas, const ImageBox& fillBox,
                                               int32_t offsetX, int32_t offsetY, bool singleChannel,
                                               bool sampleAll, bool forceBasic) override;
    ImageBox fillExactColor(ilImage* tested, ilImage* written, int32_t offsetX, int32_t offsetY,
                            int32_t x, int32_t y, const ImageBox& limits, float tolerance,
                            uint32_t color) override;

    // Shapes: lookups. A shape is named by its handle (its id); layers and
    // stacks as everywhere else.
    /// The first (bottom) and the last (top) shape of a shape layer; null
    /// for other layers.
    Shape* getLayerShape(int32_t position, int32_t stack);
    Shape* getLayerShape2(int32_t position, int32_t stack);
    /// 0 for layers that are not shape layers.
    int32_t getLayerShapeCount(int32_t position, int32_t stack);
    bool layerHasShapes(int32_t position, int32_t stack);
    /// The layer's first shape is a warp shape.
    bool isWarpShapeLayer(int32_t position, int32_t stack);
    Shape* getShapeById(int32_t shapeHandle, int32_t position, int32_t stack);
    /// The 1-based place in the layer at the position; -1 when not there.
    int32_t getShapeIndex(int32_t shapeHandle, int32_t position, int32_t stack);
    /// The first shape with the handle: stacks in slot order, layers from
    /// the bottom; null when none.
    Shape* findShapeNodeAnywhere(int32_t shapeHandle);
    const char* getShapeName(int32_t shapeHandle);
    /// Stores the name cut to 63 characters and tells the holding stack its
    /// layers changed; a null name or an unknown handle changes nothing.
    void setShapeName(const char* name, int32_t shapeHandle);
    /// The shape is switched on; false without a shape.
    bool getShapeFlag(int32_t shapeHandle);
    /// Switches the shape on or off in the stack that holds it (its layer
    /// rendered again when that changes it; with redraw the stack too).
    void setShapeFlag(int32_t shapeHandle, bool active, bool redraw);
    /// The shape's 1-based place in its layer, the layer's position and the
    /// slot of the stack, searched in slot order; index and position -1
    /// and the slot 511 when no stack holds the handle.
    void locateShape(int32_t shapeHandle, int32_t* index, int32_t* position, int32_t* stack);

    // Shapes: edits with undo ("OxrShapeAdd", "OxrShapeDelete",
    // "OxrShapeArrayDelete", with the stack's record in one "OxrCombo" when
    // the layer list changes). Refusals are reported to the host (entry 30).
    /// A shape over the description (its kind chooses the kind of shape
    /// layer) at the 1-based index of the shape layer at the position, a
    /// shape layer of the kind made first unless that layer is one; the
    /// shape's handle, or -1 when refused or without the stack or layer.
    int32_t addShape(ShapeImageParms* description, int32_t index, bool recordUndo, int32_t position,
                     int32_t stack);
    /// A new empty shape layer of the kind (1 mask, 2 stencil, 3 warp over a
    /// copy of the current layer's pixels, else paint) above the current
    /// layer; its position, -1 without a stack.
    int32_t createShapeLayer(int32_t stack, int32_t kind);
    /// Takes the shape out of the shape layer at the position; a shape layer
    /// left empty is removed. False without the stack or when the shape is
    /// not there.
    bool deleteShape(Shape* shape, int32_t position, int32_t stack, bool recomposite,
                     bool recordUndo);
    /// The shapes of the handles taken out wherever they are; shape layers
    /// left empty are removed. False for a count below 1.
    bool deleteShapes(const int32_t* shapeHandles, int32_t count, bool recomposite,
                      bool recordUndo);
    /// The shape next to the target (above it with the flag), both in the
    /// current stack.
    bool moveShape(int32_t shapeHandle, int32_t targetHandle, bool above);
    /// The shape to the top of the shape layer of the handle, in the same
    /// stack.
    bool moveShapeToLayer(int32_t shapeHandle, int32_t layerHandle);
    /// The layer of the handle is a shape layer holding shapes.
    bool hasShapes(int32_t layerHandle);

    // Layer edits, merges and proxy mode.
    struct AddLayerRecord {
        ilImage* image = nullptr;
        ilImage* secondImage = nullptr;
        bool mask = false;
        bool stencil = false;
        bool shape = false;
        bool recordUndo = true;
        int32_t stack = kCurrent;
        int32_t x = 0, y = 0;
        int32_t insertPosition = kCurrent; ///< -2: above the current layer
        bool rebuild = true;
        bool classifyPages = false;
        bool option3 = false;
    };
    /// The new layer's handle, -1 when refused or without a stack.
    int32_t addLayer(const AddLayerRecord& record);
    int32_t createTextLayer(LayerTextObj* text, int32_t x, int32_t y);
    bool addEmptyLayer(int32_t stack, bool mask);
    /// The only layer is cleared instead.
    void deleteCurrentLayer(int32_t stack);
    void duplicateCurrentLayer(bool flag, int32_t stack);
    void mergeAllLayers(int32_t stack);
    void mergeVisibleLayers(int32_t stack);
    void mergeLayerDown(int32_t layerHandle);
    void removeAllLayers(int32_t stack);
    void removeMaskLayers(int32_t stack);
    void moveCurrentLayer(int32_t position);
    int32_t setCurrentLayer(int32_t position, int32_t stack, bool redraw, bool force);
    /// The handle current afterwards; -1 without a stack or current layer.
    int32_t selectLayerAbove();
    int32_t selectLayerBelow();
    bool selectLayerAtPoint(int32_t x, int32_t y, bool skipShapes, float threshold, int32_t stack);
    void clearCurrentLayer(int32_t stack);
    void eraseCurrentLayer(int32_t stack);
    void clearLayerBelow(int32_t stack);
    /// The colour (red first) in the layers' order, premultiplied when it is
    /// not already, over the current layer at the opacity in the mode.
    int32_t fillCurrentLayer(const ktColor& color, float opacity, int32_t mode, int32_t stack);
    /// Boxes in stack coordinates: clears outside, or inside, the box.
    void clearLayerRect(const ImageBox& box, int32_t layerHandle, bool recordUndo);
    int32_t clearLayerBox(const ImageBox& box, int32_t layerHandle);
    void clearLayerInSelection(int32_t layerHandle);
    void flipLayer(bool horizontal, bool vertical, bool withOffset, int32_t layerHandle);
    void flipCanvas(bool horizontal, bool vertical, int32_t stack);
    void floodFillExactLayer(int32_t x, int32_t y, float tolerance, const ktColor& color,
                             int32_t layerHandle, int32_t stack);
    int32_t setLayerImage(ilImage* image, int32_t layerHandle);
    void moveLayer(const LayerTransform& transform, int32_t stack);
    void moveLayerInt(const LayerTransformInt& transform, int32_t stack);
    void enterProxy(ProxyOptions* options, int32_t count, const int32_t* positions, int32_t stack);
    int32_t exitProxy(int32_t stack);
    bool isInProxy(int32_t stack);
    void rebindProxy(int32_t stack);
    void releaseProxyImages(int32_t stack);
    void holdProxyComposite(int32_t stack);
    void releaseProxyComposite(int32_t stack);
    bool isProxyCompositeHeld(int32_t stack);
    void setProxyHint(int32_t, int32_t) {}
    /// The transform shown on the listed layers (positions); without a list,
    /// on the layers in proxy mode (resampled from their kept pixels, no
    /// undo record). Answers 0.
    int32_t applyLayerTransform(const CanvasTransform& transform, int32_t count,
                                const int32_t* positions, int32_t stack);
    int32_t previewLayerTransform(int32_t minifyFilter, int32_t magnifyFilter, int32_t stack,
                                  const CanvasTransform* transform);
    /// The transform made final on the listed layers; the current layer is
    /// recorded.
    void commitLayerTransform(const CanvasTransform& transform, int32_t count,
                              const int32_t* positions, int32_t minifyFilter, int32_t magnifyFilter,
                              int32_t stack, bool redraw);

    // Fields, in the order of the record.
    ktRTB::SignalOf<> changedSignal;
    ktRTB::SignalOf<bool> layersChangedSignal;
    float sharpness = 5.0f;
    float sharpenRadius = 1.5f;
    float blurRadius = 3.0f;
    bool blurMode = false;
    bool sharpenMode = false;
    PaintParams paintParams;
    StrokeSettings strokeSettings;
    int32_t shapeModeValue = 0;
    Stamp* stamp = nullptr;
    bool busy = false;
    bool strokeActive = false;
    bool auxStrokeActive = false;
    bool previewingDab = false;
    Stroke* stroke = nullptr;
    StampStrokeImpl* strokeImpl = nullptr;
    /// Cuts the pen's path to the area the stroke can paint, so that a
    /// sample far off the layer costs no more than one on its edge.
    StrokeClipper strokeClipper;
    LayerStack* currentStack = nullptr;
    int32_t currentHandle = kNone;
    int32_t stackCount = 0;
    LayerStack* slots[kSlotCount] = {};
    int32_t slotCursor = 0;
    PntUndoOper* pendingUndo = nullptr;
    PntUndoOper* pendingFillUndo = nullptr;
    bool initialised = false;
    int32_t resampleModeA = 0, resampleModeB = 0;
    bool fastPaint = false;
    PaintHostCallbacks hostTable;
    ConvolutionKernel* sharpenKernel = nullptr;
    int32_t stackDisplayOptionValue = 0;
    bool navigating = false;
    bool strokeOption = false;
    bool bgrOrder = false;
    bool navigationMark = false;
    bool undoSuspended = false;
    bool undoAllowed = true;
    GenericFunction* customProfile = nullptr;
    LassoSmoother* lassoSmoother = nullptr;
    ktColor auxColor{0, 0, 1, 1};
    float auxValue = 0.5f;
    bool proxyExitPending = false;
    int32_t proxyExitHandle = kCurrent;
    bool constrainX = false, constrainY = false, constrainFlag3 = false;
    bool constraintsEnabled = false;
    int32_t constraintRange[4] = {0, 0, 0, 0};
    bool firstStrokeSinceInit = true;
    ktColor auxColor2;
    bool jitterEnabled = false;
    float jitterAmount[3] = {0, 0, 0};
    float jitterRange[6] = {0, 360, 0, 1, 0, 255};
    int32_t maxImageSide = 30000;
    int32_t maxImagePixels = 40960000;
    float warpGridColor[4] = {0, 0, 0, 0};
    float warpGridOpacityValue = 0.5f;

private:
    /// An "OxrStroke" record of the layer at the position (its colour and
    /// stencil images), appended at once when asked; null while undo is
    /// off. Without append the caller holds the one reference.
    PntUndoOper* recordLayerStroke(int32_t stackHandle, LayerStack* stack, Layer* layer,
                                   int32_t position, bool append);
    /// The stroke record of the stack's current layer, appended.
    void recordCurrentLayer(int32_t stackHandle, LayerStack* stack);
    /// The stroke record of the stack's selection layer (made when there
    /// is none), appended.
    void recordSelection(int32_t stackHandle, LayerStack* stack);
    /// The record of a merge into the target, while undo is on: the
    /// target's stroke record and the stack's record (the slot then holds a
    /// copy) in one combo, held by the caller; null while undo is off.
    PntUndoOper* recordMerge(int32_t stackHandle, LayerStack* stack, Layer* target);
    /// Appends the record and lets go of the caller's reference.
    void appendAndRelease(PntUndoOper* record);
    /// The layer-stack record of the stack while undo is on; answers the
    /// stack the slot holds afterwards (the copy the edit goes on with).
    LayerStack* recordStack(int32_t* stack);
    /// mergeAllLayers and mergeVisibleLayers.
    void mergeStack(int32_t stack, bool visibleOnly);
    /// The frame of the selection edits that record: the stack resolved,
    /// the selection layer recorded, the edit, the display following.
    template <class Edit> void editSelection(int32_t stack, Edit edit);
    /// The layer at the position of the resolved stack (its proxy mode
    /// ended), recorded; null (nothing recorded) without one.
    Layer* recordedLayerAt(int32_t position, int32_t* stack, LayerStack** out);
    /// The paint chain's changed box since its reset, in stack coordinates,
    /// grown by a pixel when not empty.
    ImageBox changedBox(LayerStack* stack);
    /// Chooses the stamp's paint source for a stroke on the chain.
    void chooseStrokePaintSource(LayerStack* stack, PaintOps* ops);
    /// Sets up a stroke of the engine over the chain (interpolator,
    /// opacity, blend, stroke, jitter, engine, deferred stamping).
    void startStrokeEngine(PaintOps* ops, Interpolate2D* interpolator, float spacingScale);
    /// Ends the engine's stroke on the chain and deletes the engine.
    void finishStrokeEngine(PaintOps* ops);
    /// The paint source a preview stamps with (the paint source or the
    /// colour), source mode 0.
    void usePlainPaintSource();
    /// While the stack holds a filter source (rebuilt first after start-up
    /// or a stroke's undo), the stamp paints from it; false when it holds
    /// none.
    bool useFilterPaintSource(LayerStack* stack);
    void writeMarker(PaintOps* ops);
    /// Sets the stroke clipper to the area the stroke's stamps may land in.
    void beginStrokeClip(PaintOps* ops);
    /// One sample (layer pixels) through the clipper into the stroke;
    /// answers how many points the stroke got.
    int32_t feedStroke(float x, float y, float radius, float opacity, float aspect, float rotation);

    /// Remembers the blur and sharpen modes and switches them off around a
    /// change of the current stack; the destructor puts them back.
    class ModeBracket;

    /// The warm-up stroke of init: three points through the stamping path
    /// into a private image.
    void runWarmUpStroke();
    /// The layer at the position in the resolved stack, or null.
    Layer* layerAt(int32_t position, int32_t stack);
    /// The layer of a handle looked up in the resolved stack, or null.
    Layer* layerByHandle(int32_t layerHandle, int32_t stack);
    /// The layer of a handle at its located position in the resolved stack.
    Layer* layerByLocatedHandle(int32_t layerHandle, int32_t stack);
    /// The layer of a handle in whichever stack holds it.
    Layer* layerAnywhere(int32_t layerHandle);
    void dumpStack(LayerStack* stack);
    static void idleTimerTick(void* manager);

    int32_t idleTimer = -1;
    int32_t redrawCountdown = 5;
    bool markerValid = false;
    int32_t markerX = 0, markerY = 0;
    PressureCurve* pressureCurve = nullptr;
    int32_t pressureMin = -1, pressureMax = -1;
    ilImageRef previewImage;
    /// Where the last hover preview dab was shown (stack coordinates).
    ImageBox previewDabBox{0, 0, 0, 0, 0, 1};
    ResourceRef<PaintOps> previewOps;
    ImageBox currentCanvasBox{0, 0, 0, 0, 0, 1};
    bool currentCanvasBoxFlag = false;
};

/// The process's paint manager, made (and installed as the paint-core
/// context) on first use; it lives until the process ends.
PaintManager& thePaintManager();

/// Makes a paint undo list with the application's callback the process's
/// undo database, unless one exists; true when it made it.
bool initPntUndoDatabase(bool (*callback)(int32_t handle));
/// The same with a self-contained queue of depth 15.
bool initPntUndoQueue();
/// The process's undo database, or null.
PntUndoDatabase* getUndoDatabase();

/// The process's current stack handle.
int32_t getCurrentStackHandle();
/// Restarts the numbering of new layer and shape names.
void resetLayerNumbering();

// Plain entry points of the application, each on the process's manager.
void clearCurrentLayer(int32_t stack);
bool addEmptyLayer(int32_t stack, bool mask);
int32_t selectLayerAbove();
int32_t selectLayerBelow();
void duplicateCurrentLayer(int32_t stack);
void mergeVisibleLayers(int32_t stack);
void mergeAllLayers(int32_t stack);
void setCurrentStack(int32_t handle);
void deleteCurrentLayer(int32_t stack);
void mergeLayerDown(int32_t layerHandle);
/// eraseLayer of the current layer of the stack.
void eraseCurrentLayerOfStack(int32_t stack);
