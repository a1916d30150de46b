/*
 * Fits several curves with splines that all share one knot vector. Each input is sampled span by
 * span into a FitCompatSamples, normally re-parameterised by chord length, and fitCompatSweeps
 * refines one output per input, merging knots whenever an output gains spans. The chord-length
 * entries then stretch all outputs onto [0, mean chord length], while ag_splines_refit_compat
 * keeps the inputs' own parameters. Outputs made here are freed on failure; outputs passed in stay
 * with the caller.
 */
#include "Components/Geometry/IntersectionCurves/agFitCompat.h"

#include "Components/Geometry/IntersectionCurves/agFitRefine.h"
#include "Components/Geometry/Kernel/agArcLength.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCompactSpline.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agKnots.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

namespace {

/// The samples of one input: points, their fitting parameters, the end
/// frames as hard constraints, and the chord length.
struct FitCompatSamples {
    // Must be set before sampling, as every array below is sized and indexed by it.
    int dim = 0;
    std::vector<double> P; ///< N x dim
    std::vector<double> t;
    std::vector<double> start, startTan, end, endTan;
    // Parameters of the two end constraints. [0, 1] suits chord parameters; a fit on other
    // parameters must overwrite them.
    double cpar[2] = {0, 1};
    // Divisor that brought t onto [0, 1]; the callers add these up for the final parameter range.
    double L = 0;
    /// Extra hard constraints (points only) at given parameters.
    std::vector<double> innerCon;
    // innerPar[j] belongs to the dim values of innerCon from j * dim on.
    std::vector<double> innerPar;
};

// Guards the walks below, which run from node0 to noden and read the knots through t. n is the
// span count and m the degree.
bool fitCompatUsable(const AG_SPLINE* bs) {
    return bs != nullptr && bs->node0 != nullptr && bs->noden != nullptr &&
           bs->node0->t != nullptr && bs->noden->t != nullptr && bs->n >= 1 && bs->m >= 1 &&
           bs->dim >= 1;
}

// Samples per unit of length, growing as the tolerance shrinks: tol 0.0001 gives 0.5 / 0.01 = 50.
// tol must be positive, which fitCompatTol sees to beforehand.
double fitCompatDensity(double tol) {
    return tol > 1 ? 5.0 : 0.5 / std::sqrt(tol);
}

// The spans of non-zero length of a spline, as intervals.
std::vector<std::pair<double, double>> fitCompatSpans(const AG_SPLINE* bs) {
    std::vector<std::pair<double, double>> out;
    // The strict comparison drops spans between repeated knots, which would add samples at one and
    // the same parameter.
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next)
        if (nd->next != nullptr && *nd->next->t > *nd->t)
            out.emplace_back(*nd->t, *nd->next->t);
    return out;
}

// Samples for the spline's current span, so bs->node must be set first. The count stays between lo
// and 10 * lo. Example: degree 3 gives lo = 6; at density 50 a span of length 0.5 gets 25 samples,
// and one of length 2 wants 100 but gets 60.
int fitCompatCount(double density, AG_SPLINE* bs) {
    const int lo = bs->m <= 2 ? 6 : 2 * bs->m;
    int failed = 0;
    const double len = ag_span_length(bs, 0.0, &failed);
    // A length that failed or is not finite counts as 1, so the span still gets a usable number.
    const double L = failed != 0 || !std::isfinite(len) ? 1.0 : len;
    const double want = L * density;
    // Compared as doubles before the cast, because converting a value too large for int is
    // undefined.
    const int c = want >= 10.0 * lo ? 10 * lo : static_cast<int>(want);
    return std::clamp(c, lo, 10 * lo);
}

