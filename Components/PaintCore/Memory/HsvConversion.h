#pragma once

/// Conversions between RGB and hue, saturation, value (and hue, saturation,
/// lightness) as the paint core's colour adjustments and brushes use them. Components are floats on
/// any common scale (0..1 or 0..255): value takes the scale of the channels and saturation is a
/// fraction 0..1; hue is in degrees, 0 up to 360.
///
/// A grey has no hue of its own: rgbToHsv gives it the hue of the last
/// coloured conversion, so that a grey converted back and forth keeps the hue
/// the user last had (0 before the first).
/// Threads: any; the remembered hue is kept per thread, so conversions on
/// two threads cannot disturb each other.

/// (h, s, v) of (r, g, b): v is the largest channel, s = (largest -
/// smallest) / largest (0 when the largest is not above 0), h by the
/// hexcone rule. No failure.
void rgbToHsv(float r, float g, float b, float& h, float& s, float& v);

/// (r, g, b) of (h, s, v). s = 0 gives (v, v, v). Otherwise a hue of exactly
/// 360 is first set to 0 and a saturation above 1 to 1, in the caller's
/// values; any other hue outside [0, 360) is read wrapped onto the circle
/// (a hue that is not a number as 0), so every colour gets an answer.
///
/// These two are the paint core's exact routines (single precision, exact
/// comparisons), which brushes and colour adjustments must reproduce bit for
/// bit. The framework's colorToHSV (ktColorConversion.h) answers the same
/// question for the colour editors with tolerant comparisons and its own
/// remembered hue; the two are kept apart on purpose.
void hsvToRgb(float& h, float& s, float& v, float& r, float& g, float& b);

/// The hue in degrees brought into [0, 360); a hue that is not a finite
/// number gives 0.
float wrapHueDegrees(float hue);

/// The hue that a grey gets now on this thread.
float lastHsvHue();
/// Sets it; tests start from a known value with it.
void setLastHsvHue(float hue);

/// (h, s, l) of (r, g, b), all channels 0..255: l = (largest + smallest) / 2
/// on the 0..255 scale, s = spread / (largest + smallest), or spread / (2 -
/// largest - smallest) above half lightness (channels as fractions), h in
/// degrees 0..360. A grey (s = 0) takes the hue of the last coloured
/// conversion on this thread, as rgbToHsv does (the two remember apart).
void rgbToHsl(float r, float g, float b, float& h, float& s, float& l);

/// (r, g, b) on 0..255 of (h degrees, s 0..1, l 0..255). s = 0 gives
/// (l, l, l); hue 360 is hue 0.
void hslToRgb(float h, float s, float l, float& r, float& g, float& b);

/// The hue that a grey gets from rgbToHsl now on this thread.
float lastHslHue();
void setLastHslHue(float hue);
