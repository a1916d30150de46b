/*
 * Intersects a cone with a sphere by turning a ruling about the cone's axis and solving a
 * quadratic for where it meets the sphere. The driver at the end prepares two records that differ
 * only in their branch sign, has the setup collect critical angles in the sweep context, then
 * passes the tracer a callback for points and tangents. Setup has to succeed before tracing, since
 * it fills the geometry the callback reads. Point, tangent and branch-angle code rest on one
 * discriminant, so they agree on where rulings touch or miss the sphere.
 */
#include "Components/Geometry/IntersectionCurves/agSweepConeSphere.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agTrigPolyRoots.h"

#include <cmath>

namespace {

// Interval ends for records that carry none (the face routines set them).
double cnspEnds[2] = {0, 0};

bool cnspFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

void cnspDir(const AG_SWEEP_CONE_SPHERE* r, double c, double sn, double* D) {
    for (int g = 0; g < 3; ++g)
        D[g] = r->W[g] + r->k * c * r->V[g] + r->k * sn * r->U[g];
}

// With X the vector from the apex to the sphere's centre, |u D - X|^2 = R^2 becomes q u^2 - 2 B u
// + |X|^2 - R^2 = 0, where B = D.X and q = |D|^2 = k^2 + 1 at every angle. The value returned is a
// quarter of the usual discriminant, so the roots are (B +/- sqrt(delta)) / q.
double cnspDelta(const AG_SWEEP_CONE_SPHERE* r, double c, double sn, double* Bout) {
    const double B = r->xW + r->k * c * r->xV + r->k * sn * r->xU;
    const double q = r->k * r->k + 1;
    if (Bout != nullptr)
        *Bout = B;
    return B * B - q * (r->xU * r->xU + r->xV * r->xV + r->xW * r->xW - r->R * r->R);
}

} // namespace

int ag_cnsp_records(AG_SWEEP_CONE_SPHERE* minus, AG_SWEEP_CONE_SPHERE* plus, AG_SURFACE* sphere,
                    AG_SURFACE* cone, int* err) {
    int st = 0;
    auto* dc = static_cast<AG_CONE_DATA*>(ag_srf_analytic_data(cone, &st));
    auto* ds = st == 0 ? static_cast<AG_SPHERE_DATA*>(ag_srf_analytic_data(sphere, &st)) : nullptr;
    if (st != 0 || dc == nullptr || ds == nullptr) {
        if (st != 0 && err != nullptr)
            *err = st;
        return 0;
    }
    const AG_CONE_DATA& K = *dc;
    const double r0 = K.r0, r1 = K.r1, h = K.height;
    // The negated comparisons also turn away NaN. Requiring r1 > r0 keeps the divisions by r0 - r1
    // defined and k negative. A rejection here leaves *err as it was; only a failed lookup writes
    // it.
    if (!(h > 0) || !(r1 - r0 > 0) || !std::isfinite(r0) || !std::isfinite(r1) ||
        !cnspFinite(K.C1, 3) || !cnspFinite(K.axis, 3) || !cnspFinite(ds->centre, 3) ||
        !(ds->radius > 0) || !std::isfinite(ds->radius))
        return 0;
    AG_SWEEP_CONE_SPHERE r{};
    r.sphere = sphere;
    r.cone = cone;
    ag_v_negate(K.axis, r.W, 3);
    // With r0 = 1, r1 = 3 and h = 4, k is -0.5 and the apex lies 6 back against the axis from C1,
    // where the radius has shrunk from 3 to 0. Points on the cone piece have u < 0, so k u is a
    // positive radius and theta agrees with the angle from ag_cnsp_point_angles.
    r.k = (r0 - r1) / h;
    ag_v_add_scaled(K.C1, r1 * h / (r0 - r1), K.axis, r.O, 3);
    double T[3];
    if (ag_v_frame3(r.W, T, r.U, r.V) == nullptr)
        return 0;
    ag_v_copy(T, r.W, 3);
    double X[3];
    ag_v_sub(ds->centre, r.O, X, 3);
    r.xU = ag_v_dot(X, r.U, 3);
    r.xV = ag_v_dot(X, r.V, 3);
    r.xW = ag_v_dot(X, r.W, 3);
    r.R = ds->radius;
    r.ends = nullptr;
    *plus = r;
    *minus = r;
    plus->s = 1;
    minus->s = -1;
    return 1;
}

