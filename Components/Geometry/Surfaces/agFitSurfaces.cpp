/*
 * Measures how well a surface fits points or another surface, and improves it where it does not.
 * Checked projection is the base step: the deviation of one surface from another projects through
 * it and then compares points and normals. Knot refinement takes errors measured by the caller,
 * bins them by knot span and changes the surface in place. The remaining functions stand alone:
 * curve parameter matching, single derivatives, degree raising and iso-curve drawing. Domains are
 * read from the first and last distinct knots, and most failures are reported through a status
 * that starts at 1 and is cleared at the end.
 */
#include "Components/Geometry/Surfaces/agFitSurfaces.h"
#include "Components/Geometry/Surfaces/agFitPrivate.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agSort.h"
#include "Components/Geometry/Kernel/agSurfacePrivate.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/agSrfElevate.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"
#include "Components/Geometry/Surfaces/agSrfKnots.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Extra curves drawn strictly inside each knot span; 0 leaves only those at the knots.
int gIsoCount = 0;

// Returns false when a direction has fewer than two distinct knots, since it then has no span; lo
// and hi may be partly written by that time.
bool srfFitDomain(const AG_SURFACE* srf, double* lo, double* hi) {
    for (int d = 0; d < 2; ++d) {
        const std::vector<double> k = agsrf::distinctKnots(srf, d);
        if (k.size() < 2)
            return false;
        lo[d] = k.front();
        hi[d] = k.back();
    }
    return true;
}

// S, Su and Sv at (u, v); the outputs hold the surface's dimension.
bool srfFitPartials(AG_SURFACE* srf, double u, double v, double* S, double* Su, double* Sv) {
    // Triangular order by total derivative, the same layout that ag_eval_request indexes: the
    // point, then u, then v.
    double* out[3] = {S, Su, Sv};
    return ag_srf_eval(u, v, srf, 1, 1, out) >= 0;
}

// Bins the errors by knot span, then visits the spans from the heaviest down and puts one knot
// near each span's error centroid. One call therefore adds at most one knot per span.
int srfFitRefineDir(AG_SURFACE* srf, int dir, const double* errors, const double* uv, int count,
                    int budget) {
    const std::vector<double> t = agsrf::distinctKnots(srf, dir);
    const int spans = static_cast<int>(t.size()) - 1;
    if (spans < 1 || budget == 0)
        return 0;
    // A negative budget is a percentage rounded down but never to nothing: 12 distinct knots at
    // -25 give 3, and 5 knots at -10 give 0, raised to 1.
    if (budget < 0) {
        budget = static_cast<int>(t.size()) * -budget / 100;
        budget = std::max(budget, 1);
    }
    std::vector<double> weight(static_cast<size_t>(spans), 0.0), sum(static_cast<size_t>(spans));
    for (int i = 0; i < count; ++i) {
        const double x = uv[2 * i + dir];
        if (!std::isfinite(x) || !std::isfinite(errors[i]) || x < t.front() || x > t.back())
            continue;
        const auto it = std::upper_bound(t.begin(), t.end(), x);
        int s = static_cast<int>(it - t.begin()) - 1;
        // The clamp matters at the domain end: with knots 0, 1, 2, x = 2 gives index 2, which is
        // brought back to the last span, 1.
        s = std::clamp(s, 0, spans - 1);
        const double a = t[static_cast<size_t>(s)], b = t[static_cast<size_t>(s + 1)];
        // Distinct knots keep D above zero. For equal errors at mid-span the weight is sqrt(D)/4
        // times the error, so a span of length 4 counts 0.5 and one of length 1 counts 0.25.
        const double D = b - a;
        // Errors near the middle of a span weigh most: an end already has
        // a knot.
        const double w = errors[i] * (x - a) * (b - x) / (D * std::sqrt(D));
        weight[static_cast<size_t>(s)] += w;
        sum[static_cast<size_t>(s)] += w * x;
    }
    std::vector<int> order(static_cast<size_t>(spans));
    ag_sort_index(weight.data(), order.data(), spans);
    int inserted = 0;
    // Reading the order from its end relies on an ascending sort; the first weight not above the
    // tolerance then ends the search for all lighter spans.
    for (int r = spans - 1; r >= 0 && inserted < budget; --r) {
        const int s = order[static_cast<size_t>(r)];
        const double w = weight[static_cast<size_t>(s)];
        if (!(w > ag_tol_point))
            break;
        const double a = t[static_cast<size_t>(s)], b = t[static_cast<size_t>(s + 1)];
        const double D = b - a;
        // The centroid is kept a fifth of the span away from both ends, so knots do not crowd: in
        // a span 0 to 10, errors centred at 1 put the knot at 2.
        const double at = std::clamp(sum[static_cast<size_t>(s)] / w, a + 0.2 * D, b - 0.2 * D);
        // t was taken before any insertion and stays usable, because a knot inside one span does
        // not move the ends of another. A refused insertion costs no budget, so the next span gets
        // its turn.
        const int k = dir == 0 ? ag_srf_insert_knot_u(at, 1, srf, ag_tol_param)
                               : ag_srf_insert_knot_v(at, 1, srf, ag_tol_param);
        if (k > 0)
            ++inserted;
    }
    return inserted;
}

} // namespace

