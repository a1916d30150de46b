#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Coons patches: surfaces that fill a loop of four boundary curves as the
/// sum of the two ruled surfaces between opposite boundaries less the
/// bilinear patch of the corners. In the result's parameter square c0 runs
/// along v = v0 from (u0, v0) to (u1, v0), c1 along u = u1 from (u1, v0) to
/// (u1, v1), c2 along v = v1 from (u0, v1) to (u1, v1), c3 along u = u0
/// from (u0, v0) to (u0, v1). The boundary curves are 3-D B-splines,
/// polynomial or rational with positive weights (plain coordinates, then
/// the weight); the inputs are never changed.
/// Rational boundaries are blended in homogeneous form: each is first
/// given weight 1 at both ends without changing its points (equal end
/// weights divided out; otherwise the homogeneous curve is multiplied by
/// a linear function, one degree more), so the homogeneous curves meet at
/// the corners; the patch is then the Coons patch of the homogeneous
/// curves. Its boundaries are the rational curves exactly, parameter for
/// parameter; inside, it is the homogeneous blend, not the blend of the
/// points. A blended weight that comes out not positive (weights far
/// below 1 on both pairs) gives null.
/// Results are new surfaces owned by the caller, with pole flags and forms.
/// Threads: one thread at a time.

/// Four boundary curves in any order and orientation, one of which may be
/// missing (a three-sided patch, one side collapsed to a pole). Null when
/// two or more are missing, the curves do not close into a loop, or a
/// curve is not 3-D or has a weight that is not positive.
AG_SURFACE* ag_srf_coons(AG_SPLINE* const* c);
/// The u pair p (at v0) and q (at v1) and the v pair s (at u0) and r (at
/// u1), each pair compatible, with corners that meet within the point
/// tolerance (L1); otherwise null.
AG_SURFACE* ag_srf_coons_compat(AG_SPLINE* p, AG_SPLINE* q, AG_SPLINE* s, AG_SPLINE* r);
/// Boundary cubics from corner points P[0..3] and their normals N[0..3]
/// (equal-leg cubics across the chords); the first failing boundary ends
/// with null and its status, a failing patch with null and status 1.
AG_SURFACE* ag_srf_coons_normals(const double* const* P, const double* const* N, int* status);
/// The bicubically blended Coons patch: boundary cubics c[0..3] in the
/// roles above and, for each, a data curve d[k] of the same knots whose
/// points are the tips of the cross-boundary derivative (d[k](t) - c[k](t)
/// is the derivative across boundary k, pointing into v for c0 and c2,
/// into u for c3 and c1, as the kernel's Hermite blend reads it). The
/// patch takes every boundary and every cross derivative; the twist at a
/// corner is the mean of the two estimates from the data curves meeting
/// there, and *mismatch (when given) receives the sum of the distances
/// between those pairs. Null (mismatch 0) unless all eight curves are
/// 3-D, polynomial and cubic, c0, d0, c2, d2 compatible, c1, d1, c3, d3
/// compatible, and the boundaries meet at the corners within the point
/// tolerance (L1).
AG_SURFACE* ag_srf_coons_hermite(AG_SPLINE* const* c, AG_SPLINE* const* d, double* mismatch);
