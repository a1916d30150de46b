#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>

/// The close corner of a puck, measured from the lower-left corner of the
/// puck square (unscaled pixels): the close button is the disc of radius
/// `buttonRadius` about (`buttonCentre`, `buttonCentre`); the tab is the
/// square [`tabStart`, `tabEnd`] on both axes, in which the pen may stand
/// outside the puck disc without pushing the puck.
struct PuckCloseTab {
    int32_t tabStart = 0;
    int32_t tabEnd = 0;
    int32_t buttonCentre = 0;
    int32_t buttonRadius = 0;
};

/// The round on-canvas control that the navigation and transform tools show
/// under the pen. While the pen hovers the puck rides along with it; the
/// ring under the pen (its region) decides what a drag started there does,
/// and a close button at its upper-right corner ends the tool. The puck
/// never changes the document: it keeps its geometry, tells the region
/// under the pen, pushes itself along when the pen reaches its edge and has
/// the canvas view draw its pictures.
///
/// Coordinates are whole canvas-view pixels with y upward. Every length is
/// multiplied by the display scale (`displayScale`), read again at each
/// use. Regions: -1 the close button, 0 nothing, 1 to the ring count the
/// rings from the inside out; subclasses add higher ones (at most 7).
///
/// The canvas view is reached at each use through the current view
/// controller; without one the puck only keeps its state.
///
/// Ownership: owned by its tool.
/// Threads: UI thread.
class TpPuck {
public:
    /// The puck keeps `rings` (not copied; a static table).
    TpPuck(int32_t ringCount, int32_t baseRadius, const int32_t* rings,
           const PuckCloseTab& closeTab);
    /// Stops a running fade of this puck and lets its pictures go.
    virtual ~TpPuck();
    TpPuck(const TpPuck&) = delete;
    TpPuck& operator=(const TpPuck&) = delete;

    /// Shows the pictures of the region and repaints.
    virtual void setAppearance(int32_t region) = 0;
    /// Half the side of the puck square, scaled.
    virtual float radius() const;
    /// Sets the region from the pen and the centre.
    virtual void hitTest();
    /// While true the puck reads region 0 under the pen.
    virtual bool isSuppressed() const = 0;
    /// The picture of the current region that fades out at the pen (none
    /// here).
    virtual ilImage* fadeImage() { return nullptr; }
    /// Drops every loaded picture; the next appearance loads them again.
    virtual void releaseImages() = 0;

    /// Places the puck at the pen plus the kept offset and shows it; stops
    /// a running fade first. Nothing more when shown.
    void show(int32_t x, int32_t y);
    /// Takes the puck off the canvas, keeping its offset from the pen.
    void hide();
    /// The pen hovers at (x, y): the puck is pushed along where the pen
    /// reaches its edge outside the close tab, and the region follows.
    void follow(int32_t x, int32_t y);
    /// Reports the puck square to the view and adds it to the box still to
    /// repaint; with `flush` the box is repainted and emptied.
    void invalidate(bool flush);
    /// Stores the region when it lies in -1..7.
    void setRegion(int32_t region);
    /// Entry i of the ring table, scaled.
    int32_t ringRadius(int32_t i) const;
    void setRings(int32_t count, const int32_t* rings);

    /// A hidden puck's fade picture shows at (x, y) and fades out in 8
    /// steps of 17 ms. Only stops a running fade when the puck is shown or
    /// has no fade picture.
    void fadeOut(int32_t x, int32_t y);
    void setFadeOpacity(float opacity);
    void removeFadeOverlay();
    float fadeOpacity() const { return fadeOpacity_; }

    bool isShown() const { return shown_; }
    void setCloseEnabled(bool enabled) { closeEnabled_ = enabled; }
    bool closeEnabled() const { return closeEnabled_; }
    /// The centre's offset from the pen used by the next `show`.
    void setOffset(int32_t x, int32_t y) {
        offsetX_ = x;
        offsetY_ = y;
    }
    int32_t offsetX() const { return offsetX_; }
    int32_t offsetY() const { return offsetY_; }
    int32_t region() const { return region_; }
    int32_t centreX() const { return centreX_; }
    int32_t centreY() const { return centreY_; }
    int32_t penX() const { return penX_; }
    int32_t penY() const { return penY_; }
    int32_t ringCount() const { return ringCount_; }
    const ImageBox& dirtyBox() const { return dirtyBox_; }
    const PuckCloseTab& closeTab() const { return closeTab_; }
    ilImage* fadeOverlayImage() const { return fadeOverlay_.get(); }

    /// 2 on a high-resolution display, else 1.
    static int32_t displayScale();
    /// Where the display scale comes from (null: the current view
    /// controller's backing scale); tests pin it.
    static void setDisplayScaleSource(int32_t (*source)());

    /// Loads a puck picture by its resource name at the display scale
    /// (null when missing). Tests may replace the loader.
    static ilImageRef loadImage(const char16_t* name);
    using ImageLoader = ilImageRef (*)(const char16_t* name, int32_t scale);
    static void setImageLoader(ImageLoader loader);

    /// Tracks the connections that name this puck.
    ktRTB::Signal owners;

private:
    void onDisplayChanged();

    int32_t centreX_ = 0;
    int32_t centreY_ = 0;
    int32_t penX_ = 0;
    int32_t penY_ = 0;
    int32_t offsetX_ = 0;
    int32_t offsetY_ = 0;
    bool shown_ = false;
    bool closeEnabled_ = true;
    int32_t region_ = 0;
    int32_t ringCount_;
    const int32_t* rings_;
    int32_t baseRadius_;
    PuckCloseTab closeTab_;
    ImageBox dirtyBox_{0, 0, 0, 0, 0, 1};
    ilImageRef fadeOverlay_;
    float fadeOpacity_ = 1.0f;
};

/// One fade-out runs in the whole process, on a repeating 17 ms host
/// timer: each tick adds `step` to the puck's fade opacity (clamped to
/// 0..1) and the fade stops when it reaches 0 or 1. Steps below 0.001 in
/// size are ignored. Starting a fade stops the one running.
void puckFadeStart(float step, TpPuck* puck);
/// One tick of the running fade (the timer's callback).
void puckFadeTick(void* record);
/// Stops the running fade, removing its overlay; nothing when none runs.
void puckFadeStop();
/// Whether a fade runs, and for which puck.
bool puckFadeRunning(const TpPuck* puck = nullptr);
