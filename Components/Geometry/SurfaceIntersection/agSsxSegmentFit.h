#pragma once

#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agRecords.h"

/// Fitting of one intersection branch between two known points as three
/// curves sharing one parameter: the 3-D B-spline and the (u, v) B-spline
/// of the branch on each surface. The adaptive Hermite fitter is given an
/// evaluator that finds the true intersection point between two samples
/// (a corrector that meets both surfaces in the plane across the chord's
/// middle) and an agreement test that compares an approximation with an
/// evaluated sample in space and on both surfaces.
///
/// A sample is seven doubles: the 3-D point, (u, v) on A, (u, v) on B; its
/// derivative sample the unit 3-D tangent, (du, dv) on A, (du, dv) on B.
/// Ownership: the returned curves are the caller's. Threads: one thread at
/// a time (evaluation moves the surfaces' current patches).

/// The fit's working state: parameter boxes (u0, v0, u1, v1) of A and B,
/// the squared working tolerance and corrector tolerance, and the largest
/// squared errors met in space, on A and on B (-1 until measured).
struct AG_SSX_SEGFIT_CTX {
    double boxA[4];
    double boxB[4];
    double tol2;
    double ctol2;
    double err2[3];
    AG_SURFACE* srfA;
    AG_SURFACE* srfB;
};

/// One surface's state in the correctors: (u, v) in and out, the point,
/// partials and unit normal evaluated there, the evaluation grid, and an
/// optional (u0, v0, u1, v1) box that clamps the steps (null: the
/// surface's domain).
struct AG_SSX_SRF_POINT {
    AG_SURFACE* srf;
    double uv[2];
    double P[3];
    double Su[3];
    double Sv[3];
    double N[3];
    AG_DERIV_NODE grid[3];
    const double* box;
};

/// Fills a record for the surface at (u, v) (nothing evaluated yet).
void ag_ssx_srf_point_init(AG_SSX_SRF_POINT* rec, AG_SURFACE* srf, const double* uv,
                           const double* box);

/// Fits the branch from the start to the end sample with tolerance tol
/// (raised to at least 5e-5). 0 fitted; 1 the fitter did not meet the
/// tolerance (curves still returned); 2 no middle sample was found and
/// straight segments were returned (with a missing end value no curve is
/// made). The achieved tolerances are always written; the three curves are
/// made unless an end value is missing or not finite or memory runs out.
int ag_ssx_segment_fit(const double* X0, const double* T0, const double* X1, const double* T1,
                       const double* uvA0, const double* duvA0, const double* uvA1,
                       const double* duvA1, const double* uvB0, const double* duvB0,
                       const double* uvB1, const double* duvB1, AG_SURFACE* A, AG_SURFACE* B,
                       const double* boxA, const double* boxB, double tol, AG_CURVE** curve3d,
                       AG_CURVE** pcurveA, AG_CURVE** pcurveB, double* achieved3d,
                       double* achievedA, double* achievedB);

/// The same fit kept to tol itself (no 5e-5 floor, deeper halving): for
/// edges that must lie on both surfaces within the caller's tolerance.
/// Same results and outputs as `ag_ssx_segment_fit`.
int ag_ssx_segment_fit_within(const double* X0, const double* T0, const double* X1,
                              const double* T1, const double* uvA0, const double* duvA0,
                              const double* uvA1, const double* duvA1, const double* uvB0,
                              const double* duvB0, const double* uvB1, const double* duvB1,
                              AG_SURFACE* A, AG_SURFACE* B, const double* boxA,
                              const double* boxB, double tol, AG_CURVE** curve3d,
                              AG_CURVE** pcurveA, AG_CURVE** pcurveB, double* achieved3d,
                              double* achievedA, double* achievedB);

/// The point X common to both surfaces in the plane through p with unit
/// normal n, from the records' (u, v), with the intersection direction T
/// (made to follow n): the number of iterations (>= 1), 0 not converged in
/// 17 or evaluation failed, -1 tangent surfaces, -2 the plane holds the
/// intersection direction, -3 a step could not be formed. Works in the
/// surfaces' whole domains; tol2 is the squared tolerance.
int ag_ssx_plane_point(AG_SSX_SRF_POINT* A, AG_SSX_SRF_POINT* B, const double* p, const double* n,
                       double* X, double* T, double tol2);

/// The corrector on its own: normals from Su x Sv, power-form patches
/// evaluated directly, steps clamped into the records' boxes, convergence
/// tested on the points before each step. Codes as above (0 also when a
/// normal vanishes).
int ag_ssx_point_refine_plane(AG_SSX_SRF_POINT* A, AG_SSX_SRF_POINT* B, const double* p,
                              const double* n, double* X, double tol);

/// The fitter's evaluator (data: AG_SSX_SEGFIT_CTX): the sample between
/// two samples; -1 when none is found.
int ag_ssx_mid_eval_cb(int depth, int depthLimit, void* data, int n, const int* dims,
                       const double* tLo, const double* PLo, const double* DLo, const double* tHi,
                       const double* PHi, const double* DHi, const double* tNew, double* P,
                       double* D);

/// The fitter's agreement test (data: AG_SSX_SEGFIT_CTX): 0 agreed, 3 the
/// space points, 1 the points on A, 2 those on B are too far apart.
int ag_ssx_fit_dist_cb(int depth, int depthLimit, void* data, int n, const int* dims,
                       const double* truePoint, const double* approx);

/// Clamps (u, v) into the box (u0, v0, u1, v1).
void ag_uv_clamp_box(double* uv, const double* box);

/// Inner control points of the cubic Bezier from P0 to P1 with the unit
/// tangents T0, T1, each a third of the chord length from its end.
void ag_hermite_inner_points(int n, const double* P0, const double* T0, const double* P1,
                             const double* T1, double* B1, double* B2);

/// A one-span degree-1 spline of dimension n from P to Q on [0, |PQ|], or
/// on [0, 1] when P and Q nearly coincide.
AG_SPLINE* ag_spline_segment(int n, const double* P, const double* Q);
