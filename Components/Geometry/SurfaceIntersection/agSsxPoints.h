#pragma once

#include "Components/Geometry/Kernel/agXss.h"

/// Intersection points of the surface/surface engine and the point
/// segments they are linked into: ring operations that move points between
/// the rings of span pairs, leaf halves and segments, the split of a ring
/// at a parameter line, the building of point segments from runs and the
/// merging of segments whose ends meet.
///
/// Rings are circular and doubly linked, named by their head; an empty
/// ring is null. Every operation takes a ring whose head may change by
/// reference and does nothing for null rings or records. A point belongs
/// to one ring at a time; point records come from the library's
/// allocation hook and are freed with ag_ssx_point_ring_free.
/// Threads: one thread at a time.

/// Direction class of a point's start/end indicator: +1 for 1, 2, 3 (exit,
/// curve end, corner crossing), -1 for -1, -2, -3, else 0 (also for null).
int ag_ssx_dir_sign(const AG_SSX_POINT* P);

/// Cuts the run A, A->next, ..., B out of *head's ring into a ring of its
/// own and closes the rest. When the head lay in the run it moves to the
/// record after B, or becomes null when the run was the whole ring.
void ag_ssx_ring_split(AG_SSX_POINT** head, AG_SSX_POINT* A, AG_SSX_POINT* B);
/// Splices ring R in before *head (after its tail), keeping both orders;
/// an empty *head becomes R. Returns the head.
AG_SSX_POINT* ag_ssx_ring_join(AG_SSX_POINT** head, AG_SSX_POINT* R);
/// Takes rec out of *head's ring; rec becomes a lone ring.
void ag_ssx_ring_unlink(AG_SSX_POINT* rec, AG_SSX_POINT** head);
/// Links a lone record in at the tail of *head's ring (or makes it the ring).
void ag_ssx_ring_append(AG_SSX_POINT* rec, AG_SSX_POINT** head);
/// Takes B out of ring *P and A out of ring *Q and links them into a ring
/// of two, A first; returns A.
AG_SSX_POINT* ag_ssx_ring_pair_up(AG_SSX_POINT** P, AG_SSX_POINT* A, AG_SSX_POINT* B,
                                  AG_SSX_POINT** Q);
/// Moves every point of *P without a span pair into *Q, in ring order.
void ag_ssx_ring_take_unplaced(AG_SSX_POINT** P, AG_SSX_POINT** Q);
/// Moves the points of *source whose V_id is vid into *target (only the
/// first when all is 0); answers how many moved.
int ag_ssx_ring_take_vertex(int vid, int all, AG_SSX_POINT** source, AG_SSX_POINT** target);

/// A new lone point with every field of P (null when P is null or storage
/// runs out).
AG_SSX_POINT* ag_ssx_point_copy(const AG_SSX_POINT* P);
/// Copies every field but the links of P into Q.
void ag_ssx_point_copy_into(const AG_SSX_POINT* P, AG_SSX_POINT* Q);

/// Empties *ring into *lower and *upper by one parameter of each point (u
/// for coord 0, v for 1, of surface A for side 0, of B for side 1): below
/// x - 1e-10 to lower, above x + 1e-10 to upper, and a point on the line
/// to lower with a copy (same V_id) to upper. side or coord above 1
/// reports 5878 through the status hook and leaves every ring as it was.
void ag_ssx_ring_split_at(int side, int coord, double x, AG_SSX_POINT** lower, AG_SSX_POINT** upper,
                          int* status, AG_SSX_POINT** ring);

/// (u, v) (kind 0) or the parameter-plane direction (kind 1) of a point on
/// surface A (side 0) or B (side 1): coordinate coord (0 u, 1 v).
double ag_ssx_point_param(int kind, int coord, int side, const AG_SSX_POINT* P);
/// The same reads of an inactive point's and a common normal point's
/// (u, v) on surface A (side 0) or B (side 1).
double ag_ssx_inactive_param(int coord, int side, const AG_INACTIVE_PT* P);
double ag_ssx_cnorm_param(int coord, int side, const AG_CNORM* P);

/// Side codes of a new segment: those of the first point of the run that
/// is not both tangential and a start/end point; all 0 when there is none.
void ag_ssx_run_sides(const AG_SSX_POINT* run, int* lhsA, int* rhsA, int* lhsB, int* rhsB);
/// Whether the run's start F (mode 0, against the segment's last point) or
/// its end (mode 1, against the segment's first point) meets the segment:
/// 1 same vertex, 2 within the point tolerance and in one direction (with
/// the distance in *dist), 0 not.
int ag_ssx_run_meets_pseg(const AG_SSX_POINT* end, const AG_PSEG* seg, int mode, double* dist);
/// Adds the run (a ring, head first point, tail last) to the segment ring
/// *pseg0: joined behind a segment whose end it continues and/or in front
/// of one whose start continues it, else as a new segment at the tail (and
/// the new head of *pseg0). Returns the segment the run ended in (null when
/// storage ran out; the run is then freed).
AG_PSEG* ag_ssx_pseg_add_run(AG_PSEG** pseg0, AG_SSX_POINT* run);
/// Cuts the run entry..exit out of *ring and adds it to *pseg0. 1.
int ag_ssx_run_to_pseg(AG_SSX_POINT** ring, AG_SSX_POINT* entry, AG_SSX_POINT* exit,
                       AG_PSEG** pseg0);
/// 1 when S's last point meets T's first, 2 when T's last meets S's
/// first (same vertex, not tangential, same place, direction and (u, v)),
/// 0 otherwise or for a segment with an empty end.
int ag_ssx_psegs_meet(const AG_PSEG* S, const AG_PSEG* T);
/// Merges into S every segment of *ring that meets it, until none does.
void ag_ssx_pseg_merge(AG_PSEG** ring, AG_PSEG* S);
/// 1 when a segment is finished: closed (both ends one vertex) or from a
/// curve start (-2) to a curve end (+2).
int ag_ssx_pseg_finished(const AG_PSEG* seg);

/// Leaf context of the leaf pair solver, one per side of a pair.
struct AG_SSX_LEAF {
    int half;      ///< 1 for the lower half made by the latest split
    int split_dir; ///< direction of the split that made this lower half (0 u, 1 v), else -1
    AG_SURFACE* srf;
    AG_SNODE* patch;
    AG_SURFACE* form;  ///< the bispan as one patch; borrowed at the top level
    AG_SURFACE* hform; ///< owned homogeneous copy of a rational leaf's form
};
void ag_ssx_leaf_init(AG_SSX_LEAF* leaf, AG_SURFACE* srf, AG_SNODE* patch);
/// Frees form and hform (a caller that borrowed form clears it first).
void ag_ssx_leaf_free(AG_SSX_LEAF* leaf);
