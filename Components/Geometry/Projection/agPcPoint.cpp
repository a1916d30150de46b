/*
 * Relates points and directions of a 3-D curve to the parameter plane of a surface. ag_pc_point is
 * the centre: it projects a point or accepts a given (u, v), evaluates the surface there, finds a
 * normal even where the partials degenerate, and solves for the unit direction (du, dv) of the
 * curve's tangent. Other routines classify points on the seam of a closed surface and snap points
 * to the sides and poles of the domain. They share a context holding the surface, its domain, a
 * tolerance and the projection callbacks, so ag_pc_ctx_init has to run first. A separate test
 * tells whether a B-spline's control points lie on a line.
 */
#include "Components/Geometry/Projection/agPcPoint.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <algorithm>
#include <cmath>

namespace {

// Double-precision machine epsilon; its square root, about 1.5e-8, serves as the limit for nearly
// singular quantities.
constexpr double kPcEps = 2.220446049250313e-16;
// Absolute distance in parameter units, not scaled by the range, within which a parameter counts
// as lying on a side.
constexpr double kPcSide = 1e-10;

// Names the pole side holding uv: 1 at u0, 2 at v1, 3 at u1, 4 at v0, 0 for none. poleu and polev
// are bit sets, 1 for a pole at the low side and 2 at the high side, hence the tests for 3 as
// well. At a corner of two pole sides the first test that fits wins.
int pcPoleCode(const AG_PC_CONTEXT* c, const double* uv) {
    const AG_SURFACE* s = c->surface;
    if (s->poleu == 0 && s->polev == 0)
        return 0;
    if ((s->poleu == 1 || s->poleu == 3) && std::fabs(uv[0] - c->u0) <= kPcSide)
        return 1;
    if ((s->polev == 2 || s->polev == 3) && std::fabs(uv[1] - c->v1) <= kPcSide)
        return 2;
    if ((s->poleu == 2 || s->poleu == 3) && std::fabs(uv[0] - c->u1) <= kPcSide)
        return 3;
    if ((s->polev == 1 || s->polev == 3) && std::fabs(uv[1] - c->v0) <= kPcSide)
        return 4;
    return 0;
}

// Adapter giving the local projection the signature the context's callback needs.
int pcLocal(AG_SURFACE* srf, const double* P, double* uv) {
    return ag_srf_project_local_service(srf, P, uv);
}

// Adapter for the global search; the separate error value is dropped, so only the return value
// reaches the projector.
int pcGlobal(AG_SURFACE* srf, const double* P, double* uv) {
    int err = 0;
    return ag_srf_closest_uv(srf, P, uv, &err);
}

} // namespace

double ag_v_norm_robust(const double* v, int n) {
    if (v == nullptr || n <= 0)
        return 0;
    if (n == 1)
        return std::fabs(v[0]);
    if (n == 2) {
        const double a = std::fabs(v[0]), b = std::fabs(v[1]);
        // Equal components need no ratio, which also keeps two zeros from giving 0 / 0.
        if (a == b)
            return a * 1.4142135623730951;
        // Dividing by the larger component keeps the squares in range: (3e200, 4e200) gives 4e200
        // * sqrt(1 + 0.5625) = 5e200, while squaring directly would overflow.
        const double m = std::max(a, b), r = std::min(a, b) / m;
        return m * std::sqrt(1 + r * r);
    }
    if (n == 3) {
        const double a = std::fabs(v[0]), b = std::fabs(v[1]), c = std::fabs(v[2]);
        if (a == b && b == c)
            return a * 1.7320508075688772;
        const double m = std::max({a, b, c});
        const double x = a / m, y = b / m, z = c / m;
        return m * std::sqrt(x * x + y * y + z * z);
    }
    // Above three components there is no scaling, so very large values can overflow here.
    double s = 0;
    for (int i = 0; i < n; ++i)
        s += v[i] * v[i];
    return std::sqrt(s);
}

// Tests whether two partials span a plane, given a = Su.Su, b = Su.Sv and c = Sv.Sv. The
// determinant a * c - b * b is the squared length of their cross product and goes to det whatever
// the verdict.
int ag_partials_degenerate(double a, double b, double c, double* det) {
    const double d = a * c - b * b;
    if (det != nullptr)
        *det = d;
    // Degenerate means that one partial is negligible against the other or that they are nearly
    // parallel. Two zero partials qualify, since 0 >= 0 holds. Unit partials at a right angle give
    // a determinant of 1 and pass; for unit partials the limit corresponds to an angle of about
    // 1.2e-4 radians.
    return c * kPcEps >= a || c <= a * kPcEps ||
                   std::fabs(d) <= std::sqrt(kPcEps) * std::max(a * c, b * b)
               ? 1
               : 0;
}

