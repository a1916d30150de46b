#include "Components/Geometry/Projection/agTrigPolyRoots.h"

#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agTolerance.h"

#include <algorithm>
#include <cmath>

int ag_trig_poly_roots(const double* P, int dP, const double* Q, int dQ, double* angles) {
    if (angles == nullptr || dP > 8 || dQ > 8 || (dP >= 0 && P == nullptr) ||
        (dQ >= 0 && Q == nullptr))
        return -1;
    for (int i = 0; i <= dP; ++i)
        if (!std::isfinite(P[i]))
            return -1;
    for (int i = 0; i <= dQ; ++i)
        if (!std::isfinite(Q[i]))
            return -1;
    // S = P^2 - (1 - c^2) Q^2: with sin^2 = 1 - cos^2 its roots hold every
    // zero of P + sin Q (and of P - sin Q).
    const double zero = 0.0;
    const double oneMinus[3] = {1.0, 0.0, -1.0};
    double PP[20] = {}, QQ[20] = {}, RQ[20] = {}, S[20] = {};
    int dPP = -1, dQQ = -1, dRQ = -1, dS = -1;
    ag_poly_mul(dP >= 0 ? P : &zero, dP >= 0 ? dP : 0, dP >= 0 ? P : &zero, dP >= 0 ? dP : 0, PP,
                &dPP);
    ag_poly_mul(dQ >= 0 ? Q : &zero, dQ >= 0 ? dQ : 0, dQ >= 0 ? Q : &zero, dQ >= 0 ? dQ : 0, QQ,
                &dQQ);
    ag_poly_mul(oneMinus, 2, QQ, dQQ >= 0 ? dQQ : 0, RQ, &dRQ);
    ag_poly_sub(PP, dPP >= 0 ? dPP : 0, RQ, dRQ >= 0 ? dRQ : 0, S, &dS);
    double size = 0.0;
    for (int i = 0; i <= dS; ++i)
        size += std::fabs(S[i]);
    if (!(size > ag_tol_point))
        return -1;
    double roots[20];
    const int k = ag_poly_roots(S, dS, -1.0, 1, 1.0, 1, roots);
    if (k <= 0)
        return 0;
    int count = 0;
    for (int i = 0; i < k; ++i) {
        const double c = std::clamp(roots[i], -1.0, 1.0);
        const double t = std::acos(c);
        angles[count++] = t;
        if (std::fabs(c * c - 1.0) > 1e-6)
            angles[count++] = 2 * M_PI - t;
    }
    // acos loses half the digits near c = +-1, and a root of S shared by P
    // and Q is double there: a few Newton steps on the equation itself give
    // the digits back. A step is taken only while it stays small and the
    // value falls, so the angles that belong to P - sin Q stay put.
    auto eval = [&](double t, double* f, double* df) {
        const double c = std::cos(t), s = std::sin(t);
        double p = 0, dp = 0, q = 0, dq = 0;
        for (int i = dP; i >= 0; --i) {
            dp = dp * c + p;
            p = p * c + P[i];
        }
        for (int i = dQ; i >= 0; --i) {
            dq = dq * c + q;
            q = q * c + Q[i];
        }
        *f = p + s * q;
        *df = -s * dp + c * q - s * s * dq;
    };
    for (int i = 0; i < count; ++i) {
        double t = angles[i], f, df;
        eval(t, &f, &df);
        for (int step = 0; step < 4 && f != 0.0 && df != 0.0; ++step) {
            const double next = t - f / df;
            double fn, dfn;
            eval(next, &fn, &dfn);
            if (!(std::fabs(next - t) < 1e-4) || !(std::fabs(fn) < std::fabs(f)))
                break;
            t = next;
            f = fn;
            df = dfn;
        }
        if (t < 0)
            t += 2 * M_PI;
        else if (t >= 2 * M_PI)
            t -= 2 * M_PI;
        angles[i] = t;
    }
    std::sort(angles, angles + count);
    return count;
}
