#include "Components/Geometry/IntersectionCurves/agTolFit.h"

#include "Components/Geometry/IntersectionCurves/agArcPrivate.h"
#include "Components/Geometry/IntersectionCurves/agCplInterp.h"
#include "Components/Geometry/IntersectionCurves/agSplinePlane.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agKnots.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agC2Cubic.h"
#include "Components/Geometry/Surfaces/agFit.h"
#include "Components/Geometry/Surfaces/agPointLists.h"
#include "Components/Geometry/Surfaces/agSolvers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The distinct knots of a spline's domain, node0 .. noden.
std::vector<double> tolFitBreaks(const AG_SPLINE* bs) {
    std::vector<double> out;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd == bs->node0 || nd->t != nd->prev->t)
            out.push_back(*nd->t);
        if (nd == bs->noden)
            break;
    }
    return out;
}

// Knot indices 1 .. i in bisection order: s, 3s, 5s, ... for the largest
// power of two s not above i, then s/2, 3s/2, ... down to step 1.
void tolFitBisectionOrder(int i, std::vector<int>& out, std::vector<char>& seen) {
    out.clear();
    if (i < 1)
        return;
    int s = 1;
    while (s * 2 <= i)
        s *= 2;
    seen.assign(static_cast<size_t>(i) + 1, 0);
    for (; s >= 1; s /= 2)
        for (int k = s; k <= i; k += 2 * s)
            if (seen[static_cast<size_t>(k)] == 0) {
                seen[static_cast<size_t>(k)] = 1;
                out.push_back(k);
            }
}

// A new cubic on the given breaks (at least two, increasing): open with
// clamped ends, or periodic (form 2) with its knots carried on beyond both
// ends. Control points zero.
AG_SPLINE* tolFitNewCubic(int dim, const std::vector<double>& breaks, int form) {
    const int spans = static_cast<int>(breaks.size()) - 1;
    if (spans < 1)
        return nullptr;
    AG_SPLINE* bs = ag_spline_alloc(dim, nullptr, nullptr, AG_CTYPE_NONE, 3, spans, 0, form);
    if (bs == nullptr)
        return nullptr;
    bs->form = form;
    ag_knots_uniform(breaks.front(), breaks.back(), bs);
    AG_CNODE* nd = bs->node0;
    for (int k = 0; k <= spans && nd != nullptr; ++k, nd = nd->next)
        *nd->t = breaks[static_cast<size_t>(k)];
    if (form == 2)
        ag_spline_periodic_knots(bs);
    bs->node = bs->node0;
    return bs;
}

// Point (and first derivative) of a spline at t.
void tolFitEval(AG_SPLINE* bs, double t, double* P, double* D) {
    if (D != nullptr)
        ag_eval_deriv(t, bs, P, D);
    else
        ag_eval_point(t, bs, P);
}

// Points of R at the breaks, one row each.
std::vector<std::vector<double>> tolFitSamples(AG_SPLINE* R, const std::vector<double>& breaks) {
    std::vector<std::vector<double>> out(breaks.size(),
                                         std::vector<double>(static_cast<size_t>(R->dim)));
    for (size_t k = 0; k < breaks.size(); ++k)
        tolFitEval(R, breaks[k], out[k].data(), nullptr);
    return out;
}

// Points of R at increasing breaks, the ones at breaks of the previous
// call taken from it: a bisection pass keeps every break and adds
// middles. A point depends on its parameter alone, so it is the same
// point the evaluation would give again. The points lie dim doubles each
// in blocks kept from pass to pass.
class TolFitSampleRun {
public:
    explicit TolFitSampleRun(AG_SPLINE* R) : R_(R), dim_(static_cast<size_t>(R->dim)) {}

    // The points at the breaks in a block the caller may change (the
    // points kept for the next call are not).
    std::vector<double>& samples(const std::vector<double>& breaks) {
        next_.resize(breaks.size() * dim_);
        size_t j = 0;
        for (size_t k = 0; k < breaks.size(); ++k) {
            while (j < lastBreaks_.size() && lastBreaks_[j] < breaks[k])
                ++j;
            double* out = &next_[k * dim_];
            if (j < lastBreaks_.size() && lastBreaks_[j] == breaks[k])
                std::copy_n(&last_[j * dim_], dim_, out);
            else
                tolFitEval(R_, breaks[k], out, nullptr);
        }
        lastBreaks_ = breaks;
        last_.swap(next_);
        work_ = last_;
        return work_;
    }

private:
    AG_SPLINE* R_;
    size_t dim_;
    std::vector<double> lastBreaks_;
    std::vector<double> last_, next_, work_;
};

