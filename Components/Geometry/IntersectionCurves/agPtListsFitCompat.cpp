/*
 * Refits several splines, one per point list, so that they keep a common knot vector. Both entry
 * points check their input, give each list chord-length parameters, normalise the knots and gather
 * the constraints of each list in a PtListsFitCompatList. They then share ptListsFitCompatRun,
 * which fits the lists in order, spreads newly added knots to all outputs, refits the lists that
 * were fitted on fewer knots, and finally rescales every output to one common range.
 */
#include "Components/Geometry/IntersectionCurves/agPtListsFitCompat.h"

#include "Components/Geometry/IntersectionCurves/agFitRefine.h"
#include "Components/Geometry/Kernel/agCompactSpline.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

/// One list's fitting input: parameters and hard constraints.
struct PtListsFitCompatList {
    // One parameter per point of the list, rising from 0 to 1.
    std::vector<double> t;
    // cpts, cder, cnor and cpar run in parallel, one entry per hard constraint. A null in cder or
    // cnor means that the constraint fixes no derivative or normal there. The vectors point into
    // the caller's arrays and own none of them.
    std::vector<double*> cpts, cder, cnor;
    std::vector<double> cpar;
    // Optional per-point data for the approximation; both stay null when only end conditions are
    // given.
    double* const* der = nullptr;
    double* const* nor = nullptr;
};

bool ptListsFitCompatArgs(int count, const int* npts, double* const* const* pts, AG_SPLINE** q) {
    if (count < 1 || npts == nullptr || pts == nullptr || q == nullptr)
        return false;
    for (int k = 0; k < count; ++k) {
        if (npts[k] < 2 || pts[k] == nullptr || q[k] == nullptr || q[k]->node0 == nullptr ||
            q[k]->noden == nullptr)
            return false;
        for (int i = 0; i < npts[k]; ++i)
            if (pts[k][i] == nullptr)
                return false;
    }
    return true;
}

// Cumulative chord length over [0, 1], the last exactly 1; the total (at
// least the point tolerance) is returned.
double ptListsFitCompatChords(int dim, int n, double* const* P, std::vector<double>& t) {
    // Points at 0, 3 and 4 on a line give t = 0, 0.75, 1 and return 4.
    t.assign(static_cast<size_t>(n), 0.0);
    for (int i = 1; i < n; ++i)
        t[static_cast<size_t>(i)] = t[static_cast<size_t>(i) - 1] + ag_v_dist(P[i], P[i - 1], dim);
    // The floor keeps the division below defined when all points coincide.
    const double L = std::max(t.back(), ag_tol_point);
    for (double& v : t)
        v /= L;
    // Set outright, since rounding or the floor on L can leave the last value off 1, where an end
    // constraint is placed.
    t.back() = 1.0;
    return L;
}

void ptListsFitCompatMerge(int count, AG_SPLINE** q, int k) {
    for (int j = 0; j < count; ++j)
        if (j != k) {
            ag_splines_merge_knots(q[k], q[j], ag_tol_param);
            if (ag_spline_form(q[j]) == 2)
                ag_spline_periodic_knots(q[j]);
        }
    if (ag_spline_form(q[k]) == 2)
        ag_spline_periodic_knots(q[k]);
}

// With three outputs of 4 spans, suppose list 1 refines to 6. The merge brings every output to 6
// and sets w = 1; list 2 is then fitted on 6 already, and only list 0 needs the second pass. When
// only list 0 adds knots w stays 0 and nothing is refitted.
int ptListsFitCompatRun(int count, const int* npts, double* const* const* pts,
                        std::vector<PtListsFitCompatList>& L, double tol, double angle_tol,
                        double dot_tol, double sum, AG_SPLINE** q) {
    auto fit = [&](int k) {
        PtListsFitCompatList& l = L[static_cast<size_t>(k)];
        return ag_spline_fit_refine(q[k], npts[k], pts[k], l.der, l.nor, l.t.data(),
                                    static_cast<int>(l.cpar.size()), l.cpts.data(), l.cder.data(),
                                    l.cnor.data(), l.cpar.data(), tol, angle_tol, dot_tol, 0.001);
    };
    int ref = q[0]->n;
    int w = 0;
    for (int k = 0; k < count; ++k) {
        if (fit(k) != 0)
            return 3;
        // A changed span count is the sign that the fit added knots; ref then follows the merged
        // count, against which later fits are compared.
        if (q[k]->n != ref) {
            ptListsFitCompatMerge(count, q, k);
            ref = q[k]->n;
            w = k;
        }
    }
    // A refit that adds knots again would break the common knot vector, so it ends in status 4
    // instead of starting another round.
    for (int k = 0; k < w; ++k)
        if (fit(k) != 0 || q[k]->n != ref)
            return 4;
    for (int k = 0; k < count; ++k) {
        // Total chord lengths 2 and 4 put both outputs on [0, 3]. This must come after all fits,
        // because the constraint parameters refer to [0, 1].
        ag_spline_reparam(q[k], 0.0, sum / count);
        if (ag_spline_form(q[k]) == 2)
            ag_spline_periodic_knots(q[k]);
        q[k]->node = q[k]->node0;
    }
    return 0;
}

} // namespace

