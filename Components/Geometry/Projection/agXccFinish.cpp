/*
 * Turns a raw ring of curve/curve points into a clean result and builds coincidence tests for
 * splines on top of it. Finishing sorts and merges the points, derives the overlap codes while
 * distant points are still present, removes those points and then classifies the rest; this order
 * matters, because distant points are what separate one overlap from the next. The coincidence
 * tests run cheap checks at the middle and ends first, then a full intersection on temporary
 * curves that borrow the splines. Thinning and refining are separate passes over a ring that
 * already exists.
 */
#include "Components/Geometry/Projection/agXccFinish.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Projection/agPtNear.h"
#include "Components/Geometry/Projection/agXccCompute.h"
#include "Components/Geometry/Projection/agXccData.h"

#include <algorithm>
#include <cmath>

namespace {

AG_SPLINE* finCurrent(void* crv) {
    auto* c = static_cast<AG_CURVE*>(crv);
    return c == nullptr ? nullptr : (c->bs != nullptr ? c->bs : c->bs0);
}

// Parameters equal modulo the period (when there is one) within the
// parameter tolerance.
bool finSameParam(double a, double b, double period) {
    double d = std::fabs(a - b);
    if (period > 0.0) {
        // On a closed curve the two sides of the seam are one place: with period 10, parameters 0
        // and 10 give a remainder of 0, and 0.5 and 9.5 are 1 apart, not 9.
        d = std::fmod(d, period);
        d = std::min(d, period - d);
    }
    return d < ag_tol_param;
}

// Only nonzero flags are copied, so a merge never clears what the surviving point already has.
void finTakeFlags(AG_CCXD* into, const AG_CCXD* from) {
    if (from->at_s_knot != 0)
        into->at_s_knot = from->at_s_knot;
    if (from->at_t_knot != 0)
        into->at_t_knot = from->at_t_knot;
    if (from->md_A_to_B != 0)
        into->md_A_to_B = from->md_A_to_B;
    if (from->md_B_to_A != 0)
        into->md_B_to_A = from->md_B_to_A;
}

// The walk of the overlap codes, backwards (dir -1) or forwards (1).
int finCode(double eps, double period, AG_CCXD* p, AG_CCXD* stop, int dir) {
    auto step = [dir](AG_CCXD* x) { return dir < 0 ? x->prev : x->next; };
    auto atStop = [&]() { return stop->dist >= eps ? 1 : 0; };
    // At the stop point there is nothing further to look at, so its own distance decides.
    if (p == stop)
        return atStop();
    AG_CCXD* x = step(p);
    for (int group = 0; group < 2; ++group) {
        const double g = group == 0 ? p->s : x->s;
        while (finSameParam(x->s, g, period)) {
            if (x == stop)
                return atStop();
            if (x->dist < eps)
                return 0;
            x = step(x);
            if (x == p)
                return 1;
        }
    }
    return 1;
}

double finDomain(AG_SPLINE* bs, double* t0, double* t1) {
    *t0 = *bs->node0->t;
    *t1 = *bs->noden->t;
    return *t1 - *t0;
}

} // namespace

// The sign is the reverse of ag_ccxd_compare: 1 here means p comes before q.
int ag_ccxd_same(const AG_CCXD* p, const AG_CCXD* q, int dim) {
    if ((ag_v_dist(p->A, q->A, dim) <= 1e-10 && ag_v_dist(p->B, q->B, dim) <= 1e-10) ||
        (p->s == q->s && p->t == q->t))
        return 0;
    if (p->s > q->s || (p->s == q->s && p->t > q->t))
        return -1;
    return 1;
}