int ag_cnsp_setup(AG_SWEEP_CTX* ctx, AG_SWEEP_CONE_SPHERE* minus, AG_SWEEP_CONE_SPHERE* plus,
                  AG_SURFACE* sphere, AG_SURFACE* cone, int* err) {
    if (ag_cnsp_records(minus, plus, sphere, cone, err) == 0)
        return 0;
    // Both records read the context's ends instead of the process-wide pair, so the tangent sees
    // the piece this sweep is on.
    minus->ends = plus->ends = ctx->ends;
    ctx->srf1 = sphere;
    ctx->srf2 = cone;
    ctx->point = ag_cnsp_point;
    ctx->branches = 2;
    ctx->apexTest = 1;
    ag_v_copy(plus->O, ctx->apex, 3);
    const int n = ag_sweep_knot_points(ctx, cone, sphere, err);
    if (n < 0)
        return 0;
    ag_cnsp_point_angles(plus, ctx->pts, n, ctx->knotAngles);
    // A knot point on the cone's axis belongs to no single ruling; its NaN angle is passed over.
    for (int i = 0; i < n; ++i)
        if (std::isfinite(ctx->knotAngles[i]) && ag_sweep_angle_add(ctx, ctx->knotAngles[i]) == 0)
            return 0;
    int st = 0;
    auto* dc = static_cast<AG_CONE_DATA*>(ag_srf_analytic_data(cone, &st));
    const double X[3] = {plus->xU * plus->U[0] + plus->xV * plus->V[0] + plus->xW * plus->W[0],
                         plus->xU * plus->U[1] + plus->xV * plus->V[1] + plus->xW * plus->W[1],
                         plus->xU * plus->U[2] + plus->xV * plus->V[2] + plus->xW * plus->W[2]};
    ctx->skipPlus = 0;
    // With |X| = R the discriminant is B^2, so the roots are 0 and 2B / q. For k = -0.5 and B =
    // -5, branch -1 gives u = -8 on the cone piece and branch +1 gives 0. r0 must be 0 too, or the
    // piece stops short of the apex.
    if (st == 0 && dc != nullptr && std::fabs(dc->r0) < 1e-10 &&
        std::fabs(ag_v_len(X, 3) - plus->R) < 1e-10) {
        // The sphere passes through the apex the cone piece reaches: one
        // root of every ruling is the apex itself, so only branch -1 is
        // traced, split where rulings touch the sphere there.
        ctx->skipPlus = 1;
        ag_apex_ruling_angles(X, plus->k, plus->U, plus->V, dc->axis, ctx);
    }
    ag_cnsp_branch_angles(plus, ctx);
    if (ctx->failed != 0)
        return 0;
    ag_sweep_merge_classify(ctx, plus, err);
    return ctx->failed == 0 && (err == nullptr || *err == 0) ? 1 : 0;
}

int ag_cnsp_point(double theta, void* record, double* P, int s) {
    const auto* r = static_cast<const AG_SWEEP_CONE_SPHERE*>(record);
    if (r == nullptr || P == nullptr || !std::isfinite(theta))
        return 0;
    const double c = std::cos(theta), sn = std::sin(theta), q = r->k * r->k + 1;
    double B = 0;
    const double delta = cnspDelta(r, c, sn, &B);
    // Rounding can push a touching ruling slightly below 0, so values down to -1e-8 still count as
    // a hit. Under 1e-12 both branches take the double root B / q, which avoids the square root of
    // a negative number and makes them meet in one point.
    if (!(delta >= -1e-8))
        return 0;
    const double u = delta < 1e-12 ? B / q : (B + s * std::sqrt(delta)) / q;
    double D[3];
    cnspDir(r, c, sn, D);
    ag_v_add_scaled(r->O, u, D, P, 3);
    return 1;
}

// Differentiates u(theta) D(theta) and scales the result to unit length. It returns 1 with a zero
// vector when the speed is 1e-8 or less, so success does not promise a direction.
int ag_cnsp_tangent(double theta, const AG_SWEEP_CONE_SPHERE* r, double* T, int s) {
    if (r == nullptr || T == nullptr || !std::isfinite(theta))
        return 0;
    const double c = std::cos(theta), sn = std::sin(theta), k = r->k, q = k * k + 1;
    double B = 0;
    const double delta = cnspDelta(r, c, sn, &B);
    if (!(delta >= -1e-8))
        return 0;
    // B is the only part of the discriminant that varies with theta, hence the derivative 2 B B'.
    const double dB = k * c * r->xU - k * sn * r->xV;
    const double dDelta = 2 * B * dB;
    double u = 0, du = 0;
    double D[3];
    cnspDir(r, c, sn, D);
    if (delta >= 1e-8) {
        u = (B + s * std::sqrt(delta)) / q;
        du = (s * dDelta / (2 * std::sqrt(delta)) + dB) / q;
    } else if (dDelta < -1e-8 || dDelta > 1e-8) {
        // A simple branch point: the curve runs along the ruling there.
        const double sign = dDelta < 0 ? -s : s;
        // As delta goes to 0, du grows without bound with the sign of s times dDelta, so D with
        // that sign outweighs the finite terms.
        ag_v_scale(sign, D, T, 3);
        if (ag_v_len(T, 3) > 1e-8)
            ag_v_normalize(T, 3);
        else
            ag_v_zero(T, 3);
        return 1;
    } else {
        // The branches touch: the tangent of the piece starting or ending
        // here differs; anywhere else the radial speed is 0.
        u = B / q;
        // Near a double zero delta is about (dd / 2) t^2, with t the angle from it, so its root is
        // w |t|: slope +w leaving the start, -w arriving at the end. The ends are compared for
        // exact equality, so theta has to be the stored value itself.
        const double ddB = -(k * c * r->xV + k * sn * r->xU);
        double dd = 2 * (B * ddB + dB * dB);
        if (dd < 0)
            dd = 0;
        const double* ends = r->ends != nullptr ? r->ends : cnspEnds;
        const double w = std::sqrt(dd / 2);
        if (theta == ends[0])
            du = (dB + s * w) / q;
        else if (theta == ends[1])
            du = (dB - s * w) / q;
        else
            du = 0;
    }
    // Product rule: du scales D, and u scales its derivative k cos(theta) U - k sin(theta) V.
    for (int g = 0; g < 3; ++g)
        T[g] = du * r->W[g] + (du * k * sn + u * k * c) * r->U[g] +
               (du * k * c - u * k * sn) * r->V[g];
    if (ag_v_len(T, 3) > 1e-8)
        ag_v_normalize(T, 3);
    else
        ag_v_zero(T, 3);
    return 1;
}

