#pragma once

#include "Components/Geometry/IntersectionCurves/agArcReq.h"

/// Construction of one arc of a curve given by an evaluator, and the test
/// that accepts it or replaces it by two. The 3-D variant makes rational
/// cubic arcs whose inner control points lie on the end tangents; the
/// planar variant (2-D, or 3-D with a plane normal) makes conics. The
/// shoulder point is where the curve crosses a plane through the chord's
/// midpoint, found by Brent's method between the two end parameters.
///
/// The builders return a new one-span spline (->rat 1: coordinates, then
/// the weight) parametrised by chord lengths through the shoulder point;
/// the splitters only insert nodes into the spline they are given, at its
/// current span, sharing one new knot. Every tangent taken from the
/// evaluator is negated while `ag_arc_reversed` is 1.
/// Threads: not re-entrant (see agArcReq.h).

/// Shoulder point by the equation (C(t) - M) . D = 0 on [a, b]: 1 and the
/// parameter (the point and tangent written to Pm and Tm), or 0 when the
/// ends have the same sign.
int ag_arc_mid_solve(double a, double b, const double* M, const double* D, int dim, double* Pm,
                     double* Tm, AG_ARC_EVAL_FN eval, void* data, double* t);
/// The same in 3-D into the request's shoulder slots; 1 only for a root
/// strictly inside [a, b] whose tangent normalises.
int ag_arc_mid_solve_3d(double a, double b, const double* M, const double* D, AG_ARC_REQ* req,
                        AG_ARC_EVAL_FN eval, void* data, double* t);
/// Planar shoulder point (on the chord's bisector), tm the mean of t0 and
/// t2, and the request's kind. status 1 chord shorter than the point
/// tolerance, 2 no crossing.
int ag_arc_mid_planar(double a, double b, AG_ARC_EVAL_FN eval, void* data, const double* normal,
                      double tol, double* t, AG_ARC_REQ* req, int* status);

/// First 3-D arc over [a, b] from the request's end slots; tmid receives
/// the curve parameter of the shoulder point. Null without status for a
/// chord shorter than ag_eps; status 1 the chord cannot be normalised, 2
/// no shoulder point.
AG_SPLINE* ag_arc_build_3d(double a, double b, AG_ARC_EVAL_FN eval, void* data, double tol,
                           double* tmid, AG_ARC_REQ* req, int* status);
/// Checks the arc at bs->node by its halves H1 over [a, tmid] and H2 over
/// [tmid, b]: non-zero when accepted (or made straight), 0 after splitting
/// it in two at the request's tm. status 1 / 2 a half's shoulder not
/// found, 3 a check projection failed.
int ag_arc_split_3d(double a, double b, AG_ARC_EVAL_FN eval, void* data, double tol, double tmid,
                    double* tA, double* tB, int kind, AG_ARC_REQ* H1, AG_ARC_REQ* H2, AG_SPLINE* bs,
                    int* status);
/// First conic over [a, b]; status 1 no shoulder point, 2 the conic weight
/// could not be found.
AG_SPLINE* ag_arc_build_planar(double a, double b, AG_ARC_EVAL_FN eval, void* data,
                               const double* normal, double tol, double* tmid, AG_ARC_REQ* req,
                               int* status);
/// Planar check and split; status 1 a half's shoulder not found, 2 a check
/// projection failed, 3 a conic weight could not be found.
int ag_arc_split_planar(double a, double b, AG_ARC_EVAL_FN eval, void* data, const double* normal,
                        double tol, double tmid, double* tA, double* tB, int kind, AG_ARC_REQ* H1,
                        AG_ARC_REQ* H2, AG_SPLINE* bs, int* status);

/// New one-span rational quadratic P0, apex (weight w), P2 on [t0, t2];
/// null for unusable weights or knots.
AG_SPLINE* ag_conic_bezier(const double* P0, const double* apex, double w, const double* P2,
                           double t0, double t2, int dim);
/// Inserts a node after `after` holding P with weight w (when the spline
/// is rational) on the knot record t, which the caller allocated and which
/// neighbouring new nodes may share; null when storage cannot be had.
AG_CNODE* ag_spline_node_insert(AG_SPLINE* bs, AG_CNODE* after, const double* P, double w,
                                double* t);
