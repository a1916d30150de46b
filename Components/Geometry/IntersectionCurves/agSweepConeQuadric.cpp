/*
 * Intersects a cone, swept ruling by ruling, with a second cone or a cylinder by solving a
 * quadratic along each ruling. The set-up routines express the swept cone in the other surface's
 * frame, store that in one record per branch, gather the critical angles and single out special
 * positions. The entries then either trace the pieces through the shared sweep or output straight
 * lines. The same point, tangent and angle formulas serve both pairs, since the second surface is
 * always written as x^2 + y^2 - kappa z^2 = rho^2. Both records point into the sweep context, so
 * it has to outlive them and stay in place.
 */
#include "Components/Geometry/IntersectionCurves/agSweepConeQuadric.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/Projection/agTrigPolyRoots.h"

#include <cmath>

namespace {

// Below this the leading coefficient V counts as 0 (a swept ruling
// parallel to a ruling direction of the other surface).
constexpr double kCnqdFlatV = 1e-8;

bool cnqdFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// The bilinear form of the second surface. For a cone kappa is its squared slope and rho is 0; for
// a cylinder kappa is 0, so z drops out and rho is the radius.
double cnqdWq(const AG_SWEEP_CONE_QUADRIC* r, const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] - r->kappa * a[2] * b[2];
}

// D has component 1 along WA, so the parameter u in Q + u D measures distance along the swept
// axis. Angle 0 points along VA and pi/2 along UA; D1 and D2 are the first and second derivatives
// by the angle.
void cnqdDirs(const AG_SWEEP_CONE_QUADRIC* r, double c, double sn, double* D, double* D1,
              double* D2) {
    for (int g = 0; g < 3; ++g) {
        D[g] = r->WA[g] + r->k * c * r->VA[g] + r->k * sn * r->UA[g];
        if (D1 != nullptr)
            D1[g] = r->k * (c * r->UA[g] - sn * r->VA[g]);
        if (D2 != nullptr)
            D2[g] = -r->k * (c * r->VA[g] + sn * r->UA[g]);
    }
}

// The constant term of the quadratic, which is the surface equation at the swept apex. It does not
// depend on the angle and is 0 when the apex lies on the second surface.
double cnqdU0(const AG_SWEEP_CONE_QUADRIC* r) {
    return cnqdWq(r, r->Q, r->Q) - r->rho * r->rho;
}

// Only rotates; the origin O is left out so that tangents can use it too. ag_cnqd_point adds O
// itself.
void cnqdToSpace(const AG_SWEEP_CONE_QUADRIC* r, const double* local, double* out) {
    for (int g = 0; g < 3; ++g)
        out[g] = local[0] * r->U[g] + local[1] * r->V[g] + local[2] * r->W[g];
}

// A cone's description: slope, apex, sine of the half-angle. False for a
// description that is no cone (equal radii, no height, values not finite).
bool cnqdCone(const AG_CONE_DATA& K, double* k, double* apex, double* sinAlpha) {
    // The comparisons are written negated so that NaN fails them as well.
    const double r0 = K.r0, r1 = K.r1, h = K.height;
    if (!(h > 0) || !(r1 - r0 > 0) || !std::isfinite(r0) || !std::isfinite(r1) ||
        !std::isfinite(h) || !cnqdFinite(K.C1, 3) || !cnqdFinite(K.axis, 3))
        return false;
    *k = (r0 - r1) / h;
    // Offset from C1 along the axis to where the radius reaches 0. With r0 = 1, r1 = 3 and h = 4,
    // k is -0.5 and c is -6, and the radius falls from 3 to 0 over those 6 units; the sine is 3 /
    // sqrt(45) = 0.447.
    const double c = r1 * h / (r0 - r1);
    ag_v_add_scaled(K.C1, c, K.axis, apex, 3);
    *sinAlpha = r1 / std::sqrt(c * c + r1 * r1);
    return std::isfinite(*k) && cnqdFinite(apex, 3) && std::isfinite(*sinAlpha);
}

void* cnqdDesc(AG_SURFACE* srf, int* err) {
    int st = 0;
    void* d = ag_srf_analytic_data(srf, &st);
    if (st != 0 && err != nullptr)
        *err = st;
    return st == 0 ? d : nullptr;
}

