#pragma once

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agRecords.h"

/// Node and list operations on point chains (AG_CPOINT), control-point
/// lists, lists of them and surface point arrays, beyond the class
/// records' own methods. Every node and value array comes from the
/// library's allocation hook and goes back with its size.
/// New lists and nodes come from the kernel's ag_cp_list_new and
/// ag_cpoint_new, chains are freed by
/// its ag_pt_node_list_free and lists of lists grow by the object classes'
/// ag_cpl_list_append.
/// Threads: one thread at a time.

void ag_cpoint_free(AG_CPOINT** node, int dim);
/// count new nodes between prev and next; the one after prev, or null (and
/// prev linked to next) for count <= 0.
AG_CPOINT* ag_cpoint_chain_insert(AG_CPOINT* next, AG_CPOINT* prev, int count, int dim);
/// A list around an existing linear chain.
AG_CP_LIST* ag_cp_list_from_chain(AG_CPOINT* first, int dim);
/// Appends a copy of the point after the last (a ring stays closed).
void ag_cp_list_append(AG_CP_LIST* list, const double* P, int dim);
/// Appends a chain after the last node.
void ag_cp_list_append_chain(AG_CP_LIST* list, AG_CPOINT* first);
int ag_cp_list_recount(AG_CP_LIST* list);
/// Every point into a list of dimension dim (extra coordinates 0); into
/// dst when given (it must hold as many nodes), else a new list.
AG_CP_LIST* ag_cp_list_copy_dim(AG_CP_LIST* src, AG_CP_LIST* dst, int dim);
/// Removes points equal to their predecessor within the point tolerance;
/// the number removed.
int ag_cp_list_dedup(AG_CP_LIST* list);
/// The widest of the consecutive pairs; 1 when its squared distance is at
/// least the threshold.
int ag_cp_list_widest_pair(AG_CP_LIST* list, double* first, double* second, double threshold);
AG_CPL_LIST* ag_cpl_list_new(int n, AG_CP_LIST* first, AG_CP_LIST* last);
/// 0 done, 2 not a member, 1 null argument.
int ag_cpl_list_remove(AG_CPL_LIST* list, AG_CP_LIST* member);
void ag_cp_list_free(AG_CP_LIST** list);

AG_SPNODE* ag_spa_node_new(AG_SPNODE* unext, AG_SPNODE* uprev, AG_SPNODE* vnext, AG_SPNODE* vprev,
                           double* values);
void ag_spa_node_free(AG_SPNODE** node, int dim);
/// nu x nv nodes of zeroed values, linked inside the grid; the first node.
AG_SPNODE* ag_spa_grid_new(int nu, int nv, int dim);
/// Frees every node of the grid whose first node *first is; clears it.
void ag_spa_grid_free(AG_SPNODE** first, int dim);
AG_SP_ARRAY* ag_spa_new(int nu, int nv, int dim);
