/*
 * Builds the axis-aligned box of each control net and rejects the pair when the boxes are apart
 * along an axis. A planar surface's plane is then tested against the other's box. A result of 1
 * does not prove contact, as boxes enclose more than the surfaces, and unusable input gives the
 * same 0 as separation.
 */
#include "Components/Geometry/Projection/agSrfPairMayMeet.h"

#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <cmath>

namespace {

struct MayMeetBox {
    double lo[3];
    double hi[3];
};

// The box of the control points; false for an empty net or a point that
// is not finite.
bool mayMeetBox(AG_SURFACE* srf, MayMeetBox* box) {
    if (srf == nullptr || srf->dim != 3 || srf->node0 == nullptr)
        return false;
    const bool rational = srf->ratu != 0 || srf->ratv != 0;
    // A negative flag marks coordinates stored multiplied by the weight: (2, 4, 6) with weight 2
    // is the point (1, 2, 3).
    const bool homogeneous = srf->ratu < 0 || srf->ratv < 0;
    bool any = false;
    int rows = 0;
    // The count limit and the test for a return to node0 end the walk on nets linked into a ring.
    for (AG_SNODE* row = srf->node0; row != nullptr && rows < (1 << 16); row = row->vnext, ++rows) {
        int cols = 0;
        for (AG_SNODE* nd = row; nd != nullptr && cols < (1 << 16); nd = nd->unext, ++cols) {
            if (nd->Pw == nullptr)
                return false;
            const double w = rational ? nd->Pw[3] : 1.0;
            for (int g = 0; g < 3; ++g) {
                const double x = homogeneous ? nd->Pw[g] / w : nd->Pw[g];
                if (!std::isfinite(x))
                    return false;
                if (!any || x < box->lo[g])
                    box->lo[g] = x;
                if (!any || x > box->hi[g])
                    box->hi[g] = x;
            }
            any = true;
            if (nd == srf->noden)
                break;
        }
        if (row->vnext == srf->node0)
            break;
    }
    return any;
}

// reach is the box's half extent along N: half sizes (1, 2, 3) with N = (0, 0, 1) give 3. N must
// be of unit length for tol to be a distance.
bool mayMeetReaches(const double* P, const double* N, const MayMeetBox& b, double tol) {
    double c[3], h[3];
    for (int g = 0; g < 3; ++g) {
        c[g] = (b.lo[g] + b.hi[g]) / 2;
        h[g] = b.hi[g] - c[g];
    }
    const double dist = ag_v_diff_dot(c, P, N, 3);
    const double reach = std::fabs(N[0]) * h[0] + std::fabs(N[1]) * h[1] + std::fabs(N[2]) * h[2];
    return std::fabs(dist) <= reach + tol;
}

} // namespace

int ag_srf_pair_may_meet(AG_SURFACE* A, AG_SURFACE* B, double tol) {
    MayMeetBox a{}, b{};
    if (!mayMeetBox(A, &a) || !mayMeetBox(B, &b))
        return 0;
    if (!std::isfinite(tol) || tol < 0)
        tol = 0;
    for (int g = 0; g < 3; ++g)
        if (!(b.lo[g] - a.hi[g] <= tol && a.lo[g] - b.hi[g] <= tol))
            return 0;
    double P[3], N[3];
    if (ag_srf_is_planar(A, ag_tol_point, P, N) != 0 &&
        !mayMeetReaches(P, N, b, ag_tol_point + tol))
        return 0;
    if (ag_srf_is_planar(B, ag_tol_point, P, N) != 0 &&
        !mayMeetReaches(P, N, a, ag_tol_point + tol))
        return 0;
    return 1;
}
