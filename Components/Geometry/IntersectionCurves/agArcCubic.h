#pragma once

#include "Components/Geometry/IntersectionCurves/agArcReq.h"

/// Services the rational cubic arc builders share: the weights and inner
/// control points of an arc from its shoulder and apex ratios, the plane in
/// which the shoulder point is sought, a planar cubic at a fraction (the
/// start of a shoulder search in a parameter plane), and the straightness
/// test and kind of an arc request. Points are 3-D unless stated.
/// Threads: reentrant.

/// Weights wA, wB of the arc P0, X0, X2, P2 from the shoulder ratio sigma
/// and apex ratio alpha; X0 and X2 move along the tangent lines to the
/// final inner control points. sigma = alpha = 0.5 gives unit weights and
/// inner points two thirds of the way to the tangent-line points.
void ag_arc_cubic_weights(double sigma, double alpha, const double* P0, double* X0, double* X2,
                          const double* P2, double* wA, double* wB);
/// M the chord midpoint and D the unit normal of the plane through M in
/// which the shoulder is sought (from the tangent-line code: 1 meeting, 2
/// skew, else the chord); 0 when the chord is shorter than ag_eps.
int ag_arc_mid_plane(const double* P0, const double* X0, const double* X2, const double* P2,
                     int code, double* M, double* D);
/// The point at fraction f of the planar cubic from P (unit direction D0)
/// to Q (unit direction D2) with inner points a third of the chord along
/// the directions; the straight blend when the chord is shorter than three
/// point tolerances.
void ag_uv_cubic_at(double f, const double* P, const double* D0, const double* Q, const double* D2,
                    double* out);
/// 1 when Pm lies within tol of both end tangent lines and both ends lie
/// within tol of the shoulder tangent line.
int ag_arc_req_is_straight(const AG_ARC_REQ* req, double tol);
/// code + 1 when the tangent-line code is positive and the ratios were
/// found; else 1 when straight; else 0.
int ag_arc_req_kind(int code, int ratiosFound, const AG_ARC_REQ* req, double tol);
