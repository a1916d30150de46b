#pragma once

#include "Components/PaintCore/Pixel/PixelKernelTable.h"

namespace Pixel {

// The variant tables, one per instruction-set file. Only the table chooser
// names them. Each file keeps its own call counter (see callCount).
extern const PixelKernelTable pixelKernelsScalar;
extern const PixelKernelTable pixelKernelsSse2;
extern const PixelKernelTable pixelKernelsSse41;
extern const PixelKernelTable pixelKernelsAvx2;

// The start-up choice for a value of the environment switch (null or empty:
// none): the named variant when this processor runs it, else the best one;
// a bad value is reported on standard error. Exposed for tests.
const PixelKernelTable* choosePixelKernels(const char* switchValue);

} // namespace Pixel
