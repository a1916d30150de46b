/*
 * Finds where two curves meet within eps and leaves the points as a ring on the header. Curves
 * whose boxes stay apart are turned away first, a pair of single-span curves is offered to the
 * special cases, and otherwise the two span trees are walked. Each close pair of leaves is solved
 * on a header of its own, and its points are then merged into the caller's ring. The last pass
 * needs the complete ring, because it makes neighbours at the same parameter agree on their flags.
 */
#include "Components/Geometry/Projection/agXccCompute.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agSpanForms.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Projection/agCcxCompute.h"
#include "Components/Geometry/Projection/agCrvTree.h"
#include "Components/Geometry/Projection/agSpanPair.h"
#include "Components/Geometry/Projection/agXccData.h"
#include "Components/Geometry/Projection/agXccSpecial.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void xcxMerge(AG_XCC_HEADER* xcc, AG_CCXD** ring) {
    AG_CCXD* cursor = xcc->ccxd0;
    while (*ring != nullptr) {
        // The ring head moves on before p is unlinked; a p that points to itself is the last one
        // and empties the ring. p is then closed on itself, so it carries no link to its old ring
        // into the insertion.
        AG_CCXD* p = *ring;
        *ring = p->next != p ? p->next : nullptr;
        p->prev->next = p->next;
        p->next->prev = p->prev;
        p->next = p->prev = p;
        ag_xcc_insert(xcc, &cursor, &p);
    }
}

// The unit direction from a span's end control point to the first other
// control point away from it by at least the zero-length limit.
bool xcxInward(AG_SPLINE* bs, int atEnd, double* d) {
    const AG_CNODE* e = atEnd != 0 ? bs->noden : bs->node0;
    double E[3] = {}, P[3] = {}, v[3] = {};
    ag_spline_cp_point(bs, e, E);
    // Control points that coincide with the end give no direction and are stepped over: (0, 0),
    // (0, 0), (3, 4) gives (0.6, 0.8). If none is far enough away, the answer is false.
    for (int i = 1; i <= bs->m; ++i) {
        const AG_CNODE* c = ag_cnode_step(bs->node0, atEnd != 0 ? bs->m - i : i);
        if (c == nullptr)
            return false;
        ag_spline_cp_point(bs, c, P);
        ag_v_sub(P, E, v, bs->dim);
        if (ag_v_len(v, bs->dim) >= AG_EPS10)
            return ag_v_unit_tol(v, d, bs->dim, AG_EPS10) != 0;
    }
    return false;
}

} // namespace

int ag_polygon_side(const double* M, const double* n, AG_SPLINE* bs, int skip) {
    if (M == nullptr || n == nullptr || bs == nullptr || bs->node0 == nullptr ||
        ag_spline_has_custom_eval(bs) != 0)
        return 0;
    // -2 means no control point was looked at yet. The first one sets the side and a different one
    // turns it to 0: products 2, 5, 1 give 1, while 2, -1 give 0. A nonzero side holds for the
    // polygon apart from the skipped point, and with positive weights for the span too, as it lies
    // in the polygon's hull.
    int answer = -2;
    for (int i = 0; i <= bs->m; ++i) {
        if ((skip == -1 && i == 0) || (skip == 1 && i == bs->m))
            continue;
        const AG_CNODE* c = ag_cnode_step(bs->node0, i);
        if (c == nullptr)
            break;
        double P[3] = {}, v[3] = {};
        ag_spline_cp_point(bs, c, P);
        ag_v_sub(P, M, v, bs->dim);
        const double x = ag_v_dot(v, n, bs->dim);
        const int side = x > 0 ? 1 : (x < 0 ? -1 : 0);
        if (answer == -2)
            answer = side;
        else if (side != answer)
            answer = 0;
        if (answer == 0)
            break;
    }
    return answer;
}

