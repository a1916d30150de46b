/*
 * Evaluates one-span polynomial and rational curves in power form, converts them to and from
 * Bezier form, and supplies basis-function and Taylor helpers. ag_spline_span_bezier cuts one span
 * out of a B-spline, and ag_spline_bezier_to_power turns it into coefficients that the evaluators
 * read with Horner's scheme. The arithmetic on rational curves needs homogeneous points, that is,
 * coordinates already multiplied by the weight, so the conversions switch to that form before they
 * combine points. Apart from the span extraction, conversions work in place and change the
 * spline's ctype along with its points.
 */
#include "Components/Geometry/Kernel/agPowerForm.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agEvalWorkPrivate.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSmallArrayPrivate.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <vector>

namespace {

// Gives 1 for k below 2. A double is used because 13! no longer fits a 32-bit int.
double factorial(int k) {
    double f = 1.0;
    for (int i = 2; i <= k; ++i)
        f *= i;
    return f;
}

} // namespace

// Writes the value and the derivatives up to order nd along list, skipping entries without a value
// array, and returns 0, or -1 on unusable input; a custom evaluator's own result is passed on. For
// AG_CTYPE_POWER01, t is the local parameter in [0, 1] and derivatives are taken by it; otherwise
// t runs over the span's knots.
int ag_spline_eval_power_core(AG_SPLINE* bs, double t, int nd, AG_OUT_NODE* list,
                              AG_EVAL_WORK* work) {
    if (bs == nullptr)
        return -1;
    if (nd < 0)
        nd = 0;
    if (bs->node0 == nullptr || bs->node0->next == nullptr)
        return -1;
    const double t0 = ag_knot(bs->node0);
    const double t1 = ag_knot(bs->node0->next);
    if (ag_spline_has_custom_eval(bs)) {
        bool unit = bs->ctype == AG_CTYPE_POWER01;
        // The custom evaluator works in knot units. On the span [2, 6], t = 0.25 becomes 3, and
        // the k-th derivative is multiplied by 4^k below to be one by the local parameter.
        double tt = unit ? t0 * (1 - t) + t1 * t : t;
        int r = ag_spline_eval_list_core(tt, list, nd, work, bs);
        if (unit && r >= 0) {
            double f = 1.0;
            AG_OUT_NODE* e = list;
            for (int k = 0; k <= nd && e != nullptr; ++k, e = e->next) {
                if (k > 0 && e->value != nullptr)
                    ag_v_scale(f, e->value, e->value, bs->dim);
                f *= t1 - t0;
            }
        }
        return r;
    }
    const int m = bs->m, dim = bs->dim;
    const bool rational = bs->rat != 0;
    const int dimh = dim + (rational ? 1 : 0);
    // The work rows are indexed up to the degree and up to nd, so both must fit.
    if (m < 0 || m > work->half || nd > work->half || dim < 1)
        return -1;
    double s = 1.0, u = t;
    if (bs->ctype != AG_CTYPE_POWER01) {
        // u is the position within the span and s = du/dt. On [2, 6], t = 3 gives u = 0.25 and s =
        // 0.25.
        s = 1.0 / (t1 - t0);
        u = (t - t0) * s;
    }
    const agPrivate::NodePoints a(bs->node0, m + 1);
    if (!a.complete())
        return -1;
    double** Q = work->points;
    const int c = nd < m ? nd : m;
    // The first Horner pass leaves the value in Q[0], and each later pass r settles Q[r]. For 1 +
    // 2u + 3u^2 at u = 2 the first pass gives Q = 17, 8, 3; the second makes Q[1] = 8 + 2 * 3 =
    // 14, the first derivative, while Q[2] = 3 is half the second.
    ag_v_copy(a[static_cast<size_t>(m)], Q[m], dimh);
    for (int i = m - 1; i >= 0; --i)
        for (int k = 0; k < dimh; ++k)
            Q[i][k] = a[static_cast<size_t>(i)][k] + u * Q[i + 1][k];
    for (int r = 1; r <= c; ++r)
        if (r < m)
            for (int i = m - 1; i >= r; --i)
                for (int k = 0; k < dimh; ++k)
                    Q[i][k] += u * Q[i + 1][k];
    // Q_k = f^(k)(u) / k!.
    AG_OUT_NODE* e;
    if (!rational) {
        e = list;
        double sk = 1.0;
        for (int k = 0; k <= nd && e != nullptr; ++k, e = e->next) {
            if (e->value != nullptr) {
                // A polynomial has no derivatives beyond its degree; the factor sk = s^k is the
                // chain rule from u back to t.
                if (k > m)
                    ag_v_zero(e->value, dim);
                else
                    ag_v_scale(factorial(k) * sk, Q[k], e->value, dim);
            }
            sk *= s;
        }
        return 0;
    }
    for (int k = 2; k <= c; ++k)
        ag_v_scale(factorial(k), Q[k], Q[k], dimh);
    // A quotient keeps non-zero derivatives beyond degree m, so these rows take part in the rule
    // below with a zero numerator and weight.
    for (int k = m + 1; k <= nd; ++k)
        ag_v_zero(Q[k], dimh);
    double w = Q[0][dim];
    // A weight below AG_EPS, negative ones included, is not divided by; the numerator then stands
    // undivided.
    double div = w < AG_EPS ? 1.0 : 1.0 / w;
    ag_v_scale(div, Q[0], Q[0], dim);
    // Quotient rule, solved for one order at a time. For k = 2 it is (A'' - C w'' - 2 w' C') / w,
    // where A is the numerator and C the curve. Lower rows must already be final, hence the rising
    // k, and the weight column stays undivided because later orders read it.
    for (int k = 1; k <= nd; ++k) {
        double wk = Q[k][dim];
        for (int i = 0; i < dim; ++i)
            Q[k][i] -= Q[0][i] * wk;
        for (int j = k - 1; j >= 1; --j) {
            double f = ag_binomial(k, j) * Q[k - j][dim];
            for (int i = 0; i < dim; ++i)
                Q[k][i] -= f * Q[j][i];
        }
        ag_v_scale(div, Q[k], Q[k], dim);
    }
    e = list;
    double sk = 1.0;
    for (int k = 0; k <= nd && e != nullptr; ++k, e = e->next) {
        if (e->value != nullptr)
            ag_v_scale(sk, Q[k], e->value, dim);
        sk *= s;
    }
    return 0;
}

