/*
 * Evaluates curves and functions through callbacks at growing sets of points, for shapes whose
 * control data alone do not describe them. ag_sample_range calls ag_sample_range_step with 1, 2,
 * 4, 8 and perhaps 16 intervals, each pass enlarging the same box, and pads the result by how much
 * the late passes still moved it. ag_sampled_roots brackets sign changes on a coarse grid and
 * hands the brackets to ag_root_bracketed. The ag_spline_ entries prefer a hook in the curve's
 * custom-evaluator record and fall back on these engines. The two integrators both refine
 * trapezoid sums by Richardson extrapolation.
 */
#include "Components/Geometry/Kernel/agSample.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <vector>

namespace {

// With no callback, ob is taken to be an AG_SPLINE and its point at t is the value, so dim in the
// sampling calls must then match the spline's dimension.
int valueAt(void* ob, double t, AG_RANGE_FN f, void* data, double* out) {
    if (f != nullptr)
        return f(ob, t, data, out);
    return ag_spline_point_at(t, ob, out) < 0 ? -1 : 0;
}

// A limit counts only where its flag is nonzero and the arrays are present. Comparisons are
// strict, so a box that just touches a limit has not crossed it.
bool crossed(const AG_BOX* box, int dim, const int* lowerFlags, const int* upperFlags,
             const double* lower, const double* upper) {
    for (int i = 0; i < dim; ++i) {
        if (lowerFlags != nullptr && lowerFlags[i] && lower != nullptr && box->min[i] < lower[i])
            return true;
        if (upperFlags != nullptr && upperFlags[i] && upper != nullptr && box->max[i] > upper[i])
            return true;
    }
    return false;
}

} // namespace

// One refinement pass over k equal intervals of [a, b]. Passes must run in the order 1, 2, 4, ...:
// k = 1 starts the box afresh, and later passes add only the points that earlier ones did not
// visit. Returns 1 as soon as an active limit is crossed, leaving the remaining points unevaluated
// and growth at 0.
int ag_sample_range_step(void* ob, double a, double b, int k, int dim, AG_RANGE_FN f, void* data,
                         AG_BOX* box, double* growth, int checkLimits, const int* lowerFlags,
                         const int* upperFlags, const double* lower, const double* upper) {
    if (growth != nullptr)
        *growth = 0.0;
    if (box == nullptr || dim < 1 || k < 1)
        return 0;
    std::vector<double> P(static_cast<size_t>(dim)), oldMin(static_cast<size_t>(dim)),
        oldMax(static_cast<size_t>(dim));
    if (k == 1) {
        valueAt(ob, a, f, data, P.data());
        // The null source box makes this point start a new box, so whatever the caller left in it
        // does not count.
        ag_box_add_point(nullptr, P.data(), box, dim);
        if (checkLimits && crossed(box, dim, lowerFlags, upperFlags, lower, upper))
            return 1;
        valueAt(ob, b, f, data, P.data());
        ag_box_add_point(box, P.data(), box, dim);
        if (checkLimits && crossed(box, dim, lowerFlags, upperFlags, lower, upper))
            return 1;
        return 0;
    }
    ag_v_copy(box->min, oldMin.data(), dim);
    ag_v_copy(box->max, oldMax.data(), dim);
    // Odd j only, since even j were sampled at k / 2. For k = 4 on [0, 1] this visits 0.25 and
    // 0.75, because 0, 0.5 and 1 are already in the box.
    for (int j = 1; j <= k; j += 2) {
        double t = ((k - j) * a + j * b) / k;
        valueAt(ob, t, f, data, P.data());
        ag_box_add_point(box, P.data(), box, dim);
        if (checkLimits && crossed(box, dim, lowerFlags, upperFlags, lower, upper))
            return 1;
    }
    // Growth is the largest distance any side of the box moved in this pass. Zero means that every
    // new point fell inside the old box.
    double g = 0.0;
    for (int i = 0; i < dim; ++i) {
        g = std::fmax(g, std::fabs(box->min[i] - oldMin[static_cast<size_t>(i)]));
        g = std::fmax(g, std::fabs(box->max[i] - oldMax[static_cast<size_t>(i)]));
    }
    if (growth != nullptr)
        *growth = g;
    return 0;
}

