#include "Components/PaintCore/Pixel/PaintBatchDepth.h"

namespace Pixel {

namespace {
int gDepth = 0;
} // namespace

int getPaintBatchDepth() {
    return gDepth;
}

void raisePaintBatchDepth() {
    ++gDepth;
}

void lowerPaintBatchDepth() {
    --gDepth;
}

void settlePaintBatchDepth() {
    if (gDepth < 0)
        gDepth = 0;
}

} // namespace Pixel
