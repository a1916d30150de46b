/*
 * Works on the chain of points of a traced segment: one routine finds the side of each surface's
 * parameter rectangle that holds the whole chain, another moves the chain onto a given side. Both
 * collect the points first and give up when the chain is broken, so no point is changed for such a
 * segment. Point evaluation and patch lookup go through the surface's current patch, which is
 * saved before the loop and put back after it. A separate ring search picks a face pair's boundary
 * point by vertex, sign and direction.
 */
#include "Components/Geometry/SurfaceIntersection/agSsxSegmentSides.h"

#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSpanPairs.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <cmath>
#include <vector>

namespace {

// The points of a segment from its first to its last; empty when the
// ring does not reach the last point from the first.
std::vector<AG_SSX_POINT*> ssxSegmentSidesPoints(AG_PSEG* seg) {
    // A segment whose first and last point are the same record gives a list of one point, because
    // the end test comes right after the push.
    std::vector<AG_SSX_POINT*> pts;
    auto* first = static_cast<AG_SSX_POINT*>(seg->ssxd0);
    auto* last = static_cast<AG_SSX_POINT*>(seg->ssxd1);
    if (first == nullptr || last == nullptr)
        return pts;
    for (AG_SSX_POINT* p = first;; p = p->next) {
        pts.push_back(p);
        if (p == last)
            return pts;
        // Coming back to the first point, or running out of links, means the last point was not
        // met. The partial list is dropped so that callers can take an empty list as failure.
        if (p->next == nullptr || p->next == first) {
            pts.clear();
            return pts;
        }
    }
}

// Reads the rectangle as {umin, vmin, umax, vmax} from the first and last nodes.
// ssxSegmentSidesValue relies on this order.
bool ssxSegmentSidesDomain(AG_SURFACE* S, double* dom) {
    if (S == nullptr || S->node0 == nullptr || S->noden == nullptr || S->node0->u == nullptr ||
        S->node0->v == nullptr || S->noden->u == nullptr || S->noden->v == nullptr)
        return false;
    dom[0] = *S->node0->u;
    dom[1] = *S->node0->v;
    dom[2] = *S->noden->u;
    dom[3] = *S->noden->v;
    return std::isfinite(dom[0]) && std::isfinite(dom[1]) && std::isfinite(dom[2]) &&
           std::isfinite(dom[3]);
}

// The parameter value of side k of the domain {umin, vmin, umax, vmax}
// and which coordinate (0 u, 1 v) it fixes.
double ssxSegmentSidesValue(const double* dom, int k, int* coord) {
    // For the domain {0, 0, 2, 1}, side 1 gives the value 2 with coordinate 0 (u), and side 2
    // gives 1 with coordinate 1 (v).
    switch (k) {
    case 0:
        *coord = 1;
        return dom[1];
    case 1:
        *coord = 0;
        return dom[2];
    case 2:
        *coord = 1;
        return dom[3];
    default:
        *coord = 0;
        return dom[0];
    }
}

// The side of S along which all points lie (side data of surface which);
// -1 when none; -2 on a failed evaluation.
int ssxSegmentSidesOf(AG_SURFACE* S, const std::vector<AG_SSX_POINT*>& pts, int which) {
    double dom[4];
    if (!ssxSegmentSidesDomain(S, dom))
        return -2;
    // Flags are only ever cleared. A point at a corner keeps two sides alive, and the other points
    // decide between them.
    bool on[4] = {true, true, true, true};
    // From here on, failures leave the loop by break instead of returning, so that the current
    // patch is restored on every path.
    AG_SNODE* saved = S->node;
    int result = -1;
    for (AG_SSX_POINT* p : pts) {
        const double* uv = which == 0 ? p->sideA.pV : p->sideB.pV;
        double P[3], Su[3], Sv[3];
        if (!std::isfinite(uv[0]) || !std::isfinite(uv[1]) ||
            ag_srf_point_deriv(uv[0], uv[1], S, P, Su, Sv) < 0) {
            result = -2;
            break;
        }
        // The partial's length turns a parameter gap into an approximate distance: a gap of 0.001
        // in u where |Su| is 2 counts as 0.002 in space.
        const double len[2] = {ag_v_len(Su, 3), ag_v_len(Sv, 3)};
        if (!std::isfinite(len[0]) || !std::isfinite(len[1])) {
            result = -2;
            break;
        }
        for (int k = 0; k < 4; ++k) {
            int c = 0;
            const double value = ssxSegmentSidesValue(dom, k, &c);
            const double gap = std::fabs(uv[c] - value);
            on[k] = on[k] && (gap <= ag_tol_param || gap * len[c] <= ag_tol_point);
        }
    }
    S->node = saved;
    // Without the test for an empty list, the untouched flags would report side 0.
    if (result == -2 || pts.empty())
        return result;
    for (int k = 0; k < 4; ++k)
        if (on[k])
            return k;
    return -1;
}

} // namespace

