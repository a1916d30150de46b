/*
 * Builds a crossing from an edge context and finds what belongs to it: the patch pairs that hold
 * it and the nearest recorded point. The edge-context and common-normal helpers do the geometry.
 * The code here reorders their A/B results into side/other order and runs the ring search for
 * inactive points.
 */
#include "Components/Geometry/SurfaceIntersection/agSsxCrossing.h"

#include "Components/Geometry/Kernel/agVector.h"

#include <limits>

void ag_ssx_crossing_init(AG_SSX_CROSSING* crossing, int onA, AG_BISPAN_NODE* leaf,
                          AG_LEAF_PAIR* pair, int side, AG_XCSD* seg, int extra) {
    ag_edge_ctx_init(crossing, onA, leaf, pair, side, seg, extra);
}

int ag_ssx_crossing_patches(AG_SSX_WORK* work, const AG_SSX_CROSSING* crossing, AG_SNODE** nodesA,
                            AG_SNODE** nodesB, double* uvside, double* uvother, double* PA,
                            double* PB, int* sides) {
    if (nodesA == nullptr || nodesB == nullptr || uvside == nullptr || uvother == nullptr)
        return 0;
    // Results go to local arrays first, so the caller's arrays stay untouched when the helper
    // finds no candidate.
    AG_SNODE* na[2] = {nullptr, nullptr};
    AG_SNODE* nb[2] = {nullptr, nullptr};
    double uvA[4], uvB[4], Va[3], Vb[3];
    int sd[2] = {-1, -1};
    const int n = ag_edge_ctx_bispans(work, crossing, na, nb, uvA, uvB, Va, Vb, sd);
    if (n < 1)
        return 0;
    // The helper answers by surface A and B, the caller wants side and other. With onA set,
    // candidate 1 copies uvA[2..3] to uvside[2..3]; otherwise uvB[2..3] goes there.
    const bool onA = crossing->treeA != 0;
    for (int i = 0; i < n; ++i) {
        nodesA[i] = na[i];
        nodesB[i] = nb[i];
        ag_v_copy(onA ? uvA + 2 * i : uvB + 2 * i, uvside + 2 * i, 2);
        ag_v_copy(onA ? uvB + 2 * i : uvA + 2 * i, uvother + 2 * i, 2);
        if (sides != nullptr)
            sides[i] = sd[i];
    }
    if (PA != nullptr)
        ag_v_copy(Va, PA, 3);
    if (PB != nullptr)
        ag_v_copy(Vb, PB, 3);
    return n;
}

int ag_ssx_crossing_on_boundary(AG_SSX_WORK* work, const AG_SSX_CROSSING* crossing) {
    return ag_edge_ctx_on_boundary(work, crossing);
}

AG_INACTIVE_PT* ag_ssx_nearest_by_level(AG_INACTIVE_PT* ring, int level,
                                        const AG_SSX_CROSSING* crossing, double* d) {
    AG_INACTIVE_PT* best = nullptr;
    double bd = std::numeric_limits<double>::infinity();
    if (ring != nullptr && crossing != nullptr && crossing->rec != nullptr) {
        AG_INACTIVE_PT* p = ring;
        do {
            // With level 2, types 0, 1 and 3 leave only the type 1 point to be measured.
            if (p->type != 0 && p->type <= level) {
                const double dist = ag_edge_rec_mid_dist(crossing->rec, p->Va, p->Vb);
                // The strict comparison keeps the earlier of two equally near points.
                if (dist < bd) {
                    bd = dist;
                    best = p;
                }
            }
            p = p->next;
        } while (p != nullptr && p != ring);
    }
    if (d != nullptr)
        *d = bd;
    return best;
}

AG_CNORM* ag_ssx_nearest_open(AG_CNORM* ring, const AG_XCSD* seg, double* d) {
    return ag_cnorm_nearest_touching(ring, seg, d);
}
