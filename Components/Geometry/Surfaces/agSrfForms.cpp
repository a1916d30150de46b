/*
 * Converts surfaces between coefficient forms by rewriting the control points reached through the
 * node grid. Patch extraction copies the knots and points around the current patch into local
 * arrays, takes blossoms to get Bezier points in u and then in v, and writes them to a
 * one-interval surface; the power form follows from those points by differences and binomial
 * factors. Blending needs homogeneous values, so plain rational points are multiplied by their
 * weights first and divided again where a plain result is wanted. The in-place conversions
 * overwrite the surface they are given and then reset its box.
 */
#include "Components/Geometry/Surfaces/agSrfForms.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfCustomEval.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"

#include <vector>

using namespace agalg;

namespace {

// Blossom of a local piece: points d[0..m] (G doubles each, stride G) over
// the 2m knots t around the span, at the m arguments x; the result into
// out. The de Boor scheme with one argument per level.
void formsBlossom(const double* t, int m, const double* d, int G, const double* x, double* out,
                  std::vector<double>& work) {
    // The levels overwrite their points, so they run on a copy; formsToBezier needs the same d
    // again for its next blossom.
    work.assign(d, d + static_cast<size_t>((m + 1) * G));
    for (int r = 0; r < m; ++r)
        for (int i = 0; i < m - r; ++i) {
            // Since r + i <= m - 1 and m + i >= m, this knot interval contains the span t[m -
            // 1]..t[m]. With ascending knots den is therefore zero only for an empty span, and a =
            // 1 then takes the upper point without dividing.
            const double den = t[m + i] - t[r + i];
            const double a = den != 0.0 ? (x[r] - t[r + i]) / den : 1.0;
            // Ascending i makes the update work in place: q still holds the value of the previous
            // level when p is replaced. For m = 2, knots 0, 1, 2, 3 and both arguments 1, the
            // result is half of d[0] plus half of d[1].
            double* p = &work[static_cast<size_t>(i * G)];
            const double* q = &work[static_cast<size_t>((i + 1) * G)];
            for (int g = 0; g < G; ++g)
                p[g] = a * q[g] + (1.0 - a) * p[g];
        }
    for (int g = 0; g < G; ++g)
        out[g] = work[static_cast<size_t>(g)];
}

// The Bezier points of a local piece in place: point i becomes the blossom
// at a (m - i times) and b (i times).
void formsToBezier(const double* t, int m, double* d, int G, std::vector<double>& work) {
    // The span is the middle interval of the 2m local knots. For m = 2 the argument lists are (a,
    // a), (a, b) and (b, b), so the first and last results lie on the piece itself.
    const double a = t[m - 1], b = t[m];
    // The results are collected apart from d because each blossom reads the old points; d is
    // replaced only after the last one.
    std::vector<double> out(static_cast<size_t>((m + 1) * G)), args(static_cast<size_t>(m));
    for (int i = 0; i <= m; ++i) {
        for (int k = 0; k < m; ++k)
            args[static_cast<size_t>(k)] = k < m - i ? a : b;
        formsBlossom(t, m, d, G, args.data(), &out[static_cast<size_t>(i * G)], work);
    }
    std::copy(out.begin(), out.end(), d);
}

// Nodes that carry knots but no control point are passed over. The callback finds the weight at
// P[dim], so callers use it on rational surfaces only.
void formsEachPoint(AG_SURFACE* S, void (*f)(double*, int)) {
    for (AG_SNODE* r = S->node0; r != nullptr; r = r->vnext)
        for (AG_SNODE* nd = r; nd != nullptr; nd = nd->unext)
            if (nd->Pw != nullptr)
                f(nd->Pw, S->dim);
}

} // namespace

void ag_srf_to_nonhomogeneous(AG_SURFACE* srf) {
    if (!srfUsable(srf) || (srf->ratu != -1 && srf->ratv != -1))
        return;
    srf->ratu = -srf->ratu;
    srf->ratv = -srf->ratv;
    // The weight stays where it is: (2, 4, 6) with weight 2 becomes (1, 2, 3) with weight 2. A
    // zero weight has no quotient, so those coordinates are kept as stored.
    formsEachPoint(srf, [](double* P, int dim) {
        const double w = P[dim];
        if (w != 0.0 && w != 1.0)
            for (int g = 0; g < dim; ++g)
                P[g] /= w;
    });
    if (srf->box != nullptr)
        (void)ag_box_reset(srf);
}