// The swept cone (slope k, apex, axis pointing away from the apex) in the
// record's frame.
bool cnqdSwept(AG_SWEEP_CONE_QUADRIC* r, double k, const double* apex, const double* axis) {
    // Reads O, U, V and W of the record, so the second surface's frame must be filled in first.
    // With WA turned against the axis and k negative, points on the cone's widening side have a
    // negative u, and theta is their true angle about the axis.
    double d[3], wa[3], T[3];
    ag_v_sub(apex, r->O, d, 3);
    r->Q[0] = ag_v_dot(d, r->U, 3);
    r->Q[1] = ag_v_dot(d, r->V, 3);
    r->Q[2] = ag_v_dot(d, r->W, 3);
    ag_v_negate(axis, wa, 3);
    r->WA[0] = ag_v_dot(wa, r->U, 3);
    r->WA[1] = ag_v_dot(wa, r->V, 3);
    r->WA[2] = ag_v_dot(wa, r->W, 3);
    if (ag_v_frame3(r->WA, T, r->UA, r->VA) == nullptr)
        return false;
    ag_v_copy(T, r->WA, 3);
    r->k = k;
    return true;
}

// Uses the crossings still held in ctx->pts, so it has to follow ag_sweep_knot_points directly. A
// point without an angle adds no critical angle but stays available for the line outputs.
int cnqdAngles(AG_SWEEP_CTX* ctx, const AG_SWEEP_CONE_QUADRIC* plus, int n) {
    ag_cnqd_point_angles(plus, ctx->pts, n, ctx->knotAngles);
    for (int i = 0; i < n; ++i)
        if (std::isfinite(ctx->knotAngles[i]) && ag_sweep_angle_add(ctx, ctx->knotAngles[i]) == 0)
            return 0;
    return 1;
}

} // namespace

int ag_cnqd_point(double theta, void* record, double* P, int s) {
    const auto* r = static_cast<const AG_SWEEP_CONE_QUADRIC*>(record);
    if (r == nullptr || P == nullptr || !std::isfinite(theta))
        return 0;
    double D[3];
    cnqdDirs(r, std::cos(theta), std::sin(theta), D, nullptr, nullptr);
    // Putting Q + u D into the surface equation gives V u^2 + 2 R u + U0 = 0. With radius 1, Q =
    // (3, 0, 0) and D = (-1, 0, 1), V = 1, R = -3 and U0 = 8, so delta = 1, and u = 4 or 2 gives x
    // = -1 or 1.
    const double V = cnqdWq(r, D, D), R = cnqdWq(r, D, r->Q), U0 = cnqdU0(r);
    const double delta = R * R - U0 * V;
    // A slightly negative delta is taken as rounding at a point where the branches meet. The
    // negated test also turns NaN away.
    if (!(delta >= -1e-8)) {
        ag_v_zero(P, 3);
        return 0;
    }
    double u = 0;
    if (std::fabs(V) < kCnqdFlatV) {
        // One root runs off to infinity; the finite one solves 2 R u + U0
        // = 0. A cylinder's ruling parallel to its axis (R = 0 as well)
        // meets it nowhere.
        if (r->cylinder != 0 || !(std::fabs(R) > 1e-12)) {
            ag_v_zero(P, 3);
            return 0;
        }
        u = -U0 / (2 * R);
    } else if (delta < (r->cylinder != 0 ? 1e-8 : ag_tol_point2 * std::fmax(1.0, V))) {
        // Near a double root the square root is left out, so both branches give the same point.
        // Otherwise noise of 1e-8 in delta would shift the root by 1e-4 / V and the pieces would
        // not join. It also keeps negative values from the square root below.
        u = -R / V;
    } else {
        u = (s * std::sqrt(delta) - R) / V;
    }
    double local[3];
    for (int g = 0; g < 3; ++g)
        local[g] = r->Q[g] + u * D[g];
    double X[3];
    cnqdToSpace(r, local, X);
    ag_v_add(r->O, X, P, 3);
    return cnqdFinite(P, 3) ? 1 : 0;
}

