#pragma once

#include "Application/Overlays/Pads/TpViewGroup.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktRTBSignal.h"

#include <memory>

class IColorPaletteListener;
class OnClickListener;
class TpImageView;
class ktTimer;

/// The colour wheel that opens over the colour pad: a disc of the colour, a
/// hue ring about it (radius 37 to 56 from the centre), a diamond for
/// saturation and lightness (|dx| + |dy| <= 34), their markers and a picker
/// button at the top that starts the eye dropper. While the pen is down the
/// disc shows the colour from before beside the new one; the pick reaches
/// the listener at the pen-up. When the pen leaves, the palette waits 0.25
/// s, fades over 0.15 s and closes. Pictures are 150 x 175 at scale 1.
/// Threads: UI thread.
class TpColorPalette : public TpViewGroup {
public:
    struct Point {
        float x = 0;
        float y = 0;
    };

    TpColorPalette(const TpViewPosition& position, int32_t id);
    ~TpColorPalette() override;

    bool hitTest(const TpPenEvent& event) override;
    bool onHover(const TpPenEvent& event) override;
    bool onPenDrag(const TpPenEvent& event) override;
    bool onPenDown(const TpPenEvent& event) override;
    bool onPenUp(const TpPenEvent& event) override;
    void releaseImages() override;
    void setPosition(const TpViewPosition& position) override;
    int32_t width() override;
    int32_t height() override;
    void render() override;

    void setListener(IColorPaletteListener* listener) { listener_ = listener; }
    /// The picker button's listener (the pad's controller).
    void setController(OnClickListener* controller);
    void setColor(const ktColor& color);
    ktColor colorFromHsl() const;
    ktColor hueColor() const;
    void dismissIfFading();
    bool loadImages();
    void refresh(const ktColor& color);
    void refreshWithLast(const ktColor& before, const ktColor& after);

    /// One 10 ms tick of the fade; `finishFade` ends it (shown again, or
    /// closed).
    void fadeTick();
    void finishFade(bool show);
    bool isFading() const { return fadeTime_ > 0.0f; }
    float fadeOpacity() const { return fadeOpacity_; }
    float hue() const { return hue_; }
    float saturation() const { return saturation_; }
    float lightness() const { return lightness_; }
    ilImage* composite() const { return composite_.get(); }
    TpImageView* picker() const { return picker_; }

    /// Angle in [0, 2 pi) from +x towards +y.
    static float angleOf(float dx, float dy);
    /// The ring's hue of an angle, and back (not linear: twelve sectors).
    static float angleToHue(float angle);
    static float hueToAngle(float hue);
    /// Lightness from the height, saturation across the diamond's width
    /// there (0.5 where it has none).
    static void diamondToSaturationLightness(float dx, float dy, float& saturation,
                                             float& lightness);
    /// A point relative to the centre kept in the diamond: unchanged
    /// inside, snapped to a corner within 5 degrees of an axis, else moved
    /// onto the edge toward the centre.
    static Point constrainToDiamond(const Point& point);

private:
    void drawMarkers();
    /// The diamond filled with the colours it picks: each pixel the
    /// saturation and lightness of its place in the current hue, within
    /// the mask's coverage.
    void shadeDiamond();
    void setFromColor(const ktColor& color);

    ktRTB::Signal connections_;
    TpImageView* picker_ = nullptr;
    IColorPaletteListener* listener_ = nullptr;
    ktColor colorAtPress_{0.0f, 0.0f, 0.0f, 0.0f};
    float hue_ = 0;
    float saturation_ = 0;
    float lightness_ = 0;
    int32_t centerX_ = 0;
    int32_t centerY_ = 0;
    float penX_ = 0;
    float penY_ = 0;
    ilImageRef backgroundMask_;
    ilImageRef composite_;
    ilImageRef background_;
    ilImageRef currentImage_;
    ilImageRef currentMask_;
    ilImageRef lastMask_;
    ilImageRef lastImage_;
    ilImageRef diamondMask_;
    ilImageRef hueRing_;
    ilImageRef diamondImage_;
    ilImageRef hueMarker_;
    std::array<ilImageRef, 5> images_;
    int32_t shownImage_ = 0;
    bool pickingHue_ = false;
    bool pickingDiamond_ = false;
    float fadeTime_ = 0;
    std::unique_ptr<ktTimer> fadeTimer_;
    float fadeOpacity_ = 1.0f;
};