int ag_ssx_segment_domain_sides(AG_SURFACE* A, AG_SURFACE* B, AG_PSEG* seg, int* sideA, int* sideB,
                                int* err) {
    int localA = -1, localB = -1;
    int* sa = sideA != nullptr ? sideA : &localA;
    int* sb = sideB != nullptr ? sideB : &localB;
    *sa = *sb = -1;
    if (A == nullptr || B == nullptr || seg == nullptr) {
        if (err != nullptr)
            *err = 1;
        return 0;
    }
    const std::vector<AG_SSX_POINT*> pts = ssxSegmentSidesPoints(seg);
    if (pts.empty()) {
        if (err != nullptr)
            *err = 1;
        return 0;
    }
    // Both surfaces are examined before either output is written, so a failure on B also leaves
    // A's side at -1. A plain -1 from either call is a valid answer, not an error.
    const int a = ssxSegmentSidesOf(A, pts, 0);
    const int b = ssxSegmentSidesOf(B, pts, 1);
    if (a == -2 || b == -2) {
        if (err != nullptr)
            *err = 1;
        return 0;
    }
    *sa = a;
    *sb = b;
    // *err is written only on failure, so the return value is what tells success.
    return 1;
}

int ag_ssx_segment_snap_side(AG_SSX_WORK* ssx, AG_PSEG* seg, int which, int side) {
    if (ssx == nullptr || seg == nullptr || side < 0 || side > 3 || (which != 0 && which != 1))
        return -1;
    auto* S = static_cast<AG_SURFACE*>(which == 0 ? ssx->srfA : ssx->srfB);
    double dom[4];
    if (!ssxSegmentSidesDomain(S, dom))
        return -1;
    const std::vector<AG_SSX_POINT*> pts = ssxSegmentSidesPoints(seg);
    if (pts.empty())
        return -1;
    int c = 0;
    const double value = ssxSegmentSidesValue(dom, side, &c);
    // Each point's search below moves the current patch, so the caller's is kept here.
    AG_SNODE* saved = S->node;
    for (AG_SSX_POINT* p : pts) {
        AG_SSX_SIDE& s = which == 0 ? p->sideA : p->sideB;
        s.pV[c] = value;
        // The search starts from the point's own patch, so a (u, v) on an
        // inner knot line keeps the patch it had on that line.
        S->node = s.patch != nullptr ? s.patch : S->node0;
        // The old patch stays in force when the lookup fails.
        AG_SNODE* patch = s.patch;
        if (ag_srf_find_patch(s.pV[0], s.pV[1], S) >= 0 && S->node != nullptr)
            patch = S->node;
        // s.patch has to be stored before the pair lookup, which reads the patches of both sides
        // from the point.
        if (patch != s.patch) {
            s.patch = patch;
            p->pair =
                ssx->spans != nullptr && p->sideA.patch != nullptr && p->sideB.patch != nullptr
                    ? ag_ssx_span_pair_find(ssx, p->sideA.patch, p->sideB.patch)
                    : nullptr;
        }
    }
    S->node = saved;
    return 0;
}

AG_FFX_POINT* ag_ffx_bpoint_find(int vid, int sign, const double* dir, AG_FFX_POINT* ring,
                                 double tol) {
    if (dir == nullptr || ring == nullptr)
        return nullptr;
    AG_FFX_POINT* bp = ring;
    do {
        // Only the sign of codeA counts: a code of -3 matches sign -1, and sign 0 matches only a
        // zero code.
        const int s = bp->codeA > 0 ? 1 : (bp->codeA < 0 ? -1 : 0);
        // Neither direction is normalised here, so the limit is a cosine only for unit vectors.
        // With tol 0.01 they may then differ by about 8 degrees.
        if (bp->idA == vid && s == sign && ag_v_dot(bp->dir, dir, 3) > 1.0 - tol)
            return bp;
        bp = bp->next;
    } while (bp != nullptr && bp != ring);
    return nullptr;
}
