/*
 * Turns the edge contacts stored in the leaf pairs of two bispan trees into inactive points and
 * seed points. Four walks over the side rings do this: inactive points from tree A and tree B,
 * then seeds from A and B. The order matters, because a crossing first looks for an inactive point
 * of its span pair; if one lies within tolerance the seed takes over its V_id, otherwise it draws
 * a new id from the counter. All walks share the work record, the running counter and a status
 * that ends them once it is nonzero.
 */
#include "Components/Geometry/SurfaceIntersection/agSsxSeeds.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpanForms.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSpanPairs.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"
#include "Components/Geometry/Surfaces/agSsxPoints.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Every span pair of each combination gets one point; a failed insert
// stops with status -1.
void ssxSeedsRecord(AG_SSX_WORK* work, int V_id, const double* Va, const double* Vb,
                    AG_SNODE** nodesA, const double* uvA, const int* cornerA, const int* edgeA,
                    int na, AG_SNODE** nodesB, const double* uvB, const int* cornerB,
                    const int* edgeB, int nb, int type, int* status) {
    // A contact held by several bispans is stored once per combination: 2 bispans of A and 4 of B
    // give 8 points, all under the same V_id. Points recorded before a failure stay in their
    // pairs.
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j) {
            AG_SSX_SPAB* pair = nullptr;
            if (ag_bispan_point_insert(work, nodesA[i], nodesB[j], &pair) != 0 ||
                ag_inactive_new(work, pair, V_id, Va, Vb, uvA + 2 * i, uvB + 2 * j, cornerA[i],
                                edgeA[i], cornerB[j], edgeB[j], type) == nullptr) {
                *status = -1;
                return;
            }
        }
}

// The bispans along the singular sides of a surface, each with the
// midpoint of that side; answers the number written (at most max).
int ssxSeedsPoleBispans(AG_SURFACE* srf, const int* poles, AG_SNODE** nodes, double* uv,
                        int* corner, int* edge, int max) {
    // n runs on across the singular sides, so they share the one limit max. Once n has reached it,
    // ag_srf_side_bispans gets 0 as its limit and answers 0.
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        if (poles[i] == 0)
            continue;
        std::vector<AG_SNODE*> along(static_cast<size_t>(max));
        const int m = ag_srf_side_bispans(srf, i, along.data(), max - n);
        for (int k = 0; k < m && n < max; ++k, ++n) {
            nodes[n] = along[static_cast<size_t>(k)];
            ag_bispan_side_mid(nodes[n], i, &uv[2 * n], &uv[2 * n + 1]);
            // The point sits in the middle of a side, hence no corner. The edge names the singular
            // side, which ag_ssx_seed_edge_rec later hands to the pole analyses.
            corner[n] = -1;
            edge[n] = i;
        }
    }
    return n;
}

// The bispans of srf holding uv from the bispan at P, each located.
int ssxSeedsHolding(AG_SURFACE* srf, AG_SNODE* P, const double* uv, AG_SNODE** nodes, double* uvs,
                    int* corner, int* edge) {
    // The callers' arrays have room for 4 bispans and 8 parameters. Each bispan is located from
    // its own pair in uvs, since one point lies on different corners or sides of neighbouring
    // bispans.
    const int n = ag_bispans_at_uv(srf, P, uv[0], uv[1], nodes, uvs);
    for (int i = 0; i < n; ++i)
        ag_bispan_uv_locate(nodes[i], uvs[2 * i], uvs[2 * i + 1], &corner[i], &edge[i]);
    return n;
}

// Most bispans listed along the singular sides of one surface. It sizes the work arrays, which
// need two doubles per bispan for the parameters.
constexpr int kSsxSeedsMaxAlong = 512;

