/*
 * Intersects a plane with a cone or a cylinder by sweeping a ruling round the curved surface and
 * solving a linear equation for its crossing with the plane. The work is done in the plane's own
 * frame, where the third coordinate is the height over the plane, and results are carried back to
 * model space. Each driver calls its setup first, which fills the record and the context's
 * critical angles and reports whether the section falls into straight lines. Lines go to a
 * separate routine, while other sections are traced through a callback that evaluates point and
 * tangent.
 */
#include "Components/Geometry/IntersectionCurves/agSweepPlaneConic.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"

#include <cmath>

namespace {

// Below this a ruling's (or the axis') component along the plane normal
// counts as 0: the ruling runs parallel to the plane and meets it nowhere.
constexpr double kPlconParallel = 1e-8;

bool plconFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// The order U, V, N matters: out[2] is the part along the plane normal, which the point code
// solves to 0.
void plconLocal(const double* d, const double* U, const double* V, const double* N, double* out) {
    out[0] = ag_v_dot(d, U, 3);
    out[1] = ag_v_dot(d, V, 3);
    out[2] = ag_v_dot(d, N, 3);
}

// N is taken from the frame built on the stored normal, so N, UP and VP belong together. A failed
// lookup writes *err; values that are not finite, or a frame that cannot be built, return false
// and leave it alone.
bool plconPlane(AG_SURFACE* plane, double* N, double* UP, double* VP, double* OP, int* err) {
    int st = 0;
    auto* d = static_cast<AG_PLANE_DATA*>(ag_srf_analytic_data(plane, &st));
    if (st != 0 || d == nullptr) {
        if (st != 0 && err != nullptr)
            *err = st;
        return false;
    }
    if (!plconFinite(d->normal, 3) || !plconFinite(d->origin, 3))
        return false;
    double T[3];
    if (ag_v_frame3(d->normal, T, UP, VP) == nullptr)
        return false;
    ag_v_copy(T, N, 3);
    ag_v_copy(d->origin, OP, 3);
    return true;
}

// Carries an in-plane direction back to model space at unit length. Returns 0, or 1 with T zeroed
// when no direction is left; the callers' own failure code is -1, so a vanishing tangent stays
// distinct from a missing point.
int plconTangentOut(double x1, double y1, const double* UP, const double* VP, double* T) {
    for (int g = 0; g < 3; ++g)
        T[g] = x1 * UP[g] + y1 * VP[g];
    if (ag_v_normalize(T, 3) == 0) {
        ag_v_zero(T, 3);
        return 1;
    }
    return 0;
}

} // namespace

// Returns 1 with *lines set when the plane passes through the apex, and the caller must then not
// trace. A return of 0 covers unusable descriptions, failed knot points and angles that could not
// be added.
int ag_plcn_setup(AG_SWEEP_CTX* ctx, AG_SWEEP_PLANE_CONE* r, AG_SURFACE* cone, AG_SURFACE* plane,
                  int* lines, int* err) {
    *lines = 0;
    *r = AG_SWEEP_PLANE_CONE{};
    r->cone = cone;
    r->plane = plane;
    if (!plconPlane(plane, r->N, r->UP, r->VP, r->OP, err))
        return 0;
    int st = 0;
    auto* dk = static_cast<AG_CONE_DATA*>(ag_srf_analytic_data(cone, &st));
    if (st != 0 || dk == nullptr) {
        if (st != 0 && err != nullptr)
            *err = st;
        return 0;
    }
    const AG_CONE_DATA& K = *dk;
    if (!(K.height > 0) || !(K.r1 - K.r0 > 0) || !std::isfinite(K.height) || !std::isfinite(K.r0) ||
        !std::isfinite(K.r1) || !plconFinite(K.C1, 3) || !plconFinite(K.axis, 3))
        return 0;
    double O[3], d[3], wa[3], T[3];
    // The radius falls from r1 at C1 to 0 at the apex, r1 h / (r1 - r0) back against the axis: r0
    // = 2, r1 = 5 and h = 6 give 10.
    ag_v_add_scaled(K.C1, K.r1 * K.height / (K.r0 - K.r1), K.axis, O, 3);
    ag_v_sub(O, r->OP, d, 3);
    plconLocal(d, r->UP, r->VP, r->N, r->Q);
    // The reversed axis is converted before UA and VA are built on it, so the cone's whole frame
    // is in plane coordinates.
    ag_v_negate(K.axis, wa, 3);
    plconLocal(wa, r->UP, r->VP, r->N, r->WA);
    if (ag_v_frame3(r->WA, T, r->UA, r->VA) == nullptr)
        return 0;
    ag_v_copy(T, r->WA, 3);
    r->k = (K.r0 - K.r1) / K.height;
    ctx->srf1 = cone;
    ctx->srf2 = plane;
    ctx->point = ag_plcn_point;
    // The height along a ruling is linear in u and has one root, hence a single branch.
    ctx->branches = 1;
    ctx->conic = 1;
    ctx->apexTest = 0;
    ag_v_copy(O, ctx->apex, 3);
    const int n = ag_sweep_knot_points(ctx, cone, plane, err);
    if (n < 0)
        return 0;
    ag_plcn_point_angles(r, ctx->pts, n, ctx->knotAngles);
    for (int i = 0; i < n; ++i)
        if (ag_sweep_angle_add(ctx, ctx->knotAngles[i]) == 0)
            return 0;
    // Q[2] is the apex's height over the plane. At 0 each crossing falls at u = 0, so the point
    // formula would return the apex for every angle and there would be no curve to classify. The
    // knot angles are already in the context by then.
    if (std::fabs(r->Q[2]) < 1e-7) {
        *lines = 1;
        return 1;
    }
    ag_sweep_merge_classify(ctx, r, err);
    return ctx->failed == 0 ? 1 : 0;
}

