#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

/// The result records of the curve/surface and surface/surface
/// intersections and the small services around them: making and freeing
/// `AG_XCS_HEADER` and `AG_XSS_3D_HEADER` (the only makers of both), the
/// point ring of a curve/surface result, sorted one-dimensional parameter
/// lists, the points where the knot-line iso curves of each of two
/// surfaces meet the other surface, and the plane-distance callbacks of a
/// trimming curve in a surface's parameter plane.
///
/// A curve/surface point record is allocated and freed through the
/// library's allocation hooks with its own size. The headers reference
/// their curves and surfaces and own their rings and lists.
/// Threads: one thread at a time.

/// One curve/surface intersection point (the ring record of a result).
using AG_XCS_POINT = AG_XCSD;

AG_XSS_3D_HEADER* ag_xss_3d_header_new(AG_SURFACE* srfA, AG_SURFACE* srfB, AG_CRVS_LIST* curves,
                                       AG_CP_LIST* points, AG_CRVS_LIST* overlaps, double ftol);
/// Frees the header through its class and stores null.
void ag_xss_3d_header_free(AG_XSS_3D_HEADER** header);

AG_XCS_HEADER* ag_xcs_header_new(void* crv, void* srf, double eps, AG_XCS_POINT* ring);
/// Frees the header and its ring through its class and stores null.
void ag_xcs_header_free(AG_XCS_HEADER** header);
/// Frees every point of the ring and clears the head.
void ag_xcs_points_free(AG_XCS_POINT** head);
/// Unlinks the point from its ring (its neighbours joined) and frees it;
/// nothing for null. The caller moves a ring head that pointed at it.
/// (The general method's point module frees its own points the same way
/// under the name ag_xcs_point_free.)
void ag_xcs_pt_unlink_free(AG_XCS_POINT** point);
/// A new point forming a ring of one, every code unset (-2 sides).
AG_XCS_POINT* ag_xcs_point_alloc();

/// Inserts x into a one-dimensional list keeping ascending order; an equal
/// value goes before the first existing entry that is not below x.
void ag_cp_list_insert_sorted(double x, AG_CP_LIST* list);
/// Makes an empty one-dimensional list when *list is null, then inserts.
void ag_cp_list_add_sorted(double x, AG_CP_LIST** list);

/// Points where the knot-line iso curves of B meet A and those of A meet
/// B, each stored once (3 doubles each) in points, which holds capacity
/// points. Returns the number stored; on a failure of the curve/surface
/// intersection *status is set to its status and 0 is returned (the points
/// already stored stay). When the array is full *status is 4 and the count
/// so far is returned.
int ag_srf_knot_line_points(AG_SURFACE* A, AG_SURFACE* B, double* points, int capacity,
                            int* status);
/// Appends each ring point's C to points (capacity points of 3 doubles)
/// unless it lies within the point tolerance of an earlier entry, then
/// frees the ring. Returns 0, or 1 when a new point found no room.
int ag_xcs_collect_points(double* points, int* count, int capacity, AG_XCS_HEADER* header);

/// Trimming curve in a surface's parameter plane against a plane: the
/// curve (an AG_CURVE, or one AG_SPLINE for the B-spline callback), the
/// surface, a point Q and a normal N. uv and S receive the last evaluation.
struct AG_TE_PLANE_DIST_REC {
    void* curve;
    AG_SURFACE* srf;
    double Q[3];
    double N[3];
    double uv[2];
    double S[3];
};
/// (Q - S(C(t))) . N with C evaluated from the lower side.
double ag_te_plane_dist_cb(double t, void* rec);
double ag_bs_plane_dist_cb(double t, void* rec);

/// The crossing directions of two surfaces touching at (u, v) on A and
/// (u, v) on B, from their second-order derivatives: 0 an isolated contact,
/// 1 or 2 crossing directions, -1 the two agree to second order there; -1
/// with the status word set when a surface could not be evaluated or a
/// direction had no length.
int ag_srf_contact_directions(const double* uvA, AG_SURFACE* srfA, const double* uvB,
                              AG_SURFACE* srfB, int* status);
/// Whether two surfaces touching at the two (u, v) coincide there: both
/// analytic and the same surface within tol (1, else 0), both planar in
/// one plane within tol (1), or agreeing to second order (-1); 0 otherwise
/// and after a status.
int ag_srf_contact_coincident(const double* uvA, AG_SURFACE* srfA, const double* uvB,
                              AG_SURFACE* srfB, double tol, int* status);