// Box of the function's values on [a, b], estimated from 9 or 17 even samples and widened by a
// margin. Returns 1 when a limit was crossed, and the box then holds only the points seen so far,
// without padding; otherwise returns 0.
int ag_sample_range(void* ob, double a, double b, int dim, AG_RANGE_FN f, void* data, double tol,
                    AG_BOX* box, int checkLimits, const int* lowerFlags, const int* upperFlags,
                    const double* lower, const double* upper) {
    double g2 = 0, g4 = 0, g8 = 0, g16 = 0;
    auto step = [&](int k, double* g) {
        return ag_sample_range_step(ob, a, b, k, dim, f, data, box, g, checkLimits, lowerFlags,
                                    upperFlags, lower, upper);
    };
    if (step(1, nullptr) || step(2, &g2) || step(4, &g4) || step(8, &g8))
        return 1;
    auto pad = [&](double p) {
        for (int i = 0; i < dim; ++i) {
            box->min[i] -= p;
            box->max[i] += p;
        }
    };
    // The growth of the 2-interval pass is ignored because it is often large for harmless reasons.
    // For t * t on [-1, 1] the ends give [1, 1] and the middle gives [0, 1], a growth of 1, while
    // the later passes add nothing. Two quiet passes in a row are needed, the second within half
    // the tolerance.
    if (g4 <= tol && g8 <= tol / 2) {
        // The margin is the larger of the last two growths, but at least tol / 10. With tol =
        // 0.001, g4 = 0.0008 and g8 = 0.0002 each side moves out by 0.0008.
        pad(std::fmax(std::fmax(g4, g8), tol / 10));
        return 0;
    }
    if (step(16, &g16))
        return 1;
    if (g8 <= tol && g16 <= tol / 2) {
        pad(std::fmax(std::fmax(g8, g16), tol / 10));
        return 0;
    }
    // The samples have not settled after 17 points, so the margin is ten times the largest recent
    // growth. With g4 = 0.05 as the largest, each side moves out by 0.5. The return is still 0, so
    // callers cannot tell this case from a settled one.
    pad(10 * std::fmax(std::fmax(tol, g4), std::fmax(g8, g16)));
    return 0;
}

// Without a callback the first coordinate of the spline in ob serves as the scalar; a null spline
// or one without coordinates gives 0.
double ag_sample_fn_value(double t, AG_SAMPLE_FN* rec) {
    if (rec->f != nullptr)
        return rec->f(rec->ob, t, rec->data);
    auto* bs = static_cast<AG_SPLINE*>(rec->ob);
    if (bs == nullptr || bs->dim < 1)
        return 0.0;
    std::vector<double> P(static_cast<size_t>(bs->dim));
    ag_spline_point_at(t, bs, P.data());
    return P[0];
}

namespace {

// Adapts the record to the callback shape that ag_root_bracketed expects.
double sampleCb(double t, void* data) {
    return ag_sample_fn_value(t, static_cast<AG_SAMPLE_FN*>(data));
}

} // namespace

// Finds at most one root in each of N equal intervals, walked from a to b, and returns how many it
// wrote to out. Since N is kept within 5 to 10, no more than 10 roots come back even for a larger
// m. Roots that lie closer together than the sampling can separate may be missed.
int ag_sampled_roots(void* ob, AG_SCALAR_FN f, void* data, double a, double b, int m, double* out) {
    if (out == nullptr || m < 1 || !(b > a))
        return 0;
    AG_SAMPLE_FN rec{ob, f, data};
    const int N = m < 5 ? 5 : (m > 10 ? 10 : m);
    double x0 = a, f0 = ag_sample_fn_value(a, &rec);
    int count = 0;
    for (int i = 0; i < N && count < m; ++i) {
        // The last end is set to b itself, so that rounding cannot move it off the range.
        double x1 = i == N - 1 ? b : ((N - 1 - i) * a + (i + 1) * b) / N;
        double f1 = ag_sample_fn_value(x1, &rec);
        double lo = x0, hi = x1, flo = f0, fhi = f1;
        bool ok = true;
        // The first halving also catches a pair of roots between ends of equal sign: values 1, -1,
        // 1 at lo, mid, hi select the left half. It fails when all three values share a sign.
        // After it the bracket has a sign change or a zero at one end, so the second halving just
        // narrows it to a quarter of the interval.
        for (int h = 0; h < 2 && ok; ++h) {
            double mid = (lo + hi) / 2;
            double fm = ag_sample_fn_value(mid, &rec);
            // The left half wins when both halves qualify. A zero at either end is enough to pass,
            // so a root exactly on a sample point qualifies in both intervals that meet there.
            if (fm * flo < 0 || flo == 0 || fm == 0) {
                hi = mid;
                fhi = fm;
            } else if (fm * fhi < 0 || fhi == 0) {
                lo = mid;
                flo = fm;
            } else {
                ok = false;
            }
        }
        if (ok)
            out[count++] = ag_root_bracketed(lo, hi, AG_SQRT_EPS, sampleCb, &rec);
        x0 = x1;
        f0 = f1;
    }
    return count;
}

