#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Exact elementary curves as B-splines and one-spline curves: straight
/// segments, polylines, circular arcs and full circles (rational quadratic
/// pieces of at most a quarter turn, or one rational quartic of twelve
/// pieces), with the small circle constructions they rest on (arc apex and
/// middle weight, circle through three points, two-chord knot steps), the
/// node-filling helpers and the periodic wrap of a parameter.
///
/// Points are arrays of dim doubles (dim 2 or 3 unless stated); normals are
/// always three doubles. Arcs given by end points and a normal run clockwise
/// seen from the normal's tip; three-point arcs pass from P through Q to R;
/// arcs by angles turn counter-clockwise about their axis. Statuses: 0 done,
/// 1 bad dimension (or radius), 2 degenerate points or vectors, 3 a piece's
/// middle control point fell on the centre (the spline is still returned,
/// that weight 1), 4 per function. Results are new unlinked splines or new
/// curves owned by the caller. No state; one thread at a time.

// Circle constructions.
/// Midpoint of the closest points of the lines P + s U and Q + t V (unit
/// directions) into out: 1 when they are not parallel and meet within the
/// point tolerance, else 0.
int ag_lines_closest_mid(const double* P, const double* U, const double* Q, const double* V,
                         double* out, int n);
/// Apex (meeting point of the end tangents, 3-D) and middle weight of the
/// circular arc from P to Q about R. Degenerate ends leave both untouched;
/// an apex on the centre reports (1141, 1, 904, 1), weight 1, status 1.
void ag_circle_arc_apex(const double* P, const double* Q, const double* R, double* apex,
                        double* weight, int* status);
/// The same construction under the name the curve builders use.
void ag_arc_middle_cp(const double* E0, const double* E1, const double* C, double* M, double* w,
                      int* flag);
/// Circle through three points: 0, 1 or 2 a bisector without direction
/// (centre P, radius 0), 3 collinear points, 4 bisectors not meeting within
/// the point tolerance (centre and radius still written).
int ag_circle_3pts(const double* P, const double* Q, const double* R, int dim, double* C, double* r,
                   double* N);
int ag_circle_3pt(const double* P, const double* Q, const double* R, int dim, double* C, double* r,
                  double* N);
/// Length of the two chords through the middle of the piece E0, M, E1.
double ag_arc_knot_step(const double* E0, const double* M, const double* E1, double w, int dim);

// Filling node lists.
int ag_spline_cp_start(AG_SPLINE* bs, double t, const double* P, double w);
void ag_spline_cp_append(AG_SPLINE* bs, const double* t, const double* P, double w);
/// bs when every node of its list holds its knot record, else null with bs
/// freed: a start or append whose knot record could not be made leaves its
/// node without one, and the first evaluation of such a spline crashes.
AG_SPLINE* ag_spline_filled_or_free(AG_SPLINE* bs);
void ag_spline_cp_copy_list(AG_SPLINE* bs, int count, AG_PNODE* first);

/// Brings *p into [a, b] by whole periods b - a (nothing for an empty range
/// or a non-finite value).
void ag_wrap_periods(double* p, double a, double b);

// Segments and polylines.
AG_SPLINE* ag_spline_line(const double* P, const double* Q, int dim);
AG_SPLINE* ag_spline_line_on(double t0, double t1, const double* P, const double* Q, int dim);
AG_SPLINE* ag_spline_polyline(AG_CP_LIST* list);
AG_CURVE* ag_curve_line(const double* P, const double* Q, int dim);
AG_CURVE* ag_curve_line_on(double t0, double t1, const double* P, const double* Q, int dim);
AG_CURVE* ag_curve_polyline(AG_CP_LIST* list);

// Arcs and circles.
AG_SPLINE* ag_spline_arc_normal(const double* P0, const double* P1, const double* C,
                                const double* N, double r, int dim, int* status);
AG_SPLINE* ag_spline_arc_3pt(const double* P, const double* Q, const double* R, int dim,
                             int* status);
AG_SPLINE* ag_spline_arc_angles(const double* C, const double* A, double r, const double* D,
                                double s, double e, int dim);
AG_SPLINE* ag_spline_arc_angles_2d(const double* C, double r, const double* D, double s, double e);
AG_SPLINE* ag_spline_arc_angles_3d(const double* C, const double* A, double r, const double* D,
                                   double s, double e);
AG_CURVE* ag_curve_arc_angles(const double* C, const double* A, double r, const double* D, double s,
                              double e, int dim);
AG_SPLINE* ag_spline_circle_3pt(const double* P, const double* Q, const double* R, int dim,
                                int* status);
/// Full circle about C; in 3-D the caller's normal N is normalised in place.
AG_SPLINE* ag_spline_circle(const double* C, double r, double* N, int dim, int* status);
AG_SPLINE* ag_spline_circle_3pt_quartic(const double* P, const double* Q, const double* R, int dim,
                                        int* status);
AG_CURVE* ag_curve_arc_3pt(const double* P, const double* Q, const double* R, int dim, int* status);
/// type 1 closes with the chord R to P, type 2 with R to the centre to P.
AG_CURVE* ag_curve_arc_3pt_closed(const double* P, const double* Q, const double* R, int type,
                                  int dim, int* status);
int ag_arc_midpoint_2d(const double* A, const double* B, double* P);
