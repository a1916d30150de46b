/*
 * Builds one bicubic test surface in polynomial and rational form, for the library, for SISL and
 * as flat arrays, and evaluates it by a plain tensor-product method and by SISL. The plain path
 * finds the span in u and in v, computes the basis functions and their derivatives there, sums
 * over the 4 x 4 control points concerned and, for rational data, applies the quotient rule. Both
 * surfaces are static and shared by the callers. Parameter pairs come from a generator with a
 * fixed start, so sorted and unsorted runs use the same set.
 */
#include "bench/geometry/BenchSurfaces.h"

#include "Components/Geometry/Surfaces/agSrfBuild.h"

#include <sisl.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace GeometryBench {

namespace {

// The full knot vector has four 0s, then 1 to 7, then four 8s: 15 values, or 11 control points +
// degree 3 + 1.
BenchSurface makeBenchSurface(bool rational) {
    BenchSurface s;
    s.rational = rational;
    for (int i = 0; i <= kSrfDeg; ++i)
        s.knots.push_back(0.0);
    for (int i = 1; i < kSrfPatches; ++i)
        s.knots.push_back(i);
    for (int i = 0; i <= kSrfDeg; ++i)
        s.knots.push_back(kSrfPatches);
    std::vector<double> P, W;
    for (int j = 0; j < kSrfCount; ++j)
        for (int i = 0; i < kSrfCount; ++i) {
            const double x = i + 0.2 * std::sin(j), y = j + 0.2 * std::cos(i);
            const double z = std::sin(0.7 * i) * std::cos(0.5 * j);
            // Rational weights stay between 0.6 and 1.4, so the later division by w never meets
            // zero.
            const double w = rational ? 1.0 + 0.4 * std::sin(1.3 * i + 0.7 * j) : 1.0;
            // P keeps plain coordinates with the weights apart in W for the library, while coef
            // holds the weighted form for SISL and the plain evaluator. The inner loop over i
            // makes u the fastest index in both.
            P.insert(P.end(), {x, y, z});
            W.push_back(w);
            s.coef.insert(s.coef.end(), {w * x, w * y, w * z});
            if (rational)
                s.coef.push_back(w);
        }
    // The library's knot arrays leave out the outer knot at each end.
    const std::vector<double> inner(s.knots.begin() + 1, s.knots.end() - 1);
    const int rat = rational ? 1 : 0;
    s.srf =
        ag_srf_from_full_knots(3, 0, kSrfDeg, kSrfDeg, kSrfPatches, kSrfPatches, rat, rat, P.data(),
                               rational ? W.data() : nullptr, 0, 0, inner.data(), inner.data());
    s.sisl = newSurf(kSrfCount, kSrfCount, kSrfDeg + 1, kSrfDeg + 1, s.knots.data(), s.knots.data(),
                     s.coef.data(), rational ? 2 : 1, 3, 1);
    return s;
}

} // namespace

// Span i must have length, as the spans from benchSpan do here, or the knot differences used as
// divisors could be zero. k must not exceed the degree, and out needs k + 1 rows.
void benchBasis(const std::vector<double>& U, int i, double t, int k, double (*out)[kSrfDeg + 1]) {
    constexpr int p = kSrfDeg;
    double ndu[p + 1][p + 1], left[p + 1], right[p + 1];
    ndu[0][0] = 1;
    for (int j = 1; j <= p; ++j) {
        left[j] = t - U[static_cast<size_t>(i + 1 - j)];
        right[j] = U[static_cast<size_t>(i + j)] - t;
        double saved = 0;
        for (int r = 0; r < j; ++r) {
            // One square table serves two purposes: knot differences go below the diagonal, and
            // basis values of degree j go in column j on and above it. The last column therefore
            // holds the cubic values, for example 1/48, 23/48, 23/48, 1/48 at t = 3.5 on these
            // knots.
            ndu[j][r] = right[r + 1] + left[j - r];
            const double temp = ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    for (int j = 0; j <= p; ++j)
        out[0][j] = ndu[j][p];
    double a[2][p + 1];
    for (int r = 0; r <= p; ++r) {
        // Two rows of a are enough, since order kk needs only the coefficients of order kk - 1; s1
        // names the previous row and s2 the one being written.
        int s1 = 0, s2 = 1;
        a[0][0] = 1;
        for (int kk = 1; kk <= k; ++kk) {
            double d = 0;
            const int rk = r - kk, pk = p - kk;
            if (r >= kk) {
                a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
                d = a[s2][0] * ndu[rk][pk];
            }
            // These bounds and the tests on r keep the indices within the basis functions of
            // degree pk that exist. For r = 0 and kk = 1 the loop is empty and only the last term
            // below contributes.
            const int j1 = rk >= -1 ? 1 : -rk, j2 = r - 1 <= pk ? kk - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][kk] = -a[s1][kk - 1] / ndu[pk + 1][r];
                d += a[s2][kk] * ndu[r][pk];
            }
            out[kk][r] = d;
            std::swap(s1, s2);
        }
    }
    // The derivatives still lack the factor p! / (p - kk)!, which for a cubic is 3, 6 and 6 for
    // orders 1, 2 and 3.
    int f = p;
    for (int kk = 1; kk <= k; ++kk) {
        for (int j = 0; j <= p; ++j)
            out[kk][j] *= f;
        f *= p - kk;
    }
}

