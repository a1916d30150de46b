// Curve fitting drivers: a spline with chosen knots receives new control
// points fitted to data and meeting end and constraint conditions.

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Surfaces/agFit.h"
#include "Components/Geometry/Surfaces/agFitPrivate.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Gate for the public entry points: the code after it dereferences the end knots and walks the
// control points with no null checks of its own. The id and counts are tested before the nodes are
// touched, and the walk tests each node before reading its Pw. With m = 3 and n = 5, eight linked
// nodes must be present, each with control data.
bool curvesSplineUsable(const AG_SPLINE* bs) {
    if (bs == nullptr || bs->id != AG_SPLINE_ID || bs->m < 1 || bs->n < 1 || bs->dim < 1 ||
        bs->node0 == nullptr || bs->noden == nullptr || bs->node0->t == nullptr ||
        bs->noden->t == nullptr)
        return false;
    // n + m control points from node0 on; noden is the domain's end knot.
    const AG_CNODE* nd = bs->node0;
    for (int i = 0; i < bs->n + bs->m; ++i, nd = nd->next)
        if (nd == nullptr || nd->Pw == nullptr)
            return false;
    return true;
}

// Number of doubles stored per control point: a rational spline carries one extra value after its
// dim coordinates, so dim = 3 gives 4.
int curvesWidth(const AG_SPLINE* bs) {
    return bs->dim + (bs->rat != 0 ? 1 : 0);
}

// The control data before a fit, put back when the fit fails.
std::vector<double> curvesSnapshot(const AG_SPLINE* bs) {
    std::vector<double> s;
    const int w = curvesWidth(bs);
    const AG_CNODE* nd = bs->node0;
    for (int i = 0; i < bs->n + bs->m; ++i, nd = nd->next)
        s.insert(s.end(), nd->Pw.get(), nd->Pw.get() + w);
    return s;
}

// Expects a snapshot of the same spline, with dim and rat unchanged since it was taken. The walk
// ends when the snapshot is used up, so nodes linked after the first n + m are left alone.
void curvesRestore(AG_SPLINE* bs, const std::vector<double>& s) {
    const int w = curvesWidth(bs);
    size_t at = 0;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && at < s.size(); nd = nd->next) {
        std::copy(s.begin() + static_cast<std::ptrdiff_t>(at),
                  s.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(w)),
                  nd->Pw.get());
        at += static_cast<size_t>(w);
    }
    ag_box_reset(bs);
}