// Samples of a run of spans: sample 0 at the first span's start, then c
// per span up to its end. eval writes the point at s.
bool fitCompatSampleSpans(const std::vector<std::pair<double, double>>& spans,
                          const std::vector<int>& counts,
                          const std::function<bool(double, double*)>& eval, FitCompatSamples& S) {
    const size_t d = static_cast<size_t>(S.dim);
    // One sample for the very start plus c per span, so a breakpoint shared by two spans is
    // sampled once. The end of span k sits at the index equal to the sum of the counts up to k;
    // ag_splines_fit_compat_breaks relies on this.
    size_t N = 1;
    for (int c : counts)
        N += static_cast<size_t>(c);
    S.P.assign(N * d, 0.0);
    S.t.assign(N, 0.0);
    // spans must not be empty here; the callers test that. On a false return S is only partly
    // filled.
    if (!eval(spans.front().first, &S.P[0]))
        return false;
    S.t[0] = spans.front().first;
    size_t s = 1;
    for (size_t k = 0; k < spans.size(); ++k) {
        const double a = spans[k].first, b = spans[k].second;
        const int c = counts[k];
        for (int j = 1; j <= c; ++j, ++s) {
            // The last sample takes b itself instead of a rounded sum, so breakpoints are met
            // exactly. Example: the span [2, 4] with c = 4 gives 2.5, 3, 3.5 and 4.
            const double at = j == c ? b : a + j * (b - a) / c;
            S.t[s] = at;
            if (!eval(at, &S.P[s * d]))
                return false;
        }
    }
    return true;
}

bool fitCompatFrames(void* ob, double a, double b, FitCompatSamples& S) {
    const size_t d = static_cast<size_t>(S.dim);
    S.start.assign(d, 0);
    S.startTan.assign(d, 0);
    S.end.assign(d, 0);
    S.endTan.assign(d, 0);
    // The side argument is 1 at a and -1 at b, facing into the interval at either end.
    return ag_eval_frame(a, ob, 1, S.start.data(), S.startTan.data(), nullptr) >= 0 &&
           ag_eval_frame(b, ob, -1, S.end.data(), S.endTan.data(), nullptr) >= 0;
}

// Cumulative chord length in place of the sample parameters, divided by
// L = max(total, point tolerance), the last exactly 1.
void fitCompatChords(FitCompatSamples& S) {
    const size_t d = static_cast<size_t>(S.dim);
    const size_t N = S.t.size();
    std::vector<double> c(N, 0.0);
    for (size_t i = 1; i < N; ++i)
        c[i] = c[i - 1] + ag_v_dist(&S.P[i * d], &S.P[(i - 1) * d], S.dim);
    // The lower bound keeps the division below defined when all samples fall on one point.
    // Example: steps of 1 and 3 give L = 4 and parameters 0, 0.25, 1.
    S.L = std::max(c.back(), ag_tol_point);
    for (size_t i = 0; i < N; ++i)
        S.t[i] = c[i] / S.L;
    // Set outright, since a total below the point tolerance would leave the last parameter short
    // of the end constraint at 1.
    S.t.back() = 1.0;
    S.cpar[0] = 0;
    S.cpar[1] = 1;
}

// A spline's samples at its own parameters, the counts per span given.
bool fitCompatSampleSpline(AG_SPLINE* bs, const std::vector<int>& counts, FitCompatSamples& S) {
    S.dim = bs->dim;
    const auto spans = fitCompatSpans(bs);
    // The counts must match the non-empty spans one to one; a mismatch fails instead of reading
    // past either list.
    if (spans.empty() || spans.size() != counts.size())
        return false;
    if (!fitCompatFrames(bs, *bs->node0->t, *bs->noden->t, S))
        return false;
    // S.t holds the spline's own parameters after this. Callers that want chord parameters run
    // fitCompatChords next.
    return fitCompatSampleSpans(
        spans, counts, [&](double s, double* P) { return ag_eval_point(s, bs, P) >= 0; }, S);
}

void fitCompatFreeCreated(int count, AG_SPLINE** q, bool created) {
    // Outputs that came from the caller are never freed here, even when the fit failed.
    if (!created)
        return;
    for (int k = 0; k < count; ++k)
        if (q[k] != nullptr)
            ag_spline_free(&q[k]);
}

