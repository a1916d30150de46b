#include "Components/Geometry/IntersectionCurves/agPointAnalyticLocate.h"

#include "Components/Geometry/Surfaces/agPatchClosest.h"
#include "Components/Geometry/Surfaces/agSlab.h"

#include <cmath>

int ag_point_analytic_locate(const double* P, AG_SURFACE* srf, double tol, void*,
                             AG_POINT_ON_SURFACE* out, int* status) {
    if (out == nullptr)
        return 0;
    *out = AG_POINT_ON_SURFACE{};
    if (P == nullptr || srf == nullptr)
        return 0;
    // The patch's own closest-point search answers for every analytic kind
    // within the same tolerance as a closed form would.
    AG_PATCH_FOOT foot{};
    int local = 0;
    (void)ag_patch_closest_point(P, srf, tol, &foot, status != nullptr ? status : &local);
    if (foot.found == 0 || !std::isfinite(foot.dist))
        return 0;
    out->sflag = 1;
    out->uv[0] = foot.uv[0];
    out->uv[1] = foot.uv[1];
    for (int c = 0; c < 3; ++c)
        out->S[c] = foot.Q[c];
    out->dist = std::fabs(foot.dist);
    return 1;
}
