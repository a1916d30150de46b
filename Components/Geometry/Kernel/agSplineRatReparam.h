#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Re-parametrises a rational one-span B-spline (a rational Bezier) on its
/// domain [c, d] by the linear-fractional map that keeps c and d and sends
/// parameter a to b: the point that was at a is at b afterwards, the point
/// set is unchanged. The weights of control point i are scaled by rho^i
/// with rho = (a - c)(d - b) / ((d - a)(b - c)) (coordinates too for a
/// homogeneous spline). 0 on success; 1 when the spline is not a rational
/// one-span spline or a and b do not lie strictly inside its domain.
/// Threads: one thread at a time.
int ag_spline_rat_reparam(AG_SPLINE* bs, double a, double b);
