#include "Components/Geometry/Projection/agConicHelpers.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agMatrix.h"
#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agSort.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"

#include <cmath>

int ag_reverse_tangents = 0;

namespace {

// Cross product measure of the weight construction: N . (a x b) in 3-D,
// the plane cross product in 2-D.
double helperCross(const double* a, const double* b, const double* N, int dim) {
    if (dim == 2)
        return ag_v2_cross(a, b);
    double c[3];
    ag_v_cross(a, b, c);
    return ag_v_dot(N, c, 3);
}

void helperTriangle(const double* P, const double* R, const double* S, const double* X,
                    const double* N, int dim, double* c) {
    double a[3], b[3], e[3];
    ag_v_sub(S, R, a, dim);
    ag_v_sub(X, R, b, dim);
    ag_v_sub(P, R, e, dim);
    c[0] = helperCross(a, b, N, dim);
    c[1] = helperCross(e, a, N, dim);
    c[2] = helperCross(b, e, N, dim);
}

// Foot of R on the line P + lambda e.
void helperFoot(const double* P, const double* e, const double* R, double* F, int dim) {
    double d[3];
    ag_v_sub(R, P, d, dim);
    const double ee = ag_v_dot(e, e, dim);
    ag_v_add_scaled(P, ag_v_dot(d, e, dim) / ee, e, F, dim);
}

} // namespace

int ag_lines_meet(const double* P, const double* U, const double* Q, const double* V, double* X,
                  int dim) {
    double W[3];
    ag_v_sub(Q, P, W, dim);
    const double a = ag_v_dot(U, U, dim), b = ag_v_dot(U, V, dim), c = ag_v_dot(W, U, dim);
    const double d = ag_v_dot(V, V, dim), e = ag_v_dot(W, V, dim);
    const double g = a * d - b * b;
    if (std::fabs(g) > AG_SQRT_EPS) {
        const double s = (d * c - e * b) / g, r = (e * a - b * c) / g;
        if (s > AG_TOL_PT10 && r > AG_TOL_PT10) {
            ag_v_add_scaled(P, s, U, X, dim);
            return 1;
        }
    }
    ag_v_midpoint(P, Q, X, dim);
    return 0;
}

int ag_lines_closest_3d(const double* P, const double* U, const double* Q, const double* V,
                        double* X, double* Y) {
    double W[3];
    ag_v_sub(Q, P, W, 3);
    const double a = ag_v_dot(U, U, 3), b = ag_v_dot(U, V, 3), c = ag_v_dot(W, U, 3);
    const double d = ag_v_dot(V, V, 3), e = ag_v_dot(W, V, 3);
    double xy[2];
    if (1 - b > AG_SQRT_EPS && ag_solve2x2(xy, a, b, c, b, d, e) == 1) {
        ag_v_add_scaled(P, xy[0], U, X, 3);
        ag_v_add_scaled(Q, -xy[1], V, Y, 3);
        const double x = xy[0], y = xy[1];
        if (x > AG_TOL_PT10 && y > AG_TOL_PT10 && x / (x + y) > 0.1 && x / (x + y) < 0.9)
            return ag_v_dist(X, Y, 3) <= AG_TOL_PT ? 1 : 2;
    }
    ag_v_midpoint(Q, P, X, 3);
    ag_v_copy(X, Y, 3);
    return 0;
}

int ag_same_sign3(double a, double b, double c) {
    return (a >= 0 && b > 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0) ? 1 : 0;
}

int ag_conic_shoulder(const double* P, const double* Q, const double* R, const double* S,
                      double* ratio) {
    *ratio = 0.5;
    double a[3], b[3];
    ag_v_sub(R, P, a, 3);
    ag_v_sub(Q, P, b, 3);
    const double T = ag_v3_cross_len(a, b);
    ag_v_sub(R, S, a, 3);
    ag_v_sub(Q, S, b, 3);
    const double tqr = ag_v3_cross_len(a, b);
    ag_v_sub(P, S, a, 3);
    ag_v_sub(R, S, b, 3);
    const double tpr = ag_v3_cross_len(a, b);
    ag_v_sub(Q, S, a, 3);
    ag_v_sub(P, S, b, 3);
    const double tpq = ag_v3_cross_len(a, b);
    if (T < tqr + tpr || T < tqr + tpq || T < tpr + tpq)
        return 0;
    if (tqr < 0.001 * T || tpr < 0.001 * T || tpq < 0.001 * T)
        return 0;
    const double den = 2 * std::sqrt(tpq * tqr) + tpr;
    if (den < AG_EPS10)
        return 0;
    *ratio = tpr / den;
    return 1;
}

