/*
 * Decides whether two surfaces lie on one closed-form shape by comparing their analytic
 * descriptions rather than sampled points. The entry function reduces the type codes to kinds 1 to
 * 5, rejects unlike kinds, then passes both descriptions to one geometric test per kind. Extent
 * along an axis is not compared, so two cylinders of different length on one axis can match. The
 * normals are looked at after a match, and they do not change the result.
 */
#include "Components/Geometry/IntersectionCurves/agSrfSameAnalytic.h"

#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <cmath>

namespace {

// Folds plane code 21 into 1 so that both plane codes compare as one kind.
int kSaindOf(int type) {
    return type == 21 ? 1 : type;
}

bool saParallel(const double* a, const double* b, double tol) {
    double c[3];
    ag_v_cross(a, b, c);
    const double la = ag_v_len(a, 3), lb = ag_v_len(b, 3);
    // The cross product's length is la * lb * sin(angle), so tol bounds the sine and opposite
    // directions pass too. A zero vector has no direction and fails.
    return la > 0.0 && lb > 0.0 && ag_v_len(c, 3) <= tol * la * lb;
}

// Distance of P from the line through C along the unit direction D.
double saLineDist(const double* P, const double* C, const double* D) {
    double w[3], c[3];
    ag_v_sub(P, C, w, 3);
    // D has length 1, so |w x D| is the distance itself: w = (3, 4, 0) and D = (1, 0, 0) give 4.
    ag_v_cross(w, D, c);
    return ag_v_len(c, 3);
}

bool saNear(double a, double b, double tol) {
    return std::fabs(a - b) <= tol;
}

// Radius of cone A at the axial place of P (measured from its small end).
double saConeRadiusAt(const AG_CONE_DATA& A, const double* P) {
    double w[3];
    ag_v_sub(P, A.C0, w, 3);
    const double s = ag_v_dot(w, A.axis, 3);
    // Linear in s and not clamped, so places beyond the ends are extrapolated: r0 = 1, r1 = 3 and
    // height 4 give 2 at s = 2 and 4 at s = 6.
    return A.height > 0.0 ? A.r0 + (A.r1 - A.r0) * s / A.height : A.r0;
}

// The cached descriptions of one kind (1 plane, 2 cylinder, 3 cone, 4
// sphere, 5 torus).
bool saSameSurface(int kind, const void* da, const void* db, double tol) {
    AG_SRF_ANALYTIC a{}, b{};
    switch (kind) {
    case 1:
        a.plane = *static_cast<const AG_PLANE_DATA*>(da);
        b.plane = *static_cast<const AG_PLANE_DATA*>(db);
        break;
    case 2:
        a.cylinder = *static_cast<const AG_CYLINDER_DATA*>(da);
        b.cylinder = *static_cast<const AG_CYLINDER_DATA*>(db);
        break;
    case 3:
        a.cone = *static_cast<const AG_CONE_DATA*>(da);
        b.cone = *static_cast<const AG_CONE_DATA*>(db);
        break;
    case 4:
        a.sphere = *static_cast<const AG_SPHERE_DATA*>(da);
        b.sphere = *static_cast<const AG_SPHERE_DATA*>(db);
        break;
    case 5:
        a.torus = *static_cast<const AG_TORUS_DATA*>(da);
        b.torus = *static_cast<const AG_TORUS_DATA*>(db);
        break;
    default:
        return false;
    }
    switch (kind) {
    case 1: {
        double w[3];
        ag_v_sub(b.plane.origin, a.plane.origin, w, 3);
        const double ln = ag_v_len(a.plane.normal, 3);
        // The dot product is the origin offset times ln, so scaling tol by ln lets the normal have
        // any nonzero length.
        return saParallel(a.plane.normal, b.plane.normal, tol) && ln > 0.0 &&
               std::fabs(ag_v_dot(w, a.plane.normal, 3)) <= tol * ln;
    }
    case 2:
        return saNear(a.cylinder.radius, b.cylinder.radius, tol) &&
               saParallel(a.cylinder.axis, b.cylinder.axis, tol) &&
               saLineDist(b.cylinder.C0, a.cylinder.C0, a.cylinder.axis) <= tol;
    case 3:
        // B's two end circles lie on A: centres on A's axis, radii A's
        // radii at those places.
        return saParallel(a.cone.axis, b.cone.axis, tol) &&
               saLineDist(b.cone.C0, a.cone.C0, a.cone.axis) <= tol &&
               saLineDist(b.cone.C1, a.cone.C0, a.cone.axis) <= tol &&
               saNear(saConeRadiusAt(a.cone, b.cone.C0), b.cone.r0, tol) &&
               saNear(saConeRadiusAt(a.cone, b.cone.C1), b.cone.r1, tol);
    case 4:
        return ag_v_dist(a.sphere.centre, b.sphere.centre, 3) <= tol &&
               saNear(a.sphere.radius, b.sphere.radius, tol);
    case 5:
        return ag_v_dist(a.torus.centre, b.torus.centre, 3) <= tol &&
               saParallel(a.torus.axis, b.torus.axis, tol) && saNear(a.torus.major, b.torus.major, tol) &&
               saNear(a.torus.minor, b.torus.minor, tol);
    default:
        return false;
    }
}

} // namespace

int ag_srf_same_analytic(AG_SURFACE* srfA, AG_SURFACE* srfB, double tol, int* sense, int* status) {
    (void)status;
    if (sense != nullptr)
        *sense = 0;
    if (srfA == nullptr || srfB == nullptr)
        return -1;
    const int ta = kSaindOf(ag_srf_analytic_type(srfA)), tb = kSaindOf(ag_srf_analytic_type(srfB));
    if (ta < 1 || ta > 5 || tb < 1 || tb > 5)
        return -1;
    if (ta != tb)
        return 0;
    int st = 0;
    const void* a = ag_srf_analytic_data(srfA, &st);
    const void* b = ag_srf_analytic_data(srfB, &st);
    if (a == nullptr || b == nullptr)
        return -1;
    // Written as a negated comparison so that NaN also falls back to the default.
    if (!(tol > 0.0) || !std::isfinite(tol))
        tol = 1e-6;
    if (!saSameSurface(ta, a, b, tol))
        return 0;
    // B's middle point is projected onto A and the normals are compared there. Each call needs the
    // output of the one before, hence the order in the condition. If one fails, *sense stays 0
    // although the result is still 1.
    if (sense != nullptr) {
        double P[3], NB[3], NA[3], Q[3], uv[2] = {0.0, 0.0};
        int err = 0;
        if (ag_srf_mid_normal(srfB, P, NB) >= 0 && ag_srf_closest_uv(srfA, P, uv, &err) != 0 &&
            ag_srf_point_unit_normal(uv[0], uv[1], srfA, Q, NA) >= 0)
            *sense = ag_v_dot(NA, NB, 3) >= 0.0 ? 1 : -1;
    }
    return 1;
}
