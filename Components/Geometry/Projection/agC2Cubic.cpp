/*
 * Builds and solves the linear systems that make a cubic B-spline pass through given points with a
 * continuous second derivative. The knots give one row of three weights for each interior point,
 * the right-hand sides are written straight into the control points, and the solvers overwrite
 * them there with the solution. For an open curve the end control points must be set first,
 * because ag_c2_solve_open moves their known terms to the right-hand side. It recomputes the
 * second and the second-last control point afterwards, and only for natural ends.
 */
#include "Components/Geometry/Projection/agC2Cubic.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"

#include <cmath>
#include <vector>

namespace {

// Stores code only when x is below ag_eps in size, infinite or NaN. A usable divisor leaves err
// alone, so err keeps the code of the latest replacement and the caller must clear it beforehand.
double c2Guard(double x, int code, int* err) {
    if (std::fabs(x) < ag_eps || !std::isfinite(x)) {
        if (err != nullptr)
            *err = code;
        return 1.0;
    }
    return x;
}

bool c2Knot(AG_CNODE* nd, double& out) {
    if (nd == nullptr || nd->t == nullptr)
        return false;
    out = *nd->t;
    return true;
}

// The nodes from first on, n of them with points, or an empty vector.
std::vector<AG_CNODE*> c2Nodes(AG_CNODE* first, int n) {
    std::vector<AG_CNODE*> out;
    for (AG_CNODE* nd = first; nd != nullptr && static_cast<int>(out.size()) < n; nd = nd->next) {
        if (nd->Pw == nullptr)
            return {};
        out.push_back(nd);
    }
    // A chain that ends early is refused whole, so callers may index 0 to n - 1 without further
    // checks.
    if (static_cast<int>(out.size()) != n)
        out.clear();
    return out;
}

} // namespace

// Slides a window of five consecutive knots o, m, l, h, w along the chain; row i holds the weights
// of three neighbouring control points at knot l. It reads n + 4 knots, starting one before node,
// and a missing knot ends it with err 1 and the remaining rows unfilled. With knots 0, 1, 2, 3, 4
// both V and A are 6, which gives alpha 1/6, beta 2/6 + 2/6 = 4/6 and gamma 1/6.
void ag_c2_coeffs(int n, AG_CNODE* node, double* alpha, double* beta, double* gamma, int startType,
                  int endType, int* err) {
    if (n <= 0 || node == nullptr || alpha == nullptr || beta == nullptr || gamma == nullptr)
        return;
    double o, m, l, h;
    if (!c2Knot(node->prev, o) || !c2Knot(node, m) || !c2Knot(node->next, l) ||
        !c2Knot(node->next != nullptr ? node->next->next : nullptr, h)) {
        if (err != nullptr)
            *err = 1;
        return;
    }
    AG_CNODE* wnode = node->next->next->next;
    for (int i = 0; i < n; ++i) {
        double w;
        if (!c2Knot(wnode, w)) {
            if (err != nullptr)
                *err = 1;
            return;
        }
        const double V = c2Guard((h - m) * (h - o), 1, err);
        const double A = c2Guard((h - m) * (w - m), 2, err);
        alpha[i] = (h - l) * (h - l) / V;
        beta[i] = (l - m) * (w - l) / A + (h - l) * (l - o) / V;
        gamma[i] = (l - m) * (l - m) / A;
        // Zero second derivative makes the second control point a blend of its neighbours, so its
        // weight is split between beta[0] and the end point. With m, l, h = 1, 2, 3 the divisor is
        // 3: a third of alpha[0] goes to beta[0] and two thirds stay. beta must be updated first,
        // as it needs the old alpha[0].
        if (i == 0 && startType == AG_C2_NATURAL) {
            const double C = c2Guard((h - m) + (l - m), 3, err);
            beta[0] += (l - m) * alpha[0] / C;
            alpha[0] = (h - m) * alpha[0] / C;
        }
        // Mirror image of the start, for gamma and the last row. With n == 1 both branches change
        // the same beta[0].
        if (i == n - 1 && endType == AG_C2_NATURAL) {
            const double C = c2Guard((h - m) + (h - l), 4, err);
            beta[n - 1] += (h - l) * gamma[n - 1] / C;
            gamma[n - 1] = (h - m) * gamma[n - 1] / C;
        }
        o = m;
        m = l;
        l = h;
        h = w;
        wnode = wnode->next;
    }
}

