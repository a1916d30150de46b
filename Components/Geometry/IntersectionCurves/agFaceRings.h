#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Utilities over rings of faces that share (or should share) one surface,
/// their boundary loops and trimming edges: counting ring members, sharing,
/// copying, replacing and trimming the surface, collecting seam edges and
/// the free parameter curves, cancelling matching edges of two lists, and
/// healing loops that hold slit pairs (an edge and its twin in one loop).
/// Threads: one thread at a time.

/// Members of a ring of faces, boundaries, trimming edges or shells (next
/// until null or back at the first); 0 for null.
int ag_ring_count(void* first);
/// Every other face uses the first face's surface (its own is freed); 0.
int ag_face_ring_share_surface(AG_FACE* first);
/// Every face after the first gets its own copy of the first's surface; -1
/// for a null cell or face.
int ag_face_ring_copy_surface(AG_FACE** first);
/// Every face gets srf; the first face's old surface is returned, or freed
/// (null returned) when freeOld is set.
AG_SURFACE* ag_face_ring_set_surface(AG_FACE* first, AG_SURFACE* srf, int freeOld);
/// Cuts the shared surface to the union of the outer loops' parameter
/// boxes; 0.
int ag_face_ring_trim_surface(AG_FACE* first);
/// Appends the face's outer-loop edges that run straight along a seam to
/// the list; the list's count.
int ag_face_seam_tedges(AG_FACE* face, AG_LIST* list);
/// Removes pairs of edges (one of each list) with the same end points
/// (either direction) on the surface; 1 when a pair was removed.
int ag_tedge_lists_cancel(AG_SURFACE* srf, AG_LIST* a, AG_LIST* b);
/// Appends one merged B-spline of every parameter curve of the ring's faces
/// that does not run along a domain side; -1 for a null ring.
int ag_face_ring_free_pcurves(AG_FACE* first, AG_LIST* list);
/// Removes the slit pairs of the ring's loops: a loop of only the pair
/// goes, neighbouring pair edges are dropped, and a pair between other
/// edges cuts its loop in two. -1 for a null ring.
int ag_face_ring_heal(AG_FACE* first);
