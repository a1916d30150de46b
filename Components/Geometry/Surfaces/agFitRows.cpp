// Rows of the fitting system built from the basis of a block: point and
// derivative conditions, dot products, conditions across blocks, and the
// evaluation of free-standing blocks.

#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Surfaces/agBasisDerivs.h"
#include "Components/Geometry/Surfaces/agFit.h"
#include "Components/Geometry/Surfaces/agFitPrivate.h"

#include <cmath>
#include <cstring>
#include <vector>

// Turns conditions on spline blocks into rows of a linear fitting system. A parameter is located
// in its knot span, the basis values there become pairs of control point index and factor, and
// these are added to a row that is then ended as least-squares (a weight is given) or hard (no
// weight). Curve blocks in vector mode take shorter routes that build the row in local arrays and
// fall back to the general route when something does not fit. Throughout, the size of a derivative
// entry is the order and a negative sign asks for the value from the left. The closing functions
// evaluate and query blocks without a fitting system.
const int ag_fit_no_deriv[8] = {0, 0, 0, 0, 0, 0, 0, 0};

namespace {

// Scratch of the basis evaluation, reused from row to row (one fitting
// system at a time).
struct RowsScratch {
    std::vector<double> basis; // per direction, degree + 1 values
    std::vector<double> all;   // derivative rows of a rational curve
};

RowsScratch& rowsScratch() {
    static RowsScratch s;
    return s;
}

bool rowsBlockUsable(const AG_FIT_BLOCK* B) {
    // Working arrays in rowsBasisTerms and the block functions hold 16 entries per direction list,
    // which is why the number of directions stops at 15. Zero directions are allowed and mean a
    // single control point.
    return B != nullptr && B->ndir >= 0 && B->ndir <= 15;
}

// Upper bound of the terms at one parameter, the product of degree + 1 over the directions: 16 for
// a bicubic surface, 1 for a block without directions. Callers size their arrays with it.
int rowsMaxTerms(const AG_FIT_BLOCK* B) {
    int n = 1;
    for (int d = 0; d < B->ndir; ++d)
        n *= B->degree[d] + 1;
    return n;
}

} // namespace

// Finds the span holding t and returns in param the parameter to evaluate at, which differs from t
// only by whole periods (and rounding). Outside an open knot range the first or last span is
// returned with t unchanged, so the end piece is extended. A negative side picks the span to the
// left when t sits on a knot.
void ag_fit_span(const double* knots, int spans, int periodic, double t, int* span, double* param,
                 int side) {
    if (side < 0) {
        // Stepping back by a little more than the tolerance moves t off the knot, and the step is
        // added back afterwards. With knots 0, 1, 2, 3 and t = 1 this gives span 0 and param 1; on
        // a periodic direction t = 0 gives span 2 and param 3.
        const double delta = 1e-10 * std::fabs(t) + 10 * ag_tol_param;
        ag_fit_span(knots, spans, periodic, t - delta, span, param, 0);
        *param += delta;
        return;
    }
    if (periodic != 0) {
        const double period = knots[spans] - knots[0];
        // An infinite t would become NaN in the reduction and a period of zero would divide by
        // zero, so both skip it.
        if (period > 0 && std::isfinite(t)) {
            // A t equal to the last knot is not wrapped to the first; it stays in the last span.
            // With knots from 0 to 4, t = 9.5 loses two periods and becomes 1.5.
            if (t < knots[0] || t > knots[spans]) {
                // Whole periods in one step, then a final correction against
                // rounding.
                t -= std::floor((t - knots[0]) / period) * period;
                while (t < knots[0])
                    t += period;
                while (t > knots[spans])
                    t -= period;
            }
        }
    }
    *param = t;
    // The first and last spans are settled before the search, which also catches t outside the
    // knots. The search below can then rely on knots[0] <= t < knots[spans - 1].
    if (spans <= 1 || t < knots[1]) {
        *span = 0;
        return;
    }
    if (t >= knots[spans - 1]) {
        *span = spans - 1;
        return;
    }
    // knots[lo] <= t < knots[hi] throughout, so the span found lies past
    // any run of repeated knots at or before t.
    int lo = 0, hi = spans - 1;
    // With knots 0, 1, 1, 2, 3 and t = 1, lo goes from 0 to 1 to 2, so the span found is [1, 2)
    // and not the empty one before it.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (knots[mid] <= t)
            lo = mid;
        else
            hi = mid;
    }
    *span = lo;
}

namespace {

// ag_fit_span for a point request on an open direction, trying first the
// span the previous row fell in: the span with knots[s] <= t < knots[s + 1]
// among the inner ones is the only one the search can find, so a hint
// that passes gives the same span.
void rowsSpan(const double* knots, int spans, int periodic, double t, int* span, double* param,
              int side, int* hint) {
    if (hint != nullptr && side == 0 && periodic == 0) {
        const int h = *hint;
        // The first and last spans are excluded because ag_fit_span also assigns them to t beyond
        // the knots. Since the hint is tested against these very knots, a stale one, or one from
        // another block, costs a search but cannot give a wrong span.
        if (h >= 1 && h <= spans - 2 && knots[h] <= t && t < knots[h + 1]) {
            *span = h;
            *param = t;
            return;
        }
    }
    ag_fit_span(knots, spans, periodic, t, span, param, side);
    // Stored after every search, left-sided and periodic ones included, as it is tested again
    // before use.
    if (hint != nullptr)
        *hint = *span;
}

int rowsBasisTerms(const AG_FIT_BLOCK* B, const double* param, const int* deriv, int* cps,
                   double* coefs, int cap, int* spanHint);

} // namespace

