#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Where the surface image of a parameter-space curve crosses a plane:
/// used to check a parameter-space span against a point of the 3-D curve
/// it must follow (the plane through that point normal to the curve).
/// Threads: one thread per surface and spline (evaluation moves their
/// current spans).

/// On the span at pc->node of the 2-D spline pc, the parameter t where
/// (S(pc(t)) - Q) . N = 0 within tol: Newton steps from *t (clamped to the
/// span), and after 5 steps without success a bracketed search over the
/// span; at most 16 steps in all. 1 with *t and the surface point P, 0
/// when no crossing is found, -1 for unusable input.
int ag_pcurve_plane_cross(AG_SURFACE* srf, AG_SPLINE* pc, double* t, const double* Q,
                          const double* N, double* P, double tol);
