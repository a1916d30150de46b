/*
 * Converts between directions in space and directions in a surface's (u, v) plane. The regular
 * case solves for the combination of the partials Su and Sv closest to the given vector, and the
 * curve lifting repeats that solve for each derivative order after subtracting the surface's own
 * curvature terms. At a pole one partial vanishes and that solve fails, so the pole functions
 * instead look for the position along the collapsed side whose leaving tangent matches the
 * direction. They work on Bezier patches cut from the surface, which moves its current node until
 * the search restores it.
 */
#include "Components/Geometry/Projection/agSrfParamDirs.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agSurfacePrivate.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agPtOnCurve.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"

#include <cmath>
#include <vector>

namespace {

double dirsDot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool dirsFinite3(const double* a) {
    return a != nullptr && std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]);
}

// Su and Sv at (u, v) of a usable 3-D surface; false when it cannot be
// evaluated there.
bool dirsPartials(AG_SURFACE* srf, double u, double v, double* P, double* Su, double* Sv) {
    if (srf == nullptr || srf->dim != 3 || !std::isfinite(u) || !std::isfinite(v))
        return false;
    return ag_srf_point_deriv(u, v, srf, P, Su, Sv) >= 0;
}

// The node (i, j) of a surface's control net, or null.
AG_SNODE* dirsNode(AG_SURFACE* B, int i, int j) {
    AG_SNODE* n = B->node0;
    for (int a = 0; a < i && n != nullptr; ++a)
        n = n->unext;
    for (int b = 0; b < j && n != nullptr; ++b)
        n = n->vnext;
    return n;
}

// Plain point and weight of a control point, whichever form the net keeps.
void dirsPlain(const AG_SURFACE* B, const AG_SNODE* n, double* X, double* w) {
    const bool rational = B->ratu != 0 || B->ratv != 0;
    *w = rational ? n->Pw[B->dim] : 1.0;
    // Negative flags mean weighted coordinates, which are divided out; a zero weight leaves them
    // as stored.
    const double s = rational && (B->ratu < 0 || B->ratv < 0) && *w != 0.0 ? 1.0 / *w : 1.0;
    for (int g = 0; g < 3; ++g)
        X[g] = n->Pw[g] * s;
}

} // namespace

// Solves the 2x2 normal equations of du * Su + dv * Sv = D, so the part of D along the normal is
// dropped. Su = (2, 0, 0), Sv = (0, 1, 0) and D = (4, 3, 5) give du = 8 / 4 = 2 and dv = 3.
// Parallel or vanishing partials make the system singular. Note that Sv comes before Su in the
// arguments.
int ag_dir_lsq_uv(const double* D, const double* Sv, const double* Su, double* du, double* dv) {
    double out[2] = {0.0, 0.0};
    int ok = 0;
    if (dirsFinite3(D) && dirsFinite3(Su) && dirsFinite3(Sv)) {
        const double a = dirsDot(Su, Su), b = dirsDot(Su, Sv), c = dirsDot(Sv, Sv);
        ok = ag_solve2x2(out, a, b, dirsDot(D, Su), b, c, dirsDot(D, Sv));
    }
    if (du != nullptr)
        *du = ok ? out[0] : 0.0;
    if (dv != nullptr)
        *dv = ok ? out[1] : 0.0;
    return ok;
}

int ag_srf_dir_lsq_uv(AG_SURFACE* srf, const double* D, double u, double v, double* duv) {
    double P[3], Su[3], Sv[3];
    duv[0] = duv[1] = 0.0;
    if (!dirsPartials(srf, u, v, P, Su, Sv))
        return 0;
    return ag_dir_lsq_uv(D, Sv, Su, &duv[0], &duv[1]);
}

// A result of 1 says that the conversion was run; what it reports itself goes to status.
int ag_srf_dir_uv_guarded(AG_SURFACE* srf, const double* D, double u, double v, double* duv,
                          int* status) {
    if (status != nullptr)
        *status = 0;
    duv[0] = duv[1] = 0.0;
    double P[3], Su[3], Sv[3];
    if (!dirsFinite3(D) || !dirsPartials(srf, u, v, P, Su, Sv))
        return 0;
    // A direction along the normal has no image in the parameter plane;
    // converting it would return an arbitrary unit direction.
    if (std::fabs(dirsDot(D, Su)) < ag_eps10 && std::fabs(dirsDot(D, Sv)) < ag_eps10)
        return 0;
    ag_dir_to_uv(D, Su, Sv, duv, status);
    return 1;
}

