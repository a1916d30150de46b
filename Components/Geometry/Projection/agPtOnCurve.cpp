/*
 * Decides whether a point lies within a tolerance of a curve and finds the parameter there. A
 * curve hands the point to its splines in turn; a spline narrows the search with box tests, copies
 * the spans that are left as one-span Beziers and picks a straight, conic or general inverse by
 * degree. The inverses produce candidate parameters, and a candidate counts once the span
 * evaluated there is within tolerance of the point. The general inverse needs the roots of a
 * Bernstein polynomial, which a solver finds by working down from the highest derivative. What is
 * written through t has a meaning only when the return value is 1.
 */
#include "Components/Geometry/Projection/agPtOnCurve.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agConicSpan.h"

#include <cmath>
#include <initializer_list>

namespace {

// Plain coordinates and weight of a node's control point.
double ptOnRead(const AG_SPLINE* bs, const AG_CNODE* node, double* P) {
    // In homogeneous form the stored coordinates are already multiplied by the weight, so (6, 4)
    // with weight 2 reads as (3, 2). The other rational form keeps plain coordinates and carries
    // the weight at index dim. The callers' buffers hold 16 values, which bounds dim.
    const int dim = bs->dim;
    const double w = bs->rat != 0 ? node->Pw[dim] : 1.0;
    for (int i = 0; i < dim; ++i)
        P[i] = bs->rat == AG_RAT_HOMOGENEOUS ? node->Pw[i] / w : node->Pw[i];
    return w;
}

// An object without a box counts as far away, so the caller gives up on it instead of testing it
// exactly.
bool ptOnNear(void* ob, const double* P, double x2, int dim) {
    AG_BOX* box = ag_box_of(ob);
    return box != nullptr && ag_box_near_point(box, P, x2, dim) != 0;
}

// The one-span copy's end knot and point equal to P within x.
bool ptOnAtEnd(AG_SPLINE* S, const double* P, double x, double* t) {
    AG_CNODE* last = S->noden;
    if (last == nullptr || last->t == nullptr)
        return false;
    double E[16];
    if (ag_eval_point(*last->t, S, E) < 0)
        return false;
    if (!(ag_v_dist2(E, P, S->dim) <= x * x))
        return false;
    *t = *last->t;
    return true;
}

// Up to degree 43 the working copy fits on the stack; higher degrees allocate.
constexpr int kBernStack = 44;

bool ptOnFinite(const double* P, int dim) {
    for (int i = 0; i < dim; ++i)
        if (!std::isfinite(P[i]))
            return false;
    return true;
}

} // namespace

// De Casteljau's scheme: n rounds of blending neighbours with the weights (b - x) / h and (x - a)
// / h leave the value in w[0]. For c = {0, 2, 0} on [0, 1] at x = 0.5 the rounds give {1, 1} and
// then 1. The interval must not be empty, and the result is 0.0 when memory cannot be had.
double ag_bern_eval(int n, const double* c, double a, double b, double x) {
    double tmp[kBernStack];
    double* w = n + 1 <= kBernStack ? tmp : ag_dbl_alloc(static_cast<size_t>(n + 1));
    if (w == nullptr)
        return 0.0;
    // The blending overwrites its input, and the root finder evaluates the same coefficients many
    // times, so it works on a copy.
    for (int i = 0; i <= n; ++i)
        w[i] = c[i];
    const double h = b - a;
    for (int k = n; k > 0; --k)
        for (int i = 0; i < k; ++i)
            w[i] = ((x - a) * w[i + 1] + (b - x) * w[i]) / h;
    const double value = w[0];
    if (w != tmp)
        ag_dbl_free(&w, static_cast<size_t>(n + 1));
    return value;
}

// Apart from the factor k / (b - a) these are the Bernstein coefficients of the derivative, so {1,
// 3, 2} gives {2, -1}. The factor is positive and moves no root, so it is left out. The input
// holds k + 1 values.
void ag_bern_diff(int k, const double* in, double* out) {
    for (int i = 0; i < k; ++i)
        out[i] = in[i + 1] - in[i];
}

double ag_bern_eval_cb(double x, void* record) {
    const auto* r = static_cast<const AG_BERN_POLY*>(record);
    return ag_bern_eval(r->degree, r->c, r->a, r->b, x);
}

