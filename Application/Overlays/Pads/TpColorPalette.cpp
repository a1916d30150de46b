/*
 * Draws and runs the colour palette, a hue ring around a diamond of saturation (across) and
 * lightness (up), composed into one picture. A press decides which of the two is being picked,
 * drags stay with that choice, and the release reports the colour to the listener. The three HSL
 * members are the state behind both the picking and the drawing. Hovering off the palette starts a
 * timer that waits, fades it out and closes it, and hovering back cancels that. `loadImages` must
 * come before pen input, as it sets the centre from which positions are measured.
 */
#include "Application/Overlays/Pads/TpColorPalette.h"

#include "Application/Document/TpCanvasCursor.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Overlays/Pads/TpImageView.h"
#include "Application/Overlays/Lagoon/TpHighResolutionImages.h"
#include "Application/Overlays/Lagoon/TpLagoonOverlay.h"
#include "Application/Overlays/Pads/TpPadImages.h"

#include "Components/Base/OS/ScopedResourceScale.h"
#include "Application/Overlays/Pads/TpViewListeners.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/OS/ktTimer.h"
#include "Components/Base/Utility/ktColorConversion.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The ring is cut into twelve sectors of 30 degrees.
constexpr float kSector = kPi / 6.0f;
// The hues at the sector borders. Sectors are equal on the ring but not in hue: the first covers
// 23 degrees of hue, the seventh 74 (117 to 191). The values must keep rising, since both
// conversions divide or scale by the gaps between neighbours.
constexpr float kHueBreaks[13] = {0, 23, 34, 47, 60, 78, 117, 191, 208, 235, 277, 323, 360};
constexpr float kFiveDegrees = 0.0872665f;
constexpr int32_t kFallbackSide = 135;

} // namespace

TpColorPalette::TpColorPalette(const TpViewPosition& position, int32_t id)
    : TpViewGroup(position, id), fadeTimer_(std::make_unique<ktTimer>(10, nullptr, true)) {
    picker_ = new TpImageView(position, 1);
    picker_->setImageNames({u"color_palette_picker.png", u"color_palette_picker_over.png"});
    addChild(picker_);
    ktRTB::connect(fadeTimer_->fired, ktRTB::makeFunction(this, &TpColorPalette::fadeTick),
                   connections_);
}

TpColorPalette::~TpColorPalette() {
    // The signal is cut before the timer goes, so no tick can reach a palette that is being
    // destroyed.
    fadeTimer_->fired.disconnectObject(this);
    fadeTimer_.reset();
}

// Gives an angle from 0 up to a full turn. `atan` covers just the right half, so the left half
// gets half a turn more and what is still negative a whole one: (-1, -1) gives 45 + 180 = 225
// degrees, (1, -1) gives -45 + 360 = 315. With dx 0 and dy 10 the quotient is infinite and the
// result 90 degrees.
float TpColorPalette::angleOf(float dx, float dy) {
    float angle = std::atan(dy / dx);
    if (dx < 0)
        angle += kPi;
    if (angle < 0)
        angle += 2.0f * kPi;
    return angle;
}

// Interpolates within the sector: 45 degrees lies halfway through the second one, between hues 23
// and 34, and gives 28.5.
float TpColorPalette::angleToHue(float angle) {
    for (int i = 0; i < 12; ++i) {
        const float start = kSector * static_cast<float>(i);
        const float end = kSector * static_cast<float>(i + 1);
        if (start <= angle && angle < end)
            return kHueBreaks[i] + (kHueBreaks[i + 1] - kHueBreaks[i]) / kSector * (angle - start);
    }
    // Reached by an angle that rounding has put at or past the end of the last sector; it is then
    // plain degrees.
    return angle / kPi * 180.0f;
}

// The inverse of `angleToHue`, so the marker lands where the pen picked: hue 28.5 goes back to 45
// degrees.
float TpColorPalette::hueToAngle(float hue) {
    for (int i = 0; i < 12; ++i)
        if (kHueBreaks[i] <= hue && hue < kHueBreaks[i + 1])
            return kSector * static_cast<float>(i) +
                   kSector * (hue - kHueBreaks[i]) / (kHueBreaks[i + 1] - kHueBreaks[i]);
    // A hue of 360 lies in no half-open range and ends here as a full turn.
    return hue / 180.0f * kPi;
}

