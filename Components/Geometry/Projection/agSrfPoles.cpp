#include "Components/Geometry/Projection/agSrfPoles.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"
#include "Components/Geometry/Surfaces/agSrfStructure.h"

#include <cmath>
#include <initializer_list>
#include <vector>

using namespace agalg;

namespace {

// Samples of a spline: every distinct knot and the quarter points of
// every knot interval.
std::vector<double> polesSamples(AG_SPLINE* bs) {
    std::vector<double> ts;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd->t == nullptr)
            return {};
        if (ts.empty() || *nd->t != ts.back()) {
            if (!ts.empty()) {
                const double a = ts.back(), b = *nd->t;
                for (int k = 1; k < 4; ++k)
                    ts.push_back(a + (b - a) * k / 4.0);
            }
            ts.push_back(*nd->t);
        }
        if (nd == bs->noden)
            break;
    }
    return ts;
}

// Whether every sample of a lies on b within the point tolerance.
bool polesCurveOnCurve(AG_SPLINE* a, AG_SPLINE* b, int dim) {
    const std::vector<double> ts = polesSamples(a);
    if (ts.size() < 2)
        return false;
    std::vector<double> P(static_cast<size_t>(dim)), Q(static_cast<size_t>(dim));
    for (double t : ts) {
        double s = 0.0;
        int flag = 0;
        if (ag_eval_point(t, a, P.data()) < 0 ||
            ag_spline_closest_param(b, P.data(), &s, &flag) == 0 ||
            ag_eval_point(s, b, Q.data()) < 0 ||
            ag_v_eq_tol2(P.data(), Q.data(), ag_tol_point2, dim) == 0)
            return false;
    }
    return true;
}

// Whether two control points lie within half the point tolerance of each
// other, their weights (after the dim coordinates) equal where `weighted`.
bool polesSamePoint(const double* a, const double* b, int dim, bool weighted) {
    if (weighted && !(a[dim] == b[dim]))
        return false;
    double d2 = 0.0;
    for (int c = 0; c < dim; ++c) {
        const double e = a[c] - b[c];
        d2 += e * e;
    }
    return d2 <= 0.25 * ag_tol_point2;
}

// Whether a and b have the same degree, spans, knot values and weights and
// control points no farther apart than half the point tolerance. Then
// a(t) - b(t) is the basis-weighted mean of the control points' differences
// (the basis is non-negative and sums to one, and equal weights give both
// curves the same rational basis), so every point of either lies within
// half the tolerance of the other: they coincide without sampling.
bool polesSameNet(const AG_SPLINE* a, const AG_SPLINE* b, int dim) {
    if (a->m != b->m || a->n != b->n || a->rat != b->rat || a->dim != dim || b->dim != dim ||
        (a->rat != 0 && a->rat != 1))
        return false;
    AG_CNODE* p = ag_spline_first_node(a);
    AG_CNODE* q = ag_spline_first_node(b);
    for (; p != nullptr && q != nullptr; p = p->next, q = q->next) {
        if (p->t == nullptr || q->t == nullptr || !(*p->t == *q->t))
            return false;
        if ((p->Pw == nullptr) != (q->Pw == nullptr))
            return false;
        if (p->Pw == nullptr)
            continue;
        if (!polesSamePoint(p->Pw, q->Pw, dim, a->rat != 0))
            return false;
    }
    return p == nullptr && q == nullptr;
}

// Whether two boundary curves trace the same points, in either direction
// and whatever their parametrisation (rational curves of one shape may
// carry different end weights).
bool polesCurvesCoincide(AG_SPLINE* a, AG_SPLINE* b, int dim) {
    return polesSameNet(a, b, dim) ||
           (polesCurveOnCurve(a, b, dim) && polesCurveOnCurve(b, a, dim));
}

template <bool U> bool polesClamped(AG_SURFACE* S);

// Whether the first and last lines of control points across the direction
// (for u the columns at u min and u max, for v the rows) are the same net
// within half the point tolerance, weights equal: where the direction is
// clamped these are the boundary curves' own nets over the same knots, so
// the curves coincide (as polesSameNet shows for two curves) without
// making them.
template <bool U> bool polesSameBoundaryNets(AG_SURFACE* S) {
    using D = SrfDir<U>;
    const int kind = srfRatKind(S);
    if (kind < 0 || !polesClamped<U>(S))
        return false;
    AG_SNODE* p = S->node0;
    AG_SNODE* q = U ? srfBottomRight(S) : srfTopLeft(S);
    const int dim = S->dim;
    for (; p != nullptr && q != nullptr && p->Pw != nullptr && q->Pw != nullptr;
         p = D::across(p), q = D::across(q)) {
        if (!polesSamePoint(p->Pw, q->Pw, dim, kind != 0))
            return false;
    }
    const bool pEnds = p == nullptr || p->Pw == nullptr, qEnds = q == nullptr || q->Pw == nullptr;
    return pEnds && qEnds;
}