// Writes control point indices and their factors and returns how many there are, or -1 on bad
// input. The cap must cover the full product of degree + 1, even when zero factors will be dropped
// and fewer terms come back.
int ag_fit_basis_terms(const AG_FIT_BLOCK* B, const double* param, const int* deriv, int* cps,
                       double* coefs, int cap) {
    return rowsBasisTerms(B, param, deriv, cps, coefs, cap, nullptr);
}

namespace {

// The values of the cubic B-splines of a span, worked out exactly as
// ag_basis_derivs works them out (the same operations in the same order,
// so the same bits) with the loops unrolled.
void rowsCubicValues(const double* U, double x, double* N) {
    N[0] = 1.0;
    // Each pass raises the degree by one in place. Running j downwards matters: N[j] needs N[j -
    // 1] of the lower degree, which an upward loop would already have replaced.
    for (int i = 1; i <= 3; ++i)
        for (int j = i; j >= 0; --j) {
            double v = 0.0;
            if (j > 0)
                v += (x - U[j - i]) * N[j - 1] / (U[j] - U[j - i]);
            if (j < i)
                v += (U[j + 1] - x) * N[j] / (U[j + 1] - U[j + 1 - i]);
            N[j] = v;
        }
}

// The terms of a non-rational curve block: its basis values in one span,
// those exactly zero left out (as the general odometer below does).
int rowsCurveTerms(const AG_FIT_BLOCK* B, double param, int deriv, int* cps, double* coefs, int cap,
                   int* spanHint) {
    // A parameter that is not finite has no span, so the row is refused here before any search.
    if (!std::isfinite(param))
        return -1;
    constexpr int kMaxDegree = 31;
    const int m = B->degree[0];
    double N[kMaxDegree + 1];
    int span = 0;
    double t = 0;
    rowsSpan(B->knots[0], B->spans[0], B->periodic[0], param, &span, &t, deriv < 0 ? -1 : 0,
             spanHint);
    const double* U = B->knots[0] + span;
    // A left-sided request always carries a nonzero derivative order, so deriv == 0 is a plain
    // position.
    if (m == 3 && deriv == 0)
        rowsCubicValues(U, t, N);
    else
        ag_basis_derivs(U, m, t, N, deriv < 0 ? -deriv : deriv);
    // Tested against all m + 1 values before anything is written, not against the number that turn
    // out nonzero.
    if (m + 1 > cap)
        return -1;
    int n = 0;
    // On a simple knot the last cubic value is exactly zero, so such a point gives three terms
    // instead of four.
    for (int i = 0; i <= m; ++i)
        if (N[i] != 0) {
            cps[n] = span + i;
            coefs[n++] = N[i];
        }
    return n;
}

// Common route behind all basis terms. Non-rational curves leave early; otherwise each direction's
// values go into the shared scratch, and are then multiplied out, except that a rational surface
// is worked out from its weight grid. The result is a term count, or -1 when a parameter, the
// block or the cap will not do.
int rowsBasisTerms(const AG_FIT_BLOCK* B, const double* param, const int* deriv, int* cps,
                   double* coefs, int cap, int* spanHint) {
    if (!rowsBlockUsable(B) || param == nullptr)
        return -1;
    if (deriv == nullptr)
        deriv = ag_fit_no_deriv;
    if (B->ndir == 1 && B->rat == 0 && B->degree[0] >= 0 && B->degree[0] <= 31)
        return rowsCurveTerms(B, param[0], deriv[0], cps, coefs, cap, spanHint);
    RowsScratch& S = rowsScratch();
    int offs[16], spanOf[16], ord[16];
    size_t total = 0;
    // The directions' values lie one after another in one array: degrees 3 and 2 give offsets 0
    // and 4 and seven values in all.
    for (int d = 0; d < B->ndir; ++d) {
        offs[d] = static_cast<int>(total);
        total += static_cast<size_t>(B->degree[d] + 1);
    }
    S.basis.assign(total > 0 ? total : 1, 0.0);
    for (int d = 0; d < B->ndir; ++d) {
        double t = 0;
        if (!std::isfinite(param[d]))
            return -1;
        // There is one hint for the whole parameter, so it is used only when there is one
        // direction; several directions would overwrite each other's span.
        rowsSpan(B->knots[d], B->spans[d], B->periodic[d], param[d], &spanOf[d], &t,
                 deriv[d] < 0 ? -1 : 0, B->ndir == 1 ? spanHint : nullptr);
        ord[d] = deriv[d] < 0 ? -deriv[d] : deriv[d];
        const double* U = B->knots[d] + spanOf[d];
        const int m = B->degree[d];
        if (B->rat != 0 && B->ndir == 1) {
            // Rational curve: all derivatives up to the order, combined with
            // the weights of the span's control points.
            const int k = ord[d];
            // One array holds two sets of k + 1 rows: first the plain basis derivatives, then the
            // rational ones computed from them.
            S.all.assign(static_cast<size_t>(2 * (k + 1) * (m + 1)), 0.0);
            std::vector<double*> N(static_cast<size_t>(k + 1)), R(static_cast<size_t>(k + 1));
            for (int i = 0; i <= k; ++i) {
                N[static_cast<size_t>(i)] = &S.all[static_cast<size_t>(i * (m + 1))];
                R[static_cast<size_t>(i)] = &S.all[static_cast<size_t>((k + 1 + i) * (m + 1))];
            }
            ag_basis_all_derivs(U, m, t, N.data(), k);
            std::vector<double> w(static_cast<size_t>(m + 1));
            // The weight is stored behind the dim coordinates of a control point, at index dim.
            for (int i = 0; i <= m; ++i)
                w[static_cast<size_t>(i)] = B->cps[spanOf[d] + i][B->dim];
            ag_rational_basis_derivs(m, N.data(), k, w.data(), R.data());
            // Lower orders are needed by the quotient rule on the way, but only the row of the
            // requested order goes on to the product below.
            std::memcpy(&S.basis[static_cast<size_t>(offs[d])], R[static_cast<size_t>(k)],
                        sizeof(double) * static_cast<size_t>(m + 1));
        } else {
            ag_basis_derivs(U, m, t, &S.basis[static_cast<size_t>(offs[d])], ord[d]);
        }
    }
    const int terms = rowsMaxTerms(B);
    if (terms > cap)
        return -1;
    // Here the terms come back whole: zero factors are not dropped, so the count is always (mu +
    // 1) * (mv + 1).
    if (B->rat != 0 && B->ndir == 2) {
        // Rational surface: the quotient rule over the patch's weight grid.
        const int mu = B->degree[0], mv = B->degree[1];
        std::vector<double> wstore(static_cast<size_t>((mu + 1) * (mv + 1)));
        std::vector<double*> W(static_cast<size_t>(mu + 1));
        std::vector<double> ostore(static_cast<size_t>((mu + 1) * (mv + 1)));
        std::vector<double*> O(static_cast<size_t>(mu + 1));
        for (int i = 0; i <= mu; ++i) {
            W[static_cast<size_t>(i)] = &wstore[static_cast<size_t>(i * (mv + 1))];
            O[static_cast<size_t>(i)] = &ostore[static_cast<size_t>(i * (mv + 1))];
            for (int j = 0; j <= mv; ++j)
                W[static_cast<size_t>(i)][j] =
                    B->cps[(spanOf[0] + i) * B->count[1] + spanOf[1] + j][B->dim];
        }
        // The loop above kept the spans but not the reduced parameters, so both are found again
        // with the same side.
        double u = 0, v = 0;
        ag_fit_span(B->knots[0], B->spans[0], B->periodic[0], param[0], &spanOf[0], &u,
                    deriv[0] < 0 ? -1 : 0);
        ag_fit_span(B->knots[1], B->spans[1], B->periodic[1], param[1], &spanOf[1], &v,
                    deriv[1] < 0 ? -1 : 0);
        if (ag_srf_rational_basis_derivs(B->knots[0] + spanOf[0], B->knots[1] + spanOf[1], W.data(),
                                         mu, mv, u, v, O.data(), ord[0], ord[1]) != 0)
            return -1;
        int n = 0;
        for (int i = 0; i <= mu; ++i)
            for (int j = 0; j <= mv; ++j) {
                cps[n] = (spanOf[0] + i) * B->count[1] + spanOf[1] + j;
                coefs[n++] = O[static_cast<size_t>(i)][j];
            }
        return n;
    }
    // Tensor product: odometer over the directions, the last fastest;
    // products with an exactly zero factor are left out.
    int idx[16] = {0};
    int n = 0;
    // A block without directions is one control point with factor 1, whatever the parameter.
    if (B->ndir == 0) {
        cps[0] = 0;
        coefs[0] = 1;
        return 1;
    }
    for (;;) {
        double c = 1;
        int q = 0;
        for (int d = 0; d < B->ndir; ++d) {
            c *= S.basis[static_cast<size_t>(offs[d] + idx[d])];
            // Builds the flat control point index with the last direction fastest. With counts 5
            // and 7, spans 1 and 2 and idx 0 and 1, q is first 1 and then 1 * 7 + 2 + 1 = 10.
            q = q * B->count[d] + spanOf[d] + idx[d];
        }
        if (c != 0) {
            cps[n] = q;
            coefs[n++] = c;
        }
        int d = B->ndir - 1;
        // Advances the last index and carries to the left when it passes its degree. For degrees 1
        // and 1 the order is 00, 01, 10, 11; the next carry runs off the front, leaves d at -1 and
        // ends the loop.
        for (; d >= 0; --d) {
            if (++idx[d] <= B->degree[d])
                break;
            idx[d] = 0;
        }
        if (d < 0)
            break;
    }
    return n;
}

// The basis terms of a block at one parameter, on the stack for the usual
// small blocks.
struct RowsTerms {
    // Enough for a block of three cubic directions, 4 * 4 * 4 terms.
    static constexpr int kInline = 64;
    int cpsInline[kInline];
    double coefsInline[kInline];
    std::vector<int> cpsHeap;
    std::vector<double> coefsHeap;
    int* cps = cpsInline;
    double* coefs = coefsInline;
    int n = -1;

