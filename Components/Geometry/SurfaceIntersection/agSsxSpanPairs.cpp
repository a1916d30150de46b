/*
 * Keeps the patch pairs of two surfaces as rings within a ring: the work record holds sorted
 * records for patches of A, and each of these holds a sorted ring of the B patches paired with it.
 * Lookup only reads the rings, while insertion searches them first and creates what is absent, so
 * repeated calls give the same pair. Further routines turn an edge/surface intersection record
 * into the one or two patch pairs that meet at the edge, and classify the record by knots and
 * tangency. The nearest-point searches compare records by the distance between midpoints.
 */
#include "Components/Geometry/SurfaceIntersection/agSsxSpanPairs.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpanForms.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSsxPoints.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Sort key of a bispan: u of its lower-left corner first, then v.
bool spanPairsBefore(AG_SNODE* a, AG_SNODE* b) {
    // Corner (0, 5) sorts before (1, 0), since v matters only when the u values are equal. Equal
    // corners give false both ways, so neither goes in front of the other.
    if (*a->u != *b->u)
        return *a->u < *b->u;
    return *a->v < *b->v;
}

// Links rec in front of at (or at the end of *head when at is null); the
// head moves to rec when rec goes in front of it.
template <class T> void spanPairsLinkBefore(T** head, T* at, T* rec) {
    // A lone record links to itself, so next and prev are not null in these rings and walks can
    // stop on reaching the head again.
    if (*head == nullptr) {
        rec->next = rec->prev = rec;
        *head = rec;
        return;
    }
    // In a ring the place in front of the head is also the end. Adding 5 to the ring 1, 3 has no
    // later record, so 5 goes between 3 and 1 and the head stays at 1. Adding 0 uses the same
    // links, but there at is the head, so the head moves.
    T* next = at != nullptr ? at : *head;
    rec->next = next;
    rec->prev = next->prev;
    next->prev->next = rec;
    next->prev = rec;
    if (at == *head)
        *head = rec;
}

// Measures between the middles of two point pairs: C (0, 0, 0) and S (0, 0, 2) against Va and Vb
// both at (3, 0, 1) gives 3.
double spanPairsMidDist(const double* C, const double* S, const double* Va, const double* Vb) {
    double m1[3], m2[3];
    ag_v_midpoint(C, S, m1, 3);
    ag_v_midpoint(Va, Vb, m2, 3);
    return ag_v_dist(m1, m2, 3);
}

} // namespace

AG_SSX_SPAB* ag_ssx_span_pair_find(AG_SSX_WORK* work, AG_SNODE* nodeA, AG_SNODE* nodeB) {
    if (work == nullptr || nodeA == nullptr || nodeB == nullptr || work->spans == nullptr)
        return nullptr;
    AG_SSX_SPANA* a = work->spans;
    do {
        if (a->bispanA == nodeA) {
            AG_SSX_SPAB* b = a->pairs;
            // Insertion makes one record per patch of A, so once that record is found the answer
            // is settled here and no later record needs a look.
            if (b == nullptr)
                return nullptr;
            do {
                if (b->bispanB == nodeB)
                    return b;
                b = b->next;
            } while (b != a->pairs);
            return nullptr;
        }
        a = a->next;
    } while (a != work->spans);
    return nullptr;
}

int ag_bispan_point_insert(AG_SSX_WORK* work, AG_SNODE* nodeA, AG_SNODE* nodeB, AG_SSX_SPAB** out) {
    if (out != nullptr)
        *out = nullptr;
    if (work == nullptr || nodeA == nullptr || nodeB == nullptr || out == nullptr)
        return -1;
    // The node of A: found, or created in sorted place.
    AG_SSX_SPANA* a = nullptr;
    AG_SSX_SPANA* beforeA = nullptr;
    if (work->spans != nullptr) {
        AG_SSX_SPANA* r = work->spans;
        do {
            if (r->bispanA == nodeA) {
                a = r;
                break;
            }
            // Remembers the first record that sorts after the new node but keeps walking, because
            // nodes are matched by pointer and a match may still follow.
            if (beforeA == nullptr && spanPairsBefore(nodeA, r->bispanA))
                beforeA = r;
            r = r->next;
        } while (r != work->spans);
    }
    if (a == nullptr) {
        a = static_cast<AG_SSX_SPANA*>(ag_alloc(sizeof(AG_SSX_SPANA)));
        if (a == nullptr)
            return -1;
        // Zeroing leaves pairs null, which the code below and the lookup read as an empty ring.
        std::memset(a, 0, sizeof(AG_SSX_SPANA));
        a->owner = work;
        a->bispanA = nodeA;
        spanPairsLinkBefore(&work->spans, beforeA, a);
    }
    AG_SSX_SPAB* beforeB = nullptr;
    if (a->pairs != nullptr) {
        AG_SSX_SPAB* r = a->pairs;
        do {
            if (r->bispanB == nodeB) {
                *out = r;
                return 0;
            }
            if (beforeB == nullptr && spanPairsBefore(nodeB, r->bispanB))
                beforeB = r;
            r = r->next;
        } while (r != a->pairs);
    }
    auto* b = static_cast<AG_SSX_SPAB*>(ag_alloc(sizeof(AG_SSX_SPAB)));
    // A record of A created above stays linked even when this allocation fails. Its empty ring
    // makes the lookup return null, and a later insertion finds and uses it.
    if (b == nullptr)
        return -1;
    std::memset(b, 0, sizeof(AG_SSX_SPAB));
    b->owner = a;
    b->bispanB = nodeB;
    spanPairsLinkBefore(&a->pairs, beforeB, b);
    *out = b;
    return 0;
}

