#include "Components/Geometry/Kernel/agRoots.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSample.h"
#include "Components/Geometry/Kernel/agSmallArrayPrivate.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <vector>

namespace {

// Brent's zero-in over any callable: the polynomial finder below calls it
// with its own Horner evaluation inlined, the callback form through a
// function pointer; both run the same steps and reach the same root.
template <class F> double brentCore(double a, double b, double fa, double fb, double tol, F&& f) {
    double c = a, fc = fa, d = b - a, e = d;
    // A bracket that never shrinks (NaN values) must still end.
    for (int guard = 0; guard < 10000; ++guard) {
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        double tol1 = 2 * AG_EPS * std::fabs(b) + tol / 2;
        double m = (c - b) / 2;
        if (std::fabs(m) <= tol1 || fb == 0.0)
            return b;
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            double s = fb / fa, p, q;
            if (a == c) {
                p = 2 * m * s;
                q = 1 - s;
            } else {
                double qq = fa / fc, r = fb / fc;
                p = s * (2 * m * qq * (qq - r) - (b - a) * (r - 1));
                q = (qq - 1) * (r - 1) * (s - 1);
            }
            if (p > 0)
                q = -q;
            else
                p = -p;
            double lim1 = 3 * m * q - std::fabs(tol1 * q);
            double lim2 = std::fabs(e * q);
            if (2 * p < (lim1 < lim2 ? lim1 : lim2)) {
                e = d;
                d = p / q;
            } else {
                d = m;
                e = d;
            }
        } else {
            d = m;
            e = d;
        }
        a = b;
        fa = fb;
        if (std::fabs(d) > tol1)
            b += d;
        else
            b += m > 0 ? tol1 : -tol1;
        fb = f(b);
        if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) {
            c = a;
            fc = fa;
            d = b - a;
            e = d;
        }
    }
    return b;
}

} // namespace

double ag_root_brent(double a, double b, double fa, double fb, double tol, AG_ROOT_FN f,
                     void* data) {
    return brentCore(a, b, fa, fb, tol, [f, data](double t) { return f(t, data); });
}

double ag_root_find(double a, double b, double tol, AG_ROOT_FN f, void* data) {
    double fa = f(a, data);
    if (std::fabs(fa) < AG_EPS)
        return a;
    double fb = f(b, data);
    if (std::fabs(fb) < AG_EPS)
        return b;
    return ag_root_brent(a, b, fa, fb, tol, f, data);
}

double ag_root_bracketed(double a, double b, double tol, AG_ROOT_FN f, void* data) {
    return ag_root_find(a, b, tol, f, data);
}

double ag_poly_eval(const double* c, int d, double t) {
    if (d < 0)
        return 0.0;
    double r = c[d];
    for (int i = d - 1; i >= 0; --i)
        r = r * t + c[i];
    return r;
}

int ag_sign_tol(double x, double tol) {
    if (x > tol)
        return 1;
    if (x < -tol)
        return -1;
    return 0;
}

void ag_poly_copy(const double* src, int d, double* dst, int* outD) {
    for (int i = 0; i <= d; ++i)
        dst[i] = src[i];
    if (outD != nullptr)
        *outD = d;
}

void ag_poly_scale(double s, const double* src, int d, double* dst, int* outD) {
    if (s == 0.0) {
        if (outD != nullptr)
            *outD = -1;
        return;
    }
    for (int i = 0; i <= d; ++i)
        dst[i] = s * src[i];
    if (outD != nullptr)
        *outD = d;
}

void ag_poly_add(const double* A, int dA, const double* B, int dB, double* dst, int* outD) {
    int d = dA > dB ? dA : dB;
    for (int i = 0; i <= d; ++i)
        dst[i] = (i <= dA ? A[i] : 0.0) + (i <= dB ? B[i] : 0.0);
    if (outD != nullptr)
        *outD = d;
}

void ag_poly_sub(const double* A, int dA, const double* B, int dB, double* dst, int* outD) {
    int d = dA > dB ? dA : dB;
    for (int i = 0; i <= d; ++i)
        dst[i] = (i <= dA ? A[i] : 0.0) - (i <= dB ? B[i] : 0.0);
    if (outD != nullptr)
        *outD = d;
}

