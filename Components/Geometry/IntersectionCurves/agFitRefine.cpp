/*
 * Fits B-splines to sampled points, with optional derivatives and normals, by adding knots until
 * each span meets the tolerances. The public entry points check their arguments, build or take a
 * spline, and fill a driver with a fit callback, a span test and result codes. The shared loop
 * fits, copies the spans one after another as a sliding window of previous, current and next,
 * tests the data of each, halves the spans that fail, and fits again on the larger knot set. Fit
 * and knot insertion act on the one spline in the driver, whose current node moves along the way.
 */
#include "Components/Geometry/IntersectionCurves/agFitRefine.h"

#include "Components/Geometry/IntersectionCurves/agCrvClosestPoint.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agFit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace {

bool fitRefineFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// The data of one span test: indices with a <= t_i <= b, where a and b are
// the copy's interval, widened by the parameter tolerance at an end that
// has no neighbour copy when asked.
std::pair<int, int> fitRefineRange(const AG_SPLINE* prev, const AG_SPLINE* cur,
                                   const AG_SPLINE* next, const double* params, int n, bool widen) {
    double a = *cur->node0->t, b = *cur->noden->t;
    // A datum whose parameter rounds slightly past an outer end of the spline would otherwise lie
    // in no span's range and go untested.
    if (widen && prev == nullptr)
        a -= ag_tol_param;
    if (widen && next == nullptr)
        b += ag_tol_param;
    // The binary searches need params in ascending order. The result is half-open, and a datum
    // exactly on a shared knot belongs to both neighbouring spans: params 0, 0.5, 1, 2 with the
    // interval [0.5, 1] give the indices 1 up to but not including 3.
    const double* lo = std::lower_bound(params, params + n, a);
    const double* hi = std::upper_bound(params, params + n, b);
    return {static_cast<int>(lo - params), static_cast<int>(hi - params)};
}

// Closest point of a power-form span copy to P among the perpendicular
// feet and the span ends; t in the copy's own interval. 0 when none.
int fitRefinePowerClosest(AG_SPLINE* copy, const double* P, double* t) {
    const double a = *copy->node0->t, b = *copy->noden->t;
    const int ctype = copy->ctype;
    // The copy is marked as a power form on [0, 1] just for the kernel call, and its own type is
    // put back on every path. The result is then mapped to the copy's interval: u = 0.25 on [2, 4]
    // gives t = 2.5.
    copy->ctype = AG_CTYPE_POWER01;
    double u = 0;
    const int found = ag_power_span_closest(copy, P, &u);
    copy->ctype = ctype;
    if (found != 0)
        *t = a + u * (b - a);
    return found;
}

// Point and first derivative of a power-form span copy at t of its interval.
int fitRefinePowerEval(AG_SPLINE* copy, double t, double* P, double* D) {
    const double a = *copy->node0->t, b = *copy->noden->t;
    const int ctype = copy->ctype;
    copy->ctype = AG_CTYPE_POWER01;
    const double w = b - a;
    AG_OUT_NODE e0, e1;
    ag_out_list2_init(&e0, &e1, P, D);
    // The kernel works in u = (t - a) / w here. A zero-width span is evaluated at u = 0 to avoid
    // the division.
    const int r = ag_spline_eval_power(w != 0 ? (t - a) / w : 0.0, 1, copy, &e0);
    copy->ctype = ctype;
    if (r < 0)
        return -1;
    // Chain rule from u back to t: on a span of width 0.5 the derivative doubles.
    if (w != 0)
        ag_v_scale(1.0 / w, D, D, copy->dim);
    return 0;
}

