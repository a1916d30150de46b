#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

/// The triangular Bezier patch `AG_TRIBEZIER` (class 19), a two-parameter
/// object over u, v >= 0, u + v <= 1 (net layout in agObjectRecords.h),
/// with its constructors, iso curves, tensor-product conversion and the
/// triangular Bernstein arithmetic its constructors use.
///
/// The evaluator reduces the net by de Casteljau's rule and answers the
/// point, then Su, Sv (the first partials divided by the degree n) and
/// Suu, Suv, Svv (the second partials divided by n(n - 1)): callers that
/// want true partials scale them. A quadratic patch thus answers half of
/// its first and half of its second partials.
/// Threads: one thread at a time per patch.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_tribezier_register(AG_CLASS_RECORD** table);

/// A new patch of degree 1..255 and dimension 1..15 with an uninitialised
/// net of (n + 1)(n + 2)/2 x (dim + rat) doubles; null outside the limits
/// or when storage cannot be had.
AG_TRIBEZIER* ag_tribezier_new(int degree, int dim, int rational);

/// A cubic homogeneous patch (weights 1) with corner P at (0, 0), S at
/// (1, 0) and E at (0, 1). q and r are the tangents at P towards S and E,
/// p2 and p3 at S towards E and P, a and b at E towards P and S; each edge
/// point is its corner plus a third of its tangent. A null tangent is
/// replaced by the chord from its corner to the corner it points to. Null
/// when a corner is null.
AG_TRIBEZIER* ag_tribezier_cubic(const double* P, const double* q, const double* r, const double* S,
                                 const double* p2, const double* p3, const double* E,
                                 const double* a, const double* b);
/// The degree-6 rational patch (B C1 + 4.5 u v w C2) / B, B = uv + vw + wu,
/// from the same data: C1 the cubic's boundary, C2 the cross-boundary
/// correction that makes the derivatives across each edge follow the given
/// tangents. Its weights vanish at the corners, where the evaluator answers
/// through the derivative weights. Null when a corner is null.
AG_TRIBEZIER* ag_tribezier_sextic(const double* P, const double* q, const double* r,
                                  const double* S, const double* p2, const double* p3,
                                  const double* E, const double* a, const double* b);
/// For one edge from corner A to corner Z, with T the tangents along the
/// edge and X the other tangents at each end, the two cross-boundary
/// vectors of the sextic near A and near Z (three coordinates each).
void ag_tribezier_edge_twists(const double* A, const double* Z, const double* TA, const double* XA,
                              const double* TZ, const double* XZ, double* VA, double* VZ);

/// The iso curve at x in direction 1 (u = x, v running), 2 (v = x, u
/// running) or 0 (w = x, v running): a one-span Bezier B-spline of the
/// patch's degree, form and dimension on [0, 1 - x]. A curve given in
/// *curve is refilled (null when its degree, dimension or form differ);
/// otherwise a new one is made and stored in *curve when curve is given.
/// Null for a null patch, a direction above 2 or x outside
/// [-1e-10, 1 - 1e-10].
AG_SPLINE* ag_tribezier_iso(AG_TRIBEZIER* tb, double x, int direction, AG_SPLINE** curve);
/// A one-patch Bezier surface of degree n in u and v whose value over the
/// unit square is the patch's polynomial (the patch on the triangle, its
/// continuation beyond u + v = 1); null when a surface cannot be made.
AG_SURFACE* ag_tribezier_to_surface(AG_TRIBEZIER* tb);
/// The point and up to k = 2 orders of scaled partials (see above) at
/// (u, v) into out[0..5] (point, Su, Sv, Suu, Suv, Svv; null entries are
/// skipped). 0 for a polynomial patch; a rational one answers the result
/// of ag_rat_srf_derivs, -1 when that is below k. -1 for k above 2.
int ag_tribezier_eval(AG_TRIBEZIER* tb, double u, double v, int k, double** out);

/// Homogeneous derivatives (X with its weight last, d coordinates before
/// it) into Euclidean ones; any input derivative and any output may be
/// null. 2 in the normal case (0 when a first-order output lacks its
/// input); where the weight vanishes with the point (within 2^-52), 1
/// through the first derivative with the larger weight (no second outputs;
/// 0 when a formula lacks an input), -1 when no usable derivative weight
/// exists, -2 for a point at infinity.
int ag_rat_srf_derivs(int d, const double* X, const double* Xu, const double* Xv, const double* Xuu,
                      const double* Xuv, const double* Xvv, double* S, double* Su, double* Sv,
                      double* Suu, double* Suv, double* Svv);
/// The same for a curve: 2 normally, 1 through X', 0 through X'', -1 or
/// -2 as above.
int ag_rat_crv_derivs(int d, const double* X, const double* X1, const double* X2, double* S,
                      double* S1, double* S2);

/// Product of the scalar triangular net f of degree m and the net g of
/// degree k with a values per point, into out (degree m + k).
void ag_tri_poly_mul(const double* f, int m, const double* g, int k, int a, double* out);
/// out = f + g, coefficient-wise, over count values.
void ag_tri_poly_add(const double* f, const double* g, int count, double* out);
/// Copies the scalar net w (points of the net) into the last of the width
/// values of each point of net.
void ag_tri_poly_set_weights(const double* w, int points, int width, double* net);
/// The Bernstein net of the cubic whose ten monomial coefficients (of
/// u^i v^j w^l, in net order) are given.
void ag_tri_cubic_from_monomials(const double* monomials, double* net);
