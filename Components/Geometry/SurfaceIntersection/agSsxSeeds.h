#pragma once

#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

struct AG_BISPAN_NODE;
struct AG_LEAF_PAIR;
struct AG_EDGE_CTX;

/// The seeding phase of the surface/surface engine: after the leaf-edge
/// phase every leaf pair carries, per side of its leaf, the contacts of
/// that side's edge curve with the partner's patch. Contacts at corners,
/// on bispan sides or tangential ones become inactive points
/// (AG_INACTIVE_PT) of every span pair holding them; transversal crossings
/// become seed points where an intersection curve enters or leaves a bispan
/// pair. Contacts near a touching common normal point (found by the phase
/// before) are skipped.
/// Threads: one thread at a time per working record.

/// The phase: inactive points from the edges of A's leaves, then B's; seed
/// points from A's leaves, then B's. Status -1 on an interrupt (asked
/// before each step).
void ag_ssx_seed_phase(AG_SSX_WORK* work, int* counter, int* status);
/// Inactive points of every leaf of tree A (treeA 1) or B (0), classes 1 to
/// 5 in turn per ring.
void ag_ssx_inactive_from_edges(AG_SSX_WORK* work, int treeA, int* counter, int* status);
/// One class c over one side ring of one leaf pair.
void ag_ssx_inactive_from_ring(AG_SSX_WORK* work, AG_SSX_SPAB* pair, int treeA,
                               AG_BISPAN_NODE* leaf, AG_LEAF_PAIR* lp, int k, int c, int* counter,
                               int* status);
/// The inactive points of one contact under V_id in every span pair that
/// holds it.
void ag_ssx_inactive_new_contact(AG_SSX_WORK* work, const AG_EDGE_CTX* ctx, int V_id, int* status);
/// The four cases by which surface has the contact on a singular side: the
/// bispans of A and of B listed, every combination gets a point.
void ag_ssx_inactive_pole_pole(AG_SSX_WORK* work, const AG_EDGE_CTX* ctx, int V_id,
                               const double* Va, const double* Vb, const int* polesA,
                               const int* polesB, int* status);
void ag_ssx_inactive_pole_a(AG_SSX_WORK* work, const AG_EDGE_CTX* ctx, int V_id, const double* Va,
                            const double* Vb, const int* polesA, AG_SNODE* nodeB, const double* uvB,
                            int* status);
void ag_ssx_inactive_pole_b(AG_SSX_WORK* work, const AG_EDGE_CTX* ctx, int V_id, const double* Va,
                            const double* Vb, AG_SNODE* nodeA, const double* uvA, const int* polesB,
                            int* status);
void ag_ssx_inactive_plain(AG_SSX_WORK* work, const AG_EDGE_CTX* ctx, int V_id, const double* Va,
                           const double* Vb, AG_SNODE* nodeA, const double* uvA, AG_SNODE* nodeB,
                           const double* uvB, int* status);
/// A new inactive point at the end of the pair's inactive ring (dist
/// |Va - Vb|, singA/singB from the pole sides of A at pVa and of B at pVb);
/// null when storage runs out.
AG_INACTIVE_PT* ag_inactive_new(AG_SSX_WORK* work, AG_SSX_SPAB* pair, int V_id, const double* Va,
                                const double* Vb, const double* pVa, const double* pVb, int cornerA,
                                int edgeA, int cornerB, int edgeB, int type);
/// Seed points from the transversal crossings of tree A's (treeA 1) or B's
/// leaf edges.
void ag_ssx_seed_from_edges(AG_SSX_WORK* work, int treeA, int* counter, int* status);
/// One crossing record of a leaf edge.
void ag_ssx_seed_edge_rec(AG_SSX_WORK* work, AG_SSX_SPAB* pair, const AG_EDGE_CTX* ctx,
                          int* counter, int* status);
/// The bispans along side i of a surface (zero-length spans skipped), at
/// most max; answers their number.
int ag_srf_side_bispans(AG_SURFACE* srf, int i, AG_SNODE** nodes, int max);
