#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Services around the fitting system that measure and improve a surface
/// fit: a checked projection, the deviation of one surface from another,
/// distances of data points from a surface, knot insertion where the
/// fitting error concentrates, single derivatives named by a derivative
/// request, degree raising and the iso-curve count used when drawing.
/// Threads: one thread at a time; evaluation moves the surface's current
/// node. The iso-curve count is process-wide.

/// Status 0 and the foot point S (when out is given) when P projects onto
/// the surface inside its domain and lies on the normal line through S
/// within the point tolerance; else status 1. 3-D surfaces.
void ag_fit_project_check(double* out, AG_SURFACE* srf, double* uv, const double* P, int* status);
/// The distance from A(u, v) to its projection on B and |nA - nB| of the
/// unit normals there; status 1 when the projection check fails.
void ag_srf_deviation(AG_SURFACE* A, const double* uv, AG_SURFACE* B, double* dist,
                      double* normalDev, int* status);
/// Distances of count points (dim doubles each, consecutive) from the
/// surface, starting at the (u, v) guesses (2 doubles each) and improved by
/// at most k Newton steps; status 1 when a step failed.
void ag_srf_points_distance(AG_SURFACE* srf, const double* points, const double* uv, int count,
                            int k, double* dists, int* status);
/// Inserts knots where the errors of points at (u, v) concentrate: up to
/// uBudget knots in u and vBudget in v (a negative budget -p is p percent
/// of the distinct knots). Returns the number inserted (also in total).
int ag_srf_refine_by_error(AG_SURFACE* srf, const double* errors, const double* uv, int count,
                           int uBudget, int vBudget, int* total);
/// Row pointers into one block of rows x per doubles; ag_rows_free frees
/// both and clears the pointer.
double** ag_rows_alloc(int rows, int per);
void ag_rows_free(double*** rows, int count, int per);
/// Pairs (parameter on A, parameter on B) of count equally spaced points of
/// A's domain (both ends included) and their filtered closest points on B;
/// rows (found x 2, from ag_rows_alloc, null when nothing was found) keep
/// the samples whose projection succeeded, in order. 0, or 1 for unusable
/// input or a failed allocation (nothing returned).
int ag_curve_match_params(AG_SPLINE* A, AG_SPLINE* B, int count, double*** rows, int* found);
/// The single derivative named by a derivative request (one entry per
/// direction, negative from the left) of a curve or surface at the
/// parameter, into out; -1 for other objects or a total order above 14.
int ag_eval_request(const double* param, void* ob, const int* deriv, double* out);
/// Raises a one-span surface to at least degrees mu and mv; -1 when a
/// step is refused.
int ag_srf_raise_degree(AG_SURFACE* srf, int mu, int mv);
void ag_set_iso_count(int k);
int ag_get_iso_count();
/// Draws a surface (or a face's surface) as its iso-parameter curves: at
/// every knot and at the iso count's evenly spaced values inside every
/// span, both directions, the domain's boundary curves left out. 0, or -1
/// when the surface cannot be read or a curve could not be drawn.
int ag_srf_draw_isos(void* ob);