// Between neighbouring roots of its derivative a polynomial is monotone, so a sign change there
// brackets exactly one root. The search therefore starts at the linear row of the difference table
// and goes down to the polynomial itself, using the roots of one level as the break points of the
// next. Values within AG_EPS10 of zero count as zero; this is an absolute test, so the scale of
// the coefficients matters.
int ag_bern_roots(const double* c, int n, double a, int withA, double b, int withB, double* roots) {
    if (c == nullptr || roots == nullptr || n < 0 || !(b > a))
        return 0;
    const double dz = AG_EPS10;
    int count = 0;
    if (withA != 0 && ag_sign_tol(c[0], dz) == 0)
        roots[count++] = a;
    if (n >= 1) {
        // Difference table: row k (degree n - k) starts at rows[k].
        const size_t cells = static_cast<size_t>(n + 1) * static_cast<size_t>(n + 2) / 2;
        // The table is followed by two root lists of n + 2 entries. For n = 7 this makes 36 + 18 =
        // 54 doubles, which fits the 57 on the stack; n = 8 needs 45 + 20 = 65 and is allocated.
        const size_t need = cells + 2 * static_cast<size_t>(n + 2);
        double stack[kBernStack + 13];
        double* table = need <= sizeof(stack) / sizeof(double) ? stack : ag_dbl_alloc(need);
        if (table == nullptr)
            return count;
        double* row = table;
        double* lastRow = nullptr;
        double* levelRoots = table + cells;       // roots of the level above
        double* nextRoots = levelRoots + (n + 2); // roots being found
        // Rows 0..n of the table, packed.
        double* rows[64];
        double** rowPtr = n + 1 <= 64 ? rows : nullptr;
        double** heapRows = nullptr;
        if (rowPtr == nullptr) {
            heapRows =
                static_cast<double**>(ag_alloc(sizeof(double*) * static_cast<size_t>(n + 1)));
            rowPtr = heapRows;
        }
        if (rowPtr != nullptr) {
            for (int k = 0; k <= n; ++k) {
                if (k == 0)
                    for (int i = 0; i <= n; ++i)
                        row[i] = c[i];
                else
                    ag_bern_diff(n - k + 1, lastRow, row);
                rowPtr[k] = row;
                lastRow = row;
                row += n - k + 1;
            }
            int nLevel = 0;
            // Row n is a constant and has no roots to pass on, so the linear row starts with b as
            // its sole break point.
            for (int k = n - 1; k >= 0; --k) {
                AG_BERN_POLY poly{rowPtr[k], a, b, n - k};
                int nNext = 0;
                levelRoots[nLevel] = b;
                const int nBreaks = nLevel + 1;
                int s = ag_sign_tol(ag_bern_eval(n - k, rowPtr[k], a, b, a), dz);
                double q = a;
                bool lastRecorded = false;
                for (int j = 0; j < nBreaks; ++j) {
                    const double p = levelRoots[j];
                    const int sj = ag_sign_tol(ag_bern_eval(n - k, rowPtr[k], a, b, p), dz);
                    lastRecorded = false;
                    // A zero at the left end was recorded in the step before or is a itself, so
                    // the interval adds nothing. A root that touches zero without a sign change is
                    // caught because it is also a root of the derivative and so a break point.
                    if (s != 0) {
                        if (sj == 0) {
                            nextRoots[nNext++] = p;
                            lastRecorded = true;
                        } else if (sj != s) {
                            nextRoots[nNext++] = ag_root_find(q, p, 0.0, ag_bern_eval_cb, &poly);
                        }
                    }
                    s = sj;
                    q = p;
                }
                // A zero at b was just stored like an interior root. It is taken out again so that
                // withB alone decides whether the end is reported.
                if (lastRecorded)
                    --nNext;
                for (int j = 0; j < nNext; ++j)
                    levelRoots[j] = nextRoots[j];
                nLevel = nNext;
            }
            for (int j = 0; j < nLevel; ++j)
                roots[count++] = levelRoots[j];
        }
        if (heapRows != nullptr)
            ag_dealloc(&heapRows, sizeof(double*) * static_cast<size_t>(n + 1));
        if (table != stack)
            ag_dbl_free(&table, need);
    }
    if (withB != 0 && ag_sign_tol(c[n], dz) == 0 && !(count > 0 && roots[count - 1] == b))
        roots[count++] = b;
    return count;
}

// Expects bs->node to be the span in question and reads m + 1 control points from there. With
// positive weights the span lies inside their convex hull and so inside this box: 0 rules the span
// out, while 1 merely allows a closer test. A missing node or point gives 0.
int ag_span_hull_near(const double* P, double x2, AG_SPLINE* bs) {
    if (bs == nullptr || bs->node == nullptr || P == nullptr)
        return 0;
    const int dim = bs->dim;
    double lo[16], hi[16], Q[16];
    AG_CNODE* q = bs->node;
    for (int j = 0; j <= bs->m; ++j, q = q->next) {
        if (q == nullptr || q->Pw == nullptr)
            return 0;
        ptOnRead(bs, q, Q);
        for (int i = 0; i < dim; ++i) {
            lo[i] = j == 0 ? Q[i] : std::fmin(lo[i], Q[i]);
            hi[i] = j == 0 ? Q[i] : std::fmax(hi[i], Q[i]);
        }
    }
    AG_BOX box{lo, hi};
    return ag_box_near_point(&box, P, x2, dim);
}

