#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Helpers between a surface's parameter plane and space: points of a
/// parameter curve mapped onto the surface with their derivatives (chain
/// rule), lists of parameter pairs turned into surface points and back
/// (closed directions unwrapped so that neighbours stay neighbours), unit
/// parameters, tests of a parameter against the knot lines, the curvature
/// analysis entry and the removal of knots that change nothing visible.
/// Threads: one thread per surface (evaluation moves its current patch).

/// S(C(t)) with C = pc (a 2-D one-parameter object) and its derivatives of
/// orders 1..k (k <= 2) into out[0..k] (3-D vectors, null entries
/// skipped). side: 1 from above, -1 from below, 0 none; with side 1 the
/// surface is evaluated on the patch the curve runs into, with -1 on the
/// patch it comes from, so both limits of a crease are reachable. -1 for k
/// outside 0..2 or a failed evaluation (nothing written); else 1 when
/// either evaluation reported a non-zero result, 0 otherwise.
int ag_pcurve_srf_eval(double t, void* pc, AG_SURFACE* srf, int k, int side, double** out);
/// The point S(C(t)) of a 2-D B-spline pc: 0, or 1 on any failure.
int ag_pcurve_srf_point(double t, AG_SPLINE* pc, AG_SURFACE* srf, double* P);
/// The point and dP = du Su + dv Sv: 0, or 1 on any failure.
int ag_pcurve_srf_point_deriv(double t, AG_SPLINE* pc, AG_SURFACE* srf, double* P, double* dP);

/// Every stored point (u, v, .) of the list becomes S(u, v).
void ag_srf_uv_list_to_points(AG_SURFACE* srf, AG_CP_LIST* list);
/// Every 3-D point becomes (u, v, 0), closed directions unwrapped along the
/// list; *failed counts points that could not be inverted (they stay as
/// they were); *status becomes 1 when any inversion reported a status.
void ag_srf_points_to_uv(AG_SURFACE* srf, AG_CP_LIST* list, int* failed, int* status);

/// (s, t) in [0, 1]^2 to (u, v) of the domain.
void ag_srf_uv_from_unit(const double* st, AG_SURFACE* srf, double* uv);
/// (u, v) to unit parameters (s, t) in st; a direction with no range gives 0.5 and the
/// result 1, else 0.
int ag_srf_uv_to_unit(double* st, AG_SURFACE* srf, const double* uv);

/// 1 when u lies on a u knot line of the patch holding (u, current v)
/// within the parameter tolerance; 0 otherwise, outside the domain or for
/// a null surface. ->node is left as it was.
int ag_srf_u_on_knot(double u, AG_SURFACE* srf);
int ag_srf_v_on_knot(double v, AG_SURFACE* srf);

/// The principal curvature analysis at uv (see ag_srf_curvature).
int ag_srf_curvature_analysis_at(AG_SURFACE* srf, const double* uv, double* k, double (*pdir)[3],
                                 double (*puv)[2], double (*adir)[3], double (*auv)[2],
                                 int* status);

/// Removes interior knots while the cheapest removal changes the surface
/// by less than 1e-4 of its box diagonal: 0 done, -1 for null or a failed
/// removal.
int ag_srf_remove_small_knots(AG_SURFACE* srf);