int ag_plcy_setup(AG_SWEEP_CTX* ctx, AG_SWEEP_PLANE_CYL* r, AG_SURFACE* cylinder, AG_SURFACE* plane,
                  int* lines, int* err) {
    *lines = 0;
    *r = AG_SWEEP_PLANE_CYL{};
    r->cylinder = cylinder;
    r->plane = plane;
    if (!plconPlane(plane, r->N, r->UP, r->VP, r->OP, err))
        return 0;
    int st = 0;
    auto* dc = static_cast<AG_CYLINDER_DATA*>(ag_srf_analytic_data(cylinder, &st));
    if (st != 0 || dc == nullptr) {
        if (st != 0 && err != nullptr)
            *err = st;
        return 0;
    }
    const AG_CYLINDER_DATA& C = *dc;
    if (!(C.radius > 0) || !std::isfinite(C.radius) || !plconFinite(C.C0, 3) ||
        !plconFinite(C.axis, 3))
        return 0;
    double d[3], T[3];
    ag_v_sub(C.C0, r->OP, d, 3);
    // Q is the axis point C0 in the plane's frame; the swept ruling starts rho away from it and
    // runs along AC.
    plconLocal(d, r->UP, r->VP, r->N, r->Q);
    plconLocal(C.axis, r->UP, r->VP, r->N, r->AC);
    if (ag_v_frame3(r->AC, T, r->UC, r->VC) == nullptr)
        return 0;
    ag_v_copy(T, r->AC, 3);
    r->rho = C.radius;
    ctx->srf1 = cylinder;
    ctx->srf2 = plane;
    ctx->point = ag_plcy_point;
    ctx->branches = 1;
    ctx->conic = 1;
    ctx->apexTest = 0;
    const int n = ag_sweep_knot_points(ctx, cylinder, plane, err);
    if (n < 0)
        return 0;
    ag_plcy_point_angles(r, ctx->pts, n, ctx->knotAngles);
    for (int i = 0; i < n; ++i)
        if (ag_sweep_angle_add(ctx, ctx->knotAngles[i]) == 0)
            return 0;
    // AC[2] measures how far the axis leans out of the plane. Near 0 the rulings run parallel to
    // the plane and the division by AC[2] breaks down. This limit is wider than the 1e-8 in the
    // point and tangent code, so a cylinder that passes here is not refused there.
    if (!(std::fabs(r->AC[2]) > 1e-7)) {
        *lines = 1;
        return 1;
    }
    ag_sweep_merge_classify(ctx, r, err);
    return ctx->failed == 0 ? 1 : 0;
}

int ag_plcn_point(double theta, void* record, double* P, int) {
    const auto* r = static_cast<const AG_SWEEP_PLANE_CONE*>(record);
    if (r == nullptr || P == nullptr || !std::isfinite(theta))
        return 0;
    const double c = std::cos(theta), sn = std::sin(theta);
    double D[3];
    for (int g = 0; g < 3; ++g)
        D[g] = r->WA[g] + r->k * c * r->VA[g] + r->k * sn * r->UA[g];
    // On a parabola this happens at one angle and on a hyperbola at two, where the curve runs off
    // to infinity.
    if (std::fabs(D[2]) < kPlconParallel)
        return 0;
    // The height Q[2] + u D[2] is set to 0. With the apex 2 above the plane, the axis along the
    // normal and k = -0.5, D[2] is 1, u is -2 and the radius k u is 1 at every angle: a circle.
    // The third coordinate vanishes, so P is built from x and y alone.
    const double u = -r->Q[2] / D[2];
    const double x = r->Q[0] + u * D[0], y = r->Q[1] + u * D[1];
    for (int g = 0; g < 3; ++g)
        P[g] = r->OP[g] + x * r->UP[g] + y * r->VP[g];
    return 1;
}