    RowsTerms(const AG_FIT_BLOCK* B, const double* param, const int* deriv,
              int* spanHint = nullptr) {
        const int cap = rowsMaxTerms(B);
        if (cap > kInline) {
            cpsHeap.resize(static_cast<size_t>(cap));
            coefsHeap.resize(static_cast<size_t>(cap));
            cps = cpsHeap.data();
            coefs = coefsHeap.data();
        }
        n = rowsBasisTerms(B, param, deriv, cps, coefs, cap, spanHint);
    }
};

// The terms times x into the row of coordinate coord (status as
// ag_fit_row_basis once the terms are had).
void rowsAddTerms(AG_FIT* fit, double x, int block, const RowsTerms& T, int coord, int* status) {
    const AG_FIT_BLOCK* B = fit->blocks[block];
    ag_fit_status(status, 0);
    for (int i = 0; i < T.n; ++i) {
        // In vector mode a whole control point is one unknown; otherwise each coordinate is its
        // own. With dim 3, control point 4 and coord 1 the unknown is 13 places after the block's
        // start.
        const int u = fit->start[block] + (fit->vector != 0 ? T.cps[i] : T.cps[i] * B->dim + coord);
        int st = 0;
        ag_fit_row_add(&st, fit, u, x * T.coefs[i]);
        if (st != 0)
            ag_fit_status(status, st);
    }
}

} // namespace