// The shared body of the two power-form span tests.
int fitRefineSpanTest(int n, AG_SPLINE* prev, AG_SPLINE* cur, AG_SPLINE* next, const double* params,
                      double* const* pts, double* const* derivs, double* const* normals, double tol,
                      double angle_tol, double dot_tol) {
    // Having nothing to check counts as a pass. The refinement loop therefore tests for a null
    // copy itself before it calls a span test.
    if (cur == nullptr || params == nullptr || pts == nullptr || n < 1)
        return 1;
    const auto [i0, i1] = fitRefineRange(prev, cur, next, params, n, true);
    const double a = *cur->node0->t, b = *cur->noden->t;
    // Only data in the outer quarters of the span may fall back on a neighbour. On [0, 1] a datum
    // at 0.2 may be tried on prev and one at 0.8 on next, while one at 0.5 must be met by this
    // span.
    const double q = (b - a) / 4;
    const int dim = cur->dim;
    std::vector<double> C(static_cast<size_t>(dim)), D(static_cast<size_t>(dim)),
        T(static_cast<size_t>(dim)), U(static_cast<size_t>(dim));
    for (int i = i0; i < i1; ++i) {
        const double* P = pts[i];
        if (P == nullptr)
            continue;
        AG_SPLINE* on = cur;
        double t = 0;
        // The neighbours are tried when this span yields no candidate at all, not when its
        // candidate is too far away. t then belongs to the interval of whichever copy is kept in
        // on, so the evaluation below must use that same copy.
        if (fitRefinePowerClosest(cur, P, &t) == 0) {
            on = nullptr;
            if (params[i] < a + q && prev != nullptr && fitRefinePowerClosest(prev, P, &t) != 0)
                on = prev;
            if (on == nullptr && params[i] > b - q && next != nullptr &&
                fitRefinePowerClosest(next, P, &t) != 0)
                on = next;
        }
        if (on == nullptr || fitRefinePowerEval(on, t, C.data(), D.data()) != 0)
            return 0;
        // The comparison is written negated so that a NaN distance fails the span instead of
        // passing it.
        if (!(ag_v_dist2(C.data(), P, dim) < tol * tol))
            return 0;
        // Without a usable tangent the direction checks below have no meaning, so the span fails
        // even when the datum has neither normal nor derivative.
        if (ag_v_unit_tol(D.data(), T.data(), dim, ag_eps) == 0)
            return 0;
        // The curve should run at right angles to the normal. T has unit length, so for a unit
        // normal dot_tol bounds the cosine of the angle between them.
        if (normals != nullptr && normals[i] != nullptr &&
            !(std::fabs(ag_v_dot(T.data(), normals[i], dim)) < dot_tol))
            return 0;
        if (derivs != nullptr && derivs[i] != nullptr) {
            // The datum's direction only: its length says nothing about
            // the angle.
            if (ag_v_unit_tol(derivs[i], U.data(), dim, ag_eps) == 0)
                continue;
            // The absolute value lets a derivative pointing the opposite way count as parallel.
            // Rounding can push the product just above 1, where acos would give NaN, so that case
            // is taken as angle 0.
            const double c = std::fabs(ag_v_dot(T.data(), U.data(), dim));
            const double angle = c >= 1 ? 0.0 : std::acos(c);
            if (!(angle < angle_tol))
                return 0;
        }
    }
    return 1;
}

// Control points of a non-rational Bezier span copy, read once so that the
// data of its span are checked without the kernel's general evaluation.
struct FitRefineBezierSpan {
    // These limits size the stack arrays, 16 x 8 = 128 doubles. A span beyond them stays unusable
    // here and is left to the general closest point search.
    static constexpr int kMaxDegree = 15;
    static constexpr int kMaxDim = 8;
    double cp[(kMaxDegree + 1) * kMaxDim];
    double a = 0, b = 0;
    int m = 0, dim = 0;
    bool usable = false;

    explicit FitRefineBezierSpan(const AG_SPLINE* copy) {
        // Any return before the end leaves usable false, and within must not be called then. The
        // control points are copied, so this object keeps no pointer into the span copy.
        if (copy == nullptr || copy->rat != 0 || copy->m < 1 || copy->m > kMaxDegree ||
            copy->dim < 1 || copy->dim > kMaxDim || copy->node0 == nullptr ||
            copy->noden == nullptr || ag_spline_is_bezier(copy) == 0 ||
            copy->ctype == AG_CTYPE_BEZIER01 || copy->ctype == AG_CTYPE_POWER_STD)
            return;
        m = copy->m;
        dim = copy->dim;
        a = *copy->node0->t;
        b = *copy->noden->t;
        // within divides by b - a, so an empty or NaN interval has to be refused here.
        if (!(b > a))
            return;
        const AG_CNODE* nd = copy->node0;
        for (int j = 0; j <= m; ++j, nd = nd->next) {
            if (nd == nullptr || nd->Pw == nullptr)
                return;
            for (int c = 0; c < dim; ++c)
                cp[j * dim + c] = nd->Pw[c];
        }
        usable = true;
    }

    // Point and first two derivatives in u of [0, 1] by de Casteljau: the
    // last three levels give the second differences, the last two the
    // first. M and D are the degree and dimension, 0 for the span's own.
    template <int M, int D> void evalAs(double u, double* C, double* Cu, double* Cuu) const {
        const int mm = M > 0 ? M : m;
        const int dd = D > 0 ? D : dim;
        double w[(kMaxDegree + 1) * kMaxDim];
        for (int k = 0; k < (mm + 1) * dd; ++k)
            w[k] = cp[k];
        const double v = 1 - u;
        for (int level = mm; level >= 1; --level) {
            // The differences must be read before this level is combined, because the loop below
            // overwrites w in place. Control values 0, 0, 1 at u = 0.5 give Cuu = 2 x 1 x (0 - 0 +
            // 1) = 2, then w = 0, 0.5, so Cu = 2 x 0.5 = 1 and C = 0.25.
            if (level == 2)
                for (int c = 0; c < dd; ++c)
                    Cuu[c] = mm * (mm - 1) * (w[c] - 2 * w[dd + c] + w[2 * dd + c]);
            if (level == 1)
                for (int c = 0; c < dd; ++c)
                    Cu[c] = mm * (w[dd + c] - w[c]);
            // Ascending j makes the in-place update valid: entry j + 1 still holds the value of
            // the previous level when entry j is computed from it.
            for (int j = 0; j < level; ++j)
                for (int c = 0; c < dd; ++c)
                    w[j * dd + c] = v * w[j * dd + c] + u * w[(j + 1) * dd + c];
        }
        // Degree 1 does not pass through level 2, so its second derivative is set here.
        if (mm < 2)
            for (int c = 0; c < dd; ++c)
                Cuu[c] = 0;
        for (int c = 0; c < dd; ++c)
            C[c] = w[c];
    }