int ag_srf_to_homogeneous(AG_SURFACE* srf) {
    if (!srfUsable(srf))
        return 0;
    // A surface with no direction marked plain keeps its points and goes straight to the box
    // reset, whose result is returned either way.
    if (srf->ratu == 1 || srf->ratv == 1) {
        srf->ratu = -srf->ratu;
        srf->ratv = -srf->ratv;
        formsEachPoint(srf, [](double* P, int dim) {
            const double w = P[dim];
            if (w != 1.0)
                for (int g = 0; g < dim; ++g)
                    P[g] *= w;
        });
    }
    return ag_box_reset(srf);
}

AG_SURFACE* ag_srf_patch_bezier(AG_SURFACE* S, AG_SURFACE* B, int* err) {
    int local = 0;
    // With a null err the code goes to a local, so later steps can set e without a test. A null S
    // returns before e is written and leaves the caller's value alone.
    int& e = err != nullptr ? *err : local;
    if (S == nullptr)
        return nullptr;
    if (!srfUsable(S)) {
        e = 1;
        return nullptr;
    }
    e = 0;
    AG_SNODE* C = S->node != nullptr ? S->node : S->node0;
    // Knots are compared by address, not by value: nodes of one multiple knot are recognised by
    // their shared storage. A node without a successor in either direction starts no patch.
    if (C->unext == nullptr || C->vnext == nullptr || C->u == C->unext->u || C->v == C->vnext->v)
        return nullptr;
    const int mu = S->mu, mv = S->mv, dim = S->dim;
    const bool rational = srfRational(S);
    const int G = dim + (rational ? 1 : 0);
    if (B != nullptr && (!srfUsable(B) || B->mu != mu || B->mv != mv || B->nu != 1 || B->nv != 1 ||
                         B->dim != dim || srfRational(B) != rational)) {
        e = 1;
        return nullptr;
    }
    // Local knots and points, homogeneous.
    std::vector<double> tu(static_cast<size_t>(2 * mu)), tv(static_cast<size_t>(2 * mv));
    // Starting mu - 1 nodes back puts the patch's lower knot at tu[mu - 1] and its upper knot at
    // tu[mu], as formsToBezier expects. For mu = 3 the six knots are two before C, C itself and
    // three after it.
    AG_SNODE* k = stepU(C, -(mu - 1));
    for (int i = 0; i < 2 * mu; ++i, k = k != nullptr ? k->unext : nullptr) {
        if (k == nullptr)
            return e = 1, nullptr;
        tu[static_cast<size_t>(i)] = *k->u;
    }
    k = stepV(C, -(mv - 1));
    for (int j = 0; j < 2 * mv; ++j, k = k != nullptr ? k->vnext : nullptr) {
        if (k == nullptr)
            return e = 1, nullptr;
        tv[static_cast<size_t>(j)] = *k->v;
    }
    const bool plain = rational && !srfHomogeneous(S);
    // pts[(j * (mu + 1) + i) * G]
    std::vector<double> pts(static_cast<size_t>((mu + 1) * (mv + 1) * G));
    // The control points of the patch sit on C and the nodes after it, without the backward shift
    // the knots needed.
    AG_SNODE* col = C;
    for (int i = 0; i <= mu; ++i, col = col->unext) {
        AG_SNODE* nd = col;
        for (int j = 0; j <= mv; ++j, nd = nd != nullptr ? nd->vnext : nullptr) {
            if (col == nullptr || nd == nullptr || nd->Pw == nullptr)
                return e = 1, nullptr;
            double* p = &pts[static_cast<size_t>((j * (mu + 1) + i) * G)];
            for (int g = 0; g < G; ++g)
                p[g] = nd->Pw[g];
            // Only the local copy is multiplied by the weight; S keeps its plain points.
            if (plain)
                for (int g = 0; g < dim; ++g)
                    p[g] *= nd->Pw[dim];
        }
    }
    std::vector<double> work, line;
    // Rows to Bezier in u, then columns in v.
    for (int j = 0; j <= mv; ++j)
        formsToBezier(tu.data(), mu, &pts[static_cast<size_t>(j * (mu + 1) * G)], G, work);
    // Neighbours in v lie (mu + 1) * G doubles apart in pts, while formsToBezier wants them G
    // apart, so each column goes through a contiguous buffer.
    line.resize(static_cast<size_t>((mv + 1) * G));
    for (int i = 0; i <= mu; ++i) {
        for (int j = 0; j <= mv; ++j)
            for (int g = 0; g < G; ++g)
                line[static_cast<size_t>(j * G + g)] =
                    pts[static_cast<size_t>((j * (mu + 1) + i) * G + g)];
        formsToBezier(tv.data(), mv, line.data(), G, work);
        for (int j = 0; j <= mv; ++j)
            for (int g = 0; g < G; ++g)
                pts[static_cast<size_t>((j * (mu + 1) + i) * G + g)] =
                    line[static_cast<size_t>(j * G + g)];
    }
    const int rat = rational ? -1 : 0;
    const bool made = B == nullptr;
    if (B == nullptr) {
        // A closed form is passed on only in a direction with a single interval; otherwise the
        // patch covers just a part of the closed direction.
        B = ag_srf_new_bezier_grid(dim, S->stype, mu, mv, rat, rat, S->nu == 1 ? S->formu : 0,
                                   S->nv == 1 ? S->formv : 0);
        if (B == nullptr)
            return e = 1, nullptr;
    } else {
        B->ratu = B->ratv = rat;
    }
    // Pole flags of the patch.
    auto poleOf = [](int flag, bool first, bool last, bool single) {
        if (flag == 1)
            return first ? 1 : 0;
        if (flag == 2)
            return last ? 2 : 0;
        // With poles at both ends and three intervals, the patches get 1, 0 and 2 in turn; a
        // single interval keeps 3.
        if (flag == 3)
            return single ? 3 : (first ? 1 : (last ? 2 : 0));
        return 0;
    };
    // The patch touches an end of the domain when it shares that end's knot storage, again
    // compared by address.
    const bool firstU = C->u == S->node0->u, lastU = C->unext->u == S->noden->u;
    const bool firstV = C->v == S->node0->v, lastV = C->vnext->v == S->noden->v;
    B->poleu = poleOf(S->poleu, firstU, lastU, firstU && lastU);
    B->polev = poleOf(S->polev, firstV, lastV, firstV && lastV);
    *B->node0->u = tu[static_cast<size_t>(mu - 1)];
    *B->noden->u = tu[static_cast<size_t>(mu)];
    *B->node0->v = tv[static_cast<size_t>(mv - 1)];
    *B->noden->v = tv[static_cast<size_t>(mv)];
    // The walk needs no null tests, because B was either built with these degrees and one interval
    // or checked to have them.
    AG_SNODE* bc = B->node0;
    for (int i = 0; i <= mu; ++i, bc = bc->unext) {
        AG_SNODE* nd = bc;
        for (int j = 0; j <= mv; ++j, nd = nd->vnext)
            for (int g = 0; g < G; ++g)
                nd->Pw[g] = pts[static_cast<size_t>((j * (mu + 1) + i) * G + g)];
    }
    B->node = B->node0;
    // A custom surface's patch evaluates through the same evaluator: the
    // patch keeps the surface's own parameters.
    if (ag_srf_has_custom_eval(S) != 0 && ag_srf_custom_eval_copy(S, B, 1) != 0) {
        // Only a surface created here is freed. A caller's B stays with the caller, its knots and
        // points already replaced.
        if (made)
            ag_srf_free(&B);
        return e = 2, nullptr;
    }
    // B was filled with homogeneous points; for a plain S they are divided by their weights so
    // that the patch has the stored form of its source.
    if (plain)
        ag_srf_to_nonhomogeneous(B);
    else if (!rational && B->box != nullptr)
        (void)ag_box_reset(B);
    return B;
}