// Calls visit(leaf, leaf pair, side, span pair) for each non-empty side
// ring of every paired leaf of tree A (treeA 1) or B, with the span pair
// of the two bispans (made when missing; a failed insert stops with status
// -1). The walk stops as soon as the status is set.
template <class F> void ssxSeedsEachEdgeRing(AG_SSX_WORK* work, int treeA, int* status, F visit) {
    auto* tree = static_cast<AG_BISPAN_NODE*>(treeA ? work->treeA : work->treeB);
    const int leaves = ag_bispan_leaf_count(tree);
    AG_BISPAN_NODE* L = ag_bispan_first_leaf(tree);
    // The leaf count bounds the walk beside the null test, so it ends even if ag_bispan_next_leaf
    // goes on past the last leaf.
    for (int li = 0; L != nullptr && li < leaves; ++li, L = ag_bispan_next_leaf(L))
        for (AG_LEAF_PAIR* lp = L->pairs; lp != nullptr; lp = lp->next) {
            if (lp->tnode == nullptr)
                continue;
            AG_SSX_SPAB* pair = nullptr;
            // A span pair takes A's bispan first and B's second. In a walk of tree B the leaf is
            // B's and its partner A's, so the two are swapped.
            if (ag_bispan_point_insert(work, treeA ? L->corner : lp->tnode->corner,
                                       treeA ? lp->tnode->corner : L->corner, &pair) != 0) {
                *status = -1;
                return;
            }
            for (int k = 0; k < 4; ++k) {
                if (lp->rings[k] == nullptr)
                    continue;
                visit(L, lp, k, pair);
                if (*status != 0)
                    return;
            }
        }
}

} // namespace

int ag_srf_side_bispans(AG_SURFACE* srf, int i, AG_SNODE** nodes, int max) {
    if (srf == nullptr || nodes == nullptr || max <= 0 || i < 0 || i > 3)
        return 0;
    AG_SNODE* P = ag_bispan_first_corner(srf);
    if (P == nullptr)
        return 0;
    // To the last u span for side 1 and to the last v span for side 2. The
    // grid's last node in a direction starts no bispan: count the spans.
    int nu = 0, nv = 0;
    ag_bispan_span_counts(srf, &nu, &nv);
    if (i == 1)
        for (int k = 1; k < nu && P != nullptr; ++k)
            P = ag_bispan_step_u(P);
    if (i == 2)
        for (int k = 1; k < nv && P != nullptr; ++k)
            P = ag_bispan_step_v(P);
    // Sides 0 and 2 run along u, sides 1 and 3 along v. With 3 u spans and 2 v spans, side 1
    // starts two u steps in and yields 2 bispans, while side 2 starts one v step in and yields 3.
    // The count also ends the walk should the steps never reach null.
    const int count = (i == 0 || i == 2) ? nu : nv;
    int n = 0;
    while (P != nullptr && n < max && n < count) {
        nodes[n++] = P;
        P = (i == 0 || i == 2) ? ag_bispan_step_u(P) : ag_bispan_step_v(P);
    }
    return n;
}

AG_INACTIVE_PT* ag_inactive_new(AG_SSX_WORK* work, AG_SSX_SPAB* pair, int V_id, const double* Va,
                                const double* Vb, const double* pVa, const double* pVb, int cornerA,
                                int edgeA, int cornerB, int edgeB, int type) {
    if (work == nullptr || pair == nullptr)
        return nullptr;
    auto* p = static_cast<AG_INACTIVE_PT*>(ag_alloc(sizeof(AG_INACTIVE_PT)));
    if (p == nullptr)
        return nullptr;
    std::memset(p, 0, sizeof(AG_INACTIVE_PT));
    p->owner = pair;
    p->V_id = V_id;
    ag_v_copy(Va, p->Va, 3);
    ag_v_copy(Vb, p->Vb, 3);
    ag_v_copy(pVa, p->pVa, 2);
    ag_v_copy(pVb, p->pVb, 2);
    p->dist = ag_v_dist(Va, Vb, 3);
    p->cornerA = cornerA;
    p->edgeA = edgeA;
    p->cornerB = cornerB;
    p->edgeB = edgeB;
    // Just the yes or no answer of the pole test is kept. The side flags are dropped; the side
    // itself is stored in edgeA and edgeB as the caller gave it.
    int flags[4] = {0, 0, 0, 0};
    p->singA = ag_srf_uv_at_pole(static_cast<AG_SURFACE*>(work->srfA), pVa, flags) != 0 ? 1 : 0;
    int flagsB[4] = {0, 0, 0, 0};
    p->singB = ag_srf_uv_at_pole(static_cast<AG_SURFACE*>(work->srfB), pVb, flagsB) != 0 ? 1 : 0;
    p->type = type;
    // From here on the pair owns a findable record: later contacts of the same pair are compared
    // with this ring before they get an id of their own.
    ag_ring_append(reinterpret_cast<void**>(&pair->inactive), p);
    return p;
}