    // The same steps with the loops fixed for the usual cubic in space.
    void eval(double u, double* C, double* Cu, double* Cuu) const {
        if (m == 3 && dim == 3)
            evalAs<3, 3>(u, C, Cu, Cuu);
        else
            evalAs<0, 0>(u, C, Cu, Cuu);
    }

    // True when some point of the span lies within tol of P: its point at
    // the datum's own parameter, or one reached from there by a few
    // Newton steps on the squared distance. A false answer proves nothing
    // (the caller then searches the span as a whole).
    bool within(const double* P, double t, double tol) const {
        // A datum parameter outside the span starts at the nearer end. Everything after this works
        // in u, so the derivatives need no scaling by the span width.
        double u = std::clamp((t - a) / (b - a), 0.0, 1.0);
        const double tol2 = tol * tol;
        double C[kMaxDim], Cu[kMaxDim], Cuu[kMaxDim];
        for (int step = 0; step < 4; ++step) {
            eval(u, C, Cu, Cuu);
            double d2 = 0, g = 0, h = 0;
            for (int c = 0; c < dim; ++c) {
                const double e = C[c] - P[c];
                d2 += e * e;
                // g and h are half the first and second derivatives of the squared distance. The
                // missing factor 2 cancels in the step g / h.
                g += e * Cu[c];
                h += Cu[c] * Cu[c] + e * Cuu[c];
            }
            if (d2 < tol2)
                return true;
            // Where the squared distance is not convex a Newton step could head for a maximum, so
            // the question is handed back to the caller.
            if (!(h > 0))
                return false;
            const double next = std::clamp(u - g / h, 0.0, 1.0);
            // The iteration has settled, or is held at an end of the span, and further steps would
            // repeat the same point.
            if (next == u)
                return false;
            u = next;
        }
        return false;
    }
};

// The kind has to suit the driver's test: ag_span_pts_ok reads Bezier copies directly, while
// fitRefineSpanTest evaluates its copies as power forms.
enum FitRefineCopyKind { kFitRefineBezier, kFitRefinePower };

// The refinement loop shared by the four drivers.
struct FitRefineDriver {
    // Refined in place and not freed by the loop, so whoever fills the driver decides its fate
    // from the result.
    AG_SPLINE* bs = nullptr;
    FitRefineCopyKind copies = kFitRefinePower;
    // Refits bs on the knots it has at that moment; 0 is success and 10 asks for a split of every
    // span when splitAllOk is set.
    std::function<int()> fit;
    // Receives the previous, current and next span copies, of which the outer two may be null;
    // nonzero means the current span meets its data.
    std::function<int(AG_SPLINE*, AG_SPLINE*, AG_SPLINE*)> test;
    bool splitAllOk = true;    ///< fit status 10 splits every span
    int fitFailStatus = 2;     ///< result for a fit status that is not taken
    int spanLimit = 100;       ///< more spans than this stops
    int limitStatus = 4;       ///< result then
    int emptyInsertStatus = 0; ///< result when a knot goes in nowhere (0: ignored)
    int maxPasses = -1;        ///< passes before the spline is taken as it is
};

void fitRefineFree(AG_SPLINE*& s) {
    if (s != nullptr)
        ag_spline_free(&s);
}

// The copy of the span [a, b]; a Bezier copy is made in spare (the copy
// that fell out of the window) when there is one, which is freed when it
// cannot be used.
AG_SPLINE* fitRefineCopy(AG_SPLINE* bs, double a, double b, FitRefineCopyKind kind,
                         AG_SPLINE* spare = nullptr) {
    // Makes the wanted span the current one before it is copied. The midpoint lies inside the
    // span, whereas an end would be a knot shared with a neighbour.
    ag_spline_locate_span(0.5 * (a + b), bs);
    if (kind == kFitRefineBezier) {
        AG_SPLINE* out = spare != nullptr ? ag_spline_span_bezier(bs, spare) : nullptr;
        if (out != nullptr)
            return out;
        fitRefineFree(spare);
        return ag_spline_span_bezier(bs, nullptr);
    }
    // A power copy is not built in old storage, so the spare is released first.
    fitRefineFree(spare);
    AG_SPLINE* second = nullptr;
    return ag_spline_span_power(bs, nullptr, &second);
}