template <bool U>
void polesSetForm(AG_SURFACE* S, const double* c00, const double* c01, const double* c10,
                  const double* c11) {
    using D = SrfDir<U>;
    if (D::form(S) >= 2)
        return;
    const int dim = S->dim;
    // u: the columns at umin and umax; v: the rows at vmin and vmax.
    const double* a0 = U ? c00 : c00;
    const double* a1 = U ? c10 : c01;
    const double* b0 = U ? c01 : c10;
    const double* b1 = U ? c11 : c11;
    // The two boundary curves may run the same way or opposite ways.
    const bool same = ag_v_eq_tol2(a0, a1, ag_tol_point2, dim) != 0 &&
                      ag_v_eq_tol2(b0, b1, ag_tol_point2, dim) != 0;
    const bool opposite = ag_v_eq_tol2(a0, b1, ag_tol_point2, dim) != 0 &&
                          ag_v_eq_tol2(b0, a1, ag_tol_point2, dim) != 0;
    if (!same && !opposite) {
        D::form(S) = 0;
        return;
    }
    if (polesSameBoundaryNets<U>(S)) {
        D::form(S) = 1;
        return;
    }
    // Evaluation must not wrap the direction being tested.
    const int saved = D::form(S);
    D::form(S) = 0;
    AG_SPLINE* first =
        U ? ag_srf_iso_u(*S->node0->u, S, nullptr) : ag_srf_iso_v(*S->node0->v, S, nullptr);
    AG_SPLINE* last =
        U ? ag_srf_iso_u(*S->noden->u, S, nullptr) : ag_srf_iso_v(*S->noden->v, S, nullptr);
    D::form(S) = saved;
    const bool closed =
        first != nullptr && last != nullptr && polesCurvesCoincide(first, last, dim);
    ag_spline_free(&first);
    ag_spline_free(&last);
    D::form(S) = closed ? 1 : 0;
}

// The control points of a boundary line in walking order.
std::vector<AG_SNODE*> polesSide(AG_SURFACE* S, int code) {
    std::vector<AG_SNODE*> out;
    AG_SNODE* nd = code == 1 || code == 4 ? S->node0
                   : code == 2            ? srfBottomRight(S)
                                          : srfTopLeft(S);
    for (; nd != nullptr && nd->Pw != nullptr; nd = code == 1 || code == 3 ? nd->unext : nd->vnext)
        out.push_back(nd);
    return out;
}

// Whether the direction's knots are clamped at both ends: the deg knots
// from the first line of control points outwards share the start value,
// and the deg knots from the last span's end outwards the end value.
template <bool U> bool polesClamped(AG_SURFACE* S) {
    using D = SrfDir<U>;
    const double lo = D::lo(S), hi = D::hi(S);
    int count = 0;
    for (AG_SNODE* nd = S->node0; nd != nullptr; nd = D::prev(nd), ++count)
        if (D::knot(nd) == nullptr || !(*D::knot(nd) == lo))
            return false;
    if (count != D::deg(S))
        return false;
    count = 0;
    for (AG_SNODE* nd = S->noden; nd != nullptr; nd = D::next(nd), ++count)
        if (D::knot(nd) == nullptr || !(*D::knot(nd) == hi))
            return false;
    return count == D::deg(S);
}

// The four corners of a surface clamped in both directions (neither
// periodic): its corner control points, which the surface passes through.
// False when the corners must be evaluated.
bool polesCornerPoints(AG_SURFACE* S, double* P00, double* P01, double* P10, double* P11) {
    if (S->formu >= 2 || S->formv >= 2 || !polesClamped<true>(S) || !polesClamped<false>(S))
        return false;
    AG_SNODE* c00 = S->node0;
    AG_SNODE* c10 = srfBottomRight(S);
    AG_SNODE* c01 = srfTopLeft(S);
    AG_SNODE* c11 = c01;
    while (c11 != nullptr && c11->unext != nullptr)
        c11 = c11->unext;
    for (const AG_SNODE* c : {c00, c10, c01, c11})
        if (c == nullptr || c->Pw == nullptr || (srfRational(S) && !(c->Pw[S->dim] > 0.0)))
            return false;
    srfEuclid(S, c00->Pw, P00);
    srfEuclid(S, c01->Pw, P01);
    srfEuclid(S, c10->Pw, P10);
    srfEuclid(S, c11->Pw, P11);
    return true;
}

} // namespace

