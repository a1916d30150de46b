/*
 * Builds the benchmark curves in three matching forms and evaluates them through the kernel, a
 * hand-written de Boor and SISL, so that the kernel's speed can be set against two references.
 * Each curve is a function-local static, made on first use and kept for the rest of the run.
 * Callers pass these objects on by reference, and the parameter cache tells them apart by address,
 * so a copy would not be recognised. The agreement check compares values from the three
 * evaluators, while the report times only the two references and takes the kernel's time from its
 * caller. Fixed stack arrays limit the derivative order to 2.
 */
#include "bench/geometry/BenchCurves.h"

#include <sisl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace GeometryBench {

namespace {

// Expects the knots without the outermost one at each end, and points as plain coordinates, each
// followed by its weight when rational.
Curve build(int degree, int dim, bool rational, const std::vector<double>& inner,
            const std::vector<double>& points) {
    ag_library_init();
    Curve c;
    c.degree = degree;
    c.dim = dim;
    c.rational = rational;
    // In this shortened form a curve of n spans has n + 2 * degree - 1 knots, so the size gives n
    // back: cubic3d passes 69 values, and 69 - 6 + 1 = 64. Zero-length spans count as well, so the
    // circle's 10 values give 7 although it has four arcs.
    const int n = static_cast<int>(inner.size()) - 2 * degree + 1;
    int status = 0;
    c.bs = ag_spline_from_data(degree, n, inner.data(), 0, points.data(), dim, rational ? 1 : 0,
                               &status);
    if (c.bs == nullptr) {
        std::fprintf(stderr, "benchmark curve not built (%d)\n", status);
        std::abort();
    }
    // Repeating the end values restores the outer knots of the full vector. For cubic3d 69 values
    // become 71, which is 67 control points + degree 3 + 1.
    c.knots.push_back(inner.front());
    c.knots.insert(c.knots.end(), inner.begin(), inner.end());
    c.knots.push_back(inner.back());
    const int width = dim + (rational ? 1 : 0);
    for (size_t i = 0; i < points.size(); i += static_cast<size_t>(width)) {
        // The kernel was given undivided coordinates, but the flat array and SISL's rational kind
        // need them multiplied by the weight: the circle's corner (1, 1) of weight 0.7071 is
        // stored as (0.7071, 0.7071, 0.7071).
        double w = rational ? points[i + static_cast<size_t>(dim)] : 1.0;
        for (int k = 0; k < dim; ++k)
            c.coef.push_back(points[i + static_cast<size_t>(k)] * w);
        if (rational)
            c.coef.push_back(w);
    }
    const int vertices = n + degree;
    // SISL takes the order, degree + 1, rather than the degree. The final 1 makes it copy both
    // arrays, so its curve does not depend on the vectors in c.
    c.sisl =
        newCurve(vertices, degree + 1, c.knots.data(), c.coef.data(), rational ? 2 : 1, dim, 1);
    // The domain starts at index degree - 1 of the shortened knots and ends n spans later:
    // inner[2] = 0 and inner[66] = 64 for cubic3d.
    c.t0 = inner[static_cast<size_t>(degree - 1)];
    c.t1 = inner[static_cast<size_t>(n + degree - 1)];
    return c;
}

} // namespace

const Curve& cubic3d() {
    static const Curve c = [] {
        std::vector<double> inner = {0, 0};
        for (int i = 0; i <= 64; ++i)
            inner.push_back(i);
        inner.push_back(64);
        inner.push_back(64);
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> u(-10, 10);
        std::vector<double> pts;
        // The number of points must equal the n + degree vertices that build derives from the
        // knots, here 64 + 3 = 67.
        for (int i = 0; i < 64 + 3; ++i)
            for (int k = 0; k < 3; ++k)
                pts.push_back(u(rng));
        return build(3, 3, false, inner, pts);
    }();
    return c;
}

const Curve& rationalQuadratic2d() {
    // A full circle from four quarter arcs: weights 1, sqrt(2)/2, 1 each.
    static const Curve c = [] {
        const double h = std::sqrt(2.0) / 2;
        // Doubled interior knots make the quadratic pass through the control points at 1, 2 and 3,
        // where the quarter arcs meet.
        std::vector<double> inner = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
        std::vector<double> pts = {1, 0,  1,  1, 1, h,  0, 1, 1,  -1, 1, h, -1, 0,
                                   1, -1, -1, h, 0, -1, 1, 1, -1, h,  1, 0, 1};
        return build(2, 2, true, inner, pts);
    }();
    return c;
}