// The spline's form afterwards: a periodic spline stays marked periodic,
// since its fits tie the seam and later fits and knot insertions go by the
// mark; any other is left to be worked out again.
void fitRefineFinish(AG_SPLINE* bs, bool periodic) {
    if (periodic)
        bs->form = 2;
    else
        ag_spline_form_reset(bs);
    // The fits have moved the control points, so a box computed earlier would no longer bound the
    // curve.
    ag_box_reset(bs);
}

// Returns 0 when a whole pass adds no knot because every span passed, or when maxPasses is
// reached. In the second case the tolerance may not be met, and the knots of the last pass have
// gone in without another fit.
int fitRefineRun(FitRefineDriver& d) {
    AG_SPLINE* bs = d.bs;
    // Read before the first fit, so that fitRefineFinish goes by the form the caller passed in.
    const bool periodic = bs->form == 2;
    int st = d.fit();
    if (st != 0 && !(d.splitAllOk && st == 10))
        return d.fitFailStatus;
    int passes = 0;
    for (;;) {
        // After status 10 the fitted shape is not tested at all; each span is simply halved.
        const bool splitAll = st == 10;
        std::vector<std::pair<double, double>> spans;
        // The intervals are listed before any insertion, since new knots change the node chain
        // during the pass. Zero-length spans from repeated knots are left out, as they hold
        // nothing to test or halve.
        for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next)
            if (nd->next != nullptr && *nd->next->t > *nd->t)
                spans.emplace_back(*nd->t, *nd->next->t);
        bool inserted = false;
        bool stuck = false; // a failing span too short to be halved
        AG_SPLINE* prev = nullptr;
        AG_SPLINE* cur = nullptr;
        AG_SPLINE* next =
            spans.empty() ? nullptr : fitRefineCopy(bs, spans[0].first, spans[0].second, d.copies);
        int result = -1;
        for (size_t s = 0; s < spans.size() && result < 0; ++s) {
            // The window moves on by one span and the copy that drops out becomes spare storage.
            // The next span is copied before the current one is split, and inserting a knot does
            // not alter the curve, so all copies of a pass describe the same fit.
            AG_SPLINE* spare = prev;
            prev = cur;
            cur = next;
            next = nullptr;
            if (s + 1 < spans.size())
                next = fitRefineCopy(bs, spans[s + 1].first, spans[s + 1].second, d.copies, spare);
            else
                fitRefineFree(spare);
            // A span that could not be copied is treated as failing, because the tests would pass
            // a null copy.
            const bool ok = !splitAll && cur != nullptr && d.test(prev, cur, next) != 0;
            if (!ok) {
                // Comparing the span count shows whether the knot really went in. A failing span
                // [0, 4] gets a knot at 2; one too short for a further knot leaves n unchanged.
                const int before = bs->n;
                const double mid = 0.5 * (spans[s].first + spans[s].second);
                ag_spline_locate_span(mid, bs);
                ag_spline_insert_knot(mid, 1, bs, ag_tol_param);
                if (bs->n > before)
                    inserted = true;
                else if (d.emptyInsertStatus != 0)
                    result = d.emptyInsertStatus;
                else
                    stuck = true;
            }
            // Checked after each span, so a hopeless fit stops within the pass instead of first
            // halving all the remaining spans.
            if (result < 0 && bs->n > d.spanLimit)
                result = d.limitStatus;
        }
        // Reached after a full pass and after an early stop alike, so up to three copies may still
        // be held.
        fitRefineFree(prev);
        fitRefineFree(cur);
        fitRefineFree(next);
        // Locating spans and inserting knots has moved the current node; it goes back to the
        // start.
        bs->node = bs->node0;
        if (result >= 0) {
            fitRefineFinish(bs, periodic);
            return result;
        }
        ++passes;
        // A stuck span ends the work only when no other span was split, since the refit on new
        // knots elsewhere may still bring it within tolerance.
        if (!inserted && stuck) {
            // Data that no knot placement can meet (two data at one
            // parameter far apart, say): the fit is not within tolerance,
            // which is what the span limit reports.
            fitRefineFinish(bs, periodic);
            return d.limitStatus;
        }
        if (!inserted || (d.maxPasses > 0 && passes >= d.maxPasses))
            break;
        st = d.fit();
        if (st != 0 && !(d.splitAllOk && st == 10))
            return d.fitFailStatus;
    }
    fitRefineFinish(bs, periodic);
    return 0;
}

