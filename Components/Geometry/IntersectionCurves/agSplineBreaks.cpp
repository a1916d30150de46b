/*
 * Brings the breakpoints (distinct knots) of splines into agreement and fits a target spline to a
 * reference curve. Breakpoints can be merged across several splines, overwritten, or compared with
 * those of an input spline, and spans that deviate too much are halved. Target and reference are
 * treated as a pair with equally many spans: new knots go into the same span of both, which keeps
 * their control points matched node for node. The node field of a spline is a shared cursor that
 * selects the current span; functions that move it set it back to node0 on their normal way out.
 */
#include "Components/Geometry/IntersectionCurves/agSplineBreaks.h"

#include "Components/Geometry/IntersectionCurves/agSplinePlane.h"
#include "Components/Geometry/Kernel/agArcLength.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agFit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

bool splineBreaksUsable(const AG_SPLINE* bs) {
    return bs != nullptr && bs->node0 != nullptr && bs->noden != nullptr &&
           bs->node0->t != nullptr && bs->noden->t != nullptr && bs->n >= 1 && bs->m >= 1 &&
           bs->dim >= 1;
}

// The distinct knots node0 .. noden, in order.
std::vector<double> splineBreaksOf(const AG_SPLINE* bs) {
    std::vector<double> out;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        // Nodes of a multiple knot share one t cell, so comparing the pointers, not the values,
        // tells whether a new breakpoint starts.
        if (nd == bs->node0 || nd->t != nd->prev->t)
            out.push_back(*nd->t);
        if (nd == bs->noden)
            break;
    }
    return out;
}

// The node starting each non-degenerate span, in order.
std::vector<AG_CNODE*> splineBreaksSpanNodes(const AG_SPLINE* bs) {
    std::vector<AG_CNODE*> out;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next)
        if (nd->next != nullptr && nd->t != nd->next->t)
            out.push_back(nd);
    return out;
}

bool splineBreaksPeriodic(AG_SPLINE* bs) {
    return ag_spline_form(bs) == 2;
}

// A simple knot at t, wrapped into the domain of a periodic spline.
void splineBreaksInsertMid(AG_SPLINE* bs, double t) {
    if (splineBreaksPeriodic(bs)) {
        const double a = *bs->node0->t, b = *bs->noden->t;
        const double p = b - a;
        // A domain without positive length would keep the wrapping loops from ending.
        if (p > 0) {
            while (t >= b)
                t -= p;
            while (t < a)
                t += p;
        }
    }
    ag_spline_insert_knot(t, 1, bs, ag_tol_param);
}

// Length of the current span to about a tenth of itself: the tolerance
// handed to the integration is a tenth of the span's control polygon.
double splineBreaksSpanLength(AG_SPLINE* bs, int* failed) {
    *failed = 0;
    const int dim = bs->dim;
    std::vector<double> A(static_cast<size_t>(dim)), B(static_cast<size_t>(dim));
    double poly = 0;
    AG_CNODE* nd = bs->node;
    // The m legs starting at the current node form the span's control polygon. The caller must
    // have set bs->node to the span it wants measured.
    for (int j = 0; j < bs->m && nd != nullptr && nd->next != nullptr; ++j, nd = nd->next) {
        if (nd->Pw == nullptr || nd->next->Pw == nullptr)
            break;
        ag_spline_cp_point(bs, nd, A.data());
        ag_spline_cp_point(bs, nd->next, B.data());
        poly += ag_v_dist(A.data(), B.data(), dim);
    }
    // A span collapsed to a point has length 0 and needs no integration; the sample count then
    // falls to its lower limit.
    if (!(poly > 0))
        return 0.0;
    int flag = 0;
    const double len = ag_span_length(bs, 0.1 * poly, &flag);
    if (flag != 0 || !std::isfinite(len)) {
        *failed = 1;
        return 1.0;
    }
    return len;
}

} // namespace