void ag_ccxd_sort_unique(AG_XCC_HEADER* xcc) {
    if (xcc == nullptr || xcc->ccxd0 == nullptr)
        return;
    AG_CCXD* head = xcc->ccxd0;
    // Selection sort that swaps the contents and leaves the nodes linked as they are, so ccxd0 and
    // the ring stay valid throughout.
    for (AG_CCXD* pos = head; pos->next != head; pos = pos->next) {
        AG_CCXD* best = pos;
        for (AG_CCXD* q = pos->next; q != head; q = q->next)
            if (ag_ccxd_compare(q, best) < 0)
                best = q;
        // Comparison within a tolerance need not be transitive, so the candidate is compared with
        // pos directly before the swap.
        if (best != pos && ag_ccxd_compare(best, pos) < 0) {
            std::swap(best->s, pos->s);
            std::swap(best->t, pos->t);
            std::swap(best->A, pos->A);
            std::swap(best->B, pos->B);
            std::swap(best->dist, pos->dist);
        }
    }
    auto* A = static_cast<AG_CURVE*>(xcc->crvA);
    const int dim = A != nullptr ? A->dim : 3;
    AG_CCXD* p = xcc->ccxd0;
    while (p->next != xcc->ccxd0) {
        AG_CCXD* n = p->next;
        // The later of two equal neighbours survives and takes over the flags; ccxd0 moves on
        // before the earlier one is freed.
        if (ag_ccxd_same(n, p, dim) == 0) {
            finTakeFlags(n, p);
            if (p == xcc->ccxd0)
                xcc->ccxd0 = n;
            ag_ccxd_unlink_free(&p);
        }
        p = n;
    }
    AG_CCXD* first = xcc->ccxd0;
    AG_CCXD* last = first->prev;
    // On a closed curve the first and last points can be the same place with s a period apart. The
    // sort leaves them at opposite ends, so this pair is checked separately, and here the first
    // one survives.
    if (last != first && ag_ccxd_same(last, first, dim) == 0) {
        finTakeFlags(first, last);
        ag_ccxd_unlink_free(&last);
    }
}

int ag_ccxd_from_code(double eps, double period, AG_CCXD* p, AG_CCXD* stop) {
    return finCode(eps, period, p, stop, -1);
}

int ag_ccxd_to_code(double eps, double period, AG_CCXD* p, AG_CCXD* stop) {
    return finCode(eps, period, p, stop, 1);
}

void ag_ccxd_open_ends(AG_XCC_HEADER* xcc) {
    AG_SPLINE* A = finCurrent(xcc->crvA);
    if (A == nullptr || xcc->ccxd0 == nullptr || ag_spline_form(A) != 0)
        return;
    double t0 = 0, t1 = 0;
    finDomain(A, &t0, &t1);
    AG_CCXD* p = xcc->ccxd0;
    do {
        // The match is exact: a point merely near an end knot keeps its code.
        if (p->s == t0)
            p->from = -1;
        if (p->s == t1)
            p->to = -1;
        p = p->next;
    } while (p != xcc->ccxd0);
}

void ag_xcc_finish(AG_XCC_HEADER* xcc, int* bad) {
    *bad = 0;
    // An empty ring or a single point is left as it is, with *bad 0.
    if (xcc == nullptr || xcc->ccxd0 == nullptr || xcc->ccxd0->next == xcc->ccxd0)
        return;
    AG_SPLINE* A = finCurrent(xcc->crvA);
    if (A == nullptr)
        return;
    const double eps = xcc->eps;
    double t0 = 0, t1 = 0;
    const double period = finDomain(A, &t0, &t1);
    const bool closed = ag_spline_form(A) > 0;
    ag_ccxd_sort_unique(xcc);
    // Read after the sort, since merging may have replaced the head.
    AG_CCXD* head = xcc->ccxd0;
    AG_CCXD* p = head;
    do {
        const bool far = p->dist > eps;
        // A closed curve lets the walk go round the whole ring and across the seam, stopping at
        // the neighbour on the other side; an open one stops at the first or last point.
        p->from =
            far ? -1 : ag_ccxd_from_code(eps, closed ? period : 0.0, p, closed ? p->next : head);
        p->to = far ? -1
                    : ag_ccxd_to_code(eps, closed ? period : 0.0, p, closed ? p->prev : head->prev);
        p = p->next;
    } while (p != head);
    // Points farther apart than eps leave; the first survivor leads.
    AG_CCXD* lead = nullptr;
    p = head;
    // The head itself may be freed, so it cannot end the loop; the count taken beforehand does. If
    // no point survives, lead stays null and the header ends with an empty ring, which both calls
    // below accept.
    const int count = ag_xcc_count(xcc);
    for (int i = 0; i < count; ++i) {
        AG_CCXD* n = p->next;
        if (p->dist > eps) {
            if (n == p)
                n = nullptr;
            ag_ccxd_unlink_free(&p);
        } else if (lead == nullptr) {
            lead = p;
        }
        p = n;
        if (p == nullptr)
            break;
    }
    xcc->ccxd0 = lead;
    ag_ccxd_open_ends(xcc);
    ag_ccxd_classify(xcc, bad);
}