// Adds x times the block's value or derivative to the open row and leaves ending it to the caller,
// so several calls can build one condition. Status is 1 from the start and stays so on bad input.
// The coordinate matters, and is checked, only outside vector mode.
void ag_fit_row_basis(AG_FIT* fit, double x, int block, const double* param, const int* deriv,
                      int coord, int* status) {
    ag_fit_status(status, 1);
    if (fit == nullptr || fit->sys == nullptr || block < 0 || block >= fit->nblocks)
        return;
    const AG_FIT_BLOCK* B = fit->blocks[block];
    if (fit->vector == 0 && (coord < 0 || coord >= B->dim))
        return;
    const RowsTerms T(B, param, deriv);
    if (T.n < 0)
        return;
    rowsAddTerms(fit, x, block, T, coord, status);
}

// Puts the dot product of v with the block's value or derivative into a single open row by adding
// each coordinate's terms with factor x * v[i]. As with ag_fit_row_basis, the right-hand side and
// the end of the row are left to the caller.
void ag_fit_row_dot(AG_FIT* fit, double x, const double* v, int block, const double* param,
                    const int* deriv, int* status) {
    ag_fit_status(status, 1);
    if (fit == nullptr || v == nullptr || block < 0 || block >= fit->nblocks)
        return;
    ag_fit_status(status, 0);
    for (int i = 0; i < fit->blocks[block]->dim; ++i) {
        int st = 0;
        ag_fit_row_basis(fit, x * v[i], block, param, deriv, i, &st);
        if (st != 0)
            ag_fit_status(status, st);
    }
}

