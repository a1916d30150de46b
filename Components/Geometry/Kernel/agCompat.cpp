#include "Components/Geometry/Kernel/agCompat.h"

AG_SPLINE* ag_curve_to_spline(AG_CURVE*) {
    return nullptr;
}
