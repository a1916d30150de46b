/*
 * Inserts a knot with AG_TOL_T as matching tolerance and clamps results below zero to 0.
 */
#include "Components/Geometry/Kernel/agKnotInsertTol.h"

#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLibrary.h"

int ag_spline_insert_knot_tol(double t, int k, AG_SPLINE* bs) {
    if (bs == nullptr)
        return 0;
    const int r = ag_spline_insert_knot(t, k, bs, AG_TOL_T);
    return r > 0 ? r : 0;
}
