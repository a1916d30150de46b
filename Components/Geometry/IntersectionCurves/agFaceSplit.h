#pragma once

#include "Components/Geometry/IntersectionCurves/agPcrvPair.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

/// Splitting a face by curves lying on it: the curve becomes new trimming
/// edges (cut at corners sharper than 5 degrees), their ends are snapped
/// onto vertices and onto each other, and each new edge is spliced into
/// the face (agFaceSurgery.h):
/// - a closed loop inside the face splits off an island: the island becomes
///   a new face (after the given one in its ring) bounded by the loop, and
///   the given face gets the loop reversed as a hole; the two loop edges
///   are twins with continuity class 1;
/// - an edge between two points of one loop (a chord) cuts the loop in two:
///   a new face after the given one takes one part (a copy of the surface,
///   cut to its loop's parameter box when the flag is set);
/// - an edge between two loops joins them into one;
/// - an edge with one end on the boundary hangs from it as a slit, one
///   free at both ends becomes an inner slit loop (edges with continuity
///   class -2, twinned with their reverse).
/// The existing trimming edges are cut where a new edge ends on them.
/// Threads: one thread at a time.

/// The first inner knot of the 3-D curve (or of the parameter curve's
/// image) where the tangent turns by more than 5 degrees; 1 with *t, or 0.
int ag_crv_first_corner(AG_FACE* face, AG_CURVE* pcurve, AG_CURVE* curve, double* t);
/// New-edge records of the curve cut at its corners, spliced onto *ring.
void ag_crv_split_corners_tedls(AG_FACE* face, AG_CURVE* pcurve, AG_CURVE* curve, double tol,
                                int keep3d, AG_TEDL** ring, int* error);
/// The face's trimming edge whose parameter curve ends at the start (end 0)
/// or end (1) of the new edge's parameter curve; with several (a vertex)
/// the first passing the vertex test when flag is set.
AG_TEDGE* ag_face_tedge_at_point(int flag, AG_FACE* face, AG_TEDGE* fresh, int end);
/// Snaps the new edges' ends onto nearby vertices and free ends onto each
/// other; the number of ends moved.
int ag_tedl_snap_ends(AG_TEDL* ring, double tol);
/// Inserts the ring's new edges into the face; the number of new faces, -1
/// for an empty ring, a failed edge cut or when nothing was inserted (new
/// edges lying off the face's surface are left out), -2 (*error set) when
/// a new edge cannot be prepared for the surface.
int ag_face_split_by_tedls(AG_FACE* face, double tol, AG_TEDL* ring, int flag, int* newFaces,
                           int* slitPairs, int* error);
/// The same with the flag set: surfaces of faces split off are trimmed.
int ag_face_split_by_tedls_1(AG_FACE* face, double tol, AG_TEDL* ring, int* newFaces,
                             int* slitPairs, int* error);
/// One curve given in 3-D, in (u, v), or both.
int ag_face_split_by_crv_pair(AG_FACE* face, AG_CURVE* curve, AG_CURVE* pcurve, int flag,
                              double tol, int keep3d, int* newFaces, int* slitPairs, int* error);
int ag_face_split_by_crv_pair_1(AG_FACE* face, AG_CURVE* curve, AG_CURVE* pcurve, double tol,
                                int keep3d, int* newFaces, int* slitPairs, int* error);
/// Every face of the ring from face on (faces split off are not revisited)
/// split by the curve; the counts are summed. -2 at the first error, else
/// the number of new faces, -1 when nothing changed.
int ag_faces_split_by_crv_pair(AG_FACE* face, AG_CURVE* curve, AG_CURVE* pcurve, double tol,
                               int keep3d, int* newFaces, int* slitPairs, int* error);
/// The face (alone in its ring meanwhile) split by every pair in turn; the
/// faces split off follow it in its ring. -2 on an error, -1 when nothing
/// happened, else the number of new faces (*count).
int ag_face_split_by_pair_ring(AG_FACE* face, AG_PCRV_PAIR* ring, double tol, int* count,
                               int* error);
/// Split by a list of 3-D curves on the face's surface, or of (u, v)
/// curves: -2 with *error when their parameter or 3-D curves cannot be
/// made, -1 when none results, else as `ag_face_split_by_pair_ring`.
int ag_face_split_by_crvs(AG_FACE* face, AG_CRVS_LIST* curves, double tol, int keep3d, int* count,
                          int* error);
int ag_face_split_by_pcrvs(AG_FACE* face, AG_CRVS_LIST* pcurves, double tol, int* count,
                           int* error);
/// A face lying in its own parameter plane split by a (u, v) curve.
int ag_face_split_by_pcurve(AG_FACE* face, AG_CURVE* pcurve, int flag, double tol, int* newFaces,
                            int* slitPairs, int* error);
/// A point of the region of a closed plane curve (x, y as u, v): 1 with a
/// point inside it, 0 with a point outside it (near it), 2 on failure.
int ag_pcurve_inside_point(AG_CURVE* pcurve, double* uv);