int fitCompatRefine(AG_SPLINE* q, FitCompatSamples& S, double tol, bool dropEnd) {
    const size_t d = static_cast<size_t>(S.dim);
    const size_t N = S.t.size();
    // Pointers into S.P, not copies: P must not be resized while they are in use.
    std::vector<double*> pts(N);
    for (size_t i = 0; i < N; ++i)
        pts[i] = &S.P[i * d];
    // The constraint lists run in step: start with tangent, inner points with a null tangent, then
    // the end with tangent. An entry added to one must be added to all three.
    std::vector<double*> cp{S.start.data()}, ct{S.startTan.data()};
    std::vector<double> cpar{S.cpar[0]};
    for (size_t j = 0; j < S.innerPar.size(); ++j) {
        cp.push_back(&S.innerCon[j * d]);
        ct.push_back(nullptr);
        cpar.push_back(S.innerPar[j]);
    }
    // On a closed output the end is the start again, so a second constraint there would only
    // repeat the first.
    if (!dropEnd) {
        cp.push_back(S.end.data());
        ct.push_back(S.endTan.data());
        cpar.push_back(S.cpar[1]);
    }
    return ag_spline_fit_refine(q, static_cast<int>(N), pts.data(), nullptr, nullptr, S.t.data(),
                                static_cast<int>(cp.size()), cp.data(), ct.data(), nullptr,
                                cpar.data(), tol, 0.1, 0.1, 0.001);
}

// k is the output whose span count has just changed; every other output is merged with it so that
// all share one knot vector again.
void fitCompatMergeInto(int count, AG_SPLINE** q, int k) {
    for (int j = 0; j < count; ++j)
        if (j != k) {
            ag_splines_merge_knots(q[k], q[j], ag_tol_param);
            // The knots beyond a loop's ends follow the intervals at its
            // other end, whatever the insertion left there.
            ag_spline_reset_periodic_knots(q[j]);
        }
    // Left until the loop is over, so that q[k]'s outer knots are rebuilt after its last merge.
    ag_spline_reset_periodic_knots(q[k]);
}

/// How a driver treats the second sweep.
struct FitCompatRules {
    // Code returned when a fit of the first sweep fails; refitStatus is its counterpart for the
    // second sweep.
    int fitStatus = 3;
    int refitStatus = 4;
    bool mergeTwiceThenStop = false; ///< a new span count merges again (twice at most)
    // When set, a periodic output is fitted without the separate end constraint.
    bool dropEndForPeriodic = true;
};

// All outputs must be on the same knots on entry. The first sweep fits each one and spreads any
// new knots; the second fits again those that were done before the last spread.
int fitCompatSweeps(int count, std::vector<FitCompatSamples>& S, AG_SPLINE** q, double tol,
                    const FitCompatRules& r) {
    int ref = q[0]->n;
    int w = 0;
    for (int k = 0; k < count; ++k) {
        const bool dropEnd = r.dropEndForPeriodic && ag_spline_form(q[k]) == 2;
        if (fitCompatRefine(q[k], S[static_cast<size_t>(k)], tol, dropEnd) != 0)
            return r.fitStatus;
        if (q[k]->n != ref) {
            fitCompatMergeInto(count, q, k);
            ref = q[k]->n;
            // Outputs before k were fitted on fewer knots, k and later ones are not affected.
            // Example: of three outputs the second grows from 4 to 6 spans; w is 1, so only the
            // first is fitted again.
            w = k;
        }
    }
    int merges = 0;
    for (int k = 0; k < w; ++k) {
        const bool dropEnd = r.dropEndForPeriodic && ag_spline_form(q[k]) == 2;
        if (fitCompatRefine(q[k], S[static_cast<size_t>(k)], tol, dropEnd) != 0)
            return r.refitStatus;
        // Growing once more would leave the outputs on different knots. Either that is a failure,
        // or the knots are merged again.
        if (q[k]->n != ref) {
            if (!r.mergeTwiceThenStop)
                return r.refitStatus;
            // Inserting knots keeps every shape, so the outputs fitted so
            // far stay within tolerance on the merged knots.
            fitCompatMergeInto(count, q, k);
            ref = q[k]->n;
            // Stops after the second merge; outputs not yet reached keep their first fit, carried
            // over to the merged knots.
            if (++merges >= 2)
                break;
        }
    }
    return 0;
}

// A tolerance below the point tolerance, zero and negative values included, is replaced by a
// coarser one: tol 0 gives 1000 * ag_tol_point.
double fitCompatTol(double tol) {
    return tol >= ag_tol_point ? tol : 1000.0 * ag_tol_point;
}

// Given outputs all on q[0]'s knots, mapped onto [0, 1]; 2 when not.
int fitCompatGiven(int count, AG_SPLINE** q, bool normalise) {
    // All outputs are checked before any is changed, so a rejected set keeps its knots.
    for (int k = 0; k < count; ++k)
        if (!fitCompatUsable(q[k]) || ag_splines_same_knots(q[k], q[0]) == 0)
            return 2;
    if (normalise)
        for (int k = 0; k < count; ++k)
            ag_spline_normalize_knots(q[k]);
    return 0;
}