// A private chain of nodes over count sample rows of dim doubles from row
// from on, for the tridiagonal solvers.
void tolFitChainFlat(std::vector<double>& rows, size_t dim, size_t from, size_t count,
                     std::vector<AG_CNODE>& nodes) {
    nodes.clear();
    nodes.resize(count);
    for (size_t i = 0; i < count; ++i) {
        nodes[i].Pw = &rows[(from + i) * dim];
        nodes[i].t = nullptr;
        nodes[i].prev = i > 0 ? &nodes[i - 1] : nullptr;
        nodes[i].next = i + 1 < count ? &nodes[i + 1] : nullptr;
    }
}

// Whether breaks can be searched by bisection: finite and not decreasing.
bool tolFitSearchable(const std::vector<double>& rb) {
    return std::all_of(rb.begin(), rb.end(), [](double t) { return std::isfinite(t); }) &&
           std::is_sorted(rb.begin(), rb.end());
}

// The interpolant's breaks (its data points) with its point and unit
// tangent at each, worked out the first time a span test asks: every pass
// of a refinement tests the same data against a new fit. The evaluation
// at a knot does not depend on where the spline's span hint stood, so a
// value kept is the value the test would work out again.
struct TolFitFrames {
    AG_SPLINE* R;
    std::vector<double> rb;
    bool sorted;
    int dim;
    std::vector<double> P, D;
    std::vector<signed char> state; // 0 not yet, 1 usable, -1 no tangent direction
    // Scratch of the span tests, kept from span to span.
    std::vector<size_t> inside;
    std::vector<int> order;
    std::vector<char> seen;
    std::vector<double> C;

    explicit TolFitFrames(AG_SPLINE* r)
        : R(r), rb(tolFitBreaks(r)), sorted(tolFitSearchable(rb)), dim(r->dim),
          P(rb.size() * static_cast<size_t>(r->dim)), D(rb.size() * static_cast<size_t>(r->dim)),
          state(rb.size(), 0) {}

    // Point and unit tangent at break i; false when the tangent vanishes.
    bool frame(size_t i, const double** point, const double** dir) {
        const size_t at = i * static_cast<size_t>(dim);
        if (state[i] == 0) {
            tolFitEval(R, rb[i], &P[at], &D[at]);
            state[i] = ag_v_normalize(&D[at], dim) != 0 ? 1 : -1;
        }
        *point = &P[at];
        *dir = &D[at];
        return state[i] > 0;
    }
};

int tolFitSpanOk(AG_SPLINE* F, TolFitFrames& frames, double x);

// Indices of the spans of F (on the given breaks) that are not within x
// of R.
std::vector<size_t> tolFitFailingSpans(AG_SPLINE* F, TolFitFrames& frames, double x,
                                       const std::vector<double>& breaks) {
    std::vector<size_t> out;
    for (size_t k = 0; k + 1 < breaks.size(); ++k) {
        ag_spline_locate_span(0.5 * (breaks[k] + breaks[k + 1]), F);
        if (tolFitSpanOk(F, frames, x) == 0)
            out.push_back(k);
    }
    return out;
}

// The breaks with the middle of each listed span added.
std::vector<double> tolFitBisect(const std::vector<double>& breaks,
                                 const std::vector<size_t>& failing) {
    std::vector<double> out;
    size_t f = 0;
    for (size_t k = 0; k < breaks.size(); ++k) {
        out.push_back(breaks[k]);
        if (f < failing.size() && failing[f] == k) {
            out.push_back(0.5 * (breaks[k] + breaks[k + 1]));
            ++f;
        }
    }
    return out;
}

bool tolFitFinite(double v) {
    return std::isfinite(v);
}

