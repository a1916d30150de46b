#include "Components/Geometry/Projection/agFfxEdgeBoundary.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agXss.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kEbParam = 1e-10;

bool ebDomain(void* crv, double* t0, double* t1) {
    double d[2];
    if (crv == nullptr || ag_domain(crv, d) != 0)
        return false;
    *t0 = d[0];
    *t1 = d[1];
    return true;
}

bool ebNear(double t, double t0, double t1, double tol) {
    return std::fabs(t - t0) < tol || std::fabs(t - t1) < tol;
}

void ebUnlink(AG_XCC_HEADER* xcc, AG_CCXD* p) {
    if (p->next == p) {
        xcc->ccxd0 = nullptr;
    } else {
        if (xcc->ccxd0 == p)
            xcc->ccxd0 = p->next;
        p->prev->next = p->next;
        p->next->prev = p->prev;
    }
    ag_dealloc(&p, sizeof(AG_CCXD));
}

bool ebOneSegment(void* crv) {
    auto* c = static_cast<AG_CURVE*>(crv);
    return c != nullptr && c->nbs == 1 && c->bs0 != nullptr && c->bs0->m == 1 && c->bs0->n == 1;
}

} // namespace

void ag_xcc_clean_ends(AG_XCC_HEADER* xcc) {
    if (xcc == nullptr || xcc->ccxd0 == nullptr || xcc->ccxd0->next == xcc->ccxd0)
        return;
    double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    if (!ebDomain(xcc->crvA, &a0, &a1) || !ebDomain(xcc->crvB, &b0, &b1))
        return;
    auto atEndA = [&](const AG_CCXD* p) { return ebNear(p->s, a0, a1, kEbParam); };
    auto atEndB = [&](const AG_CCXD* p) { return ebNear(p->t, b0, b1, kEbParam); };
    auto atEnd = [&](const AG_CCXD* p) { return atEndA(p) || atEndB(p); };
    AG_CCXD* start = xcc->ccxd0;
    // 1. Two straight segments meeting twice: one point is the extra one.
    if (ebOneSegment(xcc->crvA) && ebOneSegment(xcc->crvB) && start->next->next == start) {
        AG_CCXD* first = start;
        AG_CCXD* second = start->next;
        const bool e1 = atEnd(first), e2 = atEnd(second);
        if (e1 && !e2) {
            ebUnlink(xcc, second);
            start = xcc->ccxd0;
        } else if (!e1 && e2) {
            ebUnlink(xcc, first);
            start = xcc->ccxd0;
        } else if (e1 && e2) {
            return;
        } else {
            start = second;
        }
    }
    // 2. Merging neighbours at one place.
    const double la = std::fabs(a1 - a0), lb = std::fabs(b1 - b0);
    AG_CCXD* cur = start;
    while (xcc->ccxd0 != nullptr && cur->next != xcc->ccxd0 && cur->next != cur) {
        AG_CCXD* nx = cur->next;
        if (ag_v_dist2(cur->A, nx->A, 3) < ag_tol_point2 && std::fabs(nx->t - cur->t) < 0.01 * lb &&
            std::fabs(nx->s - cur->s) < 0.01 * la) {
            cur->at_s_knot |= nx->at_s_knot;
            cur->at_t_knot |= nx->at_t_knot;
            cur->md_A_to_B |= nx->md_A_to_B;
            cur->md_B_to_A |= nx->md_B_to_A;
            cur->parallel |= nx->parallel;
            const bool nxBoth = atEndA(nx) && atEndB(nx), curBoth = atEndA(cur) && atEndB(cur);
            const bool nxAny = atEnd(nx), curAny = atEnd(cur);
            bool take = nxBoth;
            if (!take && !curBoth)
                take = (nxAny && (!curAny || cur->dist > nx->dist)) ||
                       (!nxAny && !curAny && cur->dist > nx->dist);
            if (take) {
                cur->s = nx->s;
                cur->t = nx->t;
                cur->dist = nx->dist;
                ag_v_copy(nx->A, cur->A, 3);
                ag_v_copy(nx->B, cur->B, 3);
            }
            cur->to = nx->to;
            ebUnlink(xcc, nx);
        } else {
            cur = nx;
        }
    }
    if (xcc->ccxd0 == nullptr)
        return;
    // 3. Start and end of the stretch along crvB.
    const double se = std::sqrt(std::numeric_limits<double>::epsilon());
    AG_CCXD* p = xcc->ccxd0;
    do {
        if (std::fabs(p->s - a0) < se)
            p->from = -1;
        else if (std::fabs(p->s - a1) < se)
            p->to = -1;
        const bool tb0 = std::fabs(p->t - b0) < se, tb1 = std::fabs(p->t - b1) < se;
        if (p->from == 0 && p->to == 0 && (tb0 || tb1)) {
            double TA[3] = {}, TB[3] = {}, P[3];
            if (ag_curve_point_tangent_at(p->s, xcc->crvA, P, TA) == 0 &&
                ag_curve_point_tangent_at(p->t, xcc->crvB, P, TB) == 0) {
                const bool same = ag_v_dot(TA, TB, 3) > 0.0;
                if (tb0 == same)
                    p->from = -1;
                if (tb1 == same)
                    p->to = -1;
            }
        }
        p = p->next;
    } while (p != xcc->ccxd0);
    // 4. Inner points of a longer ring without either flag.
    if (xcc->ccxd0->next->next != xcc->ccxd0) {
        AG_CCXD* last = xcc->ccxd0->prev;
        for (AG_CCXD* q = xcc->ccxd0->next; q != last;) {
            AG_CCXD* nx = q->next;
            if (q->from == 0 && q->to == 0)
                ebUnlink(xcc, q);
            q = nx;
        }
    }
}