// A null vector counts as not finite, so callers with optional vectors test for null first.
bool curvesFinite(const double* v, int n) {
    if (v == nullptr)
        return false;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Items of one kind: every given entry must be finite with a usable
// parameter.
bool curvesItemsOk(const AG_SPLINE* bs, int count, double* const* items, const double* params) {
    if (items == nullptr)
        return true;
    // Parameters finite and, for an open spline, inside its domain (with a
    // slack worked out once for all the items).
    const bool open = bs->form != 2;
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    // The slack grows with the size of the knots, so rounding in the caller's end parameters does
    // not reject them. For a domain from 0 to 1 it is 1e-10 * (0 + 1 + 1) = 2e-10.
    const double slack = 1e-10 * (std::fabs(t0) + std::fabs(t1) + 1);
    const double lo = t0 - slack, hi = t1 + slack;
    const int dim = bs->dim;
    for (int i = 0; i < count; ++i) {
        const double* v = items[i];
        if (v == nullptr)
            continue;
        if (params == nullptr)
            return false;
        const double t = params[i];
        // The range test is written in negated form so that a comparison with a NaN bound also
        // rejects the item.
        if (!std::isfinite(t) || (open && !(t >= lo && t <= hi)))
            return false;
        for (int k = 0; k < dim; ++k)
            if (!std::isfinite(v[k]))
                return false;
    }
    return true;
}

// Tells an array holding only null entries from one with real data. Such an array must not change
// how the fit is set up.
bool curvesAnyGiven(int count, double* const* items) {
    if (items == nullptr)
        return false;
    for (int i = 0; i < count; ++i)
        if (items[i] != nullptr)
            return true;
    return false;
}

// Counts the different parameter values among the points present, by exact comparison. Repeated
// parameters count once because they sample the curve at the same place: 0, 0, 0.5, 1 gives 3. The
// parameters must already have passed curvesItemsOk.
int curvesDistinct(int count, double* const* points, const double* params) {
    // Data in parameter order (the usual case) are counted in one pass.
    bool sorted = true;
    int distinct = 0;
    const double* last = nullptr;
    for (int i = 0; i < count && sorted; ++i) {
        if (points == nullptr || points[i] == nullptr)
            continue;
        // A parameter smaller than the one before ends the single pass and discards its count. For
        // 0, 0.5, 0 the pass stops at the third value, and the sorted copy below gives 2.
        if (last != nullptr && !(*last <= params[i]))
            sorted = false;
        else if (last == nullptr || *last != params[i])
            ++distinct;
        last = &params[i];
    }
    if (sorted)
        return distinct;
    // Here equal parameters may lie apart, so they are sorted to bring them together before the
    // duplicates are dropped.
    std::vector<double> t;
    for (int i = 0; i < count; ++i)
        if (points != nullptr && points[i] != nullptr)
            t.push_back(params[i]);
    std::sort(t.begin(), t.end());
    return static_cast<int>(std::unique(t.begin(), t.end()) - t.begin());
}

// Stretch and bend rows sampled m times per span; the sample step is the
// quadrature weight.
void curvesSmoothing(AG_FIT* fit, const AG_SPLINE* bs, int count, double stretch, double bend) {
    const int m = bs->m, n = bs->n;
    // Weights at or below 1e-20, negative ones included, switch the term off. Both fitting drivers
    // repeat these tests to decide whether smoothing stands in for missing data, so the conditions
    // must stay the same in all three places.
    const bool useStretch = stretch > 1e-20;
    // A spline of degree 1 has a zero second derivative within each span, so bend rows would add
    // nothing.
    const bool useBend = bend > 1e-20 && m > 1;
    if (!useStretch && !useBend)
        return;
    // The factor count + 1 lets smoothing keep pace with the number of data rows, and stays
    // nonzero without data. With count = 9, stretch = 1, n = 5 and m = 2, ws = 10 * 0.0001 / 20 =
    // 5e-5. The bend weight has one more factor m, so bend = 1 gives 2.5e-5.
    const double ws = (count + 1) * (stretch * 0.0001) / (n * static_cast<double>(m) * m);
    const double wb = (count + 1) * (bend * 0.0001) / (n * static_cast<double>(m) * m * m);
    AG_SAMPLER s;
    if (ag_spline_sampler_init(bs, m, &s, 1) != 0)
        return;
    const int first[1] = {1}, second[1] = {2};
    AG_FIT_ROW_CACHE cache;
    while (ag_spline_sampler_next(&s) != 0) {
        int st = 0;
        // A null target asks for a zero derivative at the sample, which pulls the curve towards
        // short length here and towards low curvature in the bend row.
        if (useStretch)
            ag_fit_point_lsq_cached(fit, 1, nullptr, 0, s.t, first, ws * s.step[0], &st, &cache);
        if (useBend)
            ag_fit_point_lsq_cached(fit, 1, nullptr, 0, s.t, second, wb * s.step[0], &st, &cache);
    }
    ag_sampler_release(&s);
}

// Without smoothing, the data rows (distinct parameters) and the hard rows
// must be able to fix every free control point.
bool curvesEnoughData(const AG_FIT* fit, int distinct, bool smoothing) {
    if (smoothing || fit->vector == 0)
        return true;
    return distinct + ag_fit_num_constraints(fit) >= fit->ncols;
}

} // namespace

