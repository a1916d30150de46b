#pragma once

#include "Application/Document/TpCanvasFrame.h"
#include "Application/Document/TpLSVBase.h"
#include "Application/Shell/TpPaintCoreView.h"

#include <cstdint>
#include <memory>
#include <vector>

/// The canvas view of one layer stack: what the paint core knows as the
/// stack's host view (reference counted, redrawn now or after a delay) and
/// what the canvas window shows. Each paint renders the stack into a
/// view-sized buffer at the view's zoom and pan and hands it, with what
/// lies above the canvas, to the window as a `TpCanvasFrame`.
///
/// Above the canvas, in drawing order: the puck image, the lagoon image,
/// the overlay elements of `TpLSVBase`, the active shape tool's points (a
/// line strip, or a loop when closed) and the puck outline image. The colour
/// pad's element widens any repaint that touches it to its whole box.
///
/// Without a window (`setWindow` not called or null) the view is
/// memory-backed: an immediate repaint renders at once into the buffer.
///
/// Ownership: reference counted; the stack takes the first reference and
/// the view deletes itself when the last one goes. The window is not owned.
/// Threads: UI thread.
class TpLayerStackView : public TpLSVBase, public TpPaintCoreView {
public:
    /// The window that shows a view: its client size and the invalidation
    /// of a view box (the window's paint then asks the view for a frame
    /// through `paint`).
    class Window {
    public:
        virtual ~Window() = default;
        virtual int32_t clientWidth() const = 0;
        virtual int32_t clientHeight() const = 0;
        /// Invalidates the window rows of a view box (y flipped); with
        /// `updateNow` the window paints before this returns, unless input
        /// waits in the queue (its paint then comes once none does).
        virtual void invalidateViewBox(const ImageBox& box, bool updateNow) = 0;
        /// The view the window shows from now on (null: none; the view is
        /// going).
        virtual void attachView(TpLayerStackView* view) { (void)view; }
    };

    /// Renders the stack into a buffer of width x height 32-bit pixels
    /// (bottom row first) at the stack's zoom and pan: what changed, or
    /// everything when `whole` (the buffer was cleared to the backdrop).
    using StackRenderer = void (*)(void* buffer, int32_t width, int32_t height, int32_t stackHandle,
                                   bool whole);
    /// Replaces the process's stack renderer (null: the buffer keeps what
    /// it holds); answers the previous one. The default draws through the
    /// paint manager (`PaintManager::drawStackToBuffer`).
    static StackRenderer setStackRenderer(StackRenderer renderer);
    static void renderThroughPaintManager(void* buffer, int32_t width, int32_t height,
                                          int32_t stackHandle, bool whole);

    /// Host entry 22's factory: a view for the stack, holding no reference
    /// yet (the stack takes the first); memory-backed unless the viewer
    /// parameters name a canvas window. Parameters that name no canvas
    /// window (a preview's) are copied: the view keeps them for its life.
    static TpPaintCoreView* create(int32_t stackHandle, ViewerParms* parms);
    /// The view behind a host view handle (what entry 22 answered), or null
    /// for a view of another kind.
    static TpLayerStackView* fromHostView(void* hostView);

    explicit TpLayerStackView(int32_t stackHandle);
    ~TpLayerStackView() override;

    void retain() override { ++references_; }
    /// Drops a reference; the view is deleted when none is left.
    void release() override;
    int32_t references() const { return references_; }
    int32_t stackHandle() const override { return stackHandle_; }
    /// A number that no other view of the run has had (never 0). What
    /// remembers the view it drew into keeps this, not the view's address:
    /// a view made after one went may be given the same address.
    uint64_t serial() const { return serial_; }
    ViewerParms* viewerParms() override { return parms_; }
    /// Keeps the parameters and repaints everything with the next update.
    void setViewerParms(ViewerParms* parms) override;
    /// The display image (the canvas the stack composites into); without
    /// one of its own, a view without a window takes its parameters' image
    /// (a preview's).
    ilImage* displayImage() override;
    void setDisplayImage(ilImage* image) { display_ = image; }
    /// Gives the view a new, transparent display image of the canvas size
    /// (1..30000 a side), which the stack composites into from then on (its
    /// canvas bounds follow it), and repaints everything. False for a size
    /// out of range or when the memory is not there.
    bool resizeDisplay(int32_t canvasWidth, int32_t canvasHeight);
    /// `resizeDisplay` on the current stack's view; false without one.
    static bool setCurrentCanvasSize(int32_t width, int32_t height);

    /// Shows the view in a window (null: memory-backed); the window learns
    /// which view it shows.
    void setWindow(Window* window);
    Window* window() const { return window_; }
    /// The size of a memory-backed view (a window's client size rules
    /// otherwise).
    void setMemorySize(int32_t width, int32_t height);
    int32_t width() const;
    int32_t height() const;

    // The host view's operations.