int ag_span_span_common_end(AG_SPLINE* SA, AG_SPLINE* SB, AG_CCXD** ring, int* status) {
    if (status != nullptr)
        *status = 0;
    if (SA == nullptr || SB == nullptr || ring == nullptr || SA->dim != SB->dim || SA->dim > 3)
        return 0;
    const int dim = SA->dim;
    for (int ea = 0; ea < 2; ++ea)
        for (int eb = 0; eb < 2; ++eb) {
            double EA[3] = {}, EB[3] = {};
            ag_spline_end_point(SA, ea, EA);
            ag_spline_end_point(SB, eb, EB);
            // Only ends within a hundredth of the point tolerance count as common, and the first
            // such pair settles the answer.
            if (ag_v_dist(EA, EB, dim) > 0.01 * ag_tol_point)
                continue;
            double dA[3] = {}, dB[3] = {};
            if (!xcxInward(SA, ea, dA) || !xcxInward(SB, eb, dB)) {
                if (status != nullptr)
                    *status = 1;
                return 0;
            }
            double M[3] = {}, n[3] = {};
            ag_v_midpoint(EA, EB, M, dim);
            const double c = ag_v_dot(dA, dB, dim);
            if (c > AG_SQRT_EPS)
                ag_v_add(dA, dB, n, dim);
            else if (c < 0)
                ag_v_sub(dA, dB, n, dim);
            else
                return -1;
            // The common end practically lies on the dividing plane, so it is skipped. Strictly
            // opposite signs mean the spans share only that end, and one point is the complete
            // answer; otherwise -1 says the ends meet but further points are not ruled out.
            const int sA = ag_polygon_side(M, n, SA, ea == 0 ? -1 : 1);
            const int sB = ag_polygon_side(M, n, SB, eb == 0 ? -1 : 1);
            if (sA * sB >= 0)
                return -1;
            const double s = ea == 0 ? *SA->node0->t : *SA->noden->t;
            const double t = eb == 0 ? *SB->node0->t : *SB->noden->t;
            AG_CCXD* p =
                ag_ccxd_new(nullptr, nullptr, s, t, EA, EB, ag_v_dist(EA, EB, dim), 0, dim);
            if (p == nullptr) {
                if (status != nullptr)
                    *status = 2;
                return 0;
            }
            p->at_s_knot = p->at_t_knot = 1;
            p->from = ea == 0 ? -1 : 1;
            p->to = ea == 0 ? 1 : -1;
            *ring = p;
            return 1;
        }
    return 0;
}

namespace {

// A holder whose rational form is a copy of a one-span spline, keeping its
// kind (a circular arc is answered in closed form).
AG_SPAN_FORMS* xcxHolderOf(AG_SPLINE* S) {
    AG_SPAN_REF ref{S, S->node0, 0};
    int result = 0, flag = 0;
    AG_SPAN_FORMS* h = ag_span_forms_of_span(&ref, nullptr, &result, &flag);
    // A partly built holder is freed here, so the caller sees either a full one or null.
    if (h == nullptr || h->rational == nullptr || flag != 0) {
        ag_span_forms_free(&h);
        return nullptr;
    }
    h->rational->ctype = S->ctype;
    return h;
}

} // namespace

void ag_span_span_intersect(AG_SPLINE* SA, AG_SPLINE* SB, double tol, AG_CCXD** ring, int* status) {
    *status = 0;
    *ring = nullptr;
    if (SA == nullptr || SB == nullptr || SA->dim != SB->dim)
        return;
    AG_SPAN_PAIR job{tol, xcxHolderOf(SA), xcxHolderOf(SB), nullptr};
    // 3 stands for a missing holder. Outside, it reads as 2, like every solver status other than 0
    // and 1.
    int st = job.A != nullptr && job.B != nullptr ? 0 : 3;
    if (st == 0)
        ag_span_span_intersect(&job, &st);
    // A failed or stopped job hands back nothing.
    if (st != 0) {
        ag_xpt_ring_free(&job.ring);
        *status = st == 1 ? 1 : 2;
    }
    *ring = job.ring;
    ag_span_forms_free(&job.A);
    ag_span_forms_free(&job.B);
}

void ag_bez_pair_intersect(AG_SPLINE* SA, AG_SPLINE* SB, double tol, AG_CCXD** ring, int* status) {
    ag_span_span_intersect(SA, SB, tol, ring, status);
}