// A new open or periodic spline of n spans on [0, 1] with uniform knots.
AG_SPLINE* fitCompatNewSpline(int dim, int degree, int n, int form) {
    AG_SPLINE* bs = ag_spline_alloc(dim, nullptr, nullptr, AG_CTYPE_NONE, degree, n, 0, form);
    if (bs == nullptr)
        return nullptr;
    bs->form = form;
    ag_knots_uniform(0.0, 1.0, bs);
    // Control points start at zero; the walk ends at the first node that has none.
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd->Pw != nullptr; nd = nd->next)
        for (int i = 0; i < dim; ++i)
            nd->Pw[i] = 0.0;
    bs->node = bs->node0;
    return bs;
}

void fitCompatFinalMap(int count, AG_SPLINE** q, double S) {
    for (int k = 0; k < count; ++k) {
        // S is the sum of all chord lengths, so every output gets the mean as its range and the
        // knots stay shared. Example: lengths 2 and 4 give [0, 3] for both.
        ag_spline_reparam(q[k], 0.0, S / count);
        // The knots beyond a loop's ends have to follow the new range as well.
        ag_spline_reset_periodic_knots(q[k]);
        q[k]->node = q[k]->node0;
    }
}

// Per-span counts of a spline by ag_spline_span_samples.
std::vector<int> fitCompatCounts(double density, AG_SPLINE* bs) {
    // Sized by the non-empty spans, the same list that fitCompatSampleSpline compares the counts
    // with.
    std::vector<int> c(fitCompatSpans(bs).size());
    if (!c.empty())
        ag_spline_span_samples(density, c.data(), bs);
    return c;
}

} // namespace

int ag_spline_span_samples(double density, int* counts, AG_SPLINE* bs) {
    if (counts == nullptr || !fitCompatUsable(bs))
        return 0;
    int k = 0;
    // Writes one entry for each span whose two nodes hold different t pointers. counts must have
    // room for all of them; the callers in this code size it with fitCompatSpans.
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next)
        if (nd->next != nullptr && nd->t != nd->next->t) {
            // fitCompatCount measures the current span, so the node is moved along and put back to
            // node0 after the loop.
            bs->node = nd;
            counts[k++] = fitCompatCount(density, bs);
        }
    bs->node = bs->node0;
    return 0;
}

int ag_curve_span_samples(AG_CURVE* curve, double density, int* counts) {
    if (curve == nullptr || counts == nullptr || curve->bs0 == nullptr)
        return 0;
    AG_SPLINE* bs = curve->bs0;
    for (int i = 0; i < curve->nbs && bs != nullptr; ++i, bs = bs->next) {
        ag_spline_span_samples(density, counts, bs);
        // Each spline's counts follow those of the one before, in the order in which
        // ag_tedges_fit_compat gathers the spans.
        counts += fitCompatSpans(bs).size();
    }
    return 0;
}

void ag_spline_reset_periodic_knots(AG_SPLINE* bs) {
    // Open or unusable splines are left alone, so callers need not check the form first.
    if (fitCompatUsable(bs) && ag_spline_form(bs) == 2)
        ag_spline_periodic_knots(bs);
}