// Each row i halves the step of the row before, then removes error terms with the factors 4^j. For
// t * t on [0, 1] the first trapezoid is 0.5, the second 0.375, and (4 * 0.375 - 0.5) / 3 gives
// 1/3.
int ag_romberg(double (*f)(double t, void* data), void* data, double a, double b, double tol,
               double* result) {
    // The isnan test is needed because a NaN tolerance fails every comparison and could never be
    // met.
    if (tol < AG_EPS || std::isnan(tol))
        tol = AG_EPS;
    if (result != nullptr)
        *result = 0.0;
    double prev[21], cur[21];
    double h = b - a;
    prev[0] = h * (f(a, data) + f(b, data)) / 2;
    for (int i = 2; i <= 20; ++i) {
        double S = 0.0;
        // Only the midpoints of the previous intervals are new: 1, 2, 4, ... points. The old sum
        // in prev[0] supplies the rest, so f is not called twice at the same point. At the last
        // row this loop makes 2^18 calls.
        const long count = 1L << (i - 2);
        for (long k = 1; k <= count; ++k)
            S += f(a + (k - 0.5) * h, data);
        cur[0] = (prev[0] + h * S) / 2;
        double p4 = 1.0;
        for (int j = 1; j < i; ++j) {
            p4 *= 4.0;
            cur[j] = (p4 * cur[j - 1] - prev[j - 1]) / (p4 - 1);
        }
        // Two extrapolants of one row may agree by chance long before the
        // integral is found: the test is between two successive diagonal
        // estimates, R(i, i) and R(i - 1, i - 1), with the tolerance taken
        // relative to the estimate once that exceeds 1, so that a long
        // span is not held to more digits than a double has.
        if (i >= 3 && std::isfinite(cur[i - 1]) &&
            std::fabs(cur[i - 1] - prev[i - 2]) <= tol * std::fmax(1.0, std::fabs(cur[i - 1]))) {
            if (result != nullptr)
                *result = cur[i - 1];
            return 0;
        }
        for (int j = 0; j < i; ++j)
            prev[j] = cur[j];
        // h must be halved only after the row is done, because the midpoint sum above uses the
        // previous row's interval width.
        h /= 2;
    }
    return 1;
}

// Box of a curve with a custom evaluator, returning 0 on success and 1 on failure. With which
// equal to 1 it covers only the first non-empty span from bs->node, or from node0 when node is
// null; with other values it covers the whole curve.
int ag_spline_sampled_box(AG_SPLINE* bs, int which, AG_BOX* out) {
    AG_CUSTOM_EVAL* rec = ag_spline_custom_eval_record(bs);
    if (rec == nullptr || out == nullptr || bs->node0 == nullptr || bs->noden == nullptr)
        return 1;
    if (rec->ops != nullptr && rec->ops->box != nullptr)
        return rec->ops->box(bs, which, out);
    if (!(ag_knot(bs->noden) > ag_knot(bs->node0)))
        return 1;
    const int dim = bs->dim;
    AG_BOX* piece = ag_box_new(dim);
    if (piece == nullptr)
        return 1;
    bool first = true;
    int result = 0;
    AG_CNODE* nd = which == 1 && bs->node != nullptr ? bs->node : bs->node0;
    for (; nd != nullptr && nd != bs->noden; nd = nd->next) {
        // This compares pointers, not knot values: two nodes that refer to the same knot enclose
        // an empty span, which has nothing to sample.
        if (nd->next == nullptr || nd->t == nd->next->t) {
            if (first && which == 1) {
                result = 1;
                break;
            }
            continue;
        }
        // Sampling span by span gives each one its own 9 or 17 points and its own margin. No
        // limits are passed, so the call runs to the end, and its first pass resets piece for
        // reuse.
        ag_sample_range(bs, *nd->t, *nd->next->t, dim, nullptr, nullptr, AG_TOL_PT, piece, 0,
                        nullptr, nullptr, nullptr, nullptr);
        if (first)
            ag_box_copy(piece, out, dim);
        else
            ag_box_union(out, piece, out, dim);
        first = false;
        if (which == 1)
            break;
    }
    ag_box_free(&piece, dim);
    // If first is still set, no span was sampled and out was not written.
    return first ? 1 : result;
}

