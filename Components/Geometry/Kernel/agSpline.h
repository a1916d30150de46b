#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <cstddef>

/// The B-spline record of the geometry library: construction, freeing,
/// storage size, the structural check and comparison, the tangent-continuity
/// test, and the class record through which the generic operations reach it.
///
/// A B-spline of degree m with n spans (zero-length ones included) has
/// n + 2m - 1 nodes: m - 1 knot-only nodes, `node0` and the n + m - 1 nodes
/// after it carrying control points (dim doubles, plus the weight when
/// `rat` is not 0), `noden` n nodes after `node0`. Equal knot pointers on
/// neighbouring nodes make a multiple knot. A spline lives in a ring of
/// splines through next and prev (a ring of one when alone).
/// Threads: one thread at a time; queries move `node`, the current span.

/// Largest degree the constructors and readers accept; far beyond any
/// degree whose basis can be formed in doubles.
constexpr int AG_MAX_DEGREE = 1024;
/// Largest dimension the constructors accept, as the stream reader does.
constexpr int AG_MAX_DIM = 1 << 20;
/// Most doubles of control data one spline may hold: (n + m) control
/// points of dim values, plus a weight each when rational; 2^24 doubles
/// (128 MiB), far beyond any curve of the system, so that a size from
/// outside cannot make the constructors allocate gigabytes.
constexpr long long AG_MAX_CONTROL_VALUES = 1LL << 24;

/// Control-point width: dim, plus 1 when rational.
inline int ag_spline_width(const AG_SPLINE* bs) {
    return bs->dim + (bs->rat != 0 ? 1 : 0);
}

AG_SPLINE* ag_spline_create();
AG_SPLINE* ag_spline_new_header(int dim, AG_SPLINE* next, AG_SPLINE* prev, int ctype, int m, int n,
                                int rat, int form);
AG_SPLINE* ag_spline_alloc_knots(int dim, AG_SPLINE* next, AG_SPLINE* prev, int ctype, int m, int n,
                                 int rat, int form, int withKnots);
AG_SPLINE* ag_spline_alloc(int dim, AG_SPLINE* next, AG_SPLINE* prev, int ctype, int m, int n,
                           int rat, int form);
AG_SPLINE* ag_spline_alloc_like(const AG_SPLINE* tmpl, int dim, AG_SPLINE* next, AG_SPLINE* prev,
                                int ctype, int rat, int form, double tol);
/// Builds a spline from plain arrays. knots (n + 2m - 1 values, the outer
/// pair of a clamped vector left out) and points (stride doubles apart, dim
/// plus the weight when rational) may be null. Status: 0, -1 degree below 1
/// (or above AG_MAX_DEGREE), -2 spans below 1 (or more control data than
/// AG_MAX_CONTROL_VALUES), -3 bad knots (also non-finite ones), -4
/// non-finite control data or a dimension outside 1..AG_MAX_DIM.
AG_SPLINE* ag_spline_from_data(int m, int n, const double* knots, int stride, const double* points,
                               int dim, int rational, int* status);
AG_SPLINE* ag_spline_dup(const AG_SPLINE* bs);
int ag_spline_destroy(AG_SPLINE** bs);
size_t ag_spline_size(const AG_SPLINE* bs);

int ag_spline_check(AG_SPLINE* bs);
int ag_spline_check_report(AG_SPLINE* bs, int level);
int ag_spline_compare(AG_SPLINE* a, AG_SPLINE* b);

int ag_is_g1(void* ob);
int ag_is_g1_at(void* ob, double t, double cosine);
void ag_g1_check_off();
void ag_g1_check_on();
int ag_g1_check_is_on();

/// Node helpers on a spline's list.
AG_CNODE* ag_cnode_step(AG_CNODE* node, int count);
AG_CNODE* ag_spline_first_node(const AG_SPLINE* bs);
/// Knot value of a node (0 for a missing node or knot).
inline double ag_knot(const AG_CNODE* nd) {
    return nd != nullptr && nd->t != nullptr ? *nd->t : 0.0;
}

/// Registers the class record of AG_SPLINE in the table.
struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_spline_register(AG_CLASS_RECORD** table);