void ag_efx_sort_merge(AG_EDGE_POINT** ring) {
    if (ring == nullptr || *ring == nullptr)
        return;
    // Every record of the ring, however many.
    std::vector<AG_EDGE_POINT*> recs;
    AG_EDGE_POINT* p = *ring;
    do {
        recs.push_back(p);
        p = p->next;
    } while (p != *ring);
    std::stable_sort(recs.begin(), recs.end(),
                     [](const AG_EDGE_POINT* a, const AG_EDGE_POINT* b) { return a->t < b->t; });
    auto before = [](const AG_EDGE_POINT* r) { return r->partners != nullptr ? r->partners->code0 : 0; };
    auto after = [](const AG_EDGE_POINT* r) { return r->partners != nullptr ? r->partners->code1 : 0; };
    // Tie order: a point whose side runs along the boundary edge goes on
    // the side it runs to.
    for (size_t i = 0; i + 1 < recs.size(); ++i) {
        AG_EDGE_POINT* a = recs[i];
        AG_EDGE_POINT* b = recs[i + 1];
        if (ag_v_eq_tol(a->P, b->P, 1e-6, 3) != 0 && std::fabs(a->t - b->t) <= 1e-9 &&
            (after(a) == 4 || before(b) == 4))
            std::swap(recs[i], recs[i + 1]);
    }
    // Merge, the last compared with the first.
    std::vector<bool> gone(recs.size(), false);
    const size_t n = recs.size();
    for (size_t i = 0; n > 1 && i < n; ++i) {
        if (gone[i])
            continue;
        size_t j = (i + 1) % n;
        while (j != i && gone[j])
            j = (j + 1) % n;
        if (j == i)
            break;
        AG_EDGE_POINT* r = recs[i];
        AG_EDGE_POINT* s = recs[j];
        if (ag_v_eq_tol_l1(r->P, s->P, 1e-6, 3) == 0 || std::fabs(r->t - s->t) > 1e-9)
            continue;
        if (r->partners != nullptr && s->partners != nullptr &&
            ag_v_eq_tol_l1(r->partners->uv, s->partners->uv, 1e-9, 2) == 0)
            continue;
        if (before(r) == 4 && after(s) == 4)
            continue;
        if (r->partners != nullptr && s->partners != nullptr) {
            if (before(r) == 4) {
                s->partners->code0 = 4;
                s->partners->te = r->partners->te;
                s->partners->t = r->partners->t;
            }
            if (after(r) == 4) {
                s->partners->code1 = 4;
                s->partners->te = r->partners->te;
                s->partners->t = r->partners->t;
            }
        }
        gone[i] = true;
    }
    // Rebuild the ring in sorted order.
    std::vector<AG_EDGE_POINT*> keep;
    for (size_t i = 0; i < n; ++i) {
        if (gone[i]) {
            AG_EDGE_POINT* d = recs[i];
            d->next = d->prev = d;
            ag_edge_point_free(&d);
        } else {
            keep.push_back(recs[i]);
        }
    }
    for (size_t i = 0; i < keep.size(); ++i) {
        keep[i]->next = keep[(i + 1) % keep.size()];
        keep[i]->prev = keep[(i + keep.size() - 1) % keep.size()];
    }
    *ring = keep.empty() ? nullptr : keep[0];
}

