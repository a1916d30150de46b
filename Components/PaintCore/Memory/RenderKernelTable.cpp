#include "Components/PaintCore/Memory/RenderKernelsPrivate.h"

#include "Components/PaintCore/Pixel/PixelDispatch.h"

const RenderKernelTable& renderKernelsScalar() {
    static const RenderKernelTable table = {
        RenderKernelsScalar::bicubicRow4,
        RenderKernelsScalar::boxFilter,
        RenderKernelsScalar::convolveFixedRow4,
    };
    return table;
}

// One switch for the whole paint core: the pixel library's. SSE2 is the
// x86-64 baseline, so every setting but the scalar reference runs it.
const RenderKernelTable& renderKernels() {
    return Pixel::activeIsa() == Pixel::Isa::Scalar ? renderKernelsScalar() : renderKernelsSse2();
}