// Chord-length parameters of the points; false for a missing or
// non-finite point.
bool fitRefineChords(int dim, int n, double* const* pts, std::vector<double>& t) {
    // The parameters start at 0 and do not decrease, as the range search needs; repeated points
    // share one. The points (0,0), (3,4), (3,4), (3,6) give 0, 5, 5, 7.
    t.assign(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        if (pts[i] == nullptr || !fitRefineFinite(pts[i], dim))
            return false;
        if (i > 0)
            t[static_cast<size_t>(i)] =
                t[static_cast<size_t>(i) - 1] + ag_v_dist(pts[i], pts[i - 1], dim);
    }
    return true;
}

// An open clamped spline of nspans spans on [0, L], interior knots from
// breaks or uniform. *degenerate is set when breaks cannot be used (the
// knots are then uniform).
AG_SPLINE* fitRefineNewSpline(int dim, int degree, int nspans, double L, const double* breaks,
                              bool* degenerate) {
    *degenerate = false;
    AG_SPLINE* bs =
        ag_spline_alloc_knots(dim, nullptr, nullptr, AG_CTYPE_NONE, degree, nspans, 0, 0, 1);
    if (bs == nullptr)
        return nullptr;
    bs->form = 0;
    std::vector<double> k(static_cast<size_t>(nspans) + 1);
    // Uniform knots come first and stay in force if the breaks are refused: L = 10 with 4 spans
    // gives 0, 2.5, 5, 7.5, 10.
    for (int i = 0; i <= nspans; ++i)
        k[static_cast<size_t>(i)] = i * L / nspans;
    // breaks must hold nspans + 1 strictly ascending finite values. They are scaled linearly onto
    // [0, L]: breaks 2, 3, 6 with L = 8 have range 4, so the interior knot is (3 - 2) x 8 / 4 = 2.
    if (breaks != nullptr) {
        const double range = breaks[nspans] - breaks[0];
        bool ok = std::isfinite(range) && std::fabs(range) >= ag_tol_param;
        for (int i = 1; ok && i <= nspans; ++i)
            ok = breaks[i] > breaks[i - 1] && std::isfinite(breaks[i]);
        if (!ok)
            *degenerate = true;
        else
            for (int i = 1; i < nspans; ++i)
                k[static_cast<size_t>(i)] = L * (breaks[i] - breaks[0]) / range;
    }
    // The last knot is afterwards written as L itself, because the computed value may round and
    // the last datum's parameter is exactly L.
    AG_CNODE* nd = bs->node0;
    for (int i = 0; i <= nspans && nd != nullptr; ++i, nd = nd->next)
        *nd->t = k[static_cast<size_t>(i)];
    *bs->noden->t = L;
    bs->node = bs->node0;
    return bs;
}

// A tolerance below the point tolerance, zero and negative ones included, is replaced by 1000
// times the point tolerance, not raised to the point tolerance itself.
double fitRefineTol(double tol) {
    return tol >= ag_tol_point ? tol : 1000.0 * ag_tol_point;
}

// Two data or two constraints are enough, but pts must be given even when ndata is 0. NaN
// tolerances are refused while infinite ones are accepted, and an infinite one passes any finite
// deviation.
bool fitRefineArgsOk(const AG_SPLINE* bs, int ndata, double* const* pts, const double* params,
                     int ncon, double tol, double angle_tol, double dot_tol, double smooth) {
    if (bs == nullptr || pts == nullptr || (ndata < 2 && ncon < 2))
        return false;
    if (ndata > 0 && params == nullptr)
        return false;
    return !std::isnan(tol) && !std::isnan(angle_tol) && !std::isnan(dot_tol) &&
           std::isfinite(smooth);
}

int fitRefineSplineRun(AG_SPLINE* bs, int max_passes, int ndata, double* const* pts,
                       double* const* derivs, double* const* normals, const double* params,
                       int ncon, double* const* con_pts, double* const* con_derivs,
                       double* const* con_normals, const double* con_params, double tol,
                       double angle_tol, double dot_tol, double smooth);

} // namespace

// Lays n points of dim doubles in one block, with pointer i at offset i x dim, so point 2 in space
// starts at double 6. Both outputs are null after a size below 1.
void ag_pt_array_alloc(int dim, int n, double** block, double*** pointers) {
    if (block == nullptr || pointers == nullptr)
        return;
    *block = nullptr;
    *pointers = nullptr;
    if (dim < 1 || n < 1)
        return;
    *block = ag_dbl_alloc(static_cast<size_t>(dim) * static_cast<size_t>(n));
    *pointers = static_cast<double**>(ag_alloc(sizeof(double*) * static_cast<size_t>(n)));
    // One of the two allocations may have succeeded and has to be given back.
    if (*block == nullptr || *pointers == nullptr) {
        ag_pt_array_free(dim, n, pointers, block);
        return;
    }
    for (int i = 0; i < n; ++i)
        (*pointers)[i] = *block + static_cast<size_t>(i) * static_cast<size_t>(dim);
}

