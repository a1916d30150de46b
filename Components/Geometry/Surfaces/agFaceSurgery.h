#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_FACE_CUT;

/// Face and boundary surgery: the topological half of splitting faces along
/// curves and of merging them again. Chains of new trimming edges (boundary
/// records without an owner holding an open run of tedges, see
/// agFaceImprint.h) are spliced into a face's loops, a face is split into
/// two (the new face gets a copy of the surface), holes and slits are added,
/// two loops of one face are merged, and two faces that meet along smooth
/// shared edges are merged back into one.
///
/// A chain handed to an operation gives its tedges away and is left empty
/// (null ring); the caller still owns the empty record. A boundary's `btype`
/// is 0 for the outer loop (counter-clockwise in the parameter plane, the
/// first of the face's ring) and 1 for a hole (clockwise).
/// Threads: one thread at a time.

/// 1 when the end of a's parameter curve and the start of b's coincide
/// within the parameter tolerance (2-D); 0 otherwise or without curves.
int ag_tedges_meet(AG_TEDGE* a, AG_TEDGE* b);

/// Makes b follow a and d follow c in their rings. b's parameter curve
/// starts exactly where a's ends and c's ends exactly where d's starts (the
/// first and last control points are moved); the boxes of those curves and
/// of b's and c's boundaries are marked not computed.
void ag_tedge_chains_splice(AG_TEDGE* a, AG_TEDGE* b, AG_TEDGE* c, AG_TEDGE* d);

/// Exchanges the tedge rings (re-owning every tedge), the boxes and the
/// types of two boundaries.
void ag_boundary_swap_contents(AG_BOUNDARY* a, AG_BOUNDARY* b);

/// A new boundary (same owner, not linked into any ring, type 0 and 1
/// exchanged, -1 kept) walking bd's path the other way: its tedges, in
/// reverse order, have no 3-D edge of their own, a reversed copy of the
/// parameter curve, the opposite `revedge`, and bd's tedge as twin; both
/// sides get `gcon` -2 (a cut inside one face). Null when storage fails.
AG_BOUNDARY* ag_boundary_reversed_copy(AG_BOUNDARY* bd);

/// Inserts chain A followed by chain B after tedge t in t's boundary (every
/// tedge re-owned by it); both chains are emptied. With B the reversed copy
/// of A this is a slit from the boundary into the face and back. Returns 1,
/// 0 when t has no boundary.
int ag_boundary_insert_chains(AG_BOUNDARY* chainA, AG_BOUNDARY* chainB, AG_TEDGE* t);

/// Joins chain A and bdB's ring into one closed loop (A then B) held by
/// bdB, which becomes the last boundary of the face as a hole; A is
/// emptied. Returns 1.
int ag_face_add_inner_loop(AG_FACE* face, AG_BOUNDARY* bdB, AG_BOUNDARY* chainA);

/// p and q lie on two different boundaries of one face; chain A runs from
/// the end of p to the end of q and chain B back. The two loops become one
/// held by p's boundary (a hole when both were holes, else the face's outer
/// boundary, moved to the front); q's boundary is freed and the chains are
/// emptied. Returns 1, 0 when p and q do not lie on two boundaries of one
/// face.
int ag_boundaries_merge_by_chains(AG_BOUNDARY* chainA, AG_BOUNDARY* chainB, AG_TEDGE* p,
                                  AG_TEDGE* q);

/// Splits the face of p along a chain pair whose ends lie on p's and q's
/// common boundary R (A runs from the end of p to the end of q, B back).
/// R keeps one loop, a new face right after the face gets the other with a
/// copy of the surface; unless flip is set the holes inside the new loop
/// move with it. With trim both surfaces are cut down to their outer
/// loops' parameter boxes. Returns 1; 0 with *status set on a failure.
int ag_face_split_by_chains(int flip, AG_BOUNDARY* chainA, AG_BOUNDARY* chainB, AG_TEDGE* p,
                            AG_TEDGE* q, int trim, int* status);
int ag_face_split_by_chains_trim(int flip, AG_BOUNDARY* chainA, AG_BOUNDARY* chainB, AG_TEDGE* p,
                                 AG_TEDGE* q, int* status);

/// A closed loop given twice (hole and outer, reversed copies of each
/// other) splits the face: hole becomes its last boundary, a new face after
/// it gets a copy of the surface with outer as its boundary and takes the
/// holes lying inside outer. Returns 1; 0 when the inside test fails.
int ag_face_split_by_loop(AG_FACE* face, AG_BOUNDARY* hole, AG_BOUNDARY* outer, int trim,
                          int* status);
int ag_face_split_by_loop_trim(AG_FACE* face, AG_BOUNDARY* hole, AG_BOUNDARY* outer, int* status);

/// Unlinks the tedge and its twin from their rings (an emptied boundary
/// gets a null ring, a removed head gives way to the next tedge) and frees
/// the 3-D edge, both parameter curves and both records. *tedge is cleared;
/// returns 0.
int ag_tedge_pair_delete(AG_TEDGE** tedge);

/// The side of the surface's parameter rectangle (0 v min, 1 u max, 2 v
/// max, 3 u min) along which the tedge's parameter curve runs, -1 none.
int ag_tedge_side_of_srf(AG_TEDGE* tedge, AG_SURFACE* srf);

/// The run of meeting tedges through t: *first its first tedge, *end its
/// last. 2 when the whole ring is one closed run, 1 when the run takes the
/// whole ring, 0 when the ring holds further runs. Either out may be null.
int ag_tedge_run_around(AG_TEDGE** end, AG_TEDGE** first, AG_TEDGE* t);

/// Every boundary of bd's ring whose tedges form several runs is split:
/// each further run becomes a boundary of its own inserted before bd (same
/// owner, type 0). A boundary made of one run starts at the run's first
/// tedge. Returns bd.
AG_BOUNDARY* ag_boundary_split_loops(AG_BOUNDARY* bd);

/// Merges face B into face A where they share smooth edges that lie on no
/// side of A's surface rectangle: those tedge pairs are deleted, the loops
/// are regrouped into closed ones, typed by orientation, and B is freed
/// (*faceB cleared). Returns 1, or 0 (nothing changed) without such edges.
int ag_faces_merge(AG_FACE* faceA, AG_FACE** faceB);

/// Applies the chains of a cut ring (agFaceImprint.h) to the faces from
/// `faces` on: each chain becomes a split, a loop merge, a slit or a hole.
/// split, merged and other count what was done. Returns split when anything
/// changed, -1 when nothing did, 0 when a status ends it (the changes made
/// so far stay).
int ag_face_insert_chains(AG_FACE* faces, AG_FACE_CUT* cuts, int* split, int* merged, int* other,
                          int* status);
