/*
 * Inserts knots where a spline's projection on a direction has a vanishing second derivative. The
 * splitter walks the spans of positive length and copies each into a one-span Bezier, which is
 * turned into power form and projected on the direction. From the projected coefficients comes a
 * polynomial whose roots inside (0, 1) are the inflections; they are mapped back to the span's
 * knot interval and inserted into the original spline. The copies keep the root search from
 * disturbing the spline while it is being walked.
 */
#include "Components/Geometry/IntersectionCurves/agSplineDirInflections.h"

#include "Components/Geometry/Kernel/agKnotInsertTol.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agSpline.h"

#include <cmath>
#include <vector>

namespace {

// Sum of absolute coefficients: the scale against which a polynomial made
// of products and differences counts as zero.
double dirInflAbsSum(const std::vector<double>& c, int d) {
    double s = 0;
    for (int i = 0; i <= d; ++i)
        s += std::fabs(c[static_cast<size_t>(i)]);
    return s;
}

// The node that starts the span after the one at nd, or null when nd's span
// reaches the spline's last knot.
AG_CNODE* dirInflNextSpan(AG_SPLINE* bs, AG_CNODE* nd) {
    // Knots are compared by the address of t, so nodes of a multiple knot count as one when they
    // share that address. The loop goes on to the last such node, because only that one starts a
    // span of positive length.
    AG_CNODE* q = nd->next;
    if (q == nullptr || q->t == nullptr || q->t == bs->noden->t)
        return nullptr;
    while (q->next != nullptr && q->next->t == q->t && q != bs->noden)
        q = q->next;
    if (q == bs->noden || q->next == nullptr || q->t == bs->noden->t)
        return nullptr;
    return q;
}

} // namespace

int ag_dir_inflections_capacity(int m, int rational) {
    // The rational polynomial holds N W'^2, of degree m + 2 (m - 1) = 3 m - 2. A cubic gives 1, or
    // 7 when rational; a polynomial quadratic would give 0 and is raised to 1 so that the caller's
    // array is never empty.
    const int d = rational != 0 ? 3 * m - 2 : m - 2;
    return d > 1 ? d : 1;
}