// Distance from P to B near *t by Newton's iteration on (B(t) - P) . B'(t)
// inside [lo, hi]; *t moves to the foot found. Negative when B cannot be
// evaluated. work holds 3 x dim values.
double tolFitFootNear(AG_SPLINE* B, const double* P, double* t, double lo, double hi,
                      double* work) {
    const int dim = B->dim;
    double* C = work;
    double* D1 = work + dim;
    double* D2 = work + 2 * dim;
    for (int it = 0; it < 12; ++it) {
        if (ag_eval_deriv2(*t, B, C, D1, D2) < 0)
            return -1.0;
        double f = 0.0, g = 0.0, h = 0.0;
        for (int i = 0; i < dim; ++i) {
            const double e = C[i] - P[i];
            f += e * D1[i];
            g += D1[i] * D1[i];
            h += e * D2[i];
        }
        // Where the curvature term would turn the step uphill, the
        // Gauss-Newton step on the tangent alone.
        const double fp = g + h > 0.0 ? g + h : g;
        if (!(fp > 0.0))
            break;
        const double next = std::clamp(*t - f / fp, lo, hi);
        const bool still = std::fabs(next - *t) <= AG_TOL_T * std::max(1.0, hi - lo);
        *t = next;
        if (still)
            break;
    }
    if (ag_eval_point(*t, B, C) < 0)
        return -1.0;
    return std::sqrt(ag_v_dist2(C, P, dim));
}

// Whether every point of A, sampled count times over its domain, lies
// within x of B. Each foot is searched from the previous one; where that
// gives more than x, again from the nearest point of a polyline of B (16
// points a span), so that a jump of the foot (a seam, a near return of
// the curve) is not taken for a miss.
bool tolFitWithin(AG_SPLINE* A, AG_SPLINE* B, int count, double x) {
    const std::vector<double> ab = tolFitBreaks(A), bb = tolFitBreaks(B);
    if (ab.size() < 2 || bb.size() < 2 || A->dim != B->dim || count < 2)
        return false;
    const int dim = A->dim;
    const double lo = bb.front(), hi = bb.back();
    std::vector<double> polyT, polyP;
    double t = lo;
    std::vector<double> scratch(4 * static_cast<size_t>(dim));
    double* P = scratch.data();
    double* work = P + dim;
    for (int k = 0; k < count; ++k) {
        const double s = std::clamp(ab.front() + (ab.back() - ab.front()) * k / (count - 1),
                                    ab.front(), ab.back());
        if (ag_eval_point(s, A, P) < 0)
            return false;
        double d = tolFitFootNear(B, P, &t, lo, hi, work);
        if (d >= 0.0 && d < x)
            continue;
        if (polyT.empty()) {
            for (size_t j = 0; j + 1 < bb.size(); ++j)
                for (int i = 0; i < 16; ++i) {
                    const double u = bb[j] + (bb[j + 1] - bb[j]) * i / 16.0;
                    polyT.push_back(u);
                    polyP.resize(polyP.size() + static_cast<size_t>(dim));
                    if (ag_eval_point(u, B, &polyP[polyP.size() - static_cast<size_t>(dim)]) < 0)
                        return false;
                }
            polyT.push_back(hi);
            polyP.resize(polyP.size() + static_cast<size_t>(dim));
            if (ag_eval_point(hi, B, &polyP[polyP.size() - static_cast<size_t>(dim)]) < 0)
                return false;
        }
        size_t best = 0;
        double bd = -1.0;
        for (size_t j = 0; j < polyT.size(); ++j) {
            const double dj = ag_v_dist2(&polyP[j * static_cast<size_t>(dim)], P, dim);
            if (bd < 0.0 || dj < bd) {
                bd = dj;
                best = j;
            }
        }
        t = polyT[best];
        d = tolFitFootNear(B, P, &t, lo, hi, work);
        if (!(d >= 0.0 && d < x))
            return false;
    }
    return true;
}

