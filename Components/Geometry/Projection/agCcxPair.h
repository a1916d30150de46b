#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The light curve/curve intersection result: a pair of curves and the
/// ring of nodes where they meet, each node with its parameter on both
/// curves and the point. A node with `ovl` 1 starts a stretch where the two
/// curves coincide; the stretch runs to the node after it.
///
/// Also the ordered insertion of nodes into such a ring (points found by
/// iteration, points compared by position, overlap start/end pairs), which
/// keeps the ring ascending in `a` and free of repeats and of points inside
/// an overlap, and the two Newton iterations that refine a pair of
/// parameters on two one-span splines.
///
/// The caller owns the pair record; the ring belongs to the pair, nodes come
/// from the allocation hook and go back through the free hook. A refused
/// node is freed at once. Threads: one thread at a time.

struct AG_CCX_NODE {
    AG_CCX_NODE* next;
    AG_CCX_NODE* prev;
    double a;    ///< parameter on crvA
    double b;    ///< parameter on crvB
    double P[3]; ///< the point (third coordinate 0 in 2-D)
    int ovl;     ///< 1 when a coincident stretch runs from here to next
};

struct AG_CCX_PAIR {
    AG_CURVE* crvA;
    AG_CURVE* crvB;
    AG_CCX_NODE* pts; ///< ring head, null when empty
};

/// New node {a, b, P, ovl 0} linked at the tail of ring (alone when ring is
/// null); dim coordinates of P are copied. Null when memory runs out.
AG_CCX_NODE* ag_ccx_node_new(AG_CCX_NODE* ring, void* unused, double a, double b, const double* P,
                             int dim);
/// Unlinks *node from its ring and frees it; *node ends null.
void ag_ccx_node_free(AG_CCX_NODE** node);
/// Frees every node of the ring; *ring ends null.
void ag_ccx_ring_free(AG_CCX_NODE** ring);
/// Appends a node to the pair's ring (the head when it was empty).
AG_CCX_NODE* ag_ccx_pair_append(AG_CCX_PAIR* pair, double a, double b, const double* P, int dim);
/// Number of nodes in the pair's ring.
int ag_ccx_pair_count(const AG_CCX_PAIR* pair);

/// -1 when x.a > y.a, 1 when x.a < y.a, 0 when equal.
int ag_ccx_node_cmp(const AG_CCX_NODE* x, const AG_CCX_NODE* y);
AG_CCX_NODE* ag_ccx_seek_fwd(const AG_CCX_NODE* x, AG_CCX_NODE** cursor, AG_CCX_NODE* head);
AG_CCX_NODE* ag_ccx_seek_back(AG_CCX_NODE* head, const AG_CCX_NODE* x, AG_CCX_NODE** cursor);
/// lower: a node at or before x, upper: at or after x (null past an end).
void ag_ccx_bracket(AG_CCX_NODE** cursor, AG_CCX_PAIR* pair, const AG_CCX_NODE* x,
                    AG_CCX_NODE** lower, AG_CCX_NODE** upper);
void ag_ccx_bracket_head(AG_CCX_PAIR* pair, const AG_CCX_NODE* x, AG_CCX_NODE** lower,
                         AG_CCX_NODE** upper);
/// Inserts a node found by iteration in order, or frees it when it repeats
/// a neighbour (point and both parameters) or falls inside an overlap.
void ag_ccx_insert(AG_CCX_PAIR* pair, AG_CCX_NODE** cursor, AG_CCX_NODE* node);
/// The same, comparing points only.
void ag_ccx_insert_pt(AG_CCX_PAIR* pair, AG_CCX_NODE* node, int dim);
/// Inserts the overlap start S (S->next its end node, the two a ring of
/// their own), joining it with overlaps it touches; check may be null.
void ag_ccx_insert_overlap(AG_CCX_PAIR* pair, AG_CCX_NODE** cursor, AG_CCX_NODE* S,
                           const double* check);
/// Removes node from the pair's ring (the head moves on) and frees it.
void ag_ccx_node_unlink_free(AG_CCX_NODE* node, AG_CCX_PAIR* pair);

/// Newton iterations on |B(t) - A(s)| for one-span splines A and B, at most
/// `limit` steps, parameters clamped to their ranges. 1 when the final
/// points coincide within the point tolerance. The second-order one uses
/// second derivatives, the first-order one is Gauss-Newton.
int ag_span_pair_newton2(AG_SPLINE* A, AG_SPLINE* B, int limit, const double* rangeA,
                         const double* rangeB, double s0, double t0, double* s, double* t);
int ag_span_pair_newton1(AG_SPLINE* A, AG_SPLINE* B, int limit, const double* rangeA,
                         const double* rangeB, double s0, double t0, double* s, double* t);