namespace {

// Coordinates a direct row holds at most.
constexpr int kRowsDirectMaxLen = 16;

// The body of rowsPointDirect for a system of length L (0: its own).
template <int L>
bool rowsPointDirectLen(AG_FIT* fit, AG_FIT_SYS* sys, const AG_FIT_BLOCK* B, double x,
                        const double* value, int block, const double* param, int d, double w,
                        int* status, AG_FIT_ROW_CACHE* cache) {
    constexpr int kMax = AG_FIT_ROW_CACHE::kMaxCols;
    constexpr int kMaxLen = L > 0 ? L : kRowsDirectMaxLen;
    int cps[kMax];
    double coefs[kMax];
    const int n = rowsCurveTerms(B, param[0], d, cps, coefs, kMax, &cache->spanHint);
    if (n < 0)
        return false;
    const int len = L > 0 ? L : sys->len;
    // Whatever a caller put into the row's right-hand side before goes
    // the general way with it.
    for (int k = 0; k < len; ++k)
        if (sys->b[k] != 0)
            return false;
    double b[kMaxLen] = {};
    int cols[kMax];
    double vals[kMax];
    int nc = 0;
    for (int i = 0; i < n; ++i) {
        const double c = x * coefs[i];
        // The product can be zero although the basis value is not, for instance with x = 0; such a
        // term must not claim a column.
        if (c == 0)
            continue;
        const int u = fit->start[block] + cps[i];
        if (u < 0 || u >= fit->nunknowns)
            return false;
        const int m = fit->mark[u];
        // A mark of -1 is a control point with a known value, which moves to the other side of the
        // equation. With value 5 and a fixed point of 4 under factor 0.25, b becomes 5 - 1 = 4.
        if (m == -1) {
            const double* v = ag_fit_value(u, fit);
            if (v == nullptr)
                return false;
            for (int k = 0; k < len; ++k)
                b[k] -= c * v[k];
        } else if (m >= 0 && m < sys->ncols) {
            int pos = 0;
            // Tied control points share a column, and their factors must end up in one entry. The
            // linear search is short, as there are at most degree + 1 columns.
            while (pos < nc && cols[pos] != m)
                ++pos;
            if (pos == nc) {
                cols[nc] = m;
                vals[nc++] = 0;
            }
            vals[pos] += c;
        } else {
            return false;
        }
    }
    if (value != nullptr)
        for (int k = 0; k < len; ++k)
            b[k] += value[k];
    int st = 0;
    ag_fit_row_lsq_terms(sys, nc, cols, vals, b, w, &st, cache);
    // Negative results are reported as 0, matching the general route, where worst starts at 0 and
    // only grows.
    ag_fit_status(status, st > 0 ? st : 0);
    // True even when the system returned an error: the row has been handed over, and building it
    // again would enter it twice.
    return true;
}

// A least-squares point row of a non-rational curve block in vector mode,
// built in local arrays and handed to the system whole: the terms, the
// fixed control points taken to the right-hand side and the tied columns
// summed in the order ag_fit_row_add takes them, so the system gets the
// same row as through its row buffer. False (nothing changed but the span
// hint) for a row this does not cover; the caller then builds it the
// general way.
bool rowsPointDirect(AG_FIT* fit, double x, const double* value, int block, const double* param,
                     const int* deriv, double w, int* status, AG_FIT_ROW_CACHE* cache) {
    AG_FIT_SYS* sys = fit->sys;
    const AG_FIT_BLOCK* B = fit->blocks[block];
    // The direct route needs an empty row buffer, since it would pass by terms already waiting
    // there. Fit, system and block index must have been checked by the caller.
    if (fit->vector == 0 || sys->prow != nullptr || sys->nbuf != 0 ||
        sys->len > kRowsDirectMaxLen || B == nullptr || B->ndir != 1 || B->rat != 0 ||
        B->degree[0] < 0 || B->degree[0] + 1 > AG_FIT_ROW_CACHE::kMaxCols || param == nullptr)
        return false;
    const int d = deriv != nullptr ? deriv[0] : 0;
    if (sys->len == 3)
        return rowsPointDirectLen<3>(fit, sys, B, x, value, block, param, d, w, status, cache);
    if (sys->len == 2)
        return rowsPointDirectLen<2>(fit, sys, B, x, value, block, param, d, w, status, cache);
    return rowsPointDirectLen<0>(fit, sys, B, x, value, block, param, d, w, status, cache);
}

// Sets x times the block's value or derivative equal to value: one row in vector mode, otherwise
// one per coordinate. A null w makes the rows hard, and a null value leaves the right-hand side as
// it stands.
void rowsPoint(AG_FIT* fit, double x, const double* value, int block, const double* param,
               const int* deriv, const double* w, int* status, AG_FIT_ROW_CACHE* cache = nullptr) {
    ag_fit_status(status, 1);
    if (fit == nullptr || fit->sys == nullptr || block < 0 || block >= fit->nblocks)
        return;
    if (w != nullptr && cache != nullptr &&
        rowsPointDirect(fit, x, value, block, param, deriv, *w, status, cache))
        return;
    const int rows = fit->vector != 0 ? 1 : fit->blocks[block]->dim;
    // Every coordinate's row has the same basis terms: they are found once.
    const RowsTerms T(fit->blocks[block], param, deriv,
                      cache != nullptr ? &cache->spanHint : nullptr);
    int worst = 0;
    for (int i = 0; i < rows; ++i) {
        // Starts at 1 so that missing basis terms count as a failure without a test of their own.
        int st = 1;
        if (T.n >= 0)
            rowsAddTerms(fit, x, block, T, i, &st);
        if (st != 0) {
            // Clears the half-built row so that its terms do not leak into the next one. Rows
            // already ended for earlier coordinates remain in the system.
            ag_fit_row_reset(fit->sys, nullptr);
            ag_fit_status(status, 1);
            return;
        }
        if (value != nullptr) {
            if (fit->vector != 0)
                ag_fit_rhs_add(fit, value);
            else
                ag_fit_rhs_add_scalar(fit, value[i]);
        }
        if (w != nullptr)
            ag_fit_row_lsq_cached(fit->sys, *w, &st, cache);
        else
            ag_fit_end_hard(fit, &st);
        if (st > worst)
            worst = st;
        // Result 911 gives up the remaining coordinates, for hard rows as well as least-squares
        // ones.
        if (st == 911)
            break;
    }
    ag_fit_status(status, worst);
}

// One row for a single coordinate: x times the value or derivative equals r. The block index and
// coordinate are checked inside ag_fit_row_basis; on failure the row is cleared and status keeps
// the 1 set at the start.
void rowsScalar(AG_FIT* fit, double x, double r, int block, const double* param, const int* deriv,
                int coord, const double* w, int* status) {
    ag_fit_status(status, 1);
    if (fit == nullptr || fit->sys == nullptr)
        return;
    int st = 0;
    ag_fit_row_basis(fit, x, block, param, deriv, coord, &st);
    if (st != 0) {
        ag_fit_row_reset(fit->sys, nullptr);
        return;
    }
    ag_fit_rhs_add_scalar(fit, r);
    if (w != nullptr)
        ag_fit_end_lsq(fit, *w, status);
    else
        ag_fit_end_hard(fit, status);
}

// One condition over several blocks: the sum of coefs[k] times the value or derivative of
// blocks[k] equals value. Coefficients 1 and -1 with a null value, for example, ask two blocks to
// agree at their parameters.
void rowsMulti(AG_FIT* fit, int count, const double* coefs, const int* blocks,
               const double* const* params, const int* const* derivs, const double* value,
               const double* w, int* status) {
    ag_fit_status(status, 1);
    if (fit == nullptr || fit->sys == nullptr || count < 1 || coefs == nullptr ||
        blocks == nullptr || params == nullptr || blocks[0] < 0 || blocks[0] >= fit->nblocks)
        return;
    // The first block's dimension sets the number of rows, which is why its index is checked
    // above. The other indices are checked term by term in ag_fit_row_basis.
    const int rows = fit->vector != 0 ? 1 : fit->blocks[blocks[0]]->dim;
    int worst = 0;
    for (int c = 0; c < rows; ++c) {
        int st = 0;
        for (int k = 0; k < count; ++k) {
            ag_fit_row_basis(fit, coefs[k], blocks[k], params[k],
                             derivs != nullptr ? derivs[k] : nullptr, c, &st);
            // Tested after each block because the next successful call would set st back to 0 and
            // hide the failure.
            if (st != 0) {
                ag_fit_row_reset(fit->sys, nullptr);
                ag_fit_status(status, 1);
                return;
            }
        }
        if (value != nullptr) {
            if (fit->vector != 0)
                ag_fit_rhs_add(fit, value);
            else
                ag_fit_rhs_add_scalar(fit, value[c]);
        }
        if (w != nullptr)
            ag_fit_end_lsq(fit, *w, &st);
        else
            ag_fit_end_hard(fit, &st);
        if (st > worst)
            worst = st;
        if (w != nullptr && st == 911)
            break;
    }
    ag_fit_status(status, worst);
}

} // namespace