void ag_c2_coeffs_clamped(int n, AG_CNODE* node, double* alpha, double* beta, double* gamma,
                          int* err) {
    // End type 1 differs from AG_C2_NATURAL, so both end rows keep their plain weights.
    ag_c2_coeffs(n, node, alpha, beta, gamma, 1, 1, err);
}

// Eliminates downwards, then substitutes upwards, without exchanging rows. alpha[0] and gamma[n -
// 1] are not read, so their terms must already be in the right-hand sides. For beta 2, 2,
// couplings 1 and right-hand sides 3, 3, d is -0.5, the second row becomes 1.5 x = 1.5, and both
// solutions are 1.
void ag_tridiag_solve(int n, const double* alpha, double* beta, const double* gamma,
                      AG_CNODE* first, int dim, int* err) {
    if (n < 1 || alpha == nullptr || beta == nullptr || gamma == nullptr || dim < 1)
        return;
    std::vector<AG_CNODE*> X = c2Nodes(first, n);
    if (X.empty()) {
        if (err != nullptr)
            *err = 1;
        return;
    }
    for (int i = 0; i + 1 < n; ++i) {
        const double pivot = c2Guard(beta[i], 1, err);
        const double d = -alpha[i + 1] / pivot;
        beta[i + 1] += d * gamma[i];
        for (int g = 0; g < dim; ++g)
            X[static_cast<size_t>(i + 1)]->Pw[g] += d * X[static_cast<size_t>(i)]->Pw[g];
    }
    const double last = c2Guard(beta[n - 1], 2, err);
    for (int g = 0; g < dim; ++g)
        X[static_cast<size_t>(n - 1)]->Pw[g] /= last;
    for (int i = n - 2; i >= 0; --i) {
        const double b = c2Guard(beta[i], 1, err);
        for (int g = 0; g < dim; ++g)
            X[static_cast<size_t>(i)]->Pw[g] = (X[static_cast<size_t>(i)]->Pw[g] -
                                                gamma[i] * X[static_cast<size_t>(i + 1)]->Pw[g]) /
                                               b;
    }
}

// Here alpha[0] ties the first row to the last unknown and gamma[n - 1] ties the last row to the
// first. Elimination spreads these corners along the last column and last row, so all three
// coefficient arrays are modified. Below n = 3 the corner entries would coincide with the ordinary
// ones.
void ag_tridiag_solve_cyclic(int n, double* alpha, double* beta, double* gamma, AG_CNODE* first,
                             int dim, int* err) {
    if (n < 3 || alpha == nullptr || beta == nullptr || gamma == nullptr || dim < 1)
        return;
    std::vector<AG_CNODE*> X = c2Nodes(first, n);
    if (X.empty()) {
        if (err != nullptr)
            *err = 1;
        return;
    }
    auto P = [&](int i) { return X[static_cast<size_t>(i)]->Pw.get(); };
    // e is the last row's entry in the column being eliminated, and B is that row's right-hand
    // side.
    double e = gamma[n - 1];
    std::vector<double> B(P(n - 1), P(n - 1) + dim);
    for (int j = 0; j <= n - 3; ++j) {
        const double pivot = c2Guard(beta[j], 1, err);
        const double l = -1.0 / pivot;
        beta[n - 1] += e * l * alpha[j];
        for (int g = 0; g < dim; ++g)
            B[static_cast<size_t>(g)] += e * l * P(j)[g];
        // k needs the old alpha[j + 1]; after that the slot is reused for the entry that row j + 1
        // gains in the last column.
        const double k = l * alpha[j + 1];
        beta[j + 1] += k * gamma[j];
        alpha[j + 1] = k * alpha[j];
        for (int g = 0; g < dim; ++g)
            P(j + 1)[g] += k * P(j)[g];
        e = e * l * gamma[j];
    }
    // In row n - 2 the last column is also the super-diagonal, so the carried entry joins gamma.
    // The last row's e likewise joins alpha[n - 1] below.
    gamma[n - 2] += alpha[n - 2];
    const double pivot = c2Guard(beta[n - 2], 2, err);
    const double q = (e + alpha[n - 1]) / pivot;
    beta[n - 1] -= gamma[n - 2] * q;
    for (int g = 0; g < dim; ++g)
        B[static_cast<size_t>(g)] -= q * P(n - 2)[g];
    const double bl = c2Guard(beta[n - 1], 3, err);
    for (int g = 0; g < dim; ++g)
        P(n - 1)[g] = B[static_cast<size_t>(g)] / bl;
    const double b2 = c2Guard(beta[n - 2], 4, err);
    for (int g = 0; g < dim; ++g)
        P(n - 2)[g] = (P(n - 2)[g] - gamma[n - 2] * P(n - 1)[g]) / b2;
    // Each remaining row has two known terms: its right neighbour and the last unknown.
    for (int j = n - 3; j >= 0; --j) {
        const double b = c2Guard(beta[j], 1, err);
        for (int g = 0; g < dim; ++g)
            P(j)[g] = (P(j)[g] - gamma[j] * P(j + 1)[g] - alpha[j] * P(n - 1)[g]) / b;
    }
}

