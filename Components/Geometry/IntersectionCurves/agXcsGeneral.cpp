/*
 * Finds where a curve meets a surface by walking a tree over the curve against a tree over the
 * surface, and keeps the points in a ring ordered by curve parameter. ag_xcs_intersect_general
 * checks the input, gets the two roots and starts ag_xcs_subdivide, which drops pairs whose boxes
 * lie apart and passes a pair that splits no further to ag_xcs_bispan_solve. The points left in
 * the context's ring go through ag_xcs_points_merge to ag_xcs_point_insert, which links a point or
 * folds it into one already there. Thinning comes last, as it compares neighbours in the finished
 * ring.
 */
#include "Components/Geometry/IntersectionCurves/agXcsGeneral.h"

#include "Components/Geometry/IntersectionCurves/agPatchTree.h"
#include "Components/Geometry/IntersectionCurves/agSpxSolve.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpanForms.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agCrvTree.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <cmath>

namespace {

// The list may end in null or close on its first spline, so both stops are tested.
AG_SPLINE* xgLastSpline(AG_CURVE* c) {
    AG_SPLINE* b = c->bs0;
    while (b->next != nullptr && b->next != c->bs0)
        b = b->next;
    return b;
}

void xgCurveRange(AG_CURVE* c, double* t0, double* t1) {
    *t0 = *c->bs0->node0->t;
    *t1 = *xgLastSpline(c)->noden->t;
}

bool xgEq(double a, double b) {
    return std::fabs(a - b) < AG_TOL_T;
}

// Leaves both codes equal. A 2 on either side wins; otherwise a kept -2, or a kept code beyond 2
// in size, gives way to the new one unless that is 4, and other kept codes stand. So w = -2 with n
// = 1 gives 1, and w = 1 with n = -2 gives 1 too.
void xgReconcile(int& w, int& n) {
    if (w == 2 || n == 2) {
        w = n = 2;
    } else if (w == -2 || std::abs(w) > 2) {
        if (std::abs(n) > 2 && n == 4)
            n = w;
        else
            w = n;
    } else {
        n = w;
    }
}

bool xgBoxFinite(const AG_BOX* b) {
    if (b == nullptr)
        return false;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(b->min[i]) || !std::isfinite(b->max[i]))
            return false;
    return true;
}

// A curve that is one straight segment: one B-spline of degree 1 with one
// span, not rational, without a custom evaluator.
bool xgStraightCurve(AG_CURVE* c) {
    AG_SPLINE* b = c->bs0;
    return (b->next == nullptr || b->next == b) && b->m == 1 && b->n == 1 && b->rat == 0 &&
           (b->attr == nullptr || ag_attr_find(&b->attr, AG_ATTR_CUSTOM_EVAL) == nullptr);
}

} // namespace

void ag_xcs_mark_curve_ends(AG_XCS_HEADER* h) {
    if (h == nullptr || h->crv == nullptr || h->xcsd0 == nullptr)
        return;
    double t0, t1;
    xgCurveRange(static_cast<AG_CURVE*>(h->crv), &t0, &t1);
    AG_XCS_POINT* p = h->xcsd0;
    do {
        if (std::fabs(p->t - t0) < AG_TOL_T)
            p->from = -2;
        if (std::fabs(p->t - t1) < AG_TOL_T)
            p->to = -2;
        p = p->next;
    } while (p != h->xcsd0);
}

