#pragma once

#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agRecords.h"

/// Trimming-edge crossings of a face pair: which 3-D curve a trimming edge
/// is scanned with, and the pruning of the face pairs' boundary points
/// after the scan (points the edge scans flagged that are no true
/// crossings of a face boundary go; a pair left without points goes too).
///
/// Boundary points are the face pair's AG_FFX_POINT records: `codeA` the
/// sense (+-3 a crossing of a face boundary), `i0` and `i1` the edge flags
/// of the two faces.
/// Threads: one thread at a time.

/// The 3-D curve to scan trimming edge te with: its own ->edge; without
/// one and with flag set, its twin's ->edge when both edges have owner
/// boundaries (the twin on another face, or across a seam of the same
/// face: a curve over the seam leaves the face on one side and enters it
/// on the other, and both crossings are found); otherwise null.
void* ag_tedge_scan_edge(AG_TEDGE* te, int flag);

/// Removes from every face pair of *pairs (visited once each, from the
/// head) the boundary points with an edge flag set and a sense other than
/// 3 or -3; a pair whose last point goes is unlinked and freed (*pairs
/// follows a removed head, and becomes null when no pair is left).
void ag_ffx_bpoints_prune(AG_FFX_PAIR** pairs);

struct AG_SHELL;

/// The crossing list of a scan: a pair map (agFfx.h) keyed by (trimming
/// edge, face crossed), each node holding the ring of crossing records
/// found for that edge on that face.
using AG_FFX_XLIST = AG_CELL;
AG_FFX_XLIST* ag_ffx_xlist_new();
void ag_ffx_xlist_free(AG_FFX_XLIST** list);
/// Moves the ring of crossings (taken) under (te, face); status -1 for a
/// null list.
int ag_ffx_xlist_add(AG_FFX_XLIST* list, AG_TEDGE* te, AG_FACE* face, AG_FFX_CROSS* crosses,
                     int* status);

/// Where trimming edge te (of its own face, here "A") crosses into or out
/// of the common region of its face and face F ("B"): every hit of the
/// edge on F's surface that lies inside or on F, at which the two faces
/// cut (not tangent), becomes a crossing record with vertex id 0, the
/// point, dir = unit(nB x nA) with each normal turned by its face's
/// `flipnorm`, sense -3 where the curve along dir enters the common region
/// and 3 where it leaves it, (u, v) and (du, dv) on both surfaces, te with
/// its parameter and on-edge flag 1, and F's boundary edge when the point
/// lies on it. tol is raised to at least the point tolerance. The chain
/// (null when none) goes to *out; a failing hit search sets *status.
void ag_tedge_face_crossings(AG_TEDGE* te, AG_FACE* F, double tol, AG_FFX_CROSS** out, int* status);

/// The crossings of every trimming edge of first (a face or a shell) with
/// every face of second near it, added to the list. A wrong class sets
/// *status to -1. The result carries no meaning (0).
int ag_ffx_tedge_crossings(void* first, void* second, double tol, int flag, AG_FFX_XLIST* list,
                           int* status);

/// The face pairs of a run from the two scans: the crossings of listA
/// (A's edges against B's faces) go to pair (A's face, B's face) as they
/// are; those of listB (B's edges against A's faces) go to pair (A's
/// face, B's face) with their roles swapped. A crossing of listB at the
/// point of one already in the pair with the same sense (a corner where
/// both boundaries meet) is dropped. Every crossing left gets the next
/// vertex id of *counter (idA = idB), but one at the point of a crossing
/// of the other sense on the twin side of the same face's seam takes that
/// crossing's id (one vertex, left and entered again), and reverse flags revA = A's
/// `flipnorm`, revB = not B's. Both lists end empty; pairs are added to
/// the pair ring holder.
void ag_ffx_pairs_from_xlists(AG_FFX_XLIST* listA, AG_FFX_XLIST* listB, int* counter,
                              AG_CELL* pairs);
