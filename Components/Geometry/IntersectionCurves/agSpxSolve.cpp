/*
 * Finds the points where one curve span meets one surface patch and leaves them in the context's
 * ring with their side codes set. Points from the patch's sides and the span's ends are seeded
 * first; then either a closed form or a recursive descent over the span's and the patch's trees
 * adds interior points. The descent discards pairs whose bounds are too far apart and starts
 * Newton solves on pairs that are flat enough. New points go through one insertion step that
 * merges repeats, so different routes may find the same root. Classification and pruning run last
 * because they need the complete ring. Failures travel through *err, which callers test before
 * going on.
 */
#include "Components/Geometry/IntersectionCurves/agSpxSolve.h"

#include "Components/Geometry/IntersectionCurves/agSrfPointTest.h"
#include "Components/Geometry/IntersectionCurves/agTangentEstimates.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPTree.h"
#include "Components/Geometry/Kernel/agSpanForms.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agXcsCompute.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/Objects/agObjectRecords.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Projection/agSpanPatchNewton.h"
#include "Components/Geometry/Projection/agSrfPointRefine.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/Surfaces/agPatchClosest.h"
#include "Components/Geometry/Surfaces/agSlab.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Kernel/agPool.h"

#include <cmath>
#include <initializer_list>

namespace {

// Shared by every solve, not kept per context, so the polling rhythm carries on from one
// span/patch pair to the next until the counter is reset.
long spsCalls = 0;

// A solver's point, kept only when the exact span and patch agree there.
void spsInsert(AG_SPX_CTX* ctx, double t, double u, double v) {
    // The ring takes ownership only when the insert returns 1; a point that is too far off or
    // merged into an equal one is freed here.
    AG_XCS_POINT* p = ag_xcs_point_new(ctx, t, u, v);
    if (p != nullptr && (p->dist > 2 * ctx->tol + AG_TOL_PT || ag_spx_point_insert(p, ctx) == 0))
        ag_xcs_point_free(&p);
}

bool spsInside(double x, double a, double b, double w) {
    return x >= a - w && x <= b + w;
}

} // namespace

// Only every 500th call asks the interrupt hook: calls 1 to 499 just count and return 0, call 500
// checks. This keeps polling cheap inside the recursion.
int ag_spx_poll() {
    return ++spsCalls % 500 == 0 && ag_interrupt_check() != nullptr ? 1 : 0;
}

long ag_spx_calls() {
    return spsCalls;
}

void ag_spx_reset_counter() {
    spsCalls = 0;
}

// Searches the patch's tree for the foot of P, then confirms it on the rational form. The record
// is filled on a miss too, with on_surface 0; with null arguments it is left untouched.
int ag_patch_point_test(const double* P, AG_PATCH_FORMS* forms, double tol, AG_SRF_POINT_TEST* rec,
                        int* err) {
    if (rec == nullptr || P == nullptr || forms == nullptr)
        return 0;
    double uv[2] = {0, 0}, Q[3], d = 0;
    const int found = ag_patch_closest_by_tree(tol, uv, Q, &d, P, forms, err);
    // A foot found by the search may still lie farther than tol, or off
    // the patch on the surface's continuation.
    bool on = found > 0;
    AG_SURFACE* R = on ? ag_patch_forms_rational(forms) : nullptr;
    if (R != nullptr) {
        const double a = AG_TOL_T;
        double S[3];
        // The parameter test comes first, so the surface is evaluated only for a foot inside the
        // patch's range, widened by AG_TOL_T. The distance is measured afresh from that evaluated
        // point, not taken from d.
        on = uv[0] >= *R->node0->u - a && uv[0] <= *R->noden->u + a && uv[1] >= *R->node0->v - a &&
             uv[1] <= *R->noden->v + a && ag_srf_point(uv[0], uv[1], R, S) >= 0 &&
             ag_v_dist(S, P, 3) <= tol;
    }
    rec->on_surface = on ? 1 : 0;
    rec->uv[0] = uv[0];
    rec->uv[1] = uv[1];
    for (int i = 0; i < 3; ++i)
        rec->foot[i] = Q[i];
    rec->dist = d;
    return rec->on_surface;
}

