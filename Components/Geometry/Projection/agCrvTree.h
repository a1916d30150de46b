#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Lazy subdivision tree of a curve for pairwise descent: each node stands
/// for a run of the curve's B-splines or, below a single spline, a run of
/// its spans of non-zero length, with the box of that run. Children are made
/// only when a node is expanded, and a node is freed as soon as it has no
/// parent and no pending pair holds it (`refs`).
///
/// Ranges, nodes and boxes come from the allocation hook and go back through
/// the free hook. The curve must outlive its tree and stay unchanged.
/// Threads: one thread at a time.

struct AG_CRV_RANGE {
    AG_SPLINE* spline; ///< first B-spline of the run
    AG_CNODE* span;    ///< first span node within spline, or null for a run of splines
    int count;         ///< splines (span null) or spans of non-zero length
    int index;         ///< 1-based position of spline in the curve
};

struct AG_CRV_TREE_NODE {
    AG_CRV_RANGE* range;
    AG_BOX* box;
    AG_CRV_TREE_NODE* parent;
    AG_CRV_TREE_NODE* child0;
    AG_CRV_TREE_NODE* child1;
    int refs; ///< pending pairs that hold this node
};

/// Root node for the whole curve, its box a copy of the curve's box; null
/// for a null or empty curve or when memory runs out.
AG_CRV_TREE_NODE* ag_crv_tree_root(AG_CURVE* curve);
/// The root under the name the curve/curve callers use.
AG_CRV_TREE_NODE* ag_crv_tree_new(AG_CURVE* curve);
/// 1 for a leaf (count 1, nodes[0] the node), 0 after expansion (count 2,
/// the two children, made on first request and reused afterwards); -1 when
/// memory runs out.
int ag_crv_tree_expand(AG_CRV_TREE_NODE* node, int* count, AG_CRV_TREE_NODE** nodes, int dim);
/// Frees the node and the subtrees below it that nobody holds; nothing for
/// a node that is held or still has a parent.
void ag_crv_tree_free(AG_CRV_TREE_NODE* node, int dim);

/// Range of the whole curve; 0 for a null or empty curve.
int ag_crv_range_root(AG_CURVE* curve, AG_CRV_RANGE* range);
/// The two halves (the first the larger); both null for a span range of
/// fewer than two spans. The halves come from the allocation hook.
void ag_crv_range_split(const AG_CRV_RANGE* range, AG_CRV_RANGE** first, AG_CRV_RANGE** second);
/// Box of the control points that define the range's spans.
void ag_crv_range_box(AG_BOX* box, const AG_CRV_RANGE* range, int dim);
/// Number of live tree nodes (for leak checks in tests).
int ag_crv_tree_live_nodes();