double ag_cnsp_discriminant(const AG_SWEEP_CONE_SPHERE* record, double theta) {
    if (record == nullptr)
        return NAN;
    return cnspDelta(record, std::cos(theta), std::sin(theta), nullptr);
}

int ag_cnsp_branch_angles(const AG_SWEEP_CONE_SPHERE* r, AG_SWEEP_CTX* ctx) {
    if (r == nullptr || ctx == nullptr)
        return 0;
    const double k = r->k, R2 = r->R * r->R;
    const double xU = r->xU, xV = r->xV, xW = r->xW;
    // The discriminant written as P(cos) + sin Q(cos), constant terms first. Replacing sin^2 by 1
    // - cos^2 is what puts -xU^2 into the cos^2 coefficient.
    const double P[3] = {k * k * (R2 - xV * xV - xW * xW) + (R2 - xU * xU - xV * xV),
                         2 * xV * xW * k, k * k * (xV * xV - xU * xU)};
    const double Q[2] = {2 * xU * xW * k, 2 * xU * xV * k * k};
    double roots[ag_trig_poly_roots_max(2, 1)];
    const int n = ag_trig_poly_roots(P, 2, Q, 1, roots);
    int added = 0;
    // Each root is put back into the discriminant and dropped unless the result is within 1e-6 of
    // 0.
    for (int i = 0; i < n; ++i)
        if (std::fabs(ag_cnsp_discriminant(r, roots[i])) < 1e-6 &&
            ag_sweep_angle_add(ctx, roots[i]) != 0)
            ++added;
    return added;
}

void ag_cnsp_point_angles(const AG_SWEEP_CONE_SPHERE* r, const double* points, int n,
                          double* angles) {
    if (r == nullptr || points == nullptr || angles == nullptr)
        return;
    for (int i = 0; i < n; ++i) {
        double d[3];
        ag_v_sub(&points[3 * i], r->O, d, 3);
        const double x = ag_v_dot(d, r->V, 3), y = ag_v_dot(d, r->U, 3);
        angles[i] = std::fabs(x) <= 1e-8 && std::fabs(y) <= 1e-8 ? NAN : std::atan2(y, x);
    }
}

void ag_cnsp_set_interval(double a, double b) {
    cnspEnds[0] = a;
    cnspEnds[1] = b;
}

// Turns round the sense of the point and tangent code, where 1 is success. Either output may be
// null and is then not computed.
int ag_cnsp_eval_cb(double t, void* record, double* P, double* T) {
    const auto* r = static_cast<const AG_SWEEP_CONE_SPHERE*>(record);
    if (r == nullptr)
        return 1;
    if (P != nullptr && ag_cnsp_point(t, record, P, r->s) == 0)
        return 1;
    if (T != nullptr && ag_cnsp_tangent(t, r, T, r->s) == 0)
        return 1;
    return 0;
}

int ag_ssx_cone_sphere(AG_XSS_3D_HEADER* header, int flag, int* err) {
    AG_SURFACE* cone = nullptr;
    AG_SURFACE* sphere = nullptr;
    if (!ag_sweep_pair_surfaces(header, flag, 3, 4, &cone, &sphere))
        return 0;
    int local = 0;
    if (err == nullptr)
        err = &local;
    AG_CURVE* curve = ag_curve_new(3);
    if (curve == nullptr)
        return 0;
    AG_SWEEP_CTX ctx;
    ag_sweep_ctx_init(&ctx);
    AG_SWEEP_CONE_SPHERE minus{}, plus{};
    int done = 0;
    if (ag_cnsp_setup(&ctx, &minus, &plus, sphere, cone, err) != 0) {
        // The tracer takes the plus record first, whereas the setup takes minus first.
        ag_sweep_trace(&ctx, err, ag_cnsp_eval_cb, &plus, &minus, header->ftol, curve);
        if (*err == 0 && ctx.failed == 0)
            ag_sweep_isolated_points(&ctx, err, header, &plus);
        done = *err == 0 && ctx.failed == 0 ? 1 : 0;
    }
    // A failed setup also comes through here, with done = 0, so the context and curve are handed
    // over on every path after initialization.
    return ag_sweep_end(header, &ctx, &curve, done);
}