// Decides what the descent does with a pair: 0 drop it, 1 split further, 2 solve for a single
// crossing, 3 solve from several starts.
int ag_spx_pair_verdict(const AG_SLAB* p, const AG_PTREE_CAPSULE* s, double tol) {
    if (p == nullptr || s == nullptr)
        return 1;
    if (ag_slab_box_gap(s, p) > tol)
        return 0;
    // A piece shorter than AG_TOL_PT in length or in either patch extent ends the descent here
    // without a solve.
    if (AG_TOL_PT > s->len || AG_TOL_PT > p->ext1 || AG_TOL_PT > p->ext2)
        return 0;
    const double b = s->bend, c = p->cone;
    if (b > 0.2 || c > 0.2)
        return 1;
    const double d = ag_v_dot(p->normal, s->dir, 3);
    // The direction must lean along the normal by more than bend and cone can undo. With b = c =
    // 0.05, d = 0.5 gives 0.2 < 0.25 and verdict 2; d = 0.4 gives 0.2 against 0.16 and the pair is
    // split.
    if (2 * (b + c) < d * d)
        return 2;
    // Both pieces are nearly flat but run almost parallel, so more than one root, or a touching
    // one, is possible. With b = c = 0.005 and d = 0.1, 0.02 is not below 0.01, which gives 3.
    return b < 0.01 && c < 0.01 ? 3 : 1;
}

namespace {

// One Newton solve from a start, on failure from the node pair's centre.
bool spsSolve(AG_SPX_CTX* ctx, AG_PTREE_NODE* s, AG_PRTREE_NODE* p, const double* tB,
              const double* uB, const double* vB, double* t, double* u, double* v) {
    // On entry t, u and v hold the start, on success the root. The second attempt overwrites them
    // with the middle of the node ranges, so a caller must not read them as its own start after a
    // failure.
    AG_SPLINE* K = ag_span_forms_rational(ctx->span);
    AG_SURFACE* P = ag_patch_forms_rational(ctx->patch);
    if (K == nullptr || P == nullptr)
        return false;
    if (ag_span_patch_newton(K, P, ctx->tol, 10, tB, uB, vB, t, u, v) == 1)
        return true;
    *t = 0.5 * (s->t0 + s->t1);
    *u = 0.5 * (p->u0 + p->u1);
    *v = 0.5 * (p->v0 + p->v1);
    return ag_span_patch_newton(K, P, ctx->tol, 10, tB, uB, vB, t, u, v) == 1;
}

} // namespace

void ag_spx_newton_box(AG_SPX_CTX* ctx, AG_PTREE_NODE* s, AG_PRTREE_NODE* p) {
    // The box is a little wider than the nodes so that a root on the border between two neighbours
    // is not lost to rounding. Both neighbours may then report it, and the insertion merges the
    // two.
    const double a = 10 * AG_TOL_T;
    const double tB[2] = {s->t0 - a, s->t1 + a}, uB[2] = {p->u0 - a, p->u1 + a},
                 vB[2] = {p->v0 - a, p->v1 + a};
    double t = 0, u = 0, v = 0;
    ag_seg_seg_params(s, p, 0.5, &t, &u, &v);
    if (!spsSolve(ctx, s, p, tB, uB, vB, &t, &u, &v))
        return;
    if (spsInside(t, s->t0, s->t1, a) && spsInside(u, p->u0, p->u1, a) &&
        spsInside(v, p->v0, p->v1, a))
        spsInsert(ctx, t, u, v);
}

// Tries three starts along the pair, the middle first and then both ends, and keeps every root
// found, since a nearly parallel pair can meet more than once. Starts that converge to the same
// root are merged on insertion.
void ag_spx_newton_multi(AG_PRTREE_NODE* p, AG_SPX_CTX* ctx, AG_PTREE_NODE* s) {
    const double b = 2 * AG_TOL_PT, a = 10 * AG_TOL_T;
    // The solver's box is widened by b, but a root is accepted with the separate margin a, so the
    // two must be changed with care.
    const double tB[2] = {s->t0 - b, s->t1 + b}, uB[2] = {p->u0 - b, p->u1 + b},
                 vB[2] = {p->v0 - b, p->v1 + b};
    AG_SPLINE* Kp = ag_span_forms_power(ctx->span);
    AG_SURFACE* Pp = ag_patch_forms_power(ctx->patch);
    const double fractions[3] = {0.5, 0, 1};
    for (int k = 0; k < 3; ++k) {
        double t = 0, u = 0, v = 0;
        ag_seg_seg_params(s, p, fractions[k], &t, &u, &v);
        bool ok = false;
        // The power forms are tried for the middle start only. They work on copies, so a failed
        // attempt leaves t, u and v intact as the start for the rational solve below.
        if (k == 0 && Kp != nullptr && Pp != nullptr) {
            double t1 = t, u1 = u, v1 = v, point[3];
            if (ag_ssx_newton3(Kp, Pp, ctx->tol, 10, tB, uB, vB, &t1, &u1, &v1, point) == 1) {
                t = t1;
                u = u1;
                v = v1;
                ok = true;
            }
        }
        if (!ok)
            ok = spsSolve(ctx, s, p, tB, uB, vB, &t, &u, &v);
        if (ok && spsInside(t, s->t0, s->t1, a) && spsInside(u, p->u0, p->u1, a) &&
            spsInside(v, p->v0, p->v1, a))
            spsInsert(ctx, t, u, v);
    }
}

