/*
 * Fills in the parameter set that the adjustment kernels read. Each setter selects its own kind
 * and leaves the other kinds' fields as they were, so only reset returns everything to defaults.
 * The tone and balance setters build on the values already there, while the hue and range setters
 * overwrite theirs.
 */
#include "Components/PaintCore/Stores/ColorAdjustParm.h"

#include <algorithm>

namespace {

constexpr float kDefaultRange[4] = {0.4f, 0.45f, 0.55f, 0.6f};

void setRange(float range[4], const float* from) {
    // Copies exactly four floats, so `from` must point to at least that many.
    std::copy(from, from + 4, range);
}

// Calls f with each tone index the tone argument names: one, or all three
// for 3; other values name none.
template <typename F> void forTones(int32_t tone, F f) {
    if (tone == 3) {
        for (int32_t t = 0; t < 3; ++t)
            f(t);
    } else if (tone >= 0 && tone < 3) {
        f(tone);
    }
}

} // namespace

ColorAdjustParm::ColorAdjustParm() {
    reset(ColorAdjustKind::None);
}

ColorAdjustParm::~ColorAdjustParm() = default;

void ColorAdjustParm::reset(ColorAdjustKind newKind) {
    kind = newKind;
    mode = HueAdjustMode::Shift;
    colorizeAmount = 0.0f;
    // The hue pair starts at 180, not 0, so a freshly reset set in Shift mode turns hues by half a
    // circle until the pair is replaced.
    huePair[0] = huePair[1] = 180.0f;
    saturationPair[0] = saturationPair[1] = 0.0f;
    lightnessPair[0] = lightnessPair[1] = 0.0f;
    for (int32_t t = 0; t < 3; ++t) {
        brightness[t] = contrast[t] = toneSaturation[t] = toneValue[t] = 1.0f;
        std::fill(balanceWeights[t], balanceWeights[t] + 6, 0.0f);
    }
    tintGreys = false;
    // The six ranges have no initialisers in the class, so this loop is what gives them their
    // first values.
    for (float* range : {hueFrom, hueTo, saturationFrom, saturationTo, lightnessFrom, lightnessTo})
        setRange(range, kDefaultRange);
    hueOn = true;
    saturationOn = false;
    lightnessOn = false;
    useCachedHsv = true;
}

void ColorAdjustParm::setBrightnessContrast(int32_t tone, float a, float b) {
    kind = ColorAdjustKind::BrightnessContrast;
    forTones(tone, [&](int32_t t) {
        // Factors accumulate from 1: two calls with a = 0.1 leave about 1.2.
        brightness[t] += a;
        contrast[t] += b;
    });
}

void ColorAdjustParm::setToneSaturationValue(int32_t tone, float a, float b) {
    kind = ColorAdjustKind::ToneSaturationValue;
    forTones(tone, [&](int32_t t) {
        toneSaturation[t] += a;
        toneValue[t] += b;
    });
}

void ColorAdjustParm::addColorBalance(int32_t tone, int32_t colour, float x) {
    // The kind is set before the colour is checked, so an ignored colour still selects this kind.
    kind = ColorAdjustKind::ColorBalance;
    if (colour < 0 || colour > 5)
        return;
    forTones(tone, [&](int32_t t) {
        // Fading the old weights first keeps a tone's sum within 0..1 for x in 0..1. From red 1,
        // adding yellow with x = 0.25 leaves red 0.75 and yellow 0.25.
        for (float& w : balanceWeights[t])
            w *= 1.0f - x;
        balanceWeights[t][colour] += x;
    });
}

void ColorAdjustParm::setHueSaturationLightness(const float huePairIn[2],
                                                const float saturationPairIn[2],
                                                const float lightnessPairIn[2]) {
    // The mode and the colorize amount are not touched here; callers set those separately.
    kind = ColorAdjustKind::HueSaturationLightness;
    std::copy(huePairIn, huePairIn + 2, huePair);
    std::copy(saturationPairIn, saturationPairIn + 2, saturationPair);
    std::copy(lightnessPairIn, lightnessPairIn + 2, lightnessPair);
}

void ColorAdjustParm::setRangeReplace(bool useCached, bool mask, bool hue, const float hueFromIn[4],
                                      const float hueToIn[4], bool saturation,
                                      const float saturationFromIn[4],
                                      const float saturationToIn[4], bool lightness,
                                      const float lightnessFromIn[4],
                                      const float lightnessToIn[4]) {
    kind = mask ? ColorAdjustKind::RangeMask : ColorAdjustKind::RangeReplace;
    useCachedHsv = useCached;
    hueOn = hue;
    saturationOn = saturation;
    lightnessOn = lightness;
    setRange(hueFrom, hueFromIn);
    setRange(hueTo, hueToIn);
    setRange(saturationFrom, saturationFromIn);
    setRange(saturationTo, saturationToIn);
    setRange(lightnessFrom, lightnessFromIn);
    setRange(lightnessTo, lightnessToIn);
}
