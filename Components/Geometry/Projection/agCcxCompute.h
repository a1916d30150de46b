#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_CCX_PAIR;
struct AG_CRV_TREE_NODE;

/// The light curve/curve intersection: intersects the two curves of an
/// `AG_CCX_PAIR` with the library's point tolerance and leaves a ring of
/// nodes sorted by the parameter on crvA (ties by crvB), without repeats.
/// Lines, circles and one-span conics are answered in closed form; other
/// pairs are compared by descending the lazy subdivision trees of both
/// curves and intersecting leaf span pairs, closed forms first, then the
/// end tests and the capsule-tree walk of the span pair driver.
///
/// Status of `ag_ccx_compute`: 0 normal; 1 the form of a curve cannot be
/// computed; 2 the closed forms raised their flag; 3 the span-pair search
/// raised its flag (a conic that was not one, or a span pair whose search
/// failed, ran out of its step bound or was stopped by the interrupt hook;
/// such a span pair adds nothing). The
/// nodes found so far stay in the ring. The caller passes an empty ring
/// and owns it afterwards.
/// Threads: one thread at a time.

/// Pending pair of tree nodes; pushing raises both nodes' `refs`, popping
/// lowers them.
struct AG_TREE_PAIR {
    AG_TREE_PAIR* next;
    AG_CRV_TREE_NODE* A;
    AG_CRV_TREE_NODE* B;
};

void ag_ccx_compute(AG_CCX_PAIR* pair, int* status);
/// The general path. treeA and treeB may be null (no trees kept); when they
/// point at a null tree, the tree built is stored there when keep is at
/// least 1. Kept trees are reused and not released.
void ag_ccx_subdivide(AG_CCX_PAIR* pair, AG_CRV_TREE_NODE** treeA, AG_CRV_TREE_NODE** treeB,
                      int keepA, int keepB, int* flag);
/// Removes repeated nodes (overlap starts survive) and sorts the ring by a,
/// then b, leaving overlap pairs in place.
void ag_ccx_nodes_tidy(AG_CCX_PAIR* pair);
/// Intersects the spans of two leaves into the pair's ring in order through
/// the span pair driver (`ag_span_pair_intersect`); flag 1 when its closed
/// forms failed, 2 when its search did.
void ag_ccx_span_pair(AG_CRV_TREE_NODE* leafA, AG_CRV_TREE_NODE* leafB, AG_CCX_PAIR* pair, int dim,
                      int* flag);
/// Span form of a curve tree's leaf: its span as a one-span Bezier spline
/// in plain rational form, the caller's to free; null when the span cannot
/// be copied.
AG_SPLINE* ag_ccx_leaf_span(AG_CRV_TREE_NODE* leaf);
/// 0 when memory runs out.
int ag_tree_pair_push(AG_CRV_TREE_NODE* A, AG_CRV_TREE_NODE* B, AG_TREE_PAIR** stack);
/// 1 when a pair was popped, 0 when the stack is empty (both outputs null).
int ag_tree_pair_pop(AG_TREE_PAIR** stack, AG_CRV_TREE_NODE** A, AG_CRV_TREE_NODE** B);
/// The subdivision walk of two curve trees from their roots: pairs of
/// nodes whose boxes lie closer than sqrt(d2) are expanded down to pairs of
/// leaves, which go to leaf (a non-zero answer is stored in *flag); a leaf
/// whose box lies inside the other node's is paired with that node whole.
/// Trees are freed as the walk goes. When the walk cannot start (a root
/// missing, no storage) both roots are freed and *flag is 1; storage
/// running out later stores shortFlag and skips those pairs.
void ag_tree_pair_walk(AG_CRV_TREE_NODE* rA, AG_CRV_TREE_NODE* rB, int dim, double d2,
                       int (*leaf)(AG_CRV_TREE_NODE* X, AG_CRV_TREE_NODE* Y, void* context),
                       void* context, int shortFlag, int* flag);
