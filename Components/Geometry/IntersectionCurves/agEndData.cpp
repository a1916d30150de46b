/*
 * Builds polynomial splines from points, derivatives and directions given at knots or ends. The
 * derivative routines get control points from linear formulas, while the equal-leg cubic solves a
 * quadratic for its leg length. Existing control points are reached through edPointNodes, because
 * a node list can also hold nodes without one. Control points are written only after the checks
 * have passed, followed by ag_box_reset. ag_cubic_normals_chord just works out two directions and
 * hands them to ag_cubic_equal_legs.
 */
#include "Components/Geometry/IntersectionCurves/agEndData.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSolvers.h"

#include <cmath>
#include <vector>

namespace {

// Kept in a double, so higher orders do not overflow an integer; 0 and 1 both give 1.
double edFactorial(int n) {
    double f = 1.0;
    for (int i = 2; i <= n; ++i)
        f *= i;
    return f;
}

// The control-point nodes of a spline in order.
std::vector<AG_CNODE*> edPointNodes(AG_SPLINE* bs) {
    std::vector<AG_CNODE*> out;
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next)
        if (nd->Pw != nullptr)
            out.push_back(nd);
    return out;
}

bool edFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

} // namespace

AG_SPLINE* ag_spline_hermite(int m, int n, int dim, const double* t, const double* const* const* D) {
    if (m < 2 || n < 0 || dim < 1 || t == nullptr || D == nullptr)
        return nullptr;
    // Degree 2n + 1 has 2n + 2 coefficients per span, just enough for n + 1 derivatives at each of
    // its two ends.
    const int p = 2 * n + 1;
    for (int i = 0; i < m; ++i) {
        if (!std::isfinite(t[i]) || (i > 0 && !(t[i] > t[i - 1])) || D[i] == nullptr)
            return nullptr;
        for (int k = 0; k <= n; ++k)
            if (D[i][k] == nullptr || !edFinite(D[i][k], dim))
                return nullptr;
    }
    // Knots without the outer pair: p at each end, n + 1 at each interior knot.
    std::vector<double> knots;
    // For m = 3 and n = 1 the list holds t[0] three times, t[1] twice and t[2] three times: 8
    // knots for 6 control points of degree 3.
    for (int i = 0; i < p; ++i)
        knots.push_back(t[0]);
    for (int i = 1; i + 1 < m; ++i)
        for (int r = 0; r <= n; ++r)
            knots.push_back(t[i]);
    for (int i = 0; i < p; ++i)
        knots.push_back(t[m - 1]);
    const int count = (n + 1) * m;
    std::vector<double> P(static_cast<size_t>(count) * static_cast<size_t>(dim), 0.0);
    for (int i = 0; i < m; ++i) {
        // An end knot has no neighbour on one side and uses distance 0 there. std::pow(0, 0) is 1,
        // so only the terms with power 0 remain.
        const double hl = i > 0 ? t[i - 1] - t[i] : 0.0;
        const double hr = i + 1 < m ? t[i + 1] - t[i] : 0.0;
        for (int j = 0; j <= n; ++j) {
            // Control point j of knot i is the polynomial's polar form with n - j arguments at the
            // previous knot, j at the next and n + 1 at t[i], expanded in the derivatives at t[i].
            // For n = 1 and j = 1 this gives D0 + hr * D1 / 3, the usual cubic Bezier leg.
            double* out = &P[static_cast<size_t>((n + 1) * i + j) * static_cast<size_t>(dim)];
            for (int a = 0; a <= n - j; ++a)
                for (int b = 0; b <= j; ++b) {
                    const int o = a + b;
                    const double c = ag_binomial(n - j, a) * ag_binomial(j, b) * std::pow(hl, a) *
                                     std::pow(hr, b) / (edFactorial(o) * ag_binomial(p, o));
                    for (int x = 0; x < dim; ++x)
                        out[x] += c * D[i][o][x];
                }
        }
    }
    int status = 0;
    AG_SPLINE* bs =
        ag_spline_from_data(p, count - p, knots.data(), dim, P.data(), dim, 0, &status);
    if (bs != nullptr)
        ag_box_reset(bs);
    return bs;
}

