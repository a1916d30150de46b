/*
 * Collects what is known about a point on one patch into a single record: up to one u side, up to
 * one v side, and the closest surface point when the search finds one. The three parts are filled
 * independently, so a point can have any combination of them.
 */
#include "Components/Geometry/Surfaces/agPointPatchLocate.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/Surfaces/agPatchClosest.h"
#include "Components/Geometry/Surfaces/agSlab.h"

#include <initializer_list>
#include <cmath>

int ag_point_patch_locate(const double* P, AG_PATCH_FORMS* forms, double tol,
                          AG_POINT_ON_CURVE* const side[4], AG_POINT_ON_SURFACE* out, int* status) {
    if (out == nullptr)
        return 0;
    *out = AG_POINT_ON_SURFACE{};
    AG_SURFACE* patch = forms != nullptr ? ag_patch_forms_rational(forms) : nullptr;
    if (P == nullptr || patch == nullptr)
        return 0;
    // Unit square as the starting value, since the result of ag_domain is not checked.
    double d[4] = {0, 0, 1, 1}; // u0, v0, u1, v1
    (void)ag_domain(patch, d);
    if (side != nullptr) {
        // The first side present wins, so side 1 goes before side 3, and below side 0 before side
        // 2. The caller's record is copied.
        for (int k : {1, 3})
            if (out->uflag == 0 && side[k] != nullptr) {
                out->uflag = 1;
                out->u = k == 1 ? d[2] : d[0];
                out->uside = *side[k];
            }
        for (int k : {0, 2})
            if (out->vflag == 0 && side[k] != nullptr) {
                out->vflag = 1;
                out->v = k == 0 ? d[1] : d[3];
                out->vside = *side[k];
            }
    }
    AG_PATCH_FOOT foot{};
    int local = 0;
    (void)ag_patch_closest_point(P, patch, tol, &foot, status != nullptr ? status : &local);
    // The surface part stores the distance without its sign.
    if (foot.found != 0 && std::isfinite(foot.dist)) {
        out->sflag = 1;
        out->uv[0] = foot.uv[0];
        out->uv[1] = foot.uv[1];
        for (int c = 0; c < 3; ++c)
            out->S[c] = foot.Q[c];
        out->dist = std::fabs(foot.dist);
    }
    return out->uflag != 0 || out->vflag != 0 || out->sflag != 0 ? 1 : 0;
}
