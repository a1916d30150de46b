/*
 * Turns the whole numbers in an image colour dialog's fields into one adjustment action. The mode
 * picks a run of parameter indices; initialize shows their ranges and zeros, and setParameter
 * clamps what it shows. Values then leave by one of two ways: applyNow reads the fields afresh and
 * performs at once, while onOk stores them as results for performResult to use later. So onOk has
 * to run before performResult, hasAdjustment and the result getters, which see zeros until then.
 */
#include "Application/Dialogs/TpImageColorController.h"

#include "Application/Actions/TpImageColorAction.h"
#include "Application/Actions/ktActionManager.h"

namespace {

struct ImageColorRange {
    int32_t min, max;
};

// Indexed by Parameter, so the rows must stay in the order of that enum. Zero lies inside each
// range, which lets resetParameter send 0 through the clamp unchanged.
constexpr ImageColorRange kImageColorRanges[TpImageColorController::kParameterCount] = {
    {-150, 150}, {-50, 100},  {-180, 180}, {-100, 100},
    {-100, 100}, {-100, 100}, {-100, 100}, {-100, 100},
};

} // namespace

TpImageColorController::TpImageColorController(int32_t mode) : mode_(mode) {}

TpImageColorController::~TpImageColorController() = default;

void TpImageColorController::rangeOf(int32_t index, int32_t& min, int32_t& max) {
    if (index < 0 || index >= kParameterCount) {
        min = max = 0;
        return;
    }
    min = kImageColorRanges[index].min;
    max = kImageColorRanges[index].max;
}

// A brightness field of 75 gives 0.5, a contrast of -50 gives -0.5 and a hue of 90 gives -90.
// Nothing is clamped here, and an unknown index gives 0, the value of no change.
float TpImageColorController::convertedValue(int32_t index, int32_t fieldValue) {
    const float v = static_cast<float>(fieldValue);
    switch (index) {
    case kBrightness:
        return v / 150.0f;
    case kHue:
        // The paint core turns hues the other way round from the slider.
        return -v;
    case kContrast:
    case kSaturation:
    case kLightness:
    case kCyanRed:
    case kMagentaGreen:
    case kYellowBlue:
        return v / 100.0f;
    default:
        return 0.0f;
    }
}

void TpImageColorController::clampInt(int32_t& value, int32_t low, int32_t high) {
    if (value > high)
        value = high;
    if (value < low)
        value = low;
}

// The parameters of a mode are neighbours in the enum, so two indices describe them:
// hue/saturation gives 2 and 4. An unknown mode gives 0 and -1, and the loops from first to last
// then run zero times.
void TpImageColorController::modeParameters(int32_t& first, int32_t& last) const {
    switch (mode_) {
    case kBrightnessContrast:
        first = kBrightness;
        last = kContrast;
        break;
    case kHueSaturation:
        first = kHue;
        last = kLightness;
        break;
    case kColorBalance:
        first = kCyanRed;
        last = kYellowBlue;
        break;
    default:
        first = 0;
        last = -1;
        break;
    }
}

void TpImageColorController::setParameter(int32_t index, int32_t value) {
    if (index < 0 || index >= kParameterCount)
        return;
    clampInt(value, kImageColorRanges[index].min, kImageColorRanges[index].max);
    showValue(index, value);
}

void TpImageColorController::setParameterRange(int32_t index) {
    if (index < 0 || index >= kParameterCount)
        return;
    showRange(index, kImageColorRanges[index].min, kImageColorRanges[index].max);
}

void TpImageColorController::resetParameter(int32_t index) {
    setParameter(index, 0);
}

// Reaches the abstract showRange and showValue, so it cannot be called from this class's
// constructor. The range goes first so that the zero is shown in a field that already has its
// limits.
void TpImageColorController::initialize() {
    int32_t first = 0, last = -1;
    modeParameters(first, last);
    for (int32_t i = first; i <= last; ++i) {
        setParameterRange(i);
        resetParameter(i);
    }
}

void TpImageColorController::resetValues() {
    int32_t first = 0, last = -1;
    modeParameters(first, last);
    for (int32_t i = first; i <= last; ++i)
        resetParameter(i);
}

// Reads the eight fields whatever the mode is, so readValue has to answer for parameters the mode
// does not use too.
bool TpImageColorController::onOk() {
    brightness_ = readValue(kBrightness);
    contrast_ = readValue(kContrast);
    hue_ = readValue(kHue);
    saturation_ = readValue(kSaturation);
    lightness_ = readValue(kLightness);
    cyanRed_ = readValue(kCyanRed);
    magentaGreen_ = readValue(kMagentaGreen);
    yellowBlue_ = readValue(kYellowBlue);
    applyHueToGray_ = isApplyHueToGrayOn();
    return true;
}

void TpImageColorController::performImageColor(int32_t mode, float p1, float p2, float p3,
                                               bool flag) {
    ktActionManager::instance().perform(new TpImageColorAction(mode, p1, p2, p3, flag), true);
}

// Leaves the stored results and the fields as they are. The reads are arguments of one call, whose
// order C++ leaves open, so readValue must not depend on which field is read first.
void TpImageColorController::applyNow() {
    switch (mode_) {
    case kBrightnessContrast:
        performImageColor(mode_, readValue(kBrightness), readValue(kContrast), 0.0f, false);
        break;
    case kHueSaturation:
        performImageColor(mode_, readValue(kHue), readValue(kSaturation), readValue(kLightness),
                          false);
        break;
    case kColorBalance:
        performImageColor(mode_, readValue(kCyanRed), readValue(kMagentaGreen),
                          readValue(kYellowBlue), isApplyHueToGrayOn());
        break;
    default:
        break;
    }
}

void TpImageColorController::getBrightnessContrast(float& brightness, float& contrast) const {
    brightness = brightness_;
    contrast = contrast_;
}

void TpImageColorController::getHueSaturationLightness(float& hue, float& saturation,
                                                       float& lightness) const {
    hue = hue_;
    saturation = saturation_;
    lightness = lightness_;
}

void TpImageColorController::getColorBalance(float& cyanRed, float& magentaGreen, float& yellowBlue,
                                             bool& applyHueToGray) const {
    cyanRed = cyanRed_;
    magentaGreen = magentaGreen_;
    yellowBlue = yellowBlue_;
    applyHueToGray = applyHueToGray_;
}

// Comparing with exactly 0 works because the fields move in whole steps: one step of brightness is
// already 1/150. A hue field of 0 converts to -0.0f, which still compares equal to 0.
bool TpImageColorController::hasAdjustment() const {
    switch (mode_) {
    case kBrightnessContrast:
        return brightness_ != 0.0f || contrast_ != 0.0f;
    case kHueSaturation:
        return hue_ != 0.0f || saturation_ != 0.0f || lightness_ != 0.0f;
    case kColorBalance:
        return cyanRed_ != 0.0f || magentaGreen_ != 0.0f || yellowBlue_ != 0.0f;
    default:
        return false;
    }
}

bool TpImageColorController::performResult() {
    if (!hasAdjustment())
        return false;
    switch (mode_) {
    case kBrightnessContrast:
        performImageColor(mode_, brightness_, contrast_, 0.0f, false);
        break;
    case kHueSaturation:
        performImageColor(mode_, hue_, saturation_, lightness_, false);
        break;
    // Only colour balance arrives here, since hasAdjustment has already turned an unknown mode
    // away.
    default:
        performImageColor(mode_, cyanRed_, magentaGreen_, yellowBlue_, applyHueToGray_);
        break;
    }
    return true;
}
