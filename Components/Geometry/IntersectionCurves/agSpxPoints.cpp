/*
 * Builds and maintains the ring of candidate points where one curve span meets one surface patch.
 * Candidates come from crossings with the patch's sides and from span ends; each is snapped to
 * nearby range ends, given its flags and put into the context's ring in order of t, or merged into
 * an equal point. Classification then gives runs of points at the same t a code for the curve's
 * position before and after them, and pruning reads these codes to drop points that add nothing.
 * The rings are circular and doubly linked, with the smallest t at the head.
 */
#include "Components/Geometry/IntersectionCurves/agSpxPoints.h"

#include "Components/Geometry/IntersectionCurves/agPatchEdge.h"
#include "Components/Geometry/IntersectionCurves/agSrfPointTest.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agXccCompute.h"
#include "Components/Geometry/Projection/agXccData.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Kernel/agSpanForms.h"

#include <cmath>

namespace {

// Raised when a point is allocated and lowered when it is freed, including on the failure path of
// ag_xcs_point_new. It is a plain counter, so points must be made and freed on one thread at a
// time.
int spxLive = 0;

double spxKnot(const AG_CNODE* n) {
    return *n->t;
}

void spxSpanRange(AG_SPLINE* K, double* t0, double* t1) {
    *t0 = spxKnot(K->node0);
    *t1 = spxKnot(K->noden);
}

void spxPatchRange(AG_SURFACE* P, double* r) {
    r[0] = *P->node0->u;
    r[1] = *P->noden->u;
    r[2] = *P->node0->v;
    r[3] = *P->noden->v;
}

bool spxPointAt(AG_SPLINE* K, double t, double* C) {
    return ag_spline_eval_point(t, K, C) == 0;
}

// Unit normal of the patch at (u, v) with its point; false when none.
bool spxNormal(AG_SURFACE* P, double u, double v, double* S, double* N) {
    return ag_srf_point_unit_normal(u, v, P, S, N) == 0;
}

double spxL1(const double* a, const double* b) {
    return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
}

// Lets the flags be compared in a loop. A new flag has to be added here, in spxOrFlags and to the
// count of 7 in ag_xcs_point_flags_le.
int spxFlag(const AG_XCS_POINT* p, int k) {
    const int f[7] = {p->at_t_knot,  p->at_u_knot, p->at_v_knot, p->md_C_to_su,
                      p->md_C_to_sv, p->md_S_to_C, p->parallel};
    return f[k];
}

void spxOrFlags(AG_XCS_POINT* w, const AG_XCS_POINT* n) {
    w->at_t_knot |= n->at_t_knot;
    w->at_u_knot |= n->at_u_knot;
    w->at_v_knot |= n->at_v_knot;
    w->md_C_to_su |= n->md_C_to_su;
    w->md_C_to_sv |= n->md_C_to_sv;
    w->md_S_to_C |= n->md_S_to_C;
    w->parallel |= n->parallel;
}

bool spxSplineCustom(AG_SPLINE* bs) {
    return bs->attr != nullptr && ag_attr_find(&bs->attr, AG_ATTR_CUSTOM_EVAL) != nullptr;
}

// Unlinks p from the ring held by *head (the head moves on when it was p).
void spxUnlink(AG_XCS_POINT** head, AG_XCS_POINT* p) {
    // The last point is its own neighbour, so removing it sets the head to null. The removed point
    // ends as a ring of one, which lets ag_xcs_point_free skip the unlinking.
    if (*head == p)
        *head = p->next != p ? p->next : nullptr;
    p->prev->next = p->next;
    p->next->prev = p->prev;
    p->next = p->prev = p;
}

// The test shared by the straight-span filters: whether the line through
// the segment [A, B] passes within f of the bounding rectangle of the
// other object's control points projected across the line.
int spxLineMayCross(const double* A, const double* B, const double* pts, int n, double e) {
    double D[3];
    ag_v_sub(B, A, D, 3);
    // A segment shrunk to a point has no direction to project along, so the filter can't rule
    // anything out.
    if (std::fabs(D[0]) < AG_TOL_PT && std::fabs(D[1]) < AG_TOL_PT && std::fabs(D[2]) < AG_TOL_PT)
        return 1;
    double T[3], e1[3], e2[3];
    ag_v_frame3(D, T, e1, e2);
    // The margin is never below the point tolerance, however small the caller's e is.
    const double f = std::fmax(AG_TOL_PT, e);
    double amin = HUGE_VAL, amax = -HUGE_VAL, bmin = HUGE_VAL, bmax = -HUGE_VAL;
    for (int i = 0; i < n; ++i) {
        double PA[3];
        ag_v_sub(pts + 3 * i, A, PA, 3);
        // Seen along the line, the line itself is the origin (0, 0) of this frame. The sign of b
        // does not matter, because the test is symmetric about 0.
        const double a = ag_v_dot(PA, e1, 3), b = -ag_v_dot(PA, e2, 3);
        amin = std::fmin(amin, a);
        amax = std::fmax(amax, a);
        bmin = std::fmin(bmin, b);
        bmax = std::fmax(bmax, b);
        // The rectangle only grows, so the answer is final once it comes within f of the origin.
        // Points at a = 2 and a = -1 with b = 0 span [-1, 2], which contains 0, so a crossing is
        // possible.
        if (amin <= f && amax >= -f && bmin <= f && bmax >= -f)
            return 1;
    }
    return 0;
}

bool spxStraight(AG_SPLINE* bs) {
    // A custom evaluator may give a shape that the control points don't describe, so such a spline
    // never counts as straight.
    return bs->m == 1 && bs->rat == 0 && !spxSplineCustom(bs);
}

// The n + m control points sit on the nodes from node0 on (the last m - 1
// of them past noden, the last knot of the domain).
int spxSplinePoints(AG_SPLINE* bs, double* pts, int cap) {
    int n = 0;
    const int count = bs->n + bs->m;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && n < cap && n < count; nd = nd->next)
        if (nd->Pw != nullptr)
            ag_spline_cp_point(bs, nd, pts + 3 * n++);
    return n;
}

} // namespace