int ag_splines_fit_compat(int count, AG_SPLINE** splines, double tol, int degree, AG_SPLINE** q) {
    if (count < 1 || splines == nullptr || q == nullptr || degree < 1 || std::isnan(tol))
        return 1;
    for (int k = 0; k < count; ++k)
        if (!fitCompatUsable(splines[k]) || splines[k]->dim != splines[0]->dim)
            return 1;
    const int dim = splines[0]->dim;
    // q[0] alone decides: null means the outputs are made here, otherwise the whole array must
    // hold splines on equal knots.
    const bool created = q[0] == nullptr;
    if (!created) {
        const int g = fitCompatGiven(count, q, true);
        if (g != 0)
            return g;
    } else {
        bool allPeriodic = true;
        for (int k = 0; k < count; ++k)
            allPeriodic = allPeriodic && ag_spline_form(splines[k]) == 2;
        for (int k = 0; k < count; ++k) {
            // One open input makes all outputs open, since shared knots need one form. Closed
            // outputs start with max(degree + 1, 4) spans, 4 for degree 3 and 6 for degree 5; open
            // ones start with a single span.
            q[k] = allPeriodic ? fitCompatNewSpline(dim, degree, std::max(degree + 1, 4), 2)
                               : fitCompatNewSpline(dim, degree, 1, 0);
            if (q[k] == nullptr) {
                fitCompatFreeCreated(count, q, true);
                return 3;
            }
        }
    }
    tol = fitCompatTol(tol);
    const double density = fitCompatDensity(tol);
    std::vector<FitCompatSamples> S(static_cast<size_t>(count));
    double sum = 0;
    for (int k = 0; k < count; ++k) {
        FitCompatSamples& s = S[static_cast<size_t>(k)];
        if (!fitCompatSampleSpline(splines[k], fitCompatCounts(density, splines[k]), s)) {
            fitCompatFreeCreated(count, q, created);
            return 3;
        }
        fitCompatChords(s);
        sum += s.L;
    }
    FitCompatRules r;
    // Growth in the second sweep is merged here instead of being reported as a failure.
    r.mergeTwiceThenStop = true;
    const int st = fitCompatSweeps(count, S, q, tol, r);
    if (st != 0) {
        fitCompatFreeCreated(count, q, created);
        return st;
    }
    fitCompatFinalMap(count, q, sum);
    return 0;
}

int ag_splines_refit_compat(int count, AG_SPLINE** splines, double tol, AG_SPLINE** q) {
    if (count < 1 || splines == nullptr || q == nullptr || std::isnan(tol))
        return 1;
    for (int k = 0; k < count; ++k)
        if (!fitCompatUsable(splines[k]) || !fitCompatUsable(q[k]) ||
            ag_splines_same_knots(splines[k], splines[0]) == 0 ||
            ag_splines_same_knots(q[k], q[0]) == 0 || splines[k]->dim != q[k]->dim)
            return 2;
    // The samples keep the inputs' own parameters, so inputs and outputs must cover the same
    // interval.
    if (std::fabs(*splines[0]->node0->t - *q[0]->node0->t) > ag_tol_param ||
        std::fabs(*splines[0]->noden->t - *q[0]->noden->t) > ag_tol_param)
        return 3;
    tol = fitCompatTol(tol);
    const double density = fitCompatDensity(tol);
    std::vector<FitCompatSamples> S(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        FitCompatSamples& s = S[static_cast<size_t>(k)];
        if (!fitCompatSampleSpline(splines[k], fitCompatCounts(density, splines[k]), s))
            return 4;
        // The end constraints sit at the input's own end knots instead of 0 and 1. No
        // fitCompatFinalMap follows either, so the outputs keep their range.
        s.cpar[0] = *splines[k]->node0->t;
        s.cpar[1] = *splines[k]->noden->t;
    }
    FitCompatRules r;
    r.fitStatus = 4;
    r.refitStatus = 5;
    return fitCompatSweeps(count, S, q, tol, r);
}