// Every early return leaves status 1. uv is handed to the search and then read back as the foot's
// parameters, so it may have changed even when the check fails; out is written only on success.
void ag_fit_project_check(double* out, AG_SURFACE* srf, double* uv, const double* P, int* status) {
    ag_fit_status(status, 1);
    if (srf == nullptr || uv == nullptr || P == nullptr || srf->dim != 3)
        return;
    int err = 0;
    if (ag_srf_closest_uv(srf, P, uv, &err) == 0)
        return;
    double lo[2], hi[2];
    if (!srfFitDomain(srf, lo, hi) || uv[0] < lo[0] || uv[0] > hi[0] || uv[1] < lo[1] ||
        uv[1] > hi[1])
        return;
    double S[3], Su[3], Sv[3], N[3];
    if (ag_srf_point_frame(uv[0], uv[1], srf, S, Su, Sv, N) < 0)
        return;
    double D[3], C[3];
    ag_v_sub(P, S, D, 3);
    // With a unit normal, the cross product's length is the distance of P from the normal line: D
    // = (0.3, 0, 2) and N = (0, 0, 1) give 0.3. The squares are compared, which saves a root.
    ag_v_cross(D, N, C);
    // A foot point on the boundary, where P lies off the normal line, is
    // not a genuine projection.
    if (ag_v_dot(C, C, 3) > ag_tol_point2)
        return;
    if (out != nullptr)
        ag_v_copy(S, out, 3);
    ag_fit_status(status, 0);
}

// Read the outputs only when status is 0: dist is already written when the normal on B turns out
// not to exist.
void ag_srf_deviation(AG_SURFACE* A, const double* uv, AG_SURFACE* B, double* dist,
                      double* normalDev, int* status) {
    ag_fit_status(status, 1);
    if (A == nullptr || B == nullptr || uv == nullptr || A->dim != 3)
        return;
    double P[3], NA[3], Su[3], Sv[3];
    if (ag_srf_point_frame(uv[0], uv[1], A, P, Su, Sv, NA) < 0)
        return;
    double Q[3], uvB[2] = {0, 0};
    int st = 1;
    ag_fit_project_check(Q, B, uvB, P, &st);
    if (st != 0)
        return;
    if (dist != nullptr)
        *dist = ag_v_dist(P, Q, 3);
    // The chord between two unit normals is 0 when they agree and 2 when they are opposite, so
    // surfaces that coincide but are oriented in reverse still show a large deviation.
    if (normalDev != nullptr) {
        double NB[3], S[3];
        if (ag_srf_point_frame(uvB[0], uvB[1], B, S, Su, Sv, NB) < 0)
            return;
        *normalDev = ag_v_dist(NA, NB, 3);
    }
    ag_fit_status(status, 0);
}