// The diamond reaches 34 units from its centre each way. Its width shrinks with the distance from
// the middle row: dy 17 gives lightness 0.75 and a width of 34, where dx 8.5 gives saturation
// 0.75. At the tips the width is 0, and 0.5 stands in to avoid the division. Nothing is clamped
// here, so callers must pass a point inside or clamp the result.
void TpColorPalette::diamondToSaturationLightness(float dx, float dy, float& saturation,
                                                  float& lightness) {
    lightness = dy / 68.0f + 0.5f;
    const float width = (0.5f - std::abs(lightness - 0.5f)) * 136.0f;
    saturation = width == 0.0f ? 0.5f : dx / width + 0.5f;
}

TpColorPalette::Point TpColorPalette::constrainToDiamond(const Point& p) {
    if (std::abs(p.x) + std::abs(p.y) <= 34.0f)
        return p;
    // Beyond the circle through the tips, a pen within five degrees of an axis snaps to the tip,
    // which makes pure black, white and full saturation easy to reach. Adding the five degrees
    // before dividing lets an angle just short of an axis count for it: 358 degrees gives k = 4,
    // the right tip again, and (50, 2) becomes (34, 0).
    if (p.x * p.x + p.y * p.y > 34.0f * 34.0f) {
        const float angle = angleOf(p.x, p.y);
        const float quarter = kPi / 2.0f;
        const auto k = static_cast<int32_t>((angle + kFiveDegrees) / quarter);
        if (std::abs(angle - static_cast<float>(k) * quarter) < kFiveDegrees)
            return Point{34.0f * std::cos(static_cast<float>(k) * quarter),
                         34.0f * std::sin(static_cast<float>(k) * quarter)};
    }
    // Other points are drawn towards the centre until they meet the edge, keeping their direction:
    // (30, 30) becomes (17, 17). The sum is above 34 here, so it cannot be a zero divisor.
    const float adx = std::abs(p.x), ady = std::abs(p.y);
    const float t = 34.0f * ady / (adx + ady);
    const float u = 34.0f - t;
    return Point{std::copysign(u, p.x), std::copysign(t, p.y)};
}

void TpColorPalette::setController(OnClickListener* controller) {
    picker_->setClickListener(controller);
}

ktColor TpColorPalette::colorFromHsl() const {
    const ktLinear::Point3f rgb = hslToRgbTriple(ktLinear::Point3f{hue_, saturation_, lightness_});
    ktColor color(rgb.x, rgb.y, rgb.z, 1.0f);
    color.clamp();
    return color;
}

// The pure hue, with full saturation and half lightness, independent of the colour picked in the
// diamond.
ktColor TpColorPalette::hueColor() const {
    const ktLinear::Point3f rgb = hslToRgbTriple(ktLinear::Point3f{hue_, 1.0f, 0.5f});
    ktColor color(rgb.x, rgb.y, rgb.z, 1.0f);
    color.clamp();
    return color;
}

void TpColorPalette::setFromColor(const ktColor& color) {
    ktLinear::Point3f hsl = colorToHSL(ktLinear::Point3f{color.red, color.green, color.blue});
    hue_ = hsl.x < 0 ? 0 : hsl.x;
    saturation_ = hsl.y;
    lightness_ = hsl.z;
}

// The HSL values are kept even when no pictures are loaded yet; `refresh` then simply draws
// nothing.
void TpColorPalette::setColor(const ktColor& color) {
    setFromColor(color);
    refresh(colorFromHsl());
}

// The picker button counts even where it lies outside the disc. The disc itself has a radius of
// 65, whose square is 4225, with the rim excluded.
bool TpColorPalette::hitTest(const TpPenEvent& event) {
    if (!isShown())
        return false;
    if (childAtPoint(event))
        return true;
    const int32_t dx = rounded(event.x) - x_ - centerX_;
    const int32_t dy = rounded(event.y) - y_ - centerY_;
    return dx * dx + dy * dy < 4225;
}