// Keeps the ring sorted by t with h->xcsd0 at its start. N is first reconciled with its repeats,
// then absorbed, which leaves it unlinked and still the caller's, or linked at its place. Its side
// codes may change in either case.
int ag_xcs_point_insert(AG_XCS_POINT* N, AG_XCS_HEADER* h) {
    auto* crv = static_cast<AG_CURVE*>(h->crv);
    auto* srf = static_cast<AG_SURFACE*>(h->srf);
    const double t = N->t;
    double t0, t1;
    xgCurveRange(crv, &t0, &t1);
    const bool closed = ag_curve_form(crv) > 0;
    (void)ag_srf_uv_pole_fix(srf, N->uv);
    AG_XCS_POINT* head = h->xcsd0;
    if (head == nullptr) {
        N->next = N->prev = N;
        h->xcsd0 = N;
        return 1;
    }
    // Points count as one place on the surface when u and v each differ by less than 1% of the
    // domain: 0.05 on a domain from 0 to 5.
    const double du = 0.01 * (*srf->noden->u - *srf->node0->u);
    const double dv = 0.01 * (*srf->noden->v - *srf->node0->v);
    auto nearUv = [&](const AG_XCS_POINT* W) {
        return std::fabs(W->uv[0] - N->uv[0]) < du && std::fabs(W->uv[1] - N->uv[1]) < dv;
    };
    AG_XCS_POINT* W = head;
    do {
        // The two end parameters of a closed curve are one place in space, so hits there must
        // agree in their side codes although their t values differ by the whole range.
        const bool seam =
            closed && ((xgEq(W->t, t0) && xgEq(t, t1)) || (xgEq(W->t, t1) && xgEq(t, t0)));
        if (nearUv(W) && (xgEq(W->t, t) || seam)) {
            xgReconcile(W->from, N->from);
            xgReconcile(W->to, N->to);
        }
        W = W->next;
    } while (W != head);
    double P[3], D[3];
    double speed = 0;
    if (ag_curve_deriv_at(t, crv, P, D) == 0)
        speed = ag_v_len(D, 3);
    W = head;
    do {
        const double dt = std::fabs(W->t - t);
        // True when one hit is over 100 times nearer than the other, such as 1e-9 against 1e-6.
        // Only then does the wider window in t apply, which is AG_TOL_PT divided by the curve's
        // speed.
        const bool farDist = 0.01 * W->dist > N->dist || 0.01 * N->dist > W->dist;
        if (((speed > 0 && dt < AG_TOL_PT / speed && farDist) || dt < AG_TOL_T) && nearUv(W)) {
            ag_xcs_point_absorb(W, N);
            return 0;
        }
        W = W->next;
    } while (W != head);
    AG_XCS_POINT* last = head->prev;
    // The spot before the head is also the ring's tail, so linking there appends N as long as the
    // head stays.
    if (last->t < t && !xgEq(last->t, t)) {
        ag_xcs_link_before(N, head);
        return 1;
    }
    if (t < head->t - AG_TOL_T) {
        ag_xcs_link_before(N, head);
        h->xcsd0 = N;
        return 1;
    }
    AG_XCS_POINT* F = head;
    while (F != last && F->t < t && !xgEq(F->t, t))
        F = F->next;
    // Among points of equal t the side codes decide the order. An N with from 2 goes past points
    // whose from is not 2 and, if its own to is not 2, past those whose to is 2.
    if (N->from == 2) {
        while (F != last && xgEq(F->t, t) && F->from != 2)
            F = F->next;
        if (N->to != 2)
            while (F != last && xgEq(F->t, t) && F->to == 2)
                F = F->next;
        if (F == last && xgEq(F->t, t) && !(F->from == 2 && N->to == 2)) {
            ag_xcs_link_before(N, head);
            return 1;
        }
    }
    // Must be read before N is linked, as the ring then has two points. Beside a single point of
    // equal t, an N whose to is not 2 comes second and the head stays.
    const bool single = head->next == head;
    ag_xcs_link_before(N, F);
    if (F == head && xgEq(F->t, t) && !(single && N->to != 2))
        h->xcsd0 = N;
    return 1;
}

void ag_xcs_points_merge(AG_XCS_HEADER* h, AG_XCS_POINT** ring) {
    while (ring != nullptr && *ring != nullptr) {
        AG_XCS_POINT* p = ag_xcs_ring_pop(ring);
        if (ag_xcs_point_insert(p, h) == 0)
            ag_xcs_point_free(&p);
    }
}

void ag_xcs_bispan_solve(AG_SPX_CTX* ctx, int* err, AG_CRV_TREE_NODE* s, AG_PATCH_NODE* p,
                         AG_SURFACE* srf) {
    const double tol2 = ctx->tol + AG_TOL_PT;
    AG_CRV_RANGE* r = s->range;
    AG_SPAN_REF ref{r->spline, r->span != nullptr ? r->span : r->spline->node0, 1};
    int boxed = 0, flag = 0;
    AG_SPAN_FORMS* sf = ag_span_forms_of_span(&ref, s->box, &boxed, &flag);
    AG_PATCH_FORMS* pf = nullptr;
    const int tightened = sf != nullptr && flag == 0 ? ag_patch_node_forms(p, srf, &pf, err) : 0;
    if (sf == nullptr || flag != 0 || *err != 0 || pf == nullptr) {
        if (*err == 0)
            *err = 1;
    } else {
        sf->refs = 1;
        ctx->span = sf;
        ctx->patch = pf;
        // The boxes already passed this test in ag_xcs_subdivide, so it is repeated only if boxed
        // or tightened came back nonzero. The distance is squared, hence the squared tolerance.
        const bool apart =
            (boxed != 0 || tightened != 0) && ag_box_dist2(s->box, p->box, 3) > tol2 * tol2;
        AG_SPLINE* K = ag_span_forms_rational(sf);
        AG_SURFACE* P = ag_patch_forms_rational(pf);
        if (!apart && K != nullptr && P != nullptr && ag_line_span_patch_may_cross(tol2, K, P) != 0)
            ag_span_patch_intersect_with_ends(ctx, err);
    }
    // The forms go on every path: a stopped search must leave nothing behind.
    ctx->span = nullptr;
    ctx->patch = nullptr;
    ag_span_forms_free(&sf);
    ag_patch_forms_free(&pf);
}

