#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_PTREE_NODE;
struct AG_PRTREE_NODE;

/// End tangents of point lists estimated from three or four consecutive
/// points (in order of travel), the linear start of a span/patch
/// intersection search from the flattened span and patch, and the Newton
/// iteration for where a curve span touches a surface patch. Points and
/// vectors are arrays of n doubles; results go into the caller's arrays.
/// Neither tangent estimate fails: degenerate input is reported through the
/// flag or status and still gives a usable vector (zero only for four
/// coincident points). Threads: reentrant.

/// Tangent of the circle through P0, P1, P2 at P0 (which 0), P1 (1) or P2
/// (2), pointing along the travel. flag 1 when two of the points coincide
/// (or the outer two do): out is then the longer of the two chords at that
/// point, not normalised.
void ag_tangent_3pt(int which, const double* P0, const double* P1, const double* P2, double* out,
                    int n, int* flag);
/// Unit tangent at P0 (end 0) or P3 (end non-zero) of the cubic Bezier
/// from P0 to P3 through P1 and P2 at their chord-length parameters.
/// status 0; 1 all four points coincide (out zero); 2 two neighbours
/// coincide and the three-point tangent of the others was used.
void ag_tangent_4pt(int end, const double* P0, const double* P1, const double* P2, const double* P3,
                    double* out, int n, int* status);
/// Parameters (t on the span, u and v on the patch) where the flattened
/// span (a segment) comes nearest to the flattened patch (a
/// parallelogram), starting from the fraction f along the segment (a
/// negative f: where the segment's line meets the parallelogram's plane).
/// Returns the patch node.
AG_PRTREE_NODE* ag_seg_seg_params(AG_PTREE_NODE* span, AG_PRTREE_NODE* patch, double f, double* t,
                                  double* u, double* v);
/// Where the span (power form) touches the patch (power form): (t, u, v)
/// with C'(t) in the tangent plane at S(u, v), the foot of C(t). At most
/// maxIter Newton steps from the given (t, u, v), kept inside the bounds
/// (pairs of doubles); a singular step falls back to five rounds of
/// alternating closest-point steps. 1 when C(t) and S(u, v) agree within
/// tol (point receives S), 0 when they do not or a fallback step failed,
/// -1 when the iteration settled on a bound. (t, u, v) keep their last
/// values on every result.
int ag_ssx_newton3(AG_SPLINE* span, AG_SURFACE* patch, double tol, int maxIter, const double* tB,
                   const double* uB, const double* vB, double* t, double* u, double* v,
                   double* point);