// Unit normal, also where Su x Sv vanishes. The result is 0 for the ordinary cross product, 1 for
// the limit taken along the diagonal of the given quadrant, and -1 when no normal exists. The
// limit needs all three second partials; without them the plain cross product is used.
int ag_srf_singular_normal(int quadrant, const double* Su, const double* Sv, const double* Suu,
                           const double* Suv, const double* Svv, double* N) {
    if (Su == nullptr || Sv == nullptr || N == nullptr)
        return -1;
    const double a = ag_v_dot(Su, Su, 3), b = ag_v_dot(Su, Sv, 3), c = ag_v_dot(Sv, Sv, 3);
    int result = 0;
    if (ag_partials_degenerate(a, b, c, nullptr) != 0 && Suu != nullptr && Suv != nullptr &&
        Svv != nullptr) {
        // Signs of the steps in u and v for quadrants 1 to 4, counted anticlockwise from (+, +); a
        // quadrant out of range is treated as 1.
        static const double signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
        const int q = quadrant >= 1 && quadrant <= 4 ? quadrant - 1 : 0;
        const double h = signs[q][0], l = signs[q][1];
        double x[3], y[3], c1[3], c2[3];
        for (int i = 0; i < 3; ++i) {
            // x and y are the changes of Su and Sv along the diagonal. The first-order part of (Su
            // + x) x (Sv + y) is x x Sv + Su x y, which can be non-zero where Su x Sv is not.
            x[i] = h * Suu[i] + l * Suv[i];
            y[i] = h * Suv[i] + l * Svv[i];
        }
        ag_v_cross(x, Sv, c1);
        ag_v_cross(Su, y, c2);
        ag_v_add(c1, c2, N, 3);
        result = 1;
    } else {
        ag_v_cross(Su, Sv, N);
    }
    const double len = ag_v_norm_robust(N, 3);
    if (!(len > 0) || !std::isfinite(len))
        return -1;
    ag_v_scale(1.0 / len, N, N, 3);
    return result;
}

// Finds the unit (du, dv) whose image on the surface, or on its offset at distance d, follows T.
// Results are 0 for a clean solution, 1 when the offset had to be ignored or only one axis could
// be used, -1 for a zero or non-finite direction and -2 for one too short to trust. duv is written
// only for 0 and 1.
int ag_pc_tangent(const double* T, double d, const double* Su, const double* Sv, const double* Suu,
                  const double* Suv, const double* Svv, double* duv) {
    double U[3], V[3];
    ag_v_copy(Su, U, 3);
    ag_v_copy(Sv, V, 3);
    bool flagged = false;
    double n[3];
    ag_v_cross(Su, Sv, n);
    const double nl = ag_v_len(n, 3);
    // A curve point that lies off the surface moves along the offset surface, whose partials have
    // different lengths. On a cylinder of radius 2 a point 1 outside sees the angular partial grow
    // from 2 to 3, so a unit tangent gives an angle step of 1/3 instead of 1/2.
    if (d != 0) {
        if (nl > 0 && ag_partials_degenerate(ag_v_dot(Su, Su, 3), ag_v_dot(Su, Sv, 3),
                                             ag_v_dot(Sv, Sv, 3), nullptr) == 0) {
            // The partials of the offset surface at distance d.
            double N[3], nu[3], nv[3], a[3], b[3];
            ag_v_scale(1 / nl, n, N, 3);
            ag_v_cross(Suu, Sv, a);
            ag_v_cross(Su, Suv, b);
            ag_v_add(a, b, nu, 3);
            ag_v_cross(Suv, Sv, a);
            ag_v_cross(Su, Svv, b);
            ag_v_add(a, b, nv, 3);
            for (int i = 0; i < 3; ++i) {
                // The derivative of the unit normal is the derivative of the raw normal without
                // its part along N, divided by the raw length.
                U[i] += d * (nu[i] - ag_v_dot(N, nu, 3) * N[i]) / nl;
                V[i] += d * (nv[i] - ag_v_dot(N, nv, 3) * N[i]) / nl;
            }
        } else {
            flagged = true;
        }
    }
    double W[3];
    // The third column takes up the part of T that points off the surface; its coefficient is not
    // used.
    ag_v_cross(U, V, W);
    // T = du U + dv V + w W by elimination with partial pivoting.
    double M[3][4] = {{U[0], V[0], W[0], T[0]}, {U[1], V[1], W[1], T[1]}, {U[2], V[2], W[2], T[2]}};
    // Nearly parallel partials make the system singular, so elimination is skipped and the
    // single-axis fallback applies.
    bool solved = ag_v_dot(W, W, 3) >= kPcEps;
    for (int col = 0; col < 3 && solved; ++col) {
        int p = col;
        for (int r = col + 1; r < 3; ++r)
            if (std::fabs(M[r][col]) > std::fabs(M[p][col]))
                p = r;
        if (std::fabs(M[p][col]) < std::sqrt(kPcEps)) {
            solved = false;
            break;
        }
        for (int k = 0; k < 4; ++k)
            std::swap(M[col][k], M[p][k]);
        // Rows above the pivot are cleared too, so each unknown can be read from its own row
        // without back substitution.
        for (int r = 0; r < 3; ++r) {
            if (r == col)
                continue;
            const double f = M[r][col] / M[col][col];
            for (int k = col; k < 4; ++k)
                M[r][k] -= f * M[col][k];
        }
    }
    double out[2];
    if (solved) {
        out[0] = M[0][3] / M[0][0];
        out[1] = M[1][3] / M[1][1];
    } else {
        // The direction is put wholly on the parameter axis whose partial agrees better with T; a
        // tie goes to u.
        const double tu = ag_v_dot(T, U, 3), tv = ag_v_dot(T, V, 3);
        out[0] = std::fabs(tv) <= std::fabs(tu) ? tu : 0;
        out[1] = std::fabs(tv) <= std::fabs(tu) ? 0 : tv;
        flagged = true;
    }
    const double len = ag_v_norm_robust(out, 2);
    if (len == 0 || !std::isfinite(len))
        return -1;
    if (len < 1e-10)
        return -2;
    duv[0] = out[0] / len;
    duv[1] = out[1] / len;
    return flagged ? 1 : 0;
}

