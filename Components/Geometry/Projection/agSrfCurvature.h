#pragma once

#include "Components/Geometry/Kernel/agFfx.h"

struct AG_SRF_EVAL_REQ;

/// Principal curvatures, principal and asymptotic directions of a surface
/// at one parameter point, from the first fundamental form (E, F, G) and
/// the second (L, M, N). Directions in the parameter plane are unit 2-D
/// vectors (du, dv); their space directions are du Su + dv Sv made unit.
/// Threads: any; no state beyond the caller's records and the surface's
/// remembered patch.

/// Evaluates the request's surface at the request's (u, v) (or, when
/// direct is given, that surface through its power-basis evaluator) into
/// point, Su, Sv and the unit normal of the request, and writes the two
/// normal curvatures k, the principal directions (pdir in space, puv in
/// the parameter plane) and the asymptotic directions (adir, auv). Any
/// output may be null. Returns 1 at an elliptic point (curvatures of the
/// same sign), -1 at a hyperbolic one, 0 otherwise; the status word ends
/// 0, or 1/2 when the principal/asymptotic solver failed, 3/4 when a
/// principal/asymptotic direction has no length in space, 5 when the
/// surface could not be evaluated there (null, non-finite parameter).
/// Outputs that were not reached are zero.
int ag_srf_curvature(AG_SRF_EVAL_REQ* req, AG_SURFACE* direct, double* k, double (*pdir)[3],
                     double (*puv)[2], double (*adir)[3], double (*auv)[2], int* status);

/// The roots of C du^2 + B du dv + A dv^2 = 0 with A = FN - GM,
/// B = EN - GL, C = EM - FL: the eigen-directions of the pair of forms.
/// Returns how many (0, 1, 2); *err is non-zero (and 0 returned) when a
/// direction could not be made unit.
int ag_principal_dirs_uv(double E, double F, double G, double L, double M, double N, double* d1,
                         double* d2, int* err);

/// The null directions of L du^2 + 2M du dv + N dv^2; a single direction
/// is written to both outputs. Returns how many (0, 1, 2).
int ag_asymptotic_dirs_uv(double L, double M, double N, double* d1, double* d2, int* err);