void ag_poly_mul(const double* A, int dA, const double* B, int dB, double* dst, int* outD) {
    if (dA < 0 || dB < 0) {
        if (outD != nullptr)
            *outD = -1;
        return;
    }
    // Each coefficient summed in a register, its products taken in the
    // order of increasing i from a zero start, as adding them into dst row
    // by row would: the same sums without a store and reload per product.
    for (int k = 0; k <= dA + dB; ++k) {
        const int lo = k > dB ? k - dB : 0, hi = k < dA ? k : dA;
        double sum = 0.0;
        for (int i = lo; i <= hi; ++i)
            sum += A[i] * B[k - i];
        dst[k] = sum;
    }
    if (outD != nullptr)
        *outD = dA + dB;
}

void ag_poly_deriv(const double* src, int d, double* dst, int* outD) {
    if (d <= 0) {
        if (outD != nullptr)
            *outD = -1;
        return;
    }
    for (int i = 1; i <= d; ++i)
        dst[i - 1] = i * src[i];
    if (outD != nullptr)
        *outD = d - 1;
}

void ag_poly_deriv_into(double* dst, const double* src, int d) {
    for (int k = 0; k < d; ++k)
        dst[k] = (k + 1) * src[k + 1];
}

void ag_poly_vec_dot(const AG_SPLINE* P, const AG_SPLINE* Q, double* dst, int* outD, int dim) {
    if (P == nullptr || Q == nullptr) {
        if (outD != nullptr)
            *outD = -1;
        return;
    }
    const agPrivate::NodePoints a(P->node0, P->m + 1), b(Q->node0, Q->m + 1);
    const int d = P->m + Q->m;
    for (int k = 0; k <= d; ++k)
        dst[k] = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            if (a[i] != nullptr && b[j] != nullptr)
                dst[i + j] += ag_v_dot(a[i], b[j], dim);
    if (outD != nullptr)
        *outD = d;
}

void ag_spline_weight_poly(const AG_SPLINE* bs, double* dst, int* outD) {
    if (bs == nullptr || bs->rat == 0) {
        dst[0] = 1.0;
        if (outD != nullptr)
            *outD = 0;
        return;
    }
    const agPrivate::NodePoints c(bs->node0, bs->m + 1);
    for (size_t i = 0; i < c.size(); ++i)
        dst[i] = c[i] != nullptr ? c[i][bs->dim] : 0.0;
    if (outD != nullptr)
        *outD = bs->m;
}

AG_SPLINE* ag_spline_poly_deriv(const AG_SPLINE* P, AG_SPLINE* out) {
    if (P == nullptr || P->m <= 0 || P->node0 == nullptr)
        return nullptr;
    const int m = P->m;
    if (out == nullptr) {
        out = ag_spline_new_bezier(m - 1, P->rat != 0 ? 1 : 0, 0, P->dim);
        if (out == nullptr)
            return nullptr;
        out->rat = P->rat;
    }
    const int width = ag_spline_width(P);
    const agPrivate::NodePoints c(P->node0, P->m + 1);
    AG_CNODE* nd = out->node0;
    for (int i = 1; i <= m && nd != nullptr; ++i, nd = nd->next)
        if (c[static_cast<size_t>(i)] != nullptr && nd->Pw != nullptr)
            ag_v_scale(i, c[static_cast<size_t>(i)], nd->Pw, width);
    AG_CNODE* pf = ag_spline_first_node(P);
    AG_CNODE* of = ag_spline_first_node(out);
    if (pf != nullptr && of != nullptr && pf->t != nullptr && of->t != nullptr) {
        *of->t = *pf->t;
        if (m > 1 && pf->next != nullptr && of->next != nullptr && pf->next->t != nullptr &&
            of->next->t != nullptr)
            *of->next->t = *pf->next->t;
    }
    return out;
}