int ag_spline_end_derivs_to_cvs(AG_SPLINE* bs, int k, double** V, int atEnd) {
    // A rational spline is refused because its derivatives are not linear in its control points.
    if (bs == nullptr || bs->rat > 0 || k < 1 || k > bs->m + 1)
        return 1;
    std::vector<AG_CNODE*> cps = edPointNodes(bs);
    const int dim = bs->dim;
    if (static_cast<int>(cps.size()) < k || bs->node0 == nullptr || bs->noden == nullptr)
        return 1;
    if (V != nullptr)
        for (int i = 0; i < k; ++i)
            if (V[i] == nullptr)
                return 1;
    // Working vectors: the given ones, or copies of the end control points.
    std::vector<std::vector<double>> W(static_cast<size_t>(k), std::vector<double>(static_cast<size_t>(dim)));
    auto cpAt = [&](int i) {
        return atEnd != 0 ? cps[cps.size() - 1 - static_cast<size_t>(i)] : cps[static_cast<size_t>(i)];
    };
    // The arithmetic runs on copies, so a failed return from the loop below leaves the spline and
    // V as they were.
    for (int i = 0; i < k; ++i)
        ag_v_copy(V != nullptr ? V[i] : cpAt(i)->Pw, W[static_cast<size_t>(i)].data(), dim);
    const double ts = atEnd != 0 ? *bs->noden->t : *bs->node0->t;
    const int p = bs->m;
    // Round i brings in the i-th knot from the chosen end, with h its signed distance, negative
    // when working from the end. j runs downwards so that W[i + j - 1] still holds the previous
    // round's value. For degree 3 and k = 2, W[1] becomes D0 + (h / 3) * D1.
    for (int i = 1; i <= k - 1; ++i) {
        AG_CNODE* nd = atEnd != 0 ? bs->noden : bs->node0;
        for (int s = 0; s < i && nd != nullptr; ++s)
            nd = atEnd != 0 ? nd->prev : nd->next;
        if (nd == nullptr || nd->t == nullptr)
            return 1;
        const double h = *nd->t - ts;
        for (int j = k - 1 - i; j >= 0; --j) {
            const double q = p - j;
            double* a = W[static_cast<size_t>(i + j)].data();
            const double* b = W[static_cast<size_t>(i + j - 1)].data();
            for (int x = 0; x < dim; ++x)
                a[x] = (h / q) * a[x] + b[x];
        }
    }
    for (int i = 0; i < k; ++i) {
        double* cp = cpAt(i)->Pw;
        // The old control point has to reach V before the next line overwrites it.
        if (V != nullptr)
            ag_v_copy(cp, V[i], dim);
        ag_v_copy(W[static_cast<size_t>(i)].data(), cp, dim);
    }
    ag_box_reset(bs);
    return 0;
}

AG_SPLINE* ag_bezier_from_end_derivs(AG_SPLINE* bs, const double* const* start,
                                     const double* const* end, int k, int d, int dim) {
    if (d < 1 || dim < 1 || k < 1 || k > d + 1 || start == nullptr ||
        (k < d + 1 && end == nullptr))
        return nullptr;
    // The start takes k conditions and the end the remaining d + 1 - k, one per control point in
    // total: d = 5 with k = 3 gives three and three, d = 3 with k = 3 gives three and one.
    const int kEnd = k == d + 1 ? 0 : d + 1 - k;
    for (int i = 0; i < k; ++i)
        if (start[i] == nullptr || !edFinite(start[i], dim))
            return nullptr;
    for (int i = 0; i < kEnd; ++i)
        if (end[i] == nullptr || !edFinite(end[i], dim))
            return nullptr;
    if (bs != nullptr) {
        const bool oneSpan = bs->node0 != nullptr && bs->noden != nullptr && bs->n == 1;
        if (bs->m != d || bs->dim != dim || !oneSpan || bs->rat > 0)
            return nullptr;
    }
    AG_SPLINE* out = bs != nullptr ? bs : ag_spline_new_bezier(d, 0, 0, dim);
    if (out == nullptr)
        return nullptr;
    std::vector<AG_CNODE*> cps = edPointNodes(out);
    if (static_cast<int>(cps.size()) != d + 1) {
        // Only a spline created here is freed; one passed in stays with the caller.
        if (bs == nullptr)
            ag_spline_free(&out);
        return nullptr;
    }
    // The derivatives refer to the spline's own parameter, so the range of a reused Bezier enters
    // through h.
    const double h = *out->noden->t - *out->node0->t;
    std::vector<std::vector<double>> P(static_cast<size_t>(d + 1),
                                       std::vector<double>(static_cast<size_t>(dim), 0.0));
    const double dFact = edFactorial(d);
    // The i-th derivative is d! / ((d - i)! * h^i) times the i-th difference of the control
    // points. Solved for the newest point, this gives P[i] from the ones before it, so i must
    // rise. With d = 3, h = 1 and i = 1, c is 2 / 6 and P[1] = P[0] + D1 / 3.
    for (int i = 0; i < k; ++i) {
        const double c = std::pow(h, i) * edFactorial(d - i) / dFact;
        for (int x = 0; x < dim; ++x) {
            double v = c * start[i][x];
            for (int j = 1; j <= i; ++j)
                v -= ((j & 1) != 0 ? -1.0 : 1.0) * ag_binomial(i, j) *
                     P[static_cast<size_t>(i - j)][static_cast<size_t>(x)];
            P[static_cast<size_t>(i)][static_cast<size_t>(x)] = v;
        }
    }
    // The same recurrence from the other end, with -h because the points are taken backwards. It
    // fills P[d] down to P[k], while the start loop filled P[0] to P[k - 1], so the two never
    // overlap.
    for (int i = 0; i < kEnd; ++i) {
        const double c = std::pow(-h, i) * edFactorial(d - i) / dFact;
        for (int x = 0; x < dim; ++x) {
            double v = c * end[i][x];
            for (int j = 1; j <= i; ++j)
                v -= ((j & 1) != 0 ? -1.0 : 1.0) * ag_binomial(i, j) *
                     P[static_cast<size_t>(d - i + j)][static_cast<size_t>(x)];
            P[static_cast<size_t>(d - i)][static_cast<size_t>(x)] = v;
        }
    }
    for (int i = 0; i <= d; ++i)
        ag_v_copy(P[static_cast<size_t>(i)].data(), cps[static_cast<size_t>(i)]->Pw, dim);
    ag_box_reset(out);
    return out;
}