// ag_spline_span_fit_ok with R's breaks and frames kept in frames; where
// the breaks are finite and do not decrease, the ones inside the span are
// found by bisection.
int tolFitSpanOk(AG_SPLINE* F, TolFitFrames& frames, double x) {
    AG_SPLINE* R = frames.R;
    if (F == nullptr || R == nullptr || F->node == nullptr || F->node->next == nullptr ||
        F->node->t == nullptr || F->node->next->t == nullptr || F->dim != R->dim)
        return 0;
    const std::vector<double>& rb = frames.rb;
    AG_CNODE* saved = F->node;
    const double a = *F->node->t, b = *F->node->next->t;
    // R's knots after a up to b: the data points inside the span.
    const double eps = AG_TOL_T * std::max(1.0, std::fabs(b - a));
    std::vector<size_t>& inside = frames.inside;
    inside.clear();
    if (frames.sorted) {
        const auto from = std::upper_bound(rb.begin(), rb.end(), a + eps);
        const auto to = std::upper_bound(from, rb.end(), b + eps);
        for (auto it = from; it != to; ++it)
            inside.push_back(static_cast<size_t>(it - rb.begin()));
    } else {
        for (size_t i = 0; i < rb.size(); ++i)
            if (rb[i] > a + eps && rb[i] <= b + eps)
                inside.push_back(i);
    }
    const int dim = F->dim;
    std::vector<double>& C = frames.C;
    C.assign(static_cast<size_t>(dim), 0.0);
    const double tol = std::max(AG_TOL_PT, 1e-3 * x);
    tolFitBisectionOrder(static_cast<int>(inside.size()), frames.order, frames.seen);
    // Every datum searches the same span: it is read once for them all.
    AgSpanPlaneSearch search(F);
    for (int k : frames.order) {
        const size_t i = inside[static_cast<size_t>(k) - 1];
        const double tk = rb[i];
        const double* P = nullptr;
        const double* D = nullptr;
        if (!frames.frame(i, &P, &D)) {
            F->node = saved;
            return 0;
        }
        // Start at the proportional place of the span.
        double t = a + (b - a) * (tk - a) / std::max(b - a, AG_EPS);
        t = std::clamp(t, a, b);
        F->node = saved;
        const int found = search.find(&t, P, D, C.data(), tol);
        F->node = saved;
        if (found == 0 || !(ag_v_dist2(C.data(), P, dim) < x * x))
            return 0;
    }
    F->node = saved;
    return 1;
}

} // namespace

int ag_spline_span_fit_ok(AG_SPLINE* F, AG_SPLINE* R, double x) {
    if (R == nullptr)
        return 0;
    TolFitFrames frames(R);
    return tolFitSpanOk(F, frames, x);
}

AG_SPLINE* ag_cpl_fit_open(AG_CP_LIST* cpl, double x, const double* T0, int code0, const double* T1,
                           int code1, int type, int* status) {
    ag_arc_status(status, 0);
    if (cpl == nullptr || cpl->n <= 1)
        return nullptr;
    if (!tolFitFinite(x) || !(x > 0)) {
        ag_arc_status(status, 1);
        return nullptr;
    }
    int istat = 0;
    AG_SPLINE* R = ag_cpl_interp_cubic(cpl, T0, code0, T1, code1, type, &istat);
    if (istat != 0 || R == nullptr) {
        ag_arc_status(status, 1);
        if (R != nullptr && istat == 1)
            return R; // a zero pivot still gives the interpolant
        if (R != nullptr)
            ag_spline_destroy(&R);
        return nullptr;
    }
    const int dim = R->dim;
    const std::vector<double> rb = tolFitBreaks(R);
    const int rSpans = static_cast<int>(rb.size()) - 1;
    // End derivatives of R: the fit leaves and arrives as R does.
    std::vector<double> P0(static_cast<size_t>(dim)), D0(static_cast<size_t>(dim)),
        P1(static_cast<size_t>(dim)), D1(static_cast<size_t>(dim)), u(static_cast<size_t>(dim));
    ag_eval(rb.front(), R, 1, 1, std::vector<double*>{P0.data(), D0.data()}.data());
    ag_eval(rb.back(), R, -1, 1, std::vector<double*>{P1.data(), D1.data()}.data());
    ag_v_copy(D0.data(), u.data(), dim);
    const bool ok0 = ag_v_normalize(u.data(), dim) != 0;
    ag_v_copy(D1.data(), u.data(), dim);
    const bool ok1 = ag_v_normalize(u.data(), dim) != 0;
    if (!ok0 || !ok1) {
        ag_spline_destroy(&R);
        ag_arc_status(status, 3);
        return nullptr;
    }
    const int n = cpl->n;
    const int g = n <= 10 ? 1 : n <= 100 ? 3 : n <= 1000 ? 7 : 15;
    const double t0 = rb.front(), T = rb.back();
    std::vector<double> breaks;
    for (int k = 0; k <= g + 1; ++k)
        breaks.push_back(k == g + 1 ? T : t0 + (T - t0) * k / (g + 1));
    TolFitFrames frames(R);
    TolFitSampleRun sampleRun(R);
    std::vector<AG_CNODE> chain;
    for (;;) {
        if (static_cast<int>(breaks.size()) - 1 >= rSpans)
            return R;
        AG_SPLINE* A = tolFitNewCubic(dim, breaks, 0);
        if (A == nullptr) {
            ag_spline_destroy(&R);
            return nullptr;
        }
        std::vector<double>& samples = sampleRun.samples(breaks);
        const size_t rows = breaks.size();
        // The ends are R's own end points.
        std::copy(P0.begin(), P0.end(), samples.begin());
        std::copy(P1.begin(), P1.end(), samples.end() - dim);
        ag_c2_set_end_tangents(A, P0.data(), D0.data(), P1.data(), D1.data(), 3);
        const size_t inner = rows - 2;
        if (inner > 0) {
            tolFitChainFlat(samples, static_cast<size_t>(dim), 1, inner, chain);
            int err = 0;
            A->node = A->node0;
            ag_c2_solve_open(A, static_cast<int>(inner), chain.data(), 1, 1, &err);
            if (err != 0)
                ag_arc_status(status, 2);
        }
        A->node = A->node0;
        const std::vector<size_t> failing = tolFitFailingSpans(A, frames, x, breaks);
        if (failing.empty()) {
            ag_spline_destroy(&R);
            A->node = A->node0;
            ag_box_reset(A);
            return A;
        }
        ag_spline_destroy(&A);
        breaks = tolFitBisect(breaks, failing);
    }
}