int ag_splines_fit_compat_breaks(int count, AG_SPLINE** splines, double tol, AG_SPLINE** q) {
    if (count < 1 || splines == nullptr || q == nullptr || std::isnan(tol))
        return 1;
    // Cleared before any check can return, so existing outputs are not taken as input here and a
    // failed call leaves no stale pointers.
    for (int k = 0; k < count; ++k)
        q[k] = nullptr;
    for (int k = 0; k < count; ++k)
        if (!fitCompatUsable(splines[k]) || splines[k]->dim != splines[0]->dim ||
            splines[k]->m != splines[0]->m)
            return 1;
    const bool periodic = ag_spline_form(splines[0]) == 2;
    for (int k = 1; k < count; ++k)
        if ((ag_spline_form(splines[k]) == 2) != periodic)
            return 1;
    const int n = splines[0]->n;
    // Each node interval must be a real span and the number equal everywhere, so that breakpoint i
    // of one input corresponds to breakpoint i of every other.
    for (int k = 0; k < count; ++k)
        if (ag_spline_num_spans(splines[k]) != splines[k]->n || splines[k]->n != n)
            return 2;
    const int dim = splines[0]->dim;
    const size_t d = static_cast<size_t>(dim);
    tol = fitCompatTol(tol);
    const double density = fitCompatDensity(tol);
    // Sample counts per span index: the largest any input asks for.
    std::vector<int> counts(static_cast<size_t>(n), 0);
    for (int k = 0; k < count; ++k) {
        const std::vector<int> c = fitCompatCounts(density, splines[k]);
        for (int i = 0; i < n; ++i)
            counts[static_cast<size_t>(i)] =
                std::max(counts[static_cast<size_t>(i)], c[static_cast<size_t>(i)]);
    }
    std::vector<FitCompatSamples> S(static_cast<size_t>(count));
    std::vector<std::vector<double>> J(static_cast<size_t>(count));
    double sum = 0;
    // All inputs use the same counts, so a given sample index means the same span and step in each
    // of them.
    for (int k = 0; k < count; ++k) {
        FitCompatSamples& s = S[static_cast<size_t>(k)];
        if (!fitCompatSampleSpline(splines[k], counts, s))
            return 3;
        fitCompatChords(s);
        sum += s.L;
        // The normalised chord parameter of each breakpoint sample.
        std::vector<double>& Jk = J[static_cast<size_t>(k)];
        size_t at = 0;
        Jk.push_back(s.t[0]);
        for (int i = 0; i < n; ++i) {
            // Running sum of the counts: with counts 6 and 8 the breakpoints are samples 0, 6 and
            // 14.
            at += static_cast<size_t>(counts[static_cast<size_t>(i)]);
            Jk.push_back(s.t[at]);
        }
    }
    std::vector<double> avg(static_cast<size_t>(n) + 1, 0.0);
    // Each interior breakpoint gets the mean of its chord parameters. Example: 0.4 in one input
    // and 0.6 in another give 0.5. The ends stay at 0 and 1.
    for (int i = 1; i < n; ++i) {
        for (int k = 0; k < count; ++k)
            avg[static_cast<size_t>(i)] += J[static_cast<size_t>(k)][static_cast<size_t>(i)];
        avg[static_cast<size_t>(i)] /= count;
    }
    avg[static_cast<size_t>(n)] = 1.0;
    for (int k = 0; k < count; ++k) {
        FitCompatSamples& s = S[static_cast<size_t>(k)];
        const std::vector<double>& Jk = J[static_cast<size_t>(k)];
        // With a single span there is no interior breakpoint to move, and the chord parameters
        // stand.
        if (n > 1) {
            // g: a monotone quadratic taking Jk[i] to avg[i] with a
            // continuous slope, the identity when the two agree.
            AG_SPLINE* g =
                ag_spline_alloc_knots(1, nullptr, nullptr, AG_CTYPE_NONE, 2, 2 * n, 0, 0, 1);
            if (g == nullptr)
                return 3;
            g->form = 0;
            AG_CNODE* nd = g->node0;
            *nd->t = 0;
            nd = nd->next;
            // Knots of g are the breakpoints and the midpoints between them, 2n spans in all.
            // Example: n = 2 with Jk = 0, 0.4, 1 gives 0, 0.2, 0.4, 0.7, 1.
            for (int i = 1; i <= n; ++i) {
                *nd->t = 0.5 * (Jk[static_cast<size_t>(i) - 1] + Jk[static_cast<size_t>(i)]);
                nd = nd->next;
                if (i < n) {
                    *nd->t = Jk[static_cast<size_t>(i)];
                    nd = nd->next;
                }
            }
            *g->noden->t = 1;
            std::vector<double> P(2 * static_cast<size_t>(n) + 2, 0.0);
            P[0] = 0;
            P.back() = 1;
            // P[2i] and P[2i + 1] lie either side of avg[i]. Their distances from it are kept in
            // the ratio r of the neighbouring Jk intervals, which makes g take Jk[i] to avg[i]
            // exactly.
            for (int i = 1; i < n; ++i) {
                const size_t u = static_cast<size_t>(i);
                const double r = (Jk[u + 1] - Jk[u]) / (Jk[u] - Jk[u - 1]);
                const double ra = (avg[u + 1] - avg[u]) / (avg[u] - avg[u - 1]);
                // The side that would run out of room first gets a quarter of its interval, and
                // the other step then is at most a quarter of its own, so the control points keep
                // rising. Example: Jk[1] = 0.4 and avg[1] = 0.5 with n = 2 give r = 1.5, ra = 1,
                // P[3] = 0.625 and P[2] about 0.417.
                if (ra <= r) {
                    P[2 * u + 1] = avg[u] + (avg[u + 1] - avg[u]) / 4;
                    P[2 * u] = avg[u] - (P[2 * u + 1] - avg[u]) / r;
                } else {
                    P[2 * u] = avg[u] - (avg[u] - avg[u - 1]) / 4;
                    P[2 * u + 1] = avg[u] + (avg[u] - P[2 * u]) * r;
                }
            }
            // A third of the way is where the identity has its second control point: Jk[1] =
            // avg[1] = 0.4 gives P[2] = 0.3 and P[1] = 0.1. The other end mirrors this.
            P[1] = P[2] / 3;
            P[2 * static_cast<size_t>(n)] = 1 - (1 - P[2 * static_cast<size_t>(n) - 1]) / 3;
            nd = g->node0;
            for (size_t j = 0; j < P.size(); ++j, nd = nd->next)
                nd->Pw[0] = P[j];
            ag_box_reset(g);
            size_t at = 0;
            for (int i = 0; i < n; ++i) {
                const int c = counts[static_cast<size_t>(i)];
                // Only samples inside the span go through g. The breakpoint sample is given avg
                // directly, so it equals the constraint parameter stored below without rounding.
                for (int j = 1; j < c; ++j) {
                    double v = 0;
                    ag_eval_point(s.t[at + static_cast<size_t>(j)], g, &v);
                    s.t[at + static_cast<size_t>(j)] = v;
                }
                at += static_cast<size_t>(c);
                s.t[at] = avg[static_cast<size_t>(i) + 1];
            }
            ag_spline_free(&g);
        }
        // The interior breakpoints are met exactly at the averaged
        // parameters.
        size_t at = 0;
        for (int i = 1; i < n; ++i) {
            at += static_cast<size_t>(counts[static_cast<size_t>(i) - 1]);
            // The constraint point is copied out of P, at the same sample index that marks the
            // breakpoint.
            s.innerCon.insert(s.innerCon.end(), &s.P[at * d], &s.P[at * d] + d);
            s.innerPar.push_back(avg[static_cast<size_t>(i)]);
        }
    }
    const int form = periodic ? 2 : 0;
    for (int k = 0; k < count; ++k) {
        q[k] = fitCompatNewSpline(dim, splines[0]->m, n, form);
        if (q[k] == nullptr) {
            fitCompatFreeCreated(count, q, true);
            return 3;
        }
        AG_CNODE* nd = q[k]->node0;
        // Replaces the uniform knots by the averaged breakpoints, the same for every output, as
        // the sweeps require.
        for (int i = 0; i <= n; ++i, nd = nd->next)
            *nd->t = avg[static_cast<size_t>(i)];
        ag_spline_reset_periodic_knots(q[k]);
    }
    // Default rules: an output that still gains spans in the second sweep ends the call with 4.
    FitCompatRules r;
    const int st = fitCompatSweeps(count, S, q, tol, r);
    if (st != 0) {
        fitCompatFreeCreated(count, q, true);
        return st;
    }
    fitCompatFinalMap(count, q, sum);
    return 0;
}

