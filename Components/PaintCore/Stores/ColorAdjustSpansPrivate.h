#pragma once

#include <cstdint>

/// Eight-pixel spans of the colour adjustment kernels a preview frame runs
/// (brightness and contrast, hue shift, colour balance), in AVX2. Each gives
/// every pixel the bytes the kernel's scalar loop gives it: the same single
/// precision steps in the same order, the branches taken as selections.
/// The kernels call them for the whole multiples of eight of a run when the
/// pixel library's variant is AVX2 (Pixel::activeIsa) and finish the run
/// one pixel at a time; the spans do not move the hue that greys take over
/// (the kernels set it as the pixel loop would leave it).
/// Threads: any; the spans keep no state.
namespace coloradjust {

/// What a brightness and contrast frame applies: the contrast factor per
/// tone, the brightness offset per tone, and the value's scale and shift.
struct BrightnessContrastValues {
    float contrast[3];
    float offset[3];
    float scale;
    float shift;
};

/// What a hue shift applies: the turn in degrees, the saturation change
/// (0 none) and the lightness (-1..1); `turn` when the hue or the
/// saturation changes at all.
struct HueShiftValues {
    float hue;
    float saturation;
    float lightness;
    bool turn;
};

/// What a colour balance applies: the target hue and the amount per tone,
/// and whether greys are tinted.
struct ColorBalanceValues {
    float targetHue[3];
    float amount[3];
    bool tintGreys;
};

/// 255 / a in single precision for every alpha a (0 for 0), as a pixel is
/// un-premultiplied.
const float* unpremultiplyFactors();

/// `count` is a multiple of 8.
void brightnessContrastAvx2(uint32_t* result, const uint32_t* pixels, int64_t count,
                            const BrightnessContrastValues& values);
void hueShiftAvx2(uint32_t* result, const uint32_t* pixels, int64_t count,
                  const HueShiftValues& values);
/// `hsva` holds the cached components of the same pixels, four floats each.
void colorBalanceAvx2(uint32_t* result, const uint32_t* pixels, const float* hsva, int64_t count,
                      const ColorBalanceValues& values);

} // namespace coloradjust