AG_SPLINE* ag_cpl_fit_open_default(AG_CP_LIST* cpl, double x, const double* T0, int code0,
                                   const double* T1, int code1, int* status) {
    return ag_cpl_fit_open(cpl, x, T0, code0, T1, code1, 0, status);
}

AG_CURVE* ag_cpl_fit_open_curve(AG_CP_LIST* cpl, double x, const double* T0, int code0,
                                const double* T1, int code1, int type, int* status) {
    AG_SPLINE* bs = ag_cpl_fit_open(cpl, x, T0, code0, T1, code1, type, status);
    return bs != nullptr ? ag_curve_from_spline(bs) : nullptr;
}

AG_SPLINE* ag_cpl_fit_periodic(AG_CP_LIST* cpl, double x, int type, int* status) {
    ag_arc_status(status, 0);
    if (cpl == nullptr || cpl->n <= 3 || !tolFitFinite(x) || !(x > 0)) {
        ag_arc_status(status, 1);
        return nullptr;
    }
    int istat = 0;
    AG_SPLINE* R = ag_cpl_interp_periodic(cpl, type, &istat);
    if (istat != 0 || R == nullptr) {
        if (R != nullptr)
            ag_spline_destroy(&R);
        ag_arc_status(status, 1);
        return nullptr;
    }
    const int dim = R->dim;
    const std::vector<double> rb = tolFitBreaks(R);
    const int rSpans = static_cast<int>(rb.size()) - 1;
    const int n = cpl->n;
    const int e = n <= 10 ? 2 : n <= 100 ? 3 : n <= 1000 ? 7 : 15;
    const double t0 = rb.front(), tn = rb.back();
    std::vector<double> breaks;
    for (int k = 0; k <= e + 1; ++k)
        breaks.push_back(k == e + 1 ? tn : t0 + (tn - t0) * k / (e + 1));
    TolFitFrames frames(R);
    for (;;) {
        if (static_cast<int>(breaks.size()) - 1 >= rSpans)
            return R;
        AG_SPLINE* A = tolFitNewCubic(dim, breaks, 2);
        if (A == nullptr) {
            ag_spline_destroy(&R);
            return nullptr;
        }
        // One sample per span: R at the span's start.
        std::vector<std::vector<double>> samples =
            tolFitSamples(R, std::vector<double>(breaks.begin(), breaks.end() - 1));
        std::vector<AG_CPOINT> chain(samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            chain[i].P = samples[i].data();
            chain[i].prev = i > 0 ? &chain[i - 1] : nullptr;
            chain[i].next = i + 1 < chain.size() ? &chain[i + 1] : nullptr;
        }
        int serr = 0;
        ag_spline_periodic_solve(A, chain.data(), &serr);
        if (serr != 0)
            ag_arc_status(status, 2);
        A->node = A->node0;
        const std::vector<size_t> failing = tolFitFailingSpans(A, frames, x, breaks);
        if (failing.empty()) {
            ag_spline_destroy(&R);
            A->node = A->node0;
            ag_box_reset(A);
            return A;
        }
        ag_spline_destroy(&A);
        breaks = tolFitBisect(breaks, failing);
    }
}

