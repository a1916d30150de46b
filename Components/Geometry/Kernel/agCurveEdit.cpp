#include "Components/Geometry/Kernel/agCurveEdit.h"

AG_CURVE* ag_curve_split(AG_CURVE*, double) {
    return nullptr;
}