void ag_fit_point_lsq(AG_FIT* fit, double x, const double* value, int block, const double* param,
                      const int* deriv, double w, int* status) {
    // Passing the address of w is what marks the row as least-squares, even when the weight is 0;
    // the hard variants pass a null pointer.
    rowsPoint(fit, x, value, block, param, deriv, &w, status);
}

void ag_fit_point_hard(AG_FIT* fit, double x, const double* value, int block, const double* param,
                       const int* deriv, int* status) {
    rowsPoint(fit, x, value, block, param, deriv, nullptr, status);
}

void ag_fit_scalar_lsq(AG_FIT* fit, double x, double r, int block, const double* param,
                       const int* deriv, int coord, double w, int* status) {
    rowsScalar(fit, x, r, block, param, deriv, coord, &w, status);
}

void ag_fit_scalar_hard(AG_FIT* fit, double x, double r, int block, const double* param,
                        const int* deriv, int coord, int* status) {
    rowsScalar(fit, x, r, block, param, deriv, coord, nullptr, status);
}

void ag_fit_point_lsq1(AG_FIT* fit, const double* value, int block, const double* param, double w,
                       int* status) {
    rowsPoint(fit, 1, value, block, param, ag_fit_no_deriv, &w, status);
}

// The cache belongs to the caller and carries the span hint from row to row, which pays off when
// neighbouring parameters fall in the same span. With a null cache the row takes the general
// route.
void ag_fit_point_lsq_cached(AG_FIT* fit, double x, const double* value, int block,
                             const double* param, const int* deriv, double w, int* status,
                             AG_FIT_ROW_CACHE* cache) {
    rowsPoint(fit, x, value, block, param, deriv, &w, status, cache);
}