namespace {

struct PolyRef {
    const double* c;
    int d;
    double scale = 1.0;
};

PolyRef gSlot{nullptr, -1};

double polySlotCb(double t, void*) {
    return ag_poly_eval(gSlot.c, gSlot.d, t);
}

// Pruning of the search by Bernstein bounds. The coefficients of a
// polynomial in the Bernstein basis of an interval bound its values there,
// so where they all keep beyond the zero band the polynomial has neither a
// root nor a near-zero value and the derivative's roots (the interval's
// split points) are not needed. Each level splits its interval in halves a
// few times and seeks the derivative's roots only on the pieces the bound
// cannot clear; a point of a cleared piece stays as a split point, so every
// interval still holds at most one root and the roots found are the same.
constexpr int kPruneMaxDegree = 40;
constexpr int kPruneDepth = 3;
constexpr int kPruneMaxPieces = 1 << kPruneDepth;

// C(j, i) / C(d, i) for the change from power to Bernstein coefficients.
const double* binomialRatios(int d) {
    static const std::vector<std::vector<double>> table = [] {
        std::vector<std::vector<double>> t(kPruneMaxDegree + 1);
        std::vector<std::vector<double>> C(kPruneMaxDegree + 1);
        for (int n = 0; n <= kPruneMaxDegree; ++n) {
            C[static_cast<size_t>(n)].assign(static_cast<size_t>(n) + 1, 1.0);
            for (int k = 1; k < n; ++k)
                C[static_cast<size_t>(n)][static_cast<size_t>(k)] =
                    C[static_cast<size_t>(n) - 1][static_cast<size_t>(k) - 1] +
                    C[static_cast<size_t>(n) - 1][static_cast<size_t>(k)];
        }
        for (int n = 0; n <= kPruneMaxDegree; ++n) {
            auto& row = t[static_cast<size_t>(n)];
            row.assign(static_cast<size_t>((n + 1) * (n + 1)), 0.0);
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= j; ++i)
                    row[static_cast<size_t>(j * (n + 1) + i)] =
                        C[static_cast<size_t>(j)][static_cast<size_t>(i)] /
                        C[static_cast<size_t>(n)][static_cast<size_t>(i)];
        }
        return t;
    }();
    return table[static_cast<size_t>(d)].data();
}

// Bernstein coefficients over [lo, hi] of the power-basis u of degree d.
void bernsteinOn(const double* u, int d, double lo, double hi, double* bz) {
    double q[kPruneMaxDegree + 1];
    for (int i = 0; i <= d; ++i)
        q[i] = u[i];
    if (lo != 0.0)
        for (int k = 0; k < d; ++k)
            for (int i = d - 1; i >= k; --i)
                q[i] += lo * q[i + 1];
    const double w = hi - lo;
    double s = 1.0;
    for (int i = 0; i <= d; ++i) {
        q[i] *= s;
        s *= w;
    }
    const double* r = binomialRatios(d);
    for (int j = 0; j <= d; ++j) {
        double v = 0.0;
        for (int i = 0; i <= j; ++i)
            v += r[j * (d + 1) + i] * q[i];
        bz[j] = v;
    }
}

struct Pieces {
    double lo[kPruneMaxPieces], hi[kPruneMaxPieces];
    int n = 0;
};

// Appends to out the pieces of [lo, hi] where the bound cannot keep the
// polynomial beyond +-tau, adjacent ones joined.
void unclearedPieces(const double* bz, int d, double lo, double hi, double tau, int level,
                     Pieces& out) {
    bool above = true, below = true;
    for (int i = 0; i <= d && (above || below); ++i) {
        above = above && bz[i] > tau;
        below = below && bz[i] < -tau;
    }
    if (above || below)
        return;
    // Many changes of sign among the coefficients foretell roots all over
    // the piece: halving it would cost more than it could clear.
    int changes = 0;
    for (int i = 1; i <= d; ++i)
        changes += (bz[i - 1] < 0.0) != (bz[i] < 0.0) ? 1 : 0;
    if (level == kPruneDepth || changes > 2) {
        if (out.n > 0 && out.hi[out.n - 1] == lo) {
            out.hi[out.n - 1] = hi;
        } else {
            out.lo[out.n] = lo;
            out.hi[out.n] = hi;
            ++out.n;
        }
        return;
    }
    // De Casteljau at the middle: the left half's coefficients are the
    // first of each row, the right half's the last.
    double left[kPruneMaxDegree + 1], right[kPruneMaxDegree + 1], row[kPruneMaxDegree + 1];
    for (int i = 0; i <= d; ++i)
        row[i] = bz[i];
    for (int k = 0; k <= d; ++k) {
        left[k] = row[0];
        right[d - k] = row[d - k];
        for (int i = 0; i < d - k; ++i)
            row[i] = 0.5 * (row[i] + row[i + 1]);
    }
    const double mid = lo + 0.5 * (hi - lo);
    unclearedPieces(left, d, lo, mid, tau, level + 1, out);
    unclearedPieces(right, d, mid, hi, tau, level + 1, out);
}

