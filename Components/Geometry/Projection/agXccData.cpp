/*
 * Keeps the meeting points of two curves in a circular doubly linked ring ordered along the first
 * curve. An insertion looks up the neighbours of the new point by walking from the caller's
 * cursor, then links the point in or merges it into an equal one and frees it. The ordering works
 * within the parameter tolerance and may adjust the s of the point being placed. The header's
 * ccxd0 marks the start of the order, so it has to move when a point goes in before it.
 * Classification is a separate pass that evaluates both curves at each stored point.
 */
#include "Components/Geometry/Projection/agXccData.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>

namespace {

AG_SPLINE* xccCurrent(void* crv) {
    auto* c = static_cast<AG_CURVE*>(crv);
    if (c == nullptr)
        return nullptr;
    return c->bs != nullptr ? c->bs : c->bs0;
}

// Knot sides first, then t, as the ordering's steps 2 and 3.
int xccKnotSide(int p, int q) {
    if (p == -1 && q == 1)
        return -1;
    if (p == 1 && q == -1)
        return 1;
    return 0;
}

// Tangent of the spline at u: the first derivative, or the second where the
// first vanishes; false when both vanish.
bool xccTangent(AG_SPLINE* bs, double u, double* P, double* T) {
    double D1[3] = {}, D2[3] = {};
    ag_v_zero(P, 3);
    ag_spline_deriv2_at(u, bs, P, D1, D2);
    if (ag_v_len(D1, 3) >= AG_EPS10) {
        ag_v_copy(D1, T, 3);
        return true;
    }
    if (ag_v_len(D2, 3) >= AG_EPS10) {
        ag_v_copy(D2, T, 3);
        return true;
    }
    return false;
}

} // namespace

AG_CCXD* ag_ccxd_new(AG_CCXD* next, AG_CCXD* prev, double s, double t, const double* A,
                     const double* B, double dist, int swap, int dim) {
    auto* p = static_cast<AG_CCXD*>(ag_ring_alloc(next, prev, sizeof(AG_CCXD)));
    if (p == nullptr)
        return nullptr;
    // The ring allocator has already linked the record, and the value reset below would wipe those
    // links, so they are saved here and put back.
    AG_CCXD* n = p->next;
    AG_CCXD* v = p->prev;
    *p = AG_CCXD{};
    p->next = n;
    p->prev = v;
    const double* first = swap != 0 ? B : A;
    const double* second = swap != 0 ? A : B;
    p->s = swap != 0 ? t : s;
    p->t = swap != 0 ? s : t;
    // Coordinates beyond dim keep the 0 of the reset, so a planar point has a zero third
    // coordinate.
    for (int i = 0; i < dim && i < 3; ++i) {
        p->A[i] = first != nullptr ? first[i] : 0.0;
        p->B[i] = second != nullptr ? second[i] : 0.0;
    }
    p->dist = dist;
    return p;
}

void ag_ccxd_unlink_free(AG_CCXD** p) {
    if (p == nullptr || *p == nullptr)
        return;
    AG_CCXD* q = *p;
    // The header is not known here: a caller removing the point at ccxd0 must move ccxd0 first.
    q->prev->next = q->next;
    q->next->prev = q->prev;
    ag_dealloc(p, sizeof(AG_CCXD));
    *p = nullptr;
}

int ag_ccxd_compare(AG_CCXD* p, const AG_CCXD* q) {
    const double tol = ag_tol_param;
    if (p->s < q->s - tol)
        return -1;
    if (p->s >= q->s + tol)
        return 1;
    // Both s lie within the tolerance, so the knot side decides next (-1 sorts before 1) and t
    // only after it.
    int r = xccKnotSide(p->at_s_knot, q->at_s_knot);
    if (r == 0) {
        if (p->t < q->t - tol)
            r = -1;
        else if (p->t >= q->t + tol)
            r = 1;
        else
            r = xccKnotSide(p->at_t_knot, q->at_t_knot);
    }
    // The tie-break can contradict the raw s values. With p->s half a tolerance above q->s but
    // p->t clearly lower, p sorts first, so its s is pulled down to q->s; otherwise s would
    // decrease along the ring.
    if (r < 0 && q->s < p->s)
        p->s = q->s;
    else if (r > 0 && q->s > p->s)
        p->s = q->s;
    return r;
}

// Needs a ring that is not empty, and a cursor that is null or in that ring. An equal point is
// reported as pred and succ being the same; a null pred means p goes before the head, a null succ
// that it goes after the last point.
void ag_ccxd_locate(AG_CCXD* p, AG_CCXD** cursor, AG_XCC_HEADER* xcc, AG_CCXD** pred,
                    AG_CCXD** succ) {
    AG_CCXD* head = xcc->ccxd0;
    AG_CCXD* c = *cursor != nullptr ? *cursor : head;
    *pred = *succ = nullptr;
    const int first = ag_ccxd_compare(p, c);
    if (first == 0) {
        *pred = *succ = c;
        *cursor = c;
        return;
    }
    auto forward = [&](AG_CCXD* x) {
        for (;;) {
            if (ag_ccxd_compare(p, x) <= 0) {
                *succ = x;
                return x;
            }
            if (x->next == head)
                return x;
            x = x->next;
        }
    };
    auto backward = [&](AG_CCXD* x) {
        for (;;) {
            if (ag_ccxd_compare(p, x) >= 0) {
                *pred = x;
                return x;
            }
            if (x == head)
                return x;
            x = x->prev;
        }
    };
    // The first walk finds one neighbour and the second turns round from there to find the other.
    // When the first one stops on an equal point, the second stops there at once, giving pred ==
    // succ.
    if (first > 0) {
        c = forward(c);
        c = backward(c);
    } else {
        c = backward(c);
        c = forward(c);
    }
    *cursor = c;
}

