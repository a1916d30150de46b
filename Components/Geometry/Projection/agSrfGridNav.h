#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Navigation of a surface's node grid by position. Columns are counted
/// from node0 (column 0, so noden is column nu); the grid runs from column
/// 1 - mu to nu + mu - 1, rows likewise with mv and nv. Knot multiplicity
/// is pointer sharing between neighbouring nodes.
/// Threads: any; nothing is written except the current node of
/// ag_srf_patch_cp_count.

/// The node at column i, row j; null outside the grid or for a refused
/// surface.
AG_SNODE* ag_srf_node_at(AG_SURFACE* srf, int i, int j);
/// Column and row of a node of the grid (the inverse of ag_srf_node_at).
void ag_srf_node_index(AG_SURFACE* srf, AG_SNODE* node, int* column, int* row);
/// Positions per direction: 0 the first line, 1 node0's, 2 noden's, 3 the
/// last line.
AG_SNODE* ag_srf_grid_node(AG_SURFACE* srf, int upos, int vpos);
/// The node of the last control point.
AG_SNODE* ag_srf_last_cp_node(AG_SURFACE* srf);
/// The last node of the next group of equal knots after node along u
/// (dir 1) or v (dir 0); null at the end of the domain.
AG_SNODE* ag_snode_next_knot(AG_SURFACE* srf, AG_SNODE* node, int dir);
/// a plus the node steps taken to pass k distinct knots along u (v).
int ag_snode_advance_u(AG_SNODE* node, int k, int a);
int ag_snode_advance_v(AG_SNODE* node, int k, int a);
/// Multiplicity of the node's u (dir 0) or v (dir non-zero) knot; 0 for a
/// null node or knot.
int ag_snode_knot_mult(AG_SNODE* node, int dir);
/// Every knot of u (dir 0) or v (dir 1), one per node, written from index
/// 1 - mu (1 - mv) of array on, so that node0's knot lands at index 0.
void ag_srf_knots_to_array(AG_SURFACE* srf, double* array, int dir);
/// The number of control points of the sub-grid covering the patches from
/// the one holding uv0 to the one holding uv1; the current node is left at
/// uv1's patch. 0 for refused input.
int ag_srf_patch_cp_count(const double* uv0, const double* uv1, AG_SURFACE* srf);