// Cheap rejections come first: the middle of A must lie within tol of B, then the ends must match
// in pairs. *maxdev is first written after the end check, so a rejection at the middle leaves it
// 0.
int ag_spline_overlap_dev(AG_SPLINE* A, AG_SPLINE* B, double tol, double* maxdev, int* status) {
    *status = 0;
    double dev = 0.0;
    if (maxdev != nullptr)
        *maxdev = 0.0;
    if (A == nullptr || B == nullptr || A->dim != B->dim)
        return 0;
    double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    finDomain(A, &a0, &a1);
    finDomain(B, &b0, &b1);
    double M[3] = {}, DA[3] = {};
    ag_spline_deriv_at(0.5 * (a0 + a1), A, M, DA);
    AG_PT_NEAR r{};
    if (ag_spline_point_near(M, B, tol, &r) == 0)
        return 0;
    // The perpendicular foot is used unless there is none or an end of B is nearer.
    const double tm =
        r.has_foot != 0 && (r.near_end == 0 || r.foot_dist <= r.end_dist) ? r.foot_t : r.end_t;
    double Q[3] = {}, DB[3] = {};
    ag_spline_deriv_at(tm, B, Q, DB);
    dev = ag_v_dist(M, Q, 3);
    if (dev > tol)
        return 0;
    // The tangents at the middle fix the direction, which decides whether A's start is paired with
    // B's start or with B's end.
    const int dir = ag_v_dot(DA, DB, 3) > 0.0 ? 1 : -1;
    double SA[3] = {}, EA[3] = {}, SB[3] = {}, EB[3] = {};
    ag_spline_end_point(A, 0, SA);
    ag_spline_end_point(A, 1, EA);
    ag_spline_end_point(B, 0, SB);
    ag_spline_end_point(B, 1, EB);
    dev = std::max({dev, ag_v_dist(SA, dir > 0 ? SB : EB, 3), ag_v_dist(EA, dir > 0 ? EB : SB, 3)});
    if (maxdev != nullptr)
        *maxdev = dev;
    if (dev > tol)
        return 0;
    // Each temporary curve must hold just this one spline, so the neighbour links are cut and
    // remembered. There must be no return between here and their restoration below, or the
    // callers' chains stay broken.
    AG_SPLINE* links[2][2] = {{A->next, A->prev}, {B->next, B->prev}};
    A->next = A->prev = A;
    B->next = B->prev = B;
    AG_CURVE* cA = ag_curve_from_spline(A);
    AG_CURVE* cB = ag_curve_from_spline(B);
    int answer = 0;
    if (cA != nullptr && cB != nullptr) {
        AG_XCC_HEADER h{AG_XCC_HEADER_ID, tol, cA, cB, nullptr};
        ag_xcc_compute(&h, status);
        if (*status == 0 && h.ccxd0 != nullptr) {
            AG_CCXD* first = h.ccxd0;
            AG_CCXD* last = first->prev;
            // Coincidence needs points reaching both ends of A and, from each point before the
            // end, an overlap going on to the next (to 0). One gap makes the answer 0 and ends the
            // loop.
            answer =
                std::fabs(first->s - a0) <= ag_tol_param && std::fabs(last->s - a1) <= ag_tol_param
                    ? dir
                    : 0;
            AG_CCXD* p = first;
            do {
                if (answer != 0 && p->s < a1 - ag_tol_param && p->to != 0)
                    answer = 0;
                // Only distances at a perpendicular foot count as deviation between the curves.
                if (p->md_A_to_B != 0 || p->md_B_to_A != 0)
                    dev = std::max(dev, p->dist);
                p = p->next;
            } while (p != first && answer != 0);
        }
        ag_xpt_ring_free(&h.ccxd0);
    }
    for (AG_CURVE* c : {cA, cB}) {
        if (c == nullptr)
            continue;
        // The splines belong to the caller; detaching them keeps ag_curve_free from releasing them
        // with the temporary curve.
        c->bs0 = c->bs = nullptr;
        c->nbs = 0;
        AG_CURVE* dead = c;
        ag_curve_free(&dead);
    }
    A->next = links[0][0];
    A->prev = links[0][1];
    B->next = links[1][0];
    B->prev = links[1][1];
    if (maxdev != nullptr)
        *maxdev = dev;
    return answer;
}

int ag_spline_overlap_test(AG_SPLINE* A, AG_SPLINE* B, double tol, int* status) {
    return ag_spline_overlap_dev(A, B, tol, nullptr, status);
}