AG_SURFACE* ag_srf_bezier_to_power(AG_SURFACE* P) {
    if (!srfUsable(P))
        return nullptr;
    const int n = P->mu, m = P->mv, dim = P->dim;
    const bool rational = srfRational(P);
    const int G = dim + (rational ? 1 : 0);
    std::vector<std::vector<double*>> c(static_cast<size_t>(n + 1),
                                        std::vector<double*>(static_cast<size_t>(m + 1)));
    // The point addresses are gathered before any value changes, so a missing node or point leaves
    // P as it was.
    AG_SNODE* col = P->node0;
    for (int i = 0; i <= n; ++i, col = col != nullptr ? col->unext : nullptr) {
        AG_SNODE* nd = col;
        for (int j = 0; j <= m; ++j, nd = nd != nullptr ? nd->vnext : nullptr) {
            if (nd == nullptr || nd->Pw == nullptr)
                return nullptr;
            c[static_cast<size_t>(i)][static_cast<size_t>(j)] = nd->Pw;
        }
    }
    auto at = [&](int i, int j) { return c[static_cast<size_t>(i)][static_cast<size_t>(j)]; };
    if (rational && P->ratu != -1 && P->ratv != -1)
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= m; ++j)
                for (int g = 0; g < dim; ++g)
                    at(i, j)[g] *= at(i, j)[dim];
    // After pass r, entries from r upward hold r-th differences. Descending i is needed so that
    // entry i - 1 still has its value from the previous pass. Degree 2 values 1, 2, 4 become 1, 1,
    // 2 and then 1, 1, 1.
    for (int r = 1; r <= n; ++r)
        for (int i = n; i >= r; --i)
            for (int j = 0; j <= m; ++j)
                for (int g = 0; g < G; ++g)
                    at(i, j)[g] -= at(i - 1, j)[g];
    for (int r = 1; r <= m; ++r)
        for (int j = m; j >= r; --j)
            for (int i = 0; i <= n; ++i)
                for (int g = 0; g < G; ++g)
                    at(i, j)[g] -= at(i, j - 1)[g];
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= m; ++j) {
            // The binomials turn differences into coefficients: 1, 1, 1 times 1, 2, 1 gives 1 + 2t
            // + t^2, where t runs from 0 to 1 across the patch whatever its knots are.
            const double s = ag_binomial(n, i) * ag_binomial(m, j);
            for (int g = 0; g < G; ++g)
                at(i, j)[g] *= s;
        }
    // The coefficients are those of the homogeneous polynomial.
    if (rational)
        P->ratu = P->ratv = -1;
    P->stype = P->stype == AG_CTYPE_BEZIER01 ? AG_CTYPE_POWER01 : AG_CTYPE_POWER;
    (void)ag_box_reset(P);
    return P;
}