int ag_ptlists_fit_compat_ends(int count, const int* npts, double* const* const* pts,
                               const int* const* kinds, double* const* const* vecs, double tol,
                               AG_SPLINE** q) {
    if (!ptListsFitCompatArgs(count, npts, pts, q) || vecs == nullptr || std::isnan(tol))
        return 1;
    for (int k = 0; k < count; ++k)
        if (vecs[k] == nullptr)
            return 1;
    // Compatibility is checked for all outputs before the first one is changed.
    for (int k = 0; k < count; ++k)
        if (ag_splines_same_knots(q[k], q[0]) == 0)
            return 2;
    const bool periodic = ag_spline_form(q[0]) == 2;
    std::vector<PtListsFitCompatList> L(static_cast<size_t>(count));
    double sum = 0;
    for (int k = 0; k < count; ++k) {
        PtListsFitCompatList& l = L[static_cast<size_t>(k)];
        sum += ptListsFitCompatChords(q[k]->dim, npts[k], pts[k], l.t);
        ag_spline_normalize_knots(q[k]);
        if (periodic)
            ag_spline_periodic_knots(q[k]);
        // On a periodic output the parameters 0 and 1 are the same place, so a second constraint
        // there would compete with the first.
        const int ends = periodic ? 1 : 2;
        for (int e = 0; e < ends; ++e) {
            // A missing kind counts as 0: the end point is still held, but no vector is.
            const int kind = kinds != nullptr && kinds[k] != nullptr ? kinds[k][e] : 0;
            l.cpts.push_back(pts[k][e == 0 ? 0 : npts[k] - 1]);
            l.cder.push_back(kind == 1 ? vecs[k][e] : nullptr);
            l.cnor.push_back(kind == 2 ? vecs[k][e] : nullptr);
            l.cpar.push_back(e == 0 ? 0.0 : 1.0);
        }
    }
    return ptListsFitCompatRun(count, npts, pts, L, tol, 0.1, 0.1, sum, q);
}

int ag_ptlists_fit_compat(int count, const int* npts, double* const* const* pts,
                          double* const* const* tangents, double* const* const* normals,
                          const int* const* fixed, double tol, double angle_tol, double dot_tol,
                          AG_SPLINE** q) {
    // NaN has to be turned away here, since it would pass the comparisons below that replace small
    // tolerances.
    if (!ptListsFitCompatArgs(count, npts, pts, q) || std::isnan(tol) || std::isnan(angle_tol) ||
        std::isnan(dot_tol))
        return 1;
    for (int k = 0; k < count; ++k)
        if ((tangents != nullptr && tangents[k] == nullptr) ||
            (normals != nullptr && normals[k] == nullptr) ||
            (fixed != nullptr && fixed[k] == nullptr))
            return 1;
    for (int k = 0; k < count; ++k)
        if (ag_splines_same_knots(q[k], q[0]) == 0)
            return 2;
    // Zero or a negative tolerance therefore asks for the default.
    if (tol < ag_tol_point)
        tol = 1000.0 * ag_tol_point;
    if (angle_tol < ag_tol_point)
        angle_tol = 0.01745;
    if (dot_tol < ag_tol_point)
        dot_tol = 0.01745;
    std::vector<PtListsFitCompatList> L(static_cast<size_t>(count));
    double sum = 0;
    for (int k = 0; k < count; ++k) {
        PtListsFitCompatList& l = L[static_cast<size_t>(k)];
        sum += ptListsFitCompatChords(q[k]->dim, npts[k], pts[k], l.t);
        ag_spline_normalize_knots(q[k]);
        if (ag_spline_form(q[k]) == 2)
            ag_spline_periodic_knots(q[k]);
        l.der = tangents != nullptr ? tangents[k] : nullptr;
        l.nor = normals != nullptr ? normals[k] : nullptr;
        // Without marks nothing is held exactly, not even the first and last points.
        if (fixed == nullptr)
            continue;
        for (int i = 0; i < npts[k]; ++i)
            if (fixed[k][i] != 0) {
                l.cpts.push_back(pts[k][i]);
                l.cder.push_back(l.der != nullptr ? l.der[i] : nullptr);
                l.cnor.push_back(l.nor != nullptr ? l.nor[i] : nullptr);
                // The constraint reuses the parameter of its own point, so the exact condition and
                // the approximation ask for the same place on the curve.
                l.cpar.push_back(l.t[static_cast<size_t>(i)]);
            }
    }
    return ptListsFitCompatRun(count, npts, pts, L, tol, angle_tol, dot_tol, sum, q);
}
