/*
 * Finds the foot of a point on one patch with Newton's method, started in one of two ways.
 * ag_patch_closest_sided records the sides it is given and starts Newton at the parameters they
 * imply. With no side it calls ag_patch_closest_by_tree, which rejects distant points by the
 * patch's box and then lets ag_patch_tree_closest descend to a piece flat enough to supply a
 * start. Newton evaluates the rational form, while tree nodes are split on the Bezier form; both
 * come from the same AG_PATCH_FORMS.
 */
#include "Components/Geometry/Surfaces/agPatchClosest.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/Surfaces/agSlab.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/agSrfCut.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"

#include <algorithm>
#include <cmath>

using namespace agalg;

namespace {

constexpr int kPatchNewtonSteps = 10;
constexpr int kPatchTreeDepth = 16;

double sideEstimate(const AG_PATCH_SIDE_BLOCK& b, double fallback) {
    // The second estimate wins when both flags are set.
    if (b.flag2 != 0)
        return b.value2;
    if (b.flag1 != 0)
        return b.value1;
    return fallback;
}

} // namespace

// Side 1 reads its u from the next node in u and side 3 from node itself; sides 2 and 0 do the
// same in v. Opposite sides share one slot, so the later call wins: in the 0 to 3 order of
// ag_patch_closest_sided, side 3 replaces side 1 and side 2 replaces side 0. A null block changes
// nothing.
void ag_patch_side_block_set(AG_PATCH_FOOT* res, AG_SNODE* node, int side,
                             const AG_PATCH_SIDE_BLOCK* block) {
    if (res == nullptr || node == nullptr || block == nullptr)
        return;
    if (side == 1 || side == 3) {
        const AG_SNODE* k = side == 1 ? node->unext : node;
        if (k == nullptr)
            return;
        res->has_u = 1;
        res->u = *k->u;
        res->block_u = *block;
    } else if (side == 0 || side == 2) {
        const AG_SNODE* k = side == 2 ? node->vnext : node;
        if (k == nullptr)
            return;
        res->has_v = 1;
        res->v = *k->v;
        res->block_v = *block;
    }
}