AG_XCC_HEADER* ag_xcc_new(AG_CURVE* crvA, AG_CURVE* crvB, double eps, AG_CCXD* ring) {
    auto* h = static_cast<AG_XCC_HEADER*>(ag_create(AG_XCC_HEADER_ID));
    if (h == nullptr)
        return nullptr;
    h->crvA = crvA;
    h->crvB = crvB;
    h->eps = eps;
    h->ccxd0 = ring;
    return h;
}

void ag_xcc_free(AG_XCC_HEADER** xcc) {
    if (xcc != nullptr && *xcc != nullptr)
        ag_free(xcc);
    if (xcc != nullptr)
        *xcc = nullptr;
}

void ag_xcc_span_pair(AG_CRV_TREE_NODE* A, AG_CRV_TREE_NODE* B, AG_XCC_HEADER* xcc, int dim,
                      int* flag) {
    *flag = 0;
    AG_SPLINE* SA = ag_ccx_leaf_span(A);
    AG_SPLINE* SB = SA != nullptr ? ag_ccx_leaf_span(B) : nullptr;
    // B's span is only asked for once A's exists, so SA is the only one that can need freeing
    // here.
    if (SA == nullptr || SB == nullptr) {
        ag_spline_free(&SA);
        return;
    }
    // The Bezier boxes against the walk's own bound: comparing their
    // squared distance with eps itself would drop pairs up to sqrt(eps)
    // apart and lose their points for eps below 1.
    const double bound = xcc->eps + ag_tol_point;
    AG_BOX* bA = ag_box_of(SA);
    AG_BOX* bB = ag_box_of(SB);
    if (bA != nullptr && bB != nullptr && ag_box_dist2(bA, bB, dim) > bound * bound) {
        ag_spline_free(&SA);
        ag_spline_free(&SB);
        return;
    }
    AG_CURVE* cA = ag_curve_from_spline(SA);
    AG_CURVE* cB = ag_curve_from_spline(SB);
    if (cA != nullptr && cB != nullptr) {
        // A local header collects the points of this pair only, so the caller's ring is untouched
        // until the merge.
        AG_XCC_HEADER local{AG_XCC_HEADER_ID, xcc->eps, cA, cB, nullptr};
        int f = 0;
        const int handled = ag_xcc_special(&local, &f);
        if (f != 0)
            *flag = 1;
        AG_CCXD* found = local.ccxd0;
        // Zero from the special cases hands the pair to the general solver. Its failure sets flag
        // 2, which replaces a 1 set above.
        if (handled == 0) {
            int status = 0;
            ag_span_span_intersect(SA, SB, xcc->eps, &found, &status);
            if (status != 0)
                *flag = 2;
            AG_XCC_HEADER marks{AG_XCC_HEADER_ID, xcc->eps, cA, cB, found};
            int bad = 0;
            ag_ccxd_classify(&marks, &bad);
        }
        xcxMerge(xcc, &found);
    } else {
        *flag = 2;
    }
    // A curve owns its span copy; a copy no curve took is freed alone.
    if (cA != nullptr)
        ag_curve_free(&cA);
    else
        ag_spline_free(&SA);
    if (cB != nullptr)
        ag_curve_free(&cB);
    else
        ag_spline_free(&SB);
}

void ag_xcc_subdivide(AG_XCC_HEADER* xcc, int* flag) {
    *flag = 0;
    auto* A = static_cast<AG_CURVE*>(xcc->crvA);
    auto* B = static_cast<AG_CURVE*>(xcc->crvB);
    const int dim = A->dim;
    const double bound = xcc->eps + ag_tol_point;
    const double d2 = bound * bound;
    AG_BOX* bA = ag_box_of(A);
    AG_BOX* bB = ag_box_of(B);
    if (bA == nullptr || bB == nullptr || ag_box_dist2(bA, bB, dim) > d2)
        return;
    // The lambda captures nothing and gets the header through context; its return value is the
    // pair's flag.
    auto leaf = [](AG_CRV_TREE_NODE* X, AG_CRV_TREE_NODE* Y, void* context) {
        auto* header = static_cast<AG_XCC_HEADER*>(context);
        int f = 0;
        ag_xcc_span_pair(X, Y, header, static_cast<AG_CURVE*>(header->crvA)->dim, &f);
        return f;
    };
    AG_CRV_TREE_NODE* rA = ag_crv_tree_new(A);
    AG_CRV_TREE_NODE* rB = ag_crv_tree_new(B);
    ag_tree_pair_walk(rA, rB, dim, d2, leaf, xcc, 2, flag);
}

