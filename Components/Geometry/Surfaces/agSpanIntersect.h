#pragma once

#include "Components/Geometry/Kernel/agPTree.h"
#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Kernel/agSpanForms.h"

struct AG_CCX_PAIR;
struct AG_CCX_NODE;

/// Intersection of one span of a B-spline with one span of another, into
/// the light curve/curve result list (`AG_CCX_PAIR`). Lines and circles are
/// answered in closed form; otherwise the end points of each span are
/// tested against the other (a lone shared end whose control polygons part
/// at once ends the search; two tangent end points whose middle lies on
/// both spans mark an overlapping stretch), then the capsule trees of both
/// spans are walked depth first: capsule pairs apart are dropped, pairs of
/// nearly straight pieces crossing at an angle are solved by Newton's
/// method, nearly straight parallel pairs by the second-order Newton
/// iteration, and the rest are halved, down to a thousandth of the span.
///
/// Results are collected in a working list of the job and reach the
/// caller's list only when the job succeeded: each point merged with a
/// coincident neighbour, an overlap start together with its end. The
/// caller owns the list; span forms and trees made here are freed here.
/// The walk asks the interrupt hook whether to stop every 5000 node pairs.
/// Threads: one thread at a time.

/// `ag_span_pair_intersect`: err 0; 1 the closed forms failed; 2 the special
/// tests or the subdivision failed, ran out of their step bound or were
/// stopped. Nothing of a failed job reaches out.
void ag_span_pair_intersect(AG_SPAN_REF* refA, AG_SPAN_REF* refB, AG_CCX_PAIR* out, int dim,
                            int* err);
/// New span forms whose rational form is the referenced span as a one-span
/// Bezier spline (curve type 103, the span's knots kept); when the reference
/// asks for its box, the box is copied into ref->box and the request
/// cleared. Null when the span cannot be copied.
AG_SPAN_FORMS* ag_span_ref_forms(AG_SPAN_REF* ref, int dim);
/// Special tests, then the tree walk. status 1 the special tests failed,
/// 2 a split failed, the step bound ran out or the interrupt hook said
/// stop, 3 no tree. Returns the special tests' non-zero answer, else 0.
int ag_span_pair_subdivide(AG_CCX_PAIR* res, AG_SPAN_FORMS* A, AG_SPAN_FORMS* B, int* status);
/// -1 the spans only touch at a shared end; 1 an overlapping stretch was
/// marked (its start node carries `ovl` 1); 0 go on. status 1 when a span
/// has no control point apart from the shared end.
int ag_span_pair_special(AG_CCX_PAIR* res, AG_SPAN_FORMS* A, AG_SPAN_FORMS* B, int* status);
/// Adds a point for every end of one span that lies on the other.
void ag_span_pair_ends(AG_CCX_PAIR* res, AG_SPAN_FORMS* A, AG_SPAN_FORMS* B);
/// 1 when the spans meet at (s, t) with nearly parallel tangents.
int ag_span_pair_tangent_at(double s, double t, AG_SPAN_FORMS* A, AG_SPAN_FORMS* B);
/// 1 when every control point equals the first within 100 machine epsilons
/// of the first point's size.
int ag_span_is_degenerate(AG_SPLINE* S);
/// New unlinked result node at (s, t) snapped to the span ends within the
/// parameter tolerance, its point on the span of lower degree; null when
/// memory runs out.
AG_CCX_NODE* ag_span_pair_point(double s, double t, AG_SPAN_FORMS* A, AG_SPAN_FORMS* B);

/// Pending pair of capsule-tree nodes; pushing takes a reference on both
/// nodes, popping gives them back.
struct AG_PTREE_PAIR {
    AG_PTREE_PAIR* next;
    AG_PTREE_NODE* A;
    AG_PTREE_NODE* B;
};
/// 0 when memory runs out.
int ag_ptree_pair_push(AG_PTREE_NODE* A, AG_PTREE_NODE* B, AG_PTREE_PAIR** stack);
/// 1 popped, 0 the stack was empty (both outputs null).
int ag_ptree_pair_pop(AG_PTREE_PAIR** stack, AG_PTREE_NODE** A, AG_PTREE_NODE** B);

/// 0 apart (gap above the point tolerance), 1 subdivide, 2 crossing at an
/// angle well above their bending, 3 nearly straight and parallel.
int ag_capsule_pair_classify(const AG_PTREE_CAPSULE* capB, const AG_PTREE_CAPSULE* capA, int dim);
/// Newton's method from the middles of both nodes, kept inside them; a
/// common point is added to res. 1 when one was found.
int ag_span_pair_transversal(AG_PTREE_NODE* nodeB, AG_SPAN_FORMS* A, AG_PTREE_NODE* nodeA,
                             AG_CCX_PAIR* res, AG_SPAN_FORMS* B);
/// The second-order Newton iteration from the middles; 1 when a point was
/// added or both nodes reach span ends that coincide (nothing more there).
int ag_span_pair_parallel(AG_SPAN_FORMS* A, AG_PTREE_NODE* nodeA, AG_PTREE_NODE* nodeB,
                          AG_CCX_PAIR* res, AG_SPAN_FORMS* B);
/// Moves the nodes of the ring *local into pair's ring in order (an overlap
/// start with its end node); *local ends empty.
void ag_span_pair_merge_ring(AG_CCX_PAIR* pair, AG_CCX_NODE** local, AG_CCX_NODE** cursor);