void ag_conic_weight_2d(const double* P, const double* U, const double* R, const double* S,
                        const double* V, double* X, double* w, int* status) {
    double c[3];
    if (ag_lines_meet(P, U, S, V, X, 2) == 1) {
        helperTriangle(P, R, S, X, nullptr, 2, c);
        if (ag_same_sign3(c[0], c[1], c[2]) && std::fabs(c[0]) > AG_EPS10 &&
            std::fabs(c[1]) > AG_EPS10 && std::fabs(c[2]) > AG_EPS10) {
            const double q = std::sqrt(std::fabs(c[0]) * std::fabs(c[2]));
            if (2 * q < AG_EPS10) {
                ag_status(1349, 1, 904, 2, status);
                return;
            }
            *w = std::fabs(c[1]) / (2 * q);
            if (*w >= 0.01 && *w <= 99)
                return;
        }
    }
    double e[2], F[2];
    ag_v_sub(S, P, e, 2);
    if (ag_v_dot(e, e, 2) < AG_EPS10) {
        ag_status(1349, 1, 904, 2, status);
        return;
    }
    helperFoot(P, e, R, F, 2);
    ag_v_combine(2.0, R, -1.0, F, X, 2);
    helperTriangle(P, R, S, X, nullptr, 2, c);
    *w = 1.0;
    if (ag_same_sign3(c[0], c[1], c[2]) && std::fabs(c[0]) > AG_EPS10 &&
        std::fabs(c[1]) > AG_EPS10 && std::fabs(c[2]) > AG_EPS10) {
        const double v = std::fabs(c[1]) / (2 * std::sqrt(std::fabs(c[0]) * std::fabs(c[2])));
        if (v >= 0.01 && v <= 99)
            *w = v;
    }
}

void ag_conic_weight_3d(const double* P, const double* U, const double* R, const double* S,
                        const double* V, const double* N, double* X, double* w, int* status) {
    if (ag_lines_meet(P, U, S, V, X, 3) == 1) {
        double c[3];
        helperTriangle(P, R, S, X, N, 3, c);
        const double small = 0.001 * (std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]));
        if (ag_same_sign3(c[0], c[1], c[2]) && std::fabs(c[0]) >= small &&
            std::fabs(c[1]) >= small && std::fabs(c[2]) >= small && small > 0)
            *w = std::fabs(c[1]) / (2 * std::sqrt(std::fabs(c[0]) * std::fabs(c[2])));
        else
            *w = 1.0;
        return;
    }
    double e[3], M[3], F[3];
    ag_v_sub(S, P, e, 3);
    if (ag_v_dot(e, e, 3) < AG_TOL_PT2) {
        ag_status(1375, 1, 904, 3, status);
        return;
    }
    *w = 1.0;
    ag_v_midpoint(P, S, M, 3);
    helperFoot(P, e, R, F, 3);
    if (ag_v_dist(R, F, 3) <= AG_TOL_PT)
        ag_v_copy(M, X, 3);
    else
        ag_v_combine(2.0, R, -1.0, M, X, 3);
}

