/*
 * Links loose intersection points into segments and tidies the segments that run along domain
 * sides. An entry point (negative s_e_i) is matched with the nearest exit ahead of it, both get a
 * common bispan pair, and the run joins the segment ring. A separate pass classifies segments by
 * the sides they follow, moves those on a seam of a closed surface to one side of it and merges
 * segments with equal classes. Sides are coded 0 for v0, 1 for u1, 2 for v1 and 3 for u0, with -1
 * for none. Patch lookups leave their result in the surface's current node, which the code reads
 * right after them.
 */
#include "Components/Geometry/SurfaceIntersection/agSsxClosingPasses.h"

#include "Components/Geometry/IntersectionCurves/agArcReq.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPointTests.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSpanPairs.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <cmath>
#include <vector>

namespace {

// A parameter-direction component beyond this points across a domain side.
constexpr double kSsxClosingAcross = 0.08725;
// Absolute distance in parameter units, not scaled by the domain's size, so a point counts as on a
// side only when it practically coincides with it.
constexpr double kSsxClosingParTol = 1e-10;
// Walks over the engine's rings stop here even on a broken ring.
constexpr int kSsxClosingWalkLimit = 1 << 20;

bool ssxClosingFailed(const int* status) {
    return status != nullptr && *status != 0;
}

struct SsxClosingDomain {
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    bool ok = false;
};

// A null surface or a failed domain query leaves ok false; callers test it before they use the
// bounds.
SsxClosingDomain ssxClosingDomain(AG_SURFACE* S) {
    SsxClosingDomain d;
    double u[2], v[2];
    if (S != nullptr && ag_srf_domain(S, u, v) == 0) {
        d.u0 = u[0];
        d.u1 = u[1];
        d.v0 = v[0];
        d.v1 = v[1];
        d.ok = true;
    }
    return d;
}

AG_SURFACE* ssxClosingSrf(AG_SSX_WORK* work, int side) {
    return static_cast<AG_SURFACE*>(side == 0 ? work->srfA : work->srfB);
}

const AG_SSX_SIDE* ssxClosingSide(const AG_SSX_POINT* P, int side) {
    return side == 0 ? &P->sideA : &P->sideB;
}

// dirSign -1: the point's direction crosses a domain side outwards; +1
// inwards.
int ssxClosingCrosses(AG_SSX_POINT* P, int side, AG_SURFACE* A, AG_SURFACE* B, int dirSign) {
    const SsxClosingDomain d = ssxClosingDomain(side == 0 ? A : B);
    if (P == nullptr || !d.ok)
        return 0;
    const AG_SSX_SIDE* s = ssxClosingSide(P, side);
    const double u = s->pV[0], v = s->pV[1];
    // With dirSign 1 the tests below succeed where the direction itself points out of the domain;
    // with -1 they succeed where its reverse does, so where the direction heads inwards. At u = u1
    // with dpV[0] = 0.5, dirSign 1 gives du = 0.5, above the threshold, and the result is 1;
    // dirSign -1 gives -0.5 and no hit on that side.
    const double du = dirSign * s->dpV[0], dv = dirSign * s->dpV[1];
    const double k = kSsxClosingAcross;
    if (std::fabs(v - d.v0) <= kSsxClosingParTol && dv < -k)
        return 1;
    if (std::fabs(u - d.u1) <= kSsxClosingParTol && du > k)
        return 1;
    if (std::fabs(v - d.v1) <= kSsxClosingParTol && dv > k)
        return 1;
    if (std::fabs(u - d.u0) <= kSsxClosingParTol && du < -k)
        return 1;
    return 0;
}

// The node starting the bispan of P's row or column that touches domain
// side code.
AG_SNODE* ssxClosingSeamNode(AG_SURFACE* S, AG_SNODE* P, int code) {
    if (S == nullptr || P == nullptr)
        return P;
    AG_SNODE* n = P;
    // Walks along one row or column of the node grid. Sides 0 and 3 stop at the first knot itself,
    // but sides 1 and 2 stop one distinct knot before the last, because a bispan is named by its
    // starting node and none starts at the end. With u knots 0, 1, 2, side 1 ends at the node with
    // u = 1.
    for (int i = 0; i < kSsxClosingWalkLimit && n != nullptr; ++i) {
        switch (code) {
        case 0:
            if (n->v == S->node0->v || n->vprev == nullptr)
                return n;
            n = n->vprev;
            break;
        case 1:
            if (n->unext == nullptr || n->unext->u == S->noden->u)
                return n;
            n = n->unext;
            break;
        case 2:
            if (n->vnext == nullptr || n->vnext->v == S->noden->v)
                return n;
            n = n->vnext;
            break;
        default:
            if (n->u == S->node0->u || n->uprev == nullptr)
                return n;
            n = n->uprev;
            break;
        }
    }
    return n != nullptr ? n : P;
}

void ssxClosingPsegAppend(AG_PSEG** ring, AG_PSEG* S) {
    agring::append(ring, S);
}

// The ring head has to move on when the removed segment was the head, otherwise the ring would
// still start at a segment that has left it.
void ssxClosingPsegUnlink(AG_PSEG** ring, AG_PSEG* S) {
    AG_PSEG* next = agring::unlink(S);
    if (*ring == S)
        *ring = next;
}

} // namespace