int benchSpan(const std::vector<double>& U, int count, double t) {
    int lo = kSrfDeg, hi = count;
    // The end of the domain belongs to the last span: t = 8 gives 10, the span from 7 to 8. Inside
    // the domain, t = 2.5 narrows 3..11 to 3..7, 5..7 and 5..6, and gives 5.
    if (t >= U[static_cast<size_t>(hi)])
        return hi - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (t < U[static_cast<size_t>(mid)])
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

// The first call builds both surfaces, whichever is asked for.
const BenchSurface& benchSurface(bool rational) {
    static const BenchSurface poly = makeBenchSurface(false);
    static const BenchSurface rat = makeBenchSurface(true);
    return rational ? rat : poly;
}

void benchParams(bool sorted, std::vector<double>& us, std::vector<double>& vs) {
    unsigned long long state = 99;
    auto next = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Dropping 11 of the 64 bits leaves 53, which a double holds exactly, and dividing by 2^53
        // gives a value in [0, 1). The parameters therefore stay below 8.
        return static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0);
    };
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < 4096; ++i)
        p.emplace_back(kSrfPatches * next(), kSrfPatches * next());
    if (sorted)
        std::sort(p.begin(), p.end());
    us.clear();
    vs.clear();
    for (auto [u, v] : p) {
        us.push_back(u);
        vs.push_back(v);
    }
}

void plainTensorEval(const std::vector<double>& U, int count, const double* coef, bool rational,
                     double u, double v, int k, double* out) {
    const int iu = benchSpan(U, count, u), iv = benchSpan(U, count, v);
    double Nu[kSrfDeg + 1][kSrfDeg + 1], Nv[kSrfDeg + 1][kSrfDeg + 1];
    benchBasis(U, iu, u, k, Nu);
    benchBasis(U, iv, v, k, Nv);
    const int G = rational ? 4 : 3;
    // Homogeneous partials A[a][b] (a + b <= k <= 2).
    double A[3][3][4] = {};
    for (int a = 0; a <= k; ++a)
        for (int b = 0; a + b <= k; ++b)
            for (int q = 0; q <= kSrfDeg; ++q) {
                double row[4] = {0, 0, 0, 0};
                for (int r = 0; r <= kSrfDeg; ++r) {
                    // Span indices name the last of four control points, hence the - kSrfDeg. With
                    // iu = 5, iv = 4, q = 1, r = 2 and count = 11 this is row 2, column 4: point
                    // 26, at offset 104 when G is 4.
                    const double* P = &coef[static_cast<size_t>(
                        ((iv - kSrfDeg + q) * count + iu - kSrfDeg + r) * G)];
                    for (int c = 0; c < G; ++c)
                        row[c] += Nu[a][r] * P[c];
                }
                for (int c = 0; c < G; ++c)
                    A[a][b][c] += Nv[b][q] * row[c];
            }
    if (rational) {
        // Quotient rule, entries by increasing order.
        const double w = A[0][0][3];
        double S[3][3][3];
        // Orders must rise, because each S entry subtracts products of weight derivatives with
        // lower S entries. For Su this is (A[1][0] - w_u S) / w; the i + j > 0 test leaves out the
        // unknown itself.
        for (int tot = 0; tot <= k; ++tot)
            for (int b = 0; b <= tot; ++b) {
                const int a = tot - b;
                for (int c = 0; c < 3; ++c) {
                    double x = A[a][b][c];
                    for (int i = 0; i <= a; ++i)
                        for (int j = 0; j <= b; ++j)
                            if (i + j > 0)
                                x -= ag_binomial(a, i) * ag_binomial(b, j) * A[i][j][3] *
                                     S[a - i][b - j][c];
                    S[a][b][c] = x / w;
                }
            }
        int e = 0;
        for (int tot = 0; tot <= k; ++tot)
            for (int b = 0; b <= tot; ++b, ++e)
                for (int c = 0; c < 3; ++c)
                    out[e * 3 + c] = S[tot - b][b][c];
        return;
    }
    int e = 0;
    // Within one total order b counts the v derivatives, which gives Suu, Suv, Svv at entries 3, 4
    // and 5. For k = 2 out needs 18 doubles.
    for (int tot = 0; tot <= k; ++tot)
        for (int b = 0; b <= tot; ++b, ++e)
            for (int c = 0; c < 3; ++c)
                out[e * 3 + c] = A[tot - b][b][c];
}

void plainSrfEval(const BenchSurface& s, double u, double v, int k, double* out) {
    plainTensorEval(s.knots, kSrfCount, s.coef.data(), s.rational, u, v, k, out);
}

// h1 and h2 are SISL's span hints in u and v; the caller keeps them between calls so that nearby
// parameters are found quickly.
void sislSrfEval(const BenchSurface& s, double u, double v, int k, double* out, double* normal,
                 int& h1, int& h2) {
    double par[2] = {u, v};
    int status = 0;
    s1421(s.sisl, k, par, &h1, &h2, out, normal, &status);
}

} // namespace GeometryBench