int ag_tedges_fit_compat(AG_TEDGE** edges, double tol, int degree, AG_SPLINE** q) {
    if (edges == nullptr || q == nullptr || degree < 1 || edges[0] == nullptr || std::isnan(tol))
        return 1;
    // The array holds one or two edges; a null second entry means one.
    const int count = edges[1] != nullptr ? 2 : 1;
    AG_CURVE* curves[2] = {nullptr, nullptr};
    int reversed[2] = {0, 0};
    AG_SURFACE* srf[2] = {nullptr, nullptr};
    // The curves are working copies owned by this call, so each exit after this point has to
    // release them.
    auto release = [&] {
        for (AG_CURVE*& c : curves)
            if (c != nullptr)
                ag_curve_free(&c);
    };
    for (int k = 0; k < count; ++k) {
        AG_TEDGE* te = edges[k];
        void* edge = ag_tedge_edge(te);
        if (edge == nullptr || te->pedge == nullptr || te->owner == nullptr ||
            te->owner->owner == nullptr || te->owner->owner->srf == nullptr) {
            release();
            return 1;
        }
        srf[k] = static_cast<AG_SURFACE*>(te->owner->owner->srf);
        // The class id is read as the object's first int. Any class other than curve or spline
        // leaves curves[k] null and is refused below.
        const int id = *static_cast<int*>(edge);
        if (id == AG_CURVE_ID)
            curves[k] = ag_curve_copy(static_cast<AG_CURVE*>(edge), nullptr);
        else if (id == AG_SPLINE_ID)
            curves[k] = ag_curve_from_spline(static_cast<AG_SPLINE*>(ag_copy(edge)));
        if (curves[k] == nullptr || curves[k]->dim != 3) {
            release();
            return 1;
        }
        const int flip = te->owner->owner->flipnorm;
        // The test is inverted for the second edge. Example: with revedge 0 and flip 0 on both,
        // the first copy is reversed and the second is not.
        reversed[k] = k == 0 ? (te->revedge == flip) : (te->revedge != flip);
        if (reversed[k] != 0)
            ag_curve_reverse(curves[k]);
    }
    const bool created = q[0] == nullptr;
    if (!created) {
        const int g = fitCompatGiven(count, q, true);
        if (g != 0) {
            release();
            return g;
        }
    } else {
        for (int k = 0; k < count; ++k) {
            // Each new output is a single span of the given degree and open; the refinement adds
            // spans as needed.
            q[k] = ag_spline_new_bezier(degree, 0, AG_CTYPE_NONE, 3);
            if (q[k] == nullptr) {
                fitCompatFreeCreated(count, q, true);
                release();
                return 3;
            }
            for (AG_CNODE* nd = q[k]->node0; nd != nullptr && nd->Pw != nullptr; nd = nd->next)
                nd->Pw[0] = nd->Pw[1] = nd->Pw[2] = 0.0;
        }
    }
    tol = fitCompatTol(tol);
    const double density = fitCompatDensity(tol);
    std::vector<FitCompatSamples> S(static_cast<size_t>(count));
    double sum = 0;
    int status = 0;
    for (int k = 0; k < count && status == 0; ++k) {
        FitCompatSamples& s = S[static_cast<size_t>(k)];
        s.dim = 3;
        AG_CURVE* c = curves[k];
        std::vector<std::pair<double, double>> spans;
        AG_SPLINE* bs = c->bs0;
        // Spans of all the curve's splines in chain order, matching the order in which
        // ag_curve_span_samples writes its counts.
        for (int i = 0; i < c->nbs && bs != nullptr; ++i, bs = bs->next) {
            const auto sp = fitCompatSpans(bs);
            spans.insert(spans.end(), sp.begin(), sp.end());
        }
        std::vector<int> counts(spans.size());
        if (spans.empty()) {
            status = 3;
            break;
        }
        ag_curve_span_samples(c, density, counts.data());
        double dom[2] = {0, 0};
        ag_domain(c, dom);
        // End points and tangents come from the 3-D curve, whereas the samples between them are
        // taken on the surface.
        if (!fitCompatFrames(c, dom[0], dom[1], s)) {
            status = 3;
            break;
        }
        AG_TEDGE* te = edges[k];
        // Tells whether the working copy runs the same way as pedge. If not, the parameter changes
        // sign: at = -5 on the copy reads pedge at 5.
        const bool same = reversed[k] == te->revedge;
        AG_SURFACE* surface = srf[k];
        auto eval = [&](double at, double* P) {
            double uv[2] = {0, 0};
            // Points are found through pedge and the surface, so the outputs follow the surface
            // where the 3-D curve strays from it.
            if (ag_eval_point(same ? at : -at, te->pedge, uv) < 0)
                return false;
            return ag_srf_eval_point(uv[0], uv[1], surface, P) >= 0;
        };
        if (!fitCompatSampleSpans(spans, counts, eval, s)) {
            status = 3;
            break;
        }
        fitCompatChords(s);
        sum += s.L;
    }
    // The samples now hold all the sweeps need, so the copies can go whatever the status.
    release();
    if (status == 0) {
        FitCompatRules r;
        // The end constraint stays in force here for every output, whatever its form.
        r.dropEndForPeriodic = false;
        status = fitCompatSweeps(count, S, q, tol, r);
    }
    if (status != 0) {
        // Frees only outputs made in this call; given ones go back to the caller as the sweeps
        // left them.
        fitCompatFreeCreated(count, q, created);
        return status;
    }
    fitCompatFinalMap(count, q, sum);
    return 0;
}