int ag_line_span_curve_may_cross(double tol, AG_SPLINE* span, AG_SPLINE* E) {
    // 1 means that a crossing can't be ruled out, so it is also the answer for input the filter
    // can't judge.
    if (span == nullptr || E == nullptr || !spxStraight(span) || span->dim != 3 || E->dim != 3 ||
        spxSplineCustom(E))
        return 1;
    double A[3], B[3], pts[3 * 64];
    ag_spline_end_point(span, 0, A);
    ag_spline_end_point(span, 1, B);
    const int n = spxSplinePoints(E, pts, 64);
    return spxLineMayCross(A, B, pts, n, tol);
}

int ag_line_span_patch_may_cross(double tol, AG_SPLINE* span, AG_SURFACE* patch) {
    if (span == nullptr || patch == nullptr || !spxStraight(span) || span->dim != 3 ||
        patch->dim != 3 || ag_srf_has_custom_eval(patch))
        return 1;
    double A[3], B[3];
    ag_spline_end_point(span, 0, A);
    ag_spline_end_point(span, 1, B);
    const bool homogeneous = patch->ratu == AG_RAT_HOMOGENEOUS || patch->ratv == AG_RAT_HOMOGENEOUS;
    double pts[3 * 256];
    int n = 0;
    for (AG_SNODE* row = patch->node0; row != nullptr && n < 256; row = row->vnext)
        for (AG_SNODE* c = row; c != nullptr && n < 256; c = c->unext) {
            if (c->Pw == nullptr)
                continue;
            // Homogeneous points are divided by their weight to get their position in space; a
            // zero weight is left out of the division.
            const double w = homogeneous && c->Pw[3] != 0 ? c->Pw[3] : 1.0;
            for (int i = 0; i < 3; ++i)
                pts[3 * n + i] = c->Pw[i] / w;
            ++n;
        }
    return spxLineMayCross(A, B, pts, n, tol);
}

