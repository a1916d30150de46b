/*
 * Turns a pen drag on the puck's swatch into a new saturation or luminance of the current colour.
 * A press anchors the pen and clears the drag state; the first sample past the threshold picks the
 * channel and loads the working HSL values from the current colour; later samples add their travel
 * to them. While the drag lasts the swatch is drawn split and the listener hears previews, and the
 * release makes the result the current colour and commits it. The masks and the swatch picture
 * must have been loaded by `loadImages` before the swatch has anything to show.
 */
#include "Application/Overlays/Pads/TpColorIndicator.h"

#include "Application/Overlays/Lagoon/TpCanvasMessage.h"
#include "Application/Overlays/Pads/TpPadDiagnostics.h"
#include "Application/Overlays/Lagoon/TpHighResolutionImages.h"
#include "Application/Overlays/Pads/TpPadImages.h"

#include "Components/Base/OS/ScopedResourceScale.h"
#include "Application/Overlays/Pads/TpViewListeners.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Utility/ktColorConversion.h"
#include "Components/Base/Values/ktUserPreference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace {

// A negative hue from the conversion is taken as 0, so the value can be kept and turned back into
// RGB later.
ktLinear::Point3f hslOf(const ktColor& color) {
    ktLinear::Point3f hsl = colorToHSL(ktLinear::Point3f{color.red, color.green, color.blue});
    if (hsl.x < 0)
        hsl.x = 0;
    return hsl;
}

// Fills in the pattern by hand, so a "%" followed by anything but "d" or "%" is copied as it
// stands. The value is a share of 1, rounded to whole percent: 0.426 becomes 43.1, is cut to 43
// and reads "Saturation: 43%".
ktString::IString percentText(const char16_t* format, float value) {
    // The localised text keeps its "%d" for the value and "%%" for a sign.
    const std::string pattern =
        ktResourceManager::instance()->localize(format, u"Localizable").asUTF8();
    const std::string number = std::to_string(static_cast<int>(value * 100.0f + 0.5f));
    std::string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd') {
            text += number;
            ++i;
        } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
            text += '%';
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return ktString::IString(text.c_str(), ktString::UTF8);
}

} // namespace

TpColorIndicator::TpColorIndicator(const TpViewPosition& position, int32_t id)
    : TpView(position, id) {}

TpColorIndicator::~TpColorIndicator() = default;

// Results are kept by the scale in whole hundredths, so 1.251 and 1.259 share the entry 125 and
// the first one asked for sets its value. Scale 1 gives 16, scale 1.5 gives 24. The shared map has
// no lock and relies on the UI thread.
int32_t TpColorIndicator::scaledDragThreshold(float scale) {
    static std::map<int32_t, int32_t> thresholds;
    const auto key = static_cast<int32_t>(scale * 100.0f);
    auto at = thresholds.find(key);
    if (at == thresholds.end())
        at = thresholds.emplace(key, static_cast<int32_t>(scale * 16.0f + 0.5f)).first;
    return at->second;
}

// Works in whole view units from the pad's corner. The comparison is strict: a pen 25 units right
// of the centre gives 625 and misses, 24 units gives 576 and hits.
bool TpColorIndicator::hitTest(const TpPenEvent& event) {
    if (!isShown())
        return false;
    const int32_t a = rounded(event.x) - x_;
    const int32_t b = rounded(event.y) - y_;
    return (a - 47) * (a - 47) + (b - 47) * (b - 47) < 625;
}

// Clearing `directionChosen_` lets the new drag choose its channel afresh. The colour is not
// touched until the pen passes the threshold.
bool TpColorIndicator::onPenDown(const TpPenEvent& event) {
    if (!isEnabled())
        return false;
    anchorX_ = rounded(event.x);
    anchorY_ = rounded(event.y);
    dragging_ = false;
    directionChosen_ = false;
    (void)TpView::onPenDown(event);
    return true;
}

// Built from the working HSL values, which a drag loads when it starts. `setColor` leaves them
// alone, so between drags this describes the last drag's colour and not necessarily
// `currentColor_`.
ktColor TpColorIndicator::colorFromHsl() const {
    const ktLinear::Point3f rgb = hslToRgbTriple(ktLinear::Point3f{hue_, saturation_, luminance_});
    ktColor color(rgb.x, rgb.y, rgb.z, 1.0f);
    color.clamp();
    return color;
}