int ag_bezier_dir_inflections(AG_SPLINE* span, const double* dir, double* roots, int capacity) {
    if (span == nullptr || dir == nullptr || roots == nullptr || span->m < 2 || span->m > 65 ||
        span->node0 == nullptr || span->noden == nullptr)
        return 0;
    const int m = span->m, dim = span->dim;
    const bool rational = span->rat != 0;
    // Checked before the conversion, so a refusal here leaves the span in its Bezier form.
    if (capacity < ag_dir_inflections_capacity(m, rational ? 1 : 0))
        return 0;
    const double t0 = ag_knot(span->node0), t1 = ag_knot(span->noden);
    if (ag_spline_bezier_to_power(span) == nullptr)
        return 0;
    // Power coefficients: node k holds c_k (homogeneous when rational).
    const size_t cap = static_cast<size_t>(3 * m + 2);
    // The largest products have degree 3 m - 2 and need 3 m - 1 coefficients, which this size
    // covers.
    std::vector<double> N(cap, 0.0), W(cap, 0.0);
    AG_CNODE* nd = span->node0;
    for (int k = 0; k <= m; ++k, nd = nd->next) {
        if (nd == nullptr || nd->Pw == nullptr)
            return 0;
        double s = 0;
        for (int j = 0; j < dim; ++j)
            s += nd->Pw[j] * dir[j];
        // For a rational span this projects the homogeneous numerator only; the weight is kept
        // apart in W and enters through the quotient rule below.
        N[static_cast<size_t>(k)] = s;
        W[static_cast<size_t>(k)] = rational ? nd->Pw[dim] : (k == 0 ? 1.0 : 0.0);
    }
    std::vector<double> R(cap, 0.0);
    int dR = -1;
    double scale = 0;
    if (!rational) {
        std::vector<double> N1(cap, 0.0);
        int d1 = -1;
        ag_poly_deriv(N.data(), m, N1.data(), &d1);
        ag_poly_deriv(N1.data(), d1, R.data(), &dR);
        // Differentiating twice multiplies coefficient k by k (k - 1), which is below m * m, so
        // this bounds the size R can reach. The rational scale adds two factors for the weight.
        scale = dirInflAbsSum(N, m) * m * m;
    } else {
        // R = 2 N W'^2 + W (N'' W - N W'' - 2 N' W') = W^3 (N / W)''.
        std::vector<double> N1(cap), N2(cap), W1(cap), W2(cap), a(cap), b(cap), c(cap), e(cap);
        int dN1 = -1, dN2 = -1, dW1 = -1, dW2 = -1, da = -1, db = -1, dc = -1, de = -1;
        ag_poly_deriv(N.data(), m, N1.data(), &dN1);
        ag_poly_deriv(N1.data(), dN1, N2.data(), &dN2);
        ag_poly_deriv(W.data(), m, W1.data(), &dW1);
        ag_poly_deriv(W1.data(), dW1, W2.data(), &dW2);
        ag_poly_mul(N2.data(), dN2, W.data(), m, a.data(), &da);    // N'' W
        ag_poly_mul(N.data(), m, W2.data(), dW2, b.data(), &db);    // N W''
        ag_poly_sub(a.data(), da, b.data(), db, c.data(), &dc);     // N'' W - N W''
        ag_poly_mul(N1.data(), dN1, W1.data(), dW1, a.data(), &da); // N' W'
        ag_poly_scale(2.0, a.data(), da, b.data(), &db);
        ag_poly_sub(c.data(), dc, b.data(), db, e.data(), &de);     // ... - 2 N' W'
        ag_poly_mul(W.data(), m, e.data(), de, c.data(), &dc);      // W (...)
        ag_poly_mul(W1.data(), dW1, W1.data(), dW1, a.data(), &da); // W'^2
        ag_poly_mul(N.data(), m, a.data(), da, b.data(), &db);      // N W'^2
        ag_poly_scale(2.0, b.data(), db, a.data(), &da);
        ag_poly_add(a.data(), da, c.data(), dc, R.data(), &dR);
        const double w = dirInflAbsSum(W, m);
        scale = dirInflAbsSum(N, m) * w * w * m * m;
    }
    // A constant R has no isolated roots, and one that is tiny against its scale is rounding noise
    // from a projection that is nearly linear. The negated comparison drops NaN coefficients too.
    if (dR < 1 || !(dirInflAbsSum(R, dR) > 1e-11 * scale))
        return 0;
    std::vector<double> found(static_cast<size_t>(dR) + 1, 0.0);
    const int n = ag_poly_roots(R.data(), dR, 0.0, 0, 1.0, 0, found.data());
    int out = 0;
    for (int i = 0; i < n && out < capacity; ++i) {
        const double s = found[static_cast<size_t>(i)];
        // Roots at 0 or 1 lie on the span's own knots, where a split already exists.
        if (!(s > 0.0 && s < 1.0))
            continue;
        // With knots 2 and 6, a root s = 0.25 becomes the parameter 3.
        roots[out++] = (1 - s) * t0 + s * t1;
    }
    return out;
}

int ag_spline_split_at_dir_inflections(AG_SPLINE* bs, const double* dir) {
    if (bs == nullptr || dir == nullptr || bs->m < 2 || bs->node0 == nullptr ||
        bs->noden == nullptr || bs->node0->t == nullptr || bs->noden->t == nullptr)
        return 0;
    // The root room is sized by the degree: 3 m - 2 roots for a rational
    // span of degree m.
    std::vector<double> roots(
        static_cast<size_t>(ag_dir_inflections_capacity(bs->m, bs->rat != 0 ? 1 : 0)));
    int inserted = 0;
    AG_CNODE* nd = bs->node0;
    while (nd != nullptr && nd != bs->noden) {
        if (nd->next == nullptr || nd->next->t == nd->t) {
            nd = nd->next;
            continue;
        }
        // Taken before any insertion, so the walk steps over the knots added to this span.
        AG_CNODE* next = dirInflNextSpan(bs, nd);
        // The extraction works on the current span, so it is selected first.
        bs->node = nd;
        // A fresh copy is made for each span, because the root search leaves it in power form.
        AG_SPLINE* copy = ag_spline_new_bezier(bs->m, bs->rat != 0 ? 1 : 0, bs->ctype, bs->dim);
        if (copy != nullptr && ag_spline_span_bezier(bs, copy) != nullptr) {
            const int n =
                ag_bezier_dir_inflections(copy, dir, roots.data(), static_cast<int>(roots.size()));
            for (int i = 0; i < n; ++i)
                inserted += ag_spline_insert_knot_tol(roots[static_cast<size_t>(i)], 1, bs);
        }
        ag_spline_free(&copy);
        nd = next;
    }
    // The walk and the insertions may leave the current span anywhere, so it is set back to the
    // start.
    bs->node = bs->node0;
    return inserted;
}