// Walks all splines together from breakpoint to breakpoint. With breaks {0, 0.5, 1} and {0, 0.3,
// 1}, the first pass inserts 0.3 into the first spline, the second inserts 0.5 into the second,
// and the third reaches the end. Ends within tol of each other count as one breakpoint and keep
// their own values.
void ag_splines_union_breaks(int count, AG_SPLINE** splines) {
    if (count < 2 || splines == nullptr)
        return;
    // All inputs are checked before the first insertion, so an unusable spline leaves the others
    // unchanged.
    for (int k = 0; k < count; ++k)
        if (!splineBreaksUsable(splines[k]))
            return;
    const double tol = ag_tol_param;
    // Every spline is walked over the domain of the first, so they must share it.
    const double a = *splines[0]->node0->t, b = *splines[0]->noden->t;
    if (!(b - tol > a))
        return;
    // Each pass settles the next breakpoint of the union; a pass never
    // adds more than one breakpoint, so the union's size bounds the passes.
    size_t cap = 2;
    for (int k = 0; k < count; ++k)
        cap += static_cast<size_t>(splines[k]->n) + 1;
    double d = a;
    std::vector<double> ends(static_cast<size_t>(count));
    for (size_t pass = 0; pass < cap; ++pass) {
        double e = b;
        for (int k = 0; k < count; ++k) {
            AG_SPLINE* bs = splines[k];
            // Adding tol steps past the breakpoint just settled, so that the span after it is
            // found and not the one ending there.
            ag_spline_locate_span(d + tol, bs);
            const double end =
                bs->node != nullptr && bs->node->next != nullptr ? *bs->node->next->t : b;
            ends[static_cast<size_t>(k)] = end;
            e = std::min(e, end);
        }
        // Insertion needs a second loop because the smallest end is known only after every spline
        // has been asked.
        for (int k = 0; k < count; ++k)
            if (ends[static_cast<size_t>(k)] > e + tol)
                ag_spline_insert_knot(e, 1, splines[k], tol);
        // The second condition stops the walk when a pass makes no progress.
        if (!(e < b - tol) || !(e > d))
            break;
        d = e;
    }
    for (int k = 0; k < count; ++k)
        splines[k]->node = splines[k]->node0;
}

// Expects one value per distinct knot from node0 to noden, in ascending order; neither count nor
// order is checked. Returns 1 when some knot moved by more than ag_tol_param, else 0. Control
// points stay as they are, so moving knots can change the curve's shape.
int ag_spline_set_breaks(const double* breaks, AG_SPLINE* bs) {
    if (breaks == nullptr || !splineBreaksUsable(bs))
        return 0;
    int moved = 0;
    size_t k = 0;
    auto write = [&](AG_CNODE* nd) {
        const double v = breaks[k++];
        if (std::fabs(*nd->t - v) > ag_tol_param)
            moved = 1;
        *nd->t = v;
    };
    // One write per shared t cell moves all nodes of a multiple knot together. The last breakpoint
    // starts no span in this range and is written separately.
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next)
        if (nd->next != nullptr && nd->t != nd->next->t)
            write(nd);
    write(bs->noden);
    if (splineBreaksPeriodic(bs))
        ag_spline_periodic_knots(bs);
    ag_box_reset(bs);
    bs->node = bs->node0;
    return moved;
}

// Pairs the nodes of both lists in order and overwrites the target's control points while its
// knots stay. The number of values per node comes from the source, so the target's nodes must have
// room for that many.
void ag_spline_copy_cvs(AG_SPLINE* source, AG_SPLINE* target) {
    if (!splineBreaksUsable(source) || !splineBreaksUsable(target))
        return;
    const int width = ag_spline_width(source);
    AG_CNODE* p = source->node0;
    AG_CNODE* q = target->node0;
    for (int i = 0; i < source->n + source->m && p != nullptr && q != nullptr;
         ++i, p = p->next, q = q->next)
        if (p->Pw != nullptr && q->Pw != nullptr)
            std::copy(p->Pw.get(), p->Pw.get() + width, q->Pw.get());
    ag_box_reset(target);
}

