/*
 * Computes principal curvatures, principal directions and asymptotic directions of a surface at
 * one parameter point. ag_srf_curvature evaluates the point, builds the first (E, F, G) and second
 * (L, M, N) fundamental forms, and passes them to two solvers that work purely in the (du, dv)
 * plane. Each solver finds the roots of a homogeneous quadratic and returns how many unit
 * directions it found. Those pairs are then mapped through Su and Sv to 3D tangents, and the signs
 * of the curvatures classify the point. Failures travel through err and status, because 0 is also
 * an ordinary return value.
 */
#include "Components/Geometry/Projection/agSrfCurvature.h"

#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfPower.h"

#include <cmath>

namespace {

// The quadratic solvers pick a root by the sign of a coefficient; zero
// counts as negative so that exactly one branch claims it.
double curvSign(double x) {
    return x > 0.0 ? 1.0 : -1.0;
}

void curvSet2(double* d, double a, double b) {
    d[0] = a;
    d[1] = b;
}

// Makes (a, b) unit into d; false when it has no length, which the
// solvers report as their error.
bool curvUnit2(double a, double b, double* d, int* err) {
    const double in[2] = {a, b};
    int flag = 0;
    ag_v_unit_or_axis(in, d, 2, &flag);
    if (flag != 0) {
        d[0] = d[1] = 0.0;
        *err = 1;
        return false;
    }
    return true;
}

double curvDot3(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

// Solves A dv^2 + B du dv + C du^2 = 0, the condition for a line of curvature. Roots keep du >= 0
// and are ordered by growing slope dv/du, with (0, 1) last; unused outputs stay (0, 0). For E = G
// = 1, F = 0, L = N = 2, M = 1: A = -1, B = 0, C = 1, D = 4 and s = 2, giving (2, -2) and (2, 2)
// before scaling to unit length.
int ag_principal_dirs_uv(double E, double F, double G, double L, double M, double N, double* d1,
                         double* d2, int* err) {
    int localErr = 0;
    if (err == nullptr)
        err = &localErr;
    *err = 0;
    curvSet2(d1, 0.0, 0.0);
    curvSet2(d2, 0.0, 0.0);
    const double A = F * N - G * M, B = E * N - G * L, C = E * M - F * L;
    const double tol = ag_eps10, tol2 = tol * tol;
    const double aA = std::fabs(A), aB = std::fabs(B), aC = std::fabs(C);
    // What remains is B du dv = 0, solved by both axes. An umbilic point, where B vanishes too and
    // every direction is principal, also lands here and so still yields two directions.
    if (aA < tol && aC < tol) {
        curvSet2(d1, 1.0, 0.0);
        curvSet2(d2, 0.0, 1.0);
        return 2;
    }
    if (aA < tol && aB < tol) {
        curvSet2(d1, 0.0, 1.0);
        return 1;
    }
    // Here du factors out: du (B dv + C du) = 0. The roots are the v axis and (B, -C), flipped so
    // that du is |B|.
    if (aA < tol) {
        if (!curvUnit2(aB, -curvSign(B) * C, d1, err))
            return 0;
        curvSet2(d2, 0.0, 1.0);
        return 2;
    }
    if (aC < tol && aB < tol) {
        curvSet2(d1, 1.0, 0.0);
        return 1;
    }
    if (aC < tol) {
        double X[2];
        if (!curvUnit2(curvSign(A) * A, -curvSign(A) * B, X, err))
            return 0;
        // The slope -B/A is negative when A and B share a sign; only then does X come before the u
        // axis.
        const bool xFirst = (A > 0.0 && B > 0.0) || (A <= 0.0 && B <= 0.0);
        curvSet2(xFirst ? d1 : d2, X[0], X[1]);
        curvSet2(xFirst ? d2 : d1, 1.0, 0.0);
        return 2;
    }
    const double D = B * B - 4.0 * A * C;
    // No real root. err stays 0, so the caller sees a point without principal directions, not a
    // failure.
    if (D < -tol2)
        return 0;
    // Double root, divided by the larger of A and C: dv/du = -B/(2A) or du/dv = -B/(2C).
    if (D < tol2) {
        if (aA >= aC)
            return curvUnit2(A > 0.0 ? 2.0 * A : -2.0 * A, A > 0.0 ? -B : B, d1, err) ? 1 : 0;
        return curvUnit2(B > 0.0 ? B : -B, B > 0.0 ? -2.0 * C : 2.0 * C, d1, err) ? 1 : 0;
    }
    const double s = std::sqrt(D);
    double p[2][2];
    if (aA >= aC) {
        if (A > 0.0) {
            curvSet2(p[0], 2.0 * A, -B - s);
            curvSet2(p[1], 2.0 * A, s - B);
        } else {
            curvSet2(p[0], -2.0 * A, B - s);
            curvSet2(p[1], -2.0 * A, B + s);
        }
    } else if (C > 0.0) {
        // Rooted in du so that the root taken avoids cancellation; du is
        // kept non-negative.
        if (s < B) {
            curvSet2(p[0], B - s, -2.0 * C);
            curvSet2(p[1], B + s, -2.0 * C);
        } else if (s < -B) {
            curvSet2(p[0], s - B, 2.0 * C);
            curvSet2(p[1], -B - s, 2.0 * C);
        } else {
            curvSet2(p[0], B + s, -2.0 * C);
            curvSet2(p[1], s - B, 2.0 * C);
        }
    } else {
        if (s < -B) {
            curvSet2(p[0], -B - s, 2.0 * C);
            curvSet2(p[1], s - B, 2.0 * C);
        } else if (s < B) {
            curvSet2(p[0], B + s, -2.0 * C);
            curvSet2(p[1], B - s, -2.0 * C);
        } else {
            curvSet2(p[0], s - B, 2.0 * C);
            curvSet2(p[1], B + s, -2.0 * C);
        }
    }
    // A failure on the second root clears d1 as well, so a count of 0 leaves both pairs zero.
    if (!curvUnit2(p[0][0], p[0][1], d1, err) || !curvUnit2(p[1][0], p[1][1], d2, err)) {
        curvSet2(d1, 0.0, 0.0);
        return 0;
    }
    return 2;
}

// Solves L du^2 + 2M du dv + N dv^2 = 0, where the normal curvature vanishes, with the sign and
// order rules of ag_principal_dirs_uv. L = 1, M = 0, N = -4 gives h = 4 and s = 2, hence (4, -2)
// and (4, 2); the form is 16 - 16 = 0 on both.
int ag_asymptotic_dirs_uv(double L, double M, double N, double* d1, double* d2, int* err) {
    int localErr = 0;
    if (err == nullptr)
        err = &localErr;
    *err = 0;
    curvSet2(d1, 0.0, 0.0);
    curvSet2(d2, 0.0, 0.0);
    const double tol = ag_eps10, tol2 = tol * tol;
    const double aL = std::fabs(L), aM = std::fabs(M), aN = std::fabs(N);
    // A single direction is written to both outputs so that callers can
    // use the pair without looking at the count.
    auto one = [&](double a, double b) {
        if (!curvUnit2(a, b, d1, err))
            return 0;
        curvSet2(d2, d1[0], d1[1]);
        return 1;
    };
    if (aL < tol && aN < tol) {
        // The test is for exact zero, not tol: a tiny non-zero M still yields both axes.
        // ag_srf_curvature has already zeroed any M below ag_eps.
        if (M == 0.0)
            return 0;
        curvSet2(d1, 1.0, 0.0);
        curvSet2(d2, 0.0, 1.0);
        return 2;
    }
    if (aL < tol && aM < tol)
        return one(1.0, 0.0);
    if (aL < tol) {
        double X[2];
        if (!curvUnit2(curvSign(N) * N, -2.0 * curvSign(N) * M, X, err))
            return 0;
        const bool xFirst = (N > 0.0 && M > 0.0) || (N <= 0.0 && M <= 0.0);
        curvSet2(xFirst ? d1 : d2, X[0], X[1]);
        curvSet2(xFirst ? d2 : d1, 1.0, 0.0);
        return 2;
    }
    if (aN < tol && aM < tol)
        return one(0.0, 1.0);
    if (aN < tol) {
        if (!curvUnit2(M > 0.0 ? 2.0 * M : -2.0 * M, M > 0.0 ? -L : L, d1, err))
            return 0;
        curvSet2(d2, 0.0, 1.0);
        return 2;
    }
    // A quarter of the usual discriminant, since the middle coefficient is 2M, so the factors 2
    // and 4 of the principal solver drop out. It is negative when L N > M^2, where the surface
    // curves to one side and has no asymptotic direction.
    const double h = M * M - L * N;
    if (h < -tol2)
        return 0;
    if (h < tol2) {
        if (aL < aN)
            return N > 0.0 ? one(N, -M) : one(-N, M);
        return M > 0.0 ? one(M, -L) : one(-M, L);
    }
    const double s = std::sqrt(h);
    double p[2][2];
    if (aL < aN) {
        if (N > 0.0) {
            curvSet2(p[0], N, -M - s);
            curvSet2(p[1], N, s - M);
        } else {
            curvSet2(p[0], -N, M - s);
            curvSet2(p[1], -N, M + s);
        }
    } else if (L > 0.0) {
        if (M > s) {
            curvSet2(p[0], M - s, -L);
            curvSet2(p[1], M + s, -L);
        } else if (s < -M) {
            curvSet2(p[0], s - M, L);
            curvSet2(p[1], -M - s, L);
        } else {
            curvSet2(p[0], M + s, -L);
            curvSet2(p[1], s - M, L);
        }
    } else {
        if (s < -M) {
            curvSet2(p[0], -M - s, L);
            curvSet2(p[1], s - M, L);
        } else if (M > s) {
            curvSet2(p[0], M + s, -L);
            curvSet2(p[1], M - s, -L);
        } else {
            curvSet2(p[0], s - M, L);
            curvSet2(p[1], M + s, -L);
        }
    }
    if (!curvUnit2(p[0][0], p[0][1], d1, err) || !curvUnit2(p[1][0], p[1][1], d2, err)) {
        curvSet2(d1, 0.0, 0.0);
        return 0;
    }
    return 2;
}

// Returns -1 for curvatures of opposite sign, 1 for equal signs and 0 otherwise, failures
// included, so status must be read too: 5 for refused input or evaluation, 1 and 2 for the
// principal and asymptotic solvers, 3 and 4 for their tangents without length. Outputs are filled
// as the work proceeds, so status 4 leaves the principal results in place.
int ag_srf_curvature(AG_SRF_EVAL_REQ* req, AG_SURFACE* direct, double* k, double (*pdir)[3],
                     double (*puv)[2], double (*adir)[3], double (*auv)[2], int* status) {
    int localStatus = 0;
    if (status == nullptr)
        status = &localStatus;
    *status = 0;
    // Every output is defined even when the point is refused part way.
    for (int i = 0; i < 2; ++i) {
        if (k != nullptr)
            k[i] = 0.0;
        for (int g = 0; g < 3; ++g) {
            if (pdir != nullptr)
                pdir[i][g] = 0.0;
            if (adir != nullptr)
                adir[i][g] = 0.0;
        }
        for (int g = 0; g < 2; ++g) {
            if (puv != nullptr)
                puv[i][g] = 0.0;
            if (auv != nullptr)
                auv[i][g] = 0.0;
        }
    }
    // direct takes precedence over req->srf and selects the other evaluator below; req is still
    // needed for uv.
    AG_SURFACE* srf = direct != nullptr ? direct : (req != nullptr ? req->srf : nullptr);
    if (req == nullptr || req->uv == nullptr || srf == nullptr || srf->dim != 3 ||
        !std::isfinite(req->uv[0]) || !std::isfinite(req->uv[1])) {
        *status = 5;
        return 0;
    }
    double P[3] = {}, Su[3] = {}, Sv[3] = {}, Suu[3] = {}, Suv[3] = {}, Svv[3] = {};
    AG_DERIV_NODE g[6];
    AG_DERIV_NODE* grid =
        ag_deriv_grid2_init(&g[0], &g[1], &g[2], &g[3], &g[4], &g[5], P, Su, Sv, Suu, Suv, Svv);
    if (direct != nullptr) {
        ag_srf_eval_direct(req->uv[0], req->uv[1], 2, 2, direct, grid);
    } else if (ag_srf_eval_derivs(req->uv[0], req->uv[1], 2, 2, srf, grid) < 0) {
        *status = 5;
        return 0;
    }
    // Stored before the normal is tested, so a degenerate point still reports its position and
    // first derivatives.
    for (int i = 0; i < 3; ++i) {
        if (req->point != nullptr)
            req->point[i] = P[i];
        if (req->su != nullptr)
            req->su[i] = Su[i];
        if (req->sv != nullptr)
            req->sv[i] = Sv[i];
    }
    double E = curvDot3(Su, Su), F = curvDot3(Su, Sv);
    const double G = curvDot3(Sv, Sv);
    double n[3];
    ag_v_cross(Su, Sv, n);
    // E G - F^2 equals |Su x Sv|^2, so W is the length of n. The clamp keeps rounding from putting
    // a negative value under the root.
    const double W = std::sqrt(std::fmax(E * G - F * F, 0.0));
    // Su and Sv are parallel or vanish. This ends with status 0 and zero curvatures, and
    // req->normal receives the unscaled cross product.
    if (!(W >= ag_eps)) {
        if (req->normal != nullptr)
            ag_v_copy(n, req->normal, 3);
        return 0;
    }
    for (double& c : n)
        c /= W;
    if (req->normal != nullptr)
        ag_v_copy(n, req->normal, 3);
    const double L = curvDot3(n, Suu), N = curvDot3(n, Svv);
    double M = curvDot3(n, Suv);
    // The analytic surfaces have orthogonal parameter lines of curvature;
    // rounding in a rational net must not tilt their directions.
    const int type = ag_srf_analytic_type(srf);
    // With F = M = 0 both A and C become 0, so the principal solver returns exactly the u and v
    // axes.
    if (type >= 2 && type <= 6) {
        F = 0.0;
        M = 0.0;
    } else {
        if (std::fabs(F) < ag_eps)
            F = 0.0;
        if (std::fabs(M) < ag_eps)
            M = 0.0;
    }
    double p1[2], p2[2], a1[2], a2[2];
    int err = 0;
    const int np = ag_principal_dirs_uv(E, F, G, L, M, N, p1, p2, &err);
    if (err != 0) {
        *status = 1;
        return 0;
    }
    const int na = ag_asymptotic_dirs_uv(L, M, N, a1, a2, &err);
    if (err != 0) {
        *status = 2;
        return 0;
    }
    // Keeps the asymptotic pair interleaved with the principal one. For p2 along (1, 1) with a1 =
    // (1, 0) and a2 = (0, 1), the pair becomes (0, -1) and (1, 0). A swapped a1 can therefore have
    // negative du.
    if (np == 2 && na == 2 && ag_v2_cross(p2, a2) > 0.0) {
        const double t0 = a1[0], t1 = a1[1];
        curvSet2(a1, -a2[0], -a2[1]);
        curvSet2(a2, t0, t1);
    }
    const double* pd[2] = {p1, p2};
    const double* ad[2] = {a1, a2};
    double kk[2] = {0.0, 0.0};
    for (int i = 0; i < np; ++i) {
        const double du = pd[i][0], dv = pd[i][1];
        double T[3];
        ag_v_combine(du, Su, dv, Sv, T, 3);
        if (ag_v_normalize(T, 3) == 0) {
            *status = 3;
            return 0;
        }
        // Normal curvature is the second form over the first, so the length of (du, dv) cancels.
        // In the example at ag_principal_dirs_uv, (1, -1) gives 2/2 = 1 and (1, 1) gives 6/2 = 3.
        const double num = L * du * du + 2.0 * M * du * dv + N * dv * dv;
        const double den = E * du * du + 2.0 * F * du * dv + G * dv * dv;
        kk[i] = num / den;
        // Rounding noise must not count as a sign in the classification at the end.
        if (std::fabs(kk[i]) < ag_sqrt_eps)
            kk[i] = 0.0;
        if (pdir != nullptr)
            ag_v_copy(T, pdir[i], 3);
        if (puv != nullptr)
            curvSet2(puv[i], du, dv);
        if (k != nullptr)
            k[i] = kk[i];
    }
    // A single asymptotic direction was written to both a1 and a2, so both output slots are filled
    // with it.
    const int nav = na == 1 ? 2 : na;
    for (int i = 0; i < nav; ++i) {
        double T[3];
        ag_v_combine(ad[i][0], Su, ad[i][1], Sv, T, 3);
        if (ag_v_normalize(T, 3) == 0) {
            *status = 4;
            return 0;
        }
        if (adir != nullptr)
            ag_v_copy(T, adir[i], 3);
        if (auv != nullptr)
            curvSet2(auv[i], ad[i][0], ad[i][1]);
    }
    if (np < 2)
        return 0;
    if ((kk[0] < 0.0 && kk[1] > 0.0) || (kk[0] > 0.0 && kk[1] < 0.0))
        return -1;
    if ((kk[0] > 0.0 && kk[1] > 0.0) || (kk[0] < 0.0 && kk[1] < 0.0))
        return 1;
    return 0;
}
