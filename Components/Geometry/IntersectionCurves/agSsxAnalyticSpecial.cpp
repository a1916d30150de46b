/*
 * Handles pairs of surfaces that both have closed-form descriptions, choosing a dedicated routine
 * by their type codes. ag_ssx_analytic_special first drops pairs that cannot meet, then asks
 * ag_ssx_analytic_overlap whether the two coincide, and turns to the table of pair routines when
 * that gives neither a result nor an error. Coincidence itself is decided by
 * ag_srf_analytic_coincide, with a separate test per kind. Errors travel through err, so a result
 * of 0 has to be read together with it.
 */
#include "Components/Geometry/IntersectionCurves/agSsxAnalyticSpecial.h"

#include "Components/Geometry/IntersectionCurves/agAnalyticPair.h"
#include "Components/Geometry/IntersectionCurves/agCoplanarOverlap.h"
#include "Components/Geometry/IntersectionCurves/agSpherePair.h"
#include "Components/Geometry/IntersectionCurves/agSsxPlanePlane.h"
#include "Components/Geometry/IntersectionCurves/agSsxQuadricPairs.h"
#include "Components/Geometry/IntersectionCurves/agSweep.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/agSphereSphere.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfPairMayMeet.h"

namespace {

bool ansIsAnalytic(int t) {
    return (t >= 1 && t <= 5) || t == 21;
}

bool ansIsPlane(int t) {
    return t == 1 || t == 21;
}

// The two plane codes, 1 and 21, match each other; any other code must be equal on both sides.
bool ansCompatible(int a, int b) {
    return ansIsPlane(a) ? ansIsPlane(b) : a == b;
}

// Writes *err on failure and otherwise leaves it alone, so an earlier error is not cleared. A
// nonzero status yields null even if a pointer came back.
void* ansDesc(AG_SURFACE* srf, int* err) {
    int st = 0;
    void* d = ag_srf_analytic_data(srf, &st);
    if (st != 0 && err != nullptr)
        *err = st;
    return st == 0 ? d : nullptr;
}

} // namespace

int ag_srf_analytic_coincide(AG_SURFACE* A, AG_SURFACE* B, double tol, double* dev, int* err) {
    const int a = ag_srf_analytic_type(A), b = ag_srf_analytic_type(B);
    if (!ansIsAnalytic(a) || !ansIsAnalytic(b))
        return -1;
    if (!ansCompatible(a, b))
        return 0;
    double local = 0;
    // The tests below write the deviation unconditionally, so a caller that does not want it gets
    // a local target.
    if (dev == nullptr)
        dev = &local;
    int st = 0;
    int result = 0;
    if (ansIsPlane(a)) {
        double P[3], D[3];
        // The pair test tells several positions apart, and 2 is the one taken as coincidence. The
        // cylinder and sphere tests are read the same way, with codes 6 and 4; the geometry they
        // also return is dropped.
        result = ag_plane_pair_test(A, B, tol, P, D, dev, &st) == 2 ? 1 : 0;
    } else if (a == 2) {
        auto* da = static_cast<AG_CYLINDER_DATA*>(ansDesc(A, err));
        // B is asked for after A has succeeded, so an error from A is not overwritten by one from
        // B.
        auto* db = da != nullptr ? static_cast<AG_CYLINDER_DATA*>(ansDesc(B, err)) : nullptr;
        if (da == nullptr || db == nullptr)
            return 0;
        double P[3], Q[3], R[3], S[3], T[3], U[3], V[3];
        result = ag_cyl_pair_test(da, db, tol, P, Q, R, S, T, U, V, dev) == 6 ? 1 : 0;
    } else if (a == 3) {
        result = ag_cone_pair_coincide(&st, A, B, tol, dev);
    } else if (a == 4) {
        auto* da = static_cast<AG_SPHERE_DATA*>(ansDesc(A, err));
        auto* db = da != nullptr ? static_cast<AG_SPHERE_DATA*>(ansDesc(B, err)) : nullptr;
        if (da == nullptr || db == nullptr)
            return 0;
        double P[3], N[3], radius = 0;
        int isoA = 0, isoB = 0;
        result = ag_sphere_pair_test(da, db, tol, dev, P, N, &radius, &isoA, &isoB) == 4 ? 1 : 0;
    } else {
        result = ag_torus_pair_coincide(B, A, &st, tol, dev);
    }
    // A failed test overrides whatever result it gave, so the caller sees 0 with *err set rather
    // than a false match.
    if (st != 0) {
        if (err != nullptr)
            *err = st;
        return 0;
    }
    return result;
}

