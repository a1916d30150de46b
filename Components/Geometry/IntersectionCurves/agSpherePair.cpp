/*
 * Relates a sphere to another sphere, a finite cylinder or a plane by comparing centre distances
 * with sums and differences of radii, so nothing is iterated. Each test turns away unusable data
 * first and then settles one case after another; the order of the returns matters, because later
 * formulas rely on what earlier ones excluded. Cut circles between two spheres or with a plane go
 * on to ag_sphere_circle_iso for their iso class. Result cells are filled as the cases are
 * reached, so a cell that does not belong to the returned code may be left unset or hold an
 * intermediate point.
 */
#include "Components/Geometry/IntersectionCurves/agSpherePair.h"

#include "Components/Geometry/Kernel/agTolerance.h"

#include <algorithm>
#include <cmath>

namespace {

double spDot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool spFinite3(const double* a) {
    return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]);
}

// The unit direction of a into out; false for a zero or non-finite vector.
bool spUnit(const double* a, double* out) {
    if (!spFinite3(a))
        return false;
    const double n = std::sqrt(spDot(a, a));
    // Finite components such as 1e200 still overflow when squared and make n infinite, so the
    // length needs its own check.
    if (!(n > 0.0) || !std::isfinite(n))
        return false;
    for (int k = 0; k < 3; ++k)
        out[k] = a[k] / n;
    return true;
}

// A null out is skipped, so callers can hand optional result cells straight through. The vector d
// need not be a unit vector: the cylinder test scales a raw offset with it.
void spPointAlong(const double* c, double s, const double* d, double* out) {
    if (out == nullptr)
        return;
    for (int k = 0; k < 3; ++k)
        out[k] = c[k] + s * d[k];
}

bool spSphereUsable(const AG_SPHERE_DATA* S) {
    double p[3];
    return S != nullptr && spFinite3(S->centre) && std::isfinite(S->radius) && S->radius > 0.0 &&
           spUnit(S->axis, p);
}

} // namespace

int ag_sphere_circle_iso(const AG_SPHERE_DATA* S, const double* P, const double* N, double tol,
                         double s) {
    double p[3], n[3];
    if (S == nullptr || P == nullptr || N == nullptr || !spUnit(S->axis, p) || !spUnit(N, n) ||
        !spFinite3(P) || !spFinite3(S->centre) || !std::isfinite(S->radius))
        return 1;
    // The absolute value makes the signs of axis and normal irrelevant. For a small angle s, 1 - s
    // * s / 2 is its cosine, so the next test accepts normals within s of the axis.
    const double alpha = std::fabs(spDot(p, n));
    if (alpha > 1.0 - s * s / 2)
        return 2;
    if (alpha >= s)
        return 1;
    // The plane is nearly parallel to the axis here, but may still pass beside it. Testing both
    // poles catches a sideways offset as well as a slight tilt.
    for (int sign = -1; sign <= 1; sign += 2) {
        double pole[3], d[3];
        spPointAlong(S->centre, sign * S->radius, p, pole);
        for (int k = 0; k < 3; ++k)
            d[k] = pole[k] - P[k];
        if (std::fabs(spDot(d, n)) > tol)
            return 1;
    }
    return 3;
}

int ag_sphere_pair_test(const AG_SPHERE_DATA* A, const AG_SPHERE_DATA* B, double tol, double* dev,
                        double* P, double* N, double* radius, int* isoA, int* isoB) {
    if (isoA != nullptr)
        *isoA = 0;
    if (isoB != nullptr)
        *isoB = 0;
    if (radius != nullptr)
        *radius = 0.0;
    if (!spSphereUsable(A) || !spSphereUsable(B) || !std::isfinite(tol))
        return 0;
    const double rA = A->radius, rB = B->radius;
    double q[3];
    for (int k = 0; k < 3; ++k)
        q[k] = B->centre[k] - A->centre[k];
    const double g = std::sqrt(spDot(q, q));
    if (dev != nullptr)
        *dev = g + std::fabs(rB - rA);
    // This has to come before the concentric exit below, since coincident spheres have a centre
    // distance near zero too.
    if (g + std::fabs(rB - rA) < tol)
        return 4;
    if (g < tol)
        return 0;
    // From here q is the unit direction from A to B; the exit above keeps g away from zero.
    for (double& c : q)
        c /= g;
    const double band = std::max(ag_tol_point, ag_tol_point2 / (4 * (rA + rB)));
    const double M = std::fabs(rA - rB);
    if (g < M - band)
        return 0;
    if (g < M + band) {
        // The touching point lies on A towards B when B is the inner
        // sphere, on A's far side when A is.
        spPointAlong(A->centre, rA >= rB ? rA : -rA, q, P);
        return 2;
    }
    // Signed distance from A's centre along q to the plane of the cut circle. Radii 3 and 4 with g
    // = 5 give C = (-7 + 25) / 10 = 1.8, then G = 1.2 * 4.8 = 5.76 and a circle radius of 2.4. The
    // factored differences lose less precision than subtracting squares.
    const double C = ((rA + rB) * (rA - rB) + g * g) / (2 * g);
    if (g < rA + rB - band) {
        const double G = (rA - C) * (rA + C);
        if (std::fabs(G) >= ag_tol_point2) {
            spPointAlong(A->centre, C, q, P);
            if (radius != nullptr)
                *radius = std::sqrt(G);
            double n[3] = {q[0], q[1], q[2]};
            if (A->sense == B->sense)
                for (double& c : n)
                    c = -c;
            if (N != nullptr)
                for (int k = 0; k < 3; ++k)
                    N[k] = n[k];
            // The centre is computed again locally because P may be null while an iso class is
            // still wanted.
            double centre[3];
            spPointAlong(A->centre, C, q, centre);
            if (isoA != nullptr)
                *isoA = ag_sphere_circle_iso(A, centre, n, tol, ag_tol_angle_sin);
            if (isoB != nullptr)
                *isoB = ag_sphere_circle_iso(B, centre, n, tol, ag_tol_angle_sin);
            return 5;
        }
        spPointAlong(A->centre, rA, q, P);
        return g > C ? 2 : 3;
    }
    if (g < rA + rB + band) {
        spPointAlong(A->centre, rA, q, P);
        return 3;
    }
    return 1;
}