int ag_spline_fit_ends(AG_SPLINE* bs, int count, double* const* points, const double* params,
                       const double* startPoint, const double* startTangent, const double* endPoint,
                       const double* endTangent, double a, double b) {
    if (!curvesSplineUsable(bs) || count < 0 ||
        (count > 0 && (points == nullptr || params == nullptr)))
        return 1;
    if (std::isnan(a) || std::isnan(b) || !curvesItemsOk(bs, count, points, params))
        return 1;
    for (const double* v : {startPoint, startTangent, endPoint, endTangent})
        if (v != nullptr && !curvesFinite(v, bs->dim))
            return 1;
    // Taken before any control point is written, because clamped ends are stored straight into the
    // spline further down.
    const std::vector<double> saved = curvesSnapshot(bs);
    const bool periodic = bs->form == 2;
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    // A tangent condition asks for a direction, which ties the coordinates to each other, so mode
    // 1 is used only when neither end has one.
    const int mode = startTangent == nullptr && endTangent == nullptr ? 1 : 0;
    int st = 0;
    AG_FIT* fit = ag_fit_create_one(bs, mode, &st);
    if (fit == nullptr)
        return 1;
    // Common exit for failures once the fit exists: it releases the fit and puts the old control
    // points back, so the caller finds its curve as it was.
    auto fail = [&] {
        ag_fit_free(&fit, nullptr);
        curvesRestore(bs, saved);
        return 1;
    };
    // At a clamped end the curve passes through its end control point. The condition is then met
    // by setting and fixing that point, which removes an unknown instead of adding a hard row.
    const bool clampedStart = startPoint != nullptr && ag_spline_end_clamped(bs, 0) != 0;
    const bool clampedEnd = endPoint != nullptr && ag_spline_end_clamped(bs, 1) != 0;
    const int last = bs->m + bs->n - 1;
    if (clampedStart) {
        std::copy(startPoint, startPoint + bs->dim, bs->node0->Pw.get());
        const int idx[2] = {0, 0};
        ag_fit_fix_cp(fit, 0, idx, &st);
    }
    if (clampedEnd) {
        AG_CNODE* lastNode = bs->node0;
        for (int i = 0; i < last; ++i)
            lastNode = lastNode->next;
        std::copy(endPoint, endPoint + bs->dim, lastNode->Pw.get());
        const int idx[2] = {last, 0};
        ag_fit_fix_cp(fit, 0, idx, &st);
    }
    if (periodic) {
        // Fixing and tying decide which control points remain unknown, so both come before the
        // system is created.
        ag_fit_tie_periodic(fit, 0, 0, &st);
        if (st != 0)
            return fail();
    }
    ag_fit_sys_create(fit, &st);
    if (st != 0)
        return fail(); // no control point left free: nothing to fit
    // The end conditions share this status, and each is tried only while it is still 0. The first
    // refusal therefore skips the rest and leads to a single failure exit.
    int hard = 0;
    if (startPoint != nullptr && !clampedStart)
        ag_fit_point_hard1(fit, startPoint, 0, &t0, &hard);
    // On a periodic spline the two domain ends are the same curve point, so an end point is used
    // only if no start point was given. The end tangent follows the same rule.
    if (hard == 0 && endPoint != nullptr && !clampedEnd && !(periodic && startPoint != nullptr))
        ag_fit_point_hard1(fit, endPoint, 0, &t1, &hard);
    const int first[1] = {1};
    if (hard == 0 && startTangent != nullptr)
        ag_fit_parallel_hard(fit, 0, &t0, first, startTangent, &hard);
    if (hard == 0 && endTangent != nullptr && !(periodic && startTangent != nullptr))
        ag_fit_parallel_hard(fit, 0, &t1, first, endTangent, &hard);
    if (hard != 0)
        return fail();
    curvesSmoothing(fit, bs, count, a, b);
    ag_fit_points_lsq1(fit, count, points, 0, params, 1, &st);
    const bool smoothing = a > 1e-20 || (b > 1e-20 && bs->m > 1);
    if (!curvesEnoughData(fit, curvesDistinct(count, points, params), smoothing))
        return fail();
    ag_fit_solve(fit, &st);
    if (st != 0)
        return fail();
    ag_fit_free(&fit, nullptr);
    return 0;
}