// The distance from P0 as a fraction of the chord length gives the parameter. That distance has no
// sign, so a point behind P0 or off the line also gets a fraction; the evaluation at the end turns
// it down.
int ag_pt_on_line_span(AG_SPLINE* S, const double* P, double* t, double x) {
    if (S == nullptr || S->node0 == nullptr || S->node0->next == nullptr)
        return 0;
    const int dim = S->dim;
    if (P == nullptr || !ptOnFinite(P, dim))
        return 0;
    double P0[16], P1[16];
    const double w0 = ptOnRead(S, S->node0, P0);
    const double w1 = ptOnRead(S, S->node0->next, P1);
    const double t0 = *S->node0->t, t1 = *S->node0->next->t;
    const double L2 = ag_v_dist2(P1, P0, dim);
    double c = L2 > 0.0 ? std::sqrt(ag_v_dist2(P, P0, dim) / L2) : 0.0;
    // With unequal weights, equal steps in t are not equal steps along the chord, and this inverts
    // the rational blend. For c = 0.5, w0 = 1 and w1 = 3 it gives 0.5 / (0.5 + 1.5) = 0.25.
    if (S->rat != 0) {
        const double den = c * w0 + (1 - c) * w1;
        c = den != 0.0 ? c * w0 / den : 0.0;
    }
    c = ag_clamp(c, 0.0, 1.0);
    *t = (1 - c) * t0 + c * t1;
    double Q[16];
    if (ag_eval_point(*t, S, Q) < 0)
        return 0;
    return ag_v_dist2(Q, P, dim) <= x * x ? 1 : 0;
}

// Where the span passes through P, the product (P - S(t)) . d with the chord d is zero, so the
// roots of that product are the candidates. The ends are not asked for, since ag_pt_on_spline
// tests them itself. The fixed arrays set the limit of degree 40: m + 1 coefficients and m + 2
// roots.
int ag_pt_on_span(AG_SPLINE* S, const double* P, double* t, double x2) {
    if (S == nullptr || S->node0 == nullptr || S->noden == nullptr || S->m < 1 || S->m > 40)
        return 0;
    const int dim = S->dim, m = S->m;
    if (P == nullptr || !ptOnFinite(P, dim))
        return 0;
    const double t0 = *S->node0->t, t1 = *S->noden->t;
    double B[16], E[16], d[16];
    if (ag_eval_point(t0, S, B) < 0 || ag_eval_point(t1, S, E) < 0)
        return 0;
    ag_v_sub(E, B, d, dim);
    const double c = ag_v_dot(P, d, dim);
    double k[41], roots[43], Q[16];
    AG_CNODE* q = S->node0;
    for (int i = 0; i <= m; ++i, q = q->next) {
        if (q == nullptr || q->Pw == nullptr)
            return 0;
        // Multiplying by the weight clears the common denominator of a rational span and leaves an
        // ordinary polynomial with the same roots.
        const double w = ptOnRead(S, q, Q);
        k[i] = c - ag_v_dot(Q, d, dim);
        if (S->rat != 0)
            k[i] *= w;
    }
    const int n = ag_bern_roots(k, m, t0, 0, t1, 0, roots);
    // The span can cross the plane through P more than once, so the roots are measured in turn
    // until one is close enough.
    for (int i = 0; i < n; ++i) {
        *t = roots[i];
        if (ag_eval_point(*t, S, Q) >= 0 && ag_v_dist2(Q, P, dim) <= x2)
            return 1;
    }
    return 0;
}