namespace {

// Whether a batch of point rows of weight w on the block can be built by
// rowsPointCubic3: a non-rational cubic curve of whole three-coordinate
// points, with the system's row buffer empty and no parameter unknowns.
// Every row, built either way, leaves the buffer empty again.
bool rowsBatchCubic3(const AG_FIT* fit, int block, double w) {
    if (fit == nullptr || fit->sys == nullptr || block < 0 || block >= fit->nblocks ||
        fit->vector == 0 || !std::isfinite(w))
        return false;
    const AG_FIT_SYS* sys = fit->sys;
    const AG_FIT_BLOCK* B = fit->blocks[block];
    if (sys->prow != nullptr || sys->nbuf != 0 || sys->len != 3 || B == nullptr || B->ndir != 1 ||
        B->rat != 0 || B->degree[0] != 3)
        return false;
    for (int k = 0; k < 3; ++k)
        if (sys->b[k] != 0)
            return false;
    return true;
}

// rowsPointDirectLen<3> for a data point of weight w (x 1, no derivative)
// of a batch that rowsBatchCubic3 passed: the same span, basis values,
// terms and sums. False, with nothing changed but the span hint, for a
// row it does not cover.
bool rowsPointCubic3(AG_FIT* fit, const double* P, int block, double param, double w, int* status,
                     AG_FIT_ROW_CACHE* cache) {
    if (!std::isfinite(param))
        return false;
    AG_FIT_SYS* sys = fit->sys;
    const AG_FIT_BLOCK* B = fit->blocks[block];
    int span = 0;
    double t = 0;
    rowsSpan(B->knots[0], B->spans[0], B->periodic[0], param, &span, &t, 0, &cache->spanHint);
    double N[4];
    rowsCubicValues(B->knots[0] + span, t, N);
    // The first of the four unknowns in play: with the block starting at 10 and span 2 they are 12
    // to 15.
    const int base = fit->start[block] + span;
    // The usual row: four free control points in consecutive columns.
    if (N[0] != 0 && N[1] != 0 && N[2] != 0 && N[3] != 0 && base >= 0 &&
        base + 3 < fit->nunknowns) {
        const int m0 = fit->mark[base];
        // Only the first column is passed on, so the four must follow each other without a gap. A
        // fixed or tied control point breaks the sequence and sends the row to the loop below.
        if (m0 >= 0 && m0 + 3 < sys->ncols && fit->mark[base + 1] == m0 + 1 &&
            fit->mark[base + 2] == m0 + 2 && fit->mark[base + 3] == m0 + 3) {
            const double vals[4] = {1.0 * N[0], 1.0 * N[1], 1.0 * N[2], 1.0 * N[3]};
            int st = 0;
            // When this returns false the same row is built again below, so a refusal must not
            // have entered anything into the system.
            if (ag_fit_row_lsq_cubic3(sys, m0, vals, P, w, &st, cache)) {
                ag_fit_status(status, st);
                return true;
            }
        }
    }
    double b[3] = {0, 0, 0};
    int cols[4];
    double vals[4];
    int nc = 0;
    // Takes what the quick case leaves: points on a knot, with a zero basis value, and fixed or
    // tied control points. Everything is still local here, so returning false lets rowsPoint start
    // afresh.
    for (int i = 0; i < 4; ++i) {
        const double c = 1.0 * N[i];
        if (c == 0)
            continue;
        const int u = base + i;
        if (u < 0 || u >= fit->nunknowns)
            return false;
        const int m = fit->mark[u];
        if (m == -1) {
            const double* v = ag_fit_value(u, fit);
            if (v == nullptr)
                return false;
            for (int k = 0; k < 3; ++k)
                b[k] -= c * v[k];
        } else if (m >= 0 && m < sys->ncols) {
            int pos = 0;
            while (pos < nc && cols[pos] != m)
                ++pos;
            if (pos == nc) {
                cols[nc] = m;
                vals[nc++] = 0;
            }
            vals[pos] += c;
        } else {
            return false;
        }
    }
    for (int k = 0; k < 3; ++k)
        b[k] += P[k];
    int st = 0;
    ag_fit_row_lsq_terms(sys, nc, cols, vals, b, w, &st, cache);
    ag_fit_status(status, st > 0 ? st : 0);
    return true;
}

} // namespace

// Adds one least-squares row set per data point, with factor 1 and a common weight. An empty batch
// is a success. A failing point does not stop the rest, and status ends as the largest result.
void ag_fit_points_lsq1(AG_FIT* fit, int count, double* const* points, int block,
                        const double* params, double w, int* status) {
    ag_fit_status(status, 0);
    if (count <= 0 || points == nullptr)
        return;
    AG_FIT_ROW_CACHE cache;
    int worst = 0;
    const bool cubic3 = rowsBatchCubic3(fit, block, w);
    for (int i = 0; i < count; ++i) {
        // A null entry is a gap in the data; its parameter is skipped with it, as both arrays
        // share the index.
        if (points[i] == nullptr)
            continue;
        int st = 0;
        // A refused row goes to rowsPoint, which either builds it or reports the failure: a
        // parameter that is not finite ends there with status 1.
        if (!cubic3 || !rowsPointCubic3(fit, points[i], block, params[i], w, &st, &cache))
            rowsPoint(fit, 1, points[i], block, &params[i], ag_fit_no_deriv, &w, &st, &cache);
        if (st > worst)
            worst = st;
    }
    ag_fit_status(status, worst);
}

void ag_fit_point_hard1(AG_FIT* fit, const double* value, int block, const double* param,
                        int* status) {
    rowsPoint(fit, 1, value, block, param, ag_fit_no_deriv, nullptr, status);
}

void ag_fit_multi_lsq(AG_FIT* fit, int count, const double* coefs, const int* blocks,
                      const double* const* params, const int* const* derivs, const double* value,
                      double w, int* status) {
    rowsMulti(fit, count, coefs, blocks, params, derivs, value, &w, status);
}

void ag_fit_multi_hard(AG_FIT* fit, int count, const double* coefs, const int* blocks,
                       const double* const* params, const int* const* derivs, const double* value,
                       int* status) {
    rowsMulti(fit, count, coefs, blocks, params, derivs, value, nullptr, status);
}