// Differentiates Q + u(theta) D(theta), giving u' D + u D'. The cases follow those of
// ag_cnqd_point, because the plain formula for u' divides by the root of delta and by V.
int ag_cnqd_tangent(double theta, const AG_SWEEP_CONE_QUADRIC* r, double* T, int s) {
    if (r == nullptr || T == nullptr || !std::isfinite(theta))
        return 0;
    const double c = std::cos(theta), sn = std::sin(theta);
    double D[3], D1[3], D2[3];
    cnqdDirs(r, c, sn, D, D1, D2);
    const double V = cnqdWq(r, D, D), R = cnqdWq(r, D, r->Q), U0 = cnqdU0(r);
    const double R1 = cnqdWq(r, D1, r->Q), V1 = 2 * cnqdWq(r, D1, D);
    const double delta = R * R - U0 * V, delta1 = 2 * R * R1 - U0 * V1;
    if (!(delta >= -1e-8))
        return 0;
    const bool cyl = r->cylinder != 0;
    const double branchTol = cyl ? 1e-8 : ag_eps;
    double local[3] = {0, 0, 0};
    const bool flat = std::fabs(V) < kCnqdFlatV;
    if (flat && (cyl || !(std::fabs(R) > 1e-12)))
        return 0;
    if (flat) {
        // Derivative of u = -U0 / (2 R) with U0 constant. As in ag_cnqd_point, s plays no part
        // here.
        const double u = -U0 / (2 * R), u1 = U0 * R1 / (2 * R * R);
        for (int g = 0; g < 3; ++g)
            local[g] = u1 * D[g] + u * D1[g];
    } else if (cyl ? delta >= 1e-8 : delta > ag_eps) {
        const double root = std::sqrt(delta);
        const double n = s * root - R, u = n / V;
        // Quotient rule for u = n / V, where n' = s delta' / (2 root) - R'.
        const double u1 = ((s * delta1 / (2 * root) - R1) * V - n * V1) / (V * V);
        for (int g = 0; g < 3; ++g)
            local[g] = u1 * D[g] + u * D1[g];
    } else if (delta1 < -branchTol || delta1 > branchTol) {
        // A simple branch point: the curve runs along the ruling.
        const double sign = delta1 < 0 ? -s : s;
        // As delta goes to 0 with a nonzero slope, u' grows without bound and the term u' D
        // outweighs u D', which leaves the ruling's own direction.
        ag_v_scale(sign, D, local, 3);
    } else {
        const double u = -R / V;
        const double R2 = cnqdWq(r, D2, r->Q);
        const double V2 = 2 * (cnqdWq(r, D2, D) + cnqdWq(r, D1, D1));
        const double delta2 = 2 * (R * R2 + R1 * R1) - U0 * V2;
        // Both delta and its slope vanish, so delta is about delta2 / 2 times the squared angle
        // offset and its root is about w times the absolute offset. The slope of that root is +w
        // just after the point and -w just before it.
        const double w = std::sqrt(std::fabs(delta2) / 2);
        // Shows which side is wanted: a piece leaves its start and arrives at its end. The
        // comparison is exact, so it works only for an angle equal to the stored value. For any
        // other angle the tangent stays zero.
        const double* ends = r->ends;
        double u1 = 0;
        bool atEnd = true;
        if (ends != nullptr && theta == ends[0])
            u1 = ((s * w - R1) * V + R * V1) / (V * V);
        else if (ends != nullptr && theta == ends[1])
            u1 = ((-R1 - s * w) * V + R * V1) / (V * V);
        else
            atEnd = false;
        if (atEnd)
            for (int g = 0; g < 3; ++g)
                local[g] = u1 * D[g] + u * D1[g];
    }
    double X[3];
    cnqdToSpace(r, local, X);
    // A vector too short to normalise is passed on as zero for a cylinder and unscaled for a cone.
    // The return is still 1, so callers must allow for a tangent without length.
    if (cyl) {
        if (ag_v_len(X, 3) > 1e-8)
            ag_v_normalize(X, 3);
        else
            ag_v_zero(X, 3);
        ag_v_copy(X, T, 3);
    } else if (ag_v_unit_tol(X, T, 3, ag_eps) == 0) {
        ag_v_copy(X, T, 3);
    }
    return 1;
}