namespace {

struct PerpData {
    const double* P;
    int dim;
};

// Evaluates (C(t) - P) . C'(t), which is zero where the line from P meets the curve at a right
// angle.
double perpCb(void* ob, double t, void* data) {
    auto* pd = static_cast<PerpData*>(data);
    std::vector<double> C(static_cast<size_t>(pd->dim)), D(static_cast<size_t>(pd->dim));
    ag_spline_deriv_at(t, ob, C.data(), D.data());
    return ag_v_diff_dot(C.data(), pd->P, D.data(), pd->dim);
}

} // namespace

// Returns the number of parameters written to out, at most m. The sampled fallback needs t0 < t1
// and gives 0 otherwise.
int ag_spline_perp_params(const double* P, AG_SPLINE* bs, double t0, double t1, double* out,
                          int m) {
    if (P == nullptr || bs == nullptr || out == nullptr)
        return 0;
    AG_CUSTOM_EVAL* rec = ag_spline_custom_eval_record(bs);
    if (rec != nullptr && rec->ops != nullptr && rec->ops->perp_params != nullptr)
        return rec->ops->perp_params(P, bs, t0, t1, out, m);
    PerpData pd{P, bs->dim};
    return ag_sampled_roots(bs, perpCb, &pd, t0, t1, m, out);
}

int ag_spline_perp_params_dir(const double* P, const double* D, AG_SPLINE* bs, double* out, int m) {
    AG_CUSTOM_EVAL* rec = ag_spline_custom_eval_record(bs);
    if (rec == nullptr || P == nullptr || out == nullptr)
        return 0;
    if (rec->ops != nullptr && rec->ops->perp_params_dir != nullptr)
        return rec->ops->perp_params_dir(P, D, bs, out, m);
    PerpData pd{P, bs->dim};
    return ag_sampled_roots(bs, perpCb, &pd, ag_knot(bs->node0), ag_knot(bs->noden), m, out);
}

// Returns the sign of (C - P) . D at the middle parameter as 1 or -1, an exact zero giving -1, or
// 0 when the parameters found rule out an answer. A single parameter is accepted only at an end:
// at t0 when side is -1, at t1 when side is 1.
int ag_spline_plane_side(const double* P, const double* D, AG_SPLINE* bs, int side) {
    if (bs == nullptr || P == nullptr || D == nullptr || bs->node0 == nullptr)
        return 0;
    const double t0 = ag_knot(bs->node0), t1 = ag_knot(bs->noden);
    double r[5];
    int n = ag_spline_perp_params_dir(P, D, bs, r, 5);
    if (n > 1)
        return 0;
    if (n == 1) {
        if (std::fabs(r[0] - t0) < AG_TOL_T) {
            if (side != -1)
                return 0;
        } else if (std::fabs(r[0] - t1) < AG_TOL_T) {
            if (side != 1)
                return 0;
        } else {
            return 0;
        }
    }
    std::vector<double> C(static_cast<size_t>(bs->dim));
    ag_spline_point_at((t0 + t1) / 2, bs, C.data());
    return ag_v_diff_dot(C.data(), P, D, bs->dim) > 0 ? 1 : -1;
}

