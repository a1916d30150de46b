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
/// On the engine record: `pair` is the owner and `V_id` the data word (the
/// two caller words, stored unchanged: the engine's span pair and vertex
/// id), `ss_tan` the flag (0 when made), `s_e_i` the kind (-2/2 a
/// crossing, the sign telling on which side the curve runs; 4 not
/// classified; else a side code), `V` the point, `dV` the unit direction,
/// `m_seg` the mark; per side `patch`, `pV`, `dpV` and `sing` (1 for the
/// side of the surface whose side carries the point).
///
/// The engine's own ring operations (split, join, unlink, the typed
/// append, take by vertex id) are in SurfaceIntersection/agSsxPoints.h and
/// the neighbour walk across a patch side is the bispan trees'
/// ag_bispan_neighbour; the services here are built on them rather than
/// beside them. Rings of records made here are freed with the kernel's
/// ag_ssx_point_ring_free.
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
/// direction the patch at the other end (the walk of ag_bispan_neighbour).
/// 0 (node2 untouched, side2 -1) at a boundary of an open direction, 1
/// otherwise.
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
/// of A's patch, 0: of B's, -1: not classified), carrying owner and data.
/// Null when a partial stays
/// degenerate, when the surfaces are tangent there, or when a conversion
/// fails (*err set).
AG_SSX_POINT* ag_ssx_boundary_point(AG_SURFACE* A, AG_SURFACE* B, AG_SNODE* nodeA, AG_SNODE* nodeB,
                                    int onA, int side, const AG_SSX_BSEG* seg, const double* uvA,
                                    const double* uvB, void* owner, int data, int* err);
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
// Records at poles

/// One branch of an intersection curve leaving a pole point, as the pole
/// analyses hand it over: its orientation (1 or -1; 0 none), state (1 for
/// a traced branch) and error words, two pairs of side words, its (u, v)
/// and unit parameter directions on A and on B, and its unit 3-D direction.
/// Branches form a ring (next, prev).
struct AG_SSX_BRANCH {
    AG_SSX_BRANCH* next;
    AG_SSX_BRANCH* prev;
    int orient;
    int state;
    int error;
    int sides1[2];
    int sides2[2];
    double uvA[2];
    double uvB[2];
    double duvA[2];
    double duvB[2];
    double dir[3];
};

/// 1 when the branch may make a record: an orientation, state 1, error 0,
/// and each pair of side words (1, -1) or (-1, 1); the second pair is not
/// asked for when both_pairs is 0.
int ag_ssx_branch_valid(const AG_SSX_BRANCH* branch, int both_pairs);
/// 1 when the branch runs where pt already runs: with s = (orientation 1)
/// for a non-zero mode, else s = (orientation not 1), pt's kind must be
/// negative when s holds (the branch direction taken as it is) and
/// positive otherwise (the direction negated), and that direction must
/// agree with pt's within the angle tolerance.
int ag_ssx_dir_duplicate(const AG_SSX_POINT* pt, const AG_SSX_BRANCH* branch, int mode);
/// The records of a pole of A meeting a pole of B, from the branches the
/// pole-pair analysis found: for each valid branch that is no duplicate of
/// a record already made, kind -2 for orientation 1 (else 2, with the
/// direction and both parameter directions negated), the point midway
/// between A(uvA) and B(uvB), each side the patch holding the branch's
/// (u, v) there, `sing` 1 on A and 0 on B. A ring, or null when no branch
/// gives one (or an evaluation fails).
AG_SSX_POINT* ag_ssx_pole_pair_records(AG_SURFACE* A, AG_SURFACE* B, const AG_SSX_BRANCH* branches,
                                       void* owner, int data);
/// The records of surface S passing through a pole side of surface X (X
/// = A, S = B when onX is set, else X = B, S = A), from the branches the
/// pole-side analysis found near the candidate patch nodeS of S at uvS:
/// valid branches (the second pair of side words not asked for) that are
/// no duplicate of a record of *ring, kind as above with the orientation
/// read the other way when onX is 0; the point S(uvS); X's side the patch
/// holding the branch's (u, v) on X with `sing` 1, S's side nodeS and uvS.
/// New records are appended to *ring; returns how many.
int ag_ssx_pole_records(int onX, AG_SURFACE* A, AG_SURFACE* B, AG_SNODE* nodeS, const double* uvS,
                        const AG_SSX_BRANCH* branches, void* owner, int data, AG_SSX_POINT** ring);

struct AG_POLE_BRANCH;
/// The branches of a pole analysis (a chain of AG_POLE_BRANCH) as the
/// point services read them: orientation = the branch's side, error = its
/// degenerate flag, state 1 unless degenerate, the side words (c3, c4) and
/// (c5, c6), the 3-D direction T. With swap set, the analysis's first
/// surface is B of the pair (its (u, v) and directions go to B's fields).
/// A new ring, or null for an empty chain or a failed allocation.
AG_SSX_BRANCH* ag_ssx_branches_from_pole(const AG_POLE_BRANCH* chain, int swap);
/// Frees a ring of branches and clears the reference.
void ag_ssx_branch_ring_free(AG_SSX_BRANCH** ring);
/// The records where pole side sa of A meets pole side sb of B: the
/// pole-pair analysis's branches through ag_ssx_pole_pair_records. Null
/// when there is none or the analysis reports an error.
AG_SSX_POINT* ag_ssx_pole_pair_points(AG_SURFACE* A, AG_SURFACE* B, int sa, int sb, void* owner,
                                      int data);
/// The records where surface S passes through pole side `side` of surface
/// X (X = A, S = B when onX is set, else X = B, S = A) at S's (u, v) uv of
/// the patch at node: every patch of S holding uv is a candidate, and the
/// pole-side analysis there gives the branches (ag_ssx_pole_records). A
/// ring, or null. Current patches are kept.
AG_SSX_POINT* ag_ssx_pole_points(int onX, AG_SURFACE* A, AG_SURFACE* B, AG_SNODE* node, int side,
                                 const double* uv, void* owner, int data);
/// The engine's form: the points of a contact on pole side `side` of one
/// surface, the other (regular: 0 A, 1 B) at uv of its patch at node,
/// joined to ring (which may be null); V_id is the records' data word.
/// Returns the ring's head.
AG_SSX_POINT* ag_ssx_points_pole(int regular, AG_SURFACE* A, AG_SURFACE* B, AG_SNODE* node,
                                 int side, const double* uv, AG_SSX_POINT* ring, int V_id);
/// The points of a contact lying on pole side sa of A and sb of B, joined
/// to ring (which may be null). Returns the ring's head.
AG_SSX_POINT* ag_ssx_points_pole_pole(AG_SURFACE* A, AG_SURFACE* B, int sa, int sb,
                                      AG_SSX_POINT* ring, int V_id);

// ---------------------------------------------------------------------------
// Rings of records whose first two words are next and prev

/// Inserts e before the head (at the end); an empty ring becomes e alone.
void ag_ring_append(void** head, void* e);
/// Splices the whole ring of e in before *holder's head, or makes it the
/// ring when there is none; returns the head.
AG_SSX_POINT* ag_ssx_ring_adopt(AG_SSX_POINT* e, AG_SSX_POINT** holder);
/// 1 when some record of the ring carries the data word key.
int ag_ssx_ring_has_data(const AG_SSX_POINT* head, int key);
/// Moves the records whose data word is key from *from to the tail of *to,
/// in ring order: all of them when all is set, else the first; answers how
/// many moved (0 when none).
int ag_ssx_ring_move_data(int key, int all, AG_SSX_POINT** from, AG_SSX_POINT** to);
