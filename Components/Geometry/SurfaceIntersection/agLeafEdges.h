#pragma once

#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

struct AG_SPAN_FORMS;
struct AG_PATCH_FORMS;

/// The leaf-edge phase of the surface/surface engine: for every pair of
/// leaves of the two bispan trees, each edge line of one leaf that the leaf
/// owns is intersected with the other leaf's patch, and the ring of
/// curve/surface points is stored in the pair (ring k for side k). What is
/// known about the edge's corners and its crossings with the other patch's
/// sides comes from the corner/edge cache (agVeData.h), which this phase
/// creates in the working record. The first pass runs the leaves of A
/// against their partners of B, the second those of B against A, reusing
/// the first pass's edge/edge results.
///
/// The working record's treeA and treeB hold the AG_BISPAN_NODE roots.
/// Threads: one thread at a time.

/// Creates the cache (work->ve), runs the A pass and, without a status,
/// the B pass. A status of a callee (or -1 for an interrupt) ends the phase;
/// rings stored so far stay.
void ag_xss_leaf_edges(AG_SSX_WORK* work, double tol, int* status);
void ag_xss_leaf_edges_a(AG_SSX_WORK* work, double tol, int* status);
void ag_xss_leaf_edges_b(AG_SSX_WORK* work, double tol, int* status);

/// Cheap pre-tests: 1 when the two may lie within t of each other, 0 when
/// they certainly do not (boxes, then capsules and slabs of the forms'
/// trees). A tree that cannot be made answers 1 with the status set.
int ag_edge_may_meet_patch(AG_SPAN_FORMS* edge, double t, AG_PATCH_FORMS* patch, int* status);
int ag_edges_may_meet(AG_SPAN_FORMS* a, double t, AG_SPAN_FORMS* b, int* status);
int ag_point_may_meet_patch(double t, const double* P, AG_PATCH_FORMS* patch, int* status);
int ag_point_may_meet_edge(double t, const double* P, AG_SPAN_FORMS* edge, int* status);

/// 1 when the edge/patch solver may intersect the edge with the patch in
/// closed form (a plane; a cylinder, cone, sphere or torus against an edge
/// of degree at most 2), else 0 (also for an edge with a custom evaluator).
int ag_xcs_edge_kind(AG_SPLINE* edge, AG_SURFACE* patch);
/// Sets each point's dist to |C - S|.
void ag_xcs_ring_set_dist(AG_XCSD* ring);