// The root finder's call on one monotone bracket: its end values first,
// as ag_root_find does, then Brent's steps on the scaled polynomial.
double polyRootIn(double left, double right, const double* u, int d, double scale) {
    auto f = [u, d, scale](double t) { return ag_poly_eval(u, d, t) * scale; };
    const double fa = f(left);
    if (std::fabs(fa) < AG_EPS)
        return left;
    const double fb = f(right);
    if (std::fabs(fb) < AG_EPS)
        return right;
    return brentCore(left, right, fa, fb, 0.0, f);
}

// The real roots of c on [a, b]: the derivative's roots split the interval
// into monotone pieces and each piece with a change of sign holds one root.
// The zero band h comes from the interval [ha, hb] of the outermost call,
// so a level searching part of the interval judges values as a search of
// the whole would. *settled says whether every root came from a change of
// sign between clear values, down through the derivatives: then the
// caller's pieces are monotone.
int polyRoots(const double* c, int d, double a, int inclA, double b, int inclB, double* roots,
              int depth, double ha, double hb, bool* settled) {
    *settled = true;
    if (depth > 200)
        return -1;
    double L = 0.0;
    for (int i = 0; i <= d; ++i)
        L += std::fabs(c[i]);
    const double h = (std::fabs(ha) + std::fabs(hb)) * (d + 1) * AG_EPS;
    if (!(L > h))
        return -1;
    agPrivate::SmallArray<double, 2 * 22> work(2 * (static_cast<size_t>(d) + 2));
    double* u = work.data();
    double* du = u + d + 2;
    for (int i = 0; i <= d; ++i)
        u[i] = c[i] / L;
    while (d > 0 && std::fabs(u[d]) < h)
        --d;
    if (d <= 0)
        return 0;
    if (d == 1) {
        double r = -u[0] / u[1];
        bool left = inclA ? a < r + h : a < r - h;
        bool right = inclB ? b > r - h : b > r + h;
        if (!(left && right))
            return 0;
        if (inclA && a > r)
            r = a;
        else if (inclB && b < r)
            r = b;
        roots[0] = r;
        return 1;
    }
    for (int i = 1; i <= d; ++i)
        du[i - 1] = i * u[i];
    // The pieces the Bernstein bound cannot clear; on a cleared piece the
    // polynomial keeps one sign beyond the band, with the rounding of its
    // evaluation and of the bound itself as margin.
    Pieces live;
    if (d <= kPruneMaxDegree && b > a) {
        const double M = std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
        double A = 0.0, Mi = 1.0;
        for (int i = 0; i <= d; ++i) {
            A += std::fabs(u[i]) * Mi;
            Mi *= M;
        }
        const double tau = h + 32.0 * (d + 1) * (d + 1) * AG_EPS * A;
        double bz[kPruneMaxDegree + 1];
        bernsteinOn(u, d, a, b, bz);
        unclearedPieces(bz, d, a, b, tau, 0, live);
        if (live.n == 0)
            return 0;
    } else {
        live.lo[0] = a;
        live.hi[0] = b;
        live.n = 1;
    }
    agPrivate::SmallArray<double, 2 * kPruneMaxPieces + 20> splits(static_cast<size_t>(live.n) *
                                                                   (static_cast<size_t>(d) + 3));
    int k = 0;
    bool monotone = true;
    for (int p = 0; p < live.n; ++p) {
        if (live.lo[p] > a)
            splits[static_cast<size_t>(k++)] = live.lo[p];
        bool pieceSettled = true;
        const int kp = polyRoots(du, d - 1, live.lo[p], 0, live.hi[p], 0, splits.data() + k,
                                 depth + 1, ha, hb, &pieceSettled);
        monotone = monotone && pieceSettled;
        if (kp < 0)
            return 0;
        k += kp;
        if (live.hi[p] < b)
            splits[static_cast<size_t>(k++)] = live.hi[p];
    }
    const double* cuts = splits.data();
    // A value counts as zero when it lies within the rounding of its own
    // Horner evaluation (sum of |u_i| |t|^i times the degree and epsilon),
    // capped by h: a fixed threshold would swallow the small but exact
    // values between neighbouring roots of higher degrees.
    auto rounding = [&](double t) {
        double bound = 0.0;
        const double at = std::fabs(t);
        for (int i = d; i >= 0; --i)
            bound = bound * at + std::fabs(u[i]);
        return (d + 1) * AG_EPS * bound;
    };
    auto zeroAt = [&](double t, double value) {
        const double bound = 4.0 * rounding(t);
        return std::fabs(value) <= (bound < h ? bound : h);
    };
    int count = 0;
    auto record = [&](double r) {
        if (count > 0 && r - h <= roots[count - 1])
            roots[count - 1] = (roots[count - 1] + r) / 2;
        else
            roots[count++] = r;
    };
    auto rootIn = [&](double lo, double hi, double vlo, double vhi) {
        // The root finder takes values below the machine epsilon for
        // zeros; between close roots of a higher degree the exact values
        // are that small, so the bracket is searched at a scale where its
        // ends are of unit size.
        const double m = std::fmin(std::fabs(vlo), std::fabs(vhi));
        return polyRootIn(lo, hi, u, d, m > 0.0 && m < 1.0 ? 1.0 / m : 1.0);
    };
    // A piece with an end at a zero of the band holds no other root as long
    // as it is monotone; but beside a stretch where the polynomial stays
    // within its rounding (touchings and close roots at higher degrees)
    // the derivative's values are within theirs too, its roots there are
    // off or missed, and the piece may hold a crossing apart from that end.
    // Values beyond the zero band at samples across the piece (spread
    // evenly, and closing in on the end at the zero) show such crossings.
    // On the first and last pieces the value at the zero end takes part
    // with its sign as computed, as their sign test always did; a crossing
    // it gives is kept only where the values between keep that sign, so
    // that a sign the rounding gave a touching root does not make it twice.
    auto crossingsBetween = [&](double lo, double vlo, double hi, double vhi, bool zeroAtLo,
                                bool endSign) {
        auto opposite = [](double x, double y) {
            return (x < 0.0 && y > 0.0) || (x > 0.0 && y < 0.0);
        };
        // The end's own sign against the nearest clear value: kept where it
        // and the values between stand above a quarter of the rounding
        // bound (a touching's rounding gives far smaller values) with that
        // sign.
        auto signed_ = [&](double x, double v, double sign) {
            return std::fabs(v) > 0.25 * rounding(x) && !opposite(v, sign);
        };
        auto endCrossing = [&](double z, double vz, double x, double vx) {
            if (!signed_(z, vz, vz))
                return;
            const double r = z < x ? rootIn(z, x, vz, vx) : rootIn(x, z, vx, vz);
            for (double f : {0.25, 0.5, 0.75}) {
                const double t = z + (r - z) * f;
                if (!signed_(t, ag_poly_eval(u, d, t), vz))
                    return;
            }
            record(r);
        };
        if (monotone) {
            // The split points are sure: the piece holds no crossing apart
            // from the one its own end's sign may give.
            if (endSign && zeroAtLo && opposite(vlo, vhi))
                endCrossing(lo, vlo, hi, vhi);
            return;
        }
        constexpr int kNear = 16;
        const int even = d + 1;
        const size_t room = static_cast<size_t>(even) + 1 + kNear;
        agPrivate::SmallArray<double, 3 * (24 + 1 + kNear)> samples(3 * room);
        double* xs = samples.data();
        double* cx = xs + room;
        double* vs = cx + room;
        // Even steps, with halving steps towards the zero end inside the
        // first (or last) one, ascending.
        int n = 0;
        if (!zeroAtLo)
            for (int j = 0; j < even; ++j)
                xs[n++] = lo + (hi - lo) * j / even;
        for (int j = 0; j < kNear; ++j) {
            const double step = (hi - lo) / even * std::ldexp(1.0, zeroAtLo ? j - kNear : -1 - j);
            const double x = zeroAtLo ? lo + step : hi - step;
            if (x > lo && x < hi)
                xs[n++] = x;
        }
        if (zeroAtLo)
            for (int j = 1; j <= even; ++j)
                xs[n++] = lo + (hi - lo) * j / even;
        else
            xs[n++] = hi;
        int m = 0;
        for (int j = 0; j < n; ++j) {
            // The value and its rounding bound in one pass of Horner's rule.
            const double x = xs[j], ax = std::fabs(x);
            double v = u[d], bound = std::fabs(u[d]);
            for (int i = d - 1; i >= 0; --i) {
                v = v * x + u[i];
                bound = bound * ax + std::fabs(u[i]);
            }
            const double band = 4.0 * ((d + 1) * AG_EPS * bound);
            if (std::fabs(v) > (band < h ? band : h)) {
                cx[m] = x;
                vs[m++] = v;
            }
        }
        if (endSign && zeroAtLo && m > 0 && opposite(vlo, vs[0]))
            endCrossing(lo, vlo, cx[0], vs[0]);
        for (int j = 1; j < m && count < d; ++j)
            if (opposite(vs[j - 1], vs[j]))
                record(rootIn(cx[j - 1], cx[j], vs[j - 1], vs[j]));
    };
    double left = a, pl = ag_poly_eval(u, d, a);
    // The flag marks the left end of the piece as a zero (recorded or, at
    // an end left out, not).
    bool flag = zeroAt(a, pl);
    if (flag && inclA)
        roots[count++] = a;
    bool clear = !flag;
    for (int seg = 0; seg <= k && count <= d; ++seg) {
        const bool last = seg == k;
        double right = last ? b : cuts[seg];
        double pr = ag_poly_eval(u, d, right);
        const bool zeroRight = zeroAt(right, pr);
        if (flag) {
            flag = false;
            if (!zeroRight)
                crossingsBetween(left, pl, right, pr, true, seg == 0 || last);
        } else if (zeroRight) {
            clear = false;
            crossingsBetween(left, pl, right, pr, false, false);
            if (!(last && !inclB))
                record(right);
            flag = true;
        } else if ((pl > 0 && pr < 0) || (pl < 0 && pr > 0)) {
            record(rootIn(left, right, pl, pr));
        }
        left = right;
        pl = pr;
    }
    *settled = clear && monotone;
    return count;
}

} // namespace