bool TpColorIndicator::onPenDrag(const TpPenEvent& event) {
    if (!isEnabled())
        return false;
    const int32_t px = rounded(event.x);
    const int32_t py = rounded(event.y);
    if (!dragging_) {
        const int32_t threshold = scaledDragThreshold(displayScale());
        const int32_t dx = px - anchorX_;
        const int32_t dy = py - anchorY_;
        // Either axis alone can start the drag, and the threshold itself is not enough: with 16, a
        // travel of 16 is still a tap and 17 begins the drag.
        if (std::abs(dx) > threshold || std::abs(dy) > threshold) {
            dragging_ = true;
            // The order sets the precedence: brightness only wins over saturation only, and the
            // pen's direction counts when neither is on.
            if (userPreferenceBool(u"Enable Color Brightness Only", false)) {
                luminanceMode_ = true;
                saturationMode_ = false;
            } else if (userPreferenceBool(u"Enable Color Saturation Only", false)) {
                saturationMode_ = true;
                luminanceMode_ = false;
            } else if (userPreferenceBool(u"Enable Color Brightness Saturation", true) &&
                       !directionChosen_) {
                directionChosen_ = true;
                // The direction is judged once, from the travel since the press, and holds for the
                // rest of the drag. Equal travel on both axes goes to luminance.
                saturationMode_ = std::abs(dx) > std::abs(dy);
                luminanceMode_ = !saturationMode_;
                padDiagnostic("check direction\n");
            }
            setPressed(false);
            // The colour follows the pen's travel past the square of the
            // threshold around the press, wherever the first sample beyond
            // it lies: the pad merges the samples of a drag by time, and a
            // drag over the same path gives the same colour however many
            // of them arrive.
            anchorX_ += std::clamp(dx, -threshold, threshold);
            anchorY_ += std::clamp(dy, -threshold, threshold);
            // HSL is read once, at the start of the drag, and then carried on by itself. Taking it
            // from RGB again at each sample would lose the hue as soon as the saturation or
            // luminance reached 0.
            const ktLinear::Point3f hsl = hslOf(currentColor_);
            hue_ = hsl.x;
            saturation_ = hsl.y;
            luminance_ = hsl.z;
            lastColor_ = currentColor_;
        }
    }
    if (dragging_) {
        // A travel of 500 view units spans the whole range. With a threshold of 16, a first sample
        // 20 units to the right leaves 4 units past the moved anchor, a step of 0.008.
        const float dx = static_cast<float>(px - anchorX_) / 500.0f;
        const float dy = static_cast<float>(py - anchorY_) / 500.0f;
        if (luminanceMode_)
            adjustLuminance(dx, dy);
        else if (saturationMode_)
            adjustSaturation(dx, dy);
        // Called after the adjustment has redrawn the split swatch, because the pad composes its
        // picture from that swatch.
        if (colorListener_)
            colorListener_->onColorPreview(colorFromHsl());
        // Moving the anchor makes the next step cover just the new travel. As the value is clamped
        // at each sample, a turn back at the end of the range acts at once: 0.95 plus 0.1 stops at
        // 1.0, and 0.1 back gives 0.9.
        anchorX_ = px;
        anchorY_ = py;
    }
    return true;
}

// The larger of the two travels is the step, the sideways one on a tie, so a saturation drag that
// bends upward goes on changing the value. The colour before the drag stays in the split for
// comparison.
void TpColorIndicator::adjustSaturation(float dx, float dy) {
    const float step = std::abs(dy) <= std::abs(dx) ? dx : dy;
    padDiagnostic("s: %f, delta: %f\n", static_cast<double>(saturation_),
                  static_cast<double>(step));
    saturation_ = std::clamp(saturation_ + step, 0.0f, 1.0f);
    showSplit(lastColor_, colorFromHsl());
    TpCanvasMessage::instance().show(percentText(u"Saturation: %d%%", saturation_));
}

