#pragma once

#include "Components/Geometry/Kernel/agPTree.h"
#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Kernel/agSpanForms.h"
#include "Components/Geometry/Kernel/agXss.h"

/// The general intersection of two curve spans held in span forms, one job
/// at a time: the easy configurations first (a lone common end, the same
/// curve), then what the four span ends say, then either nothing more, one
/// Newton refinement of a single touching point, or a search over the
/// spans' capsule trees with a damped Newton iteration per crossing or
/// nearly straight node pair. Near tangency the Newton step is replaced by
/// a second-order step from both curves written as cubic graphs over their
/// common tangent, so a touch converges to the one touching point.
///
/// The result is a ring of curve/curve data points ordered along span A
/// (s on A, t on B) with their `from`/`to` codes: 0 the spans stay within
/// `tol` up to the neighbour (an overlap), 1 they part, -1 the point is at
/// A's start (`from`) or end (`to`). Near misses and duplicate tangential
/// points are removed before the ring is handed back; the caller owns it
/// (free with `ag_xpt_ring_free`). A status keeps the points found so far.
///
/// The search polls the interrupt hook every 5000 recursive steps, counted
/// over the whole process. Threads: one thread at a time.

struct AG_SPAN_PAIR {
    double tol;       ///< distance tolerance of the job
    AG_SPAN_FORMS* A; ///< span A (s)
    AG_SPAN_FORMS* B; ///< span B (t)
    AG_CCXD* ring;    ///< the points found; null on entry
};

/// Status 1 the common-end test failed, 2 the coincidence test failed,
/// 3 the core failed.
void ag_span_span_intersect(AG_SPAN_PAIR* job, int* status);
/// The end records a (A's start), b (A's end) against B and c (B's start),
/// d (B's end) against A, each may be null. Status 1 the special kinds
/// found a vanishing tangent, 2 an end point could not be made, 3 the search
/// failed or was stopped, 4 the single-point Newton failed, 5 its point
/// could not be made.
void ag_span_span_core(AG_SPAN_PAIR* job, const AG_POINT_ON_CURVE* a, const AG_POINT_ON_CURVE* b,
                       const AG_POINT_ON_CURVE* c, const AG_POINT_ON_CURVE* d, int* status);
/// The common-end test of `ag_span_span_common_end` on the job's spans.
int ag_span_span_common_end(AG_SPAN_PAIR* job, int* status);
/// 1 when the spans are the same curve (same control polygon, either way
/// round): the ring holds the overlap's two ends (-1/0 and 0/-1).
int ag_span_span_coincident(AG_SPAN_PAIR* job, int* status);
/// A new unlinked data point at (s, t), parameters snapped to the span ends
/// within the parameter tolerance; null (status 1) when evaluation fails.
AG_CCXD* ag_span_pair_ccxd(double s, double t, AG_SPAN_PAIR* job, int* status);
/// 1 inserted in order of s then t; 0 merged into a point within (ps, pt)
/// (the caller frees the new one).
int ag_span_pair_insert(double ps, double pt, AG_CCXD* p, AG_SPAN_PAIR* job);
/// The points one end record implies: side 1 an end of A at x against B,
/// side 0 an end of B at x against A.
void ag_span_pair_end_add(AG_SPAN_PAIR* job, int side, double x, int* status,
                          const AG_POINT_ON_CURVE* R);
/// Kinds of the two spans (1 line: plain degree 1; else the span's ctype);
/// 1 when either is a line or a circle.
int ag_span_pair_kinds(AG_SPLINE* A, AG_SPLINE* B, int* kindA, int* kindB);
/// Lines and circular arcs in closed form into *ring: 1 handled, 0 not.
int ag_span_pair_special(AG_SPLINE* A, AG_SPLINE* B, int kindA, int kindB, double tol,
                         AG_CCXD** ring, int* status);