void ag_spab_point_add(AG_SSX_POINT* point, AG_SSX_SPAB* pair) {
    if (point == nullptr || pair == nullptr)
        return;
    // The back link and the place in the ring are set together, so a point can be reached from its
    // pair and the pair from the point.
    point->pair = pair;
    ag_ring_append(reinterpret_cast<void**>(&pair->points), point);
}

int ag_ssx_ring_has_id(AG_SSX_POINT* ring, int V_id) {
    if (ring == nullptr)
        return 0;
    // The ring has to be closed, as the walk ends only on a match or on returning to its start.
    AG_SSX_POINT* p = ring;
    do {
        if (p->V_id == V_id)
            return 1;
        p = p->next;
    } while (p != ring);
    return 0;
}

int ag_bispan_side_on_boundary(AG_SNODE* node, int k, AG_SURFACE* srf) {
    return ag_patch_side_on_boundary(node, k, srf);
}

int ag_srf_bispan_across(AG_SURFACE* srf, AG_SNODE* node, int k, AG_SNODE** across, int* side) {
    AG_SNODE* n2 = nullptr;
    int s2 = -1;
    // The outputs are written only when there is a patch across, so a caller's preset values
    // survive a 0 return.
    if (ag_patch_across_side(srf, node, k, &n2, &s2) == 0 || n2 == nullptr)
        return 0;
    if (across != nullptr)
        *across = n2;
    if (side != nullptr)
        *side = s2;
    return 1;
}

// The context keeps the pointers as given and copies nothing behind them, so leaf, pair and rec
// have to outlive it.
void ag_edge_ctx_init(AG_EDGE_CTX* ctx, int treeA, AG_BISPAN_NODE* leaf, AG_LEAF_PAIR* pair,
                      int side, AG_XCSD* rec, int cls) {
    if (ctx == nullptr)
        return;
    *ctx = AG_EDGE_CTX{treeA, leaf, pair, side, rec, cls};
}

int ag_edge_ctx_bispans(AG_SSX_WORK* work, const AG_EDGE_CTX* ctx, AG_SNODE** nodesA,
                        AG_SNODE** nodesB, double* uvA, double* uvB, double* Va, double* Vb,
                        int* sides) {
    if (work == nullptr || ctx == nullptr || ctx->leaf == nullptr || ctx->pair == nullptr ||
        ctx->rec == nullptr || ctx->pair->tnode == nullptr)
        return 0;
    // treeA says which surface the edge belongs to: nonzero means A, and the record's (u, v) then
    // lies on B. Every swap below follows from this.
    auto* edgeSrf = static_cast<AG_SURFACE*>(ctx->treeA ? work->srfA : work->srfB);
    AG_SNODE* own = ctx->leaf->corner;
    AG_SNODE* other = ctx->pair->tnode->corner;
    const AG_XCSD* R = ctx->rec;
    // Entry 0 is the leaf's own patch and entry 1 the one across the edge, if any. The return
    // value tells how many entries of the output arrays are filled.
    AG_SNODE* edgeNodes[2] = {own, nullptr};
    int edgeSides[2] = {ctx->side, -1};
    int n = 1;
    if (ag_srf_bispan_across(edgeSrf, own, ctx->side, &edgeNodes[1], &edgeSides[1]) != 0)
        n = 2;
    for (int i = 0; i < n; ++i) {
        double uv[2];
        // The edge parameter is converted for each patch through its own side number, since the
        // neighbour may meet the edge along a different side.
        ag_patch_side_uv(edgeSrf, edgeNodes[i], edgeSides[i], R->t, uv);
        // Each entry takes two doubles, so uvA and uvB need room for four and the node arrays for
        // two. The second patch writes to elements 2 and 3.
        double* mine = ctx->treeA ? uvA + 2 * i : uvB + 2 * i;
        double* theirs = ctx->treeA ? uvB + 2 * i : uvA + 2 * i;
        mine[0] = uv[0];
        mine[1] = uv[1];
        theirs[0] = R->uv[0];
        theirs[1] = R->uv[1];
        nodesA[i] = ctx->treeA ? edgeNodes[i] : other;
        nodesB[i] = ctx->treeA ? other : edgeNodes[i];
        if (sides != nullptr)
            sides[i] = edgeSides[i];
    }
    // C goes with the edge's surface and S with the other one, so they swap roles with treeA. One
    // point pair serves both entries.
    if (Va != nullptr)
        ag_v_copy(ctx->treeA ? R->C : R->S, Va, 3);
    if (Vb != nullptr)
        ag_v_copy(ctx->treeA ? R->S : R->C, Vb, 3);
    return n;
}