int ag_spline_approx_tol_samples(double x) {
    if (x > 0.1)
        return 17;
    if (x < 0.0001)
        return 1025;
    return static_cast<int>(0.5 / x);
}

AG_SPLINE* ag_spline_approx_tol(AG_SPLINE* S, double x, int* status) {
    ag_arc_status(status, 0);
    if (S == nullptr || !tolFitFinite(x) || !(x > 0))
        return nullptr;
    const std::vector<double> sb = tolFitBreaks(S);
    if (sb.size() < 2)
        return nullptr;
    const double t0 = sb.front(), tn = sb.back();
    int n = ag_spline_approx_tol_samples(x);
    const int dim = S->dim;
    // The fit meets x at the samples only: between them both curves are
    // measured densely against each other, and a fit that strays is made
    // again to half the distance, then also from twice the samples.
    double xf = x;
    for (int pass = 0; pass < 8; ++pass) {
        AG_CP_LIST* list = ag_cp_list_new(nullptr, nullptr, n, dim);
        if (list == nullptr)
            return nullptr;
        int k = 0;
        for (AG_CPOINT* p = list->cp1; p != nullptr && k < n; p = p->next, ++k) {
            const double t = n == 1 ? t0 : std::clamp(t0 + (tn - t0) * k / (n - 1), t0, tn);
            ag_eval_point(t, S, p->P);
        }
        ag_cp_list_dedup(list);
        const int m = list->n;
        AG_SPLINE* out = nullptr;
        if (m >= 3) {
            int fstat = 0;
            const bool periodic = S->form > 0 && m >= 4;
            out = periodic ? ag_cpl_fit_periodic(list, xf, 0, &fstat)
                           : ag_cpl_fit_open(list, xf, nullptr, 0, nullptr, 0, 0, &fstat);
            if (fstat != 0) {
                ag_arc_status(status, 2);
                ag_cp_list_free(&list);
                return out;
            }
        } else if (m == 2) {
            out = ag_spline_line(list->cp1->P, list->cp1->next->P, dim);
        } else {
            ag_arc_status(status, 1);
        }
        ag_cp_list_free(&list);
        if (out == nullptr || m < 3)
            return out;
        const int outSpans = ag_spline_num_spans(out);
        const int dense = 8 * std::max(n, outSpans);
        if (tolFitWithin(S, out, dense, x) && tolFitWithin(out, S, dense, x))
            return out;
        if (pass == 7) {
            ag_arc_status(status, 3);
            return out;
        }
        ag_spline_destroy(&out);
        xf *= 0.5;
        if (pass >= 2 && n < 8193)
            n = 2 * n - 1;
    }
    return nullptr;
}

