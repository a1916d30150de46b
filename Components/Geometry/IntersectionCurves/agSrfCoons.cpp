#include "Components/Geometry/IntersectionCurves/agSrfCoons.h"

#include "Components/Geometry/IntersectionCurves/agEndData.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSrfFromCurves.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"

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

bool coonsUsable(const AG_SPLINE* bs) {
    return bs != nullptr && bs->dim == 3 && bs->rat == 0 && bs->node0 != nullptr &&
           bs->noden != nullptr && bs->m >= 1 && *bs->noden->t > *bs->node0->t;
}

// The Coons sum on p's knots in u and r's in v; the pairs are compatible.
AG_SURFACE* coonsBuild(AG_SPLINE* p, AG_SPLINE* q, AG_SPLINE* s, AG_SPLINE* r) {
    AG_SURFACE* srf = ag_srf_new_from_splines(3, p, r);
    if (srf == nullptr)
        return nullptr;
    srf->stype = 0;
    const std::vector<double> beta = coonsGreville(p), alpha = coonsGreville(r);
    const std::vector<double*> P = coonsCps(p), Q = coonsCps(q), S = coonsCps(s), R = coonsCps(r);
    const double* P00 = P.front();
    const double* P10 = P.back();
    const double* P01 = Q.front();
    const double* P11 = Q.back();
    AG_SNODE* row = srf->node0;
    for (size_t j = 0; j < alpha.size() && row != nullptr; ++j, row = row->vnext) {
        AG_SNODE* nd = row;
        const double a = alpha[j];
        for (size_t i = 0; i < beta.size() && nd != nullptr; ++i, nd = nd->unext) {
            const double b = beta[i];
            for (int c = 0; c < 3; ++c) {
                const double ruledV = (1 - a) * P[i][c] + a * Q[i][c];
                const double ruledU = (1 - b) * S[j][c] + b * R[j][c];
                const double corners = (1 - b) * (1 - a) * P00[c] + b * (1 - a) * P10[c] +
                                       (1 - b) * a * P01[c] + b * a * P11[c];
                nd->Pw[c] = ruledV + ruledU - corners;
            }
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
    return coonsBuild(p, q, s, r);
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