int ag_ssx_analytic_overlap(AG_XSS_3D_HEADER* header, double tol, int* err) {
    if (header == nullptr)
        return 0;
    auto* A = static_cast<AG_SURFACE*>(header->srfA);
    auto* B = static_cast<AG_SURFACE*>(header->srfB);
    if (ag_srf_pair_may_meet(A, B, tol) == 0)
        return 0;
    const int a = ag_srf_analytic_type(A), b = ag_srf_analytic_type(B);
    // Screening the types here keeps the -1 of the coincidence test from arising below, where any
    // nonzero value would be taken as a match.
    if (!ansIsAnalytic(a) || !ansIsAnalytic(b) || !ansCompatible(a, b))
        return 0;
    int st = 0;
    const int same = ag_srf_analytic_coincide(A, B, tol, nullptr, &st);
    if (st != 0) {
        if (err != nullptr)
            *err = st;
        return 0;
    }
    if (same == 0)
        return 0;
    // The surfaces coincide, so what remains is to find where their bounded regions overlap, and
    // that routine's result is passed on.
    return ag_coplanar_srf_boundaries(header, tol, err);
}

int ag_ssx_analytic_special(AG_XSS_3D_HEADER* header, double tol, int* err) {
    if (header == nullptr)
        return 0;
    int local = 0;
    // The overlap check below reads *err, so a null err is replaced by a local that starts at 0.
    if (err == nullptr)
        err = &local;
    auto* A = static_cast<AG_SURFACE*>(header->srfA);
    auto* B = static_cast<AG_SURFACE*>(header->srfB);
    if (A == nullptr || B == nullptr)
        return 0;
    const int a = ag_srf_analytic_type(A), b = ag_srf_analytic_type(B);
    if (ag_srf_pair_may_meet(A, B, tol) == 0)
        return 0;
    // Coincidence is judged with the library's point tolerance, not the caller's tol.
    const int overlap = ag_ssx_analytic_overlap(header, ag_tol_point, err);
    // Coincident surfaces must be settled before the table, whose routines look for separate
    // intersection curves. *err is not cleared in this function, so a caller passing a nonzero
    // value ends here without reaching the table.
    if (overlap != 0 || *err != 0)
        return overlap;
    // The pair table: the flag says which header surface plays the first
    // role of the routine's name.
    switch (a) {
    case 1:
        switch (b) {
        case 1:
        case 21:
            return ag_ssx_plane_plane(header);
        case 2:
            // The flag is 1 when srfA is the plane. With the cylinder first (a = 2, b = 1) the
            // same routine is called with 0.
            return ag_ssx_plane_cylinder(header, 1, err);
        case 3:
            return ag_ssx_plane_cone(header, 1, err);
        case 4:
            return ag_ssx_plane_sphere(header, 1, err);
        default:
            return 0;
        }
    // Type 21 is paired with planes and spheres here. With a cylinder or cone the result is 0, in
    // either order.
    case 21:
        switch (b) {
        case 1:
        case 21:
            return ag_ssx_plane_plane(header);
        case 4:
            return ag_ssx_plane_sphere(header, 1, err);
        default:
            return 0;
        }
    case 2:
        switch (b) {
        case 1:
            return ag_ssx_plane_cylinder(header, 0, err);
        case 2:
            return ag_ssx_cylinder_cylinder(header, err);
        case 3:
            return ag_ssx_cylinder_cone(header, 0, err);
        case 4:
            return ag_ssx_cylinder_sphere(header, 1, err);
        default:
            return 0;
        }
    case 3:
        switch (b) {
        case 1:
            return ag_ssx_plane_cone(header, 0, err);
        case 2:
            return ag_ssx_cylinder_cone(header, 1, err);
        case 3:
            return ag_ssx_cone_cone(header, err);
        case 4:
            return ag_ssx_cone_sphere(header, 1, err);
        default:
            return 0;
        }
    case 4:
        switch (b) {
        case 1:
        case 21:
            return ag_ssx_plane_sphere(header, 0, err);
        case 2:
            return ag_ssx_cylinder_sphere(header, 0, err);
        case 3:
            return ag_ssx_cone_sphere(header, 0, err);
        case 4:
            return ag_x_sphere_sphere(header, err);
        default:
            return 0;
        }
    // A torus as srfA ends here, as it falls to the default when it is srfB, so tori get a result
    // from the overlap step alone.
    default:
        return 0;
    }
}

int ag_xss_analytic_special(AG_XSS_3D_HEADER* header, double tol, int* status) {
    return ag_ssx_analytic_special(header, tol, status);
}