const Curve& cubic100() {
    static const Curve c = [] {
        const int spans = 97;
        std::vector<double> inner = {0, 0};
        for (int i = 0; i <= spans; ++i)
            inner.push_back(i);
        inner.push_back(spans);
        inner.push_back(spans);
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> u(-10, 10);
        std::vector<double> pts;
        for (int i = 0; i < spans + 3; ++i)
            for (int k = 0; k < 3; ++k)
                pts.push_back(u(rng));
        return build(3, 3, false, inner, pts);
    }();
    return c;
}

const std::vector<double>& parameters(const Curve& c, bool sorted) {
    static std::vector<double> cache[3][2];
    // Any curve other than the first two falls into slot 2, so a further curve needs a slot of its
    // own or it would receive cubic100's parameters.
    const int which = &c == &cubic3d() ? 0 : &c == &rationalQuadratic2d() ? 1 : 2;
    std::vector<double>& v = cache[which][sorted ? 0 : 1];
    if (v.empty()) {
        const int count = 4096;
        // Midpoints of 4096 equal steps stay strictly inside the domain: on cubic3d the first is
        // 64 * 0.5 / 4096 = 0.0078125, and the last lies as far below 64.
        for (int i = 0; i < count; ++i)
            v.push_back(c.t0 + (c.t1 - c.t0) * (i + 0.5) / count);
        if (!sorted) {
            std::mt19937 rng(11);
            std::shuffle(v.begin(), v.end(), rng);
        }
    }
    return v;
}

// Needs nd no greater than 2 or the degree, a degree of at most 7 and at most 4 stored values per
// point, to fit the local arrays. A hint of 0 is a valid start: it is below p, or fails the
// interval test, and leads to the search.
void plainDeBoor(const Curve& c, double t, int nd, double* out, int& hint) {
    const int p = c.degree;
    const int width = c.dim + (c.rational ? 1 : 0);
    const double* U = c.knots.data();
    const int last = static_cast<int>(c.knots.size()) - p - 2; // last span index
    int k = hint;
    // The span is half-open, so t equal to the end of the domain always goes to the bisection.
    // That never tests U[last + 1] and so settles on the last span, which evaluates the end point
    // correctly.
    if (k < p || k > last || !(U[k] <= t && t < U[k + 1])) {
        int lo = p, hi = last + 1;
        while (hi - lo > 1) {
            int mid = (lo + hi) / 2;
            if (t < U[mid])
                hi = mid;
            else
                lo = mid;
        }
        k = lo;
        hint = k;
    }
    // Triangle on the p + 1 control points of span k, then differences.
    double Q[8][4];
    for (int j = 0; j <= p; ++j)
        for (int i = 0; i < width; ++i)
            Q[j][i] = c.coef[static_cast<size_t>((k - p + j) * width + i)];
    double D[3][8][4];
    // Each order is differenced from the one before, so the orders must rise. The divisor runs
    // from a knot at or before U[k] to one at or after U[k + 1], hence it is positive whenever
    // span k has length. For a cubic with k = 10, d = 1 and j = 0 it is U[11] - U[8].
    for (int d = 0; d <= nd; ++d) {
        // The d-th derivative's control points over p - d + 1 points.
        for (int j = 0; j <= p - d; ++j)
            for (int i = 0; i < width; ++i)
                D[d][j][i] = d == 0 ? Q[j][i]
                                    : (p - d + 1) * (D[d - 1][j + 1][i] - D[d - 1][j][i]) /
                                          (U[k - p + j + p + 1] - U[k - p + j + d]);
    }
    double H[3][4];
    for (int d = 0; d <= nd; ++d) {
        const int q = p - d;
        double T[8][4];
        for (int j = 0; j <= q; ++j)
            for (int i = 0; i < width; ++i)
                T[j][i] = D[d][j][i];
        for (int r = 1; r <= q; ++r)
            for (int j = q; j >= r; --j) {
                const double a = U[k - q + j];
                const double b = U[k + 1 + j - r];
                const double w = (t - a) / (b - a);
                for (int i = 0; i < width; ++i)
                    T[j][i] = (1 - w) * T[j - 1][i] + w * T[j][i];
            }
        for (int i = 0; i < width; ++i)
            H[d][i] = T[q][i];
    }
    if (!c.rational) {
        for (int d = 0; d <= nd; ++d)
            for (int i = 0; i < c.dim; ++i)
                out[d * c.dim + i] = H[d][i];
        return;
    }
    // For rational curves H holds derivatives of (w x, w), and the quotient rule recovers those of
    // x from lower orders already in C. The second derivative is (H2 - 2 w' C1 - w'' C0) / w,
    // which is where the factor 2.0 comes from.
    const int dim = c.dim;
    const double w = H[0][dim];
    double C[3][4];
    for (int d = 0; d <= nd; ++d)
        for (int i = 0; i < dim; ++i) {
            double v = H[d][i];
            for (int j = 1; j <= d; ++j)
                v -= (d == 2 && j == 1 ? 2.0 : 1.0) * H[j][dim] * C[d - j][i];
            C[d][i] = v / w;
            out[d * dim + i] = C[d][i];
        }
}