int ag_srf_set_forms(AG_SURFACE* srf) {
    if (!srfUsable(srf) || srf->dim > 64)
        return 0;
    const double u0 = *srf->node0->u, v0 = *srf->node0->v;
    const double u1 = *srf->noden->u, v1 = *srf->noden->v;
    double P00[64], P01[64], P10[64], P11[64];
    if (!polesCornerPoints(srf, P00, P01, P10, P11)) {
        // Corners without wrapping: a closed direction would map its end
        // onto its start.
        const int fu = srf->formu, fv = srf->formv;
        srf->formu = fu >= 2 ? fu : 0;
        srf->formv = fv >= 2 ? fv : 0;
        const bool ok = ag_srf_eval_point(u0, v0, srf, P00) >= 0 &&
                        ag_srf_eval_point(u0, v1, srf, P01) >= 0 &&
                        ag_srf_eval_point(u1, v0, srf, P10) >= 0 &&
                        ag_srf_eval_point(u1, v1, srf, P11) >= 0;
        srf->formu = fu;
        srf->formv = fv;
        if (!ok)
            return 0;
    }
    polesSetForm<false>(srf, P00, P01, P10, P11);
    polesSetForm<true>(srf, P00, P01, P10, P11);
    return ag_srf_detect_plane(srf);
}

int ag_srf_detect_plane(AG_SURFACE* srf) {
    if (!srfUsable(srf) || srf->stype != 0)
        return 0;
    if (srf->mu != 1 || srf->mv != 1 || srf->nu != 1 || srf->nv != 1 || srfRational(srf) ||
        srf->formu != 0 || srf->formv != 0 || srf->dim != 3)
        return 1;
    AG_SNODE* n00 = srf->node0;
    AG_SNODE* n10 = n00->unext;
    AG_SNODE* n01 = n00->vnext;
    AG_SNODE* n11 = n10 != nullptr ? n10->vnext : nullptr;
    if (n10 == nullptr || n01 == nullptr || n11 == nullptr)
        return 0;
    double a[3], b[3], n[3], d[3];
    ag_v_sub(n00->Pw, n10->Pw, a, 3);
    ag_v_sub(n11->Pw, n10->Pw, b, 3);
    ag_v_cross(a, b, n);
    bool planar = ag_v_len(n, 3) <= ag_eps;
    if (!planar) {
        ag_v_scale(1.0 / ag_v_len(n, 3), n, n, 3);
        ag_v_sub(n01->Pw, n10->Pw, d, 3);
        planar = std::fabs(ag_v_dot(d, n, 3)) < ag_tol_point;
    }
    if (!planar)
        return 0;
    srf->stype = ag_srf_corner_sides_equal(srf) != 0 ? 1 : 21;
    return srf->stype;
}

void ag_srf_weld_boundary(AG_SURFACE* srf, double d) {
    if (!srfUsable(srf) || !(d >= 0.0))
        return;
    const int dim = srf->dim;
    const int copyCount = dim < 3 ? dim : 3;
    AG_SNODE* topRight = srfTopLeft(srf);
    while (topRight != nullptr && topRight->unext != nullptr)
        topRight = topRight->unext;
    bool changed = false;
    auto walk = [&](AG_SNODE* nd, int which) {
        auto next = [which](AG_SNODE* x) {
            return which == 0 ? x->unext : which == 1 ? x->vnext : which == 2 ? x->uprev : x->vprev;
        };
        for (; nd != nullptr && nd->Pw != nullptr; nd = next(nd)) {
            AG_SNODE* nx = next(nd);
            if (nx == nullptr || nx->Pw == nullptr)
                break;
            if (ag_v_dist(nd->Pw, nx->Pw, dim) <= d && ag_v_dist(nd->Pw, nx->Pw, dim) > 0.0) {
                for (int g = 0; g < copyCount; ++g)
                    nx->Pw[g] = nd->Pw[g];
                changed = true;
            }
        }
    };
    walk(srf->node0, 0);
    walk(srf->node0, 1);
    walk(topRight, 2);
    walk(topRight, 3);
    if (changed) {
        ag_srf_set_poles(srf);
        ag_srf_set_forms(srf);
        (void)ag_box_reset(srf);
    }
}

int ag_srf_collapse_sides(AG_SURFACE* srf, double tol) {
    if (!srfUsable(srf) || !(tol >= 0.0))
        return 0;
    const int dim = srf->dim;
    int result = 0;
    for (int code : {1, 4, 2, 3}) {
        const std::vector<AG_SNODE*> side = polesSide(srf, code);
        if (side.size() < 2)
            continue;
        bool all = true;
        for (size_t i = 0; i + 1 < side.size() && all; ++i)
            all = ag_v_eq_tol(side[i]->Pw, side[i + 1]->Pw, tol, dim) != 0;
        if (!all)
            continue;
        std::vector<double> avg(static_cast<size_t>(dim), 0.0);
        for (AG_SNODE* nd : side)
            for (int g = 0; g < dim; ++g)
                avg[static_cast<size_t>(g)] += nd->Pw[g];
        for (double& x : avg)
            x /= static_cast<double>(side.size());
        for (AG_SNODE* nd : side)
            for (int g = 0; g < dim; ++g)
                nd->Pw[g] = avg[static_cast<size_t>(g)];
        result = code;
    }
    if (result != 0) {
        (void)ag_box_reset(srf);
        ag_srf_set_forms(srf);
        ag_srf_set_poles(srf);
    }
    return result;
}