// A failure at one point sets status 1 but does not stop the loop; the remaining points are still
// measured.
void ag_srf_points_distance(AG_SURFACE* srf, const double* points, const double* uv, int count,
                            int k, double* dists, int* status) {
    ag_fit_status(status, 0);
    if (srf == nullptr || points == nullptr || uv == nullptr || dists == nullptr || count < 0) {
        ag_fit_status(status, 1);
        return;
    }
    const int dim = srf->dim;
    double lo[2], hi[2];
    if (!srfFitDomain(srf, lo, hi)) {
        ag_fit_status(status, 1);
        return;
    }
    std::vector<double> S(static_cast<size_t>(dim)), Su(S), Sv(S), C(S);
    for (int i = 0; i < count; ++i) {
        const double* P = points + static_cast<size_t>(i) * static_cast<size_t>(dim);
        double u = uv[2 * i], v = uv[2 * i + 1];
        // Squared distance. A point for which no evaluation succeeds keeps this start and is
        // reported as 1e5, together with status 1.
        double best = 1e10;
        for (int step = 0; step < k; ++step) {
            if (!srfFitPartials(srf, u, v, S.data(), Su.data(), Sv.data())) {
                ag_fit_status(status, 1);
                break;
            }
            ag_v_sub(S.data(), P, C.data(), dim);
            best = std::min(best, ag_v_dot(C.data(), C.data(), dim));
            // Normal equations of the linear model S + Su du + Sv dv = P. Second derivatives are
            // left out, so each step needs first-order evaluation only.
            const double a = ag_v_dot(Su.data(), Su.data(), dim);
            const double b = ag_v_dot(Su.data(), Sv.data(), dim);
            const double c = ag_v_dot(Sv.data(), Sv.data(), dim);
            double d[2];
            if (ag_solve2x2(d, a, b, -ag_v_dot(C.data(), Su.data(), dim), b, c,
                            -ag_v_dot(C.data(), Sv.data(), dim)) == 0) {
                ag_fit_status(status, 1);
                break;
            }
            u = std::clamp(u + d[0], lo[0], hi[0]);
            v = std::clamp(v + d[1], lo[1], hi[1]);
        }
        // The loop measures before it moves, so the place reached by the last step is measured
        // here. With k = 0 this is the only measurement, at the guess itself.
        double* out[1] = {S.data()};
        if (ag_srf_eval(u, v, srf, 1, 0, out) >= 0) {
            ag_v_sub(S.data(), P, C.data(), dim);
            best = std::min(best, ag_v_dot(C.data(), C.data(), dim));
        } else {
            ag_fit_status(status, 1);
        }
        dists[i] = std::sqrt(best);
    }
}

// Both directions use the same errors, which are not measured again after the u knots go in.
// Unusable input inserts nothing and gives 0.
int ag_srf_refine_by_error(AG_SURFACE* srf, const double* errors, const double* uv, int count,
                           int uBudget, int vBudget, int* total) {
    int n = 0;
    if (srf != nullptr && errors != nullptr && uv != nullptr && count > 0) {
        n += srfFitRefineDir(srf, 0, errors, uv, count, uBudget);
        n += srfFitRefineDir(srf, 1, errors, uv, count, vBudget);
    }
    if (total != nullptr)
        *total = n;
    return n;
}

double** ag_rows_alloc(int rows, int per) {
    return ag_dbl_rows_alloc(rows, per);
}

void ag_rows_free(double*** rows, int count, int per) {
    ag_dbl_rows_free(rows, count, per);
}

int ag_curve_match_params(AG_SPLINE* A, AG_SPLINE* B, int count, double*** rows, int* found) {
    if (found != nullptr)
        *found = 0;
    if (rows != nullptr)
        *rows = nullptr;
    // The limit of 16 on the dimension is the size of the local point buffer P.
    if (A == nullptr || B == nullptr || rows == nullptr || found == nullptr || count < 1 ||
        A->dim != B->dim || A->dim < 1 || A->dim > 16 || A->node0 == nullptr ||
        A->noden == nullptr || A->node0->t == nullptr || A->noden->t == nullptr)
        return 1;
    const double a0 = *A->node0->t, a1 = *A->noden->t;
    const double step = count > 1 ? (a1 - a0) / (count - 1) : 0.0;
    std::vector<double> pairs;
    pairs.reserve(static_cast<size_t>(2 * count));
    double P[16];
    // Each search starts from the previous match, so the pairs follow B
    // along instead of jumping between equally near branches.
    double start = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < count; ++i) {
        // The last sample is the domain end itself, not a sum of steps.
        const double ta = count > 1 && i == count - 1 ? a1 : a0 + i * step;
        double tb = 0;
        if (ag_eval_point(ta, A, P) < 0 ||
            ag_spline_closest_param_filtered(B, P, start, &tb, nullptr) == 0)
            continue;
        pairs.push_back(ta);
        pairs.push_back(tb);
        // Moves on only after a match, so a failed sample leaves the last good parameter as the
        // next start.
        start = tb;
    }
    const int n = static_cast<int>(pairs.size() / 2);
    // Finding no match is not an error: the result is 0 with found at 0 and rows null.
    if (n == 0)
        return 0;
    double** out = ag_rows_alloc(n, 2);
    if (out == nullptr)
        return 1;
    for (int i = 0; i < n; ++i) {
        out[i][0] = pairs[static_cast<size_t>(2 * i)];
        out[i][1] = pairs[static_cast<size_t>(2 * i + 1)];
    }
    *rows = out;
    *found = n;
    return 0;
}