// Returns 1 when the span appears to lie on the patch between the points already in the ring,
// judged by samples between neighbours. It needs at least two points, and any failed evaluation or
// projection counts as "no" without setting *err.
int ag_spx_span_on_patch(AG_SPX_CTX* ctx, int* err) {
    (void)err;
    AG_XCS_POINT* head = ctx->ring;
    if (head == nullptr || head->next == head)
        return 0;
    AG_SPLINE* K = ag_span_forms_rational(ctx->span);
    AG_SURFACE* P = ag_patch_forms_rational(ctx->patch);
    if (K == nullptr || P == nullptr)
        return 0;
    const double e = 2 * ctx->tol;
    AG_XCS_POINT* A = head;
    do {
        AG_XCS_POINT* B = A->next;
        // Two samples per gap: between t = 0 and t = 0.6 they fall at 0.2 and 0.4. The pair from
        // the last point back to the head is sampled as well, because the loop runs round the
        // whole ring.
        for (double f : {1.0 / 3, 2.0 / 3}) {
            const double t = (1 - f) * A->t + f * B->t;
            double C[3], S[3], uv[2] = {A->uv[0], A->uv[1]};
            if (ag_spline_eval_point(t, K, C) != 0)
                return 0;
            int perr = 0;
            if (ag_srf_closest_uv(P, C, uv, &perr) == 0 || perr != 0)
                return 0;
            if (ag_srf_point_refine(P, C, &uv[0], &uv[1], S) < 0)
                return 0;
            // The sum of coordinate differences is never less than the true distance, so passing
            // this test also keeps the distance within e.
            if (std::fabs(C[0] - S[0]) + std::fabs(C[1] - S[1]) + std::fabs(C[2] - S[2]) > e)
                return 0;
        }
        A = B;
    } while (A != head);
    return 1;
}

// A return of 1 stops the whole descent, as each caller passes it straight up; 0 lets the siblings
// go on. Errors are told apart through *err, which the loop tests first.
int ag_spx_subdivide(AG_SPX_CTX* ctx, AG_PTREE_NODE* s, AG_PRTREE_NODE* p, int k, int* err) {
    if (ag_spx_poll() != 0) {
        *err = AG_SPX_INTERRUPTED;
        return 0;
    }
    if (k > 16)
        return 1;
    const int verdict = ag_spx_pair_verdict(p->slab, s->capsule, ctx->tol);
    if (verdict == 2)
        ag_spx_newton_box(ctx, s, p);
    else if (verdict == 3)
        ag_spx_newton_multi(p, ctx, s);
    if (verdict != 1)
        return k == 16 ? 1 : 0;
    // At the depth limit an undecided pair is not split again; both solvers are tried on it before
    // the descent ends.
    if (k == 16) {
        ag_spx_newton_box(ctx, s, p);
        ag_spx_newton_multi(p, ctx, s);
        return 1;
    }
    const double b = s->capsule->bend, c = p->slab->cone;
    const double ls = s->capsule->rad, lp = p->slab->half;
    // Each side gets a vote for being over eight times more bent, and one for being over eight
    // times larger. With b = 0.4, c = 0.01 and equal sizes, 0.08 < 0.4 gives the span 1 to 0, so
    // only the span is split. A tie, 0 to 0 or 1 to 1, splits both into 2 x 4 pairs.
    const int spanVotes = (8 * c < b ? 1 : 0) + (8 * lp < ls ? 1 : 0);
    const int patchVotes = (8 * b < c ? 1 : 0) + (8 * ls < lp ? 1 : 0);
    const bool splitSpan = spanVotes >= patchVotes;
    const bool splitPatch = patchVotes >= spanVotes;
    AG_PTREE_NODE* spans[2] = {s, nullptr};
    AG_PRTREE_NODE* patches[4] = {p, nullptr, nullptr, nullptr};
    int ns = 1, np = 1;
    if (splitSpan) {
        int e = 0;
        ag_ptree_split(s, ag_span_forms_bezier(ctx->span), &e);
        if (e != 0 || s->child0 == nullptr)
            return 0;
        // The pieces stay attached to their node, so nothing is freed here; the trees are released
        // by the function that started the descent.
        spans[0] = s->child0;
        spans[1] = s->child1;
        ns = 2;
    }
    if (splitPatch) {
        if (ag_prtree_split(p, ag_patch_forms_rational(ctx->patch)) != 0)
            return 0;
        for (int i = 0; i < 4; ++i)
            patches[i] = p->child[i];
        np = 4;
    }
    for (int i = 0; i < ns; ++i)
        for (int j = 0; j < np; ++j) {
            const int r = ag_spx_subdivide(ctx, spans[i], patches[j], k + 1, err);
            if (*err != 0)
                return 0;
            if (r == 1)
                return 1;
        }
    return 0;
}

