#pragma once

#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agRecords.h"

#include <cstdint>

/// What the trimming code uses to turn closed loops of trimming edges back
/// into faces and to chain intersection segments: the boundary nesting tree
/// (outer loops own their holes, holes own the islands inside them), rings
/// of single items, face sets across twin edges, and chains of segments per
/// face. Every record here begins with next and prev and is allocated and
/// released through the library's hooks. Functions taking a status word
/// return at once when it is non-zero; the containment test's codes pass
/// through unchanged. Threads: one thread at a time.

/// Node of a boundary nesting tree.
struct AG_LOOP_NODE {
    AG_LOOP_NODE* next;
    AG_LOOP_NODE* prev;
    int32_t outer; ///< 1 outer loop, 0 hole
    AG_BOUNDARY* boundary;
    AG_LOOP_NODE* children;
};

/// Entry of a ring of single items.
struct AG_RING_ITEM {
    AG_RING_ITEM* next;
    AG_RING_ITEM* prev;
    void* item;
};

/// A chain of segments (first and last segment record), or in a per-face
/// list the face (first) and its chain list (last).
struct AG_CHAIN_NODE {
    AG_CHAIN_NODE* next;
    AG_CHAIN_NODE* prev;
    void* first;
    void* last;
};

// Boundary nesting tree.
AG_LOOP_NODE* ag_loop_node_new(AG_LOOP_NODE* next, AG_LOOP_NODE* prev, int outer,
                               AG_BOUNDARY* boundary, AG_LOOP_NODE* children);
void ag_loop_tree_insert(AG_LOOP_NODE* node, AG_LOOP_NODE* root, int* status);
AG_LOOP_NODE* ag_loop_tree_find(AG_BOUNDARY* b, AG_LOOP_NODE* node, int* status);
AG_LOOP_NODE* ag_loop_ring_after_largest(AG_LOOP_NODE* ring, AG_SURFACE* srf);
AG_LOOP_NODE* ag_loop_node_remove(AG_LOOP_NODE* node, int keep, AG_BOUNDARY** discard,
                                  AG_RING_ITEM** edges);
/// Makes one face per outer loop of the ring from node on, each with its
/// holes; the last at depth 0 reuses the given face, the others are new
/// faces after it. The nodes are freed; returns null.
AG_LOOP_NODE* ag_loop_tree_make_faces(AG_FACE* face, AG_LOOP_NODE* node, int trim, int depth,
                                      int* status);
void ag_loop_tree_add_holes(AG_BOUNDARY* ring, AG_LOOP_NODE* tree, AG_BOUNDARY** discard,
                            AG_RING_ITEM** edges, int* status);

// Item rings.
AG_RING_ITEM* ag_ring_add_after_head(void* item, AG_RING_ITEM** head);
int ag_ring_contains_not(AG_RING_ITEM** head, void* item);
void ag_ring_add_unique(void* item, AG_RING_ITEM** head);
void ag_ring_remove_item(void* item, AG_RING_ITEM** head);
void ag_ring_remove_item_next(void* item, AG_RING_ITEM** head);
/// Frees every entry (not the items); the head ends null.
void ag_ring_free(AG_RING_ITEM** head);
void ag_ring_free_edge_loops(AG_RING_ITEM** head);
void ag_ring_drop_loop_duplicates(AG_RING_ITEM** head);
/// 0 fine, 1 an edge of a loop of ring A is an item of ring B, 2 a broken
/// edge ring.
void ag_ring_check_loops(AG_RING_ITEM* ringA, AG_RING_ITEM* ringB, int* result);

// Face sets.
void ag_faces_collect_neighbours(AG_RING_ITEM* loops, AG_RING_ITEM** faces);
void ag_faces_delete_connected(AG_RING_ITEM** faces);

// Segment chains.
AG_CHAIN_NODE* ag_chain_node_new(AG_CHAIN_NODE* next, AG_CHAIN_NODE* prev, void* first, void* last);
inline AG_CHAIN_NODE* ag_chain_node_make(AG_CHAIN_NODE* next, AG_CHAIN_NODE* prev, void* first,
                                         void* last) {
    return ag_chain_node_new(next, prev, first, last);
}
void ag_chain_free(AG_CHAIN_NODE** node, int freeCurves);
void ag_chain_list_free(AG_CHAIN_NODE** head, int freeCurves);
void ag_chain_add_segment(AG_FFX_SEGMENT* seg, int mayAppend, int mayPrepend,
                          AG_CHAIN_NODE* faceNode);
bool ag_chain_vertex_unique(AG_FFX_SEGMENT* seg, AG_FFX_SEGMENT* remaining, int atEnd,
                            AG_CHAIN_NODE* chains);
void ag_chain_build(AG_CHAIN_NODE* faceNodes);
AG_CHAIN_NODE* ag_chain_face_node(void* face, AG_CHAIN_NODE** head);
void ag_chain_queue_segments(AG_FFX_SEGMENT* ring, AG_CHAIN_NODE* faceNode);
void ag_shells_intersect(AG_SHELL* a, AG_SHELL* b, AG_CELL* pairs, void* context, double tol,
                         AG_CHAIN_NODE** facesA, AG_CHAIN_NODE** facesB, int* status);
