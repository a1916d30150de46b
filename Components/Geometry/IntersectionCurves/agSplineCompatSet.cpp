/*
 * Moves splines onto the mean of their breakpoints and refits them there, so that a whole set ends
 * with one knot vector. The set routine checks that the inputs match, averages their breakpoints,
 * re-parametrises the inputs in place onto the mean domain, refits them one by one and last takes
 * the union of the knots. A refit works on two copies: Q carries the moved breakpoints and becomes
 * the result, while R keeps the input's and is the reference. Both get the same span splits, so
 * their node lists stay in step.
 */
#include "Components/Geometry/IntersectionCurves/agSplineCompatSet.h"

#include "Components/Geometry/IntersectionCurves/agSplineBreaks.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agTolerance.h"

#include <cmath>
#include <cstddef>

namespace {

bool splineCompatSetUsable(const AG_SPLINE* bs) {
    return bs != nullptr && bs->node0 != nullptr && bs->noden != nullptr &&
           bs->node0->t != nullptr && bs->noden->t != nullptr && bs->n >= 1 && bs->m >= 1;
}

AG_SPLINE* splineCompatSetCopy(AG_SPLINE* bs) {
    return static_cast<AG_SPLINE*>(ag_copy(bs));
}

} // namespace

int ag_spline_fit_to_breaks(AG_SPLINE* spline, const double* breaks, double tol, double accept,
                            AG_SPLINE** out) {
    if (spline == nullptr || breaks == nullptr || out == nullptr || !splineCompatSetUsable(spline))
        return -1;
    *out = nullptr;
    // The negated comparison also sends a NaN tolerance to the default.
    if (!(tol >= ag_tol_point))
        tol = 1000.0 * ag_tol_point;
    // h is the drift above which spans are split. Without a usable accept it is 2 tol, and accept
    // becomes 0, so that only a drift of 0, or none measured (-1), still earns the result 2.
    double h = accept;
    if (!(accept >= ag_tol_point)) {
        accept = 0.0;
        h = 2.0 * tol;
    }
    AG_SPLINE* Q = splineCompatSetCopy(spline);
    if (Q == nullptr)
        return -2;
    if (ag_spline_set_breaks(breaks, Q) == 0) {
        *out = Q;
        return 2;
    }
    AG_SPLINE* R = splineCompatSetCopy(spline);
    if (R == nullptr) {
        ag_spline_free(&Q);
        return -2;
    }
    // For n = 4 a pass starts only while Q has fewer than 513 spans.
    const int cap = 128 * spline->n + 1;
    int result = 0;
    while (Q->n < cap) {
        const int before = Q->n;
        // Drift is measured with the reference's control points on the moved breakpoints, so the
        // fit of the last pass is overwritten first.
        ag_spline_copy_cvs(R, Q);
        ag_spline_pair_split_dev(Q, R, spline, breaks, h);
        result = ag_spline_refit_to_curve(Q, R, tol);
        if (result < 0) {
            ag_spline_free(&Q);
            ag_spline_free(&R);
            return -2;
        }
        if (result > 0)
            break;
        // A pass that failed without adding a knot would repeat itself
        // unchanged: the fit has gone as far as it can.
        if (Q->n == before)
            break;
    }
    const double dev = ag_spline_break_dev(spline, breaks, Q);
    ag_spline_free(&R);
    Q->node = Q->node0;
    *out = Q;
    if (result > 0 && dev <= accept)
        return 2;
    return result;
}

int ag_splines_make_compatible(int count, AG_SPLINE** splines, double tol, AG_SPLINE** out) {
    if (out != nullptr)
        for (int i = 0; i < count; ++i)
            out[i] = nullptr;
    if (count < 2 || splines == nullptr || out == nullptr)
        return 1;
    for (int i = 0; i < count; ++i)
        if (!splineCompatSetUsable(splines[i]))
            return 1;
    AG_SPLINE* first = splines[0];
    for (int i = 1; i < count; ++i)
        if (splines[i]->dim != first->dim || splines[i]->m != first->m)
            return 1;
    if (ag_spline_form(first) == 2)
        for (int i = 1; i < count; ++i)
            if (ag_spline_form(splines[i]) != 2)
                return 1;
    // A smaller count than n means a zero-length span, which would break the averaging by node
    // position below.
    const int n = ag_spline_num_spans(first);
    if (n != first->n)
        return 2;
    for (int i = 1; i < count; ++i)
        if (ag_spline_num_spans(splines[i]) != n || splines[i]->n != n)
            return 2;

    double* avg = ag_dbl_alloc(static_cast<size_t>(n) + 1);
    if (avg == nullptr)
        return 3;
    for (int k = 0; k <= n; ++k)
        avg[k] = 0.0;
    for (int i = 0; i < count; ++i) {
        // Without zero-length spans every node from node0 to noden starts
        // a new breakpoint.
        AG_CNODE* nd = splines[i]->node0;
        for (int k = 0; k <= n && nd != nullptr; ++k, nd = nd->next)
            avg[k] += *nd->t;
    }
    // Breakpoints 0, 1, 4 and 0, 3, 4 average to 0, 2, 4.
    for (int k = 0; k <= n; ++k)
        avg[k] /= count;
    for (int i = 0; i < count; ++i) {
        ag_spline_reparam(splines[i], avg[0], avg[n]);
        splines[i]->node = splines[i]->node0;
    }
    int status = 0;
    // Only negative results stop the set; a fit that ran into the span limit (0) is kept.
    for (int i = 0; i < count && status == 0; ++i)
        if (ag_spline_fit_to_breaks(splines[i], avg, tol, 100.0 * tol, &out[i]) < 0)
            status = 3;
    if (status == 0)
        ag_splines_union_breaks(count, out);
    ag_dbl_free(&avg, static_cast<size_t>(n) + 1);
    if (status != 0)
        for (int i = 0; i < count; ++i)
            if (out[i] != nullptr)
                ag_spline_free(&out[i]);
    return status;
}