int ag_xcs_point_live() {
    return spxLive;
}

// Putting p before the head appends it at the ring's end. The head pointer itself is not touched,
// so a caller that wants p in front must move it.
void ag_xcs_link_before(AG_XCS_POINT* p, AG_XCS_POINT* q) {
    if (q == nullptr) {
        p->next = p->prev = p;
        return;
    }
    p->next = q;
    p->prev = q->prev;
    q->prev->next = p;
    q->prev = p;
}

void ag_xcs_point_free(AG_XCS_POINT** p) {
    if (p == nullptr || *p == nullptr)
        return;
    AG_XCS_POINT* q = *p;
    // A point still in a ring is unlinked from its neighbours, but a head pointer that refers to
    // it is not updated. Owners of a ring should take the point out first, as ag_xcs_ring_pop
    // does.
    if (q->next != nullptr && q->next != q) {
        q->prev->next = q->next;
        q->next->prev = q->prev;
    }
    ag_dealloc(p, sizeof(AG_XCS_POINT));
    --spxLive;
}

AG_XCS_POINT* ag_xcs_ring_pop(AG_XCS_POINT** ring) {
    if (ring == nullptr || *ring == nullptr)
        return nullptr;
    AG_XCS_POINT* p = *ring;
    spxUnlink(ring, p);
    return p;
}

void ag_xcs_ring_free(AG_XCS_POINT** ring) {
    while (ring != nullptr && *ring != nullptr) {
        AG_XCS_POINT* p = ag_xcs_ring_pop(ring);
        ag_xcs_point_free(&p);
    }
}

int ag_srf_uv_pole_fix(AG_SURFACE* srf, double* uv) {
    int flags[4] = {0, 0, 0, 0};
    if (srf == nullptr || ag_srf_uv_at_pole(srf, uv, flags) == 0)
        return 0;
    // At a pole one side of the patch shrinks to a point, and the parameter along it is arbitrary.
    // The middle of the range, 2 for 0 to 4, gives points found at the same pole one common value,
    // so that they can merge on insertion.
    if (flags[0] != 0 || flags[2] != 0)
        uv[0] = 0.5 * (*srf->node0->u + *srf->noden->u);
    else if (flags[1] != 0 || flags[3] != 0)
        uv[1] = 0.5 * (*srf->node0->v + *srf->noden->v);
    return 1;
}

