#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Newton's method on two one-patch surfaces (the leaves' forms) for a
/// place where two bispans come together, each parameter pair confined to
/// its rectangle [min, max]. Three systems of four equations in
/// (duA, dvA, duB, dvB), d = PA - PB:
///  - kind 0, common perpendicular: d.SuA = d.SvA = d.SuB = d.SvB = 0;
///  - kind 1, parallel normals with the gap along them: d.SuB = d.SvB = 0
///    and NA.SuB = NA.SvB = 0 with NA = SuA x SvA;
///  - kind 2, intersection point: the linearised points meet (three rows)
///    and the step has no part along the curve direction unit(NA x NB).
/// Kinds 0 and 1 are linearised exactly (second derivatives), kind 2 uses
/// first derivatives only. Nothing is allocated.
/// Threads: one thread per surface (evaluation moves the current patch).

/// What a step reads of one form at its (u, v): the point and the first
/// and second partials (the second left as they were for order 1).
struct AG_SSX_NEWTON_EVAL {
    double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
};

/// Evaluates the form at uv to the order (2, or 1 for kind 2's step):
/// false when the evaluation fails or the point or a first partial is not
/// finite. The point is the plain evaluation's (ag_srf_point) to the bit
/// for any surface but a bilinear plane or one with its own evaluator.
bool ag_ssx_newton_eval(AG_SURFACE* srf, const double* uv, int order, AG_SSX_NEWTON_EVAL* e);

/// The step of ag_ssx_newton_step from evaluations A and B already made at
/// (uvA, uvB) to the order the kind needs: the same result codes, without
/// the distance.
int ag_ssx_newton_step_at(const AG_SSX_NEWTON_EVAL* A, const AG_SSX_NEWTON_EVAL* B, double* uvA,
                          const double* minA, const double* maxA, double fracA, double* uvB,
                          const double* minB, const double* maxB, double fracB, int kind);

/// One step: evaluates both forms at (uvA, uvB), writes |PA - PB| there to
/// *dist, solves the kind's system, limits each component to fraction x
/// the rectangle's extent in that parameter and applies it. 2 when the
/// system is singular, an evaluation fails or kind 2's vectors degenerate
/// (nothing moved), 1 when a parameter had to be clamped to its rectangle,
/// else 0.
int ag_ssx_newton_step(double* uvA, AG_SURFACE* formA, const double* minA, const double* maxA,
                       double fracA, AG_SURFACE* formB, double* uvB, const double* minB,
                       const double* maxB, double fracB, double* dist, int kind);

/// Iterates one kind from (uvA, uvB) (updated in place to the last
/// parameters); bestA/bestB receive the parameters of the smallest distance
/// seen and *bestDist that distance. *status: 0 converged, 1 left the
/// rectangles (clamped twice in a row), 2 out of iterations, -1 singular.
/// Returns the number of steps made.
int ag_ssx_newton(AG_SURFACE* formA, const double* minA, const double* maxA, double* bestA,
                  AG_SURFACE* formB, const double* minB, const double* maxB, double* bestB,
                  double tol, int maxit, double* bestDist, int kind, int* status, double* uvB,
                  double* uvA);

/// Tries kinds 0, 1, 2 in turn, each starting where the previous one was
/// best. 3 kind 0 converged (or no kind converged but not every kind left
/// the rectangles: the best of kind 2), 2 kind 1 converged, 1 kind 2
/// converged, 0 no usable point; an answer closer than 1e-5 to a side of
/// either rectangle is not usable. uvA/uvB hold the answer.
int ag_ssx_newton_kinds(AG_SURFACE* formA, const double* minA, const double* maxA,
                        AG_SURFACE* formB, const double* minB, const double* maxB, double tol,
                        int maxit, double* uvB, double* uvA);
