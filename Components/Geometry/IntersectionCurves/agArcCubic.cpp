/*
 * Does the closed-form arithmetic behind the arc fit: the plane that picks the shoulder point, the
 * weights and inner control points made from the shape ratios, and the kind of an arc. The
 * functions share no state, but the weight step moves its tangent-line points in place, so the mid
 * plane and the ratios must be taken before it.
 */
#include "Components/Geometry/IntersectionCurves/agArcCubic.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>

void ag_arc_cubic_weights(double sigma, double alpha, const double* P0, double* X0, double* X2,
                          const double* P2, double* wA, double* wB) {
    // sigma must not be 1, where this divides by 0. With sigma = alpha = 0.5, d, g and f2 are 3, c
    // is 2/3, and l and f3 are 1/3: both weights come out as 1, and each inner point lies two
    // thirds of the way from its end to the tangent-line point.
    const double d = (sigma + 1) / (1 - sigma);
    const double f1 = sigma * (1 - 2 * alpha);
    const double g = d * (f1 + 1) + 2 * alpha * f1;
    const double h = 1 - alpha;
    const double f2 = d * (1 - f1) - 2 * f1 * h;
    const double c = (2 * (g * h + alpha * f2) / d + g + f2) * sigma * alpha / f2;
    const double l = 1 - c;
    const double f3 = f2 * l / g;
    const double h2 = h * l + alpha * f3;
    *wA = l * (d / 3) / h2;
    *wB = f3 * (d / 3) / h2;
    for (int i = 0; i < 3; ++i) {
        X0[i] = f3 * P0[i] + (1 - f3) * X0[i];
        X2[i] = l * P2[i] + c * X2[i];
    }
}

int ag_arc_mid_plane(const double* P0, const double* X0, const double* X2, const double* P2,
                     int code, double* M, double* D) {
    double chord[3];
    ag_v_sub(P2, P0, chord, 3);
    const double L = ag_v_len(chord, 3);
    if (!(L >= AG_EPS))
        return 0;
    ag_v_midpoint(P0, P2, M, 3);
    double u[3];
    ag_v_scale(1 / L, chord, u, 3);
    double E[3] = {0, 0, 0};
    if (code == 1) {
        // In the arc's plane, perpendicular to the line from M to the apex.
        double a[3], b[3];
        ag_v_sub(X0, M, a, 3);
        ag_v_cross(chord, a, b);
        ag_v_cross(a, b, E);
    } else if (code == 2) {
        double a[3], b[3];
        ag_v_sub(X2, M, a, 3);
        ag_v_sub(X0, M, b, 3);
        ag_v_cross(a, b, E);
    }
    const double e = ag_v_len(E, 3);
    // The tilted plane is used only while its normal keeps a cosine of at least 0.25 with the
    // chord, an angle up to about 75 degrees; otherwise the plane normal to the chord is taken.
    if ((code == 1 || code == 2) && e >= AG_EPS && std::fabs(ag_v_dot(E, u, 3)) / e >= 0.25) {
        ag_v_scale(1 / e, E, D, 3);
        return 1;
    }
    ag_v_copy(u, D, 3);
    return 1;
}

void ag_uv_cubic_at(double f, const double* P, const double* D0, const double* Q, const double* D2,
                    double* out) {
    const double L = ag_v_dist(P, Q, 2);
    if (L / 3 < AG_TOL_PT) {
        for (int i = 0; i < 2; ++i)
            out[i] = (1 - f) * P[i] + f * Q[i];
        return;
    }
    double B[4][2];
    for (int i = 0; i < 2; ++i) {
        B[0][i] = P[i];
        B[1][i] = P[i] + L / 3 * D0[i];
        B[2][i] = Q[i] - L / 3 * D2[i];
        B[3][i] = Q[i];
    }
    // De Casteljau's steps in place: with k rising, B[k + 1] still holds the previous round's
    // value when it is read, and the curve point ends in B[0].
    for (int r = 1; r < 4; ++r)
        for (int k = 0; k < 4 - r; ++k)
            for (int i = 0; i < 2; ++i)
                B[k][i] = (1 - f) * B[k][i] + f * B[k + 1][i];
    out[0] = B[0][0];
    out[1] = B[0][1];
}

int ag_arc_req_is_straight(const AG_ARC_REQ* req, double tol) {
    return ag_v_dist_to_line(req->Pm, req->P0, req->T0, 3) < tol &&
                   ag_v_dist_to_line(req->Pm, req->P2, req->T2, 3) < tol &&
                   ag_v_dist_to_line(req->P0, req->Pm, req->Tm, 3) < tol &&
                   ag_v_dist_to_line(req->P2, req->Pm, req->Tm, 3) < tol
               ? 1
               : 0;
}

int ag_arc_req_kind(int code, int ratiosFound, const AG_ARC_REQ* req, double tol) {
    // Codes 1 and 2 become kinds 2 and 3 when the ratios were found; otherwise the result is 1 for
    // straight and 0 for not.
    if (code > 0 && ratiosFound != 0)
        return code + 1;
    return ag_arc_req_is_straight(req, tol);
}
