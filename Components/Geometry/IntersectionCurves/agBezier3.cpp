/*
 * Evaluates a cubic Bezier segment, builds its inner control points from end tangents, and finds
 * the parameter nearest to a point. The fit chains these: handles from the tangents, the nearest
 * parameter to the middle point, then one scale factor for both handles. The nearest-point search
 * takes Newton-like steps and hands over to the bracketing search once it holds a point nearer
 * than both bracket ends. Both searches read the curve through one probe that returns squared
 * distance and slope, using scratch that lives for a single call.
 */
#include "Components/Geometry/IntersectionCurves/agBezier3.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"

#include <algorithm>
#include <cmath>

namespace {

// Scratch vectors: `count` vectors of n doubles, on the stack up to 16
// dimensions, else from the allocation hook (freed with the same size).
class B3Work {
public:
    // The choice looks at n alone, so on the stack path count must stay within kMaxCount; the
    // callers here ask for 1 or 2. With n = 20 and count = 2 the hook is asked for 40 doubles.
    B3Work(int n, int count) : n_(n), count_(count) {
        if (n <= kLocalDim) {
            data_ = local_;
        } else {
            heap_ = ag_dbl_alloc(static_cast<size_t>(n) * static_cast<size_t>(count));
            data_ = heap_;
        }
    }
    ~B3Work() {
        if (heap_ != nullptr)
            ag_dbl_free(&heap_, static_cast<size_t>(n_) * static_cast<size_t>(count_));
    }
    // A copy would point into the other object's local array, or free the same heap block twice.
    B3Work(const B3Work&) = delete;
    B3Work& operator=(const B3Work&) = delete;
    // False only when the hook returned null; test it before taking any vector.
    bool ok() const { return data_ != nullptr; }
    double* operator[](int i) { return data_ + static_cast<size_t>(i) * static_cast<size_t>(n_); }

private:
    static constexpr int kLocalDim = 16;
    static constexpr int kMaxCount = 8;
    int n_;
    int count_;
    double local_[kLocalDim * kMaxCount] = {};
    double* heap_ = nullptr;
    double* data_ = nullptr;
};

double b3Dot(const double* a, const double* b, int n) {
    double s = 0;
    for (int i = 0; i < n; ++i)
        s += a[i] * b[i];
    return s;
}

// Squared distance to Q at s and the slope g = (B(s) - Q) . B'(s) of half
// of it; X and D are scratch.
struct B3Probe {
    int n;
    const double *P0, *B1, *B2, *P1, *Q;
    double* X;
    double* D;
    // X and D keep the last evaluated point and derivative. The search reads D after calling this,
    // so no other probe may come in between.
    double at(double s, double* g) const {
        ag_bez3_eval(n, P0, B1, B2, P1, s, X, D);
        double f = 0, slope = 0;
        for (int i = 0; i < n; ++i) {
            const double e = X[i] - Q[i];
            f += e * e;
            slope += e * D[i];
        }
        if (g != nullptr)
            *g = slope;
        return f;
    }
};

// f is a squared distance. A tol2 of -1 switches the test off, while 0 still accepts an exact hit.
bool b3Within(double f, double tol2) {
    return tol2 >= 0 && f <= tol2;
}

// Magnitude of a with the sign of b; a zero b counts as positive, so a minimum step keeps its full
// length.
double b3Sign(double a, double b) {
    return b >= 0 ? std::fabs(a) : -std::fabs(a);
}

} // namespace

int ag_bez3_eval(int n, const double* P0, const double* B1, const double* B2, const double* P1,
                 double s, double* point, double* deriv) {
    if (n < 1)
        return -1;
    // The ends return P0 and P1 untouched by rounding, so neighbouring segments that share an end
    // point agree exactly.
    if (s == 0.0) {
        for (int i = 0; i < n; ++i) {
            if (point != nullptr)
                point[i] = P0[i];
            if (deriv != nullptr)
                deriv[i] = 3 * (B1[i] - P0[i]);
        }
        return 0;
    }
    if (s == 1.0) {
        for (int i = 0; i < n; ++i) {
            if (point != nullptr)
                point[i] = P1[i];
            if (deriv != nullptr)
                deriv[i] = 3 * (P1[i] - B2[i]);
        }
        return 0;
    }
    // With r = s = 1/2 the general form reduces to weights 1, 3, 3, 1 over 8, and the tangent
    // factor 3 becomes 3/4.
    if (s == 0.5) {
        for (int i = 0; i < n; ++i) {
            if (point != nullptr)
                point[i] = (P0[i] + 3 * B1[i] + 3 * B2[i] + P1[i]) / 8;
            if (deriv != nullptr)
                deriv[i] = 0.75 * (P1[i] + B2[i] - B1[i] - P0[i]);
        }
        return 0;
    }
    const double r = 1 - s;
    for (int i = 0; i < n; ++i) {
        // de Casteljau: three levels, the last two points give the tangent.
        const double a = r * P0[i] + s * B1[i];
        const double b = r * B1[i] + s * B2[i];
        const double c = r * B2[i] + s * P1[i];
        const double q0 = r * a + s * b;
        const double q1 = r * b + s * c;
        if (point != nullptr)
            point[i] = r * q0 + s * q1;
        if (deriv != nullptr)
            deriv[i] = 3 * (q1 - q0);
    }
    return 0;
}