void ag_ccxd_insert(AG_XCC_HEADER* xcc, AG_CCXD** cursor, AG_CCXD** pp) {
    AG_CCXD* p = *pp;
    if (p == nullptr)
        return;
    if (xcc->ccxd0 == nullptr) {
        p->next = p->prev = p;
        xcc->ccxd0 = p;
        *cursor = p;
        return;
    }
    // The point is taken out of whatever ring it stood in.
    if (p->next != nullptr && p->next != p) {
        p->prev->next = p->next;
        p->next->prev = p->prev;
    }
    p->next = p->prev = p;
    AG_CCXD *pred = nullptr, *succ = nullptr;
    ag_ccxd_locate(p, cursor, xcc, &pred, &succ);
    // Merging ranks the overlap codes 0 over 1 over -1: a stored -1 meeting a new 1 becomes 1, and
    // a 0 on either side gives 0. The cursor already stands on the absorbing point.
    if (pred != nullptr && pred == succ) {
        if (p->from == 0)
            pred->from = 0;
        else if (p->from == 1 && pred->from == -1)
            pred->from = 1;
        if (p->to == 0)
            pred->to = 0;
        else if (p->to == 1 && pred->to == -1)
            pred->to = 1;
        if (pred->md_A_to_B == 0 && p->md_A_to_B != 0)
            pred->md_A_to_B = p->md_A_to_B;
        if (pred->md_B_to_A == 0 && p->md_B_to_A != 0)
            pred->md_B_to_A = p->md_B_to_A;
        ag_dealloc(pp, sizeof(AG_CCXD));
        *pp = nullptr;
        return;
    }
    // In a ring, going before the head and going after the last point are the same link position;
    // what tells them apart is whether ccxd0 moves to p below.
    AG_CCXD* before = pred != nullptr ? pred : (succ != nullptr ? succ->prev : xcc->ccxd0->prev);
    p->prev = before;
    p->next = before->next;
    before->next->prev = p;
    before->next = p;
    if (pred == nullptr && succ == xcc->ccxd0)
        xcc->ccxd0 = p;
    *cursor = p;
}

void ag_xcc_insert(AG_XCC_HEADER* xcc, AG_CCXD** cursor, AG_CCXD** p) {
    ag_ccxd_insert(xcc, cursor, p);
}

int ag_spline_knot_at(double t, AG_SPLINE* bs) {
    if (bs == nullptr)
        return 0;
    const AG_CNODE* nd = bs->node0;
    // The count bounds the walk even if noden is not met.
    for (int i = 0; nd != nullptr && i <= bs->n + bs->m; ++i, nd = nd->next) {
        if (nd->t != nullptr && std::fabs(*nd->t - t) <= ag_tol_param)
            return 1;
        if (nd == bs->noden)
            break;
    }
    return 0;
}

int ag_ccxd_classify(AG_XCC_HEADER* xcc, int* bad) {
    *bad = 0;
    if (xcc == nullptr || xcc->ccxd0 == nullptr)
        return 0;
    AG_SPLINE* A = xccCurrent(xcc->crvA);
    AG_SPLINE* B = xccCurrent(xcc->crvB);
    if (A == nullptr || B == nullptr)
        return 0;
    // Parallel means a cosine within a hundredth of AG_SQRT_EPS of 1 or -1; the sign records
    // whether the curves run the same way.
    const double cosLimit = 1.0 - 0.01 * AG_SQRT_EPS;
    AG_CCXD* p = xcc->ccxd0;
    do {
        double PA[3], PB[3], TA[3], TB[3];
        if (!xccTangent(A, p->s, PA, TA) || !xccTangent(B, p->t, PB, TB)) {
            *bad = 1;
            // The point keeps its earlier flags. p has to advance before continue, which jumps
            // straight to the loop test.
            p = p->next;
            continue;
        }
        p->at_s_knot = ag_spline_knot_at(p->s, A);
        p->at_t_knot = ag_spline_knot_at(p->t, B);
        const double la = ag_v_len(TA, 3), lb = ag_v_len(TB, 3);
        const double c = ag_v_dot(TA, TB, 3) / (la * lb);
        p->parallel = c > cosLimit ? 1 : (c < -cosLimit ? -1 : 0);
        // Away from knots on both curves the feet are taken as mutual without measuring. At a knot
        // the gap PA - PB is projected on each unit tangent, and a flag is set only when that
        // component is below AG_SQRT_EPS.
        if (p->at_s_knot == 0 && p->at_t_knot == 0) {
            p->md_A_to_B = p->md_B_to_A = 1;
        } else {
            double D[3];
            ag_v_sub(PA, PB, D, 3);
            p->md_A_to_B = std::fabs(ag_v_dot(D, TB, 3)) / lb < AG_SQRT_EPS ? 1 : 0;
            p->md_B_to_A = std::fabs(ag_v_dot(D, TA, 3)) / la < AG_SQRT_EPS ? 1 : 0;
        }
        p = p->next;
    } while (p != xcc->ccxd0);
    return *bad;
}

void ag_ccxd_mark(AG_XCC_HEADER* xcc, int* flag) {
    int bad = 0;
    ag_ccxd_classify(xcc, &bad);
    *flag = bad;
}

int ag_xcc_count(const AG_XCC_HEADER* xcc) {
    if (xcc == nullptr || xcc->ccxd0 == nullptr)
        return 0;
    int n = 0;
    const AG_CCXD* p = xcc->ccxd0;
    do {
        ++n;
        p = p->next;
    } while (p != xcc->ccxd0);
    return n;
}
