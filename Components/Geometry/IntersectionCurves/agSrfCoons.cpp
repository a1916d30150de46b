#include "Components/Geometry/IntersectionCurves/agSrfCoons.h"

#include "Components/Geometry/IntersectionCurves/agEndData.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineArith.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSrfFromCurves.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfKnots.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using CoonsPt = std::array<double, 3>;

// Greville abscissae of a spline mapped onto [0, 1]: the coefficients of
// the linear function of its parameter in its own basis.
std::vector<double> coonsGreville(const AG_SPLINE* bs) {
    std::vector<double> knots;
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next)
        knots.push_back(ag_knot(nd));
    const int m = bs->m, L = bs->n + bs->m;
    const double a = *bs->node0->t, b = *bs->noden->t;
    std::vector<double> out;
    // Control point i's basis runs over knots i .. i + m + 1 of the full
    // vector, of which the first and last are not stored: its abscissa is
    // the mean of the stored knots i .. i + m - 1.
    for (int i = 0; i < L; ++i) {
        double s = 0;
        for (int k = i; k < i + m; ++k)
            s += knots[static_cast<size_t>(k)];
        out.push_back((s / m - a) / (b - a));
    }
    return out;
}

std::vector<double*> coonsCps(const AG_SPLINE* bs) {
    std::vector<double*> out;
    AG_CNODE* nd = bs->node0;
    for (int i = 0; i < bs->n + bs->m && nd != nullptr; ++i, nd = nd->next)
        out.push_back(nd->Pw);
    return out;
}

// Polynomial or weighted rational (plain coordinates, then a positive
// weight) 3-D curves.
bool coonsUsable(const AG_SPLINE* bs) {
    if (bs == nullptr || bs->dim != 3 || (bs->rat != 0 && bs->rat != AG_RAT_WEIGHTED) ||
        bs->node0 == nullptr || bs->noden == nullptr || bs->m < 1 ||
        !(*bs->noden->t > *bs->node0->t))
        return false;
    if (bs->rat != 0)
        for (double* Pw : coonsCps(bs))
            if (Pw == nullptr || !(Pw[3] > 0) || !std::isfinite(Pw[3]))
                return false;
    return true;
}

// A control point in homogeneous form: the coordinates times the weight,
// then the weight (1 for a polynomial curve).
std::array<double, 4> coonsHomogeneous(const AG_SPLINE* bs, const double* Pw) {
    const double w = bs->rat != 0 ? Pw[3] : 1.0;
    return {w * Pw[0], w * Pw[1], w * Pw[2], w};
}

// Brings a rational boundary to weight 1 at both ends without changing
// any of its points at any parameter. Equal end weights are divided out;
// otherwise the homogeneous curve is multiplied by the linear function
// that takes the reciprocals of the end weights at the ends (the degree
// rises by one). False when that fails or a weight comes out not
// positive; a polynomial curve is left as it is.
bool coonsUnitEndWeights(AG_SPLINE*& bs) {
    if (bs->rat == 0)
        return true;
    std::vector<double*> cps = coonsCps(bs);
    const double ws = cps.front()[3], we = cps.back()[3];
    if (std::fabs(ws - we) <= 1e-14 * std::max(ws, we)) {
        for (double* Pw : cps)
            Pw[3] /= ws;
        cps.back()[3] = 1.0;
        cps.front()[3] = 1.0;
        return true;
    }
    // The homogeneous form as a polynomial 4-D curve on the same knots.
    AG_SPLINE* H = ag_spline_dup(bs);
    if (H == nullptr)
        return false;
    for (double* Pw : coonsCps(H))
        for (int g = 0; g < 3; ++g)
            Pw[g] *= Pw[3];
    H->dim = 4;
    H->rat = 0;
    ag_box_reset(H);
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    const double a = 1 / ws, b = 1 / we;
    AG_SPLINE* L = ag_spline_line_on(t0, t1, &a, &b, 1);
    AG_SPLINE* R = L != nullptr ? ag_spline_scalar_product(L, H) : nullptr;
    ag_spline_free(&H);
    if (L != nullptr)
        ag_spline_free(&L);
    if (R == nullptr)
        return false;
    bool ok = R->dim == 4 && R->rat == 0 && R->node0 != nullptr && R->noden != nullptr &&
              std::fabs(*R->node0->t - t0) <= AG_TOL_T && std::fabs(*R->noden->t - t1) <= AG_TOL_T;
    std::vector<double*> out = ok ? coonsCps(R) : std::vector<double*>{};
    for (double* Pw : out) {
        if (Pw == nullptr || !(Pw[3] > 0) || !std::isfinite(Pw[3])) {
            ok = false;
            break;
        }
        for (int g = 0; g < 3; ++g)
            Pw[g] /= Pw[3];
    }
    if (!ok) {
        ag_spline_free(&R);
        return false;
    }
    // The ends are exact: the product's end weights are ws / ws and we / we.
    out.front()[3] = 1.0;
    out.back()[3] = 1.0;
    R->dim = 3;
    R->rat = AG_RAT_WEIGHTED;
    R->form = bs->form;
    ag_spline_retype(R);
    ag_box_reset(R);
    R->node = R->node0;
    ag_spline_free(&bs);
    bs = R;
    return true;
}

