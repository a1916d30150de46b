#pragma once

#include "Components/PaintCore/Pixel/PixelKernelTable.h"

namespace Pixel {

// The variant tables, one per instruction-set file. Only the variant switch
// (PixelDispatch.cpp) names them. Each file keeps its own call counter (see
// callCount).
extern const PixelKernelTable pixelKernelsScalar;
extern const PixelKernelTable pixelKernelsSse2;
extern const PixelKernelTable pixelKernelsSse41;
extern const PixelKernelTable pixelKernelsAvx2;

// The blend kernels of the start-up choice for a value of the environment
// switch (see chooseIsa). Exposed for tests.
const PixelKernelTable* choosePixelKernels(const char* switchValue);

} // namespace Pixel