AG_SPLINE* ag_cubic_equal_legs(const double* P0, const double* T0, const double* P3,
                               const double* T1, int dim) {
    if (P0 == nullptr || T0 == nullptr || P3 == nullptr || T1 == nullptr || dim < 1)
        return nullptr;
    std::vector<double> A(static_cast<size_t>(dim)), B(static_cast<size_t>(dim));
    for (int x = 0; x < dim; ++x) {
        A[static_cast<size_t>(x)] = T0[x] + T1[x];
        B[static_cast<size_t>(x)] = P0[x] - P3[x];
    }
    // With unit directions the outer legs have length L, and asking the same of the middle one
    // gives |B + L * A| = L, squared here into a quadratic. For P0 = (0, 0), P3 = (3, 0) and both
    // directions (1, 0) it is 3L^2 - 12L + 9 = 0 with roots 1 and 3; L = 1 spaces the points
    // evenly, L = 3 would double back.
    const double a = ag_v_dot(A.data(), A.data(), dim) - 1.0;
    const double b = 2.0 * ag_v_dot(A.data(), B.data(), dim);
    const double c = ag_v_dot(B.data(), B.data(), dim);
    double r[2];
    const int n = ag_quadratic_roots(a, b, c, r);
    if (n <= 0)
        return nullptr;
    // The smaller non-negative root; a negative one gives way to the other.
    double L = r[0];
    if (n == 2 && (r[0] < 0.0 || (r[1] >= 0.0 && r[1] < r[0])))
        L = r[1];
    // When P0 equals P3, L = 0 solves the equation but would put all four points in one place, so
    // zero is refused as well.
    if (!(L > 0.0) || !std::isfinite(L))
        return nullptr;
    AG_SPLINE* bs = ag_spline_new_bezier(3, 0, 0, dim);
    if (bs == nullptr)
        return nullptr;
    std::vector<AG_CNODE*> cps = edPointNodes(bs);
    if (cps.size() != 4u) {
        ag_spline_free(&bs);
        return nullptr;
    }
    for (int x = 0; x < dim; ++x) {
        cps[0]->Pw[x] = P0[x];
        cps[1]->Pw[x] = P0[x] + L * T0[x];
        cps[2]->Pw[x] = P3[x] - L * T1[x];
        cps[3]->Pw[x] = P3[x];
    }
    ag_box_reset(bs);
    return bs;
}

AG_SPLINE* ag_cubic_normals_chord(const double* A, const double* B, const double* NA,
                                  const double* NB, int* status) {
    int local = 0;
    // Status starts at 1, so the early returns below report failure without setting it; the local
    // variable lets the caller pass null.
    int* st = status != nullptr ? status : &local;
    *st = 1;
    if (A == nullptr || B == nullptr || NA == nullptr || NB == nullptr)
        return nullptr;
    double D[3], U[3], T0[3], T1[3], w[3];
    ag_v_sub(B, A, D, 3);
    if (ag_v_unit_tol(D, U, 3, ag_tol_point) == 0)
        return nullptr;
    // NA x (D x NA) is the part of the chord perpendicular to NA, scaled by |NA|^2, so NA need not
    // be a unit vector. D = (2, 0, 0) and NA = (1, 0, 1) give (2, 0, -2). A chord parallel to the
    // normal gives zero and ends in null.
    ag_v_cross(D, NA, w);
    ag_v_cross(NA, w, T0);
    if (ag_v_unit_tol(T0, T0, 3, ag_tol_point) == 0)
        return nullptr;
    ag_v_cross(D, NB, w);
    ag_v_cross(NB, w, T1);
    if (ag_v_unit_tol(T1, T1, 3, ag_tol_point) == 0)
        return nullptr;
    AG_SPLINE* bs = ag_cubic_equal_legs(A, T0, B, T1, 3);
    if (bs != nullptr)
        *st = 0;
    return bs;
}