bool TpColorPalette::loadImages() {
    if (images_[1])
        return false;
    {
        const ScopedResourceScale scale(isHighResolutionDisplay());
        ktResourceManager* resources = ktResourceManager::instance();
        backgroundMask_ = TpPadImages::loadMask(u"color_palette_bkg_mask.png");
        composite_ = TpPadImages::pictureLike(backgroundMask_.get());
        background_ = resources->loadImage(u"color_palette_bkg.png");
        lastMask_ = TpPadImages::loadMask(u"color_palette_bkg_last_mask.png");
        lastImage_ = TpPadImages::pictureLike(lastMask_.get());
        currentMask_ = TpPadImages::loadMask(u"color_palette_bkg_current_mask.png");
        currentImage_ = TpPadImages::pictureLike(currentMask_.get());
        diamondMask_ = TpPadImages::loadMask(u"color_palette_diamond_mask.png");
        diamondImage_ = TpPadImages::pictureLike(diamondMask_.get());
        hueRing_ = resources->loadImage(u"color_palette_hue.png");
        hueMarker_ = resources->loadImage(u"color_palette_hue_indicator.png");
    }
    images_[0].reset();
    // The four state slots share the composite, so redrawing it serves whichever state is shown.
    for (size_t i = 1; i < 5; ++i)
        images_[i] = composite_;
    // The centre comes from the loaded picture's size and must be set before `refresh`, which
    // places the markers by it.
    centerX_ = width() / 2;
    centerY_ = height() / 2;
    refresh(ktColor(0.0f, 0.0f, 0.0f, 1.0f));
    return true;
}

// Places the same marker picture twice: on the ring at radius 46 and in the diamond by the inverse
// of `diamondToSaturationLightness`. Saturation and lightness of 0.75 give the offset (8.5, 17).
// Positions are worked out in view units, scaled to picture pixels and moved back by half the
// marker, so that its middle marks the value.
void TpColorPalette::drawMarkers() {
    if (!hueMarker_)
        return;
    const float scale = displayScale();
    const float angle = hueToAngle(hue_);
    const float hx = (static_cast<float>(centerX_) + 46.0f * std::cos(angle)) * scale;
    const float hy = (static_cast<float>(centerY_) + 46.0f * std::sin(angle)) * scale;
    const float yo = (lightness_ - 0.5f) * 68.0f;
    const float ddx =
        (static_cast<float>(centerX_) + (saturation_ - 0.5f) * (34.0f - std::abs(yo)) * 2.0f) *
        scale;
    const float ddy = (static_cast<float>(centerY_) + yo) * scale;
    const int32_t halfW = hueMarker_->getWidth() / 2;
    const int32_t halfH = hueMarker_->getHeight() / 2;
    TpPadImages::blendOverAt(composite_.get(), hueMarker_.get(),
                             static_cast<int32_t>(hx - static_cast<float>(halfW)),
                             static_cast<int32_t>(hy - static_cast<float>(halfH)));
    TpPadImages::blendOverAt(composite_.get(), hueMarker_.get(),
                             static_cast<int32_t>(ddx - static_cast<float>(halfW)),
                             static_cast<int32_t>(ddy - static_cast<float>(halfH)));
}

// Recolours the diamond pixel by pixel, keeping the alpha that the mask fill left as coverage. It
// must therefore run after that fill and before the diamond is blended. Pictures without four
// channels are left alone.
void TpColorPalette::shadeDiamond() {
    ilImage* image = diamondImage_.get();
    uint8_t* bytes = image ? TpLagoonOverlay::pixelsOf(image) : nullptr;
    if (!bytes || image->getChannels() != 4)
        return;
    const int32_t w = image->getWidth(), h = image->getHeight();
    // The scale is a divisor below, so one that is not positive counts as 1.
    const float scale = displayScale() > 0.0f ? displayScale() : 1.0f;
    // The diamond's centre is the picture's; rows count upward, as the
    // lightness does.
    const float cx = static_cast<float>(w) / 2.0f, cy = static_cast<float>(h) / 2.0f;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p =
                bytes +
                (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
            const uint32_t coverage = p[3];
            if (coverage == 0)
                continue;
            float saturation = 0.5f, lightness = 0.5f;
            // Measures from the middle of the pixel and goes back to view units, in which the
            // diamond's size is given.
            diamondToSaturationLightness((static_cast<float>(x) + 0.5f - cx) / scale,
                                         (static_cast<float>(y) + 0.5f - cy) / scale, saturation,
                                         lightness);
            // Edge pixels can lie slightly outside the ideal diamond and give values beyond 0..1,
            // hence the clamping.
            const ktLinear::Point3f rgb = hslToRgbTriple(ktLinear::Point3f{
                hue_, std::clamp(saturation, 0.0f, 1.0f), std::clamp(lightness, 0.0f, 1.0f)});
            ktColor color(rgb.x, rgb.y, rgb.z, 1.0f);
            color.clamp();
            const uint32_t packed = packColorForDisplay(color);
            // Colours are stored multiplied by their coverage, and 127 is added to round: 200 at
            // coverage 128 gives 25727 / 255, stored as 100.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>((((packed >> (8 * c)) & 0xFFu) * coverage + 127) / 255);
        }
}

