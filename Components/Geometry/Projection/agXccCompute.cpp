#include "Components/Geometry/Projection/agXccCompute.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Projection/agCcxCompute.h"
#include "Components/Geometry/Projection/agCrvTree.h"
#include "Components/Geometry/Projection/agXccData.h"
#include "Components/Geometry/Projection/agXccSpecial.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct XcxHit {
    double s, t, dist;
};

// Collects hits, one per place: a hit whose points repeat a kept one within
// the point tolerance keeps the nearer of the two.
struct XcxHits {
    AG_SPLINE* SA;
    AG_SPLINE* SB;
    std::vector<XcxHit> hits;
    void add(double s, double t) {
        double P[3] = {}, Q[3] = {};
        ag_spline_point_at(s, SA, P);
        ag_spline_point_at(t, SB, Q);
        const double d = ag_v_dist(P, Q, 3);
        for (XcxHit& h : hits) {
            double P2[3] = {}, Q2[3] = {};
            ag_spline_point_at(h.s, SA, P2);
            ag_spline_point_at(h.t, SB, Q2);
            if (ag_v_dist2(P, P2, 3) <= ag_tol_point2 && ag_v_dist2(Q, Q2, 3) <= ag_tol_point2) {
                if (d < h.dist)
                    h = XcxHit{s, t, d};
                return;
            }
        }
        hits.push_back(XcxHit{s, t, d});
    }
};

void xcxHitCb(double s, double t, void* data) {
    static_cast<XcxHits*>(data)->add(s, t);
}

// Same control polygon within g, forward (dir 1) or reversed (dir -1).
bool xcxSamePolygon(AG_SPLINE* A, AG_SPLINE* B, double g, int dir) {
    if (A->m != B->m || A->dim != B->dim || (A->rat != 0) != (B->rat != 0))
        return false;
    for (int i = 0; i <= A->m; ++i) {
        const AG_CNODE* a = ag_cnode_step(A->node0, i);
        const AG_CNODE* b = ag_cnode_step(B->node0, dir > 0 ? i : A->m - i);
        if (a == nullptr || b == nullptr)
            return false;
        double P[3] = {}, Q[3] = {};
        ag_spline_cp_point(A, a, P);
        ag_spline_cp_point(B, b, Q);
        if (ag_v_dist(P, Q, A->dim) > g)
            return false;
        if (A->rat != 0 && std::fabs(a->Pw[A->dim] - b->Pw[B->dim]) > g)
            return false;
    }
    return true;
}

// Whether B stays within tol of A between parameters s0 and s1 of A.
bool xcxStaysNear(AG_SPLINE* A, AG_SPLINE* B, double s0, double s1, double tol) {
    for (int i = 1; i <= 5; ++i) {
        double P[3] = {};
        ag_spline_point_at(s0 + (s1 - s0) * i / 6.0, A, P);
        AG_POINT_ON_CURVE r{};
        ag_point_on_spline(P, B, &r);
        const double d = std::min(r.dS, r.perp != 0 ? r.dT : r.dS);
        if (!(d <= tol))
            return false;
    }
    return true;
}

