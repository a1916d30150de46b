/*
 * Finds the zeros of a spline's first coordinate within a tolerance and returns them as a linked
 * list of events. The coordinate is copied into a one-dimensional work spline whose knot spans are
 * walked in order: runs of control values settle the easy spans, and the others become Bernstein
 * polynomials. Their roots come from recursion on the derivative, which yields monotone pieces,
 * and a bracketed search in each piece that changes sign. Events gather in a builder; closing
 * passes join neighbouring zero intervals and classify the roots. The caller owns the list and
 * releases it with ag_zero_list_free.
 */
#include "Components/Geometry/Kernel/agZeros.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agSpline.h"

#include <cmath>
#include <vector>

namespace {

// Cap on the guarded Newton loop; a bracket still open after that many steps goes to Brent's
// method.
constexpr int kIterations = 63;

int signOf(double v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// What polyValue needs to evaluate the polynomial behind the untyped pointer of ag_root_brent; it
// borrows both arrays.
struct PolyData {
    const double* c;
    int n;
    double* work;
};

double polyValue(double t, void* data) {
    auto* d = static_cast<PolyData*>(data);
    double v = 0, dv = 0;
    ag_bezier_eval(d->c, t, d->n, &v, &dv, d->work);
    return v;
}

} // namespace

// De Casteljau evaluation of the degree-n Bernstein polynomial c[0..n], with the derivative when
// deriv is not null. A given work array needs n + 1 entries and is overwritten; with null a local
// copy is used, so c stays intact either way. Degree 0 gives the constant, a negative degree gives
// 0.
void ag_bezier_eval(const double* c, double t, int n, double* value, double* deriv, double* work) {
    if (n < 1) {
        *value = n == 0 ? c[0] : 0.0;
        if (deriv != nullptr)
            *deriv = 0.0;
        return;
    }
    if (n == 1) {
        *value = (1 - t) * c[0] + t * c[1];
        if (deriv != nullptr)
            *deriv = c[1] - c[0];
        return;
    }
    std::vector<double> local;
    double* w = work;
    if (w == nullptr) {
        local.assign(c, c + n + 1);
        w = local.data();
    } else {
        for (int i = 0; i <= n; ++i)
            w[i] = c[i];
    }
    // Stopping at level 2 leaves the last two points in w[0] and w[1], and n times their
    // difference is the derivative. For c = {1, -1, 1} at t = 0.5 both are 0, so value and slope
    // are 0.
    for (int level = n; level > 1; --level)
        for (int j = 0; j < level; ++j)
            w[j] = (1 - t) * w[j] + t * w[j + 1];
    *value = (1 - t) * w[0] + t * w[1];
    if (deriv != nullptr)
        *deriv = n * (w[1] - w[0]);
}

// Root of the polynomial between a and b. An end where the value is exactly 0 is returned as it
// is, a first. Equal signs at the ends give -1, which cannot be mistaken for a root because the
// callers work on [0, 1].
double ag_bezier_root_in(double a, double b, int n, double* work, const double* c) {
    double fa = 0, fb = 0, d = 0;
    ag_bezier_eval(c, a, n, &fa, &d, work);
    ag_bezier_eval(c, b, n, &fb, &d, work);
    if (fa == 0)
        return a;
    if (fb == 0)
        return b;
    if (signOf(fa) == signOf(fb))
        return -1;
    // The end values are kept before the bracket shrinks: they set the scale for judging a small
    // residual after the loop.
    const double fa0 = std::fabs(fa), fb0 = std::fabs(fb);
    // Direction of the crossing, which picks the right one of a quadratic's two roots.
    const int rise = signOf(fb - fa);
    if (n == 2) {
        const double h = c[0] - 2 * c[1] + c[2];
        if (h != 0) {
            double root;
            if (c[1] != c[0]) {
                // With s the sign of c[0] - c[1] the two terms of q add without cancelling. q / h
                // is the rising root when s is 1 and the falling one when s is -1; c[0] / q is the
                // other. For c = {-1, 0, 3} on [0, 1], h = 2, s = -1 and q = -2.732; the crossing
                // rises, so the root is -1 / -2.732 = 0.366.
                const double s = signOf(c[0] - c[1]);
                const double disc = c[1] * c[1] - c[0] * c[2];
                const double q = (c[0] - c[1]) + s * std::sqrt(disc > 0 ? disc : 0);
                root = signOf(c[0] - c[1]) == rise ? q / h : (q != 0 ? c[0] / q : -1);
            } else {
                // Without a linear term the polynomial is h t^2 + c[0], whose roots lie
                // symmetrically about 0; the rising one is positive when h is positive.
                root = std::sqrt(std::fabs(c[0] / h));
                if (signOf(h) != rise)
                    root = -root;
            }
            if (root > a && root < b) {
                double fr = 0;
                ag_bezier_eval(c, root, n, &fr, &d, work);
                if (fr == 0)
                    return root;
                // Rounding can leave the closed-form root slightly off; if it still has a's sign
                // it becomes the new lower end, and the iteration finishes the work.
                if (signOf(fr) == signOf(fa)) {
                    a = root;
                    fa = fr;
                }
            }
        }
    }
    // Newton's method guarded by bisection, from b.
    double lo = a, hi = b, flo = fa, fhi = fb;
    double x = b, dx = 0, dxOld = 0;
    bool converged = false;
    for (int it = 0; it < kIterations; ++it) {
        double f = 0, df = 0;
        ag_bezier_eval(c, x, n, &f, &df, work);
        if (f == 0) {
            return x;
        }
        // Replacing the end whose sign matches keeps the crossing between lo and hi.
        if (signOf(f) == signOf(flo)) {
            lo = x;
            flo = f;
        } else {
            hi = x;
            fhi = f;
        }
        // A Newton step is accepted if it stays strictly inside the bracket and is at most half
        // the step before last. That earlier step is still 0 in the first two rounds, so both of
        // them bisect.
        const double before = dxOld;
        dxOld = dx;
        bool newton = false;
        if (df != 0) {
            const double step = f / df;
            const double y = x - step;
            const bool inside = (y > lo && y < hi) || (y > hi && y < lo);
            if (inside && std::fabs(step) <= std::fabs(before) / 2) {
                dx = step;
                x = y;
                newton = true;
            }
        }
        if (!newton) {
            dx = (hi - lo) / 2;
            x = lo + dx;
        }
        const double better = std::fabs(flo) < std::fabs(fhi) ? lo : hi;
        // The step has become negligible against the better end, or the bracket has closed to a
        // point.
        if (std::fabs(dx) <= std::fabs(better) * AG_EPS / 2 || lo == hi) {
            converged = true;
            break;
        }
    }
    const double fmin = std::fabs(flo) < std::fabs(fhi) ? std::fabs(flo) : std::fabs(fhi);
    const double best = std::fabs(flo) < std::fabs(fhi) ? lo : hi;
    // Without convergence the better end is still good enough when its residual is tiny beside the
    // smaller starting value. Equal signs leave no bracket, which Brent's method needs, so that
    // case returns here too.
    if (converged || fmin <= AG_EPS * (fa0 < fb0 ? fa0 : fb0) || signOf(flo) == signOf(fhi))
        return converged ? x : best;
    PolyData data{c, n, work};
    // The floor of AG_TINY keeps the tolerance from vanishing when the best estimate is at or near
    // 0.
    double tol = std::fabs(best) * AG_EPS / 2;
    if (tol < AG_TINY)
        tol = AG_TINY;
    return ag_root_brent(lo, hi, flo, fhi, tol, polyValue, &data);
}

// Recursive root finder; c and *np are changed when the true degree is lower, so callers pass a
// copy if they still need the coefficients. work is scratch for ag_bezier_eval and can be shared
// by the recursion levels, since nothing in it outlives a call.
int ag_bezier_roots(double* c, int* np, double* roots, double* work) {
    int n = *np;
    // A cubic whose t^3 term is exactly 0 is rewritten as a quadratic, and that as a line if its
    // t^2 term is 0 too. {0, 1, 2, 3} becomes {0, 1.5, 3} and then {0, 3}.
    if (n == 3 && 3 * (c[2] - c[1]) + (c[0] - c[3]) == 0) {
        const double mid = (3 * (c[2] + c[1]) - c[0] - c[3]) / 4;
        c[1] = mid;
        c[2] = c[3];
        n = 2;
    }
    if (n == 2 && c[0] - 2 * c[1] + c[2] == 0) {
        c[1] = c[2];
        n = 1;
    }
    *np = n;
    int count = 0;
    if (n < 1)
        return 0;
    if (c[0] == 0) {
        roots[count++] = 0.0;
        int first = -1;
        for (int i = 1; i <= n; ++i)
            if (c[i] != 0) {
                first = i;
                break;
            }
        bool sameSign = true;
        if (first > 0)
            for (int i = first + 1; i <= n; ++i)
                if (c[i] != 0 && signOf(c[i]) != signOf(c[first]))
                    sameSign = false;
        if (n == 1 || first < 0 || sameSign)
            return count;
    }
    if (n == 1) {
        // This root is not clipped to [0, 1]: {1, 2} gives -1. The recursion below and
        // ag_spline_zeros both discard values outside the range.
        roots[count++] = c[1] == 0 ? 1.0 : c[0] / (c[0] - c[1]);
        return count;
    }
    // Monotone pieces between the roots of the derivative.
    std::vector<double> d(static_cast<size_t>(n)), splits(static_cast<size_t>(n) + 1),
        inner(static_cast<size_t>(n) + 1);
    // The factor n of the derivative is left out, as it does not move the roots.
    for (int i = 0; i < n; ++i)
        d[static_cast<size_t>(i)] = c[i + 1] - c[i];
    int dn = n - 1;
    int k = ag_bezier_roots(d.data(), &dn, inner.data(), work);
    int s = 0;
    for (int i = 0; i < k; ++i) {
        const double r = inner[static_cast<size_t>(i)];
        // Split points must ascend strictly inside (0, 1), so that no piece is empty; 1 closes the
        // last piece.
        if (r > 0 && r < 1 && (s == 0 || r > splits[static_cast<size_t>(s - 1)]))
            splits[static_cast<size_t>(s++)] = r;
    }
    splits[static_cast<size_t>(s++)] = 1.0;
    double lo = 0, flo = c[0], dv = 0;
    for (int i = 0; i < s; ++i) {
        const double hi = splits[static_cast<size_t>(i)];
        double fhi = 0;
        ag_bezier_eval(c, hi, n, &fhi, &dv, work);
        // A zero exactly at a split covers roots that touch without crossing. It ends one piece
        // and starts the next, where flo == 0 stops it from being searched for again.
        if (fhi == 0) {
            if (count == 0 || roots[count - 1] != hi)
                roots[count++] = hi;
        } else if (flo != 0 && signOf(flo) != signOf(fhi)) {
            const double r = ag_bezier_root_in(lo, hi, n, work, c);
            if (r >= 0 && (count == 0 || roots[count - 1] != r))
                roots[count++] = r;
        }
        lo = hi;
        flo = fhi;
    }
    return count;
}

// Updates the lengths of the current runs of non-positive, non-negative and in-band values. A 0
// extends both sign runs: 1, 0, -2 leaves the non-negative run at 0 and the non-positive run at 2.
int ag_sign_runs(double value, double tol, int* nonPositive, int* nonNegative, int* band) {
    *nonNegative = value >= 0 ? *nonNegative + 1 : 0;
    *nonPositive = value <= 0 ? *nonPositive + 1 : 0;
    *band = std::fabs(value) <= tol ? *band + 1 : 0;
    return 0;
}

// Appends a cleared record at the end of the list, starting from any member, and returns that
// record rather than the head; null when the allocation fails.
AG_ZERO* ag_zero_new(AG_ZERO* list) {
    auto* z = static_cast<AG_ZERO*>(ag_alloc(sizeof(AG_ZERO)));
    if (z == nullptr)
        return nullptr;
    *z = AG_ZERO{0.0, nullptr, nullptr, 0, 0, 0, 0, 0};
    if (list != nullptr) {
        while (list->next != nullptr)
            list = list->next;
        list->next = z;
        z->prev = list;
    }
    return z;
}

// Accepts any member, since it first walks back to the head. Returns 1 when there is nothing to
// free.
int ag_zero_list_free(AG_ZERO** list) {
    if (list == nullptr || *list == nullptr)
        return 1;
    AG_ZERO* z = *list;
    while (z->prev != nullptr)
        z = z->prev;
    while (z != nullptr) {
        AG_ZERO* next = z->next;
        ag_dealloc(&z, sizeof(AG_ZERO));
        z = next;
    }
    *list = nullptr;
    return 0;
}

namespace {

// Builds the event list with both ends at hand, so appending needs no walk. It has no destructor:
// the records pass to the caller through first.
struct ZeroBuilder {
    AG_ZERO* first = nullptr;
    AG_ZERO* last = nullptr;