// Follows the same step rule as `adjustSaturation`: a positive travel on the leading axis raises
// the value, a negative one lowers it.
void TpColorIndicator::adjustLuminance(float dx, float dy) {
    const float step = std::abs(dy) <= std::abs(dx) ? dx : dy;
    luminance_ = std::clamp(luminance_ + step, 0.0f, 1.0f);
    showSplit(lastColor_, colorFromHsl());
    TpCanvasMessage::instance().show(percentText(u"Luminance: %d%%", luminance_));
}

bool TpColorIndicator::onPenUp(const TpPenEvent& event) {
    if (!isEnabled())
        return false;
    if (dragging_) {
        // The indicator takes the colour before the listener hears of it, so when the pad hands
        // the same colour back to `setColor` it is found equal and the last colour is kept.
        const ktColor color = colorFromHsl();
        setColor(color);
        if (colorListener_)
            colorListener_->onColorCommitted(color);
        TpCanvasMessage::instance().hide();
    }
    (void)TpView::onPenUp(event);
    return true;
}

void TpColorIndicator::onClick(const TpPenEvent& event) {
    (void)event;
    if (isShown() && clickListener_)
        clickListener_->onClick(this);
}

void TpColorIndicator::setColor(const ktColor& color) {
    if (color == currentColor_)
        return;
    lastColor_ = currentColor_;
    currentColor_ = color;
    fillSwatch(color);
}

void TpColorIndicator::fillSwatch(const ktColor& color) {
    TpPadImages::fillMasked(swatchImage_.get(), swatchMask_.get(), color);
}

// Luminance mode uses the up and down masks, saturation mode the last and current ones. With the
// combined preference on and no mode chosen the swatch is left as it is; with it off, the last and
// current masks serve both modes.
void TpColorIndicator::showSplit(const ktColor& before, const ktColor& after) {
    ilImage* first = lastMask_.get();
    ilImage* second = currentMask_.get();
    if (userPreferenceBool(u"Enable Color Brightness Saturation", true)) {
        if (luminanceMode_) {
            first = upMask_.get();
            second = downMask_.get();
        } else if (!saturationMode_) {
            return;
        }
    }
    TpPadImages::fillMasked(lastImage_.get(), first, before);
    TpPadImages::fillMasked(currentImage_.get(), second, after);
    // The swatch is emptied first because both halves are blended over what it holds, and the
    // previous sample would otherwise remain beneath them.
    TpPadImages::clear(swatchImage_.get());
    TpPadImages::blendOver(swatchImage_.get(), lastImage_.get());
    TpPadImages::blendOver(swatchImage_.get(), currentImage_.get());
}

// A filled second slot means the pictures are there; the result is true just when this call loaded
// them. Slots 1 to 4 share the one swatch picture, so drawing into it changes what they all show,
// and slot 0 stays empty.
bool TpColorIndicator::loadImages() {
    if (images_[1])
        return false;
    const ScopedResourceScale scale(isHighResolutionDisplay());
    swatchMask_ = TpPadImages::loadMask(u"color_puck_indicator_mask.png");
    swatchImage_ = TpPadImages::pictureLike(swatchMask_.get());
    // Paints the colour already set, so one given before the pictures were loaded appears now.
    fillSwatch(currentColor_);
    lastMask_ = TpPadImages::loadMask(u"color_puck_last_mask.png");
    lastImage_ = TpPadImages::pictureLike(lastMask_.get());
    currentMask_ = TpPadImages::loadMask(u"color_puck_current_mask.png");
    currentImage_ = TpPadImages::pictureLike(currentMask_.get());
    upMask_ = TpPadImages::loadMask(u"color_puck_up_mask.png");
    downMask_ = TpPadImages::loadMask(u"color_puck_down_mask.png");
    images_[0].reset();
    for (size_t i = 1; i < 5; ++i)
        images_[i] = swatchImage_;
    return true;
}

// Overlays are removed while the slots still name their pictures. The emptied slots make the next
// `loadImages` load again.
void TpColorIndicator::releaseImages() {
    removeOverlays(images_);
    for (ilImageRef& image : images_)
        image.reset();
    shownImage_ = 0;
    update();
}

void TpColorIndicator::render() {
    if (loadImages())
        shownImage_ = 0;
}