/// `span` against the line span; swap 1 puts the line's parameter second
/// (the line is A). 0 done, non-zero the case does not apply.
int ag_span_line_ccxd(AG_SPLINE* span, AG_SPLINE* line, AG_CCXD** ring, int swap);
/// The same against a circular arc span (2: not an arc).
int ag_span_circle_ccxd(AG_SPLINE* span, AG_SPLINE* arc, AG_CCXD** ring, int swap);
/// 1 nothing left to search (an overlap between two distinct points, or two
/// lines), -1 one touching point to refine, 0 search.
int ag_span_pair_overlap_check(AG_SPAN_PAIR* job);
/// Power forms at (s, t): 0 within tol and parallel, 1 within tol, 2
/// parallel only, 3 neither.
int ag_span_pair_sample(AG_SPLINE* A, double s, AG_SPLINE* B, double t, double tol);
void ag_span_pair_from_to(AG_SPAN_PAIR* job);
void ag_span_pair_tidy(AG_SPAN_PAIR* job);
/// Unlinks and frees *p, handing its parting codes to its neighbours.
void ag_span_pair_remove(AG_SPAN_PAIR* job, AG_CCXD** p);

/// The capsule-tree search: status 1 no tree, 2 the search ended in a
/// failed solve, an undecidable pair or an interrupt.
void ag_span_pair_search(AG_SPAN_PAIR* job, int* status);
/// One recursive step; *state 1..3 failures that let the search go on, 4
/// interrupted.
void ag_span_pair_subdivide(AG_SPAN_PAIR* job, AG_PTREE_NODE* NA, AG_PTREE_NODE* NB, int* state);
/// 0 apart, 1 split, 2 crossing, 3 nearly straight or parallel.
int ag_capsule_pair_class(double tol, int dim, const AG_PTREE_CAPSULE* CB,
                          const AG_PTREE_CAPSULE* CA);
int ag_span_pair_newton_cross(AG_PTREE_NODE* NA, AG_PTREE_NODE* NB, AG_SPAN_PAIR* job, int* status);
int ag_span_pair_newton_flat(AG_PTREE_NODE* NB, AG_SPAN_PAIR* job, AG_PTREE_NODE* NA, int* status);
/// Damped Newton on the power forms B (t) and A (s) inside the windows,
/// at most N iterations: 1 at a common point or common perpendicular.
/// ps, pt: duplicate tolerances from the last change. *status 1 when the
/// tangent step failed.
int ag_span_pair_newton(AG_SPLINE* B, int N, double alo, double ahi, double blo, double bhi,
                        double s0, double t0, double* s, double* t, double tol, int* within,
                        double* ps, double* pt, int* status, AG_SPLINE* A);
/// Second-order step near tangency from B's point and derivatives (orders
/// 0..3, dim values each, in QB) at t and A's at s*: the parameter changes
/// (dt, ds) that move both to where their cubic graphs over the common
/// tangent meet (or come nearest) within [xa, xb]. *fail 1 on a vanishing
/// derivative.
void ag_span_pair_tangent_step(const double* QB, const double* PA, int dim, int order, double xa,
                               double xb, double* dt, double* ds, int* fail);
/// Number of recursive search steps made so far in this process.
long ag_span_pair_steps();

/// Point against a one-span spline within tol (floor: the point
/// tolerance): 1 when it lies at an end or on a perpendicular foot.
int ag_point_on_span_tol(const double* P, AG_SPLINE* bs, double tol, AG_POINT_ON_CURVE* rec);
/// 1 when both one-span splines have the same control polygon within tol,
/// in order (dir 1) or reversed (dir -1), interior weights agreeing.
int ag_spans_same_polygon(AG_SPLINE* A, AG_SPLINE* B, double tol, int dir);
/// -1 at the first knot, 1 at the last (parameter tolerance), 0 inside.
int ag_spline_param_end(AG_SPLINE* bs, double t);
/// Foot of P on a power-form span (nearest of the feet and ends): 1.
int ag_power_span_project(AG_SPLINE* power, const double* P, double* t);
/// Parameters of a power-form span on the plane through P with normal N;
/// -1 when the span lies in it.
int ag_span_plane_roots(AG_SPLINE* power, const double* P, const double* N, double* roots);