int ag_v_dir_compare(const double* a, const double* b, int dim) {
    const double la = ag_v_len(a, dim), lb = ag_v_len(b, dim);
    if (!(la > 0.0) || !(lb > 0.0))
        return 0;
    const double c = ag_v_dot(a, b, dim) / (la * lb);
    const double s = std::sin(0.5 * M_PI / 180.0);
    if (c >= 1.0 - s * s / 2.0)
        return 1;
    if (c <= s * s / 2.0 - 1.0)
        return -1;
    return 0;
}

namespace {

// axis . (a x b); in 2-D the z component of a x b times the axis's z.
double ebTurn(const double* axis, int dim, const double* a, const double* b) {
    const double az = axis != nullptr ? axis[2] : 1.0;
    if (dim == 2)
        return (a[0] * b[1] - a[1] * b[0]) * az;
    double c[3];
    ag_v_cross(a, b, c);
    return axis != nullptr ? ag_v_dot(axis, c, 3) : c[2];
}

} // namespace

int ag_dir_turn_order(const double* axis, int dim, const double* k1, const double* d1,
                      const double* d2, const double* k2) {
    const int cmp = ag_v_dir_compare(d1, d2, dim);
    if (cmp == 1)
        return 0;
    if (cmp == 0) {
        const double x = ebTurn(axis, dim, d1, d2);
        return x > 0.0 ? 1 : x < 0.0 ? -1 : 4;
    }
    if (k1 == nullptr || k2 == nullptr)
        return 3;
    const double c1 = ebTurn(axis, dim, d1, k1), c2 = ebTurn(axis, dim, d2, k2);
    const double scale = (ag_v_len(k1, dim) + ag_v_len(k2, dim)) *
                         std::numeric_limits<double>::epsilon() / 2.0;
    if (std::fabs(c1 + c2) <= scale)
        return 2;
    if (c1 >= 0.0 && c2 >= 0.0)
        return -1;
    if (c1 <= 0.0 && c2 <= 0.0)
        return 1;
    if (c1 <= 0.0 && 0.0 < c2)
        return std::fabs(c2) < std::fabs(c1) ? 1 : -1;
    return std::fabs(c2) < std::fabs(c1) ? -1 : 1;
}

int ag_dir_between(const double* k, const double* m, const double* axis, const double* n) {
    const double se = std::sqrt(std::numeric_limits<double>::epsilon());
    double c1[3], c2[3];
    ag_v_cross(k, m, c1);
    const double b = ag_v_dot(axis, c1, 3);
    if (std::fabs(b) < se)
        return ag_v_dot(m, k, 3) > 0.0 ? 1 : 0;
    if (b <= 0.0)
        return 0;
    ag_v_cross(m, n, c2);
    const double c = ag_v_dot(axis, c2, 3);
    if (std::fabs(c) < se)
        return ag_v_dot(m, n, 3) > 0.0 ? 1 : 0;
    return c > 0.0 ? 1 : 0;
}
