#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// One B-spline fitted to each of several ordered point lists so that all
/// results share one degree and knot vector. The caller hands in outputs
/// that are already compatible (copies of one template, say); their
/// control points are refitted with knot refinement (agFitRefine.h), knots
/// added by one fit are merged into all others, and at the end every
/// output runs over [0, mean chord length of the lists].
///
/// List k has npts[k] points pts[k][i] of the outputs' dimension. The
/// outputs stay with the caller whatever happens, in the state the last
/// fit left them. Status: 0 success; 1 bad arguments (count below 1, a
/// null array, a list of fewer than two points, a missing list or output,
/// a tolerance that is no number); 2 an output not compatible with q[0];
/// 3 a fit failed; 4 a refit failed or changed the span count.
/// Threads: one thread at a time.

/// End conditions per list: kinds[k] (may be null, as may kinds itself)
/// gives a kind for the start and the end, vecs[k] (required) a vector
/// for each. Kind 1: the vector is the first derivative there; kind 2:
/// the tangent there is held perpendicular to it; others: none. Periodic
/// outputs take the start conditions only.
int ag_ptlists_fit_compat_ends(int count, const int* npts, double* const* const* pts,
                               const int* const* kinds, double* const* const* vecs, double tol,
                               AG_SPLINE** q);
/// Per-point data (each array optional): tangents approximated and tested
/// by angle, normals the tangent is pulled perpendicular to, and fixed
/// marks of points met exactly (with their tangent and normal held
/// exactly). Tolerances below the point tolerance become 1000 x it (tol)
/// and 0.01745 (angle_tol, dot_tol).
int ag_ptlists_fit_compat(int count, const int* npts, double* const* const* pts,
                          double* const* const* tangents, double* const* const* normals,
                          const int* const* fixed, double tol, double angle_tol, double dot_tol,
                          AG_SPLINE** q);