// Finds which control points along one direction matter at t and returns the first, the strongest
// and the last in range, as indices in that direction. Here side also carries the derivative
// order. Status is 0 when exactly most remain, 1 when fewer do, -1 when all values are negligible
// and -2 on bad arguments.
void ag_fit_block_support(const AG_FIT_BLOCK* block, double t, int side, int most, int* range,
                          int direction, int* status) {
    if (block == nullptr || range == nullptr || direction < 0 || direction >= block->ndir ||
        most <= 0) {
        ag_fit_status(status, -2);
        return;
    }
    const int m = block->degree[direction];
    int span = 0;
    double p = 0;
    ag_fit_span(block->knots[direction], block->spans[direction], block->periodic[direction], t,
                &span, &p, side < 0 ? -1 : 0);
    std::vector<double> N(static_cast<size_t>(m + 1));
    ag_basis_derivs(block->knots[direction] + span, m, p, N.data(), side < 0 ? -side : side);
    int lo = 0, hi = m;
    // Trims negligible values from the ends only; small ones in between stay, since the result is
    // a contiguous range.
    while (lo <= m && std::fabs(N[static_cast<size_t>(lo)]) < 1e-10)
        ++lo;
    while (hi >= lo && std::fabs(N[static_cast<size_t>(hi)]) < 1e-10)
        --hi;
    if (lo > hi) {
        ag_fit_status(status, -1);
        return;
    }
    // Drops the weaker end until at most most remain. Values 0.1, 0.6, 0.3, 0 with most = 2 first
    // lose the zero, then the 0.1, which leaves 0.6 and 0.3; on a tie the upper end goes.
    while (hi - lo + 1 > most) {
        if (std::fabs(N[static_cast<size_t>(lo)]) < std::fabs(N[static_cast<size_t>(hi)]))
            ++lo;
        else
            --hi;
    }
    int big = lo;
    // The strict comparison keeps the lower index when two values are equally large.
    for (int i = lo + 1; i <= hi; ++i)
        if (std::fabs(N[static_cast<size_t>(i)]) > std::fabs(N[static_cast<size_t>(big)]))
            big = i;
    range[0] = span + lo;
    range[1] = span + big;
    range[2] = span + hi;
    ag_fit_status(status, hi - lo + 1 < most ? 1 : 0);
}

// Sums the basis terms times their control points. Rational blocks are refused with status 1, and
// out is cleared only once the terms are found, so a failed call leaves it untouched.
void ag_fit_block_eval(const AG_FIT_BLOCK* block, const double* param, const int* deriv,
                       double* out, int* status) {
    ag_fit_status(status, 1);
    if (block == nullptr || out == nullptr || block->rat != 0)
        return;
    const int cap = rowsMaxTerms(block);
    std::vector<int> cps(static_cast<size_t>(cap));
    std::vector<double> coefs(static_cast<size_t>(cap));
    const int n = ag_fit_basis_terms(block, param, deriv, cps.data(), coefs.data(), cap);
    if (n < 0)
        return;
    for (int k = 0; k < block->dim; ++k)
        out[k] = 0;
    for (int i = 0; i < n; ++i) {
        const double* P = block->cps[cps[static_cast<size_t>(i)]];
        for (int k = 0; k < block->dim; ++k)
            out[k] += coefs[static_cast<size_t>(i)] * P[k];
    }
    ag_fit_status(status, 0);
}

// Derivative along a direction in parameter space: the sum of weights[i] times the first
// derivative in direction i. A direction whose evaluation fails adds nothing to the sum.
void ag_fit_block_eval_dir(const AG_FIT_BLOCK* block, const double* param, const double* weights,
                           double* out) {
    if (block == nullptr || param == nullptr || weights == nullptr || out == nullptr ||
        block->ndir > 15)
        return;
    for (int k = 0; k < block->dim; ++k)
        out[k] = 0;
    std::vector<double> d(static_cast<size_t>(block->dim));
    for (int i = 0; i < block->ndir; ++i) {
        int deriv[16] = {0};
        deriv[i] = 1;
        int st = 1;
        ag_fit_block_eval(block, param, deriv, d.data(), &st);
        if (st != 0)
            continue;
        for (int k = 0; k < block->dim; ++k)
            out[k] += weights[i] * d[static_cast<size_t>(k)];
    }
}

// Returns the block's own entry, not a copy, or null when an index is out of range. The last index
// runs fastest: counts 4 and 5 with index 2, 3 give entry 13. A block without directions needs no
// index.
double* ag_fit_block_cp_at(const AG_FIT_BLOCK* block, const int* index) {
    if (block == nullptr || (block->ndir > 0 && index == nullptr))
        return nullptr;
    int q = 0;
    for (int d = 0; d < block->ndir; ++d) {
        if (index[d] < 0 || index[d] >= block->count[d])
            return nullptr;
        q = q * block->count[d] + index[d];
    }
    return block->cps[q];
}

// Sets the leading coordinates of each control point to its Greville parameters, the mean of m
// consecutive knots, so that a non-rational block reproduces its own parameters there. Coordinates
// beyond the number of directions keep their values. Every degree used must be at least 1.
void ag_fit_block_greville(AG_FIT_BLOCK* block) {
    if (block == nullptr)
        return;
    const int ncps = ag_fit_block_num_cps(block);
    for (int q = 0; q < ncps; ++q) {
        int rest = q;
        int idx[16] = {0};
        // Undoes the flat index, last direction first, the reverse of ag_fit_block_cp_at.
        for (int d = block->ndir - 1; d >= 0; --d) {
            idx[d] = rest % block->count[d];
            rest /= block->count[d];
        }
        for (int k = 0; k < block->ndir && k < block->dim; ++k) {
            const int m = block->degree[k];
            double s = 0;
            // The sum starts before the first knot for small indices, as the basis evaluation also
            // does. A cubic with one span and knots 0, 0, 0, 1, 1, 1 gets 0, 1/3, 2/3 and 1.
            for (int j = idx[k] - m + 1; j <= idx[k]; ++j)
                s += block->knots[k][j];
            block->cps[q][k] = s / m;
        }
    }
}