// The same delta as in ag_cnqd_point, but without its tolerances, so that ag_cnqd_branch_angles
// can check its roots against the raw value.
double ag_cnqd_discriminant(double theta, const AG_SWEEP_CONE_QUADRIC* r) {
    if (r == nullptr)
        return NAN;
    double D[3];
    cnqdDirs(r, std::cos(theta), std::sin(theta), D, nullptr, nullptr);
    const double V = cnqdWq(r, D, D), R = cnqdWq(r, D, r->Q);
    return R * R - cnqdU0(r) * V;
}

int ag_cnqd_branch_angles(const AG_SWEEP_CONE_QUADRIC* r, AG_SWEEP_CTX* ctx) {
    if (r == nullptr || ctx == nullptr)
        return 0;
    // R = r0 + r1 cos + r2 sin and V a quadratic form in (1, cos, sin);
    // sin^2 is replaced by 1 - cos^2.
    const double k = r->k, U0 = cnqdU0(r);
    const double r0 = cnqdWq(r, r->WA, r->Q), r1 = k * cnqdWq(r, r->VA, r->Q);
    const double r2 = k * cnqdWq(r, r->UA, r->Q);
    const double v0 = cnqdWq(r, r->WA, r->WA), vcc = k * k * cnqdWq(r, r->VA, r->VA);
    const double vss = k * k * cnqdWq(r, r->UA, r->UA), vc = 2 * k * cnqdWq(r, r->WA, r->VA);
    const double vs = 2 * k * cnqdWq(r, r->WA, r->UA), vcs = 2 * k * k * cnqdWq(r, r->VA, r->UA);
    // Collects R^2 - U0 V as P(cos) + sin Q(cos). Replacing sin^2 moves r2^2 and vss into the
    // constant term and subtracts them from the cos^2 term.
    const double P[3] = {r0 * r0 + r2 * r2 - U0 * (v0 + vss), 2 * r0 * r1 - U0 * vc,
                         r1 * r1 - r2 * r2 - U0 * (vcc - vss)};
    const double Q[2] = {2 * r0 * r2 - U0 * vs, 2 * r1 * r2 - U0 * vcs};
    double roots[ag_trig_poly_roots_max(2, 1)];
    const int n = ag_trig_poly_roots(P, 2, Q, 1, roots);
    int added = 0;
    // Putting each root back into the discriminant removes those that do not solve the original
    // equation. The count returned does not show a failed append, which is why the set-ups test
    // ctx->failed afterwards.
    for (int i = 0; i < n; ++i)
        if (std::fabs(ag_cnqd_discriminant(roots[i], r)) < 1e-6 &&
            ag_sweep_angle_add(ctx, roots[i]) != 0)
            ++added;
    return added;
}

void ag_cnqd_point_angles(const AG_SWEEP_CONE_QUADRIC* r, const double* points, int n,
                          double* angles) {
    if (r == nullptr || points == nullptr || angles == nullptr)
        return;
    for (int i = 0; i < n; ++i) {
        double d[3], q[3];
        ag_v_sub(&points[3 * i], r->O, d, 3);
        q[0] = ag_v_dot(d, r->U, 3) - r->Q[0];
        q[1] = ag_v_dot(d, r->V, 3) - r->Q[1];
        q[2] = ag_v_dot(d, r->W, 3) - r->Q[2];
        // The order matches cnqdDirs, where cos goes with VA and sin with UA. The result lies
        // between -pi and pi, and ag_sweep_merge_classify moves it into one positive turn: -pi/2
        // becomes 3 pi/2.
        const double x = ag_v_dot(q, r->VA, 3), y = ag_v_dot(q, r->UA, 3);
        if (std::fabs(x) <= 1e-8 && std::fabs(y) <= 1e-8)
            angles[i] = r->cylinder != 0 ? NAN : 0.0;
        else
            angles[i] = std::atan2(y, x);
    }
}