void xcxMerge(AG_XCC_HEADER* xcc, AG_CCXD** ring) {
    AG_CCXD* cursor = xcc->ccxd0;
    while (*ring != nullptr) {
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

void ag_span_span_intersect(AG_SPLINE* SA, AG_SPLINE* SB, double tol, AG_CCXD** ring, int* status) {
    *status = 0;
    *ring = nullptr;
    if (SA == nullptr || SB == nullptr || SA->dim != SB->dim)
        return;
    if (!(tol > 0.0) || !std::isfinite(tol))
        tol = ag_tol_point;
    const int dim = SA->dim;
    AG_BOX* bA = ag_box_of(SA);
    AG_BOX* bB = ag_box_of(SB);
    if (bA == nullptr || bB == nullptr || ag_box_overlap(bA, bB, 1.42 * tol, dim) == 0)
        return;
    // Spans that meet at a common end and leave it on opposite sides of a
    // plane meet nowhere else: no search.
    int st = 0;
    const int common = ag_span_span_common_end(SA, SB, ring, &st);
    if (st != 0) {
        *status = 1;
        return;
    }
    if (common == 1)
        return;
    const double a0 = *SA->node0->t, a1 = *SA->noden->t;
    const double b0 = *SB->node0->t, b1 = *SB->noden->t;
    auto make = [&](double s, double t, int from, int to) {
        double P[3] = {}, Q[3] = {};
        ag_spline_point_at(s, SA, P);
        ag_spline_point_at(t, SB, Q);
        AG_CCXD* p = ag_ccxd_new(*ring, nullptr, s, t, P, Q, ag_v_dist(P, Q, 3), 0, dim);
        if (p != nullptr) {
            p->from = from;
            p->to = to;
            if (*ring == nullptr)
                *ring = p;
        }
    };
    // The same curve: the two ends of the overlap.
    double g = 0.0;
    for (int k = 0; k < dim; ++k)
        g += std::fabs(bA->min[k]) + std::fabs(bA->max[k]);
    g = (g / 10000.0 + 1.0) * ag_tol_point;
    for (int dir : {1, -1}) {
        if (xcxSamePolygon(SA, SB, g, dir)) {
            make(a0, dir > 0 ? b0 : b1, -1, 0);
            make(a1, dir > 0 ? b1 : b0, 0, -1);
            return;
        }
    }
    XcxHits hits{SA, SB, {}};
    // What the four span ends say.
    for (int side = 0; side < 2; ++side) {
        AG_SPLINE* X = side == 0 ? SA : SB;
        AG_SPLINE* Y = side == 0 ? SB : SA;
        for (int which = 0; which < 2; ++which) {
            double E[3] = {};
            ag_spline_end_point(X, which, E);
            const double x = which == 0 ? *X->node0->t : *X->noden->t;
            AG_POINT_ON_CURVE r{};
            ag_point_on_spline(E, Y, &r);
            if (r.dS < tol)
                side == 0 ? hits.add(x, r.s) : hits.add(r.s, x);
            if (r.perp != 0 && r.dT < tol)
                side == 0 ? hits.add(x, r.t) : hits.add(r.t, x);
        }
    }
    std::sort(hits.hits.begin(), hits.hits.end(),
              [](const XcxHit& p, const XcxHit& q) { return p.s < q.s; });
    // Two places whose stretch between stays together: an overlap, nothing
    // to search between them.
    const bool overlap =
        hits.hits.size() >= 2 && xcxStaysNear(SA, SB, hits.hits.front().s, hits.hits.back().s, tol);
    if (!overlap) {
        const int r = ag_span_pair_search(SA, SB, tol, xcxHitCb, &hits);
        if (r != 0) {
            *status = 2;
            return;
        }
        std::sort(hits.hits.begin(), hits.hits.end(),
                  [](const XcxHit& p, const XcxHit& q) { return p.s < q.s; });
    }
    const size_t n = hits.hits.size();
    for (size_t i = 0; i < n; ++i) {
        const XcxHit& h = hits.hits[i];
        int from = 1, to = 1;
        if (i == 0)
            from = h.s <= a0 + ag_tol_param ? -1 : 1;
        else
            from = xcxStaysNear(SA, SB, hits.hits[i - 1].s, h.s, tol) ? 0 : 1;
        if (i + 1 == n)
            to = h.s >= a1 - ag_tol_param ? -1 : 1;
        else
            to = xcxStaysNear(SA, SB, h.s, hits.hits[i + 1].s, tol) ? 0 : 1;
        make(h.s, h.t, from, to);
    }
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
        AG_XCC_HEADER local{AG_XCC_HEADER_ID, xcc->eps, cA, cB, nullptr};
        int f = 0;
        const int handled = ag_xcc_special(&local, &f);
        if (f != 0)
            *flag = 1;
        AG_CCXD* found = local.ccxd0;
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
            const int v = (a == 0 || b == 0) ? 0 : ((a == 1 || b == 1) ? 1 : -1);
            if (a != v || b != v) {
                p->*field = q->*field = v;
                changed = true;
            }
        }
        return changed;
    };
    const int count = ag_xcc_count(xcc);
    for (int pass = 0; pass <= 4 * count; ++pass) {
        bool changed = false;
        for (AG_CCXD* p = first; p != last; p = p->next)
            if (p->next->s - ag_tol_param < p->s)
                changed = agree(p, p->next) || changed;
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
    if (!handled) {
        int flag = 0;
        ag_xcc_subdivide(xcc, &flag);
        if (flag != 0)
            *status = 3;
    }
    ag_xcc_spread_flags(xcc);
}
