#pragma once

#include <cstdint>

class ColorAdjustCache;
class ColorAdjustParm;

/// Colour range replacement: the colours whose hue, saturation and value lie
/// in chosen source ranges move onto destination ranges (RangeReplace), or a
/// mask shows which pixels such a move selects and how strongly (RangeMask).
///
/// A range is four ascending points p0 <= p1 <= p2 <= p3: a value inside
/// [p0, p3] belongs to it, with a weight rising linearly from 0 at p0 to 1
/// at p1, 1 on the plateau p1..p2, and falling linearly back to 0 at p3.
/// Hue ranges are in degrees and may wrap past 360 (points below p0 are
/// taken 360 higher); value ranges are on the 0..255 scale; saturation 0..1.
/// Threads: as the colour adjustment kernels.

/// A range with its inverse widths (0 for an edge that is not above 0 wide)
/// and its widths.
struct ColorRange {
    float p[4];
    float inverse[3];
    float width[3];
    /// The points (times scale), wrapped when hue, with the derived widths.
    static ColorRange make(const float points[4], float scale, bool hue);
};

/// True when every enabled component lies in its source range (a hue also
/// tried 360 higher); false when none is enabled.
bool inColorRanges(bool hueOn, bool saturationOn, bool lightnessOn, float hue, float saturation,
                   float value, const ColorRange& hueRange, const ColorRange& saturationRange,
                   const ColorRange& valueRange);

/// Maps x from the source range onto the destination range edge by edge,
/// and gives its membership weight in the source range. Outside the source
/// range: x and weight 0.
float mapThroughRange(float x, const ColorRange& source, const ColorRange& destination,
                      float& weight);

/// The weight of a colour given as hue, saturation and lightness (when the
/// cached HSV values are not used): the hue's range weight (also tried 360
/// higher); the saturation's, full below 1/255 on its rising edge; the
/// lightness's, full below 1 on its rising edge or at most 1 on its falling
/// edge, and 0 outside its range. Colours of saturation below 0.2 lean
/// toward full hue weight: ((1 - f^2) hue + f^2) with f = (0.2 - s) / 0.2.
/// Components that are not enabled leave the weight alone.
float rangeWeight(bool hueOn, bool saturationOn, bool lightnessOn, float hue, float saturation,
                  float lightness, const ColorRange& hueRange, const ColorRange& saturationRange,
                  const ColorRange& lightnessRange);

/// The RangeReplace (mask false) and RangeMask (mask true) kernel. With no
/// component enabled it answers false for RangeReplace and true for
/// RangeMask, writing nothing (the result keeps its transparent fill).
bool replaceColorRange(uint32_t* result, const uint32_t* pixels, int32_t width, int32_t height,
                       const ColorAdjustParm& parm, ColorAdjustCache** cache, bool mask);
