#pragma once

#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Kernel/agXss.h"

/// Services of the surface/surface intersection code around its
/// intersection points (the engine's AG_SSX_POINT records): the index of
/// candidate patch pairs, point records where an intersection curve crosses
/// a patch side, the refinement of a common point of two surfaces, the
/// classification of side crossings, walking from a patch to its neighbour
/// across a side, the nearest record to a crossing, and the ring helpers.
///
/// A patch is named by its lower-left node in the surface's node grid;
/// sides are 0 (v minimum), 1 (u maximum), 2 (v maximum), 3 (u minimum).
/// On the engine record: `pair` is the owner, `V_id` the flag, `s_e_i` the
/// kind (-2/2 a crossing, the sign telling on which side the curve runs; 4
/// not classified; else a side code), `V` the point, `dV` the unit
/// direction, `m_seg` the mark; per side `patch`, `pV`, `dpV` and `sing`
/// (1 for the side of the surface whose side carries the point).
/// Threads: one thread per surface pair (evaluation moves current patches).

// ---------------------------------------------------------------------------
// Patch-pair index

struct AG_BISPAN_ENTRY;

/// Second-level entry: one patch of surface B under a patch of A; six
/// words for the caller, 0 when made.
struct AG_BISPAN_PAIR {
    AG_BISPAN_PAIR* next;
    AG_BISPAN_PAIR* prev;
    AG_BISPAN_ENTRY* entry;
    AG_SNODE* keyB;
    void* caller[6];
};

/// First-level entry: one patch of surface A with its ring of B patches.
struct AG_BISPAN_ENTRY {
    AG_BISPAN_ENTRY* next;
    AG_BISPAN_ENTRY* prev;
    void* holder;
    AG_SNODE* keyA;
    int zero;
    AG_BISPAN_PAIR* pairs;
};

/// The holder of the index: a ring of first-level entries.
struct AG_BISPAN_INDEX {
    AG_BISPAN_ENTRY* ring;
};

/// Finds or inserts the entry for nodeA, then the pair for nodeB under it;
/// *pair receives it. Both rings stay sorted by the key node's u knot value,
/// then its v knot value; a key of equal values goes after the ones there,
/// the same node is found rather than inserted. 0, or -1 when an entry
/// could not be made (nothing changed then).
int ag_bispan_point_insert(AG_BISPAN_INDEX* index, AG_SNODE* nodeA, AG_SNODE* nodeB,
                           AG_BISPAN_PAIR** pair);
/// Frees every entry of the index.
void ag_bispan_index_free(AG_BISPAN_INDEX* index);

// ---------------------------------------------------------------------------
// Patch sides

/// The (u, v) at side parameter t on a side of the patch: side 0 (t, v0),
/// 1 (u1, t), 2 (t, v1), 3 (u0, t).
int ag_patch_side_uv(AG_SURFACE* S, AG_SNODE* node, int side, double t, double* uv);
/// 1 when that side of the patch lies on S's domain boundary.
int ag_patch_side_on_boundary(AG_SNODE* node, int side, AG_SURFACE* S);
/// The patch beyond the side (zero-width knot intervals skipped) with
/// side2 the opposite side; across the domain boundary of a closed
/// direction the patch at the other end. 0 (node2 untouched, side2 -1) at a
/// boundary of an open direction, 1 otherwise.
int ag_patch_across_side(AG_SURFACE* S, AG_SNODE* node, int side, AG_SNODE** node2, int* side2);

// ---------------------------------------------------------------------------
// Side crossings

/// The boundary segment of a crossing as far as these services read it.
struct AG_SSX_BSEG {
    int flag;
    double t;     ///< parameter of the crossing along the side
    double uv[2]; ///< the crossing's (u, v) on the other surface
    double pa[3];
    double pb[3];
    int f1, f2, f3, f4;
};

/// 0..5 from the segment's state flags; with none set, 5 when the curve C
/// at the segment's parameter is tangent to S at its (u, v).
int ag_ssx_segment_class(const AG_SSX_BSEG* seg, void* C, AG_SURFACE* S);
/// On which side the other surface leaves the crossing: 1, -1, 4 (no
/// decision) or 3 (flagged segment or a degenerate side).
int ag_ssx_side_classify(AG_SURFACE* A, AG_SURFACE* B, AG_SNODE* nodeA, AG_SNODE* nodeB, int onA,
                         int side, const AG_SSX_BSEG* seg);
/// 1 and -1 become 2 and -2 when the side lies on its surface's boundary.
int ag_ssx_side_classify_edge(AG_SURFACE* A, AG_SURFACE* B, AG_SNODE* nodeA, AG_SNODE* nodeB,
                              int onA, int side, int code);

/// A record where the intersection curve meets a patch side (onA 1: a side
/// of A's patch, 0: of B's, -1: not classified). Null when a partial stays
/// degenerate, when the surfaces are tangent there, or when a conversion
/// fails (*err set).
AG_SSX_POINT* ag_ssx_boundary_point(AG_SURFACE* A, AG_SURFACE* B, AG_SNODE* nodeA, AG_SNODE* nodeB,
                                    int onA, int side, const AG_SSX_BSEG* seg, const double* uvA,
                                    const double* uvB, void* owner, int* err);
/// Common point of A and B near the given start: the Newton count (> 0)
/// with the final parameters, points and *d = |PA - M| (M the midpoint of
/// the start points); 0 when it fails.
int ag_ssx_point_refine(AG_SURFACE* A, AG_SURFACE* B, const double* uvA0, const double* uvB0,
                        const double* PA0, const double* PB0, double* uvA, double* uvB, double* PA,
                        double* PB, double* d);

/// The record of the ring whose point is nearest the midpoint of the
/// segment's points (the earlier one on a tie); null for an empty ring.
AG_SSX_POINT* ag_ssx_nearest_point(AG_SSX_POINT* ring, const AG_SSX_BSEG* seg, double* d);

// ---------------------------------------------------------------------------
// Rings of records whose first two words are next and prev

/// Inserts e before the head (at the end); an empty ring becomes e alone.
void ag_ring_append(void** head, void* e);
/// Splices the whole ring of e in before *holder's head, or makes it the
/// ring when there is none; returns the head.
AG_SSX_POINT* ag_ssx_ring_adopt(AG_SSX_POINT* e, AG_SSX_POINT** holder);
/// Frees a ring of records made here.
void ag_ssx_points_free(AG_SSX_POINT** ring);