// The end derivative of a cubic is three times the first control point difference over the span
// length, hence the division by 3. With D0 = 3 on a span from 0 to 2 the second control point lies
// 2 beyond P. A side without a tangent gets its end point twice, which is the value a natural end
// needs in ag_c2_solve_open.
void ag_c2_set_end_tangents(AG_SPLINE* bs, const double* P, const double* D0, const double* Q,
                            const double* D1, int mode) {
    if (bs == nullptr || bs->node0 == nullptr || bs->noden == nullptr || P == nullptr ||
        Q == nullptr)
        return;
    const int dim = bs->dim;
    AG_CNODE* c0 = bs->node0;
    AG_CNODE* c1 = c0->next;
    AG_CNODE* last = c0;
    // Nodes after the last control point may carry knots only, so the walk stops at the first one
    // without Pw.
    while (last->next != nullptr && last->next->Pw != nullptr)
        last = last->next;
    AG_CNODE* before = last->prev;
    if (c1 == nullptr || before == nullptr || c0->Pw == nullptr || c1->Pw == nullptr ||
        c1->t == nullptr || c0->t == nullptr || bs->noden->prev == nullptr)
        return;
    const double t0 = *c0->t, t1 = *c1->t;
    const double tn = *bs->noden->t, tn1 = *bs->noden->prev->t;
    for (int g = 0; g < dim; ++g) {
        c0->Pw[g] = P[g];
        c1->Pw[g] =
            (mode == 1 || mode == 3) && D0 != nullptr ? P[g] + D0[g] * (t1 - t0) / 3.0 : P[g];
        last->Pw[g] = Q[g];
        before->Pw[g] =
            (mode == 2 || mode == 3) && D1 != nullptr ? Q[g] - D1[g] * (tn - tn1) / 3.0 : Q[g];
    }
}

void ag_c2_set_both_end_tangents(AG_SPLINE* bs, const double* P, const double* D0, const double* Q,
                                 const double* D1) {
    ag_c2_set_end_tangents(bs, P, D0, Q, D1, 3);
}

// Stops silently when either chain runs out or a node has no point, so fewer than count may be
// copied. bs->node itself does not move.
void ag_spline_set_cps(AG_SPLINE* bs, int count, AG_CNODE* source) {
    if (bs == nullptr || source == nullptr)
        return;
    AG_CNODE* dst = bs->node != nullptr ? bs->node : bs->node0;
    for (int i = 0; i < count && dst != nullptr && source != nullptr;
         ++i, dst = dst->next, source = source->next) {
        if (dst->Pw == nullptr || source->Pw == nullptr)
            return;
        for (int g = 0; g < bs->dim; ++g)
            dst->Pw[g] = source->Pw[g];
    }
}