// When any boundary is rational, all become rational with weight 1 at
// every corner, so that the homogeneous boundaries meet where the curves
// do. False when a boundary cannot be brought there.
bool coonsCornerWeights(std::array<AG_SPLINE*, 4>& c) {
    bool any = false;
    for (AG_SPLINE* x : c)
        any = any || (x != nullptr && x->rat != 0);
    if (!any)
        return true;
    for (AG_SPLINE*& x : c) {
        if (x == nullptr)
            continue;
        if (x->rat == 0)
            ag_spline_make_rational(x);
        if (!coonsUnitEndWeights(x))
            return false;
    }
    return true;
}

// The Coons sum on p's knots in u and r's in v; the pairs are compatible.
// Rational boundaries are blended in homogeneous form: the patch is the
// Coons patch of the homogeneous curves, so its boundaries are the
// rational curves themselves, parameter for parameter, as long as the
// corners carry one weight (coonsCornerWeights). Null when a blended
// weight is not positive.
AG_SURFACE* coonsBuild(AG_SPLINE* p, AG_SPLINE* q, AG_SPLINE* s, AG_SPLINE* r) {
    const bool rational = p->rat != 0 || q->rat != 0 || s->rat != 0 || r->rat != 0;
    if (rational && (p->rat == 0 || q->rat == 0 || s->rat == 0 || r->rat == 0))
        return nullptr;
    AG_SURFACE* srf = ag_srf_new_from_splines(3, p, r);
    if (srf == nullptr)
        return nullptr;
    srf->stype = 0;
    const std::vector<double> beta = coonsGreville(p), alpha = coonsGreville(r);
    using H4 = std::array<double, 4>;
    auto homogeneous = [](const AG_SPLINE* bs) {
        std::vector<H4> out;
        for (double* Pw : coonsCps(bs))
            out.push_back(coonsHomogeneous(bs, Pw));
        return out;
    };
    const std::vector<H4> P = homogeneous(p), Q = homogeneous(q), S = homogeneous(s),
                          R = homogeneous(r);
    const H4 P00 = P.front(), P10 = P.back(), P01 = Q.front(), P11 = Q.back();
    const int width = rational ? 4 : 3;
    AG_SNODE* row = srf->node0;
    for (size_t j = 0; j < alpha.size() && row != nullptr; ++j, row = row->vnext) {
        AG_SNODE* nd = row;
        const double a = alpha[j];
        for (size_t i = 0; i < beta.size() && nd != nullptr; ++i, nd = nd->unext) {
            const double b = beta[i];
            H4 X{};
            for (int c = 0; c < width; ++c) {
                const double ruledV = (1 - a) * P[i][c] + a * Q[i][c];
                const double ruledU = (1 - b) * S[j][c] + b * R[j][c];
                const double corners = (1 - b) * (1 - a) * P00[c] + b * (1 - a) * P10[c] +
                                       (1 - b) * a * P01[c] + b * a * P11[c];
                X[c] = ruledV + ruledU - corners;
            }
            if (!rational) {
                ag_v_copy(X.data(), nd->Pw, 3);
                continue;
            }
            if (!(X[3] > 0) || !std::isfinite(X[3])) {
                ag_srf_free(&srf);
                return nullptr;
            }
            for (int c = 0; c < 3; ++c)
                nd->Pw[c] = X[c] / X[3];
            nd->Pw[3] = X[3];
        }
    }
    ag_srf_set_poles(srf);
    ag_srf_set_forms(srf);
    ag_box_reset(srf);
    return srf;
}