void ag_ssx_inactive_pole_pole(AG_SSX_WORK* work, const AG_EDGE_CTX* /*ctx*/, int V_id,
                               const double* Va, const double* Vb, const int* polesA,
                               const int* polesB, int* status) {
    std::vector<AG_SNODE*> na(kSsxSeedsMaxAlong), nb(kSsxSeedsMaxAlong);
    std::vector<double> ua(2 * kSsxSeedsMaxAlong), ub(2 * kSsxSeedsMaxAlong);
    std::vector<int> ca(kSsxSeedsMaxAlong), ea(kSsxSeedsMaxAlong), cb(kSsxSeedsMaxAlong),
        eb(kSsxSeedsMaxAlong);
    // A singular side maps to a single point in space, so a contact there touches the bispans all
    // along that side and not just the one where the edge met it.
    const int a = ssxSeedsPoleBispans(static_cast<AG_SURFACE*>(work->srfA), polesA, na.data(),
                                      ua.data(), ca.data(), ea.data(), kSsxSeedsMaxAlong);
    const int b = ssxSeedsPoleBispans(static_cast<AG_SURFACE*>(work->srfB), polesB, nb.data(),
                                      ub.data(), cb.data(), eb.data(), kSsxSeedsMaxAlong);
    // The type is fixed at 1 when both surfaces are singular at the contact; the three other cases
    // store the class from ctx.
    ssxSeedsRecord(work, V_id, Va, Vb, na.data(), ua.data(), ca.data(), ea.data(), a, nb.data(),
                   ub.data(), cb.data(), eb.data(), b, 1, status);
}

void ag_ssx_inactive_pole_a(AG_SSX_WORK* work, const AG_EDGE_CTX* ctx, int V_id, const double* Va,
                            const double* Vb, const int* polesA, AG_SNODE* nodeB, const double* uvB,
                            int* status) {
    std::vector<AG_SNODE*> na(kSsxSeedsMaxAlong);
    std::vector<double> ua(2 * kSsxSeedsMaxAlong);
    std::vector<int> ca(kSsxSeedsMaxAlong), ea(kSsxSeedsMaxAlong);
    const int a = ssxSeedsPoleBispans(static_cast<AG_SURFACE*>(work->srfA), polesA, na.data(),
                                      ua.data(), ca.data(), ea.data(), kSsxSeedsMaxAlong);
    AG_SNODE* nb[4];
    double ub[8];
    int cb[4], eb[4];
    const int b = ssxSeedsHolding(static_cast<AG_SURFACE*>(work->srfB), nodeB, uvB, nb, ub, cb, eb);
    ssxSeedsRecord(work, V_id, Va, Vb, na.data(), ua.data(), ca.data(), ea.data(), a, nb, ub, cb,
                   eb, b, ctx->cls, status);
}