// Maps duv to du * Su + dv * Sv and normalises it. T is zero on failure, while P may already hold
// the surface point.
int ag_srf_uv_dir_unit(AG_SURFACE* srf, double u, double v, const double* duv, double* P,
                       double* T) {
    double Su[3], Sv[3], X[3];
    double* Pout = P != nullptr ? P : X;
    T[0] = T[1] = T[2] = 0.0;
    if (duv == nullptr || !dirsPartials(srf, u, v, Pout, Su, Sv))
        return 0;
    double V[3];
    ag_v_combine(duv[0], Su, duv[1], Sv, V, 3);
    const double len = ag_v_len(V, 3);
    // Written as a negation so that a length that is not a number is refused too.
    if (!(len >= ag_eps10))
        return 0;
    for (int g = 0; g < 3; ++g)
        T[g] = V[g] / len;
    return 1;
}

// Finds (u, v) for P, then the parameter derivatives that reproduce D1 to D3 as closely as the
// surface allows, and from these the derivatives of the lifted curve. Each order needs the results
// of the one below. Axis 0 keeps only the u component, axis 1 only the v component, other values
// both. Outputs are written as they become known, so a result of 0 can leave the earlier ones
// filled.
int ag_srf_lift_curve_derivs(int k, int axis, const double* P, const double* D1, const double* D2,
                             const double* D3, AG_SURFACE* srf, void* pedge, int refine,
                             double (*derivs)[3], double* first, double* second, double* third,
                             double* u, double* v) {
    if (k < 0 || k > 3 || srf == nullptr || !dirsFinite3(P))
        return 0;
    if ((k >= 1 && !dirsFinite3(D1)) || (k >= 2 && !dirsFinite3(D2)) ||
        (k >= 3 && !dirsFinite3(D3)))
        return 0;
    double uv[2] = {0.0, 0.0};
    if (ag_srf_project_point(srf, P, 0, uv) < 0)
        return 0;
    // With a parameter curve the foot must lie on that curve, so the free projection only supplies
    // the start value for t.
    if (refine == 0 && pedge != nullptr) {
        double dom[2];
        double t = 0.0;
        if (ag_domain(pedge, dom) != 0 || ag_crv_project_point(pedge, uv, 0, &t) != 0)
            return 0;
        auto clampT = [&](double x) { return x < dom[0] ? dom[0] : (x > dom[1] ? dom[1] : x); };
        t = clampT(t);
        // The step limit is a millionth of the curve's domain, but no less than the parameter
        // tolerance.
        const double small = std::fmax(1e-6 * (dom[1] - dom[0]), ag_tol_param);
        for (int it = 0; it < 10; ++it) {
            double q[2], dq[2], S[3], Su[3], Sv[3], T[3];
            if (ag_eval_deriv(t, pedge, q, dq) != 0 || !dirsPartials(srf, q[0], q[1], S, Su, Sv))
                return 0;
            // Chain rule: the tangent in space of the parameter curve carried onto the surface.
            ag_v_combine(dq[0], Su, dq[1], Sv, T, 3);
            const double T2 = dirsDot(T, T);
            if (!(T2 > 0.0))
                break;
            const double D[3] = {P[0] - S[0], P[1] - S[1], P[2] - S[2]};
            // A Gauss-Newton step along the tangent: an offset D = (0.5, 0, 0) with T = (2, 0, 0)
            // moves t by 1 / 4. The clamp keeps t on the curve.
            const double nt = clampT(t + dirsDot(D, T) / T2);
            const double step = std::fabs(nt - t);
            t = nt;
            // The first step never ends the loop, so at least two are taken unless the tangent
            // vanishes.
            if (it >= 1 && step < small)
                break;
        }
        double dq[2];
        // Evaluates once more at the final t, as uv still holds the free projection; dq is not
        // used further.
        if (ag_eval_deriv(t, pedge, uv, dq) != 0)
            return 0;
    }
    if (u != nullptr)
        *u = uv[0];
    if (v != nullptr)
        *v = uv[1];
    // Order 0 still evaluates the first partials, so derivs receives three entries for k = 0.
    const int order = k < 1 ? 1 : k;
    AG_DERIV_REC3 rec;
    for (auto& d : rec.d)
        d[0] = d[1] = d[2] = 0.0;
    AG_DERIV_NODE* grid = ag_deriv_rec3_init(&rec);
    // Trim the grid to the order asked for: entries beyond it stay unlinked.
    if (ag_srf_eval_derivs(uv[0], uv[1], order, order, srf, grid) < 0)
        return 0;
    // Orders 1, 2 and 3 give 3, 6 and 10 entries, for which derivs must have room. They run S, Su,
    // Sv, Suu, Suv, Svv and then the four third partials.
    const int count = (order + 1) * (order + 2) / 2;
    if (derivs != nullptr)
        for (int e = 0; e < count; ++e)
            ag_v_copy(rec.d[e], derivs[e], 3);
    if (k == 0)
        return 1;
    const double *Su = rec.d[1], *Sv = rec.d[2];
    auto axisMode = [axis](double& a, double& b) {
        if (axis == 0)
            b = 0.0;
        else if (axis == 1)
            a = 0.0;
    };
    double du = 0.0, dv = 0.0;
    if (!ag_dir_lsq_uv(D1, Sv, Su, &du, &dv))
        return 0;
    // The unwanted component is dropped after the joint solve; the remaining one is not solved
    // again by itself.
    axisMode(du, dv);
    if (first != nullptr)
        ag_v_combine(du, Su, dv, Sv, first, 3);
    if (k == 1)
        return 1;
    const double *Suu = rec.d[3], *Suv = rec.d[4], *Svv = rec.d[5];
    double W2[3], R[3];
    // The second derivative of S(u(t), v(t)) is u'' * Su + v'' * Sv plus W2, which depends on the
    // first derivatives alone. Subtracting W2 from D2 leaves the part that the partials have to
    // match.
    for (int g = 0; g < 3; ++g)
        W2[g] = du * du * Suu[g] + 2.0 * du * dv * Suv[g] + dv * dv * Svv[g];
    for (int g = 0; g < 3; ++g)
        R[g] = D2[g] - W2[g];
    double ddu = 0.0, ddv = 0.0;
    if (!ag_dir_lsq_uv(R, Sv, Su, &ddu, &ddv))
        return 0;
    axisMode(ddu, ddv);
    if (second != nullptr)
        for (int g = 0; g < 3; ++g)
            second[g] = ddu * Su[g] + ddv * Sv[g] + W2[g];
    // W2 is added back, so the result has the surface's curvature along the curve even where D2
    // disagrees with it.
    if (k == 2)
        return 1;
    const double *Suuu = rec.d[6], *Suuv = rec.d[7], *Suvv = rec.d[8], *Svvv = rec.d[9];
    double W3[3];
    for (int g = 0; g < 3; ++g) {
        // The same split for the third derivative: W3 gathers the terms without u''' and v''', and
        // the factors 3 come from differentiating W2 and the second-order terms together.
        W3[g] = 3.0 * du * ddu * Suu[g] + 3.0 * (ddu * dv + du * ddv) * Suv[g] +
                3.0 * dv * ddv * Svv[g] + du * du * du * Suuu[g] + 3.0 * du * du * dv * Suuv[g] +
                3.0 * du * dv * dv * Suvv[g] + dv * dv * dv * Svvv[g];
        R[g] = D3[g] - W3[g];
    }
    double dddu = 0.0, dddv = 0.0;
    if (!ag_dir_lsq_uv(R, Sv, Su, &dddu, &dddv))
        return 0;
    axisMode(dddu, dddv);
    if (third != nullptr)
        for (int g = 0; g < 3; ++g)
            third[g] = dddu * Su[g] + dddv * Sv[g] + W3[g];
    return 1;
}