// Draws the resting look, with one colour across the whole background mask. The order of blending
// matters: the ring and markers come last so that nothing covers them.
void TpColorPalette::refresh(const ktColor& color) {
    if (!composite_ || !backgroundMask_)
        return;
    TpPadImages::fillMasked(currentImage_.get(), backgroundMask_.get(), color);
    TpPadImages::fillMasked(diamondImage_.get(), diamondMask_.get(), hueColor());
    shadeDiamond();
    TpPadImages::clear(composite_.get());
    TpPadImages::blendOver(composite_.get(), background_.get());
    TpPadImages::blendOver(composite_.get(), currentImage_.get());
    TpPadImages::blendOver(composite_.get(), diamondImage_.get());
    TpPadImages::blendOver(composite_.get(), hueRing_.get());
    drawMarkers();
}

// Used while the pen is down: the colour at the press and the new one each fill their own part of
// the background. The release returns to the single colour through `refresh`.
void TpColorPalette::refreshWithLast(const ktColor& before, const ktColor& after) {
    if (!composite_ || !backgroundMask_)
        return;
    TpPadImages::fillMasked(lastImage_.get(), lastMask_.get(), before);
    TpPadImages::fillMasked(currentImage_.get(), currentMask_.get(), after);
    TpPadImages::fillMasked(diamondImage_.get(), diamondMask_.get(), hueColor());
    shadeDiamond();
    TpPadImages::clear(composite_.get());
    TpPadImages::blendOver(composite_.get(), background_.get());
    TpPadImages::blendOver(composite_.get(), lastImage_.get());
    TpPadImages::blendOver(composite_.get(), currentImage_.get());
    TpPadImages::blendOver(composite_.get(), diamondImage_.get());
    TpPadImages::blendOver(composite_.get(), hueRing_.get());
    drawMarkers();
}

bool TpColorPalette::onPenDown(const TpPenEvent& event) {
    if (!isEnabled())
        return false;
    // A press on the picker button captures it, and the drags and release that follow go to it
    // even if the pen leaves it.
    captured_ = childAtPoint(event);
    if (captured_)
        return captured_->onPenDown(event);
    colorAtPress_ = colorFromHsl();
    penX_ = static_cast<float>(rounded(event.x) - x_);
    penY_ = static_cast<float>(rounded(event.y) - y_);
    const float dx = penX_ - static_cast<float>(centerX_);
    const float dy = penY_ - static_cast<float>(centerY_);
    const float d2 = dx * dx + dy * dy;
    // The ring takes presses from 37 to 56 units off the centre, compared as squares (1369 and
    // 3136). A press between ring and diamond picks nothing, and its release reports no colour.
    if (d2 >= 1369.0f && d2 <= 3136.0f) {
        pickingHue_ = true;
        hue_ = angleToHue(angleOf(dx, dy));
        // Black, white and grey look the same at any hue, so a pick on the ring would seem to do
        // nothing. Full saturation and half lightness make the chosen hue visible.
        if (saturation_ < 1e-8f || lightness_ < 1e-8f || lightness_ >= 1.0f) {
            saturation_ = 1.0f;
            lightness_ = 0.5f;
        }
    } else if (std::abs(dx) + std::abs(dy) <= 34.0f) {
        pickingDiamond_ = true;
        diamondToSaturationLightness(dx, dy, saturation_, lightness_);
    }
    refreshWithLast(colorAtPress_, colorFromHsl());
    update();
    return true;
}

bool TpColorPalette::onPenDrag(const TpPenEvent& event) {
    if (!isEnabled())
        return false;
    if (captured_)
        return captured_->onPenDrag(event);
    penX_ = static_cast<float>(rounded(event.x) - x_);
    penY_ = static_cast<float>(rounded(event.y) - y_);
    const float dx = penX_ - static_cast<float>(centerX_);
    const float dy = penY_ - static_cast<float>(centerY_);
    // The hue depends on the angle alone, so the drag may leave the ring and still turn it.
    if (pickingHue_)
        hue_ = angleToHue(angleOf(dx, dy));
    if (pickingDiamond_) {
        // The diamond keeps its drag as well: a pen outside is held to the edge, which keeps
        // saturation and lightness within range.
        const Point kept = constrainToDiamond(Point{dx, dy});
        diamondToSaturationLightness(kept.x, kept.y, saturation_, lightness_);
    }
    refreshWithLast(colorAtPress_, colorFromHsl());
    update();
    return true;
}

