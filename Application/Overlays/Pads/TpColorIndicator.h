#pragma once

#include "Application/Overlays/Pads/TpView.h"

#include "Components/Base/Utility/ktColor.h"

class OnClickListener;
class IColorChangedListener;

/// The colour pad's swatch: the current colour cut to the puck's inner
/// disc. A tap opens the palette (through its click listener); a drag
/// beyond the threshold changes the saturation (mostly sideways) or the
/// luminance (mostly up or down), shown split against the colour before,
/// with the value in the canvas message bubble, and commits the colour at
/// the release. The pad draws the swatch; the indicator adds no overlay.
/// Threads: UI thread.
class TpColorIndicator : public TpView {
public:
    TpColorIndicator(const TpViewPosition& position, int32_t id);
    ~TpColorIndicator() override;

    /// Radius 25 about the puck's centre (47, 47).
    bool hitTest(const TpPenEvent& event) override;
    bool onPenDrag(const TpPenEvent& event) override;
    bool onPenDown(const TpPenEvent& event) override;
    bool onPenUp(const TpPenEvent& event) override;
    void releaseImages() override;
    void render() override;
    void onClick(const TpPenEvent& event) override;

    /// Nothing for the colour shown; else the old one becomes the last.
    void setColor(const ktColor& color);
    ktColor currentColorValue() const { return currentColor_; }
    ktColor lastColorValue() const { return lastColor_; }
    ilImage* swatch() const { return swatchImage_.get(); }
    void setClickListener(OnClickListener* listener) { clickListener_ = listener; }
    void setColorListener(IColorChangedListener* listener) { colorListener_ = listener; }
    bool loadImages();

    bool isDragging() const { return dragging_; }
    bool inSaturationMode() const { return saturationMode_; }
    bool inLuminanceMode() const { return luminanceMode_; }
    float saturation() const { return saturation_; }
    float luminance() const { return luminance_; }
    ktColor colorFromHsl() const;

    /// The travel a drag needs before it counts, in view units: int(scale
    /// x 16 + 0.5).
    static int32_t scaledDragThreshold(float scale);

private:
    void fillSwatch(const ktColor& color);
    void showSplit(const ktColor& before, const ktColor& after);
    void adjustSaturation(float dx, float dy);
    void adjustLuminance(float dx, float dy);

    ilImageRef swatchImage_;
    ilImageRef swatchMask_;
    ilImageRef currentImage_;
    ilImageRef lastImage_;
    ilImageRef currentMask_;
    ilImageRef lastMask_;
    ilImageRef upMask_;
    ilImageRef downMask_;
    float hue_ = 0;
    float saturation_ = 0;
    float luminance_ = 0;
    std::array<ilImageRef, 5> images_;
    ktColor lastColor_{0.0f, 0.0f, 0.0f, 1.0f};
    ktColor currentColor_{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t shownImage_ = 0;
    OnClickListener* clickListener_ = nullptr;
    IColorChangedListener* colorListener_ = nullptr;
    int32_t anchorX_ = 0;
    int32_t anchorY_ = 0;
    bool dragging_ = false;
    bool luminanceMode_ = false;
    bool saturationMode_ = false;
    bool directionChosen_ = false;
};
