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
    std::sort(angles, angles + count);
    return count;
}
