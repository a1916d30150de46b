#include "Components/Geometry/SurfaceIntersection/agCirclePlane.h"

#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <algorithm>
#include <cmath>

namespace {

bool circlePlaneFinite(const double* a, int n = 3) {
    for (int k = 0; k < n; ++k)
        if (!std::isfinite(a[k]))
            return false;
    return true;
}

} // namespace

int ag_circle_plane_points(const double* C, const double* A, double R, const double* O,
                           const double* N, double angleLimit, double tol, double* X1, double* X2) {
    if (C == nullptr || A == nullptr || O == nullptr || N == nullptr || X1 == nullptr ||
        X2 == nullptr || !circlePlaneFinite(C) || !circlePlaneFinite(A) || !circlePlaneFinite(O) ||
        !circlePlaneFinite(N) || !std::isfinite(R) || !(R > 0.0) || !std::isfinite(tol))
        return 0;
    double a[3], n[3];
    ag_v_copy(A, a, 3);
    ag_v_copy(N, n, 3);
    if (ag_v_normalize(a, 3) == 0 || ag_v_normalize(n, 3) == 0)
        return 0;
    // L runs along the line where the circle's plane meets the plane; w,
    // in the circle's plane, points from the centre towards that line's
    // nearest side. Their lengths are the sine of the planes' angle.
    double L[3];
    ag_v_cross(a, n, L);
    const double sine = ag_v_len(L, 3);
    if (!(sine >= angleLimit) || sine == 0.0)
        return 0;
    ag_v_scale(1.0 / sine, L, L, 3);
    double w[3];
    ag_v_sub_scaled(n, ag_v_dot(n, a, 3), a, w, 3);
    ag_v_scale(1.0 / ag_v_len(w, 3), w, w, 3);
    // The point C + s w lies on the plane; |s| is the distance from the
    // centre to the line, within the circle's plane.
    double co[3];
    ag_v_sub(C, O, co, 3);
    const double s = -ag_v_dot(co, n, 3) / ag_v_dot(w, n, 3);
    const double band = std::max(ag_tol_point, tol * tol / (8 * R));
    const double gap = std::fabs(s) - R;
    if (gap > band)
        return 0;
    if (std::fabs(gap) <= band) {
        ag_v_add_scaled(C, s < 0 ? -R : R, w, X1, 3);
        ag_v_copy(X1, X2, 3);
        return 1;
    }
    double M[3];
    ag_v_add_scaled(C, s, w, M, 3);
    const double h = std::sqrt(std::max(0.0, R * R - s * s));
    ag_v_add_scaled(M, h, L, X1, 3);
    ag_v_add_scaled(M, -h, L, X2, 3);
    return 2;
}