// Answers for entry points only; points with s_e_i of zero or more give 0, so a caller cannot tell
// "not an entry" from "stays inside".
int ag_ssx_entry_leaves_domain(AG_SSX_POINT* P, int side, AG_SURFACE* A, AG_SURFACE* B) {
    if (P == nullptr || P->s_e_i >= 0)
        return 0;
    return ssxClosingCrosses(P, side, A, B, 1);
}

// The mirror test for exits: it passes -1, so it reports an exit whose direction points back into
// the domain from a side.
int ag_ssx_exit_enters_domain(AG_SSX_POINT* P, int side, AG_SURFACE* A, AG_SURFACE* B) {
    if (P == nullptr || P->s_e_i <= 0)
        return 0;
    return ssxClosingCrosses(P, side, A, B, -1);
}

// Finds one bispan pair for both points by projecting a point between them onto the two surfaces,
// then moves P and Q to that pair using the leaves' rational forms. Without a projection, patch,
// pair or form it returns with both points unchanged; only a projection error is passed on in the
// status.
void ag_ssx_rehome_pair(AG_SSX_WORK* work, AG_SSX_POINT* P, AG_SSX_POINT* Q, int* status) {
    if (work == nullptr || P == nullptr || Q == nullptr)
        return;
    AG_SURFACE* A = ssxClosingSrf(work, 0);
    AG_SURFACE* B = ssxClosingSrf(work, 1);
    double M[3], C1[3], C2[3];
    const int r = ag_tangent_lines_closest(P->V, P->dV, Q->V, Q->dV, C1, C2);
    if (r == 1 || r == 2) {
        // This is a cubic Bezier curve at its middle, with P, C1, C2 and Q as control points: the
        // weights 1/8, 3/8, 3/8, 1/8 sum to 1. It follows the bend given by the two tangents,
        // which the plain midpoint of the fallback ignores.
        for (int c = 0; c < 3; ++c)
            M[c] = 0.125 * P->V[c] + 0.375 * C1[c] + 0.375 * C2[c] + 0.125 * Q->V[c];
    } else {
        ag_v_midpoint(P->V, Q->V, M, 3);
    }
    double uvA[2], uvB[2];
    int err = 0;
    if (ag_srf_closest_uv(A, M, uvA, &err) == 0 || err != 0 ||
        ag_srf_closest_uv(B, M, uvB, &err) == 0 || err != 0) {
        if (err != 0 && status != nullptr)
            *status = err;
        return;
    }
    // Besides returning an index, the lookup sets each surface's current node. The insertion and
    // tree searches below read A->node and B->node, so these calls have to come first.
    if (ag_srf_find_patch(uvA[0], uvA[1], A) < 0 || ag_srf_find_patch(uvB[0], uvB[1], B) < 0)
        return;
    AG_SSX_SPAB* sp = nullptr;
    if (ag_bispan_point_insert(work, A->node, B->node, &sp) != 0 || sp == nullptr)
        return;
    AG_BISPAN_NODE* la = ag_bispan_tree_find(static_cast<AG_BISPAN_NODE*>(work->treeA), A->node);
    AG_BISPAN_NODE* lb = ag_bispan_tree_find(static_cast<AG_BISPAN_NODE*>(work->treeB), B->node);
    AG_SURFACE* fa =
        la != nullptr && la->forms != nullptr ? ag_patch_forms_rational(la->forms) : nullptr;
    AG_SURFACE* fb =
        lb != nullptr && lb->forms != nullptr ? ag_patch_forms_rational(lb->forms) : nullptr;
    if (fa == nullptr || fb == nullptr)
        return;
    (void)ag_ssx_point_rehome(A, B, fa, fb, P, sp, ag_tol_point, status);
    // The second point is not touched once the status is set, so a failure can leave only P
    // rehomed.
    if (ssxClosingFailed(status))
        return;
    (void)ag_ssx_point_rehome(A, B, fa, fb, Q, sp, ag_tol_point, status);
}

