#pragma once

#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agConicHelpers.h"

/// The arc request and the traversal flag shared by every step of the arc
/// module (the fitters of curves given by an evaluator, the single-arc
/// builders and splitters, the intersection-curve arcs).
///
/// An arc request only points at storage: the routine that fills it keeps
/// the points, tangents and parameters in its own frame and aims the slots
/// there. Nothing here allocates or frees.
///
/// The traversal flag `ag_arc_reversed` is one word per process (it is the
/// same word as the marching code's `ag_reverse_tangents`): 1 while a curve
/// is traversed from a larger to a smaller parameter, so that every tangent
/// an arc routine obtains from an evaluator is negated and points along the
/// traversal. It is written by `ag_curve_fit_arcs_3d`,
/// `ag_curve_fit_arcs_planar` (and `ag_spline_to_arcs` through them), by
/// `ag_arc_reversed_set` and `ag_set_reverse_tangents`, and by
/// `ag_arc_reversed_reset`, which tests call to start from 0. It keeps its
/// last value after the routine that set it returns.
/// Threads: not re-entrant; arc fitting must not run on two threads at once.

/// Kinds of an arc request.
enum : int {
    AG_ARC_KIND_SPLIT = 0,    ///< not one arc: must be split
    AG_ARC_KIND_STRAIGHT = 1, ///< every defining point within tolerance of the chord
    AG_ARC_KIND_MEET = 2,     ///< conic (planar) or cubic whose end tangents meet
    AG_ARC_KIND_SKEW = 3,     ///< cubic whose end tangents are skew
};

struct AG_ARC_REQ {
    int kind;
    double* P0; ///< start point (dim doubles)
    double* Pm; ///< shoulder point
    double* P2; ///< end point
    double* T0; ///< unit tangents at the three points
    double* Tm;
    double* T2;
    double* t0; ///< the arc's own (chord-length) parameters
    double* tm;
    double* t2;
};

/// The traversal flag (see above).
extern int& ag_arc_reversed;
void ag_arc_reversed_set(int flag);
/// Puts the flag back to its start-up value 0.
void ag_arc_reversed_reset();

/// Aims the nine slots at the caller's storage, in this order; leaves
/// `kind` as it is; returns req.
AG_ARC_REQ* ag_arc_req_set(double* P0, double* Pm, double* P2, double* T0, double* Tm, double* T2,
                           double* t0, double* tm, double* t2, AG_ARC_REQ* req);
/// The first half runs from P0 to Pm, the second from Pm to P2; the halves'
/// shoulder slots and kinds are left to the caller.
void ag_arc_req_split(const AG_ARC_REQ* req, AG_ARC_REQ* first, AG_ARC_REQ* second);

/// Chord-length parameters of the request's three 3-D points:
/// t0 = 0, t2 = |P0 Pm| + |Pm P2|, tm = t2 / 2.
void ag_arc_req_chord_params(AG_ARC_REQ* req);

/// Evaluator of the arc module: the point at t into P and, when T is not
/// null, the unit tangent into T. Its result is not used.
using AG_ARC_EVAL_FN = AG_CRV_EVAL_FN;

/// Record of `ag_arc_mid_func`: the plane through M normal to D.
struct AG_ARC_MID_REC {
    double M[3];
    double D[3];
    int dim;
    AG_ARC_EVAL_FN eval;
    void* data;
};
/// (C(t) - M) . D, the point only.
double ag_arc_mid_func(double t, void* rec);

/// Kind of a planar request from its chord midpoint M, the unit in-plane
/// chord normal N and the fitting tolerance: 1 straight, 2 the shoulder
/// lies between the chord and where the end tangents cross the bisector,
/// else 0. Written into req->kind.
void ag_arc_req_classify(const double* M, double tol, const double* N, AG_ARC_REQ* req, int dim);
/// Shoulder ratio sigma and apex ratio alpha of a cubic arc from the
/// tangent-line points X0, X2 (code 1 meeting, 2 skew), the chord midpoint
/// M and the shoulder point Pm: 1 when found, else 0 with both 0.5.
int ag_arc_shape_ratios(const double* X0, const double* X2, int code, const double* M,
                        const double* Pm, double tol, double* sigma, double* alpha);
/// w / (1 + w) of the conic P0, apex, P2 through the shoulder point S: 1,
/// or 0 with 0.5.
int ag_conic_shoulder_ratio(const double* P0, const double* apex, const double* P2, const double* S,
                            double* ratio);
/// Closest points X0 = P0 + s T0 and X2 = P2 - u T2 of the end tangent
/// lines (3-D): 1 meeting, 2 skew, 0 (both the chord midpoint) parallel,
/// behind or lopsided.
int ag_tangent_lines_closest(const double* P0, const double* T0, const double* P2, const double* T2,
                             double* X0, double* X2);