void ag_ssx_inactive_pole_b(AG_SSX_WORK* work, const AG_EDGE_CTX* ctx, int V_id, const double* Va,
                            const double* Vb, AG_SNODE* nodeA, const double* uvA, const int* polesB,
                            int* status) {
    AG_SNODE* na[4];
    double ua[8];
    int ca[4], ea[4];
    const int a = ssxSeedsHolding(static_cast<AG_SURFACE*>(work->srfA), nodeA, uvA, na, ua, ca, ea);
    std::vector<AG_SNODE*> nb(kSsxSeedsMaxAlong);
    std::vector<double> ub(2 * kSsxSeedsMaxAlong);
    std::vector<int> cb(kSsxSeedsMaxAlong), eb(kSsxSeedsMaxAlong);
    const int b = ssxSeedsPoleBispans(static_cast<AG_SURFACE*>(work->srfB), polesB, nb.data(),
                                      ub.data(), cb.data(), eb.data(), kSsxSeedsMaxAlong);
    ssxSeedsRecord(work, V_id, Va, Vb, na, ua, ca, ea, a, nb.data(), ub.data(), cb.data(),
                   eb.data(), b, ctx->cls, status);
}

void ag_ssx_inactive_plain(AG_SSX_WORK* work, const AG_EDGE_CTX* ctx, int V_id, const double* Va,
                           const double* Vb, AG_SNODE* nodeA, const double* uvA, AG_SNODE* nodeB,
                           const double* uvB, int* status) {
    AG_SNODE* na[4];
    AG_SNODE* nb[4];
    double ua[8], ub[8];
    int ca[4], ea[4], cb[4], eb[4];
    const int a = ssxSeedsHolding(static_cast<AG_SURFACE*>(work->srfA), nodeA, uvA, na, ua, ca, ea);
    const int b = ssxSeedsHolding(static_cast<AG_SURFACE*>(work->srfB), nodeB, uvB, nb, ub, cb, eb);
    ssxSeedsRecord(work, V_id, Va, Vb, na, ua, ca, ea, a, nb, ub, cb, eb, b, ctx->cls, status);
}

void ag_ssx_inactive_new_contact(AG_SSX_WORK* work, const AG_EDGE_CTX* ctx, int V_id, int* status) {
    AG_SNODE* nodesA[2] = {};
    AG_SNODE* nodesB[2] = {};
    double uvA[4], uvB[4], Va[3], Vb[3];
    int sides[2];
    // The arrays take up to two bispan pairs, but the first is enough here: the case functions
    // look up the other bispans holding the contact themselves. With no pair nothing is recorded
    // and the status stays as it was.
    if (ag_edge_ctx_bispans(work, ctx, nodesA, nodesB, uvA, uvB, Va, Vb, sides) < 1)
        return;
    int polesA[4] = {0, 0, 0, 0}, polesB[4] = {0, 0, 0, 0};
    // A nonzero polesA[i] marks side i as singular at the contact. The pole cases list their
    // bispans from these flags, so they must be filled before the choice below.
    const bool pa = ag_srf_uv_at_pole(static_cast<AG_SURFACE*>(work->srfA), uvA, polesA) != 0;
    const bool pb = ag_srf_uv_at_pole(static_cast<AG_SURFACE*>(work->srfB), uvB, polesB) != 0;
    if (pa && pb)
        ag_ssx_inactive_pole_pole(work, ctx, V_id, Va, Vb, polesA, polesB, status);
    else if (pa)
        ag_ssx_inactive_pole_a(work, ctx, V_id, Va, Vb, polesA, nodesB[0], uvB, status);
    else if (pb)
        ag_ssx_inactive_pole_b(work, ctx, V_id, Va, Vb, nodesA[0], uvA, polesB, status);
    else
        ag_ssx_inactive_plain(work, ctx, V_id, Va, Vb, nodesA[0], uvA, nodesB[0], uvB, status);
}