AG_SPLINE* ag_points_fit_tol(int dim, int count, double* const* points, const double* T0,
                             const double* T1, double b, double c, int n, const double* spacing,
                             int* status) {
    ag_arc_status(status, 0);
    if (dim < 1 || n < 1 || count < 2 || points == nullptr || !tolFitFinite(b) || !(b > 0) ||
        !tolFitFinite(c)) {
        ag_arc_status(status, 1);
        return nullptr;
    }
    for (int i = 0; i < count; ++i)
        if (points[i] == nullptr) {
            ag_arc_status(status, 1);
            return nullptr;
        }
    // The interpolant reads the caller's points through a borrowed chain.
    std::vector<AG_CPOINT> chain(static_cast<size_t>(count));
    for (size_t i = 0; i < chain.size(); ++i) {
        chain[i].P = points[i];
        chain[i].prev = i > 0 ? &chain[i - 1] : nullptr;
        chain[i].next = i + 1 < chain.size() ? &chain[i + 1] : nullptr;
    }
    AG_CP_LIST view{};
    view.id = AG_CP_LIST_ID;
    view.dim = dim;
    view.n = count;
    view.cp1 = chain.data();
    view.cpn = &chain.back();
    int istat = 0;
    AG_SPLINE* R =
        ag_cpl_interp_cubic(&view, T0, T0 != nullptr ? 2 : 1, T1, T1 != nullptr ? 2 : 1, 0, &istat);
    if (istat != 0 || R == nullptr) {
        if (R != nullptr)
            ag_spline_destroy(&R);
        ag_arc_status(status, 2);
        return nullptr;
    }
    const std::vector<double> rb = tolFitBreaks(R);
    const int rSpans = static_cast<int>(rb.size()) - 1;
    const double t0 = rb.front(), tn = rb.back();
    std::vector<double> breaks;
    bool flatSpacing = false;
    if (spacing != nullptr) {
        for (int k = 0; k <= n; ++k)
            if (!tolFitFinite(spacing[k])) {
                ag_spline_destroy(&R);
                ag_arc_status(status, 1);
                return nullptr;
            }
        flatSpacing = std::fabs(spacing[n] - spacing[0]) < AG_TOL_T;
    }
    for (int k = 0; k <= n; ++k) {
        if (k == 0 || k == n || flatSpacing)
            breaks.push_back(k == 0 ? t0 : k == n ? tn : t0 + (tn - t0) * k / n);
        else if (spacing != nullptr)
            breaks.push_back(t0 +
                             (tn - t0) * (spacing[k] - spacing[0]) / (spacing[n] - spacing[0]));
        else
            breaks.push_back(t0 + (tn - t0) * k / n);
    }
    for (size_t k = 1; k < breaks.size(); ++k)
        if (!(breaks[k] > breaks[k - 1])) {
            ag_spline_destroy(&R);
            ag_arc_status(status, 3);
            return nullptr;
        }
    AG_SPLINE* F = tolFitNewCubic(dim, breaks, 0);
    if (F == nullptr) {
        ag_spline_destroy(&R);
        ag_arc_status(status, 3);
        return nullptr;
    }
    if (flatSpacing) {
        ag_spline_destroy(&R);
        ag_arc_status(status, 4);
        return F;
    }
    std::vector<double> D0(static_cast<size_t>(dim)), D1(static_cast<size_t>(dim));
    std::vector<double> Pa(static_cast<size_t>(dim)), Pb(static_cast<size_t>(dim));
    ag_eval(t0, R, 1, 1, std::vector<double*>{Pa.data(), D0.data()}.data());
    ag_eval(tn, R, -1, 1, std::vector<double*>{Pb.data(), D1.data()}.data());
    TolFitFrames frames(R);
    for (;;) {
        const int fit = ag_spline_fit_ends(F, count, points, rb.data(), points[0],
                                           T0 != nullptr ? D0.data() : nullptr, points[count - 1],
                                           T1 != nullptr ? D1.data() : nullptr, 0.5 * c, 0.5 * c);
        if (fit != 0) {
            ag_spline_destroy(&R);
            ag_arc_status(status, 5);
            F->node = F->node0;
            return F;
        }
        F->node = F->node0;
        const std::vector<double> fb = tolFitBreaks(F);
        const std::vector<size_t> failing = tolFitFailingSpans(F, frames, b, fb);
        if (failing.empty()) {
            ag_spline_destroy(&R);
            F->node = F->node0;
            ag_box_reset(F);
            return F;
        }
        for (size_t k : failing)
            ag_spline_insert_knot(0.5 * (fb[k] + fb[k + 1]), 1, F, AG_TOL_T);
        if (ag_spline_num_spans(F) > rSpans + 1) {
            ag_spline_destroy(&F);
            ag_arc_status(status, 7);
            return R;
        }
    }
}