int ag_pt_on_conic_span(AG_SPLINE* S, AG_CONIC_SPAN* rec, const double* P, double* t, double x,
                        int* flag) {
    if (S == nullptr || S->m != 2) {
        if (flag != nullptr)
            *flag = 1;
        return 0;
    }
    AG_CONIC_SPAN local{};
    if (rec == nullptr)
        rec = &local;
    // A record passed in is reused only while it belongs to this spline and its current span.
    if (rec->type == 0 || rec->spline != S || rec->node != S->node)
        ag_spline_span_conic(S, rec);
    if (rec->type == 0)
        return ag_pt_on_span(S, P, t, x * x);
    const double* D = rec->data;
    const double ff = D[21], fg = D[22], gg = D[23];
    const double Dt = -D[28];
    // A determinant that is small against ff * gg means the two directions are almost parallel,
    // and dividing by it would magnify rounding errors.
    if (std::fabs(Dt) < ff * gg * AG_SQRT_EPS || std::fabs(Dt) < AG_EPS10)
        return ag_pt_on_span(S, P, t, x * x);
    const int dim = S->dim;
    if (P == nullptr || !ptOnFinite(P, dim))
        return 0;
    // The third component stays zero in 2-D, so the three-term products below serve both
    // dimensions.
    double v[3] = {0, 0, 0};
    for (int i = 0; i < dim; ++i)
        v[i] = P[i] - D[4 + i];
    if (dim == 3 && std::fabs(ag_v_dot(v, rec->normal, 3)) > x)
        return 0;
    const double vf = ag_v_dot(v, D + 12, 3), vg = ag_v_dot(v, D + 15, 3);
    double G = (vg * fg - vf * gg) / Dt;
    double I = (vf * fg - vg * ff) / Dt;
    double K = 1 - G - I;
    // Rounding can leave a point on the triangle's border slightly negative. Clearing that keeps
    // it from being rejected below and keeps the square roots real.
    for (double* z : {&G, &I, &K})
        if (*z < 0 && *z > -AG_EPS10)
            *z = 0;
    if (G < 0 || I < 0 || K < 0)
        return 0;
    const double w0 = D[18], w2 = D[20];
    if (std::fabs(G * I - D[26] * K * K) > x)
        return 0;
    double a;
    if (G >= 0.5)
        a = I == 0 ? 0.0 : std::sqrt(I * w0) / (std::sqrt(G * w2) + std::sqrt(I * w0));
    else
        a = G == 0 ? 1.0 : 1 - std::sqrt(G * w2) / (std::sqrt(I * w0) + std::sqrt(G * w2));
    const double t0 = D[31], t1 = D[32];
    double tt = t0 + a * (t1 - t0);
    if (std::fabs(tt - t0) < 1e-10)
        tt = t0;
    else if (std::fabs(tt - t1) < 1e-10)
        tt = t1;
    *t = tt;
    // The residual above is algebraic, not a distance: a point farther than
    // x can pass it, so the answer is confirmed on the span itself.
    double Q[16];
    if (ag_eval_point(tt, S, Q) < 0)
        return 0;
    return ag_v_dist2(Q, P, dim) <= x * x ? 1 : 0;
}

// Tests the start point first and then the spans in order, stopping at the first hit, which need
// not be the nearest one. A negative or NaN tolerance gives 0.
int ag_pt_on_spline(AG_SPLINE* bs, const double* P, double* t, double x, int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (bs == nullptr || P == nullptr || bs->node0 == nullptr || bs->noden == nullptr)
        return 0;
    const int dim = bs->dim;
    const double x2 = x * x;
    if (!ptOnFinite(P, dim) || !(x >= 0) || !ptOnNear(bs, P, x2, dim))
        return 0;
    AG_CNODE* saved = bs->node;
    double B[16];
    if (ag_eval_point(*bs->node0->t, bs, B) >= 0 && ag_v_dist2(B, P, dim) <= x2) {
        *t = *bs->node0->t;
        return 1;
    }
    int found = 0;
    for (AG_CNODE* N = bs->node0; N != bs->noden && N != nullptr && found == 0; N = N->next) {
        // Repeated knots make empty spans. Two nodes may share one knot value or hold equal ones,
        // so both cases are skipped.
        if (N->next == nullptr || N->t == N->next->t || *N->t == *N->next->t)
            continue;
        bs->node = N;
        if (ag_span_hull_near(P, x2, bs) == 0)
            continue;
        AG_SPLINE* S = ag_spline_span_bezier(bs, nullptr);
        if (S == nullptr)
            continue;
        S->node = S->node0;
        // The end of one span is the start of the next, so this test together with the start test
        // above covers the knots.
        if (ptOnAtEnd(S, P, x, t)) {
            found = 1;
        } else if (ptOnNear(S, P, x2, dim)) {
            if (S->m == 1)
                found = ag_pt_on_line_span(S, P, t, x);
            else if (S->m == 2)
                found = ag_pt_on_conic_span(S, nullptr, P, t, x, flag);
            else
                found = ag_pt_on_span(S, P, t, x2);
        }
        ag_spline_free(&S);
    }
    bs->node = saved;
    return found;
}

// The first spline that answers wins, even if a later one is nearer, and t is a parameter of that
// spline.
int ag_pt_on_curve(AG_CURVE* crv, const double* P, double* t, double x, int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (crv == nullptr || crv->bs0 == nullptr || P == nullptr || !ptOnFinite(P, crv->dim))
        return 0;
    if (!ptOnNear(crv, P, x * x, crv->dim))
        return 0;
    AG_SPLINE* bs = crv->bs0;
    for (int i = 0; i < crv->nbs && bs != nullptr; ++i, bs = bs->next) {
        if (ag_pt_on_spline(bs, P, t, x, flag) != 0)
            return 1;
        if (bs->next == crv->bs0)
            break;
    }
    return 0;
}