// dim and n must be those of the allocation, since the sizes are worked out from them again. The
// pointers come before the block here, the reverse of ag_pt_array_alloc. Null arguments and null
// arrays are skipped.
void ag_pt_array_free(int dim, int n, double*** pointers, double** block) {
    if (pointers != nullptr && *pointers != nullptr) {
        ag_dealloc(pointers, sizeof(double*) * static_cast<size_t>(n));
        *pointers = nullptr;
    }
    if (block != nullptr && *block != nullptr)
        ag_dbl_free(block, static_cast<size_t>(dim) * static_cast<size_t>(n));
}

int ag_span_pts_ok(AG_SPLINE* prev, AG_SPLINE* cur, AG_SPLINE* next, const double* params,
                   double* const* pts, double tol, int npts) {
    if (cur == nullptr || params == nullptr || pts == nullptr || npts < 1)
        return 1;
    // No widening: a datum outside the spline's interval falls in no span's range and is not
    // tested. The chord-length parameters of ag_fit_spline_pts run exactly from 0 to the last
    // knot, so all of them are covered.
    const auto [i0, i1] = fitRefineRange(prev, cur, next, params, npts, false);
    const double a = *cur->node0->t, b = *cur->noden->t;
    const double q = (b - a) / 4;
    // A datum with a point of the span within tol passes whatever the
    // search below would find, so most data of a span near its final fit
    // cost one evaluation and a Newton step or two from their own
    // parameter; the search settles the others.
    const FitRefineBezierSpan span(cur);
    for (int i = i0; i < i1; ++i) {
        const double* P = pts[i];
        if (P == nullptr)
            continue;
        if (span.usable && span.within(P, params[i], tol))
            continue;
        double t = 0, dist = 0;
        // Only a return of 1 is accepted as a result. A neighbour is searched when this search
        // gives something else and the datum lies in the nearer quarter, not when the distance
        // found is too large.
        int conv = ag_spline_closest_point(P, cur, &t, &dist);
        if (conv != 1 && params[i] < a + q && prev != nullptr)
            conv = ag_spline_closest_point(P, prev, &t, &dist);
        if (conv != 1 && params[i] > b - q && next != nullptr)
            conv = ag_spline_closest_point(P, next, &t, &dist);
        if (conv != 1 || !(dist < tol))
            return 0;
    }
    return 1;
}

int ag_span_pts_normals_ok(int npts, AG_SPLINE* prev, AG_SPLINE* cur, AG_SPLINE* next,
                           const double* params, double* const* pts, double* const* normals,
                           double tol, double dot_tol) {
    // With no derivatives passed, the angle tolerance of 0 is not consulted.
    return fitRefineSpanTest(npts, prev, cur, next, params, pts, nullptr, normals, tol, 0.0,
                             dot_tol);
}

int ag_span_fit_data_ok(int ndata, AG_SPLINE* prev, AG_SPLINE* cur, AG_SPLINE* next,
                        const double* params, double* const* pts, double* const* derivs,
                        double* const* normals, double tol, double angle_tol, double dot_tol) {
    return fitRefineSpanTest(ndata, prev, cur, next, params, pts, derivs, normals, tol, angle_tol,
                             dot_tol);
}

// Status 0 is a fit within tolerance, 1 bad arguments, 2 no spline could be made, 3 unusable
// breaks, 4 a failed fit, 6 tolerance not reached. A spline comes back with 0, 3 and 6 and belongs
// to the caller, so a non-null result alone does not mean success.
AG_SPLINE* ag_fit_spline_pts(int dim, int degree, int npts, double* const* pts,
                             const double* start_tan, const double* end_tan, double tol,
                             double smooth, int nspans, const double* breaks, int* status,
                             double* tol_used) {
    int dummy = 0;
    int& st = status != nullptr ? *status : dummy;
    st = 1;
    if (dim < 1 || degree < 1 || npts <= 1 || pts == nullptr || nspans <= 0 || std::isnan(tol) ||
        !std::isfinite(smooth))
        return nullptr;
    for (const double* v : {start_tan, end_tan})
        if (v != nullptr && !fitRefineFinite(v, dim))
            return nullptr;
    std::vector<double> t;
    // Points that all coincide give no length to parametrise by and are refused like bad
    // arguments.
    if (!fitRefineChords(dim, npts, pts, t) || !(t.back() >= ag_tol_point))
        return nullptr;
    tol = fitRefineTol(tol);
    if (tol_used != nullptr)
        *tol_used = tol;
    const double L = t.back();
    bool degenerate = false;
    AG_SPLINE* bs = fitRefineNewSpline(dim, degree, nspans, L, breaks, &degenerate);
    if (bs == nullptr) {
        st = 2;
        return nullptr;
    }
    // The spline returned here has uniform knots but has not been fitted to the points.
    if (degenerate) {
        st = 3;
        return bs;
    }
    FitRefineDriver d;
    d.bs = bs;
    d.copies = kFitRefineBezier;
    d.fit = [&] {
        // The curve is tied to the first and last points and to the end tangents where given; the
        // points between them are approximated on the current knots.
        return ag_spline_fit_ends(bs, npts, pts, t.data(), pts[0], start_tan, pts[npts - 1],
                                  end_tan, 0.1 * smooth, 0.0);
    };
    d.test = [&](AG_SPLINE* p, AG_SPLINE* c, AG_SPLINE* n) {
        return ag_span_pts_ok(p, c, n, t.data(), pts, tol, npts);
    };
    // This driver takes status 10 as a failed fit, unlike the others, and gives up with 6 as soon
    // as one failing span cannot be halved.
    d.splitAllOk = false;
    d.fitFailStatus = 4;
    d.spanLimit = 2 * npts;
    d.limitStatus = 6;
    d.emptyInsertStatus = 6;
    st = fitRefineRun(d);
    // After status 6 the last state is kept and returned; only a failed fit discards the spline.
    if (st == 4)
        ag_spline_free(&bs);
    return bs;
}