// Works in two stages: entries that do not leave either domain are moved to their own ring L, then
// each looks for an exit among the points that remain. A match along isoparametric lines of both
// surfaces is taken first; otherwise the directions have to agree with the chord between the
// points.
void ag_ssx_link_undistributed(AG_SSX_WORK* work, AG_XSS_HEADER* segs, int* status) {
    if (work == nullptr || segs == nullptr || work->points == nullptr ||
        work->points->next == work->points)
        return;
    AG_SURFACE* A = ssxClosingSrf(work, 0);
    AG_SURFACE* B = ssxClosingSrf(work, 1);
    auto** pseg0 = reinterpret_cast<AG_PSEG**>(&segs->pseg0);
    AG_SSX_POINT* L = nullptr;
    // Taking the entries out first means the search for the nearest point ahead cannot return
    // another of these entries as a partner.
    for (AG_SSX_POINT* p : agring::members(work->points))
        if (ag_ssx_dir_sign(p) < 0 && ag_ssx_entry_leaves_domain(p, 0, A, B) == 0 &&
            ag_ssx_entry_leaves_domain(p, 1, A, B) == 0) {
            ag_ssx_ring_unlink(p, &work->points);
            ag_ssx_ring_append(p, &L);
        }
    if (L != nullptr && work->points != nullptr) {
        for (AG_SSX_POINT* e : agring::members(L)) {
            if (work->points == nullptr)
                break;
            AG_SSX_POINT* a = ag_ssx_nearest_ahead(e, work->points);
            // An exit whose direction heads into a domain is refused; the entry stays in L and the
            // exit remains available to later entries.
            if (a == nullptr || ag_ssx_exit_enters_domain(a, 0, A, B) != 0 ||
                ag_ssx_exit_enters_domain(a, 1, A, B) != 0)
                continue;
            int cA = 0, cB = 0;
            const int r = ag_ssx_iso_link_test(A, B, e, a, &cA, &cB, status);
            if (ssxClosingFailed(status))
                break;
            // Both codes must be nonzero, so the link has to follow a parameter line on A and on B
            // alike. The pair then comes from parameter midpoints, with no projection needed.
            if (r == 1 && cA != 0 && cB != 0) {
                ag_ssx_ring_unlink(e, &L);
                ag_ssx_ring_unlink(a, &work->points);
                AG_SSX_POINT* run = e;
                ag_ssx_ring_append(a, &run);
                ag_ssx_pair_by_midpoints(work, e, a);
                ag_ssx_run_to_pseg(&run, e, a, pseg0);
                continue;
            }
            double cE = 0, cX = 0, cEX = 0;
            // Both chord products must exceed 0.5, so values of 0.9 at the entry and 0.4 at the
            // exit are rejected. A partner must also have a positive direction sign here.
            if (ag_ssx_dir_sign(a) > 0 && ag_ssx_chord_dots(e, a, &cE, &cX, &cEX) == 0 &&
                cE > 0.5 && cX > 0.5) {
                ag_ssx_ring_unlink(e, &L);
                ag_ssx_ring_unlink(a, &work->points);
                AG_SSX_POINT* run = e;
                ag_ssx_ring_append(a, &run);
                ag_ssx_rehome_pair(work, e, a, status);
                if (ssxClosingFailed(status)) {
                    // The pair keeps its points: back to the undistributed
                    // ring, so that nothing is lost on the way out.
                    ag_ssx_ring_join(&work->points, run);
                    break;
                }
                ag_ssx_run_to_pseg(&run, e, a, pseg0);
            }
        }
    }
    // Entries that found no partner go back to the undistributed ring, also after a break, so L
    // never holds points past this call.
    ag_ssx_ring_join(&work->points, L);
}

