#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Intersection branches at poles. Where a side of a surface's parameter
/// rectangle collapses to one point, the tangent plane there is undefined
/// and an intersection curve through it cannot be followed by normal-based
/// steps. These operations find the directions in which branches leave
/// such a point: a pole of A lying on surface B (the tangent directions of
/// A at the pole that are also tangent to B), or a pole of A on a pole of B
/// (the directions both surfaces share there). The key device is the pole
/// direction curve D(w): along the pole side, the direction in which the
/// surface leaves the pole, built exactly from the two rows of control
/// points nearest it.
///
/// Ownership: a call's branches form a chain that belongs to the caller
/// (ag_pole_branch_chain_free). Records come from the library's allocation
/// hook. Threads: one thread at a time; the surfaces' current patches are
/// moved and restored.

/// One branch leaving a pole.
struct AG_POLE_BRANCH {
    double T[3];    ///< unit 3-D direction at the pole point
    double uvA[2];  ///< (u, v) on A
    double uvB[2];  ///< (u, v) on B
    double dirA[2]; ///< unit direction in A's parameter plane
    double dirB[2]; ///< unit direction in B's parameter plane
    double vec1[3]; ///< A's pole frame vector
    double vec2[3]; ///< B's unit normal (pole on a point) or pole frame vector
    AG_POLE_BRANCH* next;
    AG_POLE_BRANCH* prev;
    int side;       ///< -1, 0 or 1: how the other surface's normal component changes sign
    int kind;       ///< 1 pole against a point, 2 pole against a pole
    int degenerate; ///< 1 when A's direction leaving the pole vanishes (nothing else filled)
    int c[10];      ///< codes c1..c10; 99 where a code does not apply
};

/// The branches of A's pole side k through the point (a, b) of B's current
/// patch; null without branches. *status: 1 A's side is no pole, 3 B's
/// normal vanishes, 5 (a, b) outside B's current patch (null then).
AG_POLE_BRANCH* ag_srf_pole_branches(AG_SURFACE* A, int k, AG_SURFACE* B, double a, double b,
                                     int* status);
/// The direction curve D(w) of side k (0..3) of S: a new B-spline of S's
/// dimension along the pole side, pointing from the pole into the surface
/// (up to a positive factor); null for another side or a failure.
AG_SPLINE* ag_srf_pole_dir_curve(AG_SURFACE* S, int k);
/// The central projection of C by coordinate i: a new homogeneous rational
/// spline of dimension n - 1 whose weight is C's coordinate i (negated
/// throughout when that is negative at the first knot).
AG_SPLINE* ag_dir_curve_project(AG_SPLINE* C, int i);
/// From a second-order derivative set at a pole point of side k: T the
/// cross-pole derivative (negated for sides 1 and 2), the second-order
/// vector, the frame vector and the rate vector. 0.
int ag_srf_pole_frame(const double* Su, const double* Sv, const double* Suu, const double* Suv,
                      const double* Svv, int k, double* T, double* second, double* frame,
                      double* rate);
/// A zeroed record linked between prev and next (null when they are not
/// neighbours).
AG_POLE_BRANCH* ag_pole_branch_new(AG_POLE_BRANCH* prev, AG_POLE_BRANCH* next);
/// Unlinks and frees the record; 1 when it was null, else 0.
int ag_pole_branch_unlink(AG_POLE_BRANCH** rec);
/// Frees the whole chain of the record, from its first record on.
void ag_pole_branch_chain_free(AG_POLE_BRANCH** rec);
