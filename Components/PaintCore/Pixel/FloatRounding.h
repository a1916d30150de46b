#pragma once

namespace Pixel {

/// The ceiling of a single-precision value, through the C library's ceil.
/// Box, quad and stepping helpers round their upper edges with it.
float ceilFloat(float v);

/// Rounds half away from zero as v > 0 ? trunc(v + 0.5) : -trunc(0.5 - v),
/// the sum taken in single precision; NaN gives 0 and values beyond the int
/// range the nearest int.
int roundHalfAway(float v);

/// Truncation toward zero; NaN gives 0 and values beyond the int range the
/// nearest int.
int truncateToInt(double v);

} // namespace Pixel
