#include "Components/PaintCore/Pixel/PixelArithmetic.h"

PixelDitherState pixelDither;

void resetPixelDitherState() {
    pixelDither = PixelDitherState{};
}
