#include "Components/PaintCore/Pixel/PixelArithmetic.h"

namespace Pixel {

PixelDitherState pixelDither;

void resetPixelDitherState() {
    pixelDither = PixelDitherState{};
}

} // namespace Pixel
