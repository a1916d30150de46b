#pragma once

#include "Components/Geometry/IntersectionCurves/agTedl.h"
#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Kernel/agXss.h"

/// Intersection of two trimmed faces into new trimming edges, one ring of
/// `AG_TEDL` records for each face (parallel: record k of both rings is
/// the same piece of intersection curve; the A record's edge owns the 3-D
/// curve, the B record's edge is its twin).
///
/// A run first finds where the trimming edges of each face cross the other
/// face (agFfxTedgeCrossings.h), gathers those crossings per face pair,
/// then intersects the pair: two analytic surfaces (plane, cylinder,
/// cone, sphere) go to their closed-form routine, every other pair (and a
/// closed-form routine that declines or finds nothing although the pair
/// has crossings) to the general surface/surface engine, whose traced
/// segments are cut down to both faces and fitted into edges. The edges
/// are then oriented, their ends tied to the crossings, and pieces along a
/// shared stretch of boundary added (agXffComplete.h).
///
/// Careless input (a null or non-face argument, surfaces with values that
/// are not finite, a tolerance not above 0 or not finite) gives no records
/// and status -1; an interrupt (the kernel's progress entry asking to
/// stop between the engine's phases) gives no records and status -2.
/// Neither path leaves anything behind.
/// Threads: one thread at a time; the surfaces' current patches move.

/// Status of careless input, and of an interrupt.
inline constexpr int AG_XFF_BAD_INPUT = -1;
inline constexpr int AG_XFF_INTERRUPTED = -2;

/// ag_xff_compute_ex (header, 1, status); returns 0.
int ag_xff_compute(AG_XFF_HEADER* header, int* status);
/// 0 at once for a null header, fA the same (non-null) face as fB, or face boxes
/// apart by more than max(2e-6, ftol). Otherwise the header's nteAdp and
/// nteBdp receive the two rings (null when nothing was found; what they
/// held before is overwritten, not freed).
int ag_xff_compute_ex(AG_XFF_HEADER* header, int complete, int* status);

/// One face pair: its two parallel rings into *listA and *listB (null
/// first). Returns the number of shared-boundary edges added last.
int ag_ffx_pair_intersect(int* counter, AG_FFX_PAIR* pair, double tol, AG_TEDL** listA,
                          AG_TEDL** listB, int* status);
/// The general path: the surface/surface engine on the two faces'
/// surfaces, its segments merged with the pair's crossings, cut down to
/// both faces and fitted into edges. Returns the number of pairs made.
int ag_ffx_general(int* counter, AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB,
                   int* status);
/// Both surfaces one analytic surface: only the edges along the shared
/// boundary pieces between a starting crossing and its partner. 1 when
/// the surfaces coincide, else 0.
int ag_ffx_pair_coincident(AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB,
                           int* status);

/// Nonzero when a crossing's (u, v) on A or on B lies on a pole.
int ag_ffx_cross_at_pole(AG_FFX_PAIR* pair);
/// Exchanges A and B in the pair and its crossings; result unchanged.
int ag_ffx_pair_swap(int result, AG_FFX_PAIR* pair);
/// Exchanges A and B in one crossing (or, through next, in every crossing
/// of its ring when applied to each); negates side, and with negate set
/// also dir, duvA and duvB.
void ag_ffx_cross_swap(AG_FFX_CROSS* cross, int negate);
/// Reverses every edge pair of the two parallel rings.
void ag_ffx_reverse_all(AG_TEDL* listA, AG_TEDL* listB);

/// Closed-form routines in the driver's argument order.
int ag_ffx_cyl_cyl(AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB, int* status);
int ag_ffx_cyl_cone(AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB, int* status);
int ag_ffx_sphere_cyl(AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB,
                      int* status);
/// Swapped forms: the routine of the reversed kinds on the swapped pair,
/// the edges reversed back into the (A, B) order.
int ag_ffx_plane_cyl(AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB, int* status);
int ag_ffx_plane_cone(AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB,
                      int* status);
int ag_ffx_plane_sphere(int* counter, AG_FFX_PAIR* pair, double tol, AG_TEDL** listA,
                        AG_TEDL** listB, int* status);
int ag_ffx_cyl_sphere(AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB,
                      int* status);
int ag_ffx_cone_cyl(AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB, int* status);
int ag_ffx_cone_sphere(int* counter, AG_FFX_PAIR* pair, double tol, AG_TEDL** listA,
                       AG_TEDL** listB, int* status);

/// Orientation repair after a closed-form routine for the kind pairs
/// whose routines do not orient by the faces.
void ag_ffx_orient_check(AG_TEDL* listB, AG_FACE* faceB, AG_FACE* faceA, AG_TEDL* listA);
/// 1 when the edge runs along unit(nB x nA) (normals of the faces, the
/// direction negated when their flips differ), else 0.
int ag_ffx_edge_orient_ok(AG_TEDL* tedlA, AG_TEDL* tedlB, AG_FACE* faceA, AG_FACE* faceB);

/// Makes a trimmed segment's roles alternate as the chain walk reads them:
/// a link opens at a negative role and ends at the next point; a positive
/// end hands over to the next point, a record of the same place opening
/// the next link; the last point ends the branch. A point that breaks
/// this (an inner 0, an opening where an end belongs) ends its link and
/// is given again (a copy) to open the next one; the first point opens.
void ag_ffx_segment_roles(AG_PSEG* seg);

/// The kernel's face/face service: the pair node's faces intersected at
/// tol (crossings of the pair are found afresh), each `AG_TEDL` record
/// becoming one `AG_FFX_SEGMENT` (its 3-D curve as a single B-spline, the
/// vertex record of its ids as v0/v1, closed flags for a loop); the
/// records are freed. Careless input sets the status.
void ag_ffx_face_face_service(void* context, void* pairNode, double tol, void** segsA,
                              void** segsB, int* status);
/// Vertex record of an id for the service's segments: one per id and
/// run, so that segments meeting at a crossing share it.
void ag_ffx_service_vertices_free();
/// Installs the service in the kernel's table.
void ag_ffx_register_services();