// For L = 6 a tangent along the chord gives (2 - 1) * 6 / 3 = 2, a perpendicular one gives 4, and
// one at 45 degrees gives 3. The two branches meet at 4 where T.c = 0, so the length does not jump
// as the tangent turns past the perpendicular.
double ag_bez3_handle_len(int n, const double* T, const double* c, double L) {
    const double k = b3Dot(T, c, n);
    if (k < 0)
        return 2 * L / 3;
    const double q = L > 0 ? k / L : 0;
    return (2 - q * q) * L / 3;
}

int ag_bez3_handles(int n, const double* P0, const double* T0, const double* P1, const double* T1,
                    double* B1, double* B2) {
    if (n <= 0)
        return -1;
    B3Work w(n, 1);
    if (!w.ok())
        return -1;
    double* c = w[0];
    for (int i = 0; i < n; ++i)
        c[i] = P1[i] - P0[i];
    const double L = std::sqrt(b3Dot(c, c, n));
    if (L == 0) {
        for (int i = 0; i < n; ++i) {
            B1[i] = P0[i];
            B2[i] = P1[i];
        }
        return 1;
    }
    const double l0 = ag_bez3_handle_len(n, T0, c, L);
    const double l1 = ag_bez3_handle_len(n, T1, c, L);
    for (int i = 0; i < n; ++i) {
        B1[i] = P0[i] + l0 * T0[i];
        // T1 points in the direction of travel, so the handle at P1 is laid off backwards.
        B2[i] = P1[i] - l1 * T1[i];
    }
    return 0;
}

int ag_bez3_handle_scale(const double* P0, int n, const double* P1, const double* B1,
                         const double* B2, double s, const double* M, double* factor) {
    *factor = 1;
    if (n < 1)
        return -1;
    // The point at s is base + e * f, where base is the curve with both handles shrunk onto the
    // ends and f is what the handles add. Least squares gives e = f.(M - base) / f.f. Example at s
    // = 0.5: ends (0,0) and (4,0), handles (0,2) and (4,2), M = (2,3) give base (2,0), f (0,1.5)
    // and e = 4.5 / 2.25 = 2.
    const double r = 1 - s;
    const double a0 = r * r * (1 + 2 * s), a1 = s * s * (3 - 2 * s), h = 3 * s * r;
    double ff = 0, fm = 0;
    for (int i = 0; i < n; ++i) {
        const double base = a0 * P0[i] + a1 * P1[i];
        const double f = h * (r * (B1[i] - P0[i]) + s * (B2[i] - P1[i]));
        ff += f * f;
        fm += f * (M[i] - base);
    }
    // ff is 0 at s = 0 or 1, where the handles have no weight, and when their contributions vanish
    // or cancel.
    if (ff == 0 || !std::isfinite(ff) || !std::isfinite(fm))
        return -1;
    *factor = fm / ff;
    return 0;
}

int ag_bez3_handles_fit(int n, const double* P0, const double* T0, const double* P1,
                        const double* T1, const double* M, double* B1, double* B2) {
    if (n <= 0)
        return -2;
    // B1 and B2 are written even when a degenerate chord ends the fit here.
    if (ag_bez3_handles(n, P0, T0, P1, T1, B1, B2) != 0)
        return -1;
    double s = 0.5;
    // No distance tolerance is given, so the search goes for the minimum itself. Only -2 stops the
    // fit; after -1 the start value 0.5 is still in s and is used.
    if (ag_bez3_closest_param(n, P0, B1, B2, P1, 0, 1, M, -1, std::sqrt(ag_eps), 8, &s) == -2)
        return -1;
    // Near an end the handle weight 3s(1 - s) fades to nothing and M would produce wild factors;
    // at 0.1 it is still 0.27 against 0.75 in the middle.
    s = std::clamp(s, 0.1, 0.9);
    double e = 1;
    // A factor out of range, or too close to 1 to matter, keeps the tangent-based handles and
    // still counts as success.
    if (ag_bez3_handle_scale(P0, n, P1, B1, B2, s, M, &e) != 0 || e < 0.25 || e > 1.5 ||
        std::fabs(1 - e) <= std::sqrt(ag_eps))
        return 0;
    for (int i = 0; i < n; ++i) {
        // This is P0 + e * (B1 - P0); since e is positive here, the end tangent directions
        // survive.
        B1[i] = (1 - e) * P0[i] + e * B1[i];
        B2[i] = (1 - e) * P1[i] + e * B2[i];
    }
    return 0;
}