// Both nodes' counts are raised while the call works on them and lowered again even after an
// error; a stop from the poll returns before they are raised, so nothing has to be undone. The
// keep flags go down the recursion unchanged.
void ag_xcs_subdivide(AG_CRV_TREE_NODE* s, AG_PATCH_NODE* p, int keepSpan, int keepPatch,
                      AG_XCS_HEADER* h, int* err) {
    auto* crv = static_cast<AG_CURVE*>(h->crv);
    auto* srf = static_cast<AG_SURFACE*>(h->srf);
    if (ag_spx_poll() != 0) {
        *err = AG_SPX_INTERRUPTED;
        return;
    }
    ++s->refs;
    ++p->use;
    const double tol2 = AG_TOL_PT + h->eps;
    bool go = ag_box_dist2(s->box, p->box, 3) < tol2 * tol2;
    // The box of a slanted segment is mostly empty space, so a straight curve is also tested as a
    // segment against the patch's box, which drops pairs the box test lets through.
    if (go && xgStraightCurve(crv)) {
        double A[3], B[3];
        ag_spline_end_point(crv->bs0, 0, A);
        ag_spline_end_point(crv->bs0, 1, B);
        go = ag_box_segment_test(p->box, A, B, 3, tol2) != 0;
    }
    if (go) {
        AG_CRV_TREE_NODE* sk[2] = {nullptr, nullptr};
        AG_PATCH_NODE* pk[2] = {nullptr, nullptr};
        int ns = 0, np = 0;
        const int sl = ag_crv_tree_expand(s, &ns, sk, 3);
        const int pl = sl < 0 ? -1 : ag_patch_node_children(srf, p, &np, pk);
        if (sl < 0 || pl < 0) {
            *err = 1;
        } else if (sl == 1 && pl == 1) {
            // A result of 1 from both sides ends the descent. Otherwise the children are crossed,
            // at most two by two, until an error stops the loops.
            AG_SPX_CTX ctx{h->eps + AG_TOL_PT, nullptr, nullptr, nullptr};
            ag_xcs_bispan_solve(&ctx, err, s, p, srf);
            if (*err == 0)
                ag_xcs_points_merge(h, &ctx.ring);
            ag_xcs_ring_free(&ctx.ring);
        } else {
            for (int i = 0; i < ns && *err == 0; ++i)
                for (int j = 0; j < np && *err == 0; ++j)
                    ag_xcs_subdivide(sk[i], pk[j], keepSpan, keepPatch, h, err);
        }
    }
    --s->refs;
    --p->use;
    if (keepSpan <= 0)
        ag_crv_tree_free(s, 3);
    if (keepPatch <= 0)
        ag_patch_tree_free(p);
}

void ag_xcs_overlap_thin(AG_XCS_HEADER* h) {
    AG_XCS_POINT* head = h != nullptr ? h->xcsd0 : nullptr;
    if (head == nullptr || head->next == head || head->next->next == head)
        return;
    // The walk starts behind the head and stops at the last point, so those two stay whatever
    // their codes. In a run a, b, c, d joined by codes of 0, b goes first, then c is compared with
    // a and goes too, leaving a and d.
    AG_XCS_POINT* p = head->next;
    while (p != head->prev) {
        AG_XCS_POINT* next = p->next;
        if (p->from == 0 && p->to == 0 && p->prev->to == 0 && next->from == 0)
            ag_xcs_point_free(&p);
        p = next;
    }
}

