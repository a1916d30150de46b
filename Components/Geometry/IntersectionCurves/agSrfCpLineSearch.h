#pragma once

#include "Components/Geometry/IntersectionCurves/agSrfCpDescent.h"

/// Line search of the surface closest-point descent: minimises
/// f(t) = |S(u + t du, v + t dv) - P|^2 along a unit direction inside the
/// parameter rectangle. A bracket is found by walking with a step that
/// grows by addition and shrinks by halving (at most 5 halvings), then
/// narrowed by the stationary point of the cubic Hermite interpolant of f
/// with bisection safeguards (at most 1000 iterations). Slopes are
/// (fu, fv) . (du, dv) from the records. The base point stays fixed during
/// a search; the point moves only at the successful exits.
/// Threads: one thread at a time per surface.

/// The bracket and its two records: `lo` is the caller's current record
/// (at t_lo), `hi` the record at t_hi.
struct AG_SRF_CP_BRACKET {
    double t_lo;
    double t_hi;
    double s_lo; ///< slope at t_lo
    double s_hi; ///< slope at t_hi
    AG_SRF_DIST_EVAL* lo;
    AG_SRF_DIST_EVAL* hi;
};

/// Bracket, then cubic search from (u, v) with the initial step c: 3 hit
/// (f below eps), 2 minimum on the rectangle's side, 1 minimum, -1
/// failure. On a positive result (u, v) moved to t_lo and rec describes it.
int ag_srf_cp_line_search(double* u, double* v, double* dir, const double* P, AG_SURFACE* srf,
                          const double* rect, double c, AG_SRF_DIST_EVAL* rec);
/// 3, 2, 1 (done at t_lo), 0 a bracket, -1 no progress, -2 evaluation
/// failure. The direction is snapped to an axis in place.
int ag_srf_cp_bracket(double u, double v, double* dir, const double* P, AG_SURFACE* srf,
                      const double* rect, double c, AG_SRF_CP_BRACKET* br);
/// One evaluation inside the bracket at c (or at (1 - c) t_hi + c t_lo
/// with the flag): 3 hit, 1 stationary or narrow, 0 bracket updated, -1 a
/// negative slope without decrease (now the upper end), -2 evaluation
/// failure. *moved is set to 1 when the upper end was replaced.
int ag_srf_cp_trial(double u, double v, const double* dir, const double* P, AG_SURFACE* srf,
                    double c, int flag, AG_SRF_CP_BRACKET* br, int* moved);
/// Cubic narrowing of the bracket; moves (u, v) to the result: 3 or 1
/// done, -1 failure or 1000 iterations, -2 evaluation failure.
int ag_srf_cp_cubic_search(const double* dir, double* u, double* v, const double* P,
                           AG_SURFACE* srf, AG_SRF_CP_BRACKET* br);
/// Bracket for a Newton trial that did not decrease f (t_hi the step
/// length): 0 a bracket, 1 or 3 done at t_lo, -1 failure.
int ag_srf_cp_bracket_from_step(double u, double v, const double* P, AG_SURFACE* srf,
                                AG_SRF_CP_BRACKET* br, const double* dir);
