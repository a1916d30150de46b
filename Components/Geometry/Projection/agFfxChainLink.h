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