AG_XCS_POINT* ag_xcs_point_new(AG_SPX_CTX* ctx, double t, double u, double v) {
    if (ctx == nullptr || !std::isfinite(t) || !std::isfinite(u) || !std::isfinite(v))
        return nullptr;
    AG_SPLINE* K = ag_span_forms_rational(ctx->span);
    AG_SURFACE* P = ag_patch_forms_rational(ctx->patch);
    if (K == nullptr || P == nullptr)
        return nullptr;
    auto* p = static_cast<AG_XCS_POINT*>(ag_alloc(sizeof(AG_XCS_POINT)));
    if (p == nullptr)
        return nullptr;
    ++spxLive;
    *p = AG_XCS_POINT{};
    double t0, t1, r[4];
    spxSpanRange(K, &t0, &t1);
    spxPatchRange(P, r);
    const double tol = AG_TOL_T;
    // Snapping makes t exactly equal to the range end, and ag_spx_classify depends on this when it
    // compares t with the end by ==.
    if (std::fabs(t - t0) < tol) {
        t = t0;
        p->at_t_knot = 1;
    } else if (std::fabs(t - t1) < tol) {
        t = t1;
        p->at_t_knot = 1;
    }
    // The same snapping for the patch's range marks points that lie on its sides.
    if (std::fabs(u - r[0]) < tol) {
        u = r[0];
        p->at_u_knot = 1;
    } else if (std::fabs(u - r[1]) < tol) {
        u = r[1];
        p->at_u_knot = 1;
    }
    if (std::fabs(v - r[2]) < tol) {
        v = r[2];
        p->at_v_knot = 1;
    } else if (std::fabs(v - r[3]) < tol) {
        v = r[3];
        p->at_v_knot = 1;
    }
    // Only the stored parameters move to the middle; the point and derivatives below are taken at
    // the snapped u and v.
    double uv[2] = {u, v};
    (void)ag_srf_uv_pole_fix(P, uv);
    p->t = t;
    p->uv[0] = uv[0];
    p->uv[1] = uv[1];
    double C1[3], Su[3], Sv[3], N[3], D[3];
    if (ag_spline_eval_deriv(t, K, p->C, C1) != 0 ||
        ag_srf_point_deriv(u, v, P, p->S, Su, Sv) < 0) {
        ag_dealloc(&p, sizeof(AG_XCS_POINT));
        --spxLive;
        return nullptr;
    }
    ag_v_cross(Su, Sv, N);
    ag_v_sub(p->C, p->S, D, 3);
    p->dist = ag_v_len(D, 3);
    const double e10 = AG_EPS10;
    double lenN = ag_v_len(N, 3);
    // The cross product vanishes where a partial derivative does, as at a pole. The normal then
    // comes from the surface's own normal routine, and a single missing partial is rebuilt as a
    // unit-normal cross product, in the order that keeps Su, Sv and N right-handed.
    if (lenN < e10) {
        double Q[3], U[3];
        if (ag_srf_point_unit_normal(u, v, P, Q, U) == 0) {
            ag_v_copy(U, N, 3);
            lenN = 1;
            if (ag_v_len(Su, 3) < e10 && ag_v_len(Sv, 3) > e10)
                ag_v_cross(Sv, N, Su);
            else if (ag_v_len(Sv, 3) < e10 && ag_v_len(Su, 3) > e10)
                ag_v_cross(N, Su, Sv);
        }
    }
    const double s = AG_SQRT_EPS;
    const double lc = ag_v_len(C1, 3), lu = ag_v_len(Su, 3), lv = ag_v_len(Sv, 3);
    // Two directions count as perpendicular when their dot product is tiny in itself or against
    // the product of their lengths. The second test is left out for vanishing lengths, where it
    // would mean nothing.
    auto test = [&](double dot, double len) {
        return std::fabs(dot) < s || (len > e10 && std::fabs(dot) < s * len) ? 1 : 0;
    };
    // The curve is parallel to the patch when its tangent is perpendicular to the normal.
    p->parallel = test(ag_v_dot(C1, N, 3), lc * lenN);
    // D perpendicular to a tangent means that the distance is stationary in that direction. A
    // point lying on both curve and surface has D near zero and so gets all three flags.
    p->md_S_to_C = test(ag_v_dot(D, C1, 3), lc);
    p->md_C_to_su = test(ag_v_dot(D, Su, 3), lu);
    p->md_C_to_sv = test(ag_v_dot(D, Sv, 3), lv);
    // 99 marks a code not yet set; a merge in ag_spx_point_insert does not let it overwrite a real
    // one.
    p->from = p->to = 99;
    p->next = p->prev = p;
    return p;
}

int ag_spx_point_insert(AG_XCS_POINT* n, AG_SPX_CTX* ctx) {
    const double tol = AG_TOL_T;
    AG_XCS_POINT* head = ctx->ring;
    if (head != nullptr) {
        AG_XCS_POINT* w = head;
        do {
            // Equal means within the parameter tolerance in t, u and v together. The point already
            // in the ring keeps its position and distance and takes over the new flags and codes.
            if (std::fabs(w->t - n->t) < tol && std::fabs(w->uv[0] - n->uv[0]) < tol &&
                std::fabs(w->uv[1] - n->uv[1]) < tol) {
                spxOrFlags(w, n);
                if (n->from != 99)
                    w->from = n->from;
                if (n->to != 99)
                    w->to = n->to;
                // The new point was not linked in, so it still belongs to the caller, who must
                // free it.
                return 0;
            }
            w = w->next;
        } while (w != head);
    }
    if (head == nullptr) {
        n->next = n->prev = n;
        ctx->ring = n;
        return 1;
    }
    // Handling the tail first also makes the search below end, since from here on the ring holds a
    // point with a larger t.
    if (n->t >= head->prev->t) {
        ag_xcs_link_before(n, head);
        return 1;
    }
    AG_XCS_POINT* f = head;
    while (f->t < n->t)
        f = f->next;
    ag_xcs_link_before(n, f);
    // The new point has gone in front of the head, so the head moves to it to stay at the smallest
    // t.
    if (f == head)
        ctx->ring = n;
    return 1;
}

