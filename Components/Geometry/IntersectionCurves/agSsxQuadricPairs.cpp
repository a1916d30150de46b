/*
 * Turns the answers of closed-form relation tests on cylinders, spheres and planes into curves and
 * points of the intersection header. Each entry checks the surface types, fetches both cached
 * descriptions, runs the pair's test and branches on its code. The descriptions stand for whole
 * surfaces, so touch points and line ends are checked against the actual patches before they are
 * stored, while circles are handed to ag_xss_circle_output. An intersection known to be empty
 * counts as handled, just like one that was stored.
 */
#include "Components/Geometry/IntersectionCurves/agSsxQuadricPairs.h"

#include "Components/Geometry/IntersectionCurves/agAnalyticPair.h"
#include "Components/Geometry/IntersectionCurves/agSpherePair.h"
#include "Components/Geometry/IntersectionCurves/agSweep.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSphereSphere.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/Surfaces/agPointLists.h"

#include <cmath>

namespace {

// The cached description record of the surface's own type.
void* quadpDesc(AG_SURFACE* srf, int* err) {
    // The status is kept locally so that the caller's error cell is written only on failure and
    // otherwise keeps its earlier value.
    int st = 0;
    void* d = ag_srf_analytic_data(srf, &st);
    if (st != 0 && err != nullptr)
        *err = st;
    return st == 0 ? d : nullptr;
}

void quadpAddPoint(AG_XSS_3D_HEADER* header, const double* P) {
    if (header->x_pts == nullptr)
        header->x_pts = ag_cp_list_new(nullptr, nullptr, 0, 3);
    if (header->x_pts != nullptr)
        ag_cp_list_append(static_cast<AG_CP_LIST*>(header->x_pts), P, 3);
}

// Moves P onto one surface of a pair and tests the moved point there:
// 1 on, 0 off, -1 a test error (in *err).
int quadpOnCylinder(const double* P, AG_SURFACE* srf, const AG_CYLINDER_DATA* cyl, int* err) {
    double X[3], u = 0, v = 0;
    // A point on the axis has no radial direction to move along, so it counts as off the surface.
    if (ag_cylinder_point_toward(P, cyl, X) == 0)
        return 0;
    int st = 0;
    const int on = ag_cylinder_point_uv(srf, X, &u, &v, ag_tol_point, &st);
    if (st != 0) {
        if (err != nullptr)
            *err = st;
        return -1;
    }
    return on != 0 ? 1 : 0;
}

int quadpOnSphere(const double* P, AG_SURFACE* srf, const AG_SPHERE_DATA* sph, int* err) {
    double X[3], u = 0, v = 0;
    if (ag_sphere_point_toward(P, sph, X) == 0)
        return 0;
    int st = 0;
    const int on = ag_sphere_point_uv(srf, X, &u, &v, ag_tol_point, &st);
    if (st != 0) {
        if (err != nullptr)
            *err = st;
        return -1;
    }
    return on != 0 ? 1 : 0;
}

} // namespace

int ag_cylinder_point_toward(const double* P, const AG_CYLINDER_DATA* cyl, double* out) {
    if (P == nullptr || cyl == nullptr || out == nullptr)
        return 0;
    double d[3], F[3], r[3];
    ag_v_sub(P, cyl->C0, d, 3);
    // F is the foot of P on the axis, which holds only for an axis of unit length. With the z
    // axis, radius 2 and P = (3, 4, 7), F is (0, 0, 7), the radial part (3, 4, 0) has length 5,
    // and the result is (1.2, 1.6, 7).
    ag_v_add_scaled(cyl->C0, ag_v_dot(d, cyl->axis, 3), cyl->axis, F, 3);
    ag_v_sub(P, F, r, 3);
    const double len = ag_v_len(r, 3);
    // Written as a negated comparison so that a NaN length is refused as well; out is then left
    // untouched.
    if (!(len >= ag_tol_point))
        return 0;
    ag_v_add_scaled(F, cyl->radius / len, r, out, 3);
    return 1;
}

