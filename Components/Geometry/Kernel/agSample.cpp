#include "Components/Geometry/Kernel/agSample.h"

int ag_spline_sampled_box(AG_SPLINE*, int, AG_BOX*) {
    return 1;
}
