#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <functional>

/// Surfaces built from curves and points: the tensor product of two
/// B-splines whose control points are combined pairwise by a callback, the
/// translational surface of two curves, the ruled surface through a list of
/// compatible curves, and one-patch planar and bilinear surfaces from
/// corner points. Results are new 3-D surfaces owned by the caller; the
/// inputs are never changed and nothing is left behind on a null.
/// Threads: one thread at a time.

/// Fills the new control point (three coordinates) from control point
/// a of the first spline and b of the second (their Pw arrays).
using AG_CRV_PAIR_CB = int (*)(void* data, const double* a, const double* b, double* out);

/// u from A (degree, spans, knots, form), v from B; control point (i, j)
/// from the callback on A's i-th and B's j-th control point; weight A's,
/// B's or their product. Null when A or B is null (no callback made).
AG_SURFACE* ag_srf_from_crv_pair(AG_SPLINE* A, AG_SPLINE* B, AG_CRV_PAIR_CB cb, void* data);

/// Writes P + Q - origin (three coordinates); data is the origin.
int ag_srf_translational_cb(void* data, const double* P, const double* Q, double* out);
/// A swept along B: control point (i, j) = A_i + B_j - B_0. Curves of one
/// B-spline each, 3-D; null otherwise.
AG_SURFACE* ag_srf_translational(AG_CURVE* A, AG_CURVE* B);
AG_SURFACE* ag_srf_translational_or_null(AG_CURVE* A, AG_CURVE* B);
/// Degree-1 surface through a compatible 3-D B-splines linked by next
/// (the kernel's loft through sections), rational in v as well when the
/// weights change from one curve to the next. Null for fewer than two or
/// incompatible curves.
AG_SURFACE* ag_srf_ruled_from_curves(int a, AG_SPLINE* first);

/// Parallelogram P, Q, Q + R - P, R; u and v are arc lengths along PQ and
/// PR. Type plane. Null for a missing or non-finite point, a side of
/// zero length, or R within the point tolerance of the line PQ.
AG_SURFACE* ag_srf_plane_3pt(const double* P, const double* Q, const double* R);
/// Bilinear patch with corners P (0, 0), Q (du, 0), R (du, dv), S (0, dv).
/// Coplanar corners must make a convex quad (else null) and give type 21;
/// others type 0. Null for non-finite input or du, dv not above 0.
AG_SURFACE* ag_srf_bilinear_4pt(const double* P, const double* Q, const double* R, const double* S,
                                double du, double dv);
/// The bilinear patch with du, dv the longer of opposite sides, its
/// collapsed sides flagged as poles.
AG_SURFACE* ag_srf_quad_4pt(const double* P, const double* Q, const double* R, const double* S);
/// O + u A + v B over rect = {u0, v0, u1, v1}; null when |A| or |B| is
/// below the square root of epsilon or the rectangle is empty.
AG_SURFACE* ag_srf_plane_rect(const double* O, const double* A, const double* B,
                              const double* rect);
/// A square in the plane through P normal to N, centred on the box's
/// centre's projection, of side 1.5 x the L1 distance between the box's
/// corners (min, max: three doubles each).
AG_SURFACE* ag_srf_plane_cover_box(const double* P, const double* N, const double* boxMin,
                                   const double* boxMax);
/// Bilinear Bezier patch on [0, 1]^2 with P00 at (0, 0), P10 at (1, 0),
/// P01 at (0, 1), P11 at (1, 1); poles and forms set.
AG_SURFACE* ag_srf_bilinear_bezier(const double* P00, const double* P01, const double* P10,
                                   const double* P11);

/// Cubic skinning surface through a compatible 3-D B-splines linked by
/// next: for every control-point index j a cubic cross curve interpolates
/// the curves' j-th control points, on its own knots (the chord lengths of
/// its data, or 0, 1, ... with the uniform flag); the cross curves are then
/// refitted onto one knot vector, each within x of itself
/// (agSplineCompatSet.h). Where every column has the same knots up to
/// scale the refit changes nothing and each input curve is an iso curve.
/// Otherwise the columns hold a section at different parameters, and the
/// method cannot pass through the sections: each lies near an iso curve
/// only as far as the columns' parameters of it agree. The result is
/// checked against the sections (bounded on their control points), and
/// status 3 answers a surface returned that may miss a section by more
/// than x (by more than the point tolerance when x <= 0); the refined
/// variant (agSrfSkinRefined.h) passes through them.
/// Optional start and end lists give the second (second-to-last) control
/// point of every cross curve. End codes: 2 periodic cross curves (start
/// code; the last curve repeats the first), 3 zero end derivative, 0 the
/// three-point tangent, others the four-point tangent (three-point with
/// fewer than four curves). Rational input keeps the first curve's weights
/// along every column. Status 0; 1 an interpolation failed or the input is
/// unusable (null); 2 the cross curves could not be made compatible
/// (null); 3 the surface, which may miss a section by more than x.
AG_SURFACE* ag_srf_skin_curves(int a, AG_SPLINE* first, double x, AG_CP_LIST* startList,
                               AG_CP_LIST* endList, int startCode, int endCode, int uniform,
                               int* status);
/// The end legs of a non-rational cubic cross curve F (3-D) through data
/// D[0 .. n - 1]: the first control point D[0], the second S0 when given,
/// else D[0] with code 3, else D[0] + |D0 D1| / 3 along the start tangent
/// (two points: the chord; code 0 or fewer than four points: three-point
/// estimate, falling back to the chord; otherwise the four-point estimate,
/// zero for data shorter than the parameter tolerance); the end likewise
/// backwards from D[n - 1] with S1 and the end code.
void ag_skin_end_tangents(AG_SPLINE* F, const double* const* D, int n, const double* S0,
                          const double* S1, int startCode, int endCode);
/// Solves cubic cross curve c (knots set) through the n data D: a periodic
/// curve takes the cyclic solve through D[0 .. n - 2]; an open one the C2
/// solve through the inner data after setEnds has placed its end legs.
/// Leaves c at its first span. 0, or the solver's error.
int ag_skin_cross_solve(AG_SPLINE* c, const double* const* D, int n, bool periodic,
                        const std::function<void(AG_SPLINE*)>& setEnds);
