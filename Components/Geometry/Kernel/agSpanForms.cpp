#include "Components/Geometry/Kernel/agSpanForms.h"

int ag_span_point_on_spline(AG_SPLINE*, const double*, double*) {
    return -1;
}