// The early returns leave the ring and the tree cells as they were. Boxes further apart than the
// tolerance end the call that way with error 0.
void ag_xcs_intersect_general(AG_XCS_HEADER* h, AG_CRV_TREE_NODE** spanTree,
                              AG_PATCH_NODE** patchTree, int keepSpan, int keepPatch, int* err) {
    int local = 0;
    int& e = err != nullptr ? *err : local;
    e = 0;
    if (h == nullptr || h->crv == nullptr || h->srf == nullptr) {
        e = 1;
        return;
    }
    auto* crv = static_cast<AG_CURVE*>(h->crv);
    auto* srf = static_cast<AG_SURFACE*>(h->srf);
    if (crv->dim != 3 || srf->dim != 3 || crv->bs0 == nullptr || srf->node0 == nullptr ||
        !(h->eps > 0) || !std::isfinite(h->eps)) {
        e = 1;
        return;
    }
    AG_BOX* cb = ag_box_of(crv);
    AG_BOX* sb = ag_box_of(srf);
    if (!xgBoxFinite(cb) || !xgBoxFinite(sb)) {
        e = 1;
        return;
    }
    const double tol2 = h->eps + AG_TOL_PT;
    if (ag_box_dist2(cb, sb, 3) > tol2 * tol2)
        return;
    // Noted before the walk because only a ring that began empty may be emptied after a failure;
    // otherwise new points could not be told from earlier ones.
    const bool startedEmpty = h->xcsd0 == nullptr;
    AG_CRV_TREE_NODE* sroot =
        spanTree != nullptr && *spanTree != nullptr ? *spanTree : ag_crv_tree_new(crv);
    AG_PATCH_NODE* proot =
        patchTree != nullptr && *patchTree != nullptr ? *patchTree : ag_patch_tree_new(srf);
    if (sroot == nullptr || proot == nullptr) {
        e = 1;
    } else {
        sroot->refs = 0;
        proot->use = 0;
        ag_spx_reset_counter();
        // The roots stay while the walk runs; they are released below.
        ag_xcs_subdivide(sroot, proot, 1, 1, h, &e);
        if (e == 0)
            ag_xcs_overlap_thin(h);
    }
    if (e != 0 && startedEmpty) {
        // A stopped or failed search leaves no partial result behind.
        ag_xcs_ring_free(&h->xcsd0);
    }
    // After an error even a tree the caller handed in is freed and its cell set to null, so other
    // pointers to it must not be used again.
    const bool keepS = spanTree != nullptr && keepSpan > 0 && e == 0;
    const bool keepP = patchTree != nullptr && keepPatch > 0 && e == 0;
    if (!keepS) {
        if (sroot != nullptr) {
            sroot->refs = 0;
            ag_crv_tree_free(sroot, 3);
        }
        if (spanTree != nullptr)
            *spanTree = nullptr;
    } else {
        *spanTree = sroot;
    }
    if (!keepP) {
        if (proot != nullptr) {
            proot->use = 0;
            ag_patch_tree_free(proot);
        }
        if (patchTree != nullptr)
            *patchTree = nullptr;
    } else {
        *patchTree = proot;
    }
}

void ag_xcs_point_absorb(AG_XCS_POINT* W, const AG_XCS_POINT* N) {
    // at_t_knot moves with the position, while the surface marks below are united. The links are
    // untouched, so W keeps its place in the ring.
    if (W->dist > N->dist) {
        W->t = N->t;
        W->uv[0] = N->uv[0];
        W->uv[1] = N->uv[1];
        ag_v_copy(N->C, W->C, 3);
        ag_v_copy(N->S, W->S, 3);
        W->dist = N->dist;
        W->at_t_knot = N->at_t_knot;
    }
    W->at_u_knot |= N->at_u_knot;
    W->at_v_knot |= N->at_v_knot;
    W->md_S_to_C |= N->md_S_to_C;
    W->md_C_to_su |= N->md_C_to_su;
    W->md_C_to_sv |= N->md_C_to_sv;
    W->parallel |= N->parallel;
    if (W->from == 0 && N->from != 0)
        W->from = N->from;
    if (W->to == 0 && N->to != 0)
        W->to = N->to;
}

void ag_xcs_general(AG_XCS_HEADER* h, AG_CRV_TREE_NODE** curveTree, AG_PATCH_NODE** surfaceTree,
                    int keepCurve, int keepSurface, int* flag) {
    ag_xcs_intersect_general(h, curveTree, surfaceTree, keepCurve, keepSurface, flag);
}

void ag_xcs_mark_ends(AG_XCS_HEADER* h) {
    ag_xcs_mark_curve_ends(h);
}

int ag_xcs_pt_insert(AG_XCS_POINT* p, AG_XCS_HEADER* h) {
    return ag_xcs_point_insert(p, h);
}

void ag_xcs_move_pts(AG_XCS_HEADER* h, AG_XCS_POINT** ring) {
    ag_xcs_points_merge(h, ring);
}