namespace {

// Whether the Bernstein coefficients of bz over [lo, hi], halved up to a
// few times, all exceed tau.
bool bernsteinAbove(const double* bz, int d, double tau, int level) {
    if (!(bz[0] > tau) || !(bz[d] > tau))
        return false; // the end values themselves
    bool all = true;
    for (int i = 1; i < d && all; ++i)
        all = bz[i] > tau;
    if (all)
        return true;
    if (level == kPruneDepth + 2)
        return false;
    double left[kPruneMaxDegree + 1], right[kPruneMaxDegree + 1], row[kPruneMaxDegree + 1];
    for (int i = 0; i <= d; ++i)
        row[i] = bz[i];
    for (int k = 0; k <= d; ++k) {
        left[k] = row[0];
        right[d - k] = row[d - k];
        for (int i = 0; i < d - k; ++i)
            row[i] = 0.5 * (row[i] + row[i + 1]);
    }
    return bernsteinAbove(left, d, tau, level + 1) && bernsteinAbove(right, d, tau, level + 1);
}

} // namespace

int ag_poly_above(const double* c, int d, double a, double b, double tau) {
    if (c == nullptr || d < 0 || d > kPruneMaxDegree || !(b >= a) || !std::isfinite(tau))
        return 0;
    const double M = std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
    double A = 0.0, Mi = 1.0;
    for (int i = 0; i <= d; ++i) {
        A += std::fabs(c[i]) * Mi;
        Mi *= M;
    }
    if (!std::isfinite(A))
        return 0;
    double bz[kPruneMaxDegree + 1];
    bernsteinOn(c, d, a, b, bz);
    // The rounding of the change of basis and of the halvings.
    const double margin = 32.0 * (d + 1) * (d + 1) * AG_EPS * A;
    return bernsteinAbove(bz, d, tau + margin, 0) ? 1 : 0;
}