int ag_plcn_tangent(double theta, const AG_SWEEP_PLANE_CONE* r, double* T) {
    if (r == nullptr || T == nullptr || !std::isfinite(theta))
        return -1;
    const double c = std::cos(theta), sn = std::sin(theta);
    double D[3], D1[3];
    for (int g = 0; g < 3; ++g) {
        D[g] = r->WA[g] + r->k * c * r->VA[g] + r->k * sn * r->UA[g];
        D1[g] = r->k * (c * r->UA[g] - sn * r->VA[g]);
    }
    if (std::fabs(D[2]) < kPlconParallel)
        return -1;
    // u1 is the derivative of -Q[2] / D[2], Q being constant; the product rule on u D then gives
    // the in-plane velocity.
    const double u = -r->Q[2] / D[2], u1 = r->Q[2] * D1[2] / (D[2] * D[2]);
    return plconTangentOut(u1 * D[0] + u * D1[0], u1 * D[1] + u * D1[1], r->UP, r->VP, T);
}

int ag_plcy_point(double theta, void* record, double* P, int) {
    const auto* r = static_cast<const AG_SWEEP_PLANE_CYL*>(record);
    if (r == nullptr || P == nullptr || !std::isfinite(theta) ||
        std::fabs(r->AC[2]) < kPlconParallel)
        return 0;
    const double c = std::cos(theta), sn = std::sin(theta), rho = r->rho;
    // t slides a point of the cylinder's circle along the axis until its height is 0. With Q = 0,
    // rho = 1 and AC[2] = 0.5, the circle's extreme point is 0.866 off the plane, t is 1.732 in
    // size and the ellipse reaches 2 = rho / AC[2] from its centre.
    const double t = -(r->Q[2] + rho * c * r->VC[2] + rho * sn * r->UC[2]) / r->AC[2];
    double X[3];
    for (int g = 0; g < 3; ++g)
        X[g] = r->Q[g] + rho * c * r->VC[g] + rho * sn * r->UC[g] + t * r->AC[g];
    for (int g = 0; g < 3; ++g)
        P[g] = r->OP[g] + X[0] * r->UP[g] + X[1] * r->VP[g];
    return 1;
}

int ag_plcy_tangent(double theta, const AG_SWEEP_PLANE_CYL* r, double* T) {
    if (r == nullptr || T == nullptr || !std::isfinite(theta) ||
        std::fabs(r->AC[2]) < kPlconParallel)
        return -1;
    const double c = std::cos(theta), sn = std::sin(theta), rho = r->rho;
    const double t1 = -(-rho * sn * r->VC[2] + rho * c * r->UC[2]) / r->AC[2];
    double X[3];
    // Two components are enough: t1 is chosen so that the third one cancels, and X[2] is neither
    // set nor read.
    for (int g = 0; g < 2; ++g)
        X[g] = -rho * sn * r->VC[g] + rho * c * r->UC[g] + t1 * r->AC[g];
    return plconTangentOut(X[0], X[1], r->UP, r->VP, T);
}

// Only a negative tangent code fails the callback; the 1 for a zero tangent passes as success. The
// branch argument given to the point code is ignored there.
int ag_plcn_eval_cb(double t, void* record, double* P, double* T) {
    if (P != nullptr && ag_plcn_point(t, record, P, 1) == 0)
        return 1;
    if (T != nullptr && ag_plcn_tangent(t, static_cast<const AG_SWEEP_PLANE_CONE*>(record), T) < 0)
        return 1;
    return 0;
}

int ag_plcy_eval_cb(double t, void* record, double* P, double* T) {
    if (P != nullptr && ag_plcy_point(t, record, P, 1) == 0)
        return 1;
    if (T != nullptr && ag_plcy_tangent(t, static_cast<const AG_SWEEP_PLANE_CYL*>(record), T) < 0)
        return 1;
    return 0;
}