int ag_sphere_point_toward(const double* P, const AG_SPHERE_DATA* sph, double* out) {
    if (P == nullptr || sph == nullptr || out == nullptr)
        return 0;
    double r[3];
    ag_v_sub(P, sph->centre, r, 3);
    const double len = ag_v_len(r, 3);
    if (!(len >= ag_tol_point))
        return 0;
    // For radius 10 about the origin, P = (3, 4, 0) is scaled by 10 / 5 to (6, 8, 0).
    ag_v_add_scaled(sph->centre, sph->radius / len, r, out, 3);
    return 1;
}

int ag_ssx_cylinder_sphere(AG_XSS_3D_HEADER* header, int flag, int* err) {
    AG_SURFACE* cs = nullptr;
    AG_SURFACE* ss = nullptr;
    if (!ag_sweep_pair_surfaces(header, flag, 2, 4, &cs, &ss))
        return 0;
    auto* dc = static_cast<AG_CYLINDER_DATA*>(quadpDesc(cs, err));
    auto* ds = dc != nullptr ? static_cast<AG_SPHERE_DATA*>(quadpDesc(ss, err)) : nullptr;
    if (dc == nullptr || ds == nullptr)
        return 0;
    const AG_CYLINDER_DATA& cyl = *dc;
    const AG_SPHERE_DATA& sph = *ds;
    double P[3] = {}, Q[3] = {}, R[3] = {};
    const int code = ag_cyl_sphere_test(&cyl, &sph, ag_tol_point, P, Q, R);
    if (code == 0)
        return 1;
    if (code == 2) {
        const int a = quadpOnSphere(R, ss, &sph, err);
        // The cylinder is tried only when the sphere accepts the point; otherwise b takes over the
        // 0 or -1, so one pair of tests below covers both surfaces.
        const int b = a > 0 ? quadpOnCylinder(R, cs, &cyl, err) : a;
        if (a < 0 || b < 0)
            return 0;
        // A touch point outside either patch adds nothing, yet the pair is still settled.
        if (b > 0)
            quadpAddPoint(header, R);
        return 1;
    }
    if (code < 3 || code > 7)
        return 0;
    // The circle about P gets the cylinder axis as its direction and the one about Q the opposite.
    // Swapping the roles of the two surfaces reverses both.
    double E1[3], E2[3];
    ag_v_copy(cyl.axis, E1, 3);
    if (flag == 0)
        ag_v_negate(E1, E1, 3);
    ag_v_negate(E1, E2, 3);
    int st = 0;
    // Codes 3, 4 and 5 give the circle about P alone, 6 the one about Q alone and 7 both. A zero
    // result stops the routine only when it comes with an error status; without one, the work goes
    // on.
    if (code != 6 && ag_xss_circle_output(header, ss, cs, P, E1, cyl.radius, &st) == 0 && st != 0) {
        if (err != nullptr)
            *err = st;
        return 0;
    }
    if ((code == 6 || code == 7) &&
        ag_xss_circle_output(header, ss, cs, Q, E2, cyl.radius, &st) == 0 && st != 0) {
        if (err != nullptr)
            *err = st;
        return 0;
    }
    return 1;
}

