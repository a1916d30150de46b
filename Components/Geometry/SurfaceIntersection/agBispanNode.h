#pragma once

#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

struct AG_PATCH_FORMS;
struct AG_SPAN_FORMS;
struct AG_LEAF_PAIR;

/// Bispan subdivision trees of the surface/surface engine: each surface is
/// cut by span count into a binary tree whose leaves are its single
/// bispans, every node with a box of its control points. Leaves whose boxes
/// meet the other tree's are marked, prepared (a Bezier copy of the patch,
/// a tighter box, corner pointers and the boundary edge curves, one per
/// edge line and shared with the neighbour across it) and paired: each
/// prepared leaf lists the leaves of the other tree it may meet, ascending
/// by their lower-left corner (v, then u).
///
/// A bispan is named by the node of the surface's grid at its lower-left
/// corner; knots are compared by pointer (nodes of one knot line share it),
/// so a span whose two knot pointers are equal has zero length and is
/// stepped over. Sides and corners are numbered counter-clockwise: side 0
/// v = v0, 1 u = u1, 2 v = v1, 3 u = u0; corner 0 (u0, v0), 1 (u1, v0),
/// 2 (u1, v1), 3 (u0, v1).
///
/// Ownership: a tree owns its nodes, each leaf its patch forms, the edge
/// forms it built (edge_owned) and its pair list with the pairs' edge
/// intersection rings. Records come from the library's allocation hook.
/// Threads: one thread at a time (preparation moves the surface's current
/// patch and restores it).

struct AG_BISPAN_NODE {
    int nu; ///< non-degenerate u spans under the node (1 for a leaf)
    int nv;
    int uoff; ///< index of the first span among the surface's u spans
    int voff;
    AG_SNODE* corner; ///< lower-left grid node of the node's first bispan
    int serial;       ///< creation number in its tree, 1 for the root (pre-order)
    int flag;         ///< 1 while marked as meeting the other tree
    AG_BISPAN_NODE* parent;
    AG_BISPAN_NODE* child0;
    AG_BISPAN_NODE* child1;
    AG_BOX* box;            ///< 3-D
    AG_PATCH_FORMS* forms;  ///< prepared leaves only
    AG_SPAN_FORMS* edge[4]; ///< boundary curves of the sides; may be shared
    int edge_owned[4];      ///< 1 when this leaf built edge k and frees it
    double* corners[4];     ///< corner control points of the prepared patch
    AG_LEAF_PAIR* pairs;    ///< prepared leaves only
};

/// One leaf of the other tree that a leaf may meet (a null-ended list),
/// with one ring per side of the owning leaf of that side's edge
/// intersections with the other leaf's patch.
struct AG_LEAF_PAIR {
    AG_LEAF_PAIR* next;
    AG_LEAF_PAIR* prev;
    AG_BISPAN_NODE* tnode;
    AG_XCSD* rings[4];
};

/// Numbers of non-degenerate u and v spans; 0 when the surface has no
/// usable node grid (then both are 0).
int ag_bispan_span_counts(AG_SURFACE* srf, int* nu, int* nv);
/// The lower-left node of the surface's first bispan, or null.
AG_SNODE* ag_bispan_first_corner(AG_SURFACE* srf);
/// The node that starts the next non-degenerate span after P in u (v), or
/// null at the end of the grid.
AG_SNODE* ag_bispan_step_u(AG_SNODE* P);
AG_SNODE* ag_bispan_step_v(AG_SNODE* P);

/// Builds, marks, prepares and pairs the trees of A and B and writes the
/// roots last. On a status both trees are freed and nothing is written.
void ag_bispan_trees_build(AG_SURFACE* A, AG_SURFACE* B, int reserved, double tol,
                           AG_BISPAN_NODE** rootA, AG_BISPAN_NODE** rootB, int* status);
/// The full tree of a surface (null when it has no bispan).
AG_BISPAN_NODE* ag_bispan_tree_new(int reserved, double tol, AG_SURFACE* srf);
AG_BISPAN_NODE* ag_bispan_node_build(AG_SURFACE* srf, AG_SNODE* P, int nu, int nv, int uoff,
                                     int voff, int reserved, double tol, int* serial);
/// Box of one bispan's control points (made plain for a homogeneous net);
/// 0, or -1 when it could not be formed.
int ag_bispan_leaf_box(AG_SURFACE* srf, AG_SNODE* P, AG_BOX* box);
void ag_bispan_tree_free(AG_BISPAN_NODE** root);

void ag_bispan_trees_mark(AG_BISPAN_NODE* a, AG_BISPAN_NODE* b, double tol);
void ag_bispan_tree_unmark(AG_BISPAN_NODE* node);
void ag_bispan_tree_reboxes(AG_BISPAN_NODE* node);
void ag_bispan_trees_pair(AG_BISPAN_NODE* a, AG_BISPAN_NODE* b, double tol, int* status);
/// Sorts a pair list ascending by the other leaf's corner (v, then u).
void ag_bispan_pairs_sort(AG_LEAF_PAIR** list);
void ag_bispan_tree_sort_pairs(AG_BISPAN_NODE* root);
/// Gives every leaf of B named by a pair of a leaf L of A a pair naming L.
void ag_bispan_pairs_mirror(AG_BISPAN_NODE* rootA);
/// The leaf of the bispan whose corner node is P, or null.
AG_BISPAN_NODE* ag_bispan_tree_find(AG_BISPAN_NODE* root, AG_SNODE* P);
/// Prepares the flagged leaves under node.
void ag_bispan_leaf_prepare(AG_SURFACE* srf, AG_BISPAN_NODE* node, AG_BISPAN_NODE* root,
                            int* status);
/// Corner pointers and edge forms of a prepared leaf.
void ag_bispan_leaf_edges(AG_BISPAN_NODE* leaf, AG_SURFACE* srf, AG_BISPAN_NODE* root);
/// 1 when the bispan at P builds the edge form of its side k.
int ag_bispan_side_owned(AG_SURFACE* srf, AG_SNODE* P, int k);
/// Corner node of the bispan across side k (over zero-length spans and
/// across the seam of a closed direction), or null.
AG_SNODE* ag_bispan_neighbour(AG_SNODE* P, int k, AG_SURFACE* srf);

/// Leaf walk in left-to-right order (child0's subtree first).
AG_BISPAN_NODE* ag_bispan_first_leaf(AG_BISPAN_NODE* node);
AG_BISPAN_NODE* ag_bispan_next_leaf(AG_BISPAN_NODE* leaf);
int ag_bispan_leaf_count(AG_BISPAN_NODE* root);

/// Bispan addressing: (u, v) of corner k (0..3); of the midpoint of side
/// k (other k leave the outputs alone); and where (u, v) lies in the
/// bispan: *corner 0..3 or -1, *side 0..3 or -1 (both -1 inside).
void ag_bispan_corner_uv(AG_SNODE* P, int k, double* u, double* v);
void ag_bispan_side_mid(AG_SNODE* P, int k, double* u, double* v);
void ag_bispan_uv_locate(AG_SNODE* P, double u, double v, int* corner, int* side);
/// Every bispan of the surface holding (u, v) of the bispan at P (1, 2 or
/// 4: the given one first, then those across a side or around a corner the
/// point lies on, over seams), each with the point's (u, v) written with
/// that bispan's own knots. nodes and uv (pairs) hold 4 entries.
int ag_bispans_at_uv(AG_SURFACE* srf, AG_SNODE* P, double u, double v, AG_SNODE** nodes,
                     double* uv);