int ag_spline_pair_coincide(AG_SPLINE* A, AG_SPLINE* B, double tol, int* status) {
    // Coincidence along the whole of A, then along the whole of B: a piece
    // of one lying on a longer other is no coincidence of the pair.
    int st = 0;
    const int ab = ag_spline_overlap_test(A, B, tol, &st);
    // The second test is skipped once the first fails; ba is then 0 and the answer is 0. Both
    // directions must also agree in sign.
    const int ba = ab != 0 && st == 0 ? ag_spline_overlap_test(B, A, tol, &st) : 0;
    if (status != nullptr)
        *status = st;
    return st == 0 && ba == ab ? ab : 0;
}

namespace {

// First knot of the first spline and last knot of the last one.
bool finCurveDomain(void* crv, double* t0, double* t1) {
    auto* c = static_cast<AG_CURVE*>(crv);
    if (c == nullptr || c->bs0 == nullptr)
        return false;
    // Walks the spline chain, so the domain covers the whole curve and not just its current
    // spline.
    AG_SPLINE* last = c->bs0;
    for (int i = 1; i < c->nbs && last->next != nullptr; ++i)
        last = last->next;
    *t0 = *c->bs0->node0->t;
    *t1 = *last->noden->t;
    return true;
}

} // namespace

void ag_ccxd_thin_overlaps(AG_XCC_HEADER* xcc) {
    if (xcc == nullptr || ag_xcc_count(xcc) < 3)
        return;
    double a0, a1, b0, b1;
    if (!finCurveDomain(xcc->crvA, &a0, &a1) || !finCurveDomain(xcc->crvB, &b0, &b1))
        return;
    AG_CCXD* head = xcc->ccxd0;
    AG_CCXD* p = head->next;
    while (p != head->prev) {
        AG_CCXD* next = p->next;
        // Read afresh each time, so after a removal it is the last point kept. In an inner run p1
        // to p5 with the flags set, p2, p3 and p4 each see p1 before them and go, leaving p1 and
        // p5.
        const AG_CCXD* pred = p->prev;
        const bool inner =
            std::fabs(p->s - a0) > ag_tol_param && std::fabs(p->s - a1) > ag_tol_param &&
            std::fabs(p->t - b0) > ag_tol_param && std::fabs(p->t - b1) > ag_tol_param;
        if (p->from == 0 && p->to == 0 && inner && next->from == 0 && next->md_A_to_B != 0 &&
            next->md_B_to_A != 0 && pred->to == 0 && pred->md_A_to_B != 0 && pred->md_B_to_A != 0)
            ag_ccxd_unlink_free(&p);
        p = next;
    }
}

void ag_ccxd_refine(AG_XCC_HEADER* xcc) {
    if (xcc == nullptr || xcc->ccxd0 == nullptr)
        return;
    auto* ca = static_cast<AG_CURVE*>(xcc->crvA);
    auto* cb = static_cast<AG_CURVE*>(xcc->crvB);
    // The work arrays hold three coordinates, hence the limit on dim. Unlike the finishing pass,
    // this one works on bs0 of both curves.
    if (ca == nullptr || cb == nullptr || ca->bs0 == nullptr || cb->bs0 == nullptr ||
        ca->dim != cb->dim || ca->dim > 3)
        return;
    AG_SPLINE* A = ca->bs0;
    AG_SPLINE* B = cb->bs0;
    const int dim = ca->dim;
    AG_CCXD* p = xcc->ccxd0;
    do {
        // One round projects A's point onto B and the result back onto A. From a distance of 1,
        // reaching 0.7 is stored and tried again, 0.8 is stored and ends the rounds, and 1 or more
        // is discarded.
        for (int round = 0; round < 64 && p->dist > ag_tol_point; ++round) {
            double t = p->t, s = p->s, PB[3] = {}, PA[3] = {};
            int flag = 0;
            if (ag_spline_closest_param(B, p->A, &t, &flag) == 0)
                break;
            ag_spline_point_at(t, B, PB);
            if (ag_spline_closest_param(A, PB, &s, &flag) == 0)
                break;
            ag_spline_point_at(s, A, PA);
            const double d = ag_v_dist(PA, PB, dim);
            // Written as a negation so that a distance that is not a number also stops here,
            // before anything is stored.
            if (!(d < p->dist))
                break;
            const bool again = d < 0.75 * p->dist;
            p->s = s;
            p->t = t;
            ag_v_copy(PA, p->A, dim);
            ag_v_copy(PB, p->B, dim);
            p->dist = d;
            if (!again)
                break;
        }
        p = p->next;
    } while (p != xcc->ccxd0);
}