// Expects the side and end points to be in the ring already, since the on-patch check samples
// between them.
void ag_span_patch_intersect_general(int* err, AG_SPX_CTX* ctx) {
    int flag = 0;
    AG_PTREE_NODE* st = ag_span_forms_tree(ctx->span, &flag);
    if (flag != 0 || st == nullptr) {
        *err = 1;
        return;
    }
    int status = 0;
    AG_PRTREE_NODE* pt = ag_patch_forms_tree(ctx->patch, &status);
    if (status != 0 || pt == nullptr) {
        if (ctx->span->tree != st)
            ag_ptree_free(&st);
        *err = status != 0 ? status : 1;
        return;
    }
    // If the root bounds are farther apart than tol, the whole descent is skipped and the ring
    // stays as it was seeded.
    if (ag_slab_box_gap(st->capsule, pt->slab) <= ctx->tol) {
        const int on = ag_spx_span_on_patch(ctx, err);
        if (*err == 0) {
            // A span lying on the patch would never separate from it under splitting, so a single
            // multi-start solve on the roots replaces the descent.
            if (on == 1)
                ag_spx_newton_multi(pt, ctx, st);
            else
                (void)ag_spx_subdivide(ctx, st, pt, 0, err);
        }
    }
    // A tree is freed only when the forms do not hold it themselves; freeing one they keep would
    // leave them with a dangling pointer.
    if (ctx->span->tree != st)
        ag_ptree_free(&st);
    if (ctx->patch->tree != pt)
        ag_prtree_free(&pt);
}

void ag_span_patch_closed_form(AG_SPX_CTX* ctx, int* err) {
    AG_SPLINE* K = ag_span_forms_rational(ctx->span);
    AG_SURFACE* P = ag_patch_forms_rational(ctx->patch);
    if (K == nullptr || P == nullptr) {
        *err = 1;
        return;
    }
    const int type = ag_srf_analytic_type(P);
    // For other surface types nothing is added and *err is left alone, so the ring keeps just what
    // was seeded before.
    if (type != 1 && type != 2 && type != 3 && type != 4 && type != 5 && type != 21)
        return;
    // The closed forms read the curve through a header: a curve of its own
    // over a copy of the span.
    AG_SPLINE* copy = ag_spline_copy_bezier(K, nullptr);
    AG_CURVE* crv = copy != nullptr ? ag_curve_from_spline(copy) : nullptr;
    if (crv == nullptr) {
        // Until the curve exists the copy is still this function's to free; afterwards it is
        // released through the curve.
        ag_spline_free(&copy);
        *err = 2;
        return;
    }
    AG_XCS_HEADER h{AG_XCS_HEADER_ID, ctx->tol, crv, P, nullptr};
    int flag = 0;
    ag_xcs_span_analytic(K, &h, &flag);
    if (flag != 0)
        *err = flag == 1 ? 1 : 2;
    // Every closed-form point becomes a point of the context (its flags
    // from the context's own span and patch), merged with what is there.
    while (*err == 0 && h.xcsd0 != nullptr) {
        AG_XCS_POINT* q = h.xcsd0;
        // The head moves on before q is freed, and becomes null when q was the last point, which
        // ends the loop. The values of q are read into n before q goes.
        h.xcsd0 = q->next != q ? q->next : nullptr;
        AG_XCS_POINT* n = ag_xcs_point_new(ctx, q->t, q->uv[0], q->uv[1]);
        ag_xcs_pt_unlink_free(&q);
        if (n == nullptr) {
            *err = 2;
            break;
        }
        if (ag_spx_point_insert(n, ctx) == 0)
            ag_xcs_point_free(&n);
    }
    // Frees whatever the loop did not take, as happens when it stops on an error or never starts.
    ag_xcs_points_free(&h.xcsd0);
    ag_curve_free(&crv);
}