int ag_spline_eval_power(double t, int nd, AG_SPLINE* bs, AG_OUT_NODE* list) {
    if (bs == nullptr)
        return -1;
    return agPrivate::withEvalWork(bs->m, nd, bs->dim, [&](AG_EVAL_WORK& work) {
        return ag_spline_eval_power_core(bs, t, nd, list, &work);
    });
}

// First derivative only, without work rows for a polynomial. D needs dim numbers; the rational
// case uses the general evaluator and drops the value in P.
int ag_spline_power_deriv(double t, AG_SPLINE* bs, double* D) {
    if (bs == nullptr || D == nullptr)
        return -1;
    const int dim = bs->dim;
    if (bs->rat != 0) {
        std::vector<double> P(static_cast<size_t>(dim) + 1);
        AG_OUT_NODE e0, e1;
        ag_out_list2_init(&e0, &e1, P.data(), D);
        return ag_spline_eval_power(t, 1, bs, &e0) < 0 ? -1 : 0;
    }
    if (bs->node0 == nullptr || bs->node0->next == nullptr)
        return -1;
    const int m = bs->m;
    // The coefficient nodes a_0 .. a_m, walked from a_m back to a_1.
    AG_CNODE* last = ag_cnode_step(bs->node0, m);
    if (last == nullptr)
        return -1;
    for (AG_CNODE* q = bs->node0; q != last->next; q = q->next)
        if (q->Pw == nullptr)
            return -1;
    double t0 = ag_knot(bs->node0), t1 = ag_knot(bs->node0->next);
    double s = 1.0, u = t;
    // A span no longer than AG_EPS is not divided by; t is then used as it stands, with a scale of
    // 1.
    if (bs->ctype != AG_CTYPE_POWER01 && std::fabs(t1 - t0) > AG_EPS) {
        s = 1.0 / (t1 - t0);
        u = (t - t0) * s;
    }
    if (m < 1) {
        ag_v_zero(D, dim);
        return 0;
    }
    if (m == 1) {
        ag_v_scale(s, last->Pw, D, dim);
        return 0;
    }
    // Horner on the derivative's coefficients k * a_k. For a cubic D runs through 3 a_3, then 2
    // a_2 + u * 3 a_3, and the last step adds a_1 and applies s. With m = 2 the loop is skipped
    // and q is already at a_1.
    ag_v_scale(m, last->Pw, D, dim);
    AG_CNODE* q = last->prev;
    for (int k = m - 1; k >= 2; --k, q = q->prev)
        for (int i = 0; i < dim; ++i)
            D[i] = k * q->Pw[i] + u * D[i];
    for (int i = 0; i < dim; ++i)
        D[i] = s * (q->Pw[i] + u * D[i]);
    return 0;
}

