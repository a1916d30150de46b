#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <cstddef>

/// Attribute lists, custom evaluators, links, B-spline nodes and output
/// lists of the geometry library.
///
/// An object's attribute list is a pointer field holding the first entry;
/// new entries go to the front and each value is owned by its entry and
/// released as its key says. Nodes carry a control point and a pointer to a
/// knot value; neighbouring nodes that share the pointer make a multiple
/// knot and the run owns the value. Output lists are caller storage through
/// which evaluators return a point and its derivatives.
/// Threads: one thread at a time, like the rest of the library.

// Attribute lists (list is the address of the object's list field).
int ag_attr_set(AG_ATTR** list, void* value, int key, size_t size, int mode);
void* ag_attr_find(AG_ATTR* const* list, int key);
void* ag_attr_take(AG_ATTR** list, int key);
void ag_attr_free_value(int key, void** value, size_t size);
void ag_attr_free_all(AG_ATTR** list);

/// The head of a cached surface-of-revolution description (attribute key
/// 37): the record owns the node storage of its two row splines, released
/// before the record itself.
struct AG_REVOLUTION_CACHE {
    AG_CNODE* nodes[2];
    int count[2]; ///< nodes in each block
};

// Custom evaluators of B-splines (attribute key 23).
using AG_CUSTOM_EVAL_FN = int (*)(double t, int nd, AG_SPLINE* bs, double** out);
using AG_CUSTOM_DESTROY_FN = void (*)(AG_CUSTOM_EVAL* rec);
AG_CUSTOM_EVAL* ag_custom_eval_new(AG_SPLINE* owner, double param, int flag, AG_CUSTOM_EVAL* origin,
                                   void* data, AG_CUSTOM_EVAL_FN eval,
                                   AG_CUSTOM_DESTROY_FN destroy);
int ag_spline_has_custom_eval(const AG_SPLINE* bs);
AG_CUSTOM_EVAL* ag_spline_custom_eval_record(const AG_SPLINE* bs);
int ag_spline_custom_eval(double t, int nd, AG_SPLINE* bs, double** out);
int ag_spline_copy_custom_eval(AG_SPLINE* bs, AG_SPLINE* copy, int flag);
void ag_custom_eval_free(AG_CUSTOM_EVAL** rec);
/// Attaches rec to the spline under key 23, replacing an earlier evaluator.
int ag_spline_attach_custom_eval(AG_SPLINE* bs, AG_CUSTOM_EVAL* rec);
int ag_spline_points_from_eval(AG_SPLINE* bs);

// Arc-length cache records.
AG_LENGTH_CACHE* ag_length_cache_new(double tol);
AG_LENGTH_SPAN* ag_length_span_add(AG_LENGTH_SPAN* after, AG_CNODE* node);
void ag_length_cache_free(AG_LENGTH_CACHE** cache);

// Control-point lists.
/// A point node between prev and next (their back links set) with dim
/// coordinates set to 999 (a value no computed point takes, so that an
/// unfilled node shows); null for dim below 1 or when storage cannot be
/// had.
AG_CPOINT* ag_cpoint_new(AG_CPOINT* next, AG_CPOINT* prev, int dim);
/// A new control-point list of count zeroed points of dim coordinates,
/// linked between the lists next and prev (either may be null); null for a
/// negative count, dim below 1 or when storage cannot be had.
AG_CP_LIST* ag_cp_list_new(AG_CP_LIST* next, AG_CP_LIST* prev, int count, int dim);
/// Frees a chain (or a closed ring) of control points from *first with
/// their coordinate arrays of dim doubles; clears the pointer.
void ag_pt_node_list_free(AG_CPOINT** first, int dim);

// Links.
AG_LINK* ag_link_new(AG_LINK* next, AG_LINK* prev, void* ob);
void ag_link_ring_free(AG_LINK** first);
AG_CRVS_LIST* ag_crvs_list_new(void* ob);
void* ag_free_object(void** obp);

// Nodes (dim is the number of doubles of a control point).
AG_CNODE* ag_cnode_new(AG_CNODE* next, AG_CNODE* prev, double* Pw, double* t);
AG_CNODE* ag_cnode_new_point(AG_CNODE* next, AG_CNODE* prev, int dim, const double* P);
void ag_cnode_free(AG_CNODE** node, int dim);
void ag_cnode_list_free(AG_CNODE** node, int dim);
double* ag_cnode_set_knot(AG_CNODE* node, double value);
void ag_cnode_free_knot(AG_CNODE* node);
void ag_cnode_clear_knot(AG_CNODE* node);
void ag_cnode_share_knot(AG_CNODE* node, const AG_CNODE* source);
double* ag_cnode_set_point(AG_CNODE* node, int dim, const double* P);
void ag_cnode_free_point(AG_CNODE* node, int dim);

// Output lists.
AG_OUT_NODE* ag_out_list2_init(AG_OUT_NODE* e0, AG_OUT_NODE* e1, double* P, double* D1);
AG_OUT_NODE* ag_out_list3_init(AG_OUT_NODE* e0, AG_OUT_NODE* e1, AG_OUT_NODE* e2, double* P,
                               double* D1, double* D2);
AG_OUT_NODE* ag_out_list4_init(AG_OUT_NODE* e0, AG_OUT_NODE* e1, AG_OUT_NODE* e2, AG_OUT_NODE* e3,
                               double* P, double* D1, double* D2, double* D3);
AG_OUT_NODE* ag_out_list_init(AG_OUT_NODE* entries, double* base, int k, int step);
AG_OUT_NODE* ag_out_list_carve(AG_OUT_NODE** entries, double** doubles, int k, int step);

/// A record of the given size whose first two fields are next and prev,
/// linked between next and prev (in front of next when only it is given,
/// after prev when only it is given, a ring of one when neither).
void* ag_ring_alloc(void* next, void* prev, size_t bytes);
