#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

/// The region two coplanar (or coincident analytic) surfaces share,
/// described by its outline: the pieces of each surface's parameter-
/// rectangle boundary that lie on the other surface become the header's
/// overlap curves, and corners where the two boundaries only touch become
/// isolated points. Each surface's four sides are built as 3-D curves with
/// parameter-space twins, cut where the other surface's corners lie on them
/// and where the boundaries cross, and each piece is classified as
/// coinciding with a piece of the other boundary or lying inside the other
/// surface.
/// Threads: one thread at a time (descriptions are cached on the surfaces).

/// A boundary piece of A coinciding with one of B: the sides, the 3-D
/// B-splines with their parameter-space twins, and sign +1 (same
/// direction) or -1.
struct AG_BOUNDARY_HIT {
    AG_BOUNDARY_HIT* next;
    AG_BOUNDARY_HIT* prev;
    int sideA;
    AG_SPLINE* bsA;
    AG_SPLINE* pbsA;
    int sideB;
    AG_SPLINE* bsB;
    AG_SPLINE* pbsB;
    int sign;
};

/// Appends a hit at the end of the ring (starting it when empty); null
/// when storage ran out.
AG_BOUNDARY_HIT* ag_boundary_hit_add(AG_BOUNDARY_HIT** ring, int sideA, AG_SPLINE* bsA,
                                     AG_SPLINE* pbsA, int sideB, AG_SPLINE* bsB, AG_SPLINE* pbsB,
                                     int sign);
/// The first hit whose A spline (side 0) or B spline (side 1) is bs with
/// the given sign, or null.
AG_BOUNDARY_HIT* ag_boundary_hit_find(AG_BOUNDARY_HIT* ring, AG_SPLINE* bs, int side, int sign);
void ag_boundary_hits_free(AG_BOUNDARY_HIT** ring);

/// The first node's (u0, v0) and the last node's (u1, v1); 0 for a
/// surface without nodes.
int ag_srf_domain_corners(AG_SURFACE* srf, double* u0, double* v0, double* u1, double* v1);
/// 1 when the surfaces face the same way, -1 the opposite way, 0 unknown.
int ag_srf_pair_orientation(int* status, AG_SURFACE* A, AG_SURFACE* B);
/// The four sides (0 v = v0, 1 u = u1, 2 v = v1, 3 u = u0) as 3-D curves in
/// set3 and parameter-space segments in pset; a collapsed or too short side
/// is null. With reverse 0 sides 2 and 3 are reversed (one loop around the
/// rectangle), with 1 sides 0 and 1 (the opposite loop).
void ag_srf_boundary_curves(AG_SURFACE* srf, AG_CURVE** pset, AG_CURVE** set3, int reverse);
/// Closest point of a curve to P: 1 with t and dist when found within tol.
int ag_curve_point_project(AG_CURVE* curve, const double* P, double tol, double* t, double* dist);
/// Splits every side (and its twin) lying within tol of P at P's foot,
/// unless P is within tol of one of the side's ends.
void ag_boundary_split_near_point(const double* P, double tol, AG_CURVE** set3, AG_CURVE** pset);
/// 1 when P lies within tol of the end point of a B-spline of one of the
/// sides.
int ag_boundary_end_matches(const double* P, AG_CURVE** set3, double tol);
/// 1 when P lies within tol of the start or end of a B-spline of one of
/// the list's curves.
int ag_point_on_curve_ends(const double* P, AG_CRVS_LIST* list, double tol);
/// 1 when a curve/curve data point is a true crossing to split both sides
/// at: within the tolerance, away from the curves' ends, not tangential,
/// and the best of its close neighbours.
int ag_xcc_point_splits(AG_XCC_HEADER* xcc, AG_CCXD* p);
/// Builds the sides of A and B (all four sets filled; the caller frees
/// them), cuts them at corners and crossings and returns the ring of
/// coincident pieces (null when none, or on a status). *unknown is 1 when
/// the surfaces' orientation could not be told.
AG_BOUNDARY_HIT* ag_boundary_hits(AG_SURFACE* A, AG_SURFACE* B, AG_CURVE** setA3, AG_CURVE** setB3,
                                  AG_CURVE** setAp, AG_CURVE** setBp, double tol, int* unknown,
                                  int* status);
/// Adds the overlap outline of header->srfA and header->srfB to
/// header->x_crvs_ov and the touching corners to header->x_pts (an
/// AG_CP_LIST of 3-D points); 1 after the work, 0 when a status was set
/// (curves already added stay).
int ag_coplanar_srf_boundaries(AG_XSS_3D_HEADER* header, double tol, int* status);
