/*
 * Computes derivatives of combined quantities order by order, mostly by solving a Leibniz or chain
 * rule for its highest term. The list routines first collect the value pointers of their chains
 * through algebraEntries, so a chain that is too short is refused before any result is written.
 * ag_deriv_graph chains three steps: it projects the curve on two axes, inverts the x derivatives
 * with ag_deriv_inverse and feeds them to ag_deriv_compose. That composition passes its inputs to
 * a recursive helper through static tables, so calls must not overlap.
 */
#include "Components/Geometry/Projection/agDerivAlgebra.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <vector>

namespace {

// Entries 0..n of a list, or false when it is shorter.
bool algebraEntries(AG_OUT_NODE* list, int n, std::vector<double*>& out) {
    // The pointers lead into the list's own values, so writing through them changes the list.
    // Callers check n first, because a negative n would give a wrong size here.
    out.assign(static_cast<size_t>(n + 1), nullptr);
    AG_OUT_NODE* nd = list;
    for (int k = 0; k <= n; ++k, nd = nd != nullptr ? nd->next : nullptr) {
        if (nd == nullptr || nd->value == nullptr)
            return false;
        out[static_cast<size_t>(k)] = nd->value;
    }
    return true;
}

// The upper limit also keeps n inside gFact, which has AG_DERIV_ALG_MAX + 1 entries.
bool algebraOrderOk(int n) {
    return n >= 0 && n <= AG_DERIV_ALG_MAX;
}

// Factorials 0! to n!, filled by ag_deriv_compose for its own n before the recursion reads them.
double gFact[AG_DERIV_ALG_MAX + 1];
const double* gComposeY = nullptr;
const double* gComposeT = nullptr;

// Sums the Faa di Bruno terms that use derivatives of t of order k and below, with m orders still
// to hand out and j factors already chosen. Each pass of the loop takes the k-th derivative r
// times, which uses up r * k orders and raises the order of y by r.
double algebraComposeTerm(int k, int m, int j) {
    if (m == 0)
        return gComposeY[j];
    // First derivatives must fill whatever is left, so only one choice remains and the recursion
    // ends.
    if (k == 1)
        return std::pow(gComposeT[1], m) * gComposeY[j + m] / gFact[m];
    double sum = 0.0;
    const double a = gComposeT[k] / gFact[k];
    for (int r = 0; r * k <= m; ++r)
        sum += std::pow(a, r) / gFact[r] * algebraComposeTerm(k - 1, m - r * k, j + r);
    return sum;
}

} // namespace

void ag_list_nth(AG_OUT_NODE* list, AG_OUT_NODE** out, int k) {
    if (out == nullptr)
        return;
    AG_OUT_NODE* nd = list;
    // k = 0 gives list itself; a negative k skips the loop and is turned into null below.
    for (int i = 0; i < k && nd != nullptr; ++i)
        nd = nd->next;
    *out = k >= 0 ? nd : nullptr;
}

void ag_deriv_product(const double* f, AG_OUT_NODE* V, int dim, AG_OUT_NODE* out, int n) {
    std::vector<double*> v, o;
    if (f == nullptr || dim < 1 || !algebraOrderOk(n) || !algebraEntries(V, n, v) ||
        !algebraEntries(out, n, o))
        return;
    std::vector<double> acc(static_cast<size_t>(dim));
    // Runs from the highest order down because order k reads V(0) to V(k). With out equal to V,
    // the entries that lower orders need are still unchanged.
    for (int k = n; k >= 0; --k) {
        std::fill(acc.begin(), acc.end(), 0.0);
        for (int i = 0; i <= k; ++i)
            for (int g = 0; g < dim; ++g)
                acc[static_cast<size_t>(g)] +=
                    ag_binomial(k, i) * f[i] * v[static_cast<size_t>(k - i)][g];
        for (int g = 0; g < dim; ++g)
            o[static_cast<size_t>(k)][g] = acc[static_cast<size_t>(g)];
    }
}

int ag_deriv_quotient(AG_OUT_NODE* A, int dim, const double* w, AG_OUT_NODE* out, int n) {
    std::vector<double*> a, o;
    if (w == nullptr || dim < 1 || !algebraOrderOk(n) || !algebraEntries(A, n, a) ||
        !algebraEntries(out, n, o) || w[0] == 0.0 || !std::isfinite(w[0]))
        return -1;
    // Runs upwards, since each order needs the finished lower quotients. With A(0) = 4, A(1) = 6
    // and w = 2, 1 the results are 4 / 2 = 2 and (6 - 1 * 2) / 2 = 2.
    for (int i = 0; i <= n; ++i)
        for (int g = 0; g < dim; ++g) {
            double x = a[static_cast<size_t>(i)][g];
            for (int j = 0; j < i; ++j)
                x -= ag_binomial(i, j) * w[i - j] * o[static_cast<size_t>(j)][g];
            o[static_cast<size_t>(i)][g] = x / w[0];
        }
    return 0;
}