void sislEval(const Curve& c, double t, int nd, double* out, int& hint) {
    int status = 0;
    s1221(c.sisl, nd, t, &hint, out, &status);
}

void checkAgreement(const Curve& c, const std::vector<double>& ts, int nd) {
    double ours[3][3], plain[9], sisl[9];
    double* outs[3] = {ours[0], ours[1], ours[2]};
    // Each reference keeps its own hint, since both write to theirs.
    int h1 = 0, h2 = 0;
    for (double t : ts) {
        ag_eval(t, c.bs, 1, nd, outs);
        plainDeBoor(c, t, nd, plain, h1);
        sislEval(c, t, nd, sisl, h2);
        for (int d = 0; d <= nd; ++d)
            for (int i = 0; i < c.dim; ++i) {
                double v = ours[d][i];
                // The tolerance is absolute near zero and relative for large values: 1e-9 at v = 0
                // and 1e-8 at v = 9.
                double tol = 1e-9 * (1 + std::fabs(v));
                if (std::fabs(v - plain[d * c.dim + i]) > tol ||
                    std::fabs(v - sisl[d * c.dim + i]) > tol) {
                    std::fprintf(stderr,
                                 "benchmark references disagree at t %g, order %d: %.17g %.17g "
                                 "%.17g\n",
                                 t, d, v, plain[d * c.dim + i], sisl[d * c.dim + i]);
                    std::abort();
                }
            }
    }
}

// kernelSeconds must cover the same n passes over ts, because the rates and ratios divide by it
// directly. With plainSec = 2 and kernelSeconds = 0.5 the ratio is 4.
void reportBesideReferences(benchmark::State& state, const Curve& c, const std::vector<double>& ts,
                            int nd, double kernelSeconds) {
    const int64_t n = state.iterations();
    double buf[9];
    const double plainSec = secondsFor(n, [&] {
        // The hint restarts with each pass, so every pass does the same searching.
        int hint = 0;
        for (double t : ts) {
            plainDeBoor(c, t, nd, buf, hint);
            benchmark::DoNotOptimize(buf);
        }
    });
    const double sislSec = secondsFor(n, [&] {
        int hint = 0;
        for (double t : ts) {
            sislEval(c, t, nd, buf, hint);
            benchmark::DoNotOptimize(buf);
        }
    });
    const double evals = double(n) * double(ts.size());
    state.SetItemsProcessed(static_cast<int64_t>(evals));
    state.counters["kernel_evals_s"] = evals / kernelSeconds;
    state.counters["deboor_evals_s"] = evals / plainSec;
    state.counters["ratio_vs_deboor"] = plainSec / kernelSeconds;
    state.counters["sisl_evals_s"] = evals / sislSec;
    state.counters["ratio_vs_sisl"] = sislSec / kernelSeconds;
}

SislCubicInterpolant::SislCubicInterpolant(const double* points, int count, int dim, int ends) {
    // Every point ordinary; kept between calls so that SISL's side is timed
    // without making it.
    static std::vector<int> types;
    if (static_cast<int>(types.size()) < count)
        types.assign(static_cast<size_t>(count), 1);
    int stat = 0;
    // The arguments 1, 4 and 0.0 ask for an open curve of order 4, a cubic, with parameters
    // starting at 0. SISL allocates the curve and the parameter array, which this object then
    // owns.
    s1356(const_cast<double*>(points), count, dim, types.data(), ends, ends, 1, 4, 0.0, &endPar,
          &curve, &par, &npar, &stat);
    // Only a negative status is an error; a positive one is a SISL warning and is accepted if a
    // curve came back.
    if (stat < 0 || curve == nullptr) {
        std::fprintf(stderr, "s1356 failed: %d\n", stat);
        std::abort();
    }
}

SislCubicInterpolant::~SislCubicInterpolant() {
    // The curve has SISL's own release function, while the parameter array is a plain C allocation
    // and goes to free.
    freeCurve(curve);
    std::free(par);
}

} // namespace GeometryBench