void ag_plcn_point_angles(const AG_SWEEP_PLANE_CONE* r, const double* points, int n,
                          double* angles) {
    if (r == nullptr || points == nullptr || angles == nullptr)
        return;
    for (int i = 0; i < n; ++i) {
        double d[3], q[3];
        ag_v_sub(&points[3 * i], r->OP, d, 3);
        // The point has to enter the plane's frame before the subtraction, because Q, VA and UA
        // are stored in it.
        plconLocal(d, r->UP, r->VP, r->N, q);
        ag_v_sub(q, r->Q, q, 3);
        const double x = ag_v_dot(q, r->VA, 3), y = ag_v_dot(q, r->UA, 3);
        // A point on the axis gets 0 and not NaN, since the setup adds these angles without
        // testing that they are finite.
        angles[i] = std::fabs(x) <= 1e-7 && std::fabs(y) <= 1e-7 ? 0.0 : std::atan2(y, x);
    }
}

void ag_plcy_point_angles(const AG_SWEEP_PLANE_CYL* r, const double* points, int n,
                          double* angles) {
    if (r == nullptr || points == nullptr || angles == nullptr)
        return;
    for (int i = 0; i < n; ++i) {
        double d[3], q[3];
        ag_v_sub(&points[3 * i], r->OP, d, 3);
        plconLocal(d, r->UP, r->VP, r->N, q);
        ag_v_sub(q, r->Q, q, 3);
        // Points on the cylinder lie rho away from its axis, so there is no on-axis case to single
        // out.
        angles[i] = std::atan2(ag_v_dot(q, r->UC, 3), ag_v_dot(q, r->VC, 3));
    }
}

int ag_ssx_plane_cone(AG_XSS_3D_HEADER* header, int flag, int* err) {
    AG_SURFACE* plane = nullptr;
    AG_SURFACE* cone = nullptr;
    if (!ag_sweep_pair_surfaces(header, flag, 1, 3, &plane, &cone))
        return 0;
    int local = 0;
    if (err == nullptr)
        err = &local;
    AG_CURVE* curve = ag_curve_new(3);
    if (curve == nullptr)
        return 0;
    AG_SWEEP_CTX ctx;
    ag_sweep_ctx_init(&ctx);
    AG_SWEEP_PLANE_CONE rec{};
    int lines = 0, done = 0;
    if (ag_plcn_setup(&ctx, &rec, cone, plane, &lines, err) != 0) {
        if (lines != 0) {
            ag_sweep_apex_lines(&ctx, curve);
        } else {
            int ignored = 0;
            // The one record stands in for both branches. Codes from tracing and isolated points
            // go to ignored, so done rests on ctx.failed alone and a caller's err keeps what the
            // setup left in it.
            ag_sweep_trace(&ctx, &ignored, ag_plcn_eval_cb, &rec, &rec, 0, curve);
            ag_sweep_isolated_points(&ctx, &ignored, header, &rec);
        }
        done = ctx.failed == 0 ? 1 : 0;
    }
    // Also reached after a failed setup, with done = 0; the returns further up come before the
    // context is initialized.
    return ag_sweep_end(header, &ctx, &curve, done);
}

int ag_ssx_plane_cylinder(AG_XSS_3D_HEADER* header, int flag, int* err) {
    AG_SURFACE* plane = nullptr;
    AG_SURFACE* cyl = nullptr;
    if (!ag_sweep_pair_surfaces(header, flag, 1, 2, &plane, &cyl))
        return 0;
    int local = 0;
    if (err == nullptr)
        err = &local;
    AG_CURVE* curve = ag_curve_new(3);
    if (curve == nullptr)
        return 0;
    AG_SWEEP_CTX ctx;
    ag_sweep_ctx_init(&ctx);
    AG_SWEEP_PLANE_CYL rec{};
    int lines = 0, done = 0;
    if (ag_plcy_setup(&ctx, &rec, cyl, plane, &lines, err) != 0) {
        // Set when the axis runs parallel to the plane, where the point formula has nothing to
        // divide by. Unlike the cone's lines, these share no apex, so they go to the general line
        // routine.
        if (lines != 0) {
            ag_sweep_lines(&ctx, curve, 0);
        } else {
            int ignored = 0;
            ag_sweep_trace(&ctx, &ignored, ag_plcy_eval_cb, &rec, &rec, 0, curve);
            ag_sweep_isolated_points(&ctx, &ignored, header, &rec);
        }
        done = ctx.failed == 0 ? 1 : 0;
    }
    return ag_sweep_end(header, &ctx, &curve, done);
}