// Looks for the point where S - P is perpendicular to both Su and Sv. The start is clamped into
// the domain, and so is the result of each step.
int ag_patch_closest_newton(AG_PATCH_FORMS* forms, const double* P, double* uv, double* Q,
                            double* d) {
    AG_SURFACE* S = ag_patch_forms_rational(forms);
    double dom[4];
    if (S == nullptr || S->dim != 3 || P == nullptr || uv == nullptr || Q == nullptr ||
        d == nullptr || ag_domain(S, dom) != 0 || !finite2(uv[0], uv[1]))
        return -1;
    const double tol = ag_tol_point;
    double u = std::clamp(uv[0], dom[0], dom[2]), v = std::clamp(uv[1], dom[1], dom[3]);
    // Large enough that a first step of ordinary size is not taken for one that has stopped
    // shrinking.
    double prev = 100000;
    bool converged = false, singular = false, clamped = false;
    double Sp[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3], l[3];
    for (int it = 0; it < kPatchNewtonSteps; ++it) {
        S->node = S->node0;
        if (ag_srf_point_deriv2(u, v, S, Sp, Su, Sv, Suu, Suv, Svv) < 0)
            return -1;
        ag_v_sub(Sp, P, l, 3);
        // a, b and c are the second derivatives of half the squared distance, and gu and gv its
        // negated gradient, so solving the 2x2 system gives the Newton step.
        const double a = ag_v_dot(Suu, l, 3) + ag_v_dot(Su, Su, 3);
        const double b = ag_v_dot(Suv, l, 3) + ag_v_dot(Su, Sv, 3);
        const double c = ag_v_dot(Svv, l, 3) + ag_v_dot(Sv, Sv, 3);
        const double gu = -ag_v_dot(Su, l, 3), gv = -ag_v_dot(Sv, l, 3);
        double step[2];
        const double u0 = u, v0 = v;
        clamped = false;
        singular = ag_solve2x2(step, a, b, gu, b, c, gv) == 0;
        auto clampTo = [&](double x, double lo, double hi) {
            if (x < lo || x > hi)
                clamped = true;
            return std::clamp(x, lo, hi);
        };
        // A singular system can still be stepped at a flagged pole, moving one parameter alone: u
        // by gu / a or v by gv / c. Without a usable pole there is no step to take.
        if (!singular) {
            u = clampTo(u + step[0], dom[0], dom[2]);
            v = clampTo(v + step[1], dom[1], dom[3]);
        } else if (S->poleu != 0 && a != 0) {
            u = clampTo(u + gu / a, dom[0], dom[2]);
        } else if (S->polev != 0 && c != 0) {
            v = clampTo(v + gv / c, dom[1], dom[3]);
        } else {
            return -1;
        }
        const double h = std::fabs(u - u0) + std::fabs(v - v0);
        const double scale = ag_v_len_l1(Su, 3) + ag_v_len_l1(Sv, 3);
        // A step that is small in space is not enough; it must also have stopped shrinking
        // quickly. With prev = 8e-9, h = 1e-9 gives 4e-9 and the loop goes on; a next h of 0.5e-9
        // gives 2e-9, not below the new prev of 1e-9, and it stops.
        if (h * scale < tol && 4 * h >= prev) {
            converged = true;
            break;
        }
        // Without clamping, a zero step means that another pass would repeat this one. A zero step
        // forced by the domain edge proves nothing about the foot.
        if (h == 0 && !clamped) {
            converged = true;
            break;
        }
        prev = h;
    }
    uv[0] = u;
    uv[1] = v;
    // uv holds the last position here, but Q and d have not been written.
    if (singular || clamped)
        return 0;
    double Sq[3], Qu[3], Qv[3], N[3];
    S->node = S->node0;
    if (ag_srf_point_deriv(u, v, S, Sq, Qu, Qv) < 0)
        return -1;
    ag_v_copy(Sq, Q, 3);
    // l, Su and Sv belong to the position before the last step, Q to the one after it. The
    // distance is negative when P lies on the side that Su x Sv points to.
    ag_v_cross(Su, Sv, N);
    double w[3];
    ag_v_sub(Q, P, w, 3);
    const double dist = ag_v_len(w, 3);
    *d = ag_v_dot(l, N, 3) < 0 ? -dist : dist;
    const double ln = ag_v_dot(l, N, 3);
    // ln squared reaches the right-hand side when the offset is parallel to the normal. The added
    // tolerance lets a point on the surface itself pass, where both sides are close to 0.
    if (!(ln * ln + ag_tol_point2 > ag_v_dot(N, N, 3) * dist * dist))
        return -1;
    return converged ? 1 : 2;
}

// Stops at the first piece that yields a converged foot, without comparing it with other pieces.
// Newton's result 2 counts as a miss here.
int ag_patch_tree_closest(AG_PATCH_FORMS* forms, AG_PRTREE_NODE** node, const double* P, double tol,
                          int depth, double* uv, double* Q, double* d, int* err) {
    // The -1 passes up through the recursion and ends the whole search, not just this branch.
    if (depth >= kPatchTreeDepth)
        return -1;
    if (node == nullptr || *node == nullptr || (*node)->slab == nullptr)
        return 0;
    AG_PRTREE_NODE* n = *node;
    double st[2];
    if (ag_rect_slab_contains(n->slab, P, tol, nullptr, st) == 0)
        return 0;
    if (n->slab->cone < 0.1) {
        // The position of P along each slab edge is mapped linearly to the node's parameter range.
        // With ext1 = 4, st[0] = 1 and u from 0.2 to 0.6, the start is u = 0.3. An edge of no
        // length uses the middle.
        uv[0] = n->u0 + (n->u1 - n->u0) * (n->slab->ext1 > 0 ? st[0] / n->slab->ext1 : 0.5);
        uv[1] = n->v0 + (n->v1 - n->v0) * (n->slab->ext2 > 0 ? st[1] / n->slab->ext2 : 0.5);
        return ag_patch_closest_newton(forms, P, uv, Q, d) == 1 ? 1 : 0;
    }
    AG_SURFACE* B = ag_patch_forms_bezier(forms);
    if (B == nullptr || ag_prtree_split(n, B) != 0) {
        if (err != nullptr)
            *err = 1;
        return 0;
    }
    // The children are held while they are searched. The loop below leaves by break, not return,
    // so that these references are given back.
    for (AG_PRTREE_NODE* c : n->child)
        c->refs++;
    int r = 0;
    for (int k = 0; k < 4 && r != 1; ++k) {
        r = ag_patch_tree_closest(forms, &n->child[k], P, tol, depth + 1, uv, Q, d, err);
        if (r < 0 || (err != nullptr && *err != 0))
            break;
    }
    for (AG_PRTREE_NODE* c : n->child)
        c->refs--;
    return r;
}