namespace {

// Borrows pointers to arrays local to ag_spline_chord_deviation, so it must not outlive that call.
struct ChordData {
    AG_SPLINE* bs;
    const double* A;
    const double* B;
    const double* u;
    int dim;
};

int sineRange(void* ob, double t, void* data, double* out) {
    auto* cd = static_cast<ChordData*>(data);
    std::vector<double> P(static_cast<size_t>(cd->dim)), T(static_cast<size_t>(cd->dim));
    ag_spline_point_tangent_at(t, ob, P.data(), T.data());
    double c = ag_v_dot(T.data(), cd->u, cd->dim);
    // For unit vectors this is the squared sine of the angle between tangent and chord. Rounding
    // can push c * c slightly above 1, hence the clamp to 0 below.
    double s = 1 - c * c;
    out[0] = s < 0 ? 0 : s;
    return 0;
}

// Squared distance from the curve point to the segment AB, not to the infinite line. p compared
// with 0 and dd tells whether the nearest point is A, B or in between.
int distRange(void* ob, double t, void* data, double* out) {
    auto* cd = static_cast<ChordData*>(data);
    const int dim = cd->dim;
    std::vector<double> C(static_cast<size_t>(dim));
    ag_spline_point_at(t, ob, C.data());
    double dd = ag_v_dist2(cd->A, cd->B, dim);
    double p = 0, vv = 0;
    for (int i = 0; i < dim; ++i) {
        double v = C[static_cast<size_t>(i)] - cd->A[i];
        p += v * (cd->B[i] - cd->A[i]);
        vv += v * v;
    }
    if (p < 0)
        out[0] = ag_v_dist2(C.data(), cd->A, dim);
    else if (p > dd)
        out[0] = ag_v_dist2(C.data(), cd->B, dim);
    else if (dd < AG_TOL_PT2)
        out[0] = ag_v_dist2(C.data(), cd->A, dim);
    else
        out[0] = vv - p * p / dd;
    return 0;
}

} // namespace

// out must hold 9 values: the start point in 0 to 2, the chord direction in 3 to 5, the chord
// length in 6, and the deviation measures in 7 and 8. Returns 1 without a custom evaluator or when
// the box cannot be allocated.
int ag_spline_chord_deviation(AG_SPLINE* bs, double a, double b, double* out) {
    AG_CUSTOM_EVAL* rec = ag_spline_custom_eval_record(bs);
    if (rec == nullptr || out == nullptr)
        return 1;
    if (rec->ops != nullptr && rec->ops->chord_deviation != nullptr)
        return rec->ops->chord_deviation(bs, a, b, out);
    const int dim = bs->dim;
    // The local arrays and the layout of out have room for three coordinates.
    if (dim < 1 || dim > 3)
        return 1;
    const double t0 = ag_knot(bs->node0), t1 = ag_knot(bs->noden);
    a = ag_clamp(a, t0, t1);
    b = ag_clamp(b, t0, t1);
    // The x axis stands in as direction when the chord is shorter than AG_TOL_PT and cannot be
    // normalised.
    double A[3] = {0, 0, 0}, B[3] = {0, 0, 0}, u[3] = {1, 0, 0};
    ag_spline_point_at(a, bs, A);
    ag_spline_point_at(b, bs, B);
    double L = ag_v_dist(A, B, dim);
    for (int i = 0; i < 9; ++i)
        out[i] = 0;
    ag_v_copy(A, out, dim);
    out[6] = L;
    if (L >= AG_TOL_PT)
        for (int i = 0; i < dim; ++i)
            u[i] = (B[i] - A[i]) / L;
    ag_v_copy(u, out + 3, 3);
    ChordData cd{bs, A, B, u, dim};
    AG_BOX* box = ag_box_new(1);
    if (box == nullptr)
        return 1;
    const int lowerFlag[1] = {1};
    const double lowerLimit[1] = {0.75};
    ag_sample_range(bs, a, b, 1, sineRange, &cd, 0.001, box, 1, lowerFlag, nullptr, lowerLimit,
                    nullptr);
    out[8] = box->max[0];
    ag_sample_range(bs, a, b, 1, distRange, &cd, AG_TOL_PT2, box, 0, nullptr, nullptr, nullptr,
                    nullptr);
    // The range was taken over squared distances, so the root turns it into a length. It includes
    // the padding of at least a tenth of AG_TOL_PT2, and fabs keeps rounding below zero from
    // producing a NaN.
    out[7] = std::sqrt(std::fabs(box->max[0]));
    ag_box_free(&box, 1);
    return 0;
}