int ag_chord_cross_ratio(const double* P0, const double* P1, int mode, const double* A,
                         const double* B, double x, double* f, double* g) {
    *f = *g = 0.5;
    if (mode == 0 || ag_v_dist(A, B, 3) <= AG_TOL_PT)
        return 0;
    if (mode == 1) {
        double M[3], d[3], e[3], X[3];
        ag_v_midpoint(P0, P1, M, 3);
        ag_v_sub(M, A, d, 3);
        ag_v_sub(B, A, e, 3);
        const double dd = ag_v_dot(d, d, 3);
        *f = dd < AG_EPS ? 0.5 : ag_v_dot(e, d, 3) / dd;
        if (!(*f > 0.1 && *f < 0.9)) {
            *f = 0.5;
            return 0;
        }
        ag_v_add_scaled(A, *f, d, X, 3);
        return ag_v_dist(X, B, 3) <= AG_TOL_PT ? 1 : 0;
    }
    double e[3], c[3], w[3], sol[2];
    ag_v_sub(B, A, e, 3);
    ag_v_sub(P1, P0, c, 3);
    ag_v_sub(P0, A, w, 3);
    const double ee = ag_v_dot(e, e, 3), ec = ag_v_dot(e, c, 3), cc = ag_v_dot(c, c, 3);
    if (ag_solve2x2(sol, ee, -ec, ag_v_dot(w, e, 3), ec, -cc, ag_v_dot(w, c, 3)) != 1 ||
        sol[0] == 0.0)
        return 0;
    *f = 1 / sol[0];
    *g = sol[1];
    if (!(*f > 0.1 && *f < 0.9 && *g > 0 && *g < 1)) {
        *f = *g = 0.5;
        return 0;
    }
    const double L = std::sqrt(cc);
    if (L < 2 * x)
        *g = 0.5;
    else if (*g < 0.45)
        *g = std::fmin(*g + 2 * x / L, 0.5);
    else if (*g > 0.55)
        *g = std::fmax(*g - 2 * x / L, 0.5);
    return 1;
}

void ag_principal_axes(const double* mo, const double* P, const double* Q, double tol,
                       double* axis1, double* axis2, double* axis3, double* value1, double* value2,
                       double* value3, int* status) {
    const double dx = Q[0] - P[0], dy = Q[1] - P[1], dz = Q[2] - P[2];
    const double s1 = mo[0], sx = mo[1], sy = mo[2], sz = mo[3];
    const double Sxx = mo[4] - 2 * dx * sx + dx * dx * s1;
    const double Syy = mo[5] - 2 * dy * sy + dy * dy * s1;
    const double Szz = mo[6] - 2 * dz * sz + dz * dz * s1;
    const double Syz = mo[7] - dy * sz - dz * sy + dy * dz * s1;
    const double Sxz = mo[8] - dx * sz - dz * sx + dx * dz * s1;
    const double Sxy = mo[9] - dx * sy - dy * sx + dx * dy * s1;
    double a[3][3] = {{Syy + Szz, -Sxy, -Sxz}, {-Sxy, Sxx + Szz, -Syz}, {-Sxz, -Syz, Sxx + Syy}};
    double v[3][3];
    double* A[3] = {a[0], a[1], a[2]};
    double* Vr[3] = {v[0], v[1], v[2]};
    int flag = 0;
    ag_mat_jacobi_eigen(A, Vr, 3, 300, tol, &flag);
    if (status != nullptr)
        *status = flag;
    int perm[3], signs[3];
    ag_mat3_nearest_axes(Vr, perm, signs);
    double* axes[3] = {axis1, axis2, axis3};
    double* values[3] = {value1, value2, value3};
    for (int k = 0; k < 3; ++k) {
        const int col = perm[k];
        for (int i = 0; i < 3; ++i)
            axes[k][i] = signs[k] * v[i][col];
        *values[k] = a[col][col];
    }
}

int ag_angle_roots(const double* p, int dp, const double* q, int dq, double* angles) {
    // r(x) = p(x)^2 - (1 - x^2) q(x)^2
    double pp[64], qq[64], oneMinus[3] = {1, 0, -1}, t[64], r[64];
    int dpp = -1, dqq = -1, dt = -1, dr = -1;
    if (dp > 30 || dq > 30)
        return 0;
    ag_poly_mul(p, dp, p, dp, pp, &dpp);
    ag_poly_mul(q, dq, q, dq, qq, &dqq);
    ag_poly_mul(oneMinus, 2, qq, dqq, t, &dt);
    ag_poly_sub(pp, dpp, t, dt, r, &dr);
    double sum = 0;
    for (int i = 0; i <= dr; ++i)
        sum += std::fabs(r[i]);
    if (dr < 0 || sum <= AG_TOL_PT)
        return -1;
    double xs[64];
    const int n = ag_poly_roots(r, dr, -1.0, 1, 1.0, 1, xs);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const double x = ag_clamp(xs[i], -1.0, 1.0);
        const double th = std::acos(x);
        angles[count++] = th;
        if (std::fabs(x * x - 1) > 1e-6)
            angles[count++] = 6.283185307179586 - th;
    }
    ag_sort_dbl(angles, count);
    return count;
}