int ag_poly_roots(const double* c, int d, double a, int inclA, double b, int inclB, double* roots) {
    if (c == nullptr || d < 0)
        return -1;
    bool settled = true;
    return polyRoots(c, d, a, inclA, b, inclB, roots, 0, a, b, &settled);
}

double ag_poly_root_in(double a, double b, const double* c, int d) {
    gSlot = PolyRef{c, d};
    return ag_root_find(a, b, 0.0, polySlotCb, nullptr);
}

int ag_poly_roots_chain(const double* c, int d, double a, int inclA, double b, int inclB,
                        double* roots) {
    if (c == nullptr || d < 0)
        return -1;
    double S = 0.0;
    for (int i = 0; i <= d; ++i)
        S += std::fabs(c[i]);
    if (S < 1e-20)
        return -1;
    // chain[g] holds the (d - g)-th derivative: degree g.
    std::vector<std::vector<double>> chain(static_cast<size_t>(d) + 1);
    chain[static_cast<size_t>(d)].resize(static_cast<size_t>(d) + 1);
    for (int i = 0; i <= d; ++i)
        chain[static_cast<size_t>(d)][static_cast<size_t>(i)] = c[i] / S;
    while (d > 0 && std::fabs(chain[static_cast<size_t>(d)][static_cast<size_t>(d)]) <= AG_EPS) {
        chain[static_cast<size_t>(d) - 1].assign(chain[static_cast<size_t>(d)].begin(),
                                                 chain[static_cast<size_t>(d)].begin() + d);
        --d;
    }
    if (d == 0)
        return 0;
    for (int g = d - 1; g >= 0; --g) {
        chain[static_cast<size_t>(g)].resize(static_cast<size_t>(g) + 1);
        ag_poly_deriv_into(chain[static_cast<size_t>(g)].data(),
                           chain[static_cast<size_t>(g) + 1].data(), g + 1);
    }
    const double xtol = AG_EPS10 * (std::fabs(a) + std::fabs(b));
    std::vector<double> prevRoots, cur;
    for (int g = 1; g <= d; ++g) {
        const double* p = chain[static_cast<size_t>(g)].data();
        cur.clear();
        std::vector<double> ends = prevRoots;
        ends.push_back(b);
        double prevEnd = a;
        int s0 = ag_sign_tol(ag_poly_eval(p, g, a), 0.0);
        for (size_t j = 0; j < ends.size(); ++j) {
            const bool last = j + 1 == ends.size();
            double tj = ends[j];
            int s = ag_sign_tol(ag_poly_eval(p, g, tj), last ? 0.0 : AG_EPS10);
            if (s0 != 0) {
                double r = 0;
                bool found = false;
                if (s == 0) {
                    r = tj;
                    found = true;
                } else if (s != s0) {
                    r = ag_poly_root_in(prevEnd, tj, p, g);
                    found = true;
                }
                if (found && !(j == 0 && std::fabs(r - a) < xtol))
                    cur.push_back(r);
            }
            s0 = s;
            prevEnd = tj;
        }
        if (!cur.empty() && std::fabs(cur.back() - b) < xtol)
            cur.pop_back();
        prevRoots = cur;
    }
    const double* p = chain[static_cast<size_t>(d)].data();
    int count = 0;
    double pa = ag_poly_eval(p, d, a), pb = ag_poly_eval(p, d, b);
    if (inclA && std::fabs(pa) <= AG_EPS10 &&
        (prevRoots.empty() ||
         std::fabs(pa) < std::fabs(ag_poly_eval(p, d, (a + prevRoots.front()) / 2))))
        roots[count++] = a;
    for (double r : prevRoots)
        roots[count++] = r;
    if (inclB && std::fabs(pb) <= AG_EPS10 &&
        (prevRoots.empty() ||
         std::fabs(pb) < std::fabs(ag_poly_eval(p, d, (b + prevRoots.back()) / 2))))
        roots[count++] = b;
    return count;
}

