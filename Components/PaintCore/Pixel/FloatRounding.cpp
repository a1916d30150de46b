#include "Components/PaintCore/Pixel/FloatRounding.h"

#include <cmath>

namespace Pixel {

float ceilFloat(float v) {
    return static_cast<float>(std::ceil(static_cast<double>(v)));
}

} // namespace Pixel