// Reports a side per surface, or -1, for two points joined by an isoparametric link. The link test
// supplies the line's direction as a code; a code of 1 or -1 is checked against the two u sides,
// other nonzero codes against the v sides. Only P's position is compared with the side.
void ag_ssx_pair_on_domain_side(AG_SURFACE* A, AG_SURFACE* B, AG_SSX_POINT* P, AG_SSX_POINT* Q,
                                int* sideA, int* sideB, int* status) {
    int out[2] = {-1, -1};
    int code[2] = {0, 0};
    if (A != nullptr && B != nullptr && P != nullptr && Q != nullptr &&
        ag_ssx_iso_link_test(A, B, P, Q, &code[0], &code[1], status) == 1 &&
        !ssxClosingFailed(status)) {
        AG_SURFACE* S[2] = {A, B};
        for (int s = 0; s < 2; ++s) {
            const SsxClosingDomain d = ssxClosingDomain(S[s]);
            if (!d.ok || code[s] == 0)
                continue;
            const AG_SSX_SIDE* sd = ssxClosingSide(P, s);
            const double u = sd->pV[0], v = sd->pV[1];
            double X[3], Y[3];
            if (code[s] == 1 || code[s] == -1) {
                // The side must be near in two ways: within a thousandth of the parameter range,
                // and within ag_tol_point in space after moving P onto the side. For u in [0, 10]
                // the first bound is 0.01, so u = 0.004 passes it and the spatial distance
                // decides. The comma expression fills Y before the distance is taken.
                const double tol = 0.001 * (d.u1 - d.u0);
                ag_srf_point(u, v, S[s], X);
                if (std::fabs(u - d.u0) <= tol && (ag_srf_point(d.u0, v, S[s], Y), true) &&
                    ag_v_dist(X, Y, 3) <= ag_tol_point)
                    out[s] = 3;
                else if (std::fabs(u - d.u1) <= tol && (ag_srf_point(d.u1, v, S[s], Y), true) &&
                         ag_v_dist(X, Y, 3) <= ag_tol_point)
                    out[s] = 1;
            } else {
                const double tol = 0.001 * (d.v1 - d.v0);
                ag_srf_point(u, v, S[s], X);
                if (std::fabs(v - d.v0) <= tol && (ag_srf_point(u, d.v0, S[s], Y), true) &&
                    ag_v_dist(X, Y, 3) <= ag_tol_point)
                    out[s] = 0;
                else if (std::fabs(v - d.v1) <= tol && (ag_srf_point(u, d.v1, S[s], Y), true) &&
                         ag_v_dist(X, Y, 3) <= ag_tol_point)
                    out[s] = 2;
            }
            // The point is marked only where a side was found; an isoparametric link through the
            // interior leaves it as it was.
            if (out[s] >= 0)
                ag_ssx_set_pc_on_s(P, s, code[s]);
        }
    }
    if (sideA != nullptr)
        *sideA = out[0];
    if (sideB != nullptr)
        *sideB = out[1];
}

