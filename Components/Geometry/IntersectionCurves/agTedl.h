#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

/// The new trimming edges of a face/face intersection, one `AG_TEDL` record
/// per edge, kept in two parallel rings: record i of face A's ring and
/// record i of face B's ring describe the same piece of intersection curve.
/// Face A's record owns the edge that holds the 3-D curve and A's parameter
/// curve; face B's record owns B's parameter curve in the twin edge.
///
/// Records come from the library's allocation hook and go back through its
/// free hook; a record owns its trimming edge (`te`). Rings are circular
/// through next and prev, held by any record (the head); null is empty.
/// Threads: one thread at a time.

/// A new record linked between prev and next (pass a head and its prev to
/// append at the end of that ring); with neither given it is a ring of its
/// own. The end-connection fields (eonf0/1, ote0/1, t0/1) are zero. Null
/// when storage cannot be had (te is then not taken).
AG_TEDL* ag_tedl_new(AG_TEDL* next, AG_TEDL* prev, int V_id0, int V_id1, AG_TEDGE* te, int ff_tan0,
                     int ff_tan1, int lhs, int rhs);
/// Unlinks the record from its ring, frees its trimming edge (with its
/// curves) and the record, and clears the reference. Null does nothing.
void ag_tedl_free(AG_TEDL** d);
/// Frees every record of the ring from the head along next; the head
/// reference is cleared. Null or empty does nothing.
void ag_tedl_ring_free(AG_TEDL** head);
/// Appends the second pair (a2, b2) to the first (a1, b1): the curves of
/// the A edge (3-D and parameter) and of the B edge (parameter) are joined
/// into one B-spline each, the tolerances become the larger ones, the
/// first pair takes the second's end vertex and tangency, and the second
/// pair is freed (*a2 and *b2 cleared). With *a1 null the second pair
/// becomes the first and nothing is freed.
void ag_tedl_pair_join(AG_TEDL** a1, AG_TEDL** a2, AG_TEDL** b1, AG_TEDL** b2);
/// Reverses every pair of two parallel rings: the 3-D edge and both
/// parameter curves run the other way on their domains, and the end ids
/// and tangency codes are exchanged. Either ring may be face A's. Nothing
/// when either ring is empty.
void ag_tedl_rings_reverse(AG_TEDL* ring1, AG_TEDL* ring2);
/// Merges the splines of the A edge's 3-D curve and of both parameter
/// curves of every pair, laid end to end from the 3-D curve's first knot,
/// and recomputes their forms. Nothing when either ring is empty.
void ag_tedl_rings_normalize(AG_TEDL* ringB, AG_TEDL* ringA);