void ag_srf_power_to_bezier(AG_SURFACE* P) {
    if (!srfUsable(P))
        return;
    const int n = P->mu, m = P->mv;
    const int G = srfWidth(P);
    std::vector<std::vector<double*>> c(static_cast<size_t>(n + 1),
                                        std::vector<double*>(static_cast<size_t>(m + 1)));
    AG_SNODE* col = P->node0;
    for (int i = 0; i <= n; ++i, col = col != nullptr ? col->unext : nullptr) {
        AG_SNODE* nd = col;
        for (int j = 0; j <= m; ++j, nd = nd != nullptr ? nd->vnext : nullptr) {
            if (nd == nullptr || nd->Pw == nullptr)
                return;
            c[static_cast<size_t>(i)][static_cast<size_t>(j)] = nd->Pw;
        }
    }
    auto at = [&](int i, int j) { return c[static_cast<size_t>(i)][static_cast<size_t>(j)]; };
    // b_i = sum_{j <= i} C(i, j) / C(n, j) a_j, from the top down.
    for (int i = 0; i <= n; ++i)
        for (int j = m; j >= 0; --j)
            for (int g = 0; g < G; ++g) {
                // Entry j needs entries 0..j still unconverted, hence the descending loop.
                // Coefficients 1, 2, 1 give 1 + 2 + 1 = 4 for j = 2, then 1 + 2 / 2 = 2, then 1.
                double s = 0.0;
                for (int k = 0; k <= j; ++k)
                    s += ag_binomial(j, k) / ag_binomial(m, k) * at(i, k)[g];
                at(i, j)[g] = s;
            }
    for (int j = 0; j <= m; ++j)
        for (int i = n; i >= 0; --i)
            for (int g = 0; g < G; ++g) {
                double s = 0.0;
                for (int k = 0; k <= i; ++k)
                    s += ag_binomial(i, k) / ag_binomial(n, k) * at(k, j)[g];
                at(i, j)[g] = s;
            }
    // The rational flags are not touched, so a rational surface that came through
    // ag_srf_bezier_to_power stays homogeneous.
    P->stype = AG_CTYPE_BEZIER;
    (void)ag_box_reset(P);
}

AG_SURFACE* ag_srf_patch_power(AG_SURFACE* srf, AG_SURFACE* B, int* err) {
    if (srf == nullptr)
        return nullptr;
    // A rational result is homogeneous even when srf is plain, because the second step multiplies
    // the weights back in.
    AG_SURFACE* P = ag_srf_patch_bezier(srf, B, err);
    return P != nullptr ? ag_srf_bezier_to_power(P) : nullptr;
}
