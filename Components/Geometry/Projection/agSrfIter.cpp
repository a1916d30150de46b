/*
 * Refines a starting (u, v) on a surface by repeated tangent-plane steps, towards the foot of a
 * point, a point on a plane, or a point shared by two surfaces. Each pass evaluates the surface
 * into the record's buffers, finds a target in the tangent plane, and lets iterStepTo turn it into
 * a parameter step that ag_srf_uv_step wraps and clamps. The three iterations return the number of
 * passes used, or 0 on failure, and depend on a reasonable start in uv. Two separate helpers give
 * a single second-order projection step and a unit side direction for a curve.
 */
#include "Components/Geometry/Projection/agSrfIter.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <cmath>

namespace {

constexpr double kIterEps = 2.220446049250313e-16;
constexpr double kIterSqrtEps = 1.4901161193847656e-08; // 2^-26
constexpr int kIterSteps = 17;

bool iterFinite3(const double* p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// The point and partials at the record's (u, v); false when the surface
// refused or is not three-dimensional.
bool iterEval(AG_SRF_ITER* it) {
    if (it->srf == nullptr || it->srf->dim != 3)
        return false;
    return ag_srf_point_deriv(it->uv[0], it->uv[1], it->srf, it->S, it->Su, it->Sv) >= 0 &&
           iterFinite3(it->S) && iterFinite3(it->Su) && iterFinite3(it->Sv);
}

// N, lo and hi are not tested because they are optional; each user checks them for null.
bool iterUsable(const AG_SRF_ITER* it) {
    return it != nullptr && it->srf != nullptr && it->uv != nullptr && it->S != nullptr &&
           it->Su != nullptr && it->Sv != nullptr && std::isfinite(it->uv[0]) &&
           std::isfinite(it->uv[1]);
}

// The tolerance of the plane and two-surface iterations: precision mode
// works to the point tolerance.
double iterTolerance(double x, bool* precise) {
    *precise = x <= 0;
    return *precise ? ag_tol_point : x;
}

// The (u, v) step that carries S to F in the tangent plane.
bool iterStepTo(AG_SRF_ITER* it, const double* F) {
    double duv[2];
    if (ag_lines_closest_params(F, it->S, it->Su, it->Sv, duv) == 0 || !std::isfinite(duv[0]) ||
        !std::isfinite(duv[1]))
        return false;
    ag_srf_uv_step(it->uv, duv, it->lo, it->hi, it->srf);
    return true;
}

} // namespace

// Stores the pointers without copying, so the buffers must outlive the record, and the iterations
// overwrite uv, S, Su and Sv in place.
AG_SRF_ITER* ag_srf_iter_init(AG_SRF_ITER* it, AG_SURFACE* srf, double* uv, double* S, double* Su,
                              double* Sv, double* N, const double* lo, const double* hi) {
    if (it == nullptr)
        return nullptr;
    it->srf = srf;
    it->uv = uv;
    it->S = S;
    it->Su = Su;
    it->Sv = Sv;
    it->N = N;
    it->lo = lo;
    it->hi = hi;
    return it;
}

void ag_srf_uv_step(double* uv, const double* step, const double* lo, const double* hi,
                    AG_SURFACE* srf) {
    if (uv == nullptr || step == nullptr)
        return;
    uv[0] += step[0];
    uv[1] += step[1];
    double d[4];
    // Without a surface or its domain the step stays applied, but is neither wrapped nor clamped.
    if (srf == nullptr || ag_domain(srf, d) != 0)
        return;
    const int form[2] = {srf->formu, srf->formv};
    for (int k = 0; k < 2; ++k) {
        const double a = d[k], b = d[k + 2], period = b - a;
        if (!std::isfinite(uv[k]))
            continue;
        // Whole periods at once: a wild step must not loop for long.
        if (form[k] == 2 && period > 0 && (uv[k] < a || uv[k] > b)) {
            // On the domain 0..1, 2.3 loses floor(2.3) = 2 periods and becomes 0.3, while -0.25
            // gains one and becomes 0.75. The test after it catches a result that rounding has
            // left just above b.
            uv[k] -= std::floor((uv[k] - a) / period) * period;
            if (uv[k] > b)
                uv[k] = b;
        }
        // Limits apply after wrapping, so they must be given in the base period. Without them the
        // domain is widened by 1e-10, which lets a point on the edge move by rounding.
        const double mn = lo != nullptr ? lo[k] : a - 1e-10;
        const double mx = hi != nullptr ? hi[k] : b + 1e-10;
        if (uv[k] < mn)
            uv[k] = mn;
        else if (uv[k] > mx)
            uv[k] = mx;
    }
}

int ag_srf_project_pt(const double* P, AG_SRF_ITER* it, double* Q, double x) {
    if (P == nullptr || Q == nullptr || !iterUsable(it) || !iterFinite3(P))
        return 0;
    const bool precise = x <= 0;
    // A negative x keeps its size as a finer tolerance, capped at the point tolerance; a positive
    // x is never taken below the point tolerance.
    x = precise ? std::fmax(x, -ag_tol_point) : std::fmax(x, ag_tol_point);
    const double x2 = x * x;
    double cprev = 1e10;
    bool done = false;
    int k = 0;
    do {
        ++k;
        if (!iterEval(it))
            return 0;
        double N[3];
        ag_v_cross(it->Su, it->Sv, N);
        const double nn = ag_v_dot(N, N, 3);
        // nn is a squared length, so this refuses normals shorter than about 1.5e-8 before the
        // divisions by nn.
        if (nn < kIterEps)
            return 0;
        if (it->N != nullptr)
            ag_v_scale(1.0 / std::sqrt(nn), N, it->N, 3);
        double w[3];
        ag_v_sub(P, it->S, w, 3);
        // Q is the foot of P on the tangent plane; dividing by nn allows for N not being a unit
        // vector. With S at the origin, N = (0, 0, 2) and P = (3, 4, 5), the factor is 10 / 4 =
        // 2.5 and Q = (3, 4, 0).
        ag_v_add_scaled(P, -ag_v_dot(w, N, 3) / nn, N, Q, 3);
        const double c = ag_v_dist2(it->S, Q, 3);
        if (c <= x2 * 1e-5) {
            // Converged. The last correction is still taken: it costs one
            // evaluation and, the iteration being quadratic near a point on
            // the surface, leaves (u, v) exact to rounding instead of off
            // by the size of the stopping test.
            if (c > 0 && iterStepTo(it, Q) && !iterEval(it))
                return 0;
            return k;
        }
        if (!iterStepTo(it, Q))
            return 0;
        done = c <= x2;
        // c is a squared distance, so a fall by a factor 4 means the correction at least halved.
        // Only then does another pass follow.
        if (precise && done) {
            if (c < cprev / 4)
                done = false;
            cprev = c;
        }
    } while (!done && k <= kIterSteps - 1);
    // Precision mode goes on while the correction shrinks fast; a
    // correction that already met the tolerance when the steps ran out is
    // a success, not a failure.
    const double last = ag_v_dist2(Q, it->S, 3);
    if (!done && !(precise && last <= x2) && last > ag_v_len(it->S, 3) * 2.220446049250313e-15)
        return 0;
    // The last step moved (u, v) after the evaluation, so S and the partials are brought up to
    // date here.
    return iterEval(it) ? k : 0;
}

// Looks for the surface point on the plane through Q with normal R that is near P. The flag
// reports a failed evaluation or normal and can be 1 beside a non-zero result, so callers must
// look at both.
int ag_srf_plane_pt(const double* P, AG_SRF_ITER* it, const double* Q, const double* R, double x,
                    int* flag) {
    int localFlag = 0;
    int& fl = flag != nullptr ? *flag : localFlag;
    fl = 0;
    if (P == nullptr || Q == nullptr || R == nullptr || !iterUsable(it) || !iterFinite3(P) ||
        !iterFinite3(Q) || !iterFinite3(R))
        return 0;
    bool precise = false;
    x = iterTolerance(x, &precise);
    double prev = 100;
    auto normal = [&](double* N) {
        if (!iterEval(it))
            return false;
        ag_v_cross(it->Su, it->Sv, N);
        if (!ag_v_normalize(N, 3))
            return false;
        if (it->N != nullptr)
            ag_v_copy(N, it->N, 3);
        return true;
    };
    for (int k = 1; k <= kIterSteps; ++k) {
        double N[3], L[3], M[3];
        if (!normal(N)) {
            fl = 1;
            return 0;
        }
        // L runs along the line where the tangent plane meets the given plane; M lies in the
        // tangent plane, square to L.
        ag_v_cross(R, N, L);
        ag_v_cross(L, N, M);
        const double m = ag_v_dot(M, R, 3);
        // m equals -(L . L), so this one test guards both divisions below. For a unit R it refuses
        // planes whose angle has a sine under about 1.2e-4.
        if (std::fabs(m) < kIterSqrtEps)
            return 0;
        double A[3], F[3], w[3];
        ag_v_sub(Q, it->S, w, 3);
        // A is where the line is reached from S along M, and F is P's foot on that line. With S =
        // 0, N = (0, 0, 1), R = (1, 0, 0), Q = (2, 0, 0) and P = (5, 3, 1), A = (2, 0, 0) and F =
        // (2, 3, 0).
        ag_v_add_scaled(it->S, ag_v_dot(w, R, 3) / m, M, A, 3);
        ag_v_sub(P, A, w, 3);
        ag_v_add_scaled(A, ag_v_dot(w, L, 3) / ag_v_dot(L, L, 3), L, F, 3);
        const double c = ag_v_dist(F, it->S, 3);
        if (!iterStepTo(it, F))
            return 0;
        const bool met = c * c <= x * x;
        bool done = met;
        // Precision mode goes on while the correction shrinks by more than
        // a factor 4, down to the floor of the foot iteration.
        if (precise && done && c * c > x * x * 1e-5) {
            if (4 * c < prev)
                done = false;
            prev = c;
        }
        if (done || (met && k == kIterSteps)) {
            double Nf[3];
            if (!normal(Nf))
                fl = 1;
            // A point whose normal vanishes, such as a pole, still counts as found if the surface
            // evaluates there; just the flag tells of it.
            return fl != 0 && !iterEval(it) ? 0 : k;
        }
    }
    return 0;
}

// Works as ag_srf_plane_pt does, with the second surface's tangent plane in place of the fixed
// plane, and steps both records towards the same Q in each pass.
int ag_srf_srf_pt(const double* P, AG_SRF_ITER* a, AG_SRF_ITER* b, double* Q, double x) {
    if (P == nullptr || Q == nullptr || !iterUsable(a) || !iterUsable(b) || !iterFinite3(P))
        return 0;
    bool precise = false;
    x = iterTolerance(x, &precise);
    double prev = 100;
    // Short normals are normalised where that can be done safely; longer
    // ones keep their length, which only scales the line's parameters.
    auto normalOf = [](const AG_SRF_ITER* it, double* N) {
        ag_v_cross(it->Su, it->Sv, N);
        const double n2 = ag_v_dot(N, N, 3);
        // The limit on n2 is about 1.2e-4, so normals shorter than about 0.011 are scaled to unit
        // length, and those of 1.5e-8 or less are refused.
        if (n2 < std::sqrt(kIterSqrtEps)) {
            const double n = std::sqrt(n2);
            if (n <= kIterSqrtEps)
                return false;
            ag_v_scale(1.0 / n, N, N, 3);
        }
        return true;
    };
    for (int k = 1; k <= kIterSteps; ++k) {
        double NA[3], NB[3], L[3], M[3];
        if (!iterEval(a) || !iterEval(b) || !normalOf(a, NA) || !normalOf(b, NB))
            return 0;
        ag_v_cross(NB, NA, L);
        ag_v_cross(L, NA, M);
        const double m = ag_v_dot(M, NB, 3);
        if (std::fabs(m) < kIterSqrtEps)
            return 0;
        double A0[3], w[3];
        ag_v_sub(b->S, a->S, w, 3);
        // m is again -(L . L), as L is the cross product of the two normals, so nearly parallel
        // tangent planes have already been refused.
        ag_v_add_scaled(a->S, ag_v_dot(w, NB, 3) / m, M, A0, 3);
        ag_v_sub(P, A0, w, 3);
        ag_v_add_scaled(A0, ag_v_dot(w, L, 3) / ag_v_dot(L, L, 3), L, Q, 3);
        const double da = ag_v_dist(Q, a->S, 3), db = ag_v_dist(Q, b->S, 3);
        if (!iterStepTo(a, Q) || !iterStepTo(b, Q))
            return 0;
        // Both surfaces must meet the tolerance in the same pass; the precision test then watches
        // the sum of the two corrections.
        const bool met = da * da <= x * x && db * db <= x * x;
        bool done = met;
        if (precise && done && (da + db) * (da + db) > x * x * 1e-5) {
            if (4 * (da + db) < prev)
                done = false;
            prev = da + db;
        }
        if (done || (met && k == kIterSteps))
            return iterEval(a) && iterEval(b) ? k : 0;
    }
    return 0;
}

// Computes one Newton step for a stationary distance to P but does not apply it: *u and *v stay as
// they are, and the caller adds du and dv. On failure flag is 1 and du, dv and measure keep their
// old values.
int ag_srf_proj_step(AG_SRF_PROJ_STEP* rec) {
    if (rec == nullptr || rec->u == nullptr || rec->v == nullptr || rec->srf == nullptr ||
        rec->P == nullptr) {
        if (rec != nullptr)
            rec->flag = 1;
        return 1;
    }
    double S[4], Su[4], Sv[4], Suu[4], Suv[4], Svv[4];
    if (rec->srf->dim != 3 ||
        ag_srf_point_deriv2(*rec->u, *rec->v, rec->srf, S, Su, Sv, Suu, Suv, Svv) < 0) {
        rec->flag = 1;
        return 1;
    }
    double q[3];
    ag_v_sub(rec->P, S, q, 3);
    // E, F and G are half the second derivatives of the squared distance; the q terms bring in the
    // surface's curvature.
    const double E = ag_v_dot(Su, Su, 3) - ag_v_dot(q, Suu, 3);
    const double F = ag_v_dot(Su, Sv, 3) - ag_v_dot(q, Suv, 3);
    const double G = ag_v_dot(Sv, Sv, 3) - ag_v_dot(q, Svv, 3);
    const double r1 = ag_v_dot(q, Su, 3), r2 = ag_v_dot(q, Sv, 3);
    const double det = E * G - F * F;
    if (det == 0 || !std::isfinite(det)) {
        rec->flag = 1;
        return 1;
    }
    // Cramer's rule. On a plane with Su = (1, 0, 0), Sv = (0, 2, 0) and q = (3, 4, 5), r1 = 3, r2
    // = 8 and det = 4, which gives du = 3 and dv = 2, the exact foot.
    rec->du = (G * r1 - F * r2) / det;
    rec->dv = (E * r2 - F * r1) / det;
    rec->flag = 0;
    const double uu = ag_v_dot(Su, Su, 3), vv = ag_v_dot(Sv, Sv, 3);
    // The measure is the sum of the squared cosines between q and the two partials, times w, so it
    // goes to zero as q becomes square to the surface. The tolerance term keeps the divisor
    // positive when P lies on the surface.
    if (uu > 0 && vv > 0)
        rec->measure = (r2 * r2 / vv + r1 * r1 / uu) * rec->w /
                       (ag_v_dot(q, q, 3) + ag_tol_point * ag_tol_point);
    return 0;
}

int ag_crv_side_dir(void* crv, double t, int toward, const double* P, double* D) {
    if (crv == nullptr || D == nullptr)
        return 0;
    const int dim = ag_dim(crv);
    if (dim != 3)
        return 0;
    double C[3], C1[3], C2[3], B[3], dir[3];
    if (ag_eval_deriv2(t, crv, C, C1, C2) < 0)
        return 0;
    ag_v_cross(C2, C1, B);
    const double limit = 2.220446049250313e-15;
    if (toward != 0 && P != nullptr) {
        double v[3], T[3];
        ag_v_sub(P, C, v, 3);
        const double l = ag_v_len(C1, 3);
        if (l > limit)
            ag_v_scale(1.0 / l, C1, T, 3);
        else
            ag_v_zero(T, 3);
        // Removes the part of P - C along the tangent. Where the tangent vanishes T is zero, and
        // the direction is simply from the curve point to P.
        ag_v_add_scaled(v, -ag_v_dot(v, T, 3), T, dir, 3);
    } else {
        int planar = 0;
        const int id = ag_class_id(crv);
        if (id == AG_SPLINE_ID)
            planar = ag_spline_plane_normal(static_cast<AG_SPLINE*>(crv), dir);
        else if (id == AG_CURVE_ID)
            planar = ag_curve_plane_normal(static_cast<AG_CURVE*>(crv), dir);
        // A planar curve uses its plane's normal, which does not depend on t. Otherwise C2 x C1
        // serves, unless it is too short, as on a straight stretch.
        if (planar != 1) {
            if (ag_v_len(B, 3) >= ag_tol_point) {
                ag_v_copy(B, dir, 3);
            } else {
                // Picks an axis along which C1 is not the largest component, so the two cannot be
                // parallel; the double cross product then leaves the axis's part square to C1. For
                // C1 = (1, 0, 0), k = 2 and dir = (0, 0, 1).
                const int k = std::fabs(C1[0]) > std::fabs(C1[2])   ? 2
                              : std::fabs(C1[1]) < std::fabs(C1[0]) ? 1
                                                                    : 0;
                double e[3] = {0, 0, 0}, w[3];
                e[k] = 1;
                ag_v_cross(C1, e, w);
                ag_v_cross(w, C1, dir);
            }
        }
    }
    const double l = ag_v_len(dir, 3);
    // Too short to normalise: D still receives the raw vector, whereas the earlier returns of 0
    // leave D unwritten.
    if (l < limit) {
        ag_v_copy(dir, D, 3);
        return 0;
    }
    ag_v_scale(1.0 / l, dir, D, 3);
    return 1;
}