// Extracts the span that starts at bs->node by inserting its end knots until each is repeated m
// times. Knots count as equal when nodes share one number, so pointers are compared, not values.
// With out null the caller owns the new spline; a given out must have the same degree and enough
// width. Null means failure.
AG_SPLINE* ag_spline_span_bezier(AG_SPLINE* bs, AG_SPLINE* out) {
    if (bs == nullptr || bs->node == nullptr || bs->n < 1 || bs->m < 1)
        return nullptr;
    AG_CNODE* N = bs->node;
    if (N->next == nullptr || N->t == nullptr || N->next->t == nullptr || N->t == N->next->t)
        return nullptr;
    const int m = bs->m, dim = bs->dim;
    const bool rational = bs->rat != 0;
    const int width = dim + (rational ? 1 : 0);
    // The span's knots and control points must all be present.
    if (ag_cnode_step(N, -(m - 1)) == nullptr || ag_cnode_step(N, m) == nullptr)
        return nullptr;
    for (AG_CNODE* q = N; q != ag_cnode_step(N, m + 1); q = q->next)
        if (q->Pw == nullptr)
            return nullptr;
    // Only a spline made here is freed on failure; one passed in stays with the caller.
    bool made = false;
    if (out == nullptr) {
        out = ag_spline_new_bezier(m, rational ? 1 : 0, bs->ctype, dim);
        if (out == nullptr)
            return nullptr;
        made = true;
    }
    if (out->m != m || ag_spline_width(out) < width || out->node0 == nullptr) {
        if (made)
            ag_spline_free(&out);
        return nullptr;
    }
    const double a = *N->t, b = *N->next->t;
    out->rat = rational ? AG_RAT_HOMOGENEOUS : 0;
    out->dim = dim;
    *out->node0->t = a;
    *out->noden->t = b;
    const agPrivate::NodePoints P(out->node0, m + 1);
    if (!P.complete()) {
        if (made)
            ag_spline_free(&out);
        return nullptr;
    }
    AG_CNODE* q = N;
    for (int j = 0; j <= m; ++j, q = q->next) {
        // Blending is only right on homogeneous points, so weighted ones are multiplied out here
        // and divided again at the end.
        if (bs->rat == AG_RAT_WEIGHTED) {
            double w = q->Pw[dim];
            for (int i = 0; i < dim; ++i)
                P[static_cast<size_t>(j)][i] = q->Pw[i] * w;
            P[static_cast<size_t>(j)][dim] = w;
        } else {
            ag_v_copy(q->Pw, P[static_cast<size_t>(j)], width);
        }
    }
    auto blend = [&](int k, int other, double alpha) {
        double* pk = P[static_cast<size_t>(k)];
        const double* po = P[static_cast<size_t>(other)];
        for (int i = 0; i < width; ++i)
            pk[i] = alpha * pk[i] + (1 - alpha) * po[i];
    };
    // Raise b to full multiplicity.
    AG_CNODE* R0 = ag_cnode_step(N, m);
    // Each pass inserts b once. The index k falls so that each blend reads a neighbour not yet
    // changed. With m = 2, knots 0, 1, 2, 3 and span [1, 2], alpha is (2 - 1) / (3 - 1) = 0.5 and
    // the last point becomes the mean of the last two.
    for (; R0 != N; R0 = R0->prev) {
        if (R0->t == N->next->t)
            continue;
        AG_CNODE* R = R0;
        AG_CNODE* L = N;
        for (int k = m; R != nullptr && R->t != N->next->t && L != nullptr && k >= 1; --k) {
            double dt = *R->t - *L->t;
            double alpha = dt != 0.0 ? (b - *L->t) / dt : 0.0;
            blend(k, k - 1, alpha);
            R = R->prev;
            L = L->prev;
        }
    }
    // Raise a to full multiplicity.
    for (AG_CNODE* K0 = ag_cnode_step(N, -(m - 1)); K0 != N; K0 = K0->next) {
        if (K0->t == N->t)
            continue;
        AG_CNODE* K = K0;
        // Here k rises for the same reason. The divisor takes b as every right-hand knot, which
        // holds only because b was raised first. In the same example beta is 0.5 and the first
        // point becomes the mean of the first two.
        for (int k = 0; K != nullptr && K->t != N->t && k < m; ++k) {
            double dt = b - *K->t;
            double beta = dt != 0.0 ? (b - a) / dt : 0.0;
            blend(k, k + 1, beta);
            K = K->next;
        }
    }
    if (bs->rat == AG_RAT_WEIGHTED)
        ag_spline_to_nonhomogeneous(out);
    // The points have changed, so any bounds in a reused box are marked as not valid.
    if (out->box != nullptr) {
        out->box->min[0] = 1;
        out->box->max[0] = -1;
    }
    out->node = out->node0;
    return out;
}

