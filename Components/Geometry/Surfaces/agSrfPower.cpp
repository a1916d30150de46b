/*
 * Evaluates a one-patch power-basis surface and its partial derivatives at one point by turning
 * the stored coefficients into Taylor coefficients there. The node net is copied into a work
 * table, shifted in v and then in u, and for a rational surface divided by the weight series.
 * Factorials and the chain rule then scale the result into the caller's grid. Each early return
 * comes before that last step, so only the delegated evaluation can have touched the grid by then.
 */
#include "Components/Geometry/Surfaces/agSrfPower.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"

#include <cmath>
#include <vector>

using namespace agalg;

namespace {

constexpr int kPowerMaxOrder = 32;

// Kept in double because 13! already overflows a 32-bit int; 0 and 1 both give 1.
double powerFactorial(int n) {
    double f = 1.0;
    for (int i = 2; i <= n; ++i)
        f *= i;
    return f;
}

} // namespace

void ag_srf_eval_direct(double u, double v, int ku, int kv, AG_SURFACE* srf, AG_DERIV_NODE* grid) {
    if (!srfUsable(srf) || grid == nullptr || ku < 0 || kv < 0 || ku > kPowerMaxOrder ||
        kv > kPowerMaxOrder || !finite2(u, v))
        return;
    AG_SNODE* n0 = srf->node0;
    if (n0->unext == nullptr || n0->vnext == nullptr)
        return;
    const double ua = *n0->u, ub = *n0->unext->u, va = *n0->v, vb = *n0->vnext->v;
    if (srf->attr != nullptr && ag_attr_find(&srf->attr, AG_ATTR_SRF_CUSTOM_EVAL) != nullptr) {
        // The patch evaluator is given knot-rectangle parameters, so [0, 1] input is mapped first:
        // with knots 2 and 4, u = 0.25 becomes 2.5.
        if (srf->stype == AG_CTYPE_POWER01) {
            u = ua + (ub - ua) * u;
            v = va + (vb - va) * v;
        }
        ag_srf_patch_eval_grid(u, v, ku, kv, srf, grid);
        return;
    }
    const int mu = srf->mu, mv = srf->mv, dim = srf->dim;
    const int G = srfWidth(srf);
    const bool rational = srfRational(srf);
    const int K = ku > kv ? ku : kv;
    int N = mu > mv ? mu : mv;
    if (K > N)
        N = K;
    // The table side is the highest index plus one, covering orders above the degree, which a
    // rational surface can still fill with nonzero values.
    ++N;
    double s = u, t = v, e = 1.0, f = 1.0;
    if (srf->stype != AG_CTYPE_POWER01) {
        // Written negated so that a NaN knot is refused along with an empty span.
        if (!(ub > ua) || !(vb > va))
            return;
        s = (u - ua) / (ub - ua);
        t = (v - va) / (vb - va);
        e = 1.0 / (ub - ua);
        f = 1.0 / (vb - va);
    }
    std::vector<double> work(
        static_cast<size_t>(N) * static_cast<size_t>(N) * static_cast<size_t>(G), 0.0);
    auto c = [&](int i, int j) -> double* {
        return &work[(static_cast<size_t>(i) * static_cast<size_t>(N) + static_cast<size_t>(j)) *
                     static_cast<size_t>(G)];
    };
    AG_SNODE* col = n0;
    for (int i = 0; i <= mu; ++i, col = col->unext) {
        if (col == nullptr)
            return;
        AG_SNODE* nd = col;
        for (int j = 0; j <= mv; ++j, nd = nd->vnext) {
            if (nd == nullptr || nd->Pw == nullptr)
                return;
            for (int g = 0; g < G; ++g)
                c(i, j)[g] = nd->Pw[g];
        }
    }
    // For example, 1 + 2t + 3t^2 at t = 2 becomes 17, 14, 3: the value, the slope and half the
    // second derivative.
    const int lmax = kv < mv ? kv : mv;
    // Taylor coefficients in t at t, then in s at s (repeated synthetic
    // division), all G values together.
    for (int i = 0; i <= mu; ++i)
        for (int l = 0; l <= lmax; ++l)
            for (int gd = mv; gd >= l + 1; --gd)
                for (int g = 0; g < G; ++g)
                    c(i, gd - 1)[g] += t * c(i, gd)[g];
    for (int l = 0; l <= lmax; ++l) {
        int mmax = ku < mu ? ku : mu;
        // Total order stops at K: with ku = 2 and kv = 1, entry (2, 1) is neither computed nor
        // written.
        if (K - l < mmax)
            mmax = K - l;
        for (int m = 0; m <= mmax; ++m)
            for (int gd = mu; gd >= m + 1; --gd)
                for (int g = 0; g < G; ++g)
                    c(gd - 1, l)[g] += s * c(gd, l)[g];
    }
    if (rational) {
        const double W = c(0, 0)[dim];
        if (W == 0.0)
            return;
        // Rising total order matters: each quotient coefficient overwrites its numerator and needs
        // the lower ones finished, as in S(1,0) = (A(1,0) - w(1,0) S(0,0)) / W. The weights stay
        // untouched in slot dim.
        for (int L = 0; L <= K; ++L) {
            const int m0 = L - kv > 0 ? L - kv : 0;
            const int m1 = ku < L ? ku : L;
            for (int m = m0; m <= m1; ++m) {
                const int o = L - m;
                double* x = c(m, o);
                if (m > mu || o > mv)
                    for (int g = 0; g < dim; ++g)
                        x[g] = 0.0;
                for (int i = 0; i <= (mu < m ? mu : m); ++i)
                    for (int j = 0; j <= (mv < o ? mv : o); ++j) {
                        if (i == 0 && j == 0)
                            continue;
                        const double w = c(i, j)[dim];
                        const double* y = c(m - i, o - j);
                        for (int g = 0; g < dim; ++g)
                            x[g] -= w * y[g];
                    }
                for (int g = 0; g < dim; ++g)
                    x[g] /= W;
            }
        }
    }
    // Entry (m, jv) from the Taylor coefficient: m! jv! e^m f^jv c.
    AG_DERIV_NODE* rowHead = grid;
    for (int jv = 0; jv <= kv && rowHead != nullptr; ++jv, rowHead = rowHead->vnext) {
        AG_DERIV_NODE* nd = rowHead;
        const int mmax = ku < K - jv ? ku : K - jv;
        for (int m = 0; m <= mmax && nd != nullptr; ++m, nd = nd->unext) {
            if (nd->value == nullptr)
                continue;
            // A polynomial has no derivatives above its degree, but a quotient does.
            const bool zero = !rational && (m > mu || jv > mv);
            // The chain rule gives one factor e or f per order: on a u span from 2 to 4, e = 0.5,
            // so entry (2, 0) is scaled by 2! * 0.25 = 0.5.
            const double scale = m == 0 && jv == 0 ? 1.0
                                                   : powerFactorial(m) * powerFactorial(jv) *
                                                         std::pow(e, m) * std::pow(f, jv);
            for (int g = 0; g < dim; ++g)
                nd->value[g] = zero ? 0.0 : scale * c(m, jv)[g];
        }
    }
}