void ag_spline_lsq_fit(AG_SPLINE* bs, int m, const double* t, double* const* X, int f0, int f1,
                       int* status) {
    ag_arc_status(status, 0);
    if (bs == nullptr || bs->node0 == nullptr || bs->m < 1 || m < 0 || f0 < 0 || f1 < 0 ||
        (m > 0 && (t == nullptr || X == nullptr))) {
        ag_arc_status(status, 1);
        return;
    }
    const int p = bs->m;
    if (p > 19) {
        ag_arc_status(status, 1);
        return;
    }
    const int width = ag_spline_width(bs);
    // Flat knots from the first node and the control points from node0.
    std::vector<double> knots;
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next)
        knots.push_back(ag_knot(nd));
    std::vector<double*> cps;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd->Pw != nullptr; nd = nd->next)
        cps.push_back(nd->Pw);
    const int L = static_cast<int>(cps.size());
    const int spans = L - p;
    if (spans < 1 || static_cast<int>(knots.size()) < spans + 2 * p - 1 || f0 + f1 > L) {
        ag_arc_status(status, 1);
        return;
    }
    const double lo = knots[static_cast<size_t>(p - 1)];
    const double hi = knots[static_cast<size_t>(p - 1 + spans)];
    for (int j = 0; j < m; ++j) {
        if (X[j] == nullptr || !std::isfinite(t[j]) || t[j] < lo - AG_TOL_T ||
            t[j] > hi + AG_TOL_T) {
            ag_arc_status(status, 1);
            return;
        }
        for (int g = 0; g < width; ++g)
            if (!std::isfinite(X[j][g])) {
                ag_arc_status(status, 1);
                return;
            }
    }
    // Band storage: diagonals[p + d][i] is entry (i, i + d).
    std::vector<std::vector<double>> band(static_cast<size_t>(2 * p + 1),
                                          std::vector<double>(static_cast<size_t>(L), 0.0));
    std::vector<std::vector<double>> rhs(static_cast<size_t>(L),
                                         std::vector<double>(static_cast<size_t>(width), 0.0));
    auto isFree = [&](int i) { return i >= f0 && i < L - f1; };
    std::vector<double> N(static_cast<size_t>(p) + 1);
    int span = 0;
    for (int j = 0; j < m; ++j) {
        const double x = std::clamp(t[j], lo, hi);
        // Walk from the previous datum's span.
        while (span + 1 < spans && x >= knots[static_cast<size_t>(p + span)])
            ++span;
        while (span > 0 && x < knots[static_cast<size_t>(p - 1 + span)])
            --span;
        ag_basis_derivs(&knots[static_cast<size_t>(p - 1 + span)], p, x, N.data(), 0);
        for (int a = 0; a <= p; ++a) {
            const int i = span + a;
            if (!(N[static_cast<size_t>(a)] > 1e-10) || !isFree(i))
                continue;
            for (int g = 0; g < width; ++g)
                rhs[static_cast<size_t>(i)][static_cast<size_t>(g)] +=
                    N[static_cast<size_t>(a)] * X[j][g];
            for (int b = 0; b <= p; ++b) {
                const int k = span + b;
                band[static_cast<size_t>(p + k - i)][static_cast<size_t>(i)] +=
                    N[static_cast<size_t>(a)] * N[static_cast<size_t>(b)];
            }
        }
    }
    // Fixed rows keep their control points; their columns move to the right.
    for (int i = 0; i < L; ++i) {
        if (!isFree(i)) {
            for (int d = -p; d <= p; ++d)
                band[static_cast<size_t>(p + d)][static_cast<size_t>(i)] = d == 0 ? 1.0 : 0.0;
            for (int g = 0; g < width; ++g)
                rhs[static_cast<size_t>(i)][static_cast<size_t>(g)] =
                    cps[static_cast<size_t>(i)][g];
            continue;
        }
        for (int d = -p; d <= p; ++d) {
            const int k = i + d;
            if (k < 0 || k >= L || isFree(k))
                continue;
            double& e = band[static_cast<size_t>(p + d)][static_cast<size_t>(i)];
            for (int g = 0; g < width; ++g)
                rhs[static_cast<size_t>(i)][static_cast<size_t>(g)] -=
                    e * cps[static_cast<size_t>(k)][g];
            e = 0.0;
        }
        // A free control point that no datum reaches keeps its value.
        if (!(band[static_cast<size_t>(p)][static_cast<size_t>(i)] > 0)) {
            band[static_cast<size_t>(p)][static_cast<size_t>(i)] = 1.0;
            for (int g = 0; g < width; ++g)
                rhs[static_cast<size_t>(i)][static_cast<size_t>(g)] =
                    cps[static_cast<size_t>(i)][g];
        }
    }
    std::vector<double*> diag;
    for (auto& row : band)
        diag.push_back(row.data());
    std::vector<double*> r;
    for (auto& row : rhs)
        r.push_back(row.data());
    int flag = 0;
    ag_solve_banded(L, diag.data(), p, p, r.data(), width, &flag);
    if (flag != 0) {
        ag_arc_status(status, 2);
        return;
    }
    for (int i = 0; i < L; ++i)
        for (int g = 0; g < width; ++g)
            if (!std::isfinite(rhs[static_cast<size_t>(i)][static_cast<size_t>(g)])) {
                ag_arc_status(status, 2);
                return;
            }
    for (int i = f0; i < L - f1; ++i)
        ag_v_copy(rhs[static_cast<size_t>(i)].data(), cps[static_cast<size_t>(i)], width);
    ag_box_reset(bs);
}