    AG_ZERO* add(double t, int ztype, int sign0, int sign1, int endcode, int isroot) {
        // A root met again at the same parameter (the end of one interval and
        // the start of the next) is kept once, with the later side's sign.
        if (isroot && last != nullptr && last->isroot && last->t == t) {
            last->sign1 = sign1;
            return last;
        }
        AG_ZERO* z = ag_zero_new(last);
        if (z == nullptr)
            return nullptr;
        *z = AG_ZERO{t, nullptr, last, ztype, sign0, sign1, endcode, isroot};
        if (last != nullptr)
            last->next = z;
        last = z;
        if (first == nullptr)
            first = z;
        return z;
    }
    // Unlinks and frees a record, moving first or last when it was an end; the pointer must not be
    // used afterwards.
    void remove(AG_ZERO* z) {
        if (z->prev != nullptr)
            z->prev->next = z->next;
        else
            first = z->next;
        if (z->next != nullptr)
            z->next->prev = z->prev;
        else
            last = z->prev;
        ag_dealloc(&z, sizeof(AG_ZERO));
    }
};

// Value and derivatives of the work spline at t from the given side.
void derivsAt(AG_SPLINE* ws, double t, int side, double* f, double* d1, double* d2) {
    double P[1] = {0}, D1[1] = {0}, D2[1] = {0};
    double* out[3] = {P, D1, D2};
    ag_eval(t, ws, side, 2, out);
    *f = P[0];
    *d1 = D1[0];
    *d2 = D2[0];
}

// The sign on the far side of t (beyond, in direction dir) from derivatives.
int farSign(double d1, double d2, int dir) {
    // A non-zero slope gives opposite signs on the two sides: d1 = 2 means 1 beyond and -1 before.
    // With zero slope the second derivative gives the same sign on both sides. If both vanish the
    // sign stays unknown, -99.
    if (d1 != 0)
        return signOf(d1) * dir;
    if (d2 != 0)
        return signOf(d2);
    return -99;
}

} // namespace

// Null is returned for an unusable spline, a failed work copy and a spline without zeros alike. An
// isolated root gives one record, a stretch inside the band gives a start and an end record with
// isroot 0.
AG_ZERO* ag_spline_zeros(AG_SPLINE* S, double x) {
    if (S == nullptr || S->node0 == nullptr || S->noden == nullptr || S->m < 1 || S->dim < 1)
        return nullptr;
    const double t0 = ag_knot(S->node0), t1 = ag_knot(S->noden);
    AG_BOX* box = ag_box_of(S);
    if (box != nullptr && ag_box_valid(box)) {
        // The bounding box can settle the whole spline without a work copy: entirely outside the
        // band there are no events, entirely inside the domain is one zero interval.
        if (box->min[0] > x || box->max[0] < -x)
            return nullptr;
        if (box->min[0] >= -x && box->max[0] <= x) {
            ZeroBuilder zb;
            zb.add(t0, 2, -99, -99, -2, 0);
            zb.add(t1, 2, -99, -99, 2, 0);
            return zb.first;
        }
    }
    const bool rational = S->rat != 0;
    AG_SPLINE* ws =
        ag_spline_alloc_like(S, 1, nullptr, nullptr, 0, rational ? AG_RAT_HOMOGENEOUS : 0, 0, 0.0);
    if (ws == nullptr)
        return nullptr;
    for (AG_CNODE *p = S->node0, *q = ws->node0; p != nullptr && q != nullptr;
         p = p->next, q = q->next) {
        if (!rational) {
            q->Pw[0] = p->Pw[0];
        } else {
            // For a rational spline the work values are the homogeneous numerators, so weighted
            // points are multiplied by their weight first. The weight follows as second value.
            const double w = p->Pw[S->dim];
            q->Pw[0] = S->rat == AG_RAT_WEIGHTED ? p->Pw[0] * w : p->Pw[0];
            q->Pw[1] = w;
        }
    }
    const int m = ws->m;
    ZeroBuilder zb;
    std::vector<double> coef(static_cast<size_t>(m) + 1), work(static_cast<size_t>(m) + 1),
        roots(static_cast<size_t>(m) + 1);
    int nonPos = 0, nonNeg = 0, band = 0;
    // Each control value enters the runs once, even though neighbouring spans share up to m of
    // them.
    AG_CNODE* fed = ws->node0; // next control point to feed to the runs
    for (AG_CNODE* N = ws->node0; N != nullptr && N != ws->noden; N = N->next) {
        if (N->next == nullptr)
            break;
        // Nodes of a repeated knot share one knot pointer, so equal pointers mean an empty span.
        if (N->next->t == N->t)
            continue;
        // Feed the control values up to N + m.
        AG_CNODE* lastCp = ag_cnode_step(N, m);
        if (lastCp == nullptr)
            break;
        for (; fed != nullptr && fed != lastCp->next; fed = fed->next)
            ag_sign_runs(fed->Pw[0], x, &nonPos, &nonNeg, &band);
        const double a = *N->t, b = *N->next->t;
        const int startCode = a == t0 ? -2 : -1;
        const int endCode = b == t1 ? 2 : 1;
        // A run of m + 1 covers every control value of this span, and the curve stays within their
        // range.
        if (band >= m + 1) {
            zb.add(a, 2, -99, -99, startCode, 0);
            zb.add(b, 2, -99, -99, endCode, 0);
            continue;
        }
        // Control values of one sign rule out a crossing inside the span, which leaves its ends as
        // places for a root.
        if (nonNeg >= m + 1 || nonPos >= m + 1) {
            const int inside = nonNeg >= m + 1 ? 1 : -1;
            int multA = 1, multB = 1;
            for (AG_CNODE* q = N->prev; q != nullptr && q->t == N->t; q = q->prev)
                ++multA;
            for (AG_CNODE* q = N->next->next; q != nullptr && q->t == N->next->t; q = q->next)
                ++multB;
            auto determined = [&](int from, int to) {
                AG_CNODE* q = ag_cnode_step(N, from);
                for (int i = from; i <= to && q != nullptr; ++i, q = q->next)
                    if (std::fabs(q->Pw[0]) > x)
                        return false;
                return true;
            };
            // With multiplicity k at a knot, m + 1 - k control values determine the value there.
            // For m = 3 a simple start knot depends on values 0 to 2, a triple one on value 0
            // alone. One of them outside the band skips the evaluation.
            if (determined(0, m - (multA < m ? multA : m))) {
                double f, d1, d2;
                derivsAt(ws, a, 1, &f, &d1, &d2);
                if (std::fabs(f) <= x)
                    zb.add(a, 0, farSign(d1, d2, -1), inside, startCode, 1);
            }
            if (determined(multB < m ? multB : m, m)) {
                double f, d1, d2;
                derivsAt(ws, b, -1, &f, &d1, &d2);
                if (std::fabs(f) <= x)
                    zb.add(b, 0, inside, farSign(d1, d2, 1), endCode, 1);
            }
            continue;
        }
        // One Bezier polynomial over the interval.
        ws->node = N;
        AG_SPLINE* span = ag_spline_span_bezier(ws, nullptr);
        if (span == nullptr)
            continue;
        AG_CNODE* q = span->node0;
        for (int i = 0; i <= m && q != nullptr; ++i, q = q->next)
            coef[static_cast<size_t>(i)] = q->Pw[0];
        ag_spline_free(&span);
        double lo = coef[0], hi = coef[0];
        for (int i = 1; i <= m; ++i) {
            lo = std::fmin(lo, coef[static_cast<size_t>(i)]);
            hi = std::fmax(hi, coef[static_cast<size_t>(i)]);
        }
        // The Bernstein coefficients hug the curve more closely than the spline's control values,
        // so the band and no-zero tests are worth repeating.
        if (lo >= -x && hi <= x) {
            zb.add(a, 2, -99, -99, startCode, 0);
            zb.add(b, 2, -99, -99, endCode, 0);
            continue;
        }
        if (lo > x || hi < -x)
            continue;
        int count = 0;
        bool innerIn = false;
        for (int i = 1; i < m; ++i)
            if (std::fabs(coef[static_cast<size_t>(i)]) <= x)
                innerIn = true;
        const bool boundIn = std::fabs(lo) <= x || std::fabs(hi) <= x;
        // An extreme coefficient in the band means the polynomial does not pass beyond the band on
        // that side. With no inner coefficient in the band, just the ends can count as zeros: x =
        // 1e-9 and {0, 2, 5, 3} give the root 0.
        if (boundIn && !innerIn) {
            if (std::fabs(coef[0]) <= x)
                roots[static_cast<size_t>(count++)] = 0.0;
            if (std::fabs(coef[static_cast<size_t>(m)]) <= x)
                roots[static_cast<size_t>(count++)] = 1.0;
        } else {
            int n = m;
            // A copy, because the root finder may reduce its coefficients and coef is needed below
            // for the signs.
            std::vector<double> c = coef;
            count = ag_bezier_roots(c.data(), &n, roots.data(), work.data());
        }
        int prevSign1 = -99;
        for (int i = 0; i < count; ++i) {
            double r = roots[static_cast<size_t>(i)];
            if (r < 0 || r > 1)
                continue;
            double t = a + (b - a) * r;
            int code = 0;
            // Snapping to the exact knot value gives the root its end code and lets
            // ZeroBuilder::add recognise it when the neighbouring span reports it too.
            if (r == 0 || (b - a) * r <= (b - a) * AG_EPS) {
                t = a;
                code = startCode;
            } else if (r == 1 || (b - a) * (1 - r) <= (b - a) * AG_EPS) {
                t = b;
                code = endCode;
            }
            int s0, s1;
            if (i == 0) {
                if (t == a) {
                    double f, d1, d2;
                    derivsAt(ws, a, 1, &f, &d1, &d2);
                    s0 = farSign(d1, d2, -1);
                } else {
                    s0 = signOf(coef[0]);
                }
            } else {
                s0 = prevSign1;
            }
            if (i + 1 < count) {
                const double rn = roots[static_cast<size_t>(i + 1)];
                double v = 0, dv = 0;
                // Between two roots the sign is sampled midway, and it serves as sign1 of this
                // root and sign0 of the next.
                ag_bezier_eval(coef.data(), (r + rn) / 2, m, &v, &dv, work.data());
                s1 = v == 0 ? -99 : signOf(v);
            } else if (t == b) {
                double f, d1, d2;
                derivsAt(ws, b, -1, &f, &d1, &d2);
                s1 = farSign(d1, d2, 1);
            } else {
                s1 = signOf(coef[static_cast<size_t>(m)]);
            }
            prevSign1 = s1;
            zb.add(t, 0, s0, s1, code, 1);
        }
    }
    // Abutting zero intervals join.
    for (AG_ZERO* z = zb.first; z != nullptr;) {
        AG_ZERO* next = z->next;
        // The end of one interval and the start of the next are both removed, and the walk resumes
        // behind them. [0, 1], [1, 2], [2, 3] thus shrink to the records at 0 and 3.
        if (z->endcode == 1 && z->isroot == 0 && next != nullptr && next->isroot == 0) {
            AG_ZERO* after = next->next;
            zb.remove(next);
            zb.remove(z);
            z = after;
            continue;
        }
        z = next;
    }
    // Tangential and flat roots.
    for (AG_ZERO* z = zb.first; z != nullptr; z = z->next) {
        if (z->ztype != 0)
            continue;
        double f, d1, d2;
        // Derivatives are taken from the right, except at the domain end, where no span follows. A
        // vanishing slope makes the root tangential, and a vanishing second derivative as well
        // makes it flat.
        derivsAt(ws, z->t, z->endcode == 2 ? -1 : 1, &f, &d1, &d2);
        if (std::fabs(d1) <= AG_SQRT_EPS)
            z->ztype = std::fabs(d2) <= AG_SQRT_EPS ? 2 : 1;
    }
    ag_spline_destroy(&ws);
    return zb.first;
}

// Picks the tolerance from the size of the values: AG_SQRT_EPS times the box's extent, but at
// least AG_SQRT_EPS itself, also when there is no valid box.
AG_ZERO* ag_spline_zeros_auto(AG_SPLINE* S) {
    if (S == nullptr)
        return nullptr;
    AG_BOX* box = ag_box_of(S);
    double range = 0;
    if (box != nullptr && ag_box_valid(box))
        range = box->max[0] - box->min[0];
    return ag_spline_zeros(S, AG_SQRT_EPS * (range > 1 ? range : 1));
}