// The side rings and the end records stay the caller's; they are only read into new points here.
// On an error the ring keeps the points gathered so far, without classification or pruning.
void ag_span_patch_intersect(AG_SPX_CTX* ctx, const AG_SRF_POINT_TEST* start,
                             const AG_SRF_POINT_TEST* end, AG_CCXD* side0, AG_CCXD* side1,
                             AG_CCXD* side2, AG_CCXD* side3, int closed, int* err) {
    AG_SPLINE* K = ag_span_forms_rational(ctx->span);
    AG_SURFACE* P = ag_patch_forms_rational(ctx->patch);
    if (K == nullptr || P == nullptr) {
        *err = 1;
        return;
    }
    AG_CCXD* sides[4] = {side0, side1, side2, side3};
    for (int k = 0; k < 4; ++k)
        if (sides[k] != nullptr)
            ag_spx_side_points(ctx, k, sides[k]);
    ag_spx_end_point(*K->node0->t, start, ctx);
    ag_spx_end_point(*K->noden->t, end, ctx);
    if (closed != 0) {
        ag_span_patch_closed_form(ctx, err);
        if (*err != 0)
            return;
    } else {
        ag_span_patch_intersect_general(err, ctx);
        if (*err != 0)
            return;
    }
    // Classification looks at runs of neighbouring points, so it must wait until all are inserted;
    // pruning follows because it relies on the codes.
    ag_spx_classify(ctx);
    (void)ag_spx_prune(K, P, &ctx->ring, ctx->tol);
}

// Prepares the side crossings and end tests itself, then runs the general route, never the closed
// form. Every exit frees the four side rings.
void ag_span_patch_intersect_with_ends(AG_SPX_CTX* ctx, int* err) {
    AG_CCXD* rings[4] = {nullptr, nullptr, nullptr, nullptr};
    auto freeRings = [&] {
        for (AG_CCXD*& r : rings)
            ag_xpt_ring_free(&r);
    };
    for (int k = 0; k < 4; ++k)
        if (ag_spx_side_crossings(ctx, k, &rings[k], err) == 0 || *err != 0) {
            freeRings();
            return;
        }
    AG_SPLINE* K = ag_span_forms_rational(ctx->span);
    int status = 0;
    AG_PRTREE_NODE* root = ag_patch_forms_tree(ctx->patch, &status);
    if (K == nullptr || root == nullptr || status != 0) {
        *err = status != 0 ? status : 1;
        freeRings();
        return;
    }
    // The use pointers refer into recs, so the records must live until the intersect call returns.
    // An end that is off the patch, or cannot be evaluated, is passed as null.
    AG_SRF_POINT_TEST recs[2]{};
    const AG_SRF_POINT_TEST* use[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k) {
        double P[3];
        if (ag_spline_end_point(K, k, P) != 0)
            continue;
        // The slab test is a cheap screen: the closest-point search runs only for an end within
        // tol of the root's bounds.
        if (ag_rect_slab_contains(root->slab, P, ctx->tol, nullptr, nullptr) != 0 &&
            ag_patch_point_test(P, ctx->patch, ctx->tol, &recs[k], err) != 0)
            use[k] = &recs[k];
        if (*err != 0) {
            if (ctx->patch->tree != root)
                ag_prtree_free(&root);
            freeRings();
            return;
        }
    }
    // The root served only for screening the ends; the general route asks for its own tree again.
    if (ctx->patch->tree != root)
        ag_prtree_free(&root);
    ag_span_patch_intersect(ctx, use[0], use[1], rings[0], rings[1], rings[2], rings[3], 0, err);
    freeRings();
}