void ag_ssx_inactive_from_ring(AG_SSX_WORK* work, AG_SSX_SPAB* pair, int treeA,
                               AG_BISPAN_NODE* leaf, AG_LEAF_PAIR* lp, int k, int c, int* counter,
                               int* status) {
    AG_XCSD* ring = lp->rings[k];
    if (ring == nullptr)
        return;
    const double eps = ag_tol_point;
    AG_SPLINE* edge = leaf->edge[k] != nullptr ? ag_span_forms_rational(leaf->edge[k]) : nullptr;
    AG_SURFACE* patch = lp->tnode != nullptr && lp->tnode->forms != nullptr
                            ? ag_patch_forms_rational(lp->tnode->forms)
                            : nullptr;
    AG_XCSD* R = ring;
    do {
        // A record counts if it has the class asked for and its gap is under the point tolerance.
        // The ring is closed, so the loop ends when it comes back to its first record.
        if (ag_edge_rec_class(R, edge, patch) == c && std::fabs(R->dist) < eps) {
            AG_EDGE_CTX ctx;
            ag_edge_ctx_init(&ctx, treeA, leaf, lp, k, R, c);
            double di = 0, dc = 0;
            ag_inactive_nearest(pair->inactive, c, R, &di);
            ag_cnorm_nearest_touching(pair->cnorms, R, &dc);
            // The contact is new if no inactive point lies within eps and no touching common
            // normal point within 10 eps. So a spot met by several records gets one id: the first
            // one stores it, and later ones find it in the pair's ring. The negated tests let a
            // NaN distance pass as far.
            if (!(di <= eps) && !(dc <= 10.0 * eps)) {
                // The id is drawn before it is known whether a bispan pair is found, so ids can
                // have gaps.
                const int id = ++*counter;
                ag_ssx_inactive_new_contact(work, &ctx, id, status);
                if (*status != 0)
                    return;
            }
        }
        R = R->next;
    } while (R != nullptr && R != ring);
}

void ag_ssx_inactive_from_edges(AG_SSX_WORK* work, int treeA, int* counter, int* status) {
    ssxSeedsEachEdgeRing(
        work, treeA, status, [&](AG_BISPAN_NODE* L, AG_LEAF_PAIR* lp, int k, AG_SSX_SPAB* pair) {
            // The class is the outer loop: the whole ring is searched for class 1 before class 2
            // begins. Contacts of a lower class are thus already stored when a higher class is
            // tested near them.
            for (int c = 1; c <= 5 && *status == 0; ++c)
                ag_ssx_inactive_from_ring(work, pair, treeA, L, lp, k, c, counter, status);
        });
}