void ag_c2_solve_open(AG_SPLINE* bs, int n, AG_CNODE* dataNode, int startType, int endType,
                      int* err) {
    if (err != nullptr)
        *err = 0;
    if (bs == nullptr || bs->node0 == nullptr || n <= 0)
        return;
    const int dim = bs->dim;
    // CP0 .. CP(n + 3): the spline's control points from node0.
    std::vector<AG_CNODE*> cp = c2Nodes(bs->node0, n + 4);
    std::vector<AG_CNODE*> Q = c2Nodes(dataNode, n);
    if (cp.empty() || Q.empty()) {
        if (err != nullptr)
            *err = 1;
        return;
    }
    std::vector<double> alpha(static_cast<size_t>(n)), beta(static_cast<size_t>(n)),
        gamma(static_cast<size_t>(n));
    int cerr = 0;
    ag_c2_coeffs(n, bs->node != nullptr ? bs->node : bs->node0, alpha.data(), beta.data(),
                 gamma.data(), startType, endType, &cerr);
    if (cerr != 0 && err != nullptr)
        *err = 1;
    auto CP = [&](int i) { return cp[static_cast<size_t>(i)]->Pw; };
    auto D = [&](int i) { return Q[static_cast<size_t>(i - 1)]->Pw; };
    // A single row has both neighbours known, so it is solved directly.
    if (n == 1) {
        const double b = beta[0] != 0.0 ? beta[0] : 1.0;
        for (int g = 0; g < dim; ++g)
            CP(2)[g] = (D(1)[g] - alpha[0] * CP(1)[g] - gamma[0] * CP(3)[g]) / b;
    } else {
        // For a natural start alpha[0] is already the end point's weight, so CP(1) must hold a
        // copy of CP(0) on entry.
        for (int g = 0; g < dim; ++g)
            CP(2)[g] = D(1)[g] - alpha[0] * CP(1)[g];
        for (int i = 1; i <= n - 2; ++i)
            for (int g = 0; g < dim; ++g)
                CP(i + 2)[g] = D(i + 1)[g];
        for (int g = 0; g < dim; ++g)
            CP(n + 1)[g] = D(n)[g] - gamma[static_cast<size_t>(n - 1)] * CP(n + 2)[g];
        int serr = 0;
        ag_tridiag_solve(n, alpha.data(), beta.data(), gamma.data(), cp[2], dim, &serr);
        if (serr != 0 && err != nullptr)
            *err = 2;
    }
    // This has to follow the solve, since the blend uses the new CP(2). Knots 0, 1, 2 give g0 =
    // 2/3, the same split that ag_c2_coeffs put into the first row.
    if (startType == AG_C2_NATURAL) {
        double t0, t1, t2;
        if (c2Knot(bs->node0, t0) && c2Knot(bs->node0->next, t1) &&
            c2Knot(bs->node0->next->next, t2) && (t2 - t0) + (t1 - t0) != 0.0) {
            const double g0 = (t2 - t0) / ((t2 - t0) + (t1 - t0));
            for (int g = 0; g < dim; ++g)
                CP(1)[g] = g0 * CP(0)[g] + (1.0 - g0) * CP(2)[g];
        }
    }
    if (endType == AG_C2_NATURAL) {
        AG_CNODE* N = cp[static_cast<size_t>(n + 1)];
        double f, k1, k2;
        if (c2Knot(N, f) && c2Knot(N->prev, k1) && c2Knot(N->prev->prev, k2) &&
            (f - k2) + (f - k1) != 0.0) {
            const double g0 = (f - k2) / ((f - k2) + (f - k1));
            for (int g = 0; g < dim; ++g)
                CP(n + 2)[g] = g0 * CP(n + 3)[g] + (1.0 - g0) * CP(n + 1)[g];
        }
    }
}