int ag_ssx_cylinder_cylinder(AG_XSS_3D_HEADER* header, int* err) {
    if (header == nullptr)
        return 0;
    auto* A = static_cast<AG_SURFACE*>(header->srfA);
    auto* B = static_cast<AG_SURFACE*>(header->srfB);
    if (A == nullptr || B == nullptr || ag_srf_analytic_type(A) != 2 ||
        ag_srf_analytic_type(B) != 2)
        return 0;
    auto* da = static_cast<AG_CYLINDER_DATA*>(quadpDesc(A, err));
    auto* db = da != nullptr ? static_cast<AG_CYLINDER_DATA*>(quadpDesc(B, err)) : nullptr;
    if (da == nullptr || db == nullptr)
        return 0;
    double P[3] = {}, Q[3] = {}, R[3] = {}, S[3] = {}, T[3] = {}, U[3] = {}, V[3] = {}, dev = 0;
    const int code = ag_cyl_pair_test(da, db, ag_tol_point, P, Q, R, S, T, U, V, &dev);
    // Gives 1 when X is on both patches, 0 when it misses one and -1 on an error; B is not tested
    // unless A accepts the point.
    auto onBoth = [&](const double* X) {
        const int a = quadpOnCylinder(X, A, da, err);
        if (a <= 0)
            return a;
        return quadpOnCylinder(X, B, db, err);
    };
    switch (code) {
    case 0:
        return 1;
    case 2: {
        const int on = onBoth(V);
        if (on < 0)
            return 0;
        if (on > 0)
            quadpAddPoint(header, V);
        return 1;
    }
    case 3:
    case 4:
    case 5: {
        // Codes 3 and 4 use only the line from P to Q; code 5 adds the one from S to T.
        const double* ends[2][2] = {{P, Q}, {S, T}};
        for (int k = 0; k < (code == 5 ? 2 : 1); ++k) {
            const int a = onBoth(ends[k][0]);
            const int b = a > 0 ? onBoth(ends[k][1]) : a;
            if (a < 0 || b < 0)
                return 0;
            // A line is stored only if both of its ends lie on both patches and they are at least
            // the point tolerance apart. A rejected line does not stop the other from being tried.
            if (b == 0 || ag_v_dist(ends[k][0], ends[k][1], 3) < ag_tol_point)
                continue;
            AG_CURVE* line = ag_curve_line(ends[k][0], ends[k][1], 3);
            if (line == nullptr)
                continue;
            if (header->x_crvs == nullptr)
                header->x_crvs = ag_crvs_list_new(nullptr);
            if (header->x_crvs == nullptr) {
                ag_curve_free(&line);
                continue;
            }
            ag_crvs_list_append(header->x_crvs, line);
        }
        return 1;
    }
    // Every other relation, code 1 included, goes back to the caller with the header unchanged.
    default:
        return 0;
    }
}

int ag_ssx_plane_sphere(AG_XSS_3D_HEADER* header, int flag, int* err) {
    if (header == nullptr)
        return 0;
    auto* ps = static_cast<AG_SURFACE*>(flag != 0 ? header->srfA : header->srfB);
    auto* ss = static_cast<AG_SURFACE*>(flag != 0 ? header->srfB : header->srfA);
    const int pt = ag_srf_analytic_type(ps);
    if (ps == nullptr || ss == nullptr || (pt != 1 && pt != 21) || ag_srf_analytic_type(ss) != 4)
        return 0;
    auto* dp = static_cast<AG_PLANE_DATA*>(quadpDesc(ps, err));
    auto* ds = dp != nullptr ? static_cast<AG_SPHERE_DATA*>(quadpDesc(ss, err)) : nullptr;
    if (dp == nullptr || ds == nullptr)
        return 0;
    // The section test takes general analytic records, so both descriptions are copied into local
    // ones; the plane keeps its own type, 1 or 21.
    AG_SRF_ANALYTIC pa{}, sa{};
    pa.type = pt;
    pa.plane = *dp;
    sa.type = 4;
    sa.sphere = *ds;
    double G[3] = {}, r = 0;
    const int code = ag_plane_sphere_section(&pa, &sa, ag_tol_point, G, &r);
    if (code >= 1 && code <= 3) {
        double E[3];
        ag_v_copy(dp->normal, E, 3);
        // The normal is reversed when the plane is first and the sphere's sense is 1, or when the
        // sphere is first and its sense is not 1. In the two remaining cases it is used as it is.
        if ((flag != 0) == (ds->sense == 1))
            ag_v_negate(E, E, 3);
        int st = 0;
        const int done = ag_xss_circle_output(header, ss, ps, G, E, r, &st);
        if (st != 0 && err != nullptr)
            *err = st;
        // Unlike the cylinder and sphere entry, this one also declines when no circle was produced
        // and no error was reported.
        return done != 0 && st == 0 ? 1 : 0;
    }
    if (code == 4) {
        double u = 0, v = 0;
        int st = 0;
        const int onS = ag_sphere_point_uv(ss, G, &u, &v, ag_tol_point, &st);
        // The plane is tested only after an error-free sphere test, so the first error is the one
        // reported.
        const int onP = st == 0 ? ag_analytic_point_uv_global(ps, G, &u, &v, ag_tol_point, &st) : 0;
        if (st != 0) {
            if (err != nullptr)
                *err = st;
            return 0;
        }
        if (onS != 0 && onP != 0)
            quadpAddPoint(header, G);
        return 1;
    }
    // The remaining codes mean that there is nothing to add, which settles the pair.
    return 1;
}