void ag_ssx_seed_edge_rec(AG_SSX_WORK* work, AG_SSX_SPAB* pair, const AG_EDGE_CTX* ctx,
                          int* counter, int* status) {
    const AG_XCSD* R = ctx->rec;
    const double eps = ag_tol_point;
    auto* A = static_cast<AG_SURFACE*>(work->srfA);
    auto* B = static_cast<AG_SURFACE*>(work->srfB);
    // Ten times tighter than the gap allowed for inactive points, so a contact can be recorded
    // there and still give no seed here.
    if (std::fabs(R->dist) > 0.1 * eps)
        return;
    double dc = 0;
    ag_cnorm_nearest_touching(pair->cnorms, R, &dc);
    if (dc <= 10.0 * eps)
        return;
    double di = 0;
    // A crossing close to a recorded contact belongs to that contact. Taking over its V_id keeps
    // the two together; a new id would make one spot count as two.
    AG_INACTIVE_PT* P = ag_inactive_nearest(pair->inactive, 5, R, &di);
    if (P != nullptr && di <= eps) {
        const bool boundary = ag_edge_ctx_on_boundary(work, ctx) != 0;
        if (ag_ssx_ring_has_id(work->points, P->V_id) != 0) {
            // Seeds with this V_id exist already, so this record adds none. It may still show that
            // the contact lies on the boundary: the sign of s_e_i is kept and its size raised to
            // 2, so -1 becomes -2 and 1 becomes 2, while 0 is left alone.
            if (boundary && P->singA == 0 && P->singB == 0) {
                AG_SSX_POINT* q = work->points;
                do {
                    if (q->V_id == P->V_id) {
                        if (q->s_e_i < 0)
                            q->s_e_i = -2;
                        else if (q->s_e_i > 0)
                            q->s_e_i = 2;
                    }
                    q = q->next;
                } while (q != work->points);
            }
            return;
        }
        if (P->singA != 0 || P->singB != 0) {
            // A contact on a pole: the seeds are the branches leaving it,
            // from the pole analyses of the singular side(s).
            if (P->singA != 0 && P->singB != 0) {
                // The present ring goes in and the answer becomes the new head, here and in the
                // two cases below.
                work->points =
                    ag_ssx_points_pole_pole(A, B, P->edgeA, P->edgeB, work->points, P->V_id);
            } else if (P->singB != 0) {
                // A->node is passed to the next call as A's patch, so the patch holding pVa has to
                // be located first. The mirrored case does the same for B.
                ag_srf_find_patch(P->pVa[0], P->pVa[1], A);
                work->points =
                    ag_ssx_points_pole(0, A, B, A->node, P->edgeB, P->pVa, work->points, P->V_id);
            } else {
                ag_srf_find_patch(P->pVb[0], P->pVb[1], B);
                work->points =
                    ag_ssx_points_pole(1, A, B, B->node, P->edgeA, P->pVb, work->points, P->V_id);
            }
            return;
        }
        // Four starts for the common point; every one begins at the
        // inactive point's own parameters on both surfaces.
        const double* starts[4][2] = {{P->Va, P->Vb}, {P->Va, P->Va}, {P->Vb, P->Vb}, {R->C, R->S}};
        double uvA[2], uvB[2], PA[3], PB[3], d = 0;
        bool found = false;
        // The starts are the two stored points as a pair, then each of them used for both
        // surfaces, then the edge record's own points. The first one that refines well is taken.
        // The loop runs by reference, which is what lets the last start be told by its address.
        for (auto& s : starts) {
            const double* CA = s[0];
            const double* CB = s[1];
            // The last attempt uses the edge's own points, C on the edge's
            // surface and S on the other.
            if (&s == &starts[3] && !ctx->treeA) {
                CA = R->S;
                CB = R->C;
            }
            // A positive answer alone is not enough: the refined points on the two surfaces must
            // also lie within eps of each other.
            if (ag_ssx_point_refine(A, B, P->pVa, P->pVb, CA, CB, uvA, uvB, PA, PB, &d) > 0 &&
                ag_v_dist(PA, PB, 3) <= eps) {
                found = true;
                break;
            }
        }
        // No common point means no seed from this record, and the status stays 0.
        if (!found)
            return;
        // Both patches are moved to the refined parameters because A->node and B->node go into the
        // point built next.
        ag_srf_find_patch(uvA[0], uvA[1], A);
        ag_srf_find_patch(uvB[0], uvB[1], B);
        int err = 0;
        AG_SSX_POINT* T = ag_ssx_boundary_point(A, B, A->node, B->node, -1, -1, nullptr, uvA, uvB,
                                                nullptr, P->V_id, &err);
        if (T == nullptr) {
            // Null without an error code just means that there is no point to add.
            if (err != 0)
                *status = err;
            return;
        }
        AG_SSX_POINT* U = ag_ssx_point_copy(T);
        if (U == nullptr) {
            // T is in no ring yet, so nobody else would free it.
            ag_ssx_point_ring_free(&T);
            *status = -1;
            return;
        }
        // The contact gets two points that differ in the sign of s_e_i; size 2 marks a contact on
        // the boundary, 1 one that is not. Both go to work->points, where the V_id test above
        // finds them when another edge meets the same contact.
        T->s_e_i = boundary ? -2 : -1;
        U->s_e_i = boundary ? 2 : 1;
        ag_ssx_ring_append(T, &work->points);
        ag_ssx_ring_append(U, &work->points);
        return;
    }
    // No inactive point is near, so the crossing is a contact of its own. If it belongs to two
    // bispan pairs, both points carry this one id.
    const int id = ++*counter;
    AG_SNODE* nodesA[2] = {};
    AG_SNODE* nodesB[2] = {};
    double uvA[4], uvB[4], Va[3], Vb[3];
    int sides[2] = {-1, -1};
    const int n = ag_edge_ctx_bispans(work, ctx, nodesA, nodesB, uvA, uvB, Va, Vb, sides);
    for (int i = 0; i < n; ++i) {
        AG_SSX_SPAB* sp = nullptr;
        if (ag_bispan_point_insert(work, nodesA[i], nodesB[i], &sp) != 0) {
            *status = -1;
            return;
        }
        // Packs the edge record for ag_ssx_boundary_point. Here pa is the point on the edge's
        // surface and pb the one on the partner, so for tree B pa lies on B.
        AG_SSX_BSEG seg{};
        seg.flag = R->at_t_knot;
        seg.t = R->t;
        seg.uv[0] = R->uv[0];
        seg.uv[1] = R->uv[1];
        ag_v_copy(R->C, seg.pa, 3);
        ag_v_copy(R->S, seg.pb, 3);
        int err = 0;
        AG_SSX_POINT* pt =
            ag_ssx_boundary_point(A, B, nodesA[i], nodesB[i], ctx->treeA ? 1 : 0, sides[i], &seg,
                                  uvA + 2 * i, uvB + 2 * i, sp, id, &err);
        // The error is tested before null: a point handed back with an error is freed, whereas
        // null without one only skips this pair.
        if (err != 0) {
            ag_ssx_point_ring_free(&pt);
            *status = err;
            return;
        }
        if (pt == nullptr)
            continue;
        // The value set so far goes in and the classified one replaces it. This is done before the
        // point joins the pair, so the pair receives it with its final s_e_i.
        pt->s_e_i = ag_ssx_side_classify_edge(A, B, nodesA[i], nodesB[i], ctx->treeA ? 1 : 0,
                                              sides[i], pt->s_e_i);
        ag_spab_point_add(pt, sp);
    }
}