int ag_eval_request(const double* param, void* ob, const int* deriv, double* out) {
    if (param == nullptr || ob == nullptr || deriv == nullptr || out == nullptr)
        return -1;
    // Relies on each object record beginning with its integer id.
    const int id = *static_cast<const int*>(ob);
    if (id == AG_SPLINE_ID || id == AG_CURVE_ID) {
        const int k = std::abs(deriv[0]);
        int dim =
            id == AG_SPLINE_ID ? static_cast<AG_SPLINE*>(ob)->dim : static_cast<AG_CURVE*>(ob)->dim;
        std::vector<double> store(static_cast<size_t>((k + 1) * dim));
        std::vector<double*> rows(static_cast<size_t>(k + 1));
        for (int i = 0; i <= k; ++i)
            rows[static_cast<size_t>(i)] = &store[static_cast<size_t>(i * dim)];
        const int r = ag_eval(param[0], ob, deriv[0] < 0 ? -1 : 1, k, rows.data());
        std::copy(rows[static_cast<size_t>(k)], rows[static_cast<size_t>(k)] + dim, out);
        return r;
    }
    if (id != AG_SURFACE_ID)
        return -1;
    const int du = std::abs(deriv[0]), dv = std::abs(deriv[1]);
    const int K = du + dv;
    // Number of derivatives of total order 0 to K: K = 2 gives 6, and K = 14 gives 120, the
    // largest set accepted below.
    const int slots = (K + 1) * (K + 2) / 2;
    if (slots > 120)
        return -1;
    // Quadrants: 1 both from above, 2 u from below, 3 both from below, 4 v
    // from below.
    const bool uBelow = deriv[0] < 0, vBelow = deriv[1] < 0;
    const int quadrant = uBelow ? (vBelow ? 3 : 2) : (vBelow ? 4 : 1);
    const int dim = static_cast<AG_SURFACE*>(ob)->dim;
    std::vector<double> store(static_cast<size_t>(slots * dim));
    std::vector<double*> rows(static_cast<size_t>(slots));
    for (int i = 0; i < slots; ++i)
        rows[static_cast<size_t>(i)] = &store[static_cast<size_t>(i * dim)];
    const int r = ag_srf_eval(param[0], param[1], ob, quadrant, K, rows.data());
    // Skips all lower orders, then steps by the v order: du = 1, dv = 2 gives K = 3 and slot 6 + 2
    // = 8.
    const int slot = K * (K + 1) / 2 + dv;
    std::copy(rows[static_cast<size_t>(slot)], rows[static_cast<size_t>(slot)] + dim, out);
    return r;
}

// Raises one degree at a time, u before v, and never lowers one. When a step is refused, the steps
// already taken remain in the surface.
int ag_srf_raise_degree(AG_SURFACE* srf, int mu, int mv) {
    if (srf == nullptr)
        return -1;
    while (srf->mu < mu)
        if (ag_srf_bezier_elevate(srf, 0) == 0)
            return -1;
    while (srf->mv < mv)
        if (ag_srf_bezier_elevate(srf, 1) == 0)
            return -1;
    return 0;
}

void ag_set_iso_count(int k) {
    gIsoCount = k < 0 ? 0 : k;
}

int ag_get_iso_count() {
    return gIsoCount;
}

// A curve that fails makes the result -1, but drawing goes on with the others.
int ag_srf_draw_isos(void* ob) {
    if (ob == nullptr)
        return -1;
    AG_SURFACE* srf = nullptr;
    const int id = *static_cast<const int*>(ob);
    if (id == AG_SURFACE_ID)
        srf = static_cast<AG_SURFACE*>(ob);
    else if (id == AG_FACE_ID)
        srf = static_cast<AG_SURFACE*>(static_cast<AG_FACE*>(ob)->srf);
    if (srf == nullptr || srf->id != AG_SURFACE_ID)
        return -1;
    int result = 0;
    const int k = gIsoCount;
    for (int dir = 0; dir < 2; ++dir) {
        const std::vector<double> t = agsrf::distinctKnots(srf, dir);
        if (t.size() < 2)
            return -1;
        for (size_t i = 0; i + 1 < t.size(); ++i)
            for (int j = 0; j <= k; ++j) {
                // The far side needs no such test, since j stops at k and never reaches t[i + 1].
                // Knots 0, 1, 3 with k = 1 draw at 0.5, 1 and 2.
                if (i == 0 && j == 0)
                    continue; // the domain's own side
                const double at = t[i] + j * (t[i + 1] - t[i]) / (k + 1);
                AG_SPLINE* iso =
                    dir == 0 ? ag_srf_iso_u(at, srf, nullptr) : ag_srf_iso_v(at, srf, nullptr);
                if (iso == nullptr || ag_draw(iso) != 0)
                    result = -1;
                if (iso != nullptr)
                    ag_free(&iso);
            }
    }
    return result;
}