// Returns 0 on success and 1 on failure. With form 0, out is one flat array of (m + 1) * width
// numbers, so with width 4 point 2 starts at index 8; any other form takes an array of m + 1 row
// pointers.
int ag_spline_span_bezier_points(AG_SPLINE* bs, void* out, int form) {
    if (bs == nullptr || out == nullptr || bs->m < 1)
        return 1;
    if (form == 0 && bs->m > 50)
        return 1;
    AG_SPLINE* tmp = ag_spline_span_bezier(bs, nullptr);
    if (tmp == nullptr)
        return 1;
    const int width = ag_spline_width(tmp);
    AG_CNODE* q = tmp->node0;
    for (int j = 0; j <= bs->m && q != nullptr; ++j, q = q->next) {
        double* dst = form != 0 ? static_cast<double**>(out)[j]
                                : static_cast<double*>(out) + static_cast<long>(j) * width;
        ag_v_copy(q->Pw, dst, width);
    }
    ag_spline_free(&tmp);
    return 0;
}

// The coefficient a_k is C(m, k) times the k-th forward difference of the points. A rational
// spline comes back homogeneous, as the evaluators need. Missing points make it return null before
// anything is changed.
AG_SPLINE* ag_spline_bezier_to_power(AG_SPLINE* bs) {
    if (bs == nullptr || bs->m > 65 || bs->m < 0)
        return nullptr;
    const int m = bs->m;
    const agPrivate::NodePoints P(bs->node0, m + 1);
    if (!P.complete())
        return nullptr;
    bs->ctype = bs->ctype == AG_CTYPE_BEZIER01 ? AG_CTYPE_POWER01 : AG_CTYPE_POWER;
    ag_spline_to_homogeneous(bs);
    const int width = ag_spline_width(bs);
    for (int r = 1; r <= m; ++r) {
        for (int j = m; j >= r; --j)
            ag_v_sub(P[static_cast<size_t>(j)], P[static_cast<size_t>(j - 1)],
                     P[static_cast<size_t>(j)], width);
        // Row r - 1 is scaled only after row r was differenced against it. Points 1, 3, 4 become
        // 1, 2, 1, then 1, 2, -1, and scaling the middle by 2 gives 1 + 4u - u^2.
        if (r >= 2)
            ag_v_scale(ag_binomial_rows[m][r - 1], P[static_cast<size_t>(r - 1)],
                       P[static_cast<size_t>(r - 1)], width);
    }
    return bs;
}