// Reports the other way round from the functions it calls: 0 is success and 1 is failure. P and T
// may each be null, and the branch comes from the record.
int ag_cnqd_eval_cb(double t, void* record, double* P, double* T) {
    const auto* r = static_cast<const AG_SWEEP_CONE_QUADRIC*>(record);
    if (r == nullptr)
        return 1;
    if (P != nullptr && ag_cnqd_point(t, record, P, r->s) == 0)
        return 1;
    if (T != nullptr && ag_cnqd_tangent(t, r, T, r->s) == 0)
        return 1;
    return 0;
}

// Tests whether the cone and the cylinder share a ruling. The apex must lie at distance rho from
// the cylinder's axis direction through X, and the angle between the axes must equal the cone's
// half-angle. Both axis vectors are taken to be of unit length.
int ag_cycn_common_ruling(const double* O, const double* A, const double* OC, const double* WC,
                          double rho, double sinAlpha) {
    double X[3];
    if (ag_lines_closest_mid(O, A, OC, WC, X, 3) == 0)
        return 0;
    double v[3];
    ag_v_sub(O, X, v, 3);
    // Removing the part of v along WC leaves the squared distance from that line. For the angle, a
    // 30 degree cone needs 1 - aw^2 = 0.25.
    const double d2 = ag_v_dot(v, v, 3), e = ag_v_dot(v, WC, 3);
    const double aw = ag_v_dot(A, WC, 3);
    return std::fabs(d2 - e * e - rho * rho) <= 1e-7 &&
                   std::fabs(1 - aw * aw - sinAlpha * sinAlpha) <= 1e-7
               ? 1
               : 0;
}

// Answers 1 with config 0 for a sweep that is ready to trace, 1 for a common apex, 2 for A's apex
// lying on B, and 3 for a ruling through both apexes. Only config 0 goes through merging and
// classification, so the valid lists are empty in the other cases.
int ag_cncn_setup(AG_SWEEP_CTX* ctx, AG_SWEEP_CONE_CONE* minus, AG_SWEEP_CONE_CONE* plus,
                  AG_SURFACE* coneA, AG_SURFACE* coneB, int* config, int* err) {
    *config = 0;
    auto* da = static_cast<AG_CONE_DATA*>(cnqdDesc(coneA, err));
    auto* db = da != nullptr ? static_cast<AG_CONE_DATA*>(cnqdDesc(coneB, err)) : nullptr;
    if (da == nullptr || db == nullptr)
        return 0;
    double kA = 0, kB = 0, OA[3], OB[3], sinA = 0, sinB = 0;
    if (!cnqdCone(*da, &kA, OA, &sinA) || !cnqdCone(*db, &kB, OB, &sinB))
        return 0;
    AG_SWEEP_CONE_QUADRIC r{};
    r.srf1 = coneA;
    r.srf2 = coneB;
    r.kappa = kB * kB;
    double WB[3], T[3];
    ag_v_negate(db->axis, WB, 3);
    if (ag_v_frame3(WB, T, r.U, r.V) == nullptr)
        return 0;
    ag_v_copy(T, r.W, 3);
    ag_v_copy(OB, r.O, 3);
    if (!cnqdSwept(&r, kA, OA, da->axis))
        return 0;
    // Set before the record is copied, so both branches see the ends that ag_sweep_trace stores
    // for the current piece.
    r.ends = ctx->ends;
    *plus = r;
    *minus = r;
    plus->s = 1;
    minus->s = -1;
    ctx->srf1 = coneA;
    ctx->srf2 = coneB;
    ctx->point = ag_cnqd_point;
    ctx->branches = 2;
    ctx->apexTest = 0;
    ag_v_copy(OA, ctx->apex, 3);
    const int n = ag_sweep_knot_points(ctx, coneA, coneB, err);
    if (n < 0 || cnqdAngles(ctx, plus, n) == 0)
        return 0;
    if (ag_v_eq_tol(OA, OB, 1e-7, 3) != 0) {
        *config = 1;
        return 1;
    }
    // A radius of about 0 at the r0 end means that the cone's description reaches its apex, so the
    // apex can itself be an intersection point.
    if (std::fabs(da->r0) < 1e-7) {
        double u = 0, v = 0;
        int st = 0;
        const int on = ag_cone_point_uv(coneB, OA, &u, &v, 1e-7, &st);
        if (st != 0) {
            if (err != nullptr)
                *err = st;
            return 0;
        }
        if (on != 0) {
            *config = 2;
            return 1;
        }
    }
    double K[3];
    ag_v_sub(OA, OB, K, 3);
    // K runs along the line joining the apexes. If its angle with each axis equals that cone's
    // half-angle, meaning cos^2 = 1 - sin^2 for both, that line is a ruling of both cones.
    if (ag_v_normalize(K, 3) != 0) {
        const double cB = ag_v_dot(K, WB, 3);
        // K' = -K seen along A's axis towards its apex (-axis): K . axis.
        const double cA = ag_v_dot(K, da->axis, 3);
        if (std::fabs(1 - sinB * sinB - cB * cB) < 1e-7 &&
            std::fabs(1 - sinA * sinA - cA * cA) < 1e-7) {
            *config = 3;
            return 1;
        }
    }
    // The branch angles have to be in the list before merging, because merging happens once and
    // the indexes it stores refer to the final order.
    ag_cnqd_branch_angles(plus, ctx);
    if (ctx->failed != 0)
        return 0;
    ag_sweep_merge_classify(ctx, plus, err);
    return ctx->failed == 0 && (err == nullptr || *err == 0) ? 1 : 0;
}