// Returns 0 on success. Code 5 means unusable input, no fit object or too little data; 4 a failed
// periodic tie; 1 a failed system setup or point constraint; 3 a failed normal; 2 a failed
// tangent; 10 any constraint answered with status 3; and -1 a failed solve. After setup, every
// failure goes through stop, which restores the control points.
int ag_spline_fit(AG_SPLINE* bs, int count, double* const* points, double* const* tangents,
                  double* const* normals, const double* params, int ccount, double* const* cpoints,
                  double* const* ctangents, double* const* cnormals, const double* cparams,
                  double c, double d) {
    if (!curvesSplineUsable(bs) || count < 0 || ccount < 0 || std::isnan(c) || std::isnan(d))
        return 5;
    if (!curvesItemsOk(bs, count, points, params) || !curvesItemsOk(bs, count, tangents, params) ||
        !curvesItemsOk(bs, count, normals, params) ||
        !curvesItemsOk(bs, ccount, cpoints, cparams) ||
        !curvesItemsOk(bs, ccount, ctangents, cparams) ||
        !curvesItemsOk(bs, ccount, cnormals, cparams))
        return 5;
    const std::vector<double> saved = curvesSnapshot(bs);
    // Tangent and normal conditions mix the coordinates in one equation, so a single one, soft or
    // hard, selects mode 0 for the whole fit.
    const bool scalar = curvesAnyGiven(count, tangents) || curvesAnyGiven(count, normals) ||
                        curvesAnyGiven(ccount, ctangents) || curvesAnyGiven(ccount, cnormals);
    int st = 0;
    AG_FIT* fit = ag_fit_create_one(bs, scalar ? 0 : 1, &st);
    if (fit == nullptr)
        return 5;
    auto stop = [&](int code) {
        ag_fit_free(&fit, nullptr);
        curvesRestore(bs, saved);
        return code;
    };
    if (bs->form == 2) {
        ag_fit_tie_periodic(fit, 0, 0, &st);
        if (st != 0)
            return stop(4);
    }
    ag_fit_sys_create(fit, &st);
    if (st != 0)
        return stop(1);
    const int first[1] = {1};
    // Plain point data go in with one call. As soon as a tangent or normal is present, rows are
    // added item by item, and one index may supply a point, a tangent and a normal at the same
    // parameter.
    const bool pointsOnly = !curvesAnyGiven(count, tangents) && !curvesAnyGiven(count, normals);
    if (pointsOnly && points != nullptr)
        ag_fit_points_lsq1(fit, count, points, 0, params, 1, &st);
    for (int i = 0; i < count && !pointsOnly; ++i) {
        if (points != nullptr && points[i] != nullptr)
            ag_fit_point_lsq1(fit, points[i], 0, &params[i], 1, &st);
        if (tangents != nullptr && tangents[i] != nullptr)
            ag_fit_parallel_lsq(fit, 0, &params[i], first, tangents[i], 1, &st);
        if (normals != nullptr && normals[i] != nullptr)
            ag_fit_dot_lsq(fit, 0, &params[i], first, normals[i], 1, &st);
    }
    // Constraints are added by kind: points, then normals, then tangents. For points and normals a
    // status of 1 lets the loop go on, whereas a tangent stops the fit on any nonzero status.
    for (int i = 0; i < ccount; ++i)
        if (cpoints != nullptr && cpoints[i] != nullptr) {
            ag_fit_point_hard1(fit, cpoints[i], 0, &cparams[i], &st);
            if (st == 3)
                return stop(10);
            if (st > 1)
                return stop(1);
        }
    for (int i = 0; i < ccount; ++i)
        if (cnormals != nullptr && cnormals[i] != nullptr) {
            // A normal constrains the first derivative to have a zero dot product with it, so it
            // fixes neither the speed nor the position of the curve.
            ag_fit_dot_hard(fit, 0, &cparams[i], first, cnormals[i], &st);
            if (st == 3)
                return stop(10);
            if (st > 1)
                return stop(3);
        }
    for (int i = 0; i < ccount; ++i)
        if (ctangents != nullptr && ctangents[i] != nullptr) {
            ag_fit_parallel_hard(fit, 0, &cparams[i], first, ctangents[i], &st);
            if (st == 3)
                return stop(10);
            if (st != 0)
                return stop(2);
        }
    curvesSmoothing(fit, bs, count, c, d);
    const bool smoothing = c > 1e-20 || (d > 1e-20 && bs->m > 1);
    if (!curvesEnoughData(fit, curvesDistinct(count, points, params), smoothing))
        return stop(5);
    ag_fit_solve(fit, &st);
    if (st != 0)
        return stop(-1);
    ag_fit_free(&fit, nullptr);
    return 0;
}

int ag_spline_fit_normals(AG_SPLINE* bs, int count, double* const* points, double* const* normals,
                          const double* params, int ccount, double* const* cpoints,
                          double* const* cnormals, const double* cparams, double c, double d) {
    return ag_spline_fit(bs, count, points, nullptr, normals, params, ccount, cpoints, nullptr,
                         cnormals, cparams, c, d);
}

// Folds the end conditions into two-entry constraint arrays, where entry 0 belongs to the domain
// start and entry 1 to its end. Absent conditions stay null and are skipped by ag_spline_fit.
int ag_spline_fit_points_service(AG_SPLINE* bs, int count, double* const* points,
                                 const double* params, const double* start, const double* end,
                                 const double* startTangent, const double* endTangent,
                                 double stretch, double bend) {
    if (!curvesSplineUsable(bs))
        return 1;
    // End conditions become constraint items at the domain ends. On a
    // periodic spline both ends are one point, so the end item would only
    // repeat the start item.
    const bool periodic = bs->form == 2;
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    double* cp[2] = {nullptr, nullptr};
    double* ct[2] = {nullptr, nullptr};
    const double cparams[2] = {t0, t1};
    // The casts only match the item array type; ag_spline_fit does not write through these
    // pointers.
    cp[0] = const_cast<double*>(start);
    // The end item is dropped only when a start item exists, so a periodic spline given just an
    // end point still honours it.
    if (!(periodic && start != nullptr))
        cp[1] = const_cast<double*>(end);
    ct[0] = const_cast<double*>(startTangent);
    if (!(periodic && startTangent != nullptr))
        ct[1] = const_cast<double*>(endTangent);
    const bool anyTangent = ct[0] != nullptr || ct[1] != nullptr;
    const int status = ag_spline_fit(bs, count, points, nullptr, nullptr, params, 2, cp,
                                     anyTangent ? ct : nullptr, nullptr, cparams, stretch, bend);
    // The detailed codes of ag_spline_fit, including its negative one, are reduced to 0 or 1 here.
    return status == 0 ? 0 : 1;
}