namespace {

// Sum of f over the tensor grid with `parts` intervals per variable, only
// at points not on the coarser grid of parts / 2 (all points when parts 1).
void gridSum(void (*f)(const double*, void*, double*), void* data, const double* lower,
             const double* upper, int n, int m, long parts, int var, std::vector<double>& x,
             bool anyOdd, double* sum, std::vector<double>& value) {
    if (var == n) {
        // Points with every index even were already summed on the coarser grid.
        if (parts > 1 && !anyOdd)
            return;
        f(x.data(), data, value.data());
        for (int c = 0; c < m; ++c)
            sum[c] += value[static_cast<size_t>(c)];
        return;
    }
    for (long k = 0; k <= parts; ++k) {
        x[static_cast<size_t>(var)] =
            lower[var] + (upper[var] - lower[var]) * static_cast<double>(k) / parts;
        // Trapezoid weights multiply across variables: in two dimensions a corner counts 0.25, an
        // edge point 0.5 and an inner point 1. A point keeps its weight on finer grids, which lets
        // the caller add up the sums of successive levels.
        double w = (k == 0 || k == parts) ? 0.5 : 1.0;
        std::vector<double> sub(static_cast<size_t>(m), 0.0);
        gridSum(f, data, lower, upper, n, m, parts, var + 1, x, anyOdd || (k % 2 == 1), sub.data(),
                value);
        for (int c = 0; c < m; ++c)
            sum[c] += w * sub[static_cast<size_t>(c)];
    }
}

} // namespace

// Integrates m functions at once over a box in n variables. Returns 0 once every component meets
// its absolute or relative tolerance, else 1, with the last estimates and errors left in result
// and error. After level L, f has been called (2^L + 1)^n times, so cost climbs steeply with n and
// maxLevel.
int ag_cubature(void (*f)(const double* x, void* data, double* out), void* data,
                const double* lower, const double* upper, int n, int m, const double* absTol,
                const double* relTol, int maxLevel, double* result, double* error) {
    if (f == nullptr || n < 1 || m < 1 || n > 8)
        return 1;
    // Convergence compares two columns of a row, so at least two levels are needed.
    if (maxLevel < 2)
        maxLevel = 2;
    if (maxLevel > 12)
        maxLevel = 12;
    double volume = 1.0;
    // The volume is signed: swapping the limits of one variable changes the sign of the integral.
    for (int i = 0; i < n; ++i)
        volume *= upper[i] - lower[i];
    std::vector<double> x(static_cast<size_t>(n)), value(static_cast<size_t>(m));
    // Trapezoid sums on grids of 1, 2, 4, ... intervals per variable, then
    // extrapolated by Richardson's factors 4^j.
    std::vector<std::vector<double>> rows;
    std::vector<double> total(static_cast<size_t>(m), 0.0);
    long parts = 1;
    int status = 1;
    for (int level = 0; level < maxLevel; ++level) {
        std::vector<double> sum(static_cast<size_t>(m), 0.0);
        gridSum(f, data, lower, upper, n, m, parts, 0, x, false, sum.data(), value);
        for (int c = 0; c < m; ++c)
            total[static_cast<size_t>(c)] =
                (level == 0 ? 0.0 : total[static_cast<size_t>(c)]) + sum[static_cast<size_t>(c)];
        // The weights of the grid add up to parts^n, so scaling by one cell's volume makes the
        // total a trapezoid estimate.
        double cell = volume / std::pow(static_cast<double>(parts), n);
        // Column j of component c sits at j * m + c, and column 0 is the plain trapezoid value.
        std::vector<double> row(static_cast<size_t>((level + 1) * m));
        for (int c = 0; c < m; ++c)
            row[static_cast<size_t>(c)] = total[static_cast<size_t>(c)] * cell;
        double p4 = 1.0;
        for (int j = 1; j <= level; ++j) {
            p4 *= 4.0;
            for (int c = 0; c < m; ++c)
                row[static_cast<size_t>(j * m + c)] =
                    (p4 * row[static_cast<size_t>((j - 1) * m + c)] -
                     rows.back()[static_cast<size_t>((j - 1) * m + c)]) /
                    (p4 - 1);
        }
        bool all = level >= 1;
        for (int c = 0; c < m && level >= 1; ++c) {
            double est = row[static_cast<size_t>(level * m + c)];
            double err = std::fabs(est - row[static_cast<size_t>((level - 1) * m + c)]);
            // The relative tolerance has a floor of AG_EPS10, while a null absTol leaves only the
            // relative test and an exact match.
            double rt = relTol != nullptr && relTol[c] > AG_EPS10 ? relTol[c] : AG_EPS10;
            if (result != nullptr)
                result[c] = est;
            if (error != nullptr)
                error[c] = err;
            if (!(err <= (absTol != nullptr ? absTol[c] : 0.0) || err <= rt * std::fabs(est)))
                all = false;
        }
        rows.push_back(row);
        if (all) {
            status = 0;
            break;
        }
        parts *= 2;
    }
    return status;
}
