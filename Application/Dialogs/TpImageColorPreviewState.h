#pragma once

#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <vector>

class ColorAdjustCache;
class TpImageColorController;
class Layer;
class LayerStack;
class PaintOps;

/// What the "Image Color" preview shows and how it is made: the current
/// layer copied once at canvas size, the layers above and below composed
/// once at canvas size, and at every refresh the copy scaled to the panel,
/// adjusted with the dialog's values and, with "Show All", put between the
/// other layers' composites as the canvas would show it. The document is
/// only read.
///
/// A slider's drag refreshes many times a second, so what does not change
/// between refreshes is kept: the copy scaled to the panel (remade when the
/// copy or the panel changes), the adjustment's table of the scaled pixels'
/// hue, saturation and value (made once for them), and the adjusted pixels
/// (made again only when a value of the dialog changes). A frame adjusts
/// the panel's pixels only, in bands of rows on as many threads as there
/// are processors (up to 8); the full picture is adjusted only by OK.
///
/// Ownership: the preview window owns it. Threads: UI thread (the band
/// workers of a frame are joined before it returns).
class TpImageColorPreviewState {
public:
    /// Captures the current layer and the composites of the document's
    /// current stack; `previewStack` is the preview window's own stack
    /// (-1 for none: `render` then only fills `shownImage`).
    TpImageColorPreviewState(int32_t viewWidth, int32_t viewHeight, int32_t previewStack,
                             TpImageColorController* controller);
    ~TpImageColorPreviewState();
    TpImageColorPreviewState(const TpImageColorPreviewState&) = delete;
    TpImageColorPreviewState& operator=(const TpImageColorPreviewState&) = delete;

    /// A new panel size; the panel image is remade when its size changes.
    void resize(int32_t width, int32_t height);
    /// Renders the panel from the captured copies and hands it to the
    /// preview stack's current layer.
    void render();
    /// Copies the current layer again (after an applied step).
    void captureCurrentLayer();
    void compositeLayersAbove();
    void compositeLayersBelow();
    /// Scale to fit the canvas in the panel (0.1..4), centred.
    void fitToView();
    /// What the captures read from the document, given directly: the
    /// current layer, the composites above (all normal blending) and below
    /// (null for none), each canvas-sized. For rendering without a document.
    void setCapturedImages(ilImageRef layer, ilImageRef above, ilImageRef below,
                           int32_t canvasWidth, int32_t canvasHeight);

    /// The picture the last render made: the composite with "Show All",
    /// else the adjusted layer alone.
    ilImage* shownImage() const;

    int32_t viewWidth() const { return viewWidth_; }
    int32_t viewHeight() const { return viewHeight_; }
    int32_t panX() const { return panX_; }
    int32_t panY() const { return panY_; }
    float scale() const { return scaleX_; }
    bool allAboveNormal() const { return allAboveNormal_; }
    int32_t canvasWidth() const { return canvasWidth_; }
    int32_t canvasHeight() const { return canvasHeight_; }
    ilImage* viewImage() const { return viewImage_.get(); }
    ilImage* belowImage() const { return belowImage_.get(); }
    ilImage* aboveImage() const { return aboveImage_.get(); }

private:
    /// The canvas point shown at the panel's top-left corner.
    void viewOrigin(int32_t& x0, int32_t& y0) const;
    /// The canvas-sized image scaled into a new panel-sized one.
    ilImageRef zoomed(ilImage* canvasImage) const;
    /// The values the dialog's adjustment takes now, and whether it has
    /// one for its mode.
    struct AdjustValues {
        int32_t mode = -1;
        float v[4] = {0, 0, 0, 0};
        bool operator==(const AdjustValues& o) const;
    };
    bool currentValues(AdjustValues& out) const;
    /// The layer's copy scaled to the panel, remade when missing or of
    /// another size; remaking it forgets what was kept of the old one.
    ilImage* scaledLayer();
    /// The scaled copy adjusted with the values, kept until they change.
    ilImage* adjustedLayer(const AdjustValues& values);
    void forgetScaledLayer();
    /// The panel's w x h pixels adjusted into `into`, in bands of rows
    /// side by side; false (nothing written) when the values change nothing.
    bool applyAdjustment(const uint32_t* from, uint32_t* into, int32_t w, int32_t h,
                         const AdjustValues& values);
    void composeWithLayers(ilImage* image);
    /// The layer's pixels drawn into the canvas-sized target under the
    /// blend mode.
    void placeLayer(PaintOps* target, Layer* layer, int32_t blendMode) const;
    LayerStack* documentStack() const;

    int32_t viewWidth_;
    int32_t viewHeight_;
    int32_t panX_ = 0;
    int32_t panY_ = 0;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    bool allAboveNormal_ = true;
    ilImageRef viewImage_;
    ilImageRef composedImage_;
    ilImageRef layerCopy_;
    ilImageRef layerZoomed_;
    ilImageRef layerAdjusted_;
    AdjustValues adjustedWith_;
    /// One table per band of rows the adjustment is split into.
    std::vector<ColorAdjustCache*> adjustCaches_;
    ilImageRef aboveImage_;
    ilImageRef aboveZoomed_;
    ilImageRef belowImage_;
    ilImageRef belowZoomed_;
    int32_t previewStack_;
    TpImageColorController* controller_;
    int32_t canvasX_ = 0;
    int32_t canvasY_ = 0;
    int32_t canvasWidth_ = 0;
    int32_t canvasHeight_ = 0;
    /// The stack's paper colour, packed RGBA.
    uint32_t background_ = 0xFFFFFFFFu;
};