int ag_patch_closest_by_tree(double tol, double* uv, double* Q, double* d, const double* P,
                             AG_PATCH_FORMS* forms, int* err) {
    AG_SURFACE* B = ag_patch_forms_bezier(forms);
    if (B == nullptr || P == nullptr || B->dim != 3)
        return 0;
    double lo[3], hi[3];
    AG_BOX box{lo, hi};
    B->node = B->node0;
    if (ag_srf_patch_box(B, &box) == nullptr)
        return 0;
    // The weighted points' box of a homogeneous form is not the patch's.
    if (srfHomogeneous(B)) {
        AG_SURFACE* R = ag_patch_forms_rational(forms);
        if (R == nullptr)
            return 0;
        R->node = R->node0;
        if (ag_srf_patch_box(R, &box) == nullptr)
            return 0;
    }
    if (ag_box_point_dist2(&box, P, 3) > tol * tol)
        return 0;
    AG_PRTREE_NODE* root = ag_patch_forms_tree(forms, err);
    if (root == nullptr)
        return 0;
    AG_PRTREE_NODE* r = root;
    const int found = ag_patch_tree_closest(forms, &r, P, tol, 0, uv, Q, d, err);
    // A tree that is not the one kept in forms->tree belongs to this call and is freed here.
    if (forms->tree != root)
        ag_prtree_free(&root);
    return found == 1 ? 1 : 0;
}

int ag_patch_closest_sided(const double* P, AG_PATCH_FORMS* forms, double tol,
                           const AG_PATCH_SIDE_BLOCK* s0, const AG_PATCH_SIDE_BLOCK* s1,
                           const AG_PATCH_SIDE_BLOCK* s2, const AG_PATCH_SIDE_BLOCK* s3,
                           AG_PATCH_FOOT* res, int* err) {
    if (res == nullptr)
        return 0;
    res->found = 0;
    res->has_u = 0;
    res->has_v = 0;
    AG_SURFACE* R = ag_patch_forms_rational(forms);
    if (R == nullptr || P == nullptr)
        return 0;
    const AG_PATCH_SIDE_BLOCK* sides[4] = {s0, s1, s2, s3};
    for (int k = 0; k < 4; ++k)
        ag_patch_side_block_set(res, R->node0, k, sides[k]);
    int localErr = 0;
    int& e = err != nullptr ? *err : localErr;
    if (res->has_u == 0 && res->has_v == 0) {
        // dist is tested after a successful search because a miss may leave it unset.
        res->found =
            ag_patch_closest_by_tree(tol, res->uv, res->Q, &res->dist, P, forms, &e) != 0 &&
                    std::fabs(res->dist) <= tol
                ? 1
                : 0;
        return e != 0 ? 0 : res->found;
    }
    double dom[4];
    if (ag_domain(R, dom) != 0)
        return 1;
    // Without an estimate of the other parameter the middle of the patch
    // is the start.
    const double midU = 0.5 * (dom[0] + dom[2]), midV = 0.5 * (dom[1] + dom[3]);
    const double vEst = res->has_u ? sideEstimate(res->block_u, res->has_v ? res->v : midV) : midV;
    const double uEst = res->has_v ? sideEstimate(res->block_v, res->has_u ? res->u : midU) : midU;
    if (res->has_u && !res->has_v) {
        res->uv[0] = res->u;
        res->uv[1] = vEst;
    } else if (res->has_v && !res->has_u) {
        res->uv[0] = uEst;
        res->uv[1] = res->v;
    } else {
        // Each parameter averages the side's own value with the estimate from the other side's
        // block. With u = 1 from side 1 and an estimate of 0.8 in block_v, the start is u = 0.9.
        // Without an estimate the fallback is u itself, so the average stays 1.
        res->uv[0] = 0.5 * (res->u + uEst);
        res->uv[1] = 0.5 * (vEst + res->v);
    }
    const int r = ag_patch_closest_newton(forms, P, res->uv, res->Q, &res->dist);
    // Unlike the tree search, this accepts a perpendicular foot that reached the iteration limit.
    res->found = (r == 1 || r == 2) && std::fabs(res->dist) <= tol ? 1 : 0;
    return 1;
}