int ag_pt_is_new(const double (*points)[3], int count) {
    for (int i = 0; i < count; ++i)
        if (ag_v_dist2(points[i], points[count], 3) < AG_TOL_PT2)
            return 0;
    return 1;
}

void ag_srf_clamp_open_uv(double* v, AG_SURFACE* srf, double* u) {
    if (srf == nullptr || (srf->formu != 0 && srf->formv != 0))
        return;
    double U[2], V[2];
    if (ag_srf_domain(srf, U, V) != 0)
        return;
    if (srf->formu == 0)
        *u = ag_clamp(*u, U[0], U[1]);
    if (srf->formv == 0)
        *v = ag_clamp(*v, V[0], V[1]);
}

void ag_set_reverse_tangents(int flag) {
    ag_reverse_tangents = flag;
}

double ag_crv_plane_dist_cb(double t, void* record) {
    auto* rec = static_cast<AG_CRV_PLANE_DIST_REC*>(record);
    double C[3] = {0, 0, 0};
    rec->eval(t, rec->data, C, nullptr);
    double d[3] = {0, 0, 0};
    ag_v_sub(C, rec->Q, d, rec->dim);
    return ag_v_dot(d, rec->N, rec->dim);
}

int ag_crv_on_srf_cb(double t, void* record, double* P, double* T) {
    auto* rec = static_cast<AG_CRV_ON_SRF_REC*>(record);
    double uv[2], duv[2] = {0, 0};
    if (T != nullptr)
        ag_eval_deriv(t, rec->uv, uv, duv);
    else
        ag_eval_point(t, rec->uv, uv);
    ag_srf_clamp_open_uv(&uv[1], rec->srf, &uv[0]);
    double Su[3], Sv[3];
    ag_srf_eval_deriv(uv[0], uv[1], rec->srf, P, Su, Sv);
    if (T != nullptr) {
        ag_v_combine(duv[0], Su, duv[1], Sv, T, 3);
        if (ag_v_len(T, 3) > AG_TOL_PT)
            ag_v_normalize(T, 3);
    }
    return 0;
}

void ag_fit_interval_halves(const AG_FIT_INTERVAL* whole, AG_FIT_INTERVAL* first,
                            AG_FIT_INTERVAL* second) {
    first->P0 = whole->P0;
    first->T0 = whole->T0;
    first->t0 = whole->t0;
    first->P1 = whole->Pm;
    first->T1 = whole->Tm;
    first->t1 = whole->tm;
    second->P0 = whole->Pm;
    second->T0 = whole->Tm;
    second->t0 = whole->tm;
    second->P1 = whole->P1;
    second->T1 = whole->T1;
    second->t1 = whole->t1;
}

void ag_between_test(const double* P, double x, const double* T, AG_BETWEEN_REC* rec, int dim) {
    double PA[3], PB[3], MP[3];
    ag_v_sub(P, rec->A, PA, dim);
    ag_v_sub(P, rec->B, PB, dim);
    rec->result = 0;
    const double d = ag_v_dot(T, rec->dA, dim), e = ag_v_dot(PA, rec->dA, dim);
    const double f = ag_v_dot(PA, T, dim), g = 1 - d * d;
    if (std::fabs(g) <= AG_SQRT_EPS)
        return;
    const double h = ag_v_dot(T, rec->dB, dim), l = ag_v_dot(PB, rec->dB, dim);
    const double m = ag_v_dot(PB, T, dim), o = 1 - h * h;
    if (std::fabs(o) <= AG_SQRT_EPS)
        return;
    ag_v_sub(rec->M, P, MP, dim);
    const double t = ag_v_dot(MP, T, dim);
    const double sA = (d * e - f) / g, sB = (h * l - m) / o;
    if (std::fabs(sA) < x && std::fabs(sB) < x && std::fabs(t) < x) {
        rec->result = 1;
        return;
    }
    const double w = AG_TOL_PT10, tau = AG_TOL_PT;
    if ((sA > w && sB > w && tau < t && t < sB - tau && t < sA - tau) ||
        (sA < -w && sB < -w && t < -tau && t > sB + tau && t > sA + tau))
        rec->result = 2;
}
