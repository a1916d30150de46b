#pragma once

#include <cstdint>

/// Colour conversions of the paint core beside those of HsvConversion.h:
/// RGB to and from a hue, chroma and luma triple, and packed 32-bit pixels
/// to grey bytes for the shape renderers. Components are floats 0..1, hue in
/// degrees. Single precision throughout; the weights are those of the
/// luma of television signals (0.299 red, 0.587 green, 0.114 blue).
/// Threads: any; no state.

/// (hue, chroma, luma) of (r, g, b): luma = 0.587 g + 0.299 r + 0.114 b,
/// chroma = largest - smallest. A grey has no hue: hue -1, chroma 0.
void rgbToHueChromaLuma(float r, float g, float b, float& hue, float& chroma, float& luma);

/// (r, g, b) of (hue, chroma, luma), keeping the luma exactly: the chroma is
/// first lowered as far as needed for every component to stay in [0, 1].
/// A chroma of at most 1e-6 in size, or hue -1, gives the grey (luma, luma,
/// luma); any other hue is read wrapped onto [0, 360) (a hue that is not a
/// number as 0).
void hueChromaLumaToRgb(float hue, float chroma, float luma, float& r, float& g, float& b);

/// Grey bytes of count packed pixels (byte 0 the lowest): 255 for a pixel
/// with all 32 bits set, else (byte2 x 28 >> 8) + (byte1 x 151 >> 8) +
/// (byte0 x 77 >> 8), each product shifted on its own (so white with a zero
/// top byte gives 253). The top byte is ignored.
void packedToGrey(const uint32_t* pixels, uint8_t* grey, int32_t count);