CoonsPt coonsEnd(AG_SPLINE* bs, int which) {
    CoonsPt P{};
    ag_spline_end_point(bs, which, P.data());
    return P;
}

// A degree-1 spline on [0, 1] collapsed to one point.
AG_SPLINE* coonsPointCurve(const CoonsPt& P) {
    int st = 0;
    const double pts[6] = {P[0], P[1], P[2], P[0], P[1], P[2]};
    const double knots[2] = {0, 1};
    return ag_spline_from_data(1, 1, knots, 3, pts, 3, 0, &st);
}

} // namespace

AG_SURFACE* ag_srf_coons_compat(AG_SPLINE* p, AG_SPLINE* q, AG_SPLINE* s, AG_SPLINE* r) {
    if (!coonsUsable(p) || !coonsUsable(q) || !coonsUsable(s) || !coonsUsable(r))
        return nullptr;
    if (ag_splines_same_knots(p, q) == 0 || ag_splines_same_knots(s, r) == 0 || p->m != q->m ||
        p->n != q->n || s->m != r->m || s->n != r->n)
        return nullptr;
    const CoonsPt p0 = coonsEnd(p, 0), p1 = coonsEnd(p, 1), q0 = coonsEnd(q, 0),
                  q1 = coonsEnd(q, 1), s0 = coonsEnd(s, 0), s1 = coonsEnd(s, 1),
                  r0 = coonsEnd(r, 0), r1 = coonsEnd(r, 1);
    if (ag_v_eq_tol_l1(p0.data(), s0.data(), AG_TOL_PT, 3) == 0 ||
        ag_v_eq_tol_l1(q0.data(), s1.data(), AG_TOL_PT, 3) == 0 ||
        ag_v_eq_tol_l1(p1.data(), r0.data(), AG_TOL_PT, 3) == 0 ||
        ag_v_eq_tol_l1(q1.data(), r1.data(), AG_TOL_PT, 3) == 0)
        return nullptr;
    if (p->rat == 0 && q->rat == 0 && s->rat == 0 && r->rat == 0)
        return coonsBuild(p, q, s, r);
    // Rational pairs: copies with weight 1 at the corners, each pair made
    // compatible again where that raised one curve's degree.
    std::array<AG_SPLINE*, 4> c = {ag_spline_dup(p), ag_spline_dup(r), ag_spline_dup(q),
                                   ag_spline_dup(s)};
    AG_SURFACE* srf = nullptr;
    if (c[0] != nullptr && c[1] != nullptr && c[2] != nullptr && c[3] != nullptr &&
        coonsCornerWeights(c) && ag_splines_make_compatible_tol(c[0], c[2]) == 0 &&
        ag_splines_make_compatible_tol(c[1], c[3]) == 0 && coonsUsable(c[0]) && coonsUsable(c[1]) &&
        coonsUsable(c[2]) && coonsUsable(c[3]))
        srf = coonsBuild(c[0], c[2], c[3], c[1]);
    for (AG_SPLINE*& x : c)
        if (x != nullptr)
            ag_spline_free(&x);
    return srf;
}

