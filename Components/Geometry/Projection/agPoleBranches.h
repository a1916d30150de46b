#pragma once

#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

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
/// The branches where A's pole side kA meets B's pole side kB: one record
/// per common direction of the two surfaces at the shared point (two when
/// it falls on an inner knot of one side, four on inner knots of both);
/// null without a common direction. *status: 1 A's side is no pole, 2 B's
/// side is no pole, 3 the direction curves could not be intersected (null
/// then).
AG_POLE_BRANCH* ag_srf_pole_pole_branches(AG_SURFACE* A, int kA, AG_SURFACE* B, int kB,
                                          int* status);
/// Three well-spread unit directions of C (start, middle, end; the end
/// replaced by the first quarter when the three are too close to a line)
/// into r, p, q: 0 when found, 1 otherwise.
int ag_dir_curve_samples(AG_SPLINE* C, double* r, double* p, double* q);
/// Common directions of two direction curves whose directions lie on
/// circles of the unit sphere: DA's circle met with DB's plane gives up to
/// two directions; *crvA (DA as a curve, owning a copy), *crvL (the
/// polyline L p1, origin, L p2 through them, knots 0, 1, 2) and *xcc (their
/// intersection) are returned to the caller. 0 done (*xcc null when the
/// circle and the plane do not meet), 1 when the samples or the circle
/// fail.
int ag_dir_curves_on_circles(AG_SPLINE* DA, AG_SPLINE* DB, AG_CURVE** crvA, AG_CURVE** crvL,
                             AG_XCC_HEADER** xcc);
/// A zeroed record linked between prev and next (null when they are not
/// neighbours).
AG_POLE_BRANCH* ag_pole_branch_new(AG_POLE_BRANCH* prev, AG_POLE_BRANCH* next);
/// Unlinks and frees the record; 1 when it was null, else 0.
int ag_pole_branch_unlink(AG_POLE_BRANCH** rec);
/// Frees the whole chain of the record, from its first record on.
void ag_pole_branch_chain_free(AG_POLE_BRANCH** rec);
