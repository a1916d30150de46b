#pragma once

#include <cstdint>

class ColorAdjustCache;
class ColorAdjustParm;

/// The colour adjustment kernels and their pixel helpers. Pixels are 32-bit
/// words, red in bits 0-7, green 8-15, blue 16-23, alpha 24-31, colours
/// premultiplied by alpha. Every kernel works on floats 0..255: a pixel of
/// alpha 0 passes unchanged; others are un-premultiplied (x 255 / a),
/// adjusted, re-premultiplied (x a / 255) and packed (packPixel).
///
/// A kernel reads width x height pixels, writes the result of index
/// i = y x width + x to result[i] (a buffer of as many pixels, apart from
/// `pixels`; what a kernel leaves unwritten keeps its bytes), and
/// answers true when it produced a changed image (false from its early exit,
/// with nothing written). The kinds that read a ColorAdjustCache refresh the
/// cache slot first (ColorAdjustCache::refresh).
/// Threads: one at a time per result image; rgbToHsv and rgbToHsl remember
/// their last hue per thread.

/// Channel floats of a pixel (r, g, b, a).
struct ColorAdjustPixel {
    float r, g, b, a;
};

/// The four bytes as floats, channel 0 first.
ColorAdjustPixel unpackPixel(uint32_t pixel);
/// Each channel truncated toward zero and clamped to 0..255 (a NaN gives 0),
/// packed channel 0 low.
uint32_t packPixel(float r, float g, float b, float a);
uint32_t packBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
/// Colours times 255 / a (the factor computed in double, kept as float).
void unpremultiply(ColorAdjustPixel& p);
/// Colours times a x 0.003921569.
void premultiply(ColorAdjustPixel& p);

/// Weights of the highlights, midtones and shadows of an un-premultiplied
/// colour, from its luma Y = (0.299 r + 0.587 g + 0.114 b) / 255:
/// highlights 2Y - 1 from Y = 0.5 up, shadows 1 - 2Y below, midtones the
/// rest. They sum to 1.
struct ToneWeights {
    float highlight, midtone, shadow;
    /// v[0] x highlight + v[1] x midtone + v[2] x shadow.
    float blend(const float v[3]) const;
};
ToneWeights toneWeights(float r, float g, float b);

/// The balance colours: 0 red, 1 yellow, 2 green, 3 cyan, 4 blue, 5 magenta
/// (0..255 channels); others black.
void balanceColor(int32_t colour, float& r, float& g, float& b);

bool adjustBrightnessContrast(uint32_t* result, const uint32_t* pixels, int32_t width,
                              int32_t height, const ColorAdjustParm& parm,
                              ColorAdjustCache** cache);
bool adjustToneSaturationValue(uint32_t* result, const uint32_t* pixels, int32_t width,
                               int32_t height, const ColorAdjustParm& parm,
                               ColorAdjustCache** cache);
bool adjustColorBalance(uint32_t* result, const uint32_t* pixels, int32_t width, int32_t height,
                        const ColorAdjustParm& parm, ColorAdjustCache** cache);
/// Ignores the cache slot.
bool adjustHueSaturationLightness(uint32_t* result, const uint32_t* pixels, int32_t width,
                                  int32_t height, const ColorAdjustParm& parm,
                                  ColorAdjustCache** cache);
/// The hue, saturation and lightness step of one un-premultiplied colour
/// (channels 0..255, changed in place) by the parameters' mode.
void adjustPixelHsl(const ColorAdjustParm& parm, float& r, float& g, float& b);
/// Ignores the cache slot; always answers true.
bool invertColors(uint32_t* result, const uint32_t* pixels, int32_t width, int32_t height,
                  const ColorAdjustParm& parm, ColorAdjustCache** cache);