AG_SPLINE* ag_fit_cubic_pts(int dim, int npts, double* const* pts, const double* start_tan,
                            const double* end_tan, double tol, double smooth, int nspans,
                            const double* breaks, int* status, double* tol_used) {
    return ag_fit_spline_pts(dim, 3, npts, pts, start_tan, end_tan, tol, smooth, nspans, breaks,
                             status, tol_used);
}

AG_SPLINE* ag_fit_cubic_pts_normals(int npts, double* const* pts, double* const* normals, int ncon,
                                    double* const* con_pts, double* const* con_normals, double tol,
                                    double dot_tol, double smooth, int nspans, const double* breaks,
                                    int* status) {
    int dummy = 0;
    int& st = status != nullptr ? *status : dummy;
    st = 1;
    if (npts <= 1 || pts == nullptr || ncon < 0 || ncon > npts || nspans <= 0 ||
        (ncon > 0 && con_pts == nullptr) || std::isnan(tol) || std::isnan(dot_tol) ||
        !std::isfinite(smooth))
        return nullptr;
    std::vector<double> t;
    if (!fitRefineChords(3, npts, pts, t) || !(t.back() >= ag_tol_point))
        return nullptr;
    tol = fitRefineTol(tol);
    // The designated points, found in order.
    std::vector<double> cpar(static_cast<size_t>(ncon));
    // Both lists are walked once, so the designated points must come in the order of pts, and each
    // point serves at most one of them. With pts A, B, C, D, the designated B, D get the second
    // and fourth parameters, while D, B stop after D and give status 2. A null entry matches
    // nothing and ends the same way.
    int j = 0;
    for (int i = 0; i < npts && j < ncon; ++i)
        if (con_pts[j] != nullptr && ag_v_dist(pts[i], con_pts[j], 3) <= ag_tol_point)
            cpar[static_cast<size_t>(j++)] = t[static_cast<size_t>(i)];
    if (j < ncon) {
        st = 2;
        return nullptr;
    }
    bool degenerate = false;
    AG_SPLINE* bs = fitRefineNewSpline(3, 3, nspans, t.back(), breaks, &degenerate);
    if (bs == nullptr) {
        st = 3;
        return nullptr;
    }
    if (degenerate) {
        st = 4;
        return bs;
    }
    FitRefineDriver d;
    d.bs = bs;
    // Copies stay of the power kind, as the normals test needs, and a fit status of 10 splits all
    // spans here.
    d.fit = [&] {
        return ag_spline_fit_normals(bs, npts, pts, normals, t.data(), ncon, con_pts, con_normals,
                                     cpar.data(), 0.1 * smooth, 0.0);
    };
    d.test = [&](AG_SPLINE* p, AG_SPLINE* c, AG_SPLINE* n) {
        return ag_span_pts_normals_ok(npts, p, c, n, t.data(), pts, normals, tol, dot_tol);
    };
    d.fitFailStatus = 5;
    d.spanLimit = 2 * npts;
    d.limitStatus = 7;
    st = fitRefineRun(d);
    // Status 7, tolerance not reached, still returns the spline, as do 0 and 4, and the caller
    // must free it.
    if (st == 5)
        ag_spline_free(&bs);
    return bs;
}

int ag_spline_fit_refine_n(AG_SPLINE* bs, int max_passes, int ndata, double* const* pts,
                           double* const* derivs, double* const* normals, const double* params,
                           int ncon, double* const* con_pts, double* const* con_derivs,
                           double* const* con_normals, const double* con_params, double tol,
                           double angle_tol, double dot_tol, double smooth) {
    if (ncon < 0)
        ncon = 0;
    if (!fitRefineArgsOk(bs, ndata, pts, params, ncon, tol, angle_tol, dot_tol, smooth))
        return 1;
    // No passes means the spline is left untouched, not even fitted once; bad arguments are still
    // reported first.
    if (max_passes <= 0)
        return 0;
    return fitRefineSplineRun(bs, max_passes, ndata, pts, derivs, normals, params, ncon, con_pts,
                              con_derivs, con_normals, con_params, tol, angle_tol, dot_tol, smooth);
}