int ag_cycn_setup(AG_SWEEP_CTX* ctx, AG_SWEEP_CYL_CONE* minus, AG_SWEEP_CYL_CONE* plus,
                  AG_SURFACE* cylinder, AG_SURFACE* cone, int* apex, int* ruling, int* err) {
    *apex = 0;
    *ruling = 0;
    auto* dc = static_cast<AG_CYLINDER_DATA*>(cnqdDesc(cylinder, err));
    auto* dk = dc != nullptr ? static_cast<AG_CONE_DATA*>(cnqdDesc(cone, err)) : nullptr;
    if (dc == nullptr || dk == nullptr)
        return 0;
    const AG_CYLINDER_DATA& C = *dc;
    if (!(C.radius > 0) || !std::isfinite(C.radius) || !cnqdFinite(C.C0, 3) ||
        !cnqdFinite(C.axis, 3))
        return 0;
    double k = 0, O[3], sinA = 0;
    if (!cnqdCone(*dk, &k, O, &sinA))
        return 0;
    AG_SWEEP_CONE_QUADRIC r{};
    r.srf1 = cylinder;
    r.srf2 = cone;
    r.cylinder = 1;
    // kappa keeps its initial 0, which turns the shared form into the cylinder's x^2 + y^2 =
    // rho^2.
    r.rho = C.radius;
    double T[3];
    if (ag_v_frame3(C.axis, T, r.U, r.V) == nullptr)
        return 0;
    ag_v_copy(T, r.W, 3);
    ag_v_copy(C.C0, r.O, 3);
    if (!cnqdSwept(&r, k, O, dk->axis))
        return 0;
    r.ends = ctx->ends;
    *plus = r;
    *minus = r;
    plus->s = 1;
    minus->s = -1;
    ctx->srf1 = cylinder;
    ctx->srf2 = cone;
    ctx->point = ag_cnqd_point;
    ctx->branches = 2;
    // With the apex on the cylinder U0 is 0, so one root is u = 0 for whole ranges of angles. The
    // midpoint test then has to reject that stretch.
    ctx->apexTest = 1;
    ag_v_copy(O, ctx->apex, 3);
    const int n = ag_sweep_knot_points(ctx, cone, cylinder, err);
    if (n < 0 || cnqdAngles(ctx, plus, n) == 0)
        return 0;
    if (std::fabs(dk->r0) < 1e-6) {
        double u = 0, v = 0;
        int st = 0;
        const int on = ag_cylinder_point_uv(cylinder, O, &u, &v, 1e-6, &st);
        if (st != 0) {
            if (err != nullptr)
                *err = st;
            return 0;
        }
        if (on != 0) {
            *apex = 1;
            // Rulings through the apex that touch the cylinder there: their
            // direction (in the cylinder frame) is perpendicular to the
            // radial vector of the apex.
            const double X[3] = {plus->Q[0], plus->Q[1], 0};
            double axisAway[3];
            ag_v_negate(plus->WA, axisAway, 3);
            // With U0 = 0 delta equals R^2, so at these angles it touches 0 without changing sign,
            // and the branch that stays at the apex changes over. They must be critical angles to
            // separate the two stretches.
            ag_apex_ruling_angles(X, k, plus->UA, plus->VA, axisAway, ctx);
        }
    }
    *ruling = ag_cycn_common_ruling(O, dk->axis, C.C0, C.axis, C.radius, sinA);
    ag_cnqd_branch_angles(plus, ctx);
    if (ctx->failed != 0)
        return 0;
    ag_sweep_merge_classify(ctx, plus, err);
    return ctx->failed == 0 && (err == nullptr || *err == 0) ? 1 : 0;
}