// Finds where along a collapsed side the tangent leaving the pole lies in a wanted plane. Mode 1
// takes D as the normal of that plane; other modes take the plane through D at right angles to the
// patch's tangent plane at the pole. Returns the number of positions, and the output arrays need
// room for the side's degree + 2 of them. Tangents along D and against it both count, so the
// caller must check the sense.
int ag_patch_pole_dirs(AG_SURFACE* B, const double* D, int mode, int side, double* sideParam,
                       double* axis, double* fixed, double* leave) {
    if (B == nullptr || B->node0 == nullptr || B->dim != 3 || side < 0 || side > 3 ||
        !dirsFinite3(D))
        return 0;
    double dom[4];
    if (ag_domain(B, dom) != 0)
        return 0;
    const int mu = B->mu, mv = B->mv;
    // The row (or column) next to the collapsed side runs along the side;
    // its points minus the pole are the leaving tangents' directions.
    const bool alongU = side == 0 || side == 2;
    const int n = alongU ? mu : mv;
    // Every node of a collapsed side lies at the pole, so one end of the side serves.
    AG_SNODE* poleNode =
        side == 1 ? dirsNode(B, mu, 0) : (side == 2 ? dirsNode(B, 0, mv) : B->node0);
    if (poleNode == nullptr)
        return 0;
    double pole[3], pw;
    dirsPlain(B, poleNode, pole, &pw);
    std::vector<double> R(static_cast<size_t>(3 * (n + 1))), w(static_cast<size_t>(n + 1));
    for (int i = 0; i <= n; ++i) {
        AG_SNODE* q = side == 0   ? dirsNode(B, i, 1)
                      : side == 2 ? dirsNode(B, i, mv - 1)
                      : side == 1 ? dirsNode(B, mu - 1, i)
                                  : dirsNode(B, 1, i);
        if (q == nullptr)
            return 0;
        double X[3];
        dirsPlain(B, q, X, &w[static_cast<size_t>(i)]);
        for (int g = 0; g < 3; ++g)
            R[static_cast<size_t>(3 * i + g)] = X[g] - pole[g];
    }
    double normal[3];
    if (mode == 1) {
        ag_v_copy(D, normal, 3);
    } else {
        double c[3];
        // The first and last offsets span the tangent plane, and c x D lies in it at right angles
        // to D. With offsets (1, 0, 0) and (0, 1, 0) and D = (1, 1, 0) the normal is (-1, 1, 0).
        // Parallel end offsets give a zero normal and a result of 0.
        ag_v_cross(&R[0], &R[static_cast<size_t>(3 * n)], c);
        ag_v_cross(c, D, normal);
    }
    if (!(ag_v_len(normal, 3) > 0.0))
        return 0;
    std::vector<double> coef(static_cast<size_t>(n + 1)), roots(static_cast<size_t>(n + 2));
    // The tangent's component along the normal is a Bernstein polynomial in the side position, and
    // its roots are the positions sought. The example above at degree 1 and unit weights has
    // coefficients -1 and 1, so the root is 0.5.
    for (int i = 0; i <= n; ++i)
        coef[static_cast<size_t>(i)] =
            dirsDot(&R[static_cast<size_t>(3 * i)], normal) * w[static_cast<size_t>(i)];
    const int count = ag_bern_roots(coef.data(), n, 0.0, 1, 1.0, 1, roots.data());
    if (count < 1)
        return 0;
    const double start = alongU ? dom[0] : dom[1], end = alongU ? dom[2] : dom[3];
    const double fixedValue = side == 0 ? dom[1] : side == 1 ? dom[2] : side == 2 ? dom[3] : dom[0];
    // Unit steps in (u, v) from each side into the patch, indexed by side.
    const double into[4][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    for (int r = 0; r < count; ++r) {
        const double x = roots[static_cast<size_t>(r)];
        // Maps the root from [0, 1] to the side's range: 0.25 on [2, 6] gives 3.
        if (sideParam != nullptr)
            sideParam[r] = x * end + (1.0 - x) * start;
        if (fixed != nullptr)
            fixed[r] = fixedValue;
        if (axis != nullptr) {
            axis[2 * r] = into[side][0];
            axis[2 * r + 1] = into[side][1];
        }
        if (leave != nullptr) {
            // The weighted Bernstein sum of the row's offsets is parallel
            // to the tangent leaving the pole at that side position.
            double T[3] = {0, 0, 0};
            for (int i = 0; i <= n; ++i) {
                // The two loops build the Bernstein value: binomial times x^i, then (1 - x)^(n -
                // i). For n = 2, i = 1, x = 0.5 that is 1 and then 0.5.
                double b = 1.0;
                for (int j = 0; j < i; ++j)
                    b *= x * double(n - j) / double(j + 1);
                for (int j = i; j < n; ++j)
                    b *= 1.0 - x;
                for (int g = 0; g < 3; ++g)
                    T[g] += b * w[static_cast<size_t>(i)] * R[static_cast<size_t>(3 * i + g)];
            }
            if (ag_v_normalize(T, 3) == 0)
                T[0] = T[1] = T[2] = 0.0;
            ag_v_copy(T, &leave[3 * r], 3);
        }
    }
    return count;
}

// Looks for the parameters at pole P from which a line of constant side parameter leaves along D,
// or arrives along D when sense is set. Sides are tried in order, span by span, and the first
// match wins; uv and duv are written only then.
int ag_srf_pole_dir_uv(AG_SURFACE* srf, const double* P, const double* D, int sense, double* uv,
                       double* duv, int* status) {
    if (status != nullptr)
        *status = 0;
    if (srf == nullptr || srf->dim != 3 || (srf->poleu == 0 && srf->polev == 0) ||
        !dirsFinite3(P) || !dirsFinite3(D))
        return 0;
    const double Dlen = ag_v_len(D, 3);
    if (Dlen < ag_eps10)
        return 0;
    double dom[4];
    if (ag_domain(srf, dom) != 0)
        return 0;
    // Sides 0 v min, 1 u max, 2 v max, 3 u min, with the pole flag bit
    // that marks each collapsed.
    const bool marked[4] = {(srf->polev & 1) != 0, (srf->poleu & 2) != 0, (srf->polev & 2) != 0,
                            (srf->poleu & 1) != 0};
    const double corner[4][2] = {
        {dom[0], dom[1]}, {dom[2], dom[1]}, {dom[0], dom[3]}, {dom[0], dom[1]}};
    // Locating patches moves the current node, so it is put back on both ways out from here on.
    AG_SNODE* saved = srf->node;
    int found = 0;
    for (int side = 0; side < 4 && found == 0; ++side) {
        if (!marked[side])
            continue;
        double X[3];
        // One point of the side is enough to compare with P, as the whole side collapses to it.
        if (ag_srf_point(corner[side][0], corner[side][1], srf, X) < 0 ||
            ag_v_dist2(X, P, 3) > ag_tol_point2)
            continue;
        // The distinct knots along the side, walked through the net.
        const bool alongU = side == 0 || side == 2;
        const std::vector<double> knots = agsrf::distinctKnots(srf, alongU ? 0 : 1);
        for (size_t s = 0; s + 1 < knots.size() && found == 0; ++s) {
            const double a = knots[s], b = knots[s + 1];
            if (b - a <= ag_tol_param)
                continue;
            // The middle of the span picks one patch clearly, where a knot would belong to two.
            const double mid = 0.5 * (a + b);
            const double fixedValue = side == 0   ? dom[1]
                                      : side == 1 ? dom[2]
                                      : side == 2 ? dom[3]
                                                  : dom[0];
            if (alongU)
                ag_srf_find_patch(mid, fixedValue, srf);
            else
                ag_srf_find_patch(fixedValue, mid, srf);
            int err = 0;
            AG_SURFACE* B = ag_srf_patch_bezier(srf, nullptr, &err);
            // A failed patch ends the whole search, not just this span, and its error goes to
            // status.
            if (err != 0 || B == nullptr) {
                if (status != nullptr)
                    *status = err;
                if (B != nullptr)
                    ag_srf_free(&B);
                srf->node = saved;
                return 0;
            }
            // Matches the degree + 2 positions that ag_patch_pole_dirs can return.
            const int cap = (alongU ? B->mu : B->mv) + 2;
            std::vector<double> sp(static_cast<size_t>(cap)), ax(static_cast<size_t>(2 * cap)),
                fx(static_cast<size_t>(cap));
            const int count =
                ag_patch_pole_dirs(B, D, 2, side, sp.data(), ax.data(), fx.data(), nullptr);
            for (int r = 0; r < count && found == 0; ++r) {
                const double pu = alongU ? sp[static_cast<size_t>(r)] : fx[static_cast<size_t>(r)];
                const double pv = alongU ? fx[static_cast<size_t>(r)] : sp[static_cast<size_t>(r)];
                // Into the domain without sense; the arriving direction with it.
                double d[2] = {ax[static_cast<size_t>(2 * r)], ax[static_cast<size_t>(2 * r + 1)]};
                if (sense != 0) {
                    d[0] = -d[0];
                    d[1] = -d[1];
                }
                double Q[3], Su[3], Sv[3], T[3];
                if (ag_srf_point_deriv(pu, pv, B, Q, Su, Sv) < 0)
                    continue;
                ag_v_combine(d[0], Su, d[1], Sv, T, 3);
                // Accepts a candidate only within the angle tolerance of D. This rejects tangents
                // pointing the opposite way, directions D that leave the tangent plane, and a
                // vanishing T, for which both sides are zero.
                if (dirsDot(T, D) > ag_v_len(T, 3) * Dlen * ag_tol_angle_cos) {
                    uv[0] = pu;
                    uv[1] = pv;
                    duv[0] = d[0];
                    duv[1] = d[1];
                    found = 1;
                }
            }
            ag_srf_free(&B);
        }
    }
    srf->node = saved;
    return found;
}
