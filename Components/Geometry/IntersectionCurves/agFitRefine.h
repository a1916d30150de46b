#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// B-splines that follow sampled data within a distance tolerance with
/// knots no finer than the data need: the control points are fitted by
/// least squares with the knots held, every span is tested against the
/// data that fall in it, each failing span gets a knot in its middle, and
/// the fit is made again until a pass inserts nothing or a span limit is
/// reached.
///
/// Data are arrays of point pointers with a parallel non-decreasing array
/// of parameters; optional derivative data (tangents the curve should
/// have) and normal data (vectors its tangent should be perpendicular to)
/// run parallel, any entry may be null. Hard constraints are met exactly.
/// Span tests look at a window of one-span copies of the previous, current
/// and next span (prev and next may be null). Splines handed in stay with
/// the caller; new ones belong to the caller. Work copies and arrays are
/// freed on every path.
/// Threads: one thread at a time.

/// Point block: n x dim doubles in one block plus n pointers into it.
void ag_pt_array_alloc(int dim, int n, double** block, double*** pointers);
void ag_pt_array_free(int dim, int n, double*** pointers, double** block);

/// 1 when every datum whose parameter lies in the current copy's interval
/// is within tol of the current copy, or of a neighbour copy near that
/// end, found by the converging closest-point search; 0 otherwise.
int ag_span_pts_ok(AG_SPLINE* prev, AG_SPLINE* cur, AG_SPLINE* next, const double* params,
                   double* const* pts, double tol, int npts);
/// As ag_span_pts_ok on power-form copies, also asking a tangent of length
/// at least machine epsilon and, where a normal is given, |T . N| below
/// dot_tol.
int ag_span_pts_normals_ok(int npts, AG_SPLINE* prev, AG_SPLINE* cur, AG_SPLINE* next,
                           const double* params, double* const* pts, double* const* normals,
                           double tol, double dot_tol);
/// As ag_span_pts_normals_ok, skipping data without a point, and where a
/// derivative datum is given, the angle between it and the unit tangent
/// (either sense) below angle_tol radians.
int ag_span_fit_data_ok(int ndata, AG_SPLINE* prev, AG_SPLINE* cur, AG_SPLINE* next,
                        const double* params, double* const* pts, double* const* derivs,
                        double* const* normals, double tol, double angle_tol, double dot_tol);

/// New open non-rational spline of the dimension and degree through npts
/// points at their chord lengths: first and last point exact, start_tan
/// and end_tan (may be null) as end directions, smoothing 0.1 x smooth on
/// the first derivative, nspans first spans placed by breaks (nspans + 1
/// increasing values, only their ratios count) or uniformly. Status: 0; 1
/// bad arguments (dim or degree below 1, fewer than two points, a null or
/// non-finite point, all points at one place, nspans below 1: null); 2 the
/// spline could not be made (null); 3 the breaks are not increasing (the
/// unfitted spline on uniform knots); 4 the fit failed (null); 6 a knot
/// could not be inserted or more than 2 x npts spans were needed (the
/// spline as refined so far).
/// A tolerance below the point tolerance (ag_tol_point) is not one the fit
/// can meet on rounded data: the fit then works to 1000 x ag_tol_point
/// instead and still answers 0. *tol_used (may be null) receives the
/// tolerance the fit worked to, whenever the arguments were accepted.
AG_SPLINE* ag_fit_spline_pts(int dim, int degree, int npts, double* const* pts,
                             const double* start_tan, const double* end_tan, double tol,
                             double smooth, int nspans, const double* breaks, int* status,
                             double* tol_used = nullptr);
AG_SPLINE* ag_fit_cubic_pts(int dim, int npts, double* const* pts, const double* start_tan,
                            const double* end_tan, double tol, double smooth, int nspans,
                            const double* breaks, int* status, double* tol_used = nullptr);
/// 3-D cubic through npts points with normals approximated and the ncon
/// designated points (in the order they occur in pts, each within the
/// point tolerance of one of them) met exactly, their tangents held
/// perpendicular to con_normals. Status: 0; 1 bad arguments (null); 2 the
/// designated points were not all found in order (null); 3 no spline
/// (null); 4 the breaks are not increasing (the unfitted spline); 5 the
/// fit failed (null); 7 more than 2 x npts spans (the spline so far).
AG_SPLINE* ag_fit_cubic_pts_normals(int npts, double* const* pts, double* const* normals, int ncon,
                                    double* const* con_pts, double* const* con_normals, double tol,
                                    double dot_tol, double smooth, int nspans, const double* breaks,
                                    int* status);

/// Refits the caller's spline to the data and hard constraints and refines
/// its knots in place. Status: 0; 1 no spline, no point array, or fewer
/// than two data and fewer than two constraints, or an unusable tolerance;
/// 2 the fit failed; 4 more spans than the limit (100, or 2 x ndata from
/// 50 data on, or the spline's own count when that is larger).
int ag_spline_fit_refine(AG_SPLINE* bs, int ndata, double* const* pts, double* const* derivs,
                         double* const* normals, const double* params, int ncon,
                         double* const* con_pts, double* const* con_derivs,
                         double* const* con_normals, const double* con_params, double tol,
                         double angle_tol, double dot_tol, double smooth);
/// As ag_spline_fit_refine with at most max_passes passes; after the last
/// one the spline is accepted without a further fit. max_passes <= 0 fits
/// nothing and returns 0.
int ag_spline_fit_refine_n(AG_SPLINE* bs, int max_passes, int ndata, double* const* pts,
                           double* const* derivs, double* const* normals, const double* params,
                           int ncon, double* const* con_pts, double* const* con_derivs,
                           double* const* con_normals, const double* con_params, double tol,
                           double angle_tol, double dot_tol, double smooth);

/// Number of samples ag_crv_approx_spline takes of a spline: 10 per span
/// of non-zero length, at least 100 and at most 500.
int ag_crv_approx_spline_samples(const AG_SPLINE* bs);
/// A new non-rational spline of the degree within tol of the 3-D spline bs,
/// on its domain. A null input gives null and leaves status alone; a failed
/// fit gives null with status -1; otherwise status 0.
AG_SPLINE* ag_crv_approx_spline(AG_SPLINE* bs, int degree, double tol, int* status);
