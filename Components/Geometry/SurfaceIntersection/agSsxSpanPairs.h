#pragma once

#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

struct AG_BISPAN_NODE;
struct AG_LEAF_PAIR;

/// The span pairs of a surface/surface run and the small services the
/// seeding phases share around them: finding or creating the record of a
/// bispan pair in the working record, adding points, nearest special points
/// to an edge contact, and the edge context that names one contact of a
/// leaf edge with the partner leaf's patch.
///
/// The working record's node ring (AG_SSX_SPANA) and each node's pair ring
/// (AG_SSX_SPAB) stay sorted by the (u, v) of the bispan's lower-left
/// corner, u ascending, then v. Records come from the library's allocation
/// hook and are freed with the working record (ag_ssx_work_free).
/// Threads: one thread at a time per working record.

/// Finds or creates the span pair of bispan nodeA of A and nodeB of B;
/// *out receives it. 0, or -1 (nothing changed, *out null) for a missing
/// node or when storage runs out.
int ag_bispan_point_insert(AG_SSX_WORK* work, AG_SNODE* nodeA, AG_SNODE* nodeB, AG_SSX_SPAB** out);
/// The span pair or null, creating nothing.
AG_SSX_SPAB* ag_ssx_span_pair_find(AG_SSX_WORK* work, AG_SNODE* nodeA, AG_SNODE* nodeB);

/// Adds a lone point to the pair's point ring (at its end) and makes the
/// pair its owner.
void ag_spab_point_add(AG_SSX_POINT* point, AG_SSX_SPAB* pair);
/// 1 when some point of the ring has that V_id.
int ag_ssx_ring_has_id(AG_SSX_POINT* ring, int V_id);
/// 1 when side k of the bispan lies on the surface's first or last knot
/// line of its direction (knots compared by pointer).
int ag_bispan_side_on_boundary(AG_SNODE* node, int k, AG_SURFACE* srf);
/// The bispan across side k with the shared side seen from it: 1, or 0 on
/// an open boundary (outputs untouched).
int ag_srf_bispan_across(AG_SURFACE* srf, AG_SNODE* node, int k, AG_SNODE** across, int* side);

/// One contact of a leaf edge with the partner leaf's patch.
struct AG_EDGE_CTX {
    int treeA; ///< 1 when the edge belongs to a leaf of tree A
    AG_BISPAN_NODE* leaf;
    AG_LEAF_PAIR* pair;
    int side;     ///< side k of the leaf
    AG_XCSD* rec; ///< the edge's intersection record
    int cls;      ///< contact class being handled
};
void ag_edge_ctx_init(AG_EDGE_CTX* ctx, int treeA, AG_BISPAN_NODE* leaf, AG_LEAF_PAIR* pair,
                      int side, AG_XCSD* rec, int cls);
/// The contact's bispans: on the edge's surface the leaf's bispan and,
/// when the bispan across the edge exists, that one too (its opposite
/// side); each paired with the partner's bispan. Writes per entry the
/// bispan of A and of B, the (u, v) on A and on B, and the side of the
/// edge's bispan; Va and Vb are the contact's points on A and B. Answers 1
/// or 2.
int ag_edge_ctx_bispans(AG_SSX_WORK* work, const AG_EDGE_CTX* ctx, AG_SNODE** nodesA,
                        AG_SNODE** nodesB, double* uvA, double* uvB, double* Va, double* Vb,
                        int* sides);
/// Side k of the edge's bispan lies on its surface's boundary.
int ag_edge_ctx_on_boundary(AG_SSX_WORK* work, const AG_EDGE_CTX* ctx);

/// The contact class 0..5 of an edge record: corner/side/interior by the
/// at-knot flags, else 5 for a parallel or tangential contact (|unit
/// tangent . unit normal| < 0.0001, the tangent from the edge curve at t,
/// the normal of the other patch at uv) and 0 for a transversal crossing.
int ag_edge_rec_class(const AG_XCSD* rec, AG_SPLINE* edge, AG_SURFACE* patch);

/// Midpoint distance between a contact (its C and S) and a record's Va, Vb.
double ag_edge_rec_mid_dist(const AG_XCSD* rec, const double* Va, const double* Vb);
/// The inactive point with type between 1 and c nearest to the record, or
/// null; *dist receives the midpoint distance.
AG_INACTIVE_PT* ag_inactive_nearest(AG_INACTIVE_PT* ring, int c, const AG_XCSD* rec, double* dist);
/// The common normal point with |dist| below the point tolerance nearest
/// to the record, or null.
AG_CNORM* ag_cnorm_nearest_touching(AG_CNORM* ring, const AG_XCSD* rec, double* dist);