int ag_ssx_cone_cone(AG_XSS_3D_HEADER* header, int* err) {
    if (header == nullptr)
        return 0;
    auto* A = static_cast<AG_SURFACE*>(header->srfA);
    auto* B = static_cast<AG_SURFACE*>(header->srfB);
    if (A == nullptr || B == nullptr || ag_srf_analytic_type(A) != 3 ||
        ag_srf_analytic_type(B) != 3)
        return 0;
    // A local status lets the checks below read *err even when the caller passed null. A caller's
    // own variable has to be 0 on entry, since any other value counts as a failure.
    int local = 0;
    if (err == nullptr)
        err = &local;
    AG_CURVE* curve = ag_curve_new(3);
    if (curve == nullptr)
        return 0;
    AG_SWEEP_CTX ctx;
    ag_sweep_ctx_init(&ctx);
    AG_SWEEP_CONE_CONE minus{}, plus{};
    int config = 0, done = 0;
    if (ag_cncn_setup(&ctx, &minus, &plus, A, B, &config, err) != 0) {
        if (config == 0) {
            ag_sweep_trace(&ctx, err, ag_cnqd_eval_cb, &plus, &minus, header->ftol, curve);
            // Isolated points are written straight into the header, so they come last and only
            // after a trace without errors.
            if (*err == 0 && ctx.failed == 0)
                ag_sweep_isolated_points(&ctx, err, header, &plus);
            done = *err == 0 && ctx.failed == 0 ? 1 : 0;
        } else if (config == 1) {
            ag_sweep_apex_lines(&ctx, curve);
            done = 1;
        } else if (config == 3) {
            ag_sweep_lines(&ctx, curve, 0);
            done = 1;
        }
    }
    // For config 2 no branch above applies and done is still 0, so the curve is freed and the pair
    // is reported as not handled.
    return ag_sweep_end(header, &ctx, &curve, done);
}

int ag_ssx_cylinder_cone(AG_XSS_3D_HEADER* header, int flag, int* err) {
    AG_SURFACE* cone = nullptr;
    AG_SURFACE* cyl = nullptr;
    if (!ag_sweep_pair_surfaces(header, flag, 3, 2, &cone, &cyl))
        return 0;
    int local = 0;
    if (err == nullptr)
        err = &local;
    AG_CURVE* curve = ag_curve_new(3);
    if (curve == nullptr)
        return 0;
    AG_SWEEP_CTX ctx;
    ag_sweep_ctx_init(&ctx);
    AG_SWEEP_CYL_CONE minus{}, plus{};
    int apex = 0, ruling = 0, done = 0;
    if (ag_cycn_setup(&ctx, &minus, &plus, cyl, cone, &apex, &ruling, err) != 0) {
        // With a shared ruling only one straight line is output, between the first two crossings
        // by angle, and no pieces are traced.
        if (ruling != 0) {
            ag_sweep_lines(&ctx, curve, 1);
            done = 1;
        } else {
            ag_sweep_trace(&ctx, err, ag_cnqd_eval_cb, &plus, &minus, header->ftol, curve);
            if (*err == 0 && ctx.failed == 0)
                ag_sweep_isolated_points(&ctx, err, header, &plus);
            done = *err == 0 && ctx.failed == 0 ? 1 : 0;
        }
    }
    return ag_sweep_end(header, &ctx, &curve, done);
}