// The entry params[i] is the target parameter belonging to the input's breakpoint i. Points that
// cannot be evaluated are passed over, and -1 remains when no pair could be compared.
double ag_spline_break_dev(AG_SPLINE* input, const double* params, AG_SPLINE* target) {
    if (params == nullptr || !splineBreaksUsable(input) || !splineBreaksUsable(target))
        return -1.0;
    const std::vector<double> br = splineBreaksOf(input);
    const int n = static_cast<int>(br.size()) - 1;
    // With 4 breakpoints n is 3: an open spline compares breakpoints 1 and 2, a periodic one also
    // 3, its seam.
    const int last = splineBreaksPeriodic(input) ? n : n - 1;
    const int dim = input->dim;
    std::vector<double> P(static_cast<size_t>(dim)), Q(static_cast<size_t>(dim));
    double worst = -1.0;
    for (int i = 1; i <= last; ++i) {
        if (ag_eval_point(br[static_cast<size_t>(i)], input, P.data()) < 0 ||
            ag_eval_point(params[i], target, Q.data()) < 0)
            continue;
        worst = std::max(worst, ag_v_dist(P.data(), Q.data(), dim));
    }
    return worst;
}

// Where the target has drifted more than tol from an input breakpoint, the spans on both sides of
// that place are halved in target and reference alike. The target then takes over the reference's
// control points.
void ag_spline_pair_split_dev(AG_SPLINE* target, AG_SPLINE* reference, AG_SPLINE* input,
                              const double* params, double tol) {
    if (params == nullptr || !splineBreaksUsable(target) || !splineBreaksUsable(reference) ||
        !splineBreaksUsable(input))
        return;
    const std::vector<double> br = splineBreaksOf(input);
    const int n = static_cast<int>(br.size()) - 1;
    const bool periodic = splineBreaksPeriodic(input);
    const int last = periodic ? n : n - 1;
    const int dim = input->dim;
    const std::vector<double> tk = splineBreaksOf(target);
    const std::vector<double> rk = splineBreaksOf(reference);
    const int spans = static_cast<int>(tk.size()) - 1;
    if (spans < 1 || rk.size() != tk.size())
        return;
    // The spans to halve, by index in the target's (and reference's)
    // breakpoint list; a span between two drifting breakpoints once.
    std::vector<char> split(static_cast<size_t>(spans), 0);
    std::vector<double> P(static_cast<size_t>(dim)), Q(static_cast<size_t>(dim));
    for (int i = 1; i <= last; ++i) {
        const double t = params[i];
        if (ag_eval_point(br[static_cast<size_t>(i)], input, P.data()) < 0 ||
            ag_eval_point(t, target, Q.data()) < 0)
            continue;
        if (ag_v_dist(P.data(), Q.data(), dim) <= tol)
            continue;
        // The breakpoint of the target at t: the last one below t + tol.
        int j = 0;
        while (j + 1 <= spans && tk[static_cast<size_t>(j) + 1] < t + ag_tol_param)
            ++j;
        // For target breakpoints {0, 1, 2, 3} and t = 1, j is 1 and spans 0 and 1 are marked. At
        // the end of a periodic target the span after it is span 0.
        if (j >= 1)
            split[static_cast<size_t>(j) - 1] = 1;
        if (j < spans)
            split[static_cast<size_t>(j)] = 1;
        else if (periodic)
            split[0] = 1;
    }
    bool inserted = false;
    for (int j = spans - 1; j >= 0; --j) {
        if (split[static_cast<size_t>(j)] == 0)
            continue;
        const size_t u = static_cast<size_t>(j);
        splineBreaksInsertMid(target, 0.5 * (tk[u] + tk[u + 1]));
        splineBreaksInsertMid(reference, 0.5 * (rk[u] + rk[u + 1]));
        inserted = true;
    }
    // The new knots gave both splines the same additional nodes, so the control points can be
    // copied one to one. Without an insertion the target keeps its own.
    if (inserted)
        ag_spline_copy_cvs(reference, target);
    target->node = target->node0;
    reference->node = reference->node0;
}