AG_SURFACE* ag_srf_coons(AG_SPLINE* const* cin) {
    if (cin == nullptr)
        return nullptr;
    std::array<AG_SPLINE*, 4> in = {cin[0], cin[1], cin[2], cin[3]};
    int missing = 0;
    for (AG_SPLINE* c : in)
        missing += c == nullptr ? 1 : 0;
    if (missing >= 2)
        return nullptr;
    // The missing one moves to the last role.
    for (int k = 0; k < 3; ++k)
        if (in[static_cast<size_t>(k)] == nullptr)
            std::swap(in[static_cast<size_t>(k)], in[3]);
    for (AG_SPLINE* c : in)
        if (c != nullptr && (c->dim != 3 || c->node0 == nullptr || c->noden == nullptr))
            return nullptr;
    std::array<AG_SPLINE*, 4> c{};
    for (int k = 0; k < 4; ++k)
        c[static_cast<size_t>(k)] =
            in[static_cast<size_t>(k)] != nullptr ? ag_spline_dup(in[static_cast<size_t>(k)]) : nullptr;
    auto freeAll = [&]() {
        for (AG_SPLINE*& x : c)
            if (x != nullptr)
                ag_spline_free(&x);
    };
    const int sides = missing == 0 ? 4 : 3;
    // End points, snapped in pairs: each still unpaired end takes the
    // nearest unpaired end of another curve within the joining distance b
    // as its partner, which takes its coordinates; only the comparisons
    // below use them. Ends farther apart stay apart, so that an open loop
    // is refused rather than filled by a patch that misses its boundary.
    std::array<std::array<CoonsPt, 2>, 4> ends{};
    for (int k = 0; k < sides; ++k)
        for (int e = 0; e < 2; ++e)
            ends[static_cast<size_t>(k)][static_cast<size_t>(e)] = coonsEnd(c[static_cast<size_t>(k)], e);
    std::array<std::array<bool, 2>, 4> paired{};
    const double b = 100 * AG_TOL_PT;
    for (int e = 0; e < 2; ++e)
        for (int k = 0; k < sides; ++k) {
            if (paired[static_cast<size_t>(k)][static_cast<size_t>(e)])
                continue;
            const CoonsPt& X = ends[static_cast<size_t>(k)][static_cast<size_t>(e)];
            double best = b * b;
            int bk = -1, be = -1;
            for (int f = 0; f < 2; ++f)
                for (int j = 0; j < sides; ++j) {
                    if (j == k || paired[static_cast<size_t>(j)][static_cast<size_t>(f)])
                        continue;
                    const double d = ag_v_dist2(X.data(), ends[static_cast<size_t>(j)][static_cast<size_t>(f)].data(), 3);
                    if (d < best) {
                        best = d;
                        bk = j;
                        be = f;
                    }
                }
            if (bk < 0)
                continue;
            ends[static_cast<size_t>(bk)][static_cast<size_t>(be)] = X;
            paired[static_cast<size_t>(k)][static_cast<size_t>(e)] = true;
            paired[static_cast<size_t>(bk)][static_cast<size_t>(be)] = true;
        }
    auto near = [&](const CoonsPt& X, const CoonsPt& Y) {
        return ag_v_eq_tol(X.data(), Y.data(), b, 3) != 0;
    };
    auto reverse = [&](int k) {
        const double t0 = *c[static_cast<size_t>(k)]->node0->t;
        ag_spline_reverse(c[static_cast<size_t>(k)]);
        ag_spline_shift_start(t0, c[static_cast<size_t>(k)]);
        std::swap(ends[static_cast<size_t>(k)][0], ends[static_cast<size_t>(k)][1]);
    };
    auto exchange = [&](int a, int k) {
        std::swap(c[static_cast<size_t>(a)], c[static_cast<size_t>(k)]);
        std::swap(ends[static_cast<size_t>(a)], ends[static_cast<size_t>(k)]);
    };
    // A curve of the candidates to the role, starting at X; false if none.
    auto bring = [&](int role, const CoonsPt& X, std::initializer_list<int> candidates) {
        for (int k : candidates) {
            if (c[static_cast<size_t>(k)] == nullptr)
                continue;
            for (int e = 0; e < 2; ++e)
                if (near(ends[static_cast<size_t>(k)][static_cast<size_t>(e)], X)) {
                    if (k != role)
                        exchange(role, k);
                    if (e == 1)
                        reverse(role);
                    return true;
                }
        }
        return false;
    };
    const CoonsPt start0 = ends[0][0];
    if (!bring(3, start0, {3, 2, 1})) {
        freeAll();
        return nullptr;
    }
    if (!bring(1, ends[0][1], {1, 2})) {
        freeAll();
        return nullptr;
    }
    if (sides == 3) {
        if (c[2] != nullptr)
            ag_spline_free(&c[2]);
        c[2] = coonsPointCurve(ends[3][1]);
        if (c[2] == nullptr) {
            freeAll();
            return nullptr;
        }
        ends[2] = {ends[3][1], ends[3][1]};
    } else if (!near(ends[1][1], ends[2][1]) && near(ends[1][1], ends[2][0])) {
        reverse(2);
    }
    // The loop must close: c2 from c3's end to c1's end.
    if (!near(ends[2][0], ends[3][1]) || !near(ends[2][1], ends[1][1])) {
        freeAll();
        return nullptr;
    }
    for (AG_SPLINE* x : c)
        ag_spline_shift_start(0.0, x);
    if (!coonsCornerWeights(c)) {
        freeAll();
        return nullptr;
    }
    if (ag_splines_make_compatible_tol(c[0], c[2]) != 0 ||
        ag_splines_make_compatible_tol(c[1], c[3]) != 0) {
        freeAll();
        return nullptr;
    }
    AG_SURFACE* srf = nullptr;
    if (coonsUsable(c[0]) && coonsUsable(c[1]) && coonsUsable(c[2]) && coonsUsable(c[3]))
        srf = coonsBuild(c[0], c[2], c[3], c[1]);
    freeAll();
    return srf;
}

