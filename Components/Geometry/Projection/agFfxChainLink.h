#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

/// Linking the chains of new trimming edges of a face/face intersection at
/// their boundary vertices, and rebuilding the faces from the linked chains.
///
/// A chain is a run of `AG_TEDL` records linked through their own next/prev
/// from `first` to `last`; a chain start is its first record's start (vertex
/// `V_id0`), a chain end its last record's end (`V_id1`). Linking gives
/// every chain end that lies on the face's old boundary the old tedge it
/// meets (`ote0` / `ote1`) and joins chain ends that meet at one vertex in
/// angular order. Rebuilding splices the chains into the old loops (or
/// closes them into new loops inside the face), sorts the loops into an
/// outer/inner tree and makes the faces.
///
/// Chain nodes and work items come from the library's allocation hook.
/// Failures report through the status hook: 7732-7745 while linking (7738
/// sub-code 1: two ends at a vertex that are not a chain end followed by a
/// chain start), 6125 while rebuilding, 6124 sewing. Joins and splices made
/// before a failure stay made. Threads: one thread at a time.

struct AG_TEDL_CHAIN {
    AG_TEDL_CHAIN* next;
    AG_TEDL_CHAIN* prev;
    AG_TEDL* first;
    AG_TEDL* last;
};

/// One face to rebuild with the ring of its chains.
struct AG_FFX_FACE_WORK {
    AG_FFX_FACE_WORK* next;
    AG_FFX_FACE_WORK* prev;
    AG_FACE* face;
    AG_TEDL_CHAIN* chains;
};

/// A chain node appended at the end of *list (a ring).
AG_TEDL_CHAIN* ag_tedl_chain_new(AG_TEDL_CHAIN** list, AG_TEDL* first, AG_TEDL* last);
/// A work item appended at the end of *list.
AG_FFX_FACE_WORK* ag_ffx_face_work_new(AG_FFX_FACE_WORK** list, AG_FACE* face,
                                       AG_TEDL_CHAIN* chains);
/// Frees the chain nodes (not the TEDLs) of every item and the items.
void ag_ffx_face_work_free(AG_FFX_FACE_WORK** list);

/// Links the chains of every work item. On entry a positive *count lets
/// chain ends without old edges stay unresolved; on return *count is their
/// number.
void ag_ffx_link_chains(AG_FFX_FACE_WORK* work, int* count, int* status);
/// The number of chain ends at vertex d among the chains of the list that
/// holds `chain`, and the old edges before and after the vertex derived
/// from the first old edge kept at such an end. *singular 1 when one of
/// them has no 3-D edge; *seam 1/2/3 when the vertex lies on a u/v seam of
/// a closed surface.
int ag_tedl_vertex_ends(int d, AG_TEDL_CHAIN* chain, int flip, AG_FACE* face, AG_TEDGE** before,
                        AG_TEDGE** after, int* seam, int* singular, int* status);
/// Joins X's end to Y's start (edges and records). X == Y closes the chain.
/// Otherwise one node is removed from *list and freed: X's when X is not the
/// list head (Y then starts where X started), else Y's. Returns the
/// surviving node; *removed gets the freed node's address (for comparison
/// only), or null.
AG_TEDL_CHAIN* ag_chains_join(AG_TEDL_CHAIN* X, AG_TEDL_CHAIN* Y, AG_TEDL_CHAIN** list,
                              AG_TEDL_CHAIN** removed);
/// Links the chain ends with vertex id d (n of them) of the list holding
/// `chain`, sorted in angular order, given the old edges before and after
/// the vertex (either may be null).
void ag_chain_ends_at_vertex(int d, AG_TEDL_CHAIN* chain, AG_TEDL_CHAIN** list, int n,
                             AG_TEDGE* before, AG_TEDGE* after, int* status);
/// The angular order test of three chain ends at one vertex: 1 N lies in
/// the corner from C (arriving) to B (leaving), 0 not, -1 tangent to C, -2
/// tangent to B, -3 tangent to both. A failed test reports 7740.
int ag_chain_end_order(AG_TEDL_CHAIN* nChain, int nSide, AG_TEDL_CHAIN* bChain, int bSide,
                       AG_TEDL_CHAIN* cChain, int cSide, int* status);

/// Cuts and rebuilds every face of the list (face mode 1: new faces get
/// their surfaces cut down to their outer loops). Error 6125 on a failure.
void ag_ffx_faces_rebuild(AG_FFX_FACE_WORK* work, int faceMode, int* status);
/// Rebuilds A's and B's faces and joins both face rings into a new shell;
/// null with *status on a failure (6124: a shell without faces).
AG_SHELL* ag_ffx_sew_shells(AG_SHELL* A, AG_SHELL* B, AG_FFX_FACE_WORK** workA,
                            AG_FFX_FACE_WORK** workB, int faceMode, int* status);

/// The ends at vertex d on a seam of the face's closed surface (seam 1 u,
/// 2 v, 3 both): the ends whose new edges end on one side of the domain
/// (u = u first or u last, v likewise) are sorted and linked apart from
/// those on the other side, each group with the old edges it finds
/// (7735: sub-code 2 sorting, 3 linking).
void ag_chain_ends_on_seam(int seam, AG_TEDL_CHAIN** list, int* status, AG_FACE* face, int d);
/// The ends at vertex d next to an edge without a 3-D curve (a pole): one
/// 3-D vertex may be several corners of the parameter plane, and the ends
/// at each corner are linked on their own; a lone end takes the corner's
/// old edge (7733: sub-code 1 counting, 2 a missing record, 3 an old edge
/// missing, 4 linking).
void ag_chain_ends_singular(AG_TEDL_CHAIN** list, int d, int flip, int* status);
/// The number of chain ends at the corner of the given end (side 0 the
/// start, 1 the end of `chain`) at vertex d: this end, and every end at d
/// whose old edges put it at the same corner (the same old edge after
/// it). *uv the corner (the end of the old edge before it), *before /
/// *after its old edges. 0 with 7792 when the end has no record (1), is
/// not at d or has no old edge (2), its old edges cannot be had (3) or the
/// corner cannot be evaluated (4).
int ag_chain_corner_count(int d, int side, AG_TEDL_CHAIN* chain, int flip, double* uv,
                          AG_TEDGE** before, AG_TEDGE** after, int* status);
/// 1 when the end (side of `chain`) is at vertex d and the old edge after
/// it, derived from its own old edge, is ref; 0 otherwise (also for an end
/// without an old edge). 7793: sub-code 1 a missing record, 2 an old edge
/// without neighbours.
int ag_chain_end_after_edge(int side, AG_TEDL_CHAIN* chain, int d, AG_TEDGE* ref, int flip,
                            int* status);
/// Links the n ends at vertex d whose old edge after is `after` (one uv
/// corner), sorted in angular order from the old edge `before` (7790:
/// sub-code 1 collecting, 2 a count other than n, 3 sorting, 4 linking).
void ag_chain_ends_corner(int d, int flip, AG_TEDL_CHAIN** list, int n, AG_TEDGE* before,
                          AG_TEDGE* after, int* status);