// second, when given, is always set to null. The degree is tested before the extraction, so a
// refused call leaves out untouched.
AG_SPLINE* ag_spline_span_power(AG_SPLINE* bs, AG_SPLINE* out, AG_SPLINE** second) {
    if (second != nullptr)
        *second = nullptr;
    if (bs == nullptr || bs->m > 65)
        return nullptr;
    AG_SPLINE* r = ag_spline_span_bezier(bs, out);
    if (r == nullptr)
        return nullptr;
    return ag_spline_bezier_to_power(r);
}

AG_SPLINE* ag_spline_power_to_bezier(AG_SPLINE* bs) {
    if (bs == nullptr || bs->m > 65 || bs->m < 0)
        return nullptr;
    const int m = bs->m;
    const agPrivate::NodePoints P(bs->node0, m + 1);
    if (!P.complete())
        return nullptr;
    bs->ctype = bs->ctype == AG_CTYPE_POWER01 ? AG_CTYPE_BEZIER01 : AG_CTYPE_BEZIER;
    const int width = ag_spline_width(bs);
    // P_i is the sum over j <= i of C(i, j) / C(m, j) * a_j. Going from the top down keeps the
    // lower coefficients intact until they have been used. Coefficients 1, 4, -1 give P_2 = -1 + 1
    // + 4 = 4, then P_1 = 2 + 1 = 3.
    for (int i = m; i >= 0; --i) {
        double* pi = P[static_cast<size_t>(i)];
        ag_v_scale(1.0 / ag_binomial_rows[m][i], pi, pi, width);
        for (int j = 0; j < i; ++j)
            ag_v_add_scaled(pi, ag_binomial_rows[i][j] / ag_binomial_rows[m][j],
                            P[static_cast<size_t>(j)], pi, width);
    }
    ag_spline_to_nonhomogeneous(bs);
    ag_spline_form_reset(bs);
    // Comes after the conversion because the shape test reads Bezier weights, not power
    // coefficients.
    ag_spline_set_ctype(bs);
    return bs;
}

// Switches between powers of the local parameter and powers of x itself; a second call switches
// back, up to rounding. On the span [2, 4], 1 + 2u has b = 0.5 and c = -1 and becomes -1 + x.
void ag_spline_power_std(AG_SPLINE* bs) {
    if (bs == nullptr || bs->n != 1 ||
        (bs->ctype != AG_CTYPE_POWER && bs->ctype != AG_CTYPE_POWER_STD) || bs->m > 65)
        return;
    const int m = bs->m;
    if (bs->node0 == nullptr || bs->noden == nullptr)
        return;
    const agPrivate::NodePoints a(bs->node0, m + 1);
    if (!a.complete())
        return;
    double t0 = ag_knot(bs->node0), t1 = ag_knot(bs->noden);
    double b, c;
    if (bs->ctype == AG_CTYPE_POWER_STD) {
        c = t0;
        b = t1 - t0;
    } else {
        b = 1.0 / (t1 - t0);
        c = -b * t0;
    }
    // The coefficients of sum a_k (b x + c)^k in powers of x.
    const int width = ag_spline_width(bs);
    // Collected apart because each old coefficient a_k feeds all new ones from 0 to k.
    std::vector<double> fresh(static_cast<size_t>((m + 1) * width), 0.0);
    for (int k = 0; k <= m; ++k)
        for (int j = 0; j <= k; ++j) {
            double f = ag_binomial(k, j) * ag_pow_int(b, j) * ag_pow_int(c, k - j);
            for (int i = 0; i < width; ++i)
                fresh[static_cast<size_t>(j * width + i)] += f * a[static_cast<size_t>(k)][i];
        }
    for (int j = 0; j <= m; ++j)
        ag_v_copy(fresh.data() + j * width, a[static_cast<size_t>(j)], width);
    bs->ctype = bs->ctype == AG_CTYPE_POWER ? AG_CTYPE_POWER_STD : AG_CTYPE_POWER;
}

