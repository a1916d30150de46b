#pragma once

#include "Components/Geometry/IntersectionCurves/agSpxPoints.h"

struct AG_CRV_TREE_NODE;
struct AG_PATCH_NODE;

/// The general curve/surface intersection: the curve's span tree against
/// the surface's patch tree, pairs rejected by their boxes, down to single
/// span/patch pairs whose points (from the span/patch search of
/// `agSpxSolve.h`) are merged into the ring of the header
/// (`AG_XCS_HEADER`, sorted along the curve). Also the ring's own rules:
/// inserting with merging of repeats and reconciling of side codes, and
/// marking the points at the curve's ends.
///
/// Trees may be kept between calls in the caller's cells; otherwise they
/// live for one call. Every 500th span/patch subdivision call polls the
/// interrupt hook: a stop sets the error cell to 5836 and frees whatever
/// the call built; a ring that was empty before the call is emptied again.
/// Threads: one thread at a time.

/// Runs the subdivision into the header's ring. A cell holding a tree
/// reuses it; after the run a cell receives its root when its keep flag is
/// positive, else null. Error cell: 0, 1 careless input (no curve or
/// surface, a dimension other than 3, a tolerance not above 0, data that
/// is not finite), 5836 interrupted, or the code of a failed service.
void ag_xcs_intersect_general(AG_XCS_HEADER* h, AG_CRV_TREE_NODE** spanTree,
                              AG_PATCH_NODE** patchTree, int keepSpan, int keepPatch, int* err);
/// 1 inserted, 0 merged into an existing point (the caller frees p).
int ag_xcs_point_insert(AG_XCS_POINT* p, AG_XCS_HEADER* h);
/// Moves every point of the ring into the header, freeing merged ones;
/// the ring cell ends null.
void ag_xcs_points_merge(AG_XCS_HEADER* h, AG_XCS_POINT** ring);
/// Drops the points inside a run of overlap (within the surface on both
/// sides, and so are their neighbours), keeping the run's two ends: the
/// seams between spans and patches that a lying curve crosses.
void ag_xcs_overlap_thin(AG_XCS_HEADER* h);
/// from -2 on points at the curve's first parameter, to -2 at its last.
void ag_xcs_mark_curve_ends(AG_XCS_HEADER* h);
void ag_xcs_subdivide(AG_CRV_TREE_NODE* span, AG_PATCH_NODE* patch, int keepSpan, int keepPatch,
                      AG_XCS_HEADER* h, int* err);
void ag_xcs_bispan_solve(AG_SPX_CTX* ctx, int* err, AG_CRV_TREE_NODE* span, AG_PATCH_NODE* patch,
                         AG_SURFACE* srf);

/// Folds a point found again into the one kept: the nearer of the two
/// positions, the union of their knot, direction and tangency marks, and
/// the sides the kept point lacks.
void ag_xcs_point_absorb(AG_XCS_POINT* kept, const AG_XCS_POINT* merged);

/// The same services under the names and argument orders of the
/// curve/surface entry.
void ag_xcs_general(AG_XCS_HEADER* h, AG_CRV_TREE_NODE** curveTree, AG_PATCH_NODE** surfaceTree,
                    int keepCurve, int keepSurface, int* flag);
void ag_xcs_mark_ends(AG_XCS_HEADER* h);
int ag_xcs_pt_insert(AG_XCS_POINT* p, AG_XCS_HEADER* h);
void ag_xcs_move_pts(AG_XCS_HEADER* h, AG_XCS_POINT** ring);
