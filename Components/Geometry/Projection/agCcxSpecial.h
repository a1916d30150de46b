#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_CCX_PAIR;

/// Closed-form intersections of straight lines, circular arcs and one-span
/// conics for the light curve/curve intersection: each routine appends the
/// nodes it finds to the pair's ring (parameter on crvA in `a`), every
/// candidate confirmed by a point-on-curve test first, and answers 0 when
/// it cannot settle its case (the caller then subdivides). Also the small
/// kernels they share: span against plane and sphere, line against sphere
/// and plane, the line where two planes meet, Bernstein to power
/// conversion.
///
/// Spans above degree 32 are declined (their power rows would not fit);
/// splines holding non-finite control data are declined. Flags are raised
/// when a point test raises its flag or a conic turns out not to be one.
/// swap 0 means the first spline belongs to crvA. Weights are read from
/// any rational spline, plain or homogeneous.
/// Threads: one thread at a time.

/// Highest span degree the power-basis rows take.
constexpr int AG_CCX_MAX_DEGREE = 32;

/// Plain control point k from node0 into P (three doubles, the third 0 in
/// 2-D); returns its weight (1 when not rational).
double ag_span_ctl_point(const AG_SPLINE* bs, int k, double* P);
/// The first and last knot of a spline's domain.
double ag_span_t0(const AG_SPLINE* bs);
double ag_span_t1(const AG_SPLINE* bs);
/// Power-basis rows of one span in [0, 1]: X[c] (degree + 1 values each,
/// three rows) the coordinate rows minus Z_c (Z may be null), times the
/// weight when rational, and W the weight row.
void ag_span_power_rows(const AG_SPLINE* S, const double* Z, double* const* X, double* W);

/// 1 handled, 0 not handled. Makes node0 the current span of both splines.
int ag_ccx_special(AG_SPLINE* A, AG_SPLINE* B, AG_CCX_PAIR* pair, int* flag);
int ag_x_line_line(AG_SPLINE* A, AG_SPLINE* B, AG_CCX_PAIR* pair);
void ag_x_line_line_parallel(AG_SPLINE* A, AG_SPLINE* B, AG_CCX_PAIR* pair);
int ag_x_line_circle(AG_SPLINE* L, AG_SPLINE* C, AG_CCX_PAIR* pair, int swap, int* flag);
int ag_x_line_conic(AG_SPLINE* L, AG_SPLINE* Q, AG_CCX_PAIR* pair, int swap, int* flag);
int ag_x_span_conic(AG_SPLINE* S, AG_SPLINE* Q, AG_CCX_PAIR* pair, int swap, int* flag);
int ag_x_circle_circle(AG_SPLINE* A, AG_SPLINE* B, AG_CCX_PAIR* pair, int* flag);

/// Fraction f along the straight span L to its parameter, in place; 1 when
/// inside the span's knot interval.
int ag_line_frac_param(AG_SPLINE* L, double* f);
/// Solution of a u + b v = e, c u + d v = f with determinant x.
void ag_cramer2(double x, double a, double b, double c, double d, double e, double f, double* u,
                double* v);
/// 1 when P0 and P2 coincide within the point tolerance (ends 1) or P1 lies
/// within it of the line P0P2 (ends 0).
int ag_quad_straight(const double* P0, const double* P1, const double* P2, int dim, int* ends);

/// Parameters of the one-span spline S where it is at distance r from Z
/// (roots holds 2 x degree + 2); -1 when S lies on the sphere, -2 for a
/// span it cannot take.
int ag_span_sphere_params(AG_SPLINE* S, const double* Z, double r, double* roots);
/// Parameters where S crosses the plane through Q with normal N (roots
/// holds degree + 2); -1 when S lies in the plane, -2 as above.
int ag_span_plane_params(AG_SPLINE* S, const double* Q, const double* N, double* roots);
int ag_line_sphere_pts(const double* Q, const double* D, const double* Z, double r, double* P1,
                       double* P2, int dim);
int ag_plane_plane_line(const double* Z1, const double* N1, const double* Z2, const double* N2,
                        double* Q, double* D);
/// 1 point found, 0 parallel, -1 the line lies in the plane.
int ag_line_plane_pt(const double* P0, const double* D, const double* Q, const double* N,
                     double* out, int dim);
/// 0 with s = (Q - P).N / (D.N); 1 when D.N is exactly 0.
int ag_line_plane_param(const double* P, const double* D, const double* Q, const double* N,
                        double* s, int dim);
/// Every control datum finite, every weight positive, dimension 2 or 3 and
/// degree 1..AG_CCX_MAX_DEGREE: a spline the closed forms can read.
bool ag_ccx_spline_usable(const AG_SPLINE* bs);
/// The curve type the closed forms treat the spline as: a one-segment
/// polynomial (or line-marked) spline is a line; a spline marked as a line
/// but holding several spans or a higher degree is a general curve (the
/// line routines take their ends from the first two control points).
int ag_ccx_spline_kind(const AG_SPLINE* bs);
/// The control data of a one-span spline from node0, rows of four doubles
/// (dim plain coordinates, then the weight when rational). Rows of degree
/// + 1; -1 above AG_CCX_MAX_DEGREE.
int ag_span_ctl_rows(AG_SPLINE* S, double* rows);
/// In place: Bernstein coefficients c_0..c_n to power-basis ones on [0, 1].
void ag_bezier_to_power(double* c, int n);