AG_SURFACE* ag_srf_coons_normals(const double* const* P, const double* const* N, int* status) {
    if (status != nullptr)
        *status = 0;
    if (P == nullptr || N == nullptr)
        return nullptr;
    const int ends[4][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}};
    std::array<AG_SPLINE*, 4> c{};
    for (int k = 0; k < 4; ++k) {
        int st = 0;
        c[static_cast<size_t>(k)] = ag_cubic_normals_chord(P[ends[k][0]], P[ends[k][1]],
                                                           N[ends[k][0]], N[ends[k][1]], &st);
        if (c[static_cast<size_t>(k)] == nullptr) {
            for (AG_SPLINE*& x : c)
                if (x != nullptr)
                    ag_spline_free(&x);
            if (status != nullptr)
                *status = st != 0 ? st : 1;
            return nullptr;
        }
    }
    AG_SURFACE* srf = ag_srf_coons(c.data());
    for (AG_SPLINE*& x : c)
        ag_spline_free(&x);
    if (srf == nullptr && status != nullptr)
        *status = 1;
    return srf;
}

namespace {

bool coonsHermiteUsable(const AG_SPLINE* bs) {
    return coonsUsable(bs) && bs->rat == 0 && bs->m == 3 && bs->form == 0;
}

bool coonsHermiteCompatible(const AG_SPLINE* a, const AG_SPLINE* b) {
    return a->m == b->m && a->n == b->n && ag_splines_same_knots(a, b) != 0;
}

// g(t) = d(t) - c(t), the cross derivative along a boundary, and g'(t).
bool coonsHermiteCross(AG_SPLINE* c, AG_SPLINE* d, double t, double* g, double* dg) {
    double C[3], Cd[3], D[3], Dd[3];
    if (ag_eval_deriv(t, c, C, Cd) < 0 || ag_eval_deriv(t, d, D, Dd) < 0)
        return false;
    ag_v_sub(D, C, g, 3);
    ag_v_sub(Dd, Cd, dg, 3);
    return true;
}

// Adds sign times the net of b to the net of a, node by node; false when
// the grids differ.
bool coonsHermiteAddNet(AG_SURFACE* a, AG_SURFACE* b, double sign) {
    if (a->nu != b->nu || a->nv != b->nv || a->mu != b->mu || a->mv != b->mv)
        return false;
    AG_SNODE* ra = a->node0;
    AG_SNODE* rb = b->node0;
    while (ra != nullptr && ra->uprev != nullptr)
        ra = ra->uprev;
    while (ra != nullptr && ra->vprev != nullptr)
        ra = ra->vprev;
    while (rb != nullptr && rb->uprev != nullptr)
        rb = rb->uprev;
    while (rb != nullptr && rb->vprev != nullptr)
        rb = rb->vprev;
    for (; ra != nullptr && rb != nullptr; ra = ra->vnext, rb = rb->vnext) {
        AG_SNODE* na = ra;
        AG_SNODE* nb = rb;
        for (; na != nullptr && nb != nullptr; na = na->unext, nb = nb->unext)
            if (na->Pw != nullptr && nb->Pw != nullptr)
                for (int g = 0; g < 3; ++g)
                    na->Pw[g] += sign * nb->Pw[g];
        if ((na == nullptr) != (nb == nullptr))
            return false;
    }
    return ra == nullptr && rb == nullptr;
}

} // namespace

