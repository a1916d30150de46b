#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_PATCH_FORMS;

/// Box tree over the patches of a surface, for the curve/surface search:
/// every node stands for a rectangular range of non-degenerate patches and
/// holds a box of the control points acting on that range. Children (two
/// halves, split across the direction with more spans) are made the first
/// time a node is split; a one-patch node gives the Bezier form of its
/// patch and then tightens its box once to the patch's own box.
/// Ranges, nodes and boxes come from the library's allocation hook and go
/// back through the free hook with their own sizes. The surface must
/// outlive its tree and stay unchanged. Threads: one thread at a time.

struct AG_PATCH_RANGE {
    AG_SNODE* node; ///< grid node at the lower u and v corner
    int uspans;     ///< non-degenerate u spans; 0 once a leaf's box was tightened
    int vspans;
};

struct AG_PATCH_NODE {
    AG_PATCH_RANGE* range; ///< owned
    AG_BOX* box;           ///< 3-D box, owned
    AG_PATCH_NODE* parent;
    AG_PATCH_NODE* child0;
    AG_PATCH_NODE* child1;
    int use; ///< nonzero while a caller works under the node
};

/// Root over the whole surface (box copied from the surface's box); null
/// for a null surface or when memory runs out.
AG_PATCH_NODE* ag_patch_tree_new(AG_SURFACE* srf);
/// 1 for a leaf (count 1, children[0] the node itself); 0 with the two
/// children (made on first request); -1 when memory runs out (count 0).
int ag_patch_node_children(AG_SURFACE* srf, AG_PATCH_NODE* node, int* count,
                           AG_PATCH_NODE** children);
/// The Bezier patch of a leaf in a new forms holder (*forms, the caller's;
/// its rational form has type 103 and the patch's own knot rectangle).
/// 1 when the node's box was tightened by this call, 0 otherwise (also on
/// failure, with *err set).
int ag_patch_node_forms(AG_PATCH_NODE* leaf, AG_SURFACE* srf, AG_PATCH_FORMS** forms, int* err);
/// Frees the tree below a node that is not in use and has no parent; a
/// child in use is only detached.
void ag_patch_tree_free(AG_PATCH_NODE* node);
void ag_patch_range_init(AG_PATCH_RANGE* range, AG_SURFACE* srf);
/// Both halves null for a single patch; the halves come from the
/// allocation hook.
void ag_patch_range_split(AG_PATCH_RANGE** halves, const AG_PATCH_RANGE* range);
/// Box of the control points acting on the range (overwritten).
void ag_patch_range_box(const AG_PATCH_RANGE* range, AG_BOX* box, AG_SURFACE* srf);
/// Steps from node over k non-degenerate u (v) spans, skipping degenerate
/// ones: the number of grid nodes passed plus the degree.
int ag_snode_cv_count_u(AG_SNODE* node, int k, int mu);
int ag_snode_cv_count_v(AG_SNODE* node, int k, int mv);
/// Live tree nodes (for leak checks in tests).
int ag_patch_tree_live_nodes();