int ag_spx_side_crossings(AG_SPX_CTX* ctx, int side, AG_CCXD** out, int* err) {
    *out = nullptr;
    AG_SPLINE* K = ag_span_forms_rational(ctx->span);
    AG_SURFACE* P = ag_patch_forms_rational(ctx->patch);
    if (K == nullptr || P == nullptr) {
        *err = 1;
        return 0;
    }
    AG_SPLINE* E = nullptr;
    // Sides are numbered 0 for low v, 1 for high u, 2 for high v and 3 for low u.
    // ag_spx_side_points uses the same numbers to turn edge parameters back into (u, v).
    switch (side) {
    case 0:
        E = ag_patch_edge_at_v(0, P, nullptr);
        break;
    case 1:
        E = ag_patch_edge_at_u(1, P, nullptr);
        break;
    case 2:
        E = ag_patch_edge_at_v(1, P, nullptr);
        break;
    default:
        E = ag_patch_edge_at_u(0, P, nullptr);
        break;
    }
    if (E == nullptr)
        return 1;
    const double tol = ctx->tol;
    AG_BOX* be = ag_box_of(E);
    AG_BOX* bk = ag_box_of(K);
    // The full intersection runs only when the boxes come within tol of each other and the side
    // has some extent; a side shrunk to a point gives no crossings.
    bool go = be != nullptr && bk != nullptr && ag_box_overlap(be, bk, tol, 3) &&
              ag_box_diag2(be, 3) > AG_TOL_PT;
    // A straight span allows two closer tests, segment against box and line against the edge's
    // control points.
    if (go && spxStraight(K)) {
        double A[3], B[3];
        ag_spline_end_point(K, 0, A);
        ag_spline_end_point(K, 1, B);
        go = ag_box_segment_test(be, A, B, 3, tol) != 0 &&
             ag_line_span_curve_may_cross(tol, K, E) != 0;
    }
    if (go) {
        int status = 0;
        ag_span_span_intersect(K, E, tol, out, &status);
    }
    ag_spline_free(&E);
    return 1;
}

void ag_spx_side_points(AG_SPX_CTX* ctx, int side, AG_CCXD* crossings) {
    AG_SURFACE* P = ag_patch_forms_rational(ctx->patch);
    if (crossings == nullptr || P == nullptr)
        return;
    double r[4];
    spxPatchRange(P, r);
    AG_CCXD* c = crossings;
    do {
        double u = 0, v = 0;
        switch (side) {
        case 0:
            // The crossing's t runs along the edge and its s along the span, so t supplies the
            // free parameter and the patch's range end supplies the other.
            u = c->t;
            v = r[2];
            break;
        case 1:
            u = r[1];
            v = c->t;
            break;
        case 2:
            u = c->t;
            v = r[3];
            break;
        default:
            u = r[0];
            v = c->t;
            break;
        }
        AG_XCS_POINT* p = ag_xcs_point_new(ctx, c->s, u, v);
        if (p != nullptr && ag_spx_point_insert(p, ctx) == 0)
            ag_xcs_point_free(&p);
        // The end test accepts a circular list as well as one that ends in null. The crossings
        // stay the caller's.
        c = c->next;
    } while (c != crossings && c != nullptr);
}

void ag_spx_end_point(double t, const AG_SRF_POINT_TEST* rec, AG_SPX_CTX* ctx) {
    if (rec == nullptr || rec->on_surface == 0)
        return;
    AG_XCS_POINT* p = ag_xcs_point_new(ctx, t, rec->uv[0], rec->uv[1]);
    if (p != nullptr && ag_spx_point_insert(p, ctx) == 0)
        ag_xcs_point_free(&p);
}