// Classifies a one-span curve by degree and weights, stores the type and returns it; anything
// unrecognized gets 0. A spline with a custom evaluator keeps its type.
int ag_spline_set_ctype(AG_SPLINE* bs) {
    if (bs == nullptr)
        return 0;
    if (ag_spline_has_custom_eval(bs))
        return bs->ctype;
    int type = 0;
    if (bs->m == 1 && bs->n == 1) {
        type = AG_CTYPE_LINE;
    } else if (bs->m == 2 && bs->n == 1) {
        if (bs->rat == 0) {
            type = AG_CTYPE_PARABOLA;
        } else if (bs->node0 != nullptr && bs->node0->next != nullptr &&
                   bs->node0->next->next != nullptr) {
            double w0 = bs->node0->Pw[bs->dim];
            double w1 = bs->node0->next->Pw[bs->dim];
            double w2 = bs->node0->next->next->Pw[bs->dim];
            if (w1 * w1 > AG_EPS2) {
                // This ratio does not change when the weights are rescaled together. Weights 1,
                // sqrt(0.5), 1 give 2, an ellipse; 1, 2, 1 give 0.25, a hyperbola. A middle weight
                // near zero is left unclassified.
                double k = w0 * w2 / (w1 * w1);
                if (std::fabs(k - 1) < AG_TINY)
                    type = AG_CTYPE_PARABOLA;
                else if (k > 1)
                    type = AG_CTYPE_ELLIPSE;
                else
                    type = AG_CTYPE_HYPERBOLA;
            }
        }
    }
    bs->ctype = type;
    return type;
}

// The rat test makes a repeated call do nothing, so points are never multiplied twice.
void ag_spline_to_homogeneous(AG_SPLINE* bs) {
    if (bs == nullptr || bs->rat != AG_RAT_WEIGHTED)
        return;
    const int dim = bs->dim;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next)
        if (nd->Pw != nullptr)
            for (int i = 0; i < dim; ++i)
                nd->Pw[i] *= nd->Pw[dim];
    bs->rat = AG_RAT_HOMOGENEOUS;
}

void ag_spline_to_nonhomogeneous(AG_SPLINE* bs) {
    if (bs == nullptr || bs->rat != AG_RAT_HOMOGENEOUS)
        return;
    const int dim = bs->dim;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd->Pw == nullptr)
            continue;
        double w = nd->Pw[dim];
        // A zero weight cannot be divided by, so such a point keeps its homogeneous coordinates.
        if (w == 0.0 || w == 1.0)
            continue;
        for (int i = 0; i < dim; ++i)
            nd->Pw[i] /= w;
    }
    bs->rat = AG_RAT_WEIGHTED;
}

// Mode 1 multiplies the coordinates by the weight, any other mode divides. It stops at count or at
// the list's end, whichever comes first; each point needs dim + 1 numbers.
void ag_points_weight(int mode, AG_PNODE* list, int count, int dim) {
    AG_PNODE* e = list;
    for (int c = 0; c < count && e != nullptr; ++c, e = e->next) {
        if (e->P == nullptr)
            continue;
        double w = e->P[dim];
        if (w == 0.0 || w == 1.0)
            continue;
        for (int i = 0; i < dim; ++i)
            e->P[i] = mode == 1 ? e->P[i] * w : e->P[i] / w;
    }
}