void ag_deriv_cross(AG_OUT_NODE* A, AG_OUT_NODE* B, AG_OUT_NODE* out, int n) {
    std::vector<double*> a, b, o;
    if (!algebraOrderOk(n) || !algebraEntries(A, n, a) || !algebraEntries(B, n, b) ||
        !algebraEntries(out, n, o))
        return;
    // Downward order and the separate sum allow out to be A or B, as in ag_deriv_product.
    for (int k = n; k >= 0; --k) {
        double acc[3] = {0, 0, 0};
        for (int i = 0; i <= k; ++i) {
            double c[3];
            ag_v_cross(a[static_cast<size_t>(i)], b[static_cast<size_t>(k - i)], c);
            for (int g = 0; g < 3; ++g)
                acc[g] += ag_binomial(k, i) * c[g];
        }
        for (int g = 0; g < 3; ++g)
            o[static_cast<size_t>(k)][g] = acc[g];
    }
}

void ag_deriv_dot_self(AG_OUT_NODE* V, int dim, double* s, int n) {
    std::vector<double*> v;
    if (s == nullptr || dim < 1 || !algebraOrderOk(n) || !algebraEntries(V, n, v))
        return;
    for (int i = 0; i <= n; ++i) {
        double sum = 0.0;
        // The terms j and i - j are equal, so half of them are formed and doubled; for even i the
        // middle one counts once. Order 2 gives 2 V(0) . V(2) + 2 V(1) . V(1).
        for (int j = 0; j <= i / 2; ++j) {
            const double d =
                ag_v_dot(v[static_cast<size_t>(j)], v[static_cast<size_t>(i - j)], dim) *
                ag_binomial(i, j);
            sum += 2 * j == i ? d : 2.0 * d;
        }
        s[i] = sum;
    }
}

int ag_deriv_sqrt(const double* f, double* g, int n) {
    if (f == nullptr || g == nullptr || !algebraOrderOk(n) || !(f[0] > 0.0))
        return -1;
    g[0] = std::sqrt(f[0]);
    // Solves the Leibniz rule for g * g = f, where g(i) appears twice with factor g(0). For f = 9,
    // 6, 2 this gives g = 3, 1, 0.
    for (int i = 1; i <= n; ++i) {
        double x = f[i];
        for (int j = 1; j <= i - 1; ++j)
            x -= ag_binomial(i, j) * g[j] * g[i - j];
        g[i] = x / (2.0 * g[0]);
    }
    return 0;
}

int ag_deriv_inverse(const double* x, double* out, int n) {
    if (x == nullptr || out == nullptr || n < 0 || n > 4)
        return -1;
    // Entry 0 carries the value of x, not the parameter t, and is written even when the test of
    // x'(t) then fails.
    out[0] = x[0];
    if (n < 1)
        return 0;
    if (x[1] == 0.0 || !std::isfinite(x[1]))
        return -1;
    // The formulas come from differentiating x(t(x)) = x repeatedly and solving for the newest
    // derivative of t. From order 3 on they read x[2] after out[2] is written, so out must not be
    // x.
    const double a = 1.0 / x[1], b = a * a;
    out[1] = a;
    if (n >= 2)
        out[2] = -a * b * x[2];
    if (n >= 3) {
        const double c = out[2];
        out[3] = -b * (3.0 * c * x[2] + b * x[3]);
    }
    if (n >= 4) {
        const double c = out[2], d = out[3];
        out[4] = -a * (b * b * x[4] + 6.0 * b * x[3] * c + 4.0 * a * x[2] * d + 3.0 * c * c * x[2]);
    }
    return 0;
}

double ag_deriv_compose(const double* y, const double* t, int n) {
    if (y == nullptr || t == nullptr || !algebraOrderOk(n))
        return 0.0;
    if (n == 0)
        return y[0];
    gFact[0] = 1.0;
    for (int i = 1; i <= n; ++i)
        gFact[i] = gFact[i - 1] * i;
    gComposeY = y;
    gComposeT = t;
    // The recursion leaves out the factor n!. For n = 2 it yields t'^2 y'' / 2 + t'' y' / 2, and
    // 2! turns that into t'^2 y'' + t'' y'.
    const double r = gFact[n] * algebraComposeTerm(n, n, 0);
    gComposeY = gComposeT = nullptr;
    return r;
}