AG_XCS_POINT* ag_spx_same_t_run_end(AG_XCS_POINT* first, AG_XCS_POINT* stop) {
    if (first == nullptr || stop == nullptr)
        return nullptr;
    AG_XCS_POINT* p = first;
    // Each t is compared with that of the first point, not with its neighbour's, so a run can't
    // creep beyond the tolerance. The stop point keeps the walk from going round the ring.
    while (p->next != stop && std::fabs(p->next->t - first->t) < AG_TOL_T)
        p = p->next;
    return p;
}

void ag_spx_set_codes(AG_XCS_POINT* first, AG_XCS_POINT* last, int code, int fromFlag) {
    // last must be reachable from first through next, or the loop would not end.
    for (AG_XCS_POINT* p = first;; p = p->next) {
        if (fromFlag != 0)
            p->from = code;
        else
            p->to = code;
        if (p == last)
            break;
    }
}

namespace {

// Side of the curve near t' from the patch's normal at the projection of
// K(t') found from the run's (u, v) inside the widened window.
int spxLocalSide(AG_SPLINE* K, AG_SURFACE* P, const double* window, double tp, double e,
                 const double* uvStart) {
    // The result is 3 on the side the normal points to and -3 on the other. It is 4 when the side
    // can't be told, because an evaluation or the projection failed or the offset along the normal
    // is exactly zero.
    double C[3], S[3], N[3], Q[3];
    if (!spxPointAt(K, tp, C))
        return 4;
    double u = uvStart[0], v = uvStart[1];
    const double lo[2] = {window[0], window[2]}, hi[2] = {window[1], window[3]};
    if (ag_srf_project_in_box(P, C, &u, &v, lo, hi, Q, std::fmax(e, AG_TOL_PT)) != 1)
        return 4;
    if (!spxNormal(P, u, v, S, N))
        return 4;
    double D[3];
    ag_v_sub(C, S, D, 3);
    const double z = ag_v_dot(D, N, 3);
    return z == 0 ? 4 : (z < 0 ? -3 : 3);
}

} // namespace