// U points at the span's first knot inside a longer array: entries U[1 - m] to U[m] are read, so
// negative indices must be valid. x belongs to [U[0], U[1]], and U[0] < U[1] keeps every divisor
// above zero. N receives the d-th derivatives of the m + 1 functions on that span.
void ag_basis_derivs(const double* U, int m, double x, double* N, int d) {
    if (m < d) {
        for (int j = 0; j <= m; ++j)
            N[j] = 0.0;
        return;
    }
    N[0] = 1.0;
    for (int i = 1; i <= m - d; ++i)
        for (int j = i; j >= 0; --j) {
            double v = 0.0;
            if (j > 0)
                v += (x - U[j - i]) * N[j - 1] / (U[j] - U[j - i]);
            if (j < i)
                v += (U[j + 1] - x) * N[j] / (U[j + 1] - U[j + 1 - i]);
            N[j] = v;
        }
    // The last d degree steps differentiate instead of interpolating, so x drops out. For m = 1, d
    // = 1 on [0, 1] the result is -1, 1.
    for (int i = m - d + 1; i <= m; ++i)
        for (int j = i; j >= 0; --j) {
            double v = 0.0;
            if (j > 0)
                v += N[j - 1] / (U[j] - U[j - i]);
            if (j < i)
                v -= N[j] / (U[j + 1] - U[j + 1 - i]);
            N[j] = i * v;
        }
}

void ag_basis_all_derivs(const double* U, int m, double x, double** rows, int d) {
    int top = d < m ? d : m;
    for (int k = 0; k <= top; ++k)
        ag_basis_derivs(U, m, x, rows[k], k);
    for (int k = top + 1; k <= d; ++k)
        for (int j = 0; j <= m; ++j)
            rows[k][j] = 0.0;
}

// Turns the basis derivatives N into those of the rational basis w_i N_i / W. The weighted sum W
// must not be zero.
void ag_rational_basis_derivs(int m, double* const* N, int d, const double* w, double** R) {
    double W = 0.0;
    for (int i = 0; i <= m; ++i) {
        R[0][i] = w[i] * N[0][i];
        W += R[0][i];
    }
    for (int i = 0; i <= m; ++i)
        R[0][i] /= W;
    std::vector<double> Wk(static_cast<size_t>(d) + 1, 0.0);
    for (int k = 1; k <= d; ++k) {
        double s = 0.0;
        for (int i = 0; i <= m; ++i) {
            R[k][i] = w[i] * N[k][i] / W;
            s += R[k][i];
        }
        // Holds the k-th derivative of W divided by W. It must be summed before the correction
        // below alters row k.
        Wk[static_cast<size_t>(k)] = s;
    }
    // Quotient rule again: row k needs all lower rows finished, so k rises.
    for (int k = 1; k <= d; ++k)
        for (int j = 0; j < k; ++j) {
            double f = ag_binomial(k, j) * Wk[static_cast<size_t>(k - j)];
            for (int i = 0; i <= m; ++i)
                R[k][i] -= f * R[j][i];
        }
}

// c holds plain derivatives, not divided by factorials; dividing by k at each Horner step supplies
// them. For c = 1, 2, 6 and x = 2 the steps are 6, 8, 17.
double ag_taylor_eval(double x, const double* c, int n) {
    if (n < 0)
        return 0.0;
    double r = c[n];
    for (int k = n; k >= 1; --k)
        r = x * r / k + c[k - 1];
    return r;
}

// Divides the k-th derivative by k!, so 1, 2, 6 becomes 1, 2, 3. src and dst may be the same
// array, since each entry is read before it is written.
double* ag_derivs_to_taylor(const double* src, double* dst, int n) {
    double f = 1.0;
    for (int k = 0; k <= n; ++k) {
        if (k > 1)
            f *= k;
        dst[k] = src[k] / f;
    }
    return dst;
}