int ag_poly_has_root_near(const double* c, int d, double x) {
    std::vector<double> roots(static_cast<size_t>(d > 0 ? d : 0) + 3);
    int k = ag_poly_roots_chain(c, d, x - 2 * AG_TOL_T, 1, x + 2 * AG_TOL_T, 1, roots.data());
    for (int i = 0; i < k; ++i)
        if (std::fabs(x - roots[static_cast<size_t>(i)]) < AG_TOL_T)
            return 1;
    return 0;
}

int ag_spline_perp_roots(const double* Q, AG_SPLINE* bs, double q0, double q1, double* out) {
    if (Q == nullptr || bs == nullptr || out == nullptr || bs->node0 == nullptr ||
        bs->noden == nullptr || bs->m < 1)
        return -1;
    const double a = ag_knot(bs->node0), b = ag_knot(bs->noden);
    if (ag_spline_has_custom_eval(bs)) {
        double r[AG_PERP_ROOTS_CUSTOM_MAX];
        int k = ag_spline_perp_params(Q, bs, a + (b - a) * q0, a + (b - a) * q1, r,
                                      AG_PERP_ROOTS_CUSTOM_MAX);
        for (int i = 0; i < k; ++i)
            out[i] = b != a ? (r[i] - a) / (b - a) : r[i];
        return k;
    }
    const bool power = bs->ctype == AG_CTYPE_POWER;
    if (power && b != a) {
        q0 = (q0 - a) / (b - a);
        q1 = (q1 - a) / (b - a);
    }
    const int m = bs->m, dim = bs->dim;
    const agPrivate::NodePoints c(bs->node0, bs->m + 1);
    if (!c.complete())
        return -1;
    const bool rational = bs->rat != 0;
    // A(s) = C(s) - Q w(s) and its derivative, one coordinate at a time.
    // Zeroed arrays: five of m + 1 coefficients (A, C, C', w, w') and
    // seven of 3m + 2 (the products, their sums and the polynomial), in one
    // block that lives on the stack up to degree 15.
    const size_t mn = static_cast<size_t>(m) + 1, pn = 3 * static_cast<size_t>(m) + 2;
    agPrivate::SmallArray<double, 5 * 16 + 7 * 47> scratch(5 * mn + 7 * pn);
    double* const Ai = scratch.data();
    double* const Ci = Ai + mn;
    double* const dCi = Ci + mn;
    double* const w = dCi + mn;
    double* const dw = w + mn;
    double* const poly = dw + mn;
    double* const t1 = poly + pn;
    double* const t2 = t1 + pn;
    double* const acc = t2 + pn;
    double* const acc2 = acc + pn;
    double* const p1 = acc2 + pn;
    double* const p2 = p1 + pn;
    int degree = -1;
    for (int i = 0; i <= m; ++i)
        w[static_cast<size_t>(i)] =
            rational ? c[static_cast<size_t>(i)][dim] : (i == 0 ? 1.0 : 0.0);
    int dwD = -1;
    ag_poly_deriv(w, m, dw, &dwD);
    int dotCdD = -1, dotCD = -1;
    for (int k = 0; k < dim; ++k) {
        for (int i = 0; i <= m; ++i) {
            Ci[static_cast<size_t>(i)] = c[static_cast<size_t>(i)][k];
            Ai[static_cast<size_t>(i)] =
                Ci[static_cast<size_t>(i)] - Q[k] * w[static_cast<size_t>(i)];
        }
        int dCD = -1, d1 = -1, d2 = -1;
        ag_poly_deriv(Ci, m, dCi, &dCD);
        ag_poly_mul(Ai, m, dCi, dCD, t1, &d1);
        for (int i = 0; i <= d1; ++i)
            acc[static_cast<size_t>(i)] += t1[static_cast<size_t>(i)];
        dotCdD = d1 > dotCdD ? d1 : dotCdD;
        if (rational) {
            ag_poly_mul(Ai, m, Ci, m, t2, &d2);
            for (int i = 0; i <= d2; ++i)
                acc2[static_cast<size_t>(i)] += t2[static_cast<size_t>(i)];
            dotCD = d2 > dotCD ? d2 : dotCD;
        }
    }
    if (!rational) {
        degree = dotCdD;
        for (int i = 0; i <= degree; ++i)
            poly[static_cast<size_t>(i)] = acc[static_cast<size_t>(i)];
    } else {
        int dp1 = -1, dp2 = -1;
        ag_poly_mul(acc, dotCdD, w, m, p1, &dp1);
        ag_poly_mul(acc2, dotCD, dw, dwD, p2, &dp2);
        ag_poly_sub(p1, dp1, p2, dp2 < 0 ? -1 : dp2, poly, &degree);
    }
    if (degree < 0)
        return -1;
    int k = ag_poly_roots(poly, degree, q0, 1, q1, 1, out);
    if (k > 0 && power && b != a)
        for (int i = 0; i < k; ++i)
            out[i] = a + (b - a) * out[i];
    return k;
}