AG_SURFACE* ag_srf_coons_hermite(AG_SPLINE* const* c, AG_SPLINE* const* d, double* mismatch) {
    if (mismatch != nullptr)
        *mismatch = 0;
    if (c == nullptr || d == nullptr)
        return nullptr;
    for (int k = 0; k < 4; ++k)
        if (!coonsHermiteUsable(c[k]) || !coonsHermiteUsable(d[k]))
            return nullptr;
    if (!coonsHermiteCompatible(c[0], d[0]) || !coonsHermiteCompatible(c[0], c[2]) ||
        !coonsHermiteCompatible(c[0], d[2]) || !coonsHermiteCompatible(c[1], d[1]) ||
        !coonsHermiteCompatible(c[1], c[3]) || !coonsHermiteCompatible(c[1], d[3]))
        return nullptr;
    const double u0 = *c[0]->node0->t, u1 = *c[0]->noden->t;
    const double v0 = *c[1]->node0->t, v1 = *c[1]->noden->t;
    // Corners: (u0, v0), (u1, v0), (u0, v1), (u1, v1).
    const CoonsPt P00 = coonsEnd(c[0], 0), P10 = coonsEnd(c[0], 1), P01 = coonsEnd(c[2], 0),
                  P11 = coonsEnd(c[2], 1);
    if (ag_v_eq_tol_l1(P00.data(), coonsEnd(c[3], 0).data(), AG_TOL_PT, 3) == 0 ||
        ag_v_eq_tol_l1(P01.data(), coonsEnd(c[3], 1).data(), AG_TOL_PT, 3) == 0 ||
        ag_v_eq_tol_l1(P10.data(), coonsEnd(c[1], 0).data(), AG_TOL_PT, 3) == 0 ||
        ag_v_eq_tol_l1(P11.data(), coonsEnd(c[1], 1).data(), AG_TOL_PT, 3) == 0)
        return nullptr;

    // Corner derivatives and twists. Su from the data of the v boundaries
    // (c3 at u0, c1 at u1), Sv from those of the u boundaries (c0 at v0,
    // c2 at v1); each twist estimate is the derivative of a cross
    // derivative along its boundary.
    struct Corner {
        const double* P;
        AG_SPLINE* cu; // boundary along u through the corner, and its data
        AG_SPLINE* du;
        double tu;
        AG_SPLINE* cv; // boundary along v through the corner, and its data
        AG_SPLINE* dv;
        double tv;
        double Su[3], Sv[3], W[3];
    };
    Corner corners[4] = {
        {P00.data(), c[0], d[0], u0, c[3], d[3], v0, {}, {}, {}},
        {P10.data(), c[0], d[0], u1, c[1], d[1], v0, {}, {}, {}},
        {P01.data(), c[2], d[2], u0, c[3], d[3], v1, {}, {}, {}},
        {P11.data(), c[2], d[2], u1, c[1], d[1], v1, {}, {}, {}},
    };
    double sum = 0;
    for (Corner& k : corners) {
        double w1[3], w2[3];
        if (!coonsHermiteCross(k.cu, k.du, k.tu, k.Sv, w1) ||
            !coonsHermiteCross(k.cv, k.dv, k.tv, k.Su, w2))
            return nullptr;
        ag_v_midpoint(w1, w2, k.W, 3);
        sum += ag_v_dist(w1, w2, 3);
    }
    if (!std::isfinite(sum))
        return nullptr;

    // T: the bicubic Bezier patch of the corner data on [u0, u1] x [v0, v1].
    AG_SPLINE* bu = ag_spline_new_bezier(3, 0, 0, 3);
    AG_SPLINE* bv = ag_spline_new_bezier(3, 0, 0, 3);
    AG_SURFACE* T = nullptr;
    if (bu != nullptr && bv != nullptr) {
        ag_spline_reparam(bu, u0, u1);
        ag_spline_reparam(bv, v0, v1);
        T = ag_srf_new_from_splines(3, bu, bv);
    }
    ag_spline_free(&bu);
    ag_spline_free(&bv);
    if (T == nullptr)
        return nullptr;
    const double hu = (u1 - u0) / 3, hv = (v1 - v0) / 3;
    double net[4][4][3];
    // Corner k at (i, j) with the steps su, sv pointing into the patch.
    const int at[4][2] = {{0, 0}, {3, 0}, {0, 3}, {3, 3}};
    for (int k = 0; k < 4; ++k) {
        const int i = at[k][0], j = at[k][1];
        const double su = i == 0 ? 1.0 : -1.0, sv = j == 0 ? 1.0 : -1.0;
        const int i1 = i == 0 ? 1 : 2, j1 = j == 0 ? 1 : 2;
        const Corner& q = corners[k];
        for (int g = 0; g < 3; ++g) {
            net[i][j][g] = q.P[g];
            net[i1][j][g] = q.P[g] + su * hu * q.Su[g];
            net[i][j1][g] = q.P[g] + sv * hv * q.Sv[g];
            net[i1][j1][g] =
                q.P[g] + su * hu * q.Su[g] + sv * hv * q.Sv[g] + su * sv * hu * hv * q.W[g];
        }
    }
    {
        AG_SNODE* row = T->node0;
        for (int j = 0; j < 4 && row != nullptr; ++j, row = row->vnext) {
            AG_SNODE* nd = row;
            for (int i = 0; i < 4 && nd != nullptr; ++i, nd = nd->unext)
                ag_v_copy(net[i][j], nd->Pw, 3);
        }
    }

    AG_SURFACE* H1 = ag_srf_hermite4(c[0], d[0], c[2], d[2], v0, v1, 1);
    AG_SURFACE* H2 = ag_srf_hermite4(c[3], d[3], c[1], d[1], u0, u1, 0);
    bool ok = H1 != nullptr && H2 != nullptr;
    if (ok) {
        // All three on c0's knots in u and c1's in v, then S = H1 + H2 - T.
        ag_srf_insert_curve_knots(H1, c[1], 1);
        ag_srf_insert_curve_knots(T, c[1], 1);
        ag_srf_insert_curve_knots(H2, c[0], 0);
        ag_srf_insert_curve_knots(T, c[0], 0);
        ok = coonsHermiteAddNet(H1, H2, 1.0) && coonsHermiteAddNet(H1, T, -1.0);
    }
    ag_srf_free(&H2);
    ag_srf_free(&T);
    if (!ok) {
        ag_srf_free(&H1);
        return nullptr;
    }
    H1->stype = 0;
    ag_srf_set_poles(H1);
    ag_srf_set_forms(H1);
    ag_box_reset(H1);
    if (mismatch != nullptr)
        *mismatch = sum;
    return H1;
}