int ag_sphere_sphere_classify(const AG_SPHERE_DATA* A, const AG_SPHERE_DATA* B, double tol,
                              double* gap, double* P, double* N, double* radius, int* isoA,
                              int* isoB) {
    return ag_sphere_pair_test(A, B, tol, gap, P, N, radius, isoA, isoB);
}

int ag_cyl_sphere_test(const AG_CYLINDER_DATA* Cy, const AG_SPHERE_DATA* S, double tol, double* P,
                       double* Q, double* R) {
    double a[3];
    if (Cy == nullptr || !spSphereUsable(S) || !spFinite3(Cy->C0) || !spUnit(Cy->axis, a) ||
        !std::isfinite(Cy->radius) || !(Cy->radius > 0.0) || !std::isfinite(Cy->height) ||
        !(Cy->height >= 0.0) || !std::isfinite(tol))
        return 0;
    const double r = Cy->radius, L = Cy->height, rho = S->radius;
    const bool sameSense = Cy->sense == S->sense;
    double d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = S->centre[k] - Cy->C0[k];
    // The problem is reduced to two numbers: z, the position of the sphere's centre along the
    // axis, and e, its distance from the axis.
    const double z = spDot(d, a);
    double F[3], off[3];
    spPointAlong(Cy->C0, z, a, F);
    for (int k = 0; k < 3; ++k)
        off[k] = S->centre[k] - F[k];
    const double e = std::sqrt(spDot(off, off));
    spPointAlong(F, 0.0, a, P);
    if (e > r + rho + tol)
        return 0;
    if (e >= tol) {
        if (z < -tol || z > L + tol) {
            // Beyond an end of the cylinder the nearest part is the rim, delta away along the axis
            // and r - e across it. The sphere makes contact when its radius plus tol reaches that
            // far.
            const double delta = z < -tol ? z : z - L;
            return (rho + tol) * (rho + tol) >= delta * delta + (r - e) * (r - e) ? 1 : 0;
        }
        if (e > r + rho - tol || std::fabs(e + rho - r) < tol) {
            // The offset has length e, so the factor r / e places R on the wall, on the side of
            // the sphere's centre.
            spPointAlong(F, r / e, off, R);
            return 2;
        }
        return e + rho >= r - tol ? 1 : 0;
    }
    if (std::fabs(rho - r) < tol) {
        if (z >= -tol && z <= L + tol)
            return sameSense ? 3 : 4;
        return 0;
    }
    if (r < rho) {
        // Half the distance between the two circles: rho = 5 and r = 4 give h = 3, so a centre at
        // z = 10 cuts at 13 and 7.
        const double h = std::sqrt((rho - r) * (rho + r));
        const double first = sameSense ? z + h : z - h;
        const double second = sameSense ? z - h : z + h;
        const bool hasP = first > -tol && first < L + tol;
        const bool hasQ = second > -tol && second < L + tol;
        // When the first circle misses the cylinder's length, P keeps the foot point written
        // earlier.
        if (hasP)
            spPointAlong(Cy->C0, first, a, P);
        if (hasQ)
            spPointAlong(Cy->C0, second, a, Q);
        return hasP && hasQ ? 7 : hasP ? 5 : hasQ ? 6 : 0;
    }
    return 0;
}

int ag_plane_sphere_section(const AG_SRF_ANALYTIC* plane, const AG_SRF_ANALYTIC* sphere, double tol,
                            double* centre, double* radius) {
    if (radius != nullptr)
        *radius = 0.0;
    if (plane == nullptr || sphere == nullptr || (plane->type != 1 && plane->type != 21) ||
        sphere->type != 4)
        return 0;
    const AG_SPHERE_DATA& S = sphere->sphere;
    double n[3];
    if (!spSphereUsable(&S) || !spUnit(plane->plane.normal, n) || !spFinite3(plane->plane.origin))
        return 0;
    const double r = S.radius;
    double oc[3];
    for (int k = 0; k < 3; ++k)
        oc[k] = plane->plane.origin[k] - S.centre[k];
    const double d = spDot(oc, n);
    const double g = std::max(ag_tol_point, ag_tol_point2 / (8 * r));
    // Written before the distance is judged, so the foot is available even when the result is 0
    // for a plane that misses the sphere.
    spPointAlong(S.centre, d, n, centre);
    if (d < -r - g || d >= r + g)
        return 0;
    if (d < g - r || d >= r - g)
        return 4;
    // A sphere of radius 5 with the plane at d = 3 gives sqrt(2 * 8) = 4.
    if (radius != nullptr)
        *radius = std::sqrt((r - d) * (r + d));
    double foot[3];
    spPointAlong(S.centre, d, n, foot);
    return ag_sphere_circle_iso(&S, foot, n, tol, ag_tol_angle_sin);
}