// Resets the context and fills in the default projection callbacks, a tolerance of 1e-6 and the
// domain. The curve is not set here, so a caller that needs one assigns it afterwards. A null
// surface gives -1 with an all-zero domain.
int ag_pc_ctx_init(AG_PC_CONTEXT* ctx, AG_SURFACE* srf) {
    if (ctx == nullptr)
        return -1;
    *ctx = AG_PC_CONTEXT{};
    ctx->surface = srf;
    ctx->tol = 1e-6;
    ctx->local = pcLocal;
    ctx->global = pcGlobal;
    // The domain comes as u0, v0, u1, v1, with both low values first.
    double d[4] = {0, 0, 0, 0};
    const int r = srf != nullptr ? ag_domain(srf, d) : -1;
    ctx->u0 = d[0];
    ctx->v0 = d[1];
    ctx->u1 = d[2];
    ctx->v1 = d[3];
    return r;
}

// Finds (u, v) and the direction for the point P with tangent T. A negative mode keeps the given
// uv and only looks up its pole code; otherwise uv is the starting guess of a projection. Results
// are 0 for a regular point, 1 to 4 for a pole side, 5 for a regular position with a flagged
// direction, -1 for bad input or a failed projection, -2 for a failed evaluation and -3 when no
// direction was found. uv and duv are written only on success, so a caller's guess survives a
// failure.
int ag_pc_point(AG_PC_CONTEXT* ctx, const double* P, const double* T, int mode, double* uv,
                double* duv) {
    if (ctx == nullptr || ctx->surface == nullptr || P == nullptr || T == nullptr ||
        uv == nullptr || duv == nullptr)
        return -1;
    AG_SURFACE* srf = ctx->surface;
    int code = 0;
    double w[2] = {uv[0], uv[1]};
    if (mode < 0) {
        code = pcPoleCode(ctx, w);
    } else {
        AG_SRF_PROJECTOR rec{ctx->local, ctx->global, srf};
        code = ag_srf_project_point_cb(&rec, P, mode > 0 ? 1 : 0, w);
        if (code < 0 || code > 4)
            return -1;
    }
    // At a regular point the first quadrant normally settles it; the others matter where one-sided
    // derivatives differ or the limit normal vanishes in one of them.
    for (int q = 1; q <= 4; ++q) {
        double S[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
        double* out[6] = {S, Su, Sv, Suu, Suv, Svv};
        const int formu = srf->formu, formv = srf->formv;
        // The surface is marked open for the evaluation, so that the parameters and the quadrant
        // are taken as given at a seam. The forms are restored before the error check, so no
        // return leaves the surface altered.
        srf->formu = srf->formv = 0;
        const int e = ag_srf_eval_any(w[0], w[1], srf, q, 2, out);
        srf->formu = formu;
        srf->formv = formv;
        if (e < 0)
            return -2;
        double N[3], D[3], dir[2];
        const int ns = ag_srf_singular_normal(q, Su, Sv, Suu, Suv, Svv, N);
        if (ns < 0)
            continue;
        ag_v_sub(P, S, D, 3);
        // The distance passed on is signed along N, so it fits the orientation of this quadrant's
        // normal.
        const int t = ag_pc_tangent(T, ag_v_dot(D, N, 3), Su, Sv, Suu, Suv, Svv, dir);
        // A direction of zero length ends the search at once, while one that is merely too short
        // lets the next quadrant try.
        if (t == -1)
            return -3;
        if (t < 0)
            continue;
        uv[0] = w[0];
        uv[1] = w[1];
        duv[0] = dir[0];
        duv[1] = dir[1];
        return code == 0 && t == 1 ? 5 : code;
    }
    return -3;
}

// One-off form that builds a context with the default tolerance for a single point; for many
// points on one surface a shared context avoids repeating the setup.
int ag_pc_point_srf(const double* P, const double* T, AG_SURFACE* srf, int mode, double* uv,
                    double* duv) {
    AG_PC_CONTEXT ctx;
    if (ag_pc_ctx_init(&ctx, srf) != 0)
        return -1;
    return ag_pc_point(&ctx, P, T, mode, uv, duv);
}

// Tells which closed directions have uv on their seam and gives the equivalent point across it.
// The sides are 1 for the low end, 2 for the high end and 0 for neither. Coordinates off the seam
// are copied to alt unchanged, and uv itself is not moved. Each output pointer may be null.
int ag_srf_seam_point(AG_PC_CONTEXT* ctx, const double* uv, double* alt, int* uSide, int* vSide) {
    int us = 0, vs = 0;
    if (ctx == nullptr || ctx->surface == nullptr || uv == nullptr)
        return 0;
    AG_SURFACE* srf = ctx->surface;
    double a[2] = {uv[0], uv[1]};
    const int form[2] = {srf->formu, srf->formv};
    const double lo[2] = {ctx->u0, ctx->v0}, hi[2] = {ctx->u1, ctx->v1};
    int* side[2] = {&us, &vs};
    for (int k = 0; k < 2; ++k) {
        if (form[k] == 0)
            continue;
        const double x = uv[k], range = hi[k] - lo[k];
        int s = 0;
        if (std::fabs(x - lo[k]) < kPcSide)
            s = 1;
        else if (std::fabs(x - hi[k]) < kPcSide)
            s = 2;
        else if (std::fabs(x - lo[k]) < 0.001 * range || std::fabs(x - hi[k]) < 0.001 * range) {
            // Near a side: on the seam when the side's point is the same.
            const int near = std::fabs(x - lo[k]) < std::fabs(x - hi[k]) ? 1 : 2;
            double on[2] = {uv[0], uv[1]}, X[3], Y[3];
            on[k] = near == 1 ? lo[k] : hi[k];
            if (ag_srf_point(on[0], on[1], srf, X) >= 0 &&
                ag_srf_point(uv[0], uv[1], srf, Y) >= 0 && ag_v_dist(X, Y, 3) <= 2 * ctx->tol)
                s = near;
        }
        if (s != 0) {
            *side[k] = s;
            a[k] = s == 1 ? hi[k] : lo[k];
        }
    }
    if (uSide != nullptr)
        *uSide = us;
    if (vSide != nullptr)
        *vSide = vs;
    if (alt != nullptr) {
        alt[0] = a[0];
        alt[1] = a[1];
    }
    return us != 0 || vs != 0 ? 1 : 0;
}

// Says how a direction leaves a seam point, separately for u and v: 0 off the seam, 1 into the
// domain, 2 out of it, 3 along the seam. Null input gives zeros.
void ag_srf_seam_side(AG_PC_CONTEXT* ctx, const double* uv, const double* duv, int* uCode,
                      int* vCode) {
    int us = 0, vs = 0, codes[2] = {0, 0};
    if (ctx != nullptr && uv != nullptr && duv != nullptr &&
        ag_srf_seam_point(ctx, uv, nullptr, &us, &vs) != 0) {
        // Half the smaller range keeps a step along a unit direction from crossing the whole
        // domain, so leaving it can only mean leaving over the near side.
        const double h = 0.5 * std::min(ctx->u1 - ctx->u0, ctx->v1 - ctx->v0);
        const int sides[2] = {us, vs};
        const double lo[2] = {ctx->u0, ctx->v0}, hi[2] = {ctx->u1, ctx->v1};
        for (int k = 0; k < 2; ++k) {
            if (sides[k] == 0)
                continue;
            const double x = uv[k] + h * duv[k];
            // On a unit square at u = 0, direction (0.6, 0.8) reaches u = 0.3 and gives 1, while
            // (-0.6, 0.8) reaches -0.3 and gives 2. A component below 0.01 is within about 0.6
            // degrees of the seam and gives 3.
            codes[k] = std::fabs(duv[k]) < 0.01 ? 3 : (x < lo[k] || x > hi[k] ? 2 : 1);
        }
    }
    if (uCode != nullptr)
        *uCode = codes[0];
    if (vCode != nullptr)
        *vCode = codes[1];
}

// Reduces the two seam codes to one and tells in which where it came from, 1 for u and 2 for v. A
// code that is alone wins, then a 3, then the preferred code, otherwise v. Codes 1 and 2 with 2
// preferred give v and 2; codes 1 and 3 give v and 3.
int ag_seam_code_merge(int uCode, int vCode, int preferred, int* which) {
    int w = 0, code = 0;
    if (uCode == 0 && vCode == 0) {
        w = 0;
    } else if (uCode == 0) {
        w = 2;
    } else if (vCode == 0) {
        w = 1;
    } else if (uCode == 3 || vCode == 3) {
        w = uCode == 3 ? 1 : 2;
    } else if (uCode == preferred || vCode == preferred) {
        w = uCode == preferred ? 1 : 2;
    } else {
        w = 2;
    }
    code = w == 1 ? uCode : (w == 2 ? vCode : 0);
    if (which != nullptr)
        *which = w;
    return code;
}

// Moves uv onto a side of the domain when P lies close enough to it, for the directions enabled by
// doU and doV. code receives the pole side reached, 0 if none. The return value says whether uv
// changed, so a point already on a pole gives 0 with a non-zero code; callers interested in poles
// must read code.
int ag_srf_pole_snap(double dist, int exact, const double* P, double* uv, int doU, int doV,
                     int* code, AG_SURFACE* srf) {
    if (code != nullptr)
        *code = 0;
    double d[4];
    if (srf == nullptr || uv == nullptr || P == nullptr || ag_domain(srf, d) != 0)
        return 0;
    const int form[2] = {srf->formu, srf->formv};
    const int poles[2] = {srf->poleu, srf->polev};
    const int enabled[2] = {doU, doV};
    double snapped[2] = {uv[0], uv[1]};
    int sideCode[2] = {0, 0};
    bool moved[2] = {false, false};
    for (int k = 0; k < 2; ++k) {
        if (enabled[k] == 0)
            continue;
        const double lo = d[k], hi = d[k + 2];
        const double c = std::fabs(uv[k] - lo), e = std::fabs(hi - uv[k]);
        double snap = exact == 0 && form[k] != 0 ? 2 * dist : dist;
        int end = 0; // 1 lo, 2 hi
        // A parameter this near a side is taken as on it without evaluating the surface.
        if (c <= 1e-8)
            end = 1;
        else if (e <= 1e-8)
            end = 2;
        else {
            double at[2] = {uv[0], uv[1]}, A[3], B[3];
            at[k] = lo;
            if (ag_srf_point(at[0], at[1], srf, A) < 0)
                continue;
            at[k] = hi;
            if (ag_srf_point(at[0], at[1], srf, B) < 0)
                continue;
            const double ab = ag_v_dist(A, B, 3);
            // On a narrow open surface the limit shrinks with its width: sides 0.05 apart with a
            // distance of 0.01 give 0.005, so a point between them is not pulled to one side.
            if (form[k] == 0 && ab < 10 * snap)
                snap = 0.1 * ab;
            const double pa = ag_v_dist(P, A, 3), pb = ag_v_dist(P, B, 3);
            // The side must be clearly nearer both in space and in parameter, which keeps a point
            // from jumping to the far side where both sides lie close together.
            if (pa < 0.5 * pb && c < e / 2 && pa < snap)
                end = 1;
            else if (pb < 0.5 * pa && e < c / 2 && pb < snap)
                end = 2;
        }
        if (end == 0)
            continue;
        snapped[k] = end == 1 ? lo : hi;
        moved[k] = snapped[k] != uv[k];
        // end matches the bit layout of poleu and polev, so one mask tests for a pole on the side
        // reached.
        const bool pole = (poles[k] & end) != 0;
        if (pole)
            sideCode[k] = k == 0 ? (end == 1 ? 1 : 3) : (end == 1 ? 4 : 2);
        if (!moved[k] && !pole)
            continue;
        // A pole side counts as moved even when the value is unchanged; otherwise its code would
        // be lost below.
        moved[k] = true;
    }
    bool applyU = moved[0], applyV = moved[1];
    // When both directions qualify, a pole side is applied alone and the other coordinate keeps
    // its value, with u winning over v. Without a pole both are applied and the point lands in a
    // corner.
    if (applyU && applyV) {
        if (sideCode[0] != 0)
            applyV = false;
        else if (sideCode[1] != 0)
            applyU = false;
    }
    int c = 0;
    bool changed = false;
    if (applyU) {
        changed = changed || uv[0] != snapped[0];
        uv[0] = snapped[0];
        c = sideCode[0];
    }
    if (applyV) {
        changed = changed || uv[1] != snapped[1];
        uv[1] = snapped[1];
        if (c == 0)
            c = sideCode[1];
    }
    if (code != nullptr)
        *code = c;
    return changed ? 1 : 0;
}

// Tests the control points against the chord from the first to the last. The result is 1 for
// straight, 0 for not straight or coinciding ends, and -1 for a spline that cannot be tested. The
// limit of 16 dimensions is the size of the local arrays.
int ag_spline_is_straight(AG_SPLINE* bs, double tol) {
    if (bs == nullptr || bs->dim < 1 || bs->dim > 16 || bs->node0 == nullptr)
        return -1;
    const int dim = bs->dim;
    AG_CNODE* first = bs->node0;
    AG_CNODE* last = first;
    // Stops at the last node before one that carries no control point.
    while (last->next != nullptr && last->next->Pw != nullptr)
        last = last->next;
    auto point = [&](AG_CNODE* nd, double* X) {
        const bool rat = bs->rat != 0;
        const double w = rat ? nd->Pw[dim] : 1.0;
        // A negative rat means the stored coordinates are multiplied by the weight, so they are
        // divided by it first; otherwise they are used as stored.
        const double f = bs->rat < 0 && w != 0 ? 1 / w : 1.0;
        for (int i = 0; i < dim; ++i)
            X[i] = nd->Pw[i] * f;
    };
    double A[16], B[16], U[16], M[16];
    if (first->Pw == nullptr || last->Pw == nullptr)
        return -1;
    point(first, A);
    point(last, B);
    for (int i = 0; i < dim; ++i)
        U[i] = B[i] - A[i];
    const double L = ag_v_len(U, dim);
    if (L == 0)
        return 0;
    for (int i = 0; i < dim; ++i) {
        U[i] /= L;
        M[i] = 0.5 * (A[i] + B[i]);
    }
    // Points further from the middle than half the chord, plus a small allowance, would make the
    // curve overshoot its ends, so they are refused even when they lie on the line.
    const double se = std::sqrt(kPcEps), reach = (0.5 + se) * L + tol;
    for (AG_CNODE* nd = first->next; nd != nullptr && nd != last; nd = nd->next) {
        if (nd->Pw == nullptr)
            continue;
        double X[16];
        point(nd, X);
        if (ag_v_dist(X, M, dim) > reach)
            return 0;
        double e = 0;
        for (int i = 0; i < dim; ++i)
            e += (X[i] - M[i]) * U[i];
        // e is the position along the chord measured from its middle, and the allowance grows
        // slightly with it to absorb rounding in the direction U.
        const double bound = tol + std::fabs(e) * se;
        double off2 = 0;
        for (int i = 0; i < dim && off2 <= bound * bound; ++i) {
            // For a chord from (0, 0) to (4, 0) and a point (1, 0.5), e is -1 and the offset is
            // (0, -0.5), so the spline is not straight at a tolerance of 0.1.
            const double o = (M[i] - X[i]) + e * U[i];
            off2 += o * o;
        }
        if (off2 > bound * bound)
            return 0;
    }
    return 1;
}
