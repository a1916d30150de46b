#pragma once

namespace Pixel {

/// The ceiling of a single-precision value, through the C library's ceil.
/// Box, quad and stepping helpers round their upper edges with it.
float ceilFloat(float v);

} // namespace Pixel