    /// Repaints at once what the stack changed since the last paint. A view
    /// without a window whose parameters carry a DIB (a preview) composites
    /// the stack into it and shows it on their device context, or, outside
    /// a paint, has their window painted.
    void redrawNow() override;
    /// Rebuilds the display from the stack: everything is repainted.
    void updateDisplay(bool flag) override;
    /// Replaces a pending redraw by one after the delay, through a host
    /// timer; nothing while the view's drawing is suspended.
    void requestRedraw(int32_t delayMs) override;
    void cancelRedraw() override;
    bool canRedraw() override { return true; }
    bool isRedrawPending() const { return redrawTimer_ > 0; }

    /// The previews' drawing bracket: 1 before they draw (the view's
    /// drawing is suspended), 0 after (a redraw asked meanwhile runs now).
    void setDrawingBracket(int32_t flag);
    bool isDrawingSuspended() const { return suspended_; }

    // Painting.

    /// Renders the stack and builds the frame that shows the view box
    /// (empty: the whole view). The frame's pointers stay valid until the
    /// next paint.
    const TpCanvasFrame& paint(const ImageBox& box);
    /// The frame the last paint built (an empty frame before the first):
    /// what a memory-backed view shows, for tests and benchmarks that read
    /// its pixels. Valid until the next paint, as `paint`'s answer is.
    const TpCanvasFrame& lastFrame() const { return frame_; }
    /// How often the view was painted.
    int32_t paintCount() const { return paints_; }
    /// While frozen the canvas shows the picture it had when it froze and
    /// the stack is not rendered.
    void freezeCanvas(bool frozen);
    bool isCanvasFrozen() const { return frozen_; }

    // Invalidation.

    void invalidateBox(const ImageBox& box, bool immediate) override;
    /// Invalidates the part of the box that lies inside the view.
    void invalidateBoxClipped(const ImageBox& box, bool immediate);
    void invalidateAll(bool immediate);
    /// While set, immediate repaints only invalidate.
    bool deferUpdates() const { return deferUpdates_; }
    void setDeferUpdates(bool defer) { deferUpdates_ = defer; }
    /// x, y, width, height of the view; zeros without a window.
    ImageBox viewBox() const;

    // Pictures that the view itself places.

    /// The puck image (drawn below every overlay) and its outline (drawn
    /// above them), sharing one lower-left position; null removes one.
    void setPuckImage(ilImage* image);
    void setPuckOutlineImage(ilImage* image);
    void setPuckPosition(int32_t x, int32_t y);
    /// The lagoon picture and its lower-left position; the old and the new
    /// box are repainted.
    void setLagoonImage(ilImage* image, const TpOverlayPosition& position);
    /// The colour pad's picture (shown as an overlay element): a repaint
    /// that touches its element's box repaints the whole box. Null clears.
    void setColorPadImage(ilImage* image);

    // The selection outline's marching dashes.

    /// Where the selection outline comes from: fills the points (view
    /// pixels, y up, x y pairs) and answers true when an outline shows.
    /// Null: no outline. The view draws it closed, twice: white dashes of
    /// the first pattern and black ones of the second.
    using OutlineSource = bool (*)(std::vector<float>& points);
    static void setSelectionOutlineSource(OutlineSource source);

    /// Rotates both 16-bit patterns left by one bit and moves the phase on
    /// (0..11).
    void advanceSelectionStipple();
    uint16_t selectionStipple(int which) const { return stipple_[which & 1]; }
    int32_t selectionStipplePhase() const { return stipplePhase_; }

private:
    static void onRedrawTimer(void* context);
    void renderCanvas(const ImageBox& box);
    void addPicture(ilImage* image, int32_t x, int32_t y, float opacity);
    ImageBox pictureBox(ilImage* image, int32_t x, int32_t y) const;
    void repaintBox(const ImageBox& box);

    int32_t stackHandle_;
    uint64_t serial_;
    int32_t references_ = 0;
    Window* window_ = nullptr;
    int32_t memoryWidth_ = 0;
    int32_t memoryHeight_ = 0;
    int32_t redrawTimer_ = 0;
    bool suspended_ = false;
    bool redrawWhileSuspended_ = false;
    bool deferUpdates_ = false;
    bool frozen_ = false;
    int32_t paints_ = 0;
    bool wholeNext_ = true;
    ViewerParms* parms_ = nullptr;
    std::unique_ptr<ViewerParms> ownParms_;
    ilImageRef display_;

    ilImageRef puck_;
    ilImageRef puckOutline_;
    TpOverlayPosition puckPosition_;
    ilImageRef lagoon_;
    TpOverlayPosition lagoonPosition_;
    ilImageRef colorPad_;

    uint16_t stipple_[2] = {0x0F0F, 0xF0F0};
    int32_t stipplePhase_ = 0;

    std::vector<uint8_t> canvas_;
    int32_t canvasWidth_ = 0;
    int32_t canvasHeight_ = 0;
    /// Pixels of the pictures of the last frame, filled again by the next
    /// frame where a picture keeps its size.
    std::vector<std::vector<uint8_t>> pictures_;
    size_t picturesUsed_ = 0;
    TpCanvasFrame frame_;
};
