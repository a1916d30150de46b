#include "Components/Geometry/Kernel/agProject.h"

int ag_spline_closest_param(AG_SPLINE*, const double*, double*) {
    return -1;
}