int ag_bez3_closest_param(int n, const double* P0, const double* B1, const double* B2,
                          const double* P1, double lo, double hi, const double* Q, double distTol,
                          double paramTol, int iterLimit, double* s) {
    // The negated comparisons also turn away NaN in lo, hi or the start.
    if (s == nullptr || n < 1 || !(lo >= 0) || !(hi <= 1) || hi < lo || !(*s >= lo) || !(*s <= hi))
        return -1;
    const double tol2 = distTol < 0 ? -1 : distTol * distTol;
    const int limit = std::max(iterLimit, 5);
    B3Work w(n, 2);
    if (!w.ok())
        return -1;
    const B3Probe probe{n, P0, B1, B2, P1, Q, w[0], w[1]};

    // The ends first: a hit, or a start at an end that the segment leaves.
    double gLo = 0, gHi = 0;
    double fa = probe.at(lo, &gLo);
    if (b3Within(fa, tol2)) {
        *s = lo;
        return 1;
    }
    // A positive slope at lo means the distance grows on entering the segment, so lo is a local
    // minimum and *s already holds it. The test at hi mirrors this.
    if (*s == lo && -gLo < 0)
        return 0;
    double fb = probe.at(hi, &gHi);
    if (b3Within(fb, tol2)) {
        *s = hi;
        return 1;
    }
    if (*s == hi && -gHi > 0)
        return 0;

    // From here a <= x <= b, and fa and fb are the squared distances at a and b; whoever moves an
    // end must move its value too.
    double a = lo, b = hi, x = *s;
    for (int count = 0;;) {
        if (count >= limit) {
            *s = x;
            return 1;
        }
        if (b - a < paramTol) {
            *s = x;
            return 0;
        }
        double g = 0;
        const double f = probe.at(x, &g);
        if (b3Within(f, tol2)) {
            *s = x;
            return 1;
        }
        // A point strictly nearer than both ends guarantees a minimum inside, which the bracketing
        // search needs. Its result code, 2 included, is passed straight on.
        if (f < fa && f < fb)
            return ag_bez3_closest_param_bracket(P0, B1, B2, P1, a, x, b, s, distTol, paramTol, n,
                                                 limit, Q);
        const double dd = b3Dot(probe.D, probe.D, n);
        // With no derivative there is no Newton step, so the middle of the bracket gets one
        // chance.
        if (dd == 0) {
            const double m = 0.5 * (a + b);
            const double fm = probe.at(m, nullptr);
            if (b3Within(fm, tol2)) {
                *s = m;
                return 1;
            }
            if (fm < fa && fm < fb)
                return ag_bez3_closest_param_bracket(P0, B1, B2, P1, a, m, b, s, distTol, paramTol,
                                                     n, limit, Q);
            return -2;
        }
        // The curvature term is left out, so the step is exact on an evenly parametrised line.
        // From 0 to 4 with Q = 3 and x = 0.25: g = (1 - 3) * 4 = -8, dd = 16, step 0.5, and x
        // lands on 0.75.
        const double step = -g / dd; // ((Q - B) . B') / |B'|^2
        if (std::fabs(step) > paramTol) {
            // The side the slope points away from cannot hold the minimum:
            // s becomes that end of the bracket.
            if (step > 0) {
                a = x;
                fa = f;
            } else {
                b = x;
                fb = f;
            }
            x = std::clamp(x + step, a, b);
        } else if (step >= 0) {
            // A tiny step means an almost flat slope, yet x is not nearer than both ends, so it
            // cannot simply be accepted. Unless the step reaches the end, the next trial is
            // halfway towards it, which keeps the bracket shrinking.
            if (x + step >= b) {
                *s = b;
                return 0;
            }
            a = x;
            fa = f;
            x = 0.5 * (x + b);
        } else {
            if (x + step <= a) {
                *s = a;
                return 0;
            }
            b = x;
            fb = f;
            x = 0.5 * (x + a);
        }
        ++count;
    }
}