// Classifies a whole segment by walking its point ring pair by pair and counting hits per side.
// One pair that lies on no side of either surface ends the walk with both results at -1.
void ag_ssx_pseg_domain_side(AG_SURFACE* A, AG_SURFACE* B, AG_PSEG* S, int* sideA, int* sideB,
                             int* status) {
    if (sideA != nullptr)
        *sideA = -1;
    if (sideB != nullptr)
        *sideB = -1;
    if (S == nullptr || S->ssxd0 == nullptr || S->ssxd1 == nullptr || A == nullptr || B == nullptr)
        return;
    int counts[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    auto* first = static_cast<AG_SSX_POINT*>(S->ssxd0);
    AG_SSX_POINT* P = first;
    for (int i = 0; i < kSsxClosingWalkLimit; ++i) {
        AG_SSX_POINT* Q = P->next;
        if (Q == first || Q == nullptr)
            break;
        int a = -1, b = -1;
        ag_ssx_pair_on_domain_side(A, B, P, Q, &a, &b, status);
        if (ssxClosingFailed(status))
            return;
        if (a < 0 && b < 0)
            return;
        if (a >= 0)
            ++counts[0][a];
        if (b >= 0)
            ++counts[1][b];
        // An exit and the entry after it stand for one place.
        P = Q->s_e_i > 0 ? Q->next : Q;
        if (P == first || P == nullptr)
            break;
    }
    AG_SURFACE* srf[2] = {A, B};
    int out[2] = {-1, -1};
    for (int s = 0; s < 2; ++s) {
        const int* c = counts[s];
        const int k = c[0] + c[1] + c[2] + c[3];
        if (k == 0)
            continue;
        // On a surface closed in u, sides 1 and 3 are one seam, so both are reported as 3; closed
        // in v, sides 0 and 2 become 0. Counts of {0, 2, 0, 1} therefore give 3 on a surface
        // closed in u and -1 on an open one. Hits on both a u side and a v side leave -1.
        const bool closedU = srf[s]->formu > 0, closedV = srf[s]->formv > 0;
        if (c[0] == k)
            out[s] = 0;
        else if (c[1] == k)
            out[s] = closedU ? 3 : 1;
        else if (c[2] == k)
            out[s] = closedV ? 0 : 2;
        else if (c[3] == k)
            out[s] = 3;
        else if (c[1] + c[3] == k)
            out[s] = closedU ? 3 : -1;
        else if (c[0] + c[2] == k)
            out[s] = closedV ? 0 : -1;
    }
    if (sideA != nullptr)
        *sideA = out[0];
    if (sideB != nullptr)
        *sideB = out[1];
}

// Snaps the chosen parameter of each point exactly onto the side, then moves the point to the
// bispan touching that side. The other parameter and the other surface's bispan are kept. Points
// without a pair or owner only get the new parameter.
void ag_ssx_pseg_to_seam(AG_SSX_WORK* work, AG_PSEG* S, int side, int code) {
    if (work == nullptr || S == nullptr || S->ssxd0 == nullptr || code < 0 || code > 3)
        return;
    AG_SURFACE* X = ssxClosingSrf(work, side);
    const SsxClosingDomain d = ssxClosingDomain(X);
    if (!d.ok)
        return;
    for (AG_SSX_POINT* p : agring::members(static_cast<AG_SSX_POINT*>(S->ssxd0))) {
        AG_SSX_SIDE* sd = side == 0 ? &p->sideA : &p->sideB;
        switch (code) {
        case 0:
            sd->pV[1] = d.v0;
            break;
        case 1:
            sd->pV[0] = d.u1;
            break;
        case 2:
            sd->pV[1] = d.v1;
            break;
        default:
            sd->pV[0] = d.u0;
            break;
        }
        if (p->pair == nullptr || p->pair->owner == nullptr)
            continue;
        AG_SNODE* mine = side == 0 ? p->pair->owner->bispanA : p->pair->bispanB;
        AG_SNODE* other = side == 0 ? p->pair->bispanB : p->pair->owner->bispanA;
        AG_SNODE* moved = ssxClosingSeamNode(X, mine, code);
        if (moved == mine)
            continue;
        AG_SSX_SPAB* sp = nullptr;
        // The insertion takes A's node before B's whatever side is being moved, hence the swapped
        // arguments. The pair and patch change together, and only when a new pair was obtained.
        if (ag_bispan_point_insert(work, side == 0 ? moved : other, side == 0 ? other : moved,
                                   &sp) == 0 &&
            sp != nullptr) {
            p->pair = sp;
            sd->patch = moved;
        }
    }
}

// Sorts the segments by their side on A and on B, then merges within each class, so only segments
// along the same combination of sides are tried against each other.
void ag_ssx_pseg_seams(AG_SSX_WORK* work, AG_XSS_HEADER* segs, int* status) {
    if (work == nullptr || segs == nullptr || segs->pseg0 == nullptr)
        return;
    auto** pseg0 = reinterpret_cast<AG_PSEG**>(&segs->pseg0);
    AG_SURFACE* A = ssxClosingSrf(work, 0);
    AG_SURFACE* B = ssxClosingSrf(work, 1);
    AG_PSEG* buckets[25] = {};
    for (int i = 0; *pseg0 != nullptr && i < kSsxClosingWalkLimit; ++i) {
        AG_PSEG* S = *pseg0;
        int a = -1, b = -1;
        ag_ssx_pseg_domain_side(A, B, S, &a, &b, status);
        if (ssxClosingFailed(status)) {
            // Sorted segments have already left the main ring and are reachable only from the
            // buckets, so they are freed here. The segment being classified and those after it
            // remain in the main ring.
            for (AG_PSEG*& r : buckets)
                ag_pseg_ring_free(&r);
            return;
        }
        // Only the seam codes reported for a closed surface trigger a move; a segment along a side
        // of an open surface keeps its parameters.
        if ((a == 3 && A->formu > 0) || (a == 0 && A->formv > 0))
            ag_ssx_pseg_to_seam(work, S, 0, a);
        if ((b == 3 && B->formu > 0) || (b == 0 && B->formv > 0))
            ag_ssx_pseg_to_seam(work, S, 1, b);
        ssxClosingPsegUnlink(pseg0, S);
        // The codes -1 to 3 map to 4, 0, 1, 2, 3 and form a two-digit base 5 index. Side 3 on A
        // with side 0 on B gives 15; no side on either gives 24.
        ssxClosingPsegAppend(&buckets[((a + 5) % 5) * 5 + (b + 5) % 5], S);
    }
    // Segments along no domain side are not merged here.
    *pseg0 = buckets[24];
    buckets[24] = nullptr;
    for (int k = 0; k < 24; ++k)
        for (int i = 0; buckets[k] != nullptr && i < kSsxClosingWalkLimit; ++i) {
            AG_PSEG* S = buckets[k];
            // The head leaves its bucket before the merge, so it is not compared with itself. What
            // the merge leaves in the bucket supplies the next head, until the bucket is empty.
            ssxClosingPsegUnlink(&buckets[k], S);
            ag_ssx_pseg_merge(&buckets[k], S);
            ssxClosingPsegAppend(pseg0, S);
        }
}

// Uses the middle of the two points' parameters on each surface to choose their common bispan
// pair, since the end points may lie on a border between bispans. With u values of 0.2 and 0.6 the
// lookup is made at 0.4. If either lookup fails, both points get a null pair, replacing what they
// had.
void ag_ssx_pair_by_midpoints(AG_SSX_WORK* work, AG_SSX_POINT* P, AG_SSX_POINT* Q) {
    AG_SURFACE* A = ssxClosingSrf(work, 0);
    AG_SURFACE* B = ssxClosingSrf(work, 1);
    const double ua = 0.5 * (P->sideA.pV[0] + Q->sideA.pV[0]);
    const double va = 0.5 * (P->sideA.pV[1] + Q->sideA.pV[1]);
    const double ub = 0.5 * (P->sideB.pV[0] + Q->sideB.pV[0]);
    const double vb = 0.5 * (P->sideB.pV[1] + Q->sideB.pV[1]);
    AG_SSX_SPAB* sp = nullptr;
    if (ag_srf_find_patch(ua, va, A) >= 0 && ag_srf_find_patch(ub, vb, B) >= 0)
        (void)ag_bispan_point_insert(work, A->node, B->node, &sp);
    P->pair = Q->pair = sp;
}