// Writes one count per non-degenerate span, so counts must have room for all of them. For degree 3
// the limits are 6 and 600; a span of length 40 at density 5 gets 200.
int ag_spline_span_samples_fine(double density, int* counts, AG_SPLINE* bs) {
    if (counts == nullptr || !splineBreaksUsable(bs))
        return 0;
    const int lo = bs->m <= 2 ? 6 : 2 * bs->m;
    const int hi = 100 * lo;
    int k = 0;
    for (AG_CNODE* nd : splineBreaksSpanNodes(bs)) {
        bs->node = nd;
        int failed = 0;
        const double len = splineBreaksSpanLength(bs, &failed);
        const double want = len * density;
        // Comparing as double first keeps a huge value from overflowing the conversion to int.
        int c = want >= hi ? hi : static_cast<int>(want);
        counts[k++] = std::clamp(c, lo, hi);
    }
    bs->node = bs->node0;
    return 0;
}

// Samples the reference, finds for each sample where the target crosses the plane normal to the
// reference there, and fits the target to the reference points at those parameters. Returns 1 when
// the checked samples lie within tol, 0 when they do not or the check cannot be evaluated, -1 when
// sampling fails, and -2 for unsuitable input or a failed fit.
int ag_spline_refit_to_curve(AG_SPLINE* target, AG_SPLINE* reference, double tol) {
    if (!splineBreaksUsable(target) || !splineBreaksUsable(reference) ||
        target->dim != reference->dim)
        return -2;
    // The negated comparison also replaces a NaN tolerance.
    if (!(tol >= ag_tol_point))
        tol = 1000.0 * ag_tol_point;
    // The gap between a curve and its chords shrinks with the square of the spacing, hence the
    // square root: tol 0.01 gives 5 samples per unit length, tol 0.0001 gives 50.
    const double density = tol > 1 ? 5.0 : 0.5 / std::sqrt(tol);
    const int dim = reference->dim;
    const size_t d = static_cast<size_t>(dim);

    const std::vector<AG_CNODE*> refSpans = splineBreaksSpanNodes(reference);
    const std::vector<double> tk = splineBreaksOf(target);
    const int spans = static_cast<int>(refSpans.size());
    // Spans are paired by index from here on, so both splines must have equally many.
    if (spans < 1 || static_cast<int>(tk.size()) != spans + 1)
        return -2;
    std::vector<int> counts(static_cast<size_t>(spans));
    ag_spline_span_samples_fine(density, counts.data(), reference);
    size_t N = 1;
    for (int c : counts)
        N += static_cast<size_t>(c);

    // Work arrays: reference points (kept or dropped), unit tangents,
    // target points, target parameters.
    std::vector<double> refPts(N * d), refTan(N * d), tgtPts(N * d), tgtPar(N);
    std::vector<char> kept(N, 0);
    std::vector<char> failedSpan(static_cast<size_t>(spans), 0);

    const double r0 = *reference->node0->t;
    const double u0 = *target->node0->t, u1 = *target->noden->t;
    if (ag_eval_frame(r0, reference, 0, &refPts[0], &refTan[0], nullptr) < 0 ||
        ag_eval_point(u0, target, &tgtPts[0]) < 0)
        return -2;
    tgtPar[0] = u0;
    kept[0] = 1;
    size_t lastKept = 0;
    double prev = u0, step = 0.0;
    size_t s = 1;
    const double planeTol = 0.1 * ag_tol_point;
    for (int sp = 0; sp < spans; ++sp) {
        AG_CNODE* nd = refSpans[static_cast<size_t>(sp)];
        const double t0 = *nd->t, t1 = *nd->next->t;
        const int c = counts[static_cast<size_t>(sp)];
        for (int j = 1; j <= c; ++j, ++s) {
            // The last sample takes t1 itself, so rounding cannot move it off the breakpoint.
            const double at = j == c ? t1 : t0 + j * (t1 - t0) / c;
            double* P = &refPts[s * d];
            double* T = &refTan[s * d];
            double* Q = &tgtPts[s * d];
            if (ag_eval_frame(at, reference, 0, P, T, nullptr) < 0)
                return -1;
            // The search starts from the last parameter plus the last step; u then returns the
            // crossing found.
            double u = prev + step;
            const bool crossed = ag_spline_plane_param(target, &u, P, T, Q, planeTol) != 0;
            // Both advances are measured from the last kept sample, so they stay comparable across
            // dropped ones. If the reference moved 0.10, a target move of 0.16 is rejected, since
            // it exceeds 0.15.
            const double d1 = ag_v_dist(P, &refPts[lastKept * d], dim);
            const double d2 = crossed ? ag_v_dist(Q, &tgtPts[lastKept * d], dim) : 0.0;
            if (!crossed || d2 > 1.5 * d1 || u < prev) {
                // No crossing near the last one (a target still too coarse
                // to follow the reference here), a crossing behind it or
                // far beyond it: the target folds back here or skipped a
                // loop. The sample does not enter the fit; its span gets a
                // knot.
                failedSpan[static_cast<size_t>(sp)] = 1;
                // The parameter still moves on by the last step, so the next search does not fall
                // behind the reference.
                tgtPar[s] = prev + step;
                prev = tgtPar[s];
                continue;
            }
            kept[s] = 1;
            // A sample that is too far off still enters the fit; the extra knot gives its span
            // more freedom to reach it.
            if (ag_v_dist(P, Q, dim) > tol)
                failedSpan[static_cast<size_t>(sp)] = 1;
            step = u - prev;
            prev = u;
            tgtPar[s] = u;
            lastKept = s;
        }
    }
    const size_t end = N - 1;
    // The end is tied to the end of the target's domain whatever the search returned, and it
    // enters the fit even if its sample was dropped.
    tgtPar[end] = u1;

    // Knots in the middle of each failed span, in both splines, from the
    // last span back so that the breakpoint lists stay valid.
    const std::vector<double> rk = splineBreaksOf(reference);
    for (int sp = spans - 1; sp >= 0; --sp) {
        if (failedSpan[static_cast<size_t>(sp)] == 0)
            continue;
        const size_t u = static_cast<size_t>(sp);
        ag_spline_insert_knot(0.5 * (rk[u] + rk[u + 1]), 1, reference, ag_tol_param);
        ag_spline_insert_knot(0.5 * (tk[u] + tk[u + 1]), 1, target, ag_tol_param);
    }

    // These are pointers into refPts, which must not be resized before the fit has run.
    std::vector<double*> pts;
    std::vector<double> par;
    for (size_t i = 0; i < N; ++i)
        if (kept[i] != 0 || i == end) {
            pts.push_back(&refPts[i * d]);
            par.push_back(tgtPar[i]);
        }
    double* cpts[2] = {&refPts[0], &refPts[end * d]};
    double* ctan[2] = {&refTan[0], &refTan[end * d]};
    const double cpar[2] = {u0, u1};
    // On a periodic target both ends are one point: the end constraint
    // would only repeat the start.
    const int ncon = ag_spline_form(target) == 2 ? 1 : 2;
    const int st = ag_spline_fit(target, static_cast<int>(pts.size()), pts.data(), nullptr, nullptr,
                                 par.data(), ncon, cpts, ctan, nullptr, cpar, 0.0001, 0.0);
    target->node = target->node0;
    reference->node = reference->node0;
    // The reference keeps its new knots even when the fit fails.
    if (st != 0)
        return -2;
    ag_box_reset(target);

    double worst = 0.0;
    std::vector<double> C(d), D(d);
    for (size_t i = 1; i + 1 < N; ++i) {
        if (kept[i] == 0)
            continue;
        if (ag_eval_point(tgtPar[i], target, C.data()) < 0)
            return 0;
        ag_v_sub(C.data(), &refPts[i * d], D.data(), dim);
        const double a = ag_v_dot(D.data(), D.data(), dim);
        const double b = ag_v_dot(D.data(), &refTan[i * d], dim);
        // Squared distance across the tangent, so a shift along the curve does not count: D =
        // (0.3, 0.4) with tangent (1, 0) gives 0.25 - 0.09 = 0.16, a deviation of 0.4. Rounding
        // can make r slightly negative, hence the test before the root.
        const double r = a - b * b;
        worst = std::max(worst, r > 0 ? std::sqrt(r) : 0.0);
    }
    return worst <= tol ? 1 : 0;
}