int ag_edge_ctx_on_boundary(AG_SSX_WORK* work, const AG_EDGE_CTX* ctx) {
    if (work == nullptr || ctx == nullptr || ctx->leaf == nullptr)
        return 0;
    auto* srf = static_cast<AG_SURFACE*>(ctx->treeA ? work->srfA : work->srfB);
    return ag_bispan_side_on_boundary(ctx->leaf->corner, ctx->side, srf);
}

int ag_edge_rec_class(const AG_XCSD* rec, AG_SPLINE* edge, AG_SURFACE* patch) {
    if (rec == nullptr)
        return 0;
    // Counts how many of the surface's two parameters sit on a knot. With the edge parameter on a
    // knot too, counts 2, 1 and 0 give classes 1, 2 and 3; without it, 2 gives class 2 and 1 gives
    // class 4.
    const int uv = (rec->at_u_knot != 0 ? 1 : 0) + (rec->at_v_knot != 0 ? 1 : 0);
    if (rec->at_t_knot != 0)
        return uv == 2 ? 1 : (uv == 1 ? 2 : 3);
    if (uv == 2)
        return 2;
    if (uv == 1)
        return 4;
    if (rec->parallel != 0)
        return 5;
    // Reached only when no parameter is on a knot and the record is not marked parallel, so the
    // edge's angle to the surface decides. A failed evaluation gives 0, the same value as a plain
    // crossing.
    double P[3], T[3], Q[3], N[3];
    if (edge == nullptr || patch == nullptr || ag_spline_eval_deriv(rec->t, edge, P, T) < 0 ||
        ag_srf_point_unit_normal(rec->uv[0], rec->uv[1], patch, Q, N) < 0)
        return 0;
    // A tangent without a usable length has no direction to compare, and the division below needs
    // a nonzero length.
    const double len = ag_v_len(T, 3);
    if (!(len > 0.0) || !std::isfinite(len))
        return 5;
    // The quotient is the sine of the angle between the edge and the tangent plane. T = (1, 0,
    // 0.00005) with N = (0, 0, 1) gives about 0.00005, which is class 5.
    return std::fabs(ag_v_dot(T, N, 3)) / len < 0.0001 ? 5 : 0;
}

double ag_edge_rec_mid_dist(const AG_XCSD* rec, const double* Va, const double* Vb) {
    // Nothing is tested for null here, so the record and both points have to exist.
    return spanPairsMidDist(rec->C, rec->S, Va, Vb);
}

AG_INACTIVE_PT* ag_inactive_nearest(AG_INACTIVE_PT* ring, int c, const AG_XCSD* rec, double* dist) {
    AG_INACTIVE_PT* best = nullptr;
    // Starting at infinity lets the first candidate with a finite distance win, and it is also
    // what *dist receives when nothing qualifies.
    double bd = std::numeric_limits<double>::infinity();
    if (ring != nullptr && rec != nullptr) {
        AG_INACTIVE_PT* p = ring;
        do {
            // c is the highest type accepted, so a c below 1 matches nothing.
            if (p->type >= 1 && p->type <= c) {
                const double d = spanPairsMidDist(rec->C, rec->S, p->Va, p->Vb);
                // The strict comparison keeps the earlier point in the ring when two are equally
                // near.
                if (d < bd) {
                    bd = d;
                    best = p;
                }
            }
            p = p->next;
        } while (p != ring);
    }
    if (dist != nullptr)
        *dist = bd;
    return best;
}

AG_CNORM* ag_cnorm_nearest_touching(AG_CNORM* ring, const AG_XCSD* rec, double* dist) {
    AG_CNORM* best = nullptr;
    double bd = std::numeric_limits<double>::infinity();
    if (ring != nullptr && rec != nullptr) {
        AG_CNORM* p = ring;
        do {
            // Only entries whose own dist is below the point tolerance in size, whatever its sign,
            // compete. The nearest of them is then chosen by midpoint distance, not by that dist.
            if (std::fabs(p->dist) < ag_tol_point) {
                const double d = spanPairsMidDist(rec->C, rec->S, p->Va, p->Vb);
                if (d < bd) {
                    bd = d;
                    best = p;
                }
            }
            p = p->next;
        } while (p != ring);
    }
    if (dist != nullptr)
        *dist = bd;
    return best;
}