// x is the best point so far, wv and v are earlier ones that supply slopes for the secant steps,
// and [a, b] encloses x throughout.
int ag_bez3_closest_param_bracket(const double* P0, const double* B1, const double* B2,
                                  const double* P1, double a0, double s0, double c0, double* s,
                                  double distTol, double paramTol, int n, int iterLimit,
                                  const double* Q) {
    const double tol2 = distTol < 0 ? -1 : distTol * distTol;
    const int limit = std::max(iterLimit, 5);
    const double rel = paramTol < 0 ? 0 : paramTol;
    B3Work w(n, 2);
    if (!w.ok() || n < 1) {
        *s = s0;
        return 2;
    }
    const B3Probe probe{n, P0, B1, B2, P1, Q, w[0], w[1]};
    double a = std::min(a0, c0), b = std::max(a0, c0);
    double x = s0, wv = s0, v = s0;
    double dx = 0;
    double fx = probe.at(x, &dx);
    double fw = fx, fv = fx, dw = dx, dv = dx;
    // d is the current step and e the one before it; zeros make the first round a bisection.
    double d = 0, e = 0;
    for (int iter = 0; iter < limit; ++iter) {
        const double xm = 0.5 * (a + b);
        const double tol1 = ag_tol_param + std::fabs(x) * rel;
        const double tol2x = 2 * tol1;
        // Equivalent to both ends lying within 2 * tol1 of x.
        if (std::fabs(x - xm) <= tol2x - 0.5 * (b - a)) {
            *s = x;
            return 0;
        }
        bool bisect = true;
        if (std::fabs(e) > tol1) {
            // Secant steps on the slope from the two previous points.
            double d1 = 2 * (b - a), d2 = d1;
            if (dw != dx)
                d1 = (wv - x) * dx / (dx - dw);
            if (dv != dx)
                d2 = (v - x) * dx / (dx - dv);
            const double u1 = x + d1, u2 = x + d2;
            const bool ok1 = (a - u1) * (u1 - b) > 0 && dx * d1 <= 0;
            const bool ok2 = (a - u2) * (u2 - b) > 0 && dx * d2 <= 0;
            const double olde = e;
            e = d;
            if (ok1 || ok2) {
                d = ok1 && ok2 ? (std::fabs(d1) < std::fabs(d2) ? d1 : d2) : (ok1 ? d1 : d2);
                // A secant step must be at most half the step before last; otherwise the round
                // bisects, so slow creeping cannot go on.
                if (std::fabs(d) <= std::fabs(0.5 * olde)) {
                    const double u = x + d;
                    if (u - a < tol2x || b - u < tol2x)
                        d = b3Sign(tol1, xm - x);
                    bisect = false;
                }
            }
        }
        if (bisect) {
            // A rising slope puts the minimum on the side of a, a falling one on the side of b.
            e = dx >= 0 ? a - x : b - x;
            d = 0.5 * e;
        }
        double u = 0, fu = 0, du = 0;
        // Steps shorter than tol1 are stretched to tol1; if even that step leads farther away, x
        // is the answer.
        if (std::fabs(d) >= tol1) {
            u = x + d;
            fu = probe.at(u, &du);
        } else {
            u = x + b3Sign(tol1, d);
            fu = probe.at(u, &du);
            if (fu > fx) {
                *s = x;
                return 0;
            }
        }
        // Only new points are tested against the tolerance, not s0 itself.
        if (b3Within(fu, tol2)) {
            *s = u;
            return 1;
        }
        // The nearer of u and x stays as x, and the other becomes an end of the bracket.
        if (fu <= fx) {
            if (u >= x)
                a = x;
            else
                b = x;
            v = wv;
            fv = fw;
            dv = dw;
            wv = x;
            fw = fx;
            dw = dx;
            x = u;
            fx = fu;
            dx = du;
        } else {
            if (u < x)
                a = u;
            else
                b = u;
            if (fu <= fw || wv == x) {
                v = wv;
                fv = fw;
                dv = dw;
                wv = u;
                fw = fu;
                dw = du;
            } else if (fu < fv || v == x || v == wv) {
                v = u;
                fv = fu;
                dv = du;
            }
        }
    }
    *s = x;
    // x is still the nearest point evaluated, so *s is usable with this result.
    return 2;
}