void ag_ssx_seed_from_edges(AG_SSX_WORK* work, int treeA, int* counter, int* status) {
    ssxSeedsEachEdgeRing(
        work, treeA, status, [&](AG_BISPAN_NODE* L, AG_LEAF_PAIR* lp, int k, AG_SSX_SPAB* pair) {
            AG_XCSD* ring = lp->rings[k];
            AG_XCSD* R = ring;
            do {
                // Only records with all three flags set are seeded. Their context gets class 0,
                // outside the 1 to 5 of the inactive points.
                if (R->md_C_to_su != 0 && R->md_C_to_sv != 0 && R->md_S_to_C != 0) {
                    AG_EDGE_CTX ctx;
                    ag_edge_ctx_init(&ctx, treeA, L, lp, k, R, 0);
                    ag_ssx_seed_edge_rec(work, pair, &ctx, counter, status);
                    // This leaves just the one visit; ssxSeedsEachEdgeRing then sees the status
                    // and ends the walk.
                    if (*status != 0)
                        return;
                }
                R = R->next;
            } while (R != nullptr && R != ring);
        });
}

void ag_ssx_seed_phase(AG_SSX_WORK* work, int* counter, int* status) {
    int local = 0, count = 0;
    // Both pointers may be null: ids then start at 1, and a failure just ends the phase
    // unreported. A given status must be 0 on entry, as it is not cleared and another value ends
    // the phase after the first step.
    int* st = status != nullptr ? status : &local;
    int* ctr = counter != nullptr ? counter : &count;
    if (work == nullptr || work->treeA == nullptr || work->treeB == nullptr)
        return;
    // Steps 0 and 2 walk tree A, steps 1 and 3 tree B. An interrupt or failure keeps the records
    // made so far.
    for (int step = 0; step < 4; ++step) {
        if (ag_interrupt_check() != nullptr) {
            *st = -1;
            return;
        }
        if (step < 2)
            ag_ssx_inactive_from_edges(work, step == 0 ? 1 : 0, ctr, st);
        else
            ag_ssx_seed_from_edges(work, step == 2 ? 1 : 0, ctr, st);
        if (*st != 0)
            return;
    }
}
