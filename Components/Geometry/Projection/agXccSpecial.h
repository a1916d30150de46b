#pragma once

#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

/// Curve/curve intersection within a distance tolerance when one curve is a
/// straight segment or a circle: instead of subdividing, each case reduces
/// to closed formulas (two segments) or to the real roots of one polynomial
/// per span (a span against a line or a circle), samples the distance at
/// every candidate and records the places where the curves come within the
/// header's `eps` as data points, with `from`/`to` telling whether the
/// curves stay together before and after each point (0) or part (1), -1
/// where there is no sample on that side.
///
/// The routines read the current spline (`->bs`) of both curves of the
/// header. X and Y are B-splines; swap 0 means X belongs to crvA. Spans
/// above degree 32 and splines holding non-finite data are not handled (0).
/// A flag argument is set to 0 on entry and raised (1) on a dimension
/// mismatch, a tangent vanishing at a data point, or a failure of the
/// general method a non-circular "circle" span is handed to.
/// Nothing is allocated but data points, temporary span copies and the
/// fallback's temporary curves, all released before return.
/// Threads: one thread at a time.

/// 1 when the pair was handled here, 0 when neither curve is a line or a
/// circle (the caller then uses its general method).
int ag_xcc_special(AG_XCC_HEADER* xcc, int* flag);
void ag_xcc_line_line(AG_SPLINE* X, AG_SPLINE* Y, AG_XCC_HEADER* xcc, int swap, int* flag);
void ag_xcc_spans_line(AG_SPLINE* X, AG_SPLINE* Y, AG_XCC_HEADER* xcc, int swap, int* flag);
void ag_xcc_span_line(int swap, AG_SPLINE* S, AG_SPLINE* Y, AG_XCC_HEADER* xcc, int* flag);
void ag_xcc_circle_spans(AG_SPLINE* X, AG_SPLINE* C, AG_XCC_HEADER* xcc, int swap, int* flag);
void ag_xcc_spans_circle_span(AG_SPLINE* C, AG_SPLINE* X, AG_XCC_HEADER* xcc, int swap, int* flag);
void ag_xcc_span_circle(AG_SPLINE* S, AG_SPLINE* C, AG_XCC_HEADER* xcc, int swap, int* flag);

/// Candidate parameters of a one-span spline against the line through L0
/// along D (where it meets the line, where its distance is extreme);
/// -1 when the span lies on the line. out holds 4 x degree + 2 values.
int ag_span_line_candidates(AG_SPLINE* S, const double* L0, const double* D, double* out);
/// The same against a circle; out holds 8 x degree + 2 values.
int ag_span_circle_candidates(AG_SPLINE* S, const double* centre, const double* normal, double r,
                              double* out);
/// Parameters where the span is at distance x from P (touch) and where its
/// distance from P is extreme (feet); each count -1 when its polynomial is
/// numerically zero. Each array holds 2 x degree + 2 values.
void ag_span_point_roots(AG_SPLINE* S, const double* P, double x, double* touch, int* nTouch,
                         double* feet, int* nFeet);
/// Fills rec for P against the one-span spline; returns 1.
int ag_point_on_spline(const double* P, AG_SPLINE* bs, AG_POINT_ON_CURVE* rec);
/// Improves a candidate parameter (in place) towards the nearest point of
/// the circle, at most `iterations` Newton steps.
void ag_span_circle_refine(double* u, AG_SPLINE* S, const double* centre, double r,
                           const double* normal, double tol, int iterations);
/// 0 when the arc span and the segment are certainly farther than eps apart.
int ag_arc_line_may_meet(AG_SPLINE* arc, AG_SPLINE* seg, double eps);
/// Distance between the rectangle corner + [0, l1] e1 + [0, l2] e2 (unit
/// edges, normal their cross product) and the segment S0 + [0, len] dir.
double ag_rect_segment_dist(const double* corner, const double* normal, const double* e1,
                            const double* e2, double l1, double l2, const double* S0,
                            const double* dir, double len);
/// Roots found on [0, 1] mapped linearly onto the span's knot interval.
void ag_roots_to_span(AG_SPLINE* S, double* roots, int count);
/// Drops a root reported exactly at 0 or 1 unless the polynomial has a
/// root there, then maps the rest.
void ag_roots_to_span_exact(AG_SPLINE* S, const double* poly, int degree, double* roots,
                            int* count);