void ag_spx_classify(AG_SPX_CTX* ctx) {
    AG_XCS_POINT* head = ctx->ring;
    AG_SPLINE* K = ag_span_forms_rational(ctx->span);
    AG_SURFACE* P = ag_patch_forms_rational(ctx->patch);
    if (head == nullptr || K == nullptr || P == nullptr)
        return;
    double t0, t1, r[4];
    spxSpanRange(K, &t0, &t1);
    spxPatchRange(P, r);
    const double du = r[1] - r[0], dv = r[3] - r[2];
    // The window is the patch's range widened by a fifth on each side, so u from 0 to 1 becomes
    // -0.2 to 1.2. Near a patch side the curve's projection may fall just outside the patch, and
    // its side can still be found there.
    const double window[4] = {r[0] - 0.2 * du, r[1] + 0.2 * du, r[2] - 0.2 * dv, r[3] + 0.2 * dv};
    const double tol = ctx->tol;
    // Code for the stretch between an outer run and the span's end: -4 when the point sits on that
    // end and nothing is left beyond it, 4 when the curve touches a patch side tangentially.
    auto endCode = [&](AG_XCS_POINT* F, double tEnd) {
        if (F->at_t_knot != 0 && F->t == tEnd)
            return -4;
        if ((F->at_u_knot != 0 || F->at_v_knot != 0) && F->parallel != 0)
            return 4;
        // The side is sampled a twentieth of the way to the end, close enough for the point's (u,
        // v) to start the projection. From t = 2 towards 4 that is 2.1.
        const double tp = F->t + 0.05 * (tEnd - F->t);
        double C[3];
        if (!spxPointAt(K, tp, C))
            return 4;
        return spxLocalSide(K, P, window, tp, 0.2 * spxL1(F->C, C), F->uv);
    };
    AG_XCS_POINT* firstEnd = ag_spx_same_t_run_end(head, head);
    // The first run gets its from code by looking back to the span's start; the last run gets its
    // to code at the end by looking forward.
    ag_spx_set_codes(head, firstEnd, endCode(head, t0), 1);
    AG_XCS_POINT* prevFirst = head;
    AG_XCS_POINT* prevEnd = firstEnd;
    while (prevEnd->next != head) {
        AG_XCS_POINT* R = prevEnd->next;
        AG_XCS_POINT* Rend = ag_spx_same_t_run_end(R, head);
        // Between two runs the curve is judged by its middle point, projected from the mean of
        // their (u, v).
        const double mt = 0.5 * (prevFirst->t + R->t);
        double u = 0.5 * (prevFirst->uv[0] + R->uv[0]), v = 0.5 * (prevFirst->uv[1] + R->uv[1]);
        int code = 0;
        double C[3], S[3], N[3], Q[3];
        if (spxPointAt(K, mt, C)) {
            (void)ag_srf_project_local(P, C, &u, &v, Q, 0.1 * tol);
            if (spxNormal(P, u, v, S, N)) {
                double D[3];
                ag_v_sub(C, S, D, 3);
                const double q = ag_v_dot(D, D, 3);
                const double z = ag_v_dot(D, N, 3);
                // 0 means that the curve is within tol of the surface there; otherwise the sign
                // tells the side by the normal. The comparison uses squares to avoid a root.
                code = tol * tol >= q ? 0 : (z < 0 ? -1 : 1);
            }
        }
        // The stretch between two runs has one code, which becomes the to code of the run before
        // it and the from code of the run after it.
        ag_spx_set_codes(prevFirst, prevEnd, code, 0);
        ag_spx_set_codes(R, Rend, code, 1);
        prevFirst = R;
        prevEnd = Rend;
    }
    ag_spx_set_codes(prevFirst, prevEnd, endCode(prevFirst, t1), 0);
}

int ag_xcs_point_flags_le(const AG_XCS_POINT* a, const AG_XCS_POINT* b) {
    // Holds when each flag set in a is set in b too, so that dropping a in favour of b loses no
    // flag.
    for (int k = 0; k < 7; ++k)
        if (spxFlag(a, k) > spxFlag(b, k))
            return 0;
    return 1;
}

int ag_between3(double a, double b, double c) {
    // b must lie between a and c in either order, and a and c must not have opposite signs. (1, 2,
    // 3) and (3, 2, 2) pass, while (-1, 0, 1) fails.
    return ((a <= b && b <= c && (a >= 0 || c <= 0)) || (a >= b && b >= c && (c >= 0 || a <= 0)))
               ? 1
               : 0;
}

