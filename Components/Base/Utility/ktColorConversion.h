#pragma once

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktLinearVector.h"

/// Conversions between RGB and the hue-based models HSV (hue, saturation,
/// value) and HSL (hue, saturation, lightness). Hue is in degrees, 0 up to
/// 360; every other component is a fraction 0..1. All arithmetic is single
/// precision, and each comparison that decides a case allows 1e-6.
///
/// A grey has no hue of its own: each converter to a hue model remembers,
/// process-wide, the hue of the last colour it converted that was not grey,
/// and gives it to greys (0 before the first). The HSV and HSL converters
/// remember separately, so a colour editor moving through greys keeps its
/// hue.
/// Threads: UI thread only; the remembered hues are plain globals.

/// (hue, saturation, value) of the colour; alpha is ignored.
ktLinear::Point3f colorToHSV(const ktColor& color);
/// The colour of (hue, saturation, value), alpha 1, clamped. A hue of 360
/// counts as 0; any other hue outside [0, 360) gives black.
ktColor colorFromHSV(const ktLinear::Point3f& hsv);
/// (hue, saturation, lightness) of an RGB triple.
ktLinear::Point3f colorToHSL(const ktLinear::Point3f& rgb);
/// The RGB triple of (hue, saturation, lightness); a hue of -1 marks a colour
/// without hue and gives grey.
ktLinear::Point3f hslToRgbTriple(const ktLinear::Point3f& hsl);
/// One channel of `hslToRgbTriple`: x is the channel's hue as a fraction of
/// a turn.
float hslHueToChannel(float m1, float m2, float x);

/// Forgets both remembered hues (back to 0, as at start-up). For tests, which
/// must not depend on the order they run in.
void resetColorConversionHues();