bool TpColorPalette::onPenUp(const TpPenEvent& event) {
    if (!isEnabled())
        return false;
    if (captured_) {
        TpView* child = captured_;
        // Released before the call, because the picker's click can close the palette and must not
        // leave a capture behind.
        captured_ = nullptr;
        return child->onPenUp(event);
    }
    if (pickingHue_ || pickingDiamond_) {
        // The flags are cleared before the listener runs. The listener does not redraw the palette
        // for this pick, so that is done here afterwards.
        pickingHue_ = false;
        pickingDiamond_ = false;
        if (listener_)
            listener_->onPaletteColorPicked(colorFromHsl());
        refresh(colorFromHsl());
        update();
    }
    return true;
}

bool TpColorPalette::onHover(const TpPenEvent& event) {
    if (!isShown() || !isEnabled())
        return false;
    if (TpViewGroup::onHover(event))
        return true;
    const bool hit = hitTest(event);
    if (hit) {
        if (isFading())
            finishFade(true);
        if (TpSketchViewController* view = TpSketchViewController::current())
            view->setCursor(TpCanvasCursor::Arrow);
    } else if (isShown() && !fadeTimer_->isRunning()) {
        // The check for a running timer keeps further hovering outside from starting the wait
        // over.
        fadeTime_ = 0;
        fadeTimer_->start();
    }
    return hit;
}

// Each tick adds 0.01. Up to 0.25 nothing changes, then the opacity falls to 0 over another 0.15:
// at 0.31 it is (0.15 - 0.06) / 0.15 = 0.6. The picker is hidden as soon as the fading begins,
// since the opacity is applied to the composite alone.
void TpColorPalette::fadeTick() {
    fadeTime_ += 0.01f;
    if (fadeTime_ <= 0.25f)
        return;
    if (picker_->isShown())
        picker_->setShown(false);
    const float b = fadeTime_ - 0.25f;
    if (b >= 0.15f) {
        finishFade(false);
    } else {
        fadeOpacity_ = (0.15f - b) / 0.15f;
        update();
    }
}

// Ends the wait or fade either way: with `show` the palette returns to full opacity with its
// picker, without it the palette hides and then tells the listener, which brings the swatch back.
// Both ways reset the time and stop the timer.
void TpColorPalette::finishFade(bool show) {
    if (show) {
        if (!picker_->isShown())
            picker_->setShown(true);
        fadeOpacity_ = 1.0f;
        update();
    } else {
        setShown(false);
        if (listener_)
            listener_->onPaletteClosed();
    }
    fadeTime_ = 0;
    fadeTimer_->stop();
}

// Counts from the start of the timer, so it also cuts short the wait before any fading is visible.
void TpColorPalette::dismissIfFading() {
    if (isShown() && fadeTimer_->isRunning())
        finishFade(false);
}

void TpColorPalette::releaseImages() {
    removeOverlays(images_);
    for (ilImageRef& image : images_)
        image.reset();
    shownImage_ = 0;
    TpViewGroup::releaseImages();
}

void TpColorPalette::setPosition(const TpViewPosition& position) {
    picker_->setPosition(TpViewPosition{position.x + (width() - picker_->width()) / 2, position.y});
    TpView::setPosition(position);
}

// Picture pixels divided by the display scale give view units: 270 pixels at scale 2 are 135.
// Before loading, the fallback side lets the pad centre the palette.
int32_t TpColorPalette::width() {
    if (!images_[1])
        return kFallbackSide;
    return static_cast<int32_t>(static_cast<float>(images_[1]->getWidth()) / displayScale());
}

int32_t TpColorPalette::height() {
    if (!images_[1])
        return kFallbackSide;
    return static_cast<int32_t>(static_cast<float>(images_[1]->getHeight()) / displayScale());
}

void TpColorPalette::render() {
    const bool loaded = loadImages();
    if (loaded)
        shownImage_ = 0;
    // Taken before the overlay is synchronised, so the fade's opacity is set just on an overlay
    // that was already up for this state.
    const bool sameState = shownImage_ == state_ && shownImage_ != 0;
    (void)synchronizeOverlay(shownImage_, images_);
    if (sameState && isFading())
        if (TpLayerStackView* canvas = canvasView())
            (void)canvas->setOverlayOpacityOf(composite_.get(), fadeOpacity_, false);
}