AG_XCS_POINT** ag_spx_prune(AG_SPLINE* span, AG_SURFACE* patch, AG_XCS_POINT** ring, double tol) {
    if (ring == nullptr || *ring == nullptr || (*ring)->next == *ring || span == nullptr ||
        patch == nullptr)
        return ring;
    double t0, t1, r[4];
    spxSpanRange(span, &t0, &t1);
    spxPatchRange(patch, r);
    // Each parameter is held to a share of its own range.
    double Lt = 0.9 * (t1 - t0), Lu = 0.9 * (r[1] - r[0]), Lv = 0.9 * (r[3] - r[2]);
    // With k = 1 two points are close when they differ by less than 0.9 of the range in each
    // parameter; for t from 0 to 10 that is 9.
    auto close = [&](const AG_XCS_POINT* a, const AG_XCS_POINT* b, double k) {
        return std::fabs(a->t - b->t) < k * Lt && std::fabs(a->uv[0] - b->uv[0]) < k * Lu &&
               std::fabs(a->uv[1] - b->uv[1]) < k * Lv;
    };
    // First pass: a within-surface middle point between two others of the
    // same run whose distances it lies between.
    AG_XCS_POINT* E = *ring;
    for (int guard = 0; guard < 100000; ++guard) {
        // E, F and G are successive points, and F is the one that may go. The pass ends when F
        // comes round to the head, so the head itself is never removed here.
        AG_XCS_POINT* F = E->next;
        AG_XCS_POINT* G = F->next;
        if (F == *ring)
            break;
        // Both to codes being 0 means that the curve stays within tol of the surface from E
        // through F to G. F then adds nothing if its distance lies between theirs and both
        // neighbours carry its flags.
        if (E->to == 0 && F->to == 0 && G != *ring && ag_between3(E->dist, F->dist, G->dist) &&
            ag_xcs_point_flags_le(F, E) && ag_xcs_point_flags_le(F, G) && close(E, F, 1) &&
            close(F, G, 1) && close(E, G, 1)) {
            spxUnlink(ring, F);
            ag_xcs_point_free(&F);
            // E stays in place, so the point that followed F is tested against it next.
            continue;
        }
        E = F;
    }
    if (*ring == nullptr || (*ring)->next == *ring)
        return ring;
    // Second pass: neighbours at one place keep the closer one.
    auto l1diag = [](AG_BOX* b) {
        return b == nullptr ? 0.0
                            : std::fabs(b->max[0] - b->min[0]) + std::fabs(b->max[1] - b->min[1]) +
                                  std::fabs(b->max[2] - b->min[2]);
    };
    // With box sizes 10 and 4 and tol 0.01 the radius is 0.01 + 0.05 * 4 = 0.21.
    const double rad = tol + 0.05 * std::fmin(l1diag(ag_box_of(span)), l1diag(ag_box_of(patch)));
    AG_XCS_POINT* O = *ring;
    for (int guard = 0; guard < 100000; ++guard) {
        AG_XCS_POINT* T = O->next;
        if (T == *ring)
            break;
        bool removed = false;
        // The ring ascends in t, so this difference needs no absolute value.
        if (T->t - O->t < 0.1 * Lt && std::fabs(O->uv[0] - T->uv[0]) < 0.1 * Lu &&
            std::fabs(T->uv[1] - O->uv[1]) < 0.1 * Lv && ag_v_dist(O->C, T->C, 3) <= rad) {
            // Two close points are taken as one place only if the curve also stays by the surface
            // halfway between them. The offset along the normal there must be within tolerance and
            // no larger than at least one of the two distances.
            const double mt = 0.5 * (O->t + T->t);
            const double mu = 0.5 * (O->uv[0] + T->uv[0]), mv = 0.5 * (O->uv[1] + T->uv[1]);
            double C[3], S[3], N[3];
            if (spxPointAt(span, mt, C) && spxNormal(patch, mu, mv, S, N)) {
                double D[3];
                ag_v_sub(C, S, D, 3);
                const double m = std::fabs(ag_v_dot(D, N, 3));
                if (m <= AG_TOL_PT + tol && (m <= std::fabs(O->dist) || m <= std::fabs(T->dist))) {
                    // The closer point survives, provided that it has the flags of the one
                    // removed. At equal distances both stay.
                    if (std::fabs(O->dist) < std::fabs(T->dist) && ag_xcs_point_flags_le(T, O)) {
                        // O now stands for both points, so it takes the code of the stretch after
                        // T and keeps its own from code.
                        O->to = T->to;
                        spxUnlink(ring, T);
                        ag_xcs_point_free(&T);
                        removed = true;
                    } else if (std::fabs(O->dist) > std::fabs(T->dist) &&
                               ag_xcs_point_flags_le(O, T)) {
                        // The mirrored case: T takes over the stretch before O. If O was the head,
                        // the unlinking moves the head to T.
                        T->from = O->from;
                        spxUnlink(ring, O);
                        ag_xcs_point_free(&O);
                        O = T;
                        removed = true;
                    }
                }
            }
        }
        // After a removal the survivor is compared with its next neighbour, so a cluster can
        // shrink to one point.
        if (!removed)
            O = T;
        if (*ring == nullptr || (*ring)->next == *ring)
            break;
    }
    return ring;
}