int ag_deriv_graph(AG_OUT_NODE* C, int n, const double* Q, const double* X, const double* Y,
                   double* y, double* t, int dim) {
    std::vector<double*> c;
    if (Q == nullptr || X == nullptr || Y == nullptr || y == nullptr || dim < 1 || n < 0 || n > 4 ||
        !algebraEntries(C, n, c))
        return -1;
    double xs[5] = {}, ys[5] = {}, ts[5] = {};
    for (int k = 0; k <= n; ++k) {
        xs[k] = ag_v_dot(c[static_cast<size_t>(k)], X, dim);
        ys[k] = ag_v_dot(c[static_cast<size_t>(k)], Y, dim);
    }
    // Q is constant, so it shifts only the values and leaves the derivatives alone.
    xs[0] -= ag_v_dot(Q, X, dim);
    ys[0] -= ag_v_dot(Q, Y, dim);
    if (ag_deriv_inverse(xs, ts, n) != 0)
        return -1;
    for (int i = 0; i <= n; ++i)
        y[i] = ag_deriv_compose(ys, ts, i);
    if (t != nullptr)
        for (int i = 0; i <= n; ++i)
            t[i] = ts[i];
    return 0;
}

void ag_deriv_foot_param(AG_OUT_NODE* P, AG_OUT_NODE* R, AG_OUT_NODE* S, int n, int dim,
                         int* status) {
    std::vector<double*> p, r, s;
    // R is needed one order further than the result, because the foot condition itself already
    // contains R'. S needs storage of its own, as P and R are read again after S is written.
    if (n < 0 || n > 2 || dim < 1 || !algebraEntries(P, n, p) || !algebraEntries(S, n, s) ||
        !algebraEntries(R, n == 0 ? 0 : n + 1, r)) {
        if (status != nullptr)
            *status = 1;
        return;
    }
    for (int g = 0; g < dim; ++g)
        s[0][g] = p[0][g];
    if (n == 0)
        return;
    std::vector<double> D(static_cast<size_t>(dim));
    for (int g = 0; g < dim; ++g)
        D[static_cast<size_t>(g)] = p[0][g] - r[0][g];
    // Factor of the newest parameter derivative in each differentiated foot condition; when it is
    // 0, s' cannot be solved for and S holds just its value entry.
    const double k = ag_v_dot(p[1], r[1], dim);
    if (k == 0.0 || !std::isfinite(k)) {
        if (status != nullptr)
            *status = 1;
        return;
    }
    // From the first derivative of the condition: (P' s' - R') . R' + (P - R) . R'' = 0, solved
    // for s'.
    const double s1 = (ag_v_dot(r[1], r[1], dim) - ag_v_dot(D.data(), r[2], dim)) / k;
    for (int g = 0; g < dim; ++g)
        s[1][g] = s1 * p[1][g];
    if (n == 1)
        return;
    std::vector<double> d(static_cast<size_t>(dim)), e(static_cast<size_t>(dim));
    for (int g = 0; g < dim; ++g) {
        d[static_cast<size_t>(g)] = s1 * p[1][g] - r[1][g];
        // d/dt of P'(s) s' is P'' s'^2 + P' s'': the curvature term
        // carries the square of the first parameter derivative.
        e[static_cast<size_t>(g)] = s1 * s1 * p[2][g] - r[2][g];
    }
    // The second derivative of the condition, solved for s''. d is the first derivative of P - R,
    // and e its second without the P' s'' part, which the division by k isolates.
    const double s2 = -(ag_v_dot(e.data(), r[1], dim) + 2.0 * ag_v_dot(d.data(), r[2], dim) +
                        ag_v_dot(D.data(), r[3], dim)) /
                      k;
    for (int g = 0; g < dim; ++g)
        s[2][g] = s1 * s1 * p[2][g] + s2 * p[1][g];
}

void ag_deriv_list_reparam(AG_OUT_NODE* P, AG_OUT_NODE* Q, AG_OUT_NODE* R, int k, int dim, int mode,
                           int* status) {
    // Cleared here because ag_deriv_foot_param writes status only on failure.
    if (status != nullptr)
        *status = 0;
    if (mode != 1) {
        if (status != nullptr)
            *status = 1;
        return;
    }
    ag_deriv_foot_param(P, Q, R, k, dim, status);
}