namespace {

int fitRefineSplineRun(AG_SPLINE* bs, int max_passes, int ndata, double* const* pts,
                       double* const* derivs, double* const* normals, const double* params,
                       int ncon, double* const* con_pts, double* const* con_derivs,
                       double* const* con_normals, const double* con_params, double tol,
                       double angle_tol, double dot_tol, double smooth) {
    tol = fitRefineTol(tol);
    FitRefineDriver d;
    d.bs = bs;
    d.fit = [&] {
        return ag_spline_fit(bs, ndata, pts, derivs, normals, params, ncon, con_pts, con_derivs,
                             con_normals, con_params, 0.1 * smooth, 0.0);
    };
    d.test = [&](AG_SPLINE* p, AG_SPLINE* c, AG_SPLINE* n) {
        return ag_span_fit_data_ok(ndata, p, c, n, params, pts, derivs, normals, tol, angle_tol,
                                   dot_tol);
    };
    // At least 100 spans, or twice the data: 30 data allow 100 and 60 allow 120. A spline that
    // arrives with more spans than that gets its own count as the limit, so it is not stopped
    // before a knot has been added.
    d.spanLimit = std::max(ndata >= 50 ? 2 * ndata : 100, bs->n);
    d.maxPasses = max_passes;
    return fitRefineRun(d);
}

} // namespace

int ag_spline_fit_refine(AG_SPLINE* bs, int ndata, double* const* pts, double* const* derivs,
                         double* const* normals, const double* params, int ncon,
                         double* const* con_pts, double* const* con_derivs,
                         double* const* con_normals, const double* con_params, double tol,
                         double angle_tol, double dot_tol, double smooth) {
    if (ncon < 0)
        ncon = 0;
    if (!fitRefineArgsOk(bs, ndata, pts, params, ncon, tol, angle_tol, dot_tol, smooth))
        return 1;
    // With -1 there is no pass limit; the loop ends when all spans pass, nothing can be split, the
    // span limit is exceeded or a fit fails.
    return fitRefineSplineRun(bs, -1, ndata, pts, derivs, normals, params, ncon, con_pts,
                              con_derivs, con_normals, con_params, tol, angle_tol, dot_tol, smooth);
}

int ag_crv_approx_spline_samples(const AG_SPLINE* bs) {
    if (bs == nullptr)
        return 0;
    // Ten samples per span within fixed bounds: 3 spans give 100, 20 give 200 and 80 give 500.
    return std::clamp(10 * ag_spline_num_spans(bs), 100, 500);
}

// Samples the curve evenly in its parameter, fits a new spline from a single span upwards with the
// curve's end directions, and maps it back to the original interval. status stays -1 until
// everything has succeeded.
AG_SPLINE* ag_crv_approx_spline(AG_SPLINE* bs, int degree, double tol, int* status) {
    if (bs == nullptr || bs->node0 == nullptr || bs->noden == nullptr)
        return nullptr;
    int dummy = 0;
    int& st = status != nullptr ? *status : dummy;
    st = -1;
    if (bs->dim != 3)
        return nullptr;
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    const int n = ag_crv_approx_spline_samples(bs);
    double T0[3], T1[3], D[3], P[3];
    if (ag_eval_deriv(t0, bs, P, D) < 0)
        return nullptr;
    ag_v_unit_tol(D, T0, 3, ag_eps10);
    if (ag_eval_deriv(t1, bs, P, D) < 0)
        return nullptr;
    ag_v_unit_tol(D, T1, 3, ag_eps10);
    double* block = nullptr;
    double** pts = nullptr;
    ag_pt_array_alloc(3, n, &block, &pts);
    if (pts == nullptr)
        return nullptr;
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        // The last sample uses t1 itself, so rounding cannot place it beyond the curve's end.
        const double t = i == n - 1 ? t1 : t0 + i * (t1 - t0) / (n - 1);
        ok = ag_eval_point(t, bs, pts[i]) >= 0;
    }
    int fit = 0;
    AG_SPLINE* out =
        ok ? ag_fit_spline_pts(3, degree, n, pts, T0, T1, tol, 0.2, 1, nullptr, &fit) : nullptr;
    ag_pt_array_free(3, n, &pts, &block);
    // A spline returned with a nonzero status missed the tolerance, so it is freed here and the
    // caller gets null instead.
    if (out == nullptr || fit != 0) {
        if (out != nullptr)
            ag_spline_free(&out);
        return nullptr;
    }
    // The fit ran on chord length from 0, so its knots are moved onto the input's interval to make
    // the ends correspond.
    ag_spline_reparam(out, t0, t1);
    st = 0;
    return out;
}