void ag_xcc_spread_flags(AG_XCC_HEADER* xcc) {
    if (xcc == nullptr || xcc->ccxd0 == nullptr || xcc->ccxd0->next == xcc->ccxd0)
        return;
    // The form and domain of curve A are enough, as neighbours are compared by s, A's parameter.
    auto* A = static_cast<AG_CURVE*>(xcc->crvA);
    double dom[2] = {0, 0};
    const bool closed = ag_curve_form(A) > 0 && ag_curve_domain(A, dom) == 0;
    AG_CCXD* first = xcc->ccxd0;
    AG_CCXD* last = first->prev;
    auto agree = [](AG_CCXD* p, AG_CCXD* q) {
        bool changed = false;
        if ((p->at_s_knot == 0) != (q->at_s_knot == 0)) {
            p->at_s_knot = q->at_s_knot = 1;
            changed = true;
        }
        for (int AG_CCXD::*field : {&AG_CCXD::from, &AG_CCXD::to}) {
            const int a = p->*field, b = q->*field;
            // For the directions 0 wins over both others and 1 wins over -1: 1 and -1 become 1, 0
            // and 1 become 0. The values -1, 0 and 1 thus change one way only, which lets the
            // passes settle.
            const int v = (a == 0 || b == 0) ? 0 : ((a == 1 || b == 1) ? 1 : -1);
            if (a != v || b != v) {
                p->*field = q->*field = v;
                changed = true;
            }
        }
        return changed;
    };
    const int count = ag_xcc_count(xcc);
    // A change between later neighbours reaches earlier ones only one step per pass, so passes
    // repeat until nothing changes, up to a cap of four times the count.
    for (int pass = 0; pass <= 4 * count; ++pass) {
        bool changed = false;
        // agree stands first in the or, so it runs even when changed is already set.
        for (AG_CCXD* p = first; p != last; p = p->next)
            if (p->next->s - ag_tol_param < p->s)
                changed = agree(p, p->next) || changed;
        // On a closed curve the end and the start of the domain are one point, so the ring's last
        // and first entries must agree as well.
        if (closed && last->s > dom[1] - ag_tol_param && first->s < dom[0] + ag_tol_param)
            changed = agree(last, first) || changed;
        if (!changed)
            break;
    }
}

void ag_xcc_compute(AG_XCC_HEADER* xcc, int* status) {
    *status = 0;
    if (xcc == nullptr || xcc->crvA == nullptr || xcc->crvB == nullptr || xcc->crvA == xcc->crvB)
        return;
    // The negated test also catches a NaN eps; the raised value is written to the header and used
    // by the steps below.
    if (!(xcc->eps >= ag_tol_point))
        xcc->eps = ag_tol_point;
    auto* A = static_cast<AG_CURVE*>(xcc->crvA);
    auto* B = static_cast<AG_CURVE*>(xcc->crvB);
    AG_BOX* bA = ag_box_of(A);
    AG_BOX* bB = ag_box_of(B);
    if (bA == nullptr || bB == nullptr || ag_box_overlap(bA, bB, xcc->eps, A->dim) == 0)
        return;
    if (ag_curve_form(A) < 0 || ag_curve_form(B) < 0) {
        *status = 1;
        return;
    }
    if (A->dim != B->dim) {
        *status = 4;
        return;
    }
    bool handled = false;
    if (A->nbs == 1 && B->nbs == 1) {
        A->bs = A->bs0;
        B->bs = B->bs0;
        int flag = 0;
        handled = ag_xcc_special(xcc, &flag) != 0;
        if (flag != 0)
            *status = 2;
    }
    // A handled pair skips the walk. Here 3 replaces a 2 left by the special cases.
    if (!handled) {
        int flag = 0;
        ag_xcc_subdivide(xcc, &flag);
        if (flag != 0)
            *status = 3;
    }
    // Runs after a failure too, over the points found so far.
    ag_xcc_spread_flags(xcc);
}
