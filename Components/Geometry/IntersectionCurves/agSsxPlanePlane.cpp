/*
 * Cuts two planar patches against each other and stores the result in the intersection header.
 * Each surface is reduced to a quadrilateral with a unit normal, and the normals and first corners
 * decide between two cases. In a common plane, the edges of each patch are clipped against the
 * other; otherwise the planes' common line is clipped against both. The pieces are then cleaned
 * and chained, in that order, because removal disturbs the sequence, and the header entry turns
 * them into a point, a line or an overlap outline.
 */
#include "Components/Geometry/IntersectionCurves/agSsxPlanePlane.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Surfaces/agPointLists.h"

#include <cmath>

namespace {

struct PlPlQuad {
    double P[4][3]; // boundary order: P00, P10, P11, P01
    // Unit length once plplQuad succeeds. The corner order runs counter-clockwise about it, which
    // plplClip relies on to tell inside from outside.
    double n[3];
};

bool plplCorner(const AG_SNODE* nd, const AG_SURFACE* srf, double* out) {
    if (nd == nullptr || nd->Pw == nullptr)
        return false;
    // A negative ratu or ratv means the coordinates are stored multiplied by the weight: (2, 4, 6)
    // with weight 2 gives the corner (1, 2, 3). In the other forms they are taken as they stand.
    const bool homogeneous = srf->ratu < 0 || srf->ratv < 0;
    const bool rational = srf->ratu != 0 || srf->ratv != 0;
    const double w = rational ? nd->Pw[3] : 1.0;
    for (int g = 0; g < 3; ++g)
        out[g] = homogeneous && w != 0 ? nd->Pw[g] / w : nd->Pw[g];
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

bool plplQuad(AG_SURFACE* srf, PlPlQuad* q) {
    if (srf == nullptr || srf->dim != 3 || srf->node0 == nullptr)
        return false;
    const AG_SNODE* n00 = srf->node0;
    const AG_SNODE* n10 = n00->unext;
    const AG_SNODE* n01 = n00->vnext;
    const AG_SNODE* n11 = n10 != nullptr ? n10->vnext : nullptr;
    if (!plplCorner(n00, srf, q->P[0]) || !plplCorner(n10, srf, q->P[1]) ||
        !plplCorner(n11, srf, q->P[2]) || !plplCorner(n01, srf, q->P[3]))
        return false;
    double a[3], b[3];
    ag_v_sub(q->P[1], q->P[0], a, 3);
    ag_v_sub(q->P[3], q->P[0], b, 3);
    ag_v_cross(a, b, q->n);
    if (ag_v_zero_tol(q->n, ag_tol_point, 3) != 0) {
        // The first corner's edges are parallel: the opposite corner
        // gives the normal.
        ag_v_sub(q->P[3], q->P[2], a, 3);
        // Taking the edges in this order keeps the normal on the same side as the first corner's
        // cross product would.
        ag_v_sub(q->P[1], q->P[2], b, 3);
        ag_v_cross(a, b, q->n);
    }
    return ag_v_normalize(q->n, 3) != 0;
}

// Clips X0 + t E, t in [*lo, *hi], against the quadrilateral's four edge
// half-planes; false when nothing is left.
bool plplClip(const double* X0, const double* E, const PlPlQuad& q, double* lo, double* hi) {
    const double tol = ag_tol_point;
    for (int i = 0; i < 4; ++i) {
        const double* S = q.P[i];
        double Ei[3], M[3], d[3];
        ag_v_sub(q.P[(i + 1) % 4], S, Ei, 3);
        // M points out of the quadrilateral, so a point is inside this edge while t * den <= num.
        // A negative den therefore raises lo and a positive one lowers hi. For the unit square
        // with normal +z, X0 = (-1, 0.5, 0) and E = (4, 0, 0), the edge x = 1 gives 2 / 4, so hi =
        // 0.5, and the edge x = 0 gives -1 / -4, so lo = 0.25.
        ag_v_cross(Ei, q.n, M);
        ag_v_sub(S, X0, d, 3);
        const double num = ag_v_dot(d, M, 3), den = ag_v_dot(E, M, 3);
        // The line runs along this edge, so no t can be computed: it is either outside for its
        // whole length or not limited by this edge.
        if (std::fabs(den) <= tol) {
            if (num < -tol)
                return false;
            continue;
        }
        const double t = num / den;
        if (den < 0) {
            if (t > *lo)
                *lo = t;
        } else if (t < *hi) {
            *hi = t;
        }
        if (*lo > *hi)
            return false;
    }
    return true;
}

void plplAdd(AG_PLANE_SECTION* out, const double* X0, const double* E, double lo, double hi) {
    if (out->n >= AG_PLANE_SECTION_MAX)
        return;
    ag_v_add_scaled(X0, lo, E, out->seg[out->n][0], 3);
    ag_v_add_scaled(X0, hi, E, out->seg[out->n][1], 3);
    out->n += 1;
}

bool plplEq(const double* a, const double* b) {
    return ag_v_dist_l1(a, b, 3) <= ag_tol_point;
}

// The last segment fills the gap, so loops that remove must look at index i again before moving
// on.
void plplRemove(AG_PLANE_SECTION* out, int i) {
    out->n -= 1;
    if (i != out->n) {
        for (int e = 0; e < 2; ++e)
            ag_v_copy(out->seg[out->n][e], out->seg[i][e], 3);
    }
}

void plplSwap(AG_PLANE_SECTION* out, int i, int j) {
    for (int e = 0; e < 2; ++e)
        ag_v_swap(out->seg[i][e], out->seg[j][e], 3);
}

} // namespace

void ag_plane_patch_section(AG_SURFACE* srfA, AG_SURFACE* srfB, AG_PLANE_SECTION* out) {
    if (out == nullptr)
        return;
    out->n = 0;
    PlPlQuad A{}, B{};
    if (!plplQuad(srfA, &A) || !plplQuad(srfB, &B))
        return;
    // S adds up the two edges at each patch's first corner and the gap between those corners. It
    // only sizes the starting range of the common line below.
    double S = 0, d[3];
    ag_v_sub(A.P[1], A.P[0], d, 3);
    S += ag_v_len_l1(d, 3);
    ag_v_sub(A.P[3], A.P[0], d, 3);
    S += ag_v_len_l1(d, 3);
    ag_v_sub(B.P[1], B.P[0], d, 3);
    S += ag_v_len_l1(d, 3);
    ag_v_sub(B.P[3], B.P[0], d, 3);
    S += ag_v_len_l1(d, 3);
    ag_v_sub(A.P[0], B.P[0], d, 3);
    S += ag_v_len_l1(d, 3);
    // Turning B over makes both normals agree while B's corners stay counter-clockwise about its
    // own. The clipping stays valid, and coplanar outlines run the same way round, so their pieces
    // can join end to start.
    if (ag_v_dot(A.n, B.n, 3) < 0) {
        // B's boundary runs the other way round its normal.
        ag_v_swap(B.P[1], B.P[3], 3);
        ag_v_negate(B.n, B.n, 3);
    }
    double cr[3];
    ag_v_cross(A.n, B.n, cr);
    ag_v_sub(A.P[0], B.P[0], d, 3);
    const bool coplanar =
        ag_v_len_l1(cr, 3) < ag_tol_angle_sin && std::fabs(ag_v_dot(d, A.n, 3)) < ag_tol_point;
    if (coplanar) {
        // A boundary stretch shared by both patches survives in both passes; the repeat check
        // further down drops the second copy.
        for (int pass = 0; pass < 2; ++pass) {
            const PlPlQuad& edges = pass == 0 ? A : B;
            const PlPlQuad& against = pass == 0 ? B : A;
            for (int i = 0; i < 4; ++i) {
                double E[3];
                ag_v_sub(edges.P[(i + 1) % 4], edges.P[i], E, 3);
                double lo = 0, hi = 1;
                if (plplClip(edges.P[i], E, against, &lo, &hi))
                    plplAdd(out, edges.P[i], E, lo, hi);
            }
        }
    } else {
        double D[3];
        ag_v_copy(cr, D, 3);
        // Parallel planes that lie apart fail the coplanar test and leave here with no segments.
        if (ag_v_len(D, 3) < ag_sqrt_eps)
            return;
        // The common line's point: from P00 across A towards B's plane.
        double across[3], X0[3];
        ag_v_cross(A.n, cr, across);
        const double den = ag_v_dot(across, B.n, 3);
        if (std::fabs(den) < ag_eps)
            return;
        ag_v_sub(B.P[0], A.P[0], d, 3);
        // The step along across is the one that brings A's corner into B's plane. With A in z = 0
        // from the origin and B in x = 3 from (3, 0, 0), across is (-1, 0, 0), den is -1 and the
        // step is -3, giving X0 = (3, 0, 0).
        ag_v_add_scaled(A.P[0], ag_v_dot(d, B.n, 3) / den, across, X0, 3);
        ag_v_normalize(D, 3);
        double lo = -10 * S, hi = 10 * S;
        // Both calls narrow the same interval, so what remains lies inside both patches.
        if (plplClip(X0, D, B, &lo, &hi) && plplClip(X0, D, A, &lo, &hi))
            plplAdd(out, X0, D, lo, hi);
    }
    // Empty segments go while at least two remain.
    for (int i = 0; i < out->n && out->n >= 2;) {
        // One segment is always left, even an empty one, so that patches touching in a corner
        // still yield a point.
        if (plplEq(out->seg[i][0], out->seg[i][1]))
            plplRemove(out, i);
        else
            ++i;
    }
    // Repeats of an earlier segment go.
    for (int i = 1; i < out->n;) {
        // Start is compared with start and end with end, so a reversed copy is kept. Two coplanar
        // patches side by side meet their shared edge in opposite directions and reach the last
        // step below with two segments.
        bool repeat = false;
        for (int j = 0; j < i && !repeat; ++j)
            repeat =
                plplEq(out->seg[i][0], out->seg[j][0]) && plplEq(out->seg[i][1], out->seg[j][1]);
        if (repeat)
            plplRemove(out, i);
        else
            ++i;
    }
    // Connected segments follow one another.
    for (int i = 0; i + 1 < out->n; ++i) {
        for (int j = i + 1; j < out->n; ++j) {
            if (plplEq(out->seg[j][0], out->seg[i][1])) {
                if (j != i + 1)
                    plplSwap(out, i + 1, j);
                break;
            }
        }
    }
    // Two pieces are one shared edge met from both sides.
    if (out->n == 2)
        out->n = 1;
}

int ag_ssx_plane_plane(AG_XSS_3D_HEADER* header) {
    if (header == nullptr)
        return 0;
    auto* A = static_cast<AG_SURFACE*>(header->srfA);
    auto* B = static_cast<AG_SURFACE*>(header->srfB);
    const int a = ag_srf_analytic_type(A), b = ag_srf_analytic_type(B);
    if ((a != 1 && a != 21) || (b != 1 && b != 21))
        return 0;
    AG_PLANE_SECTION sec{};
    ag_plane_patch_section(A, B, &sec);
    if (sec.n == 0)
        return 1;
    if (sec.n == 1 && ag_v_eq_tol_l1(sec.seg[0][0], sec.seg[0][1], ag_tol_point, 3) != 0) {
        double M[3];
        ag_v_midpoint(sec.seg[0][0], sec.seg[0][1], M, 3);
        if (header->x_pts == nullptr)
            header->x_pts = ag_cp_list_new(nullptr, nullptr, 0, 3);
        if (header->x_pts != nullptr)
            ag_cp_list_append(static_cast<AG_CP_LIST*>(header->x_pts), M, 3);
        return 1;
    }
    AG_CURVE* curve = ag_curve_new(3);
    if (curve == nullptr)
        return 1;
    for (int i = 0; i < sec.n; ++i) {
        AG_SPLINE* line = ag_spline_line(sec.seg[i][0], sec.seg[i][1], 3);
        if (line != nullptr)
            ag_curve_append_spline(curve, line);
    }
    ag_curve_form_reset(curve);
    if (curve->bs0 == nullptr) {
        ag_curve_free(&curve);
        return 1;
    }
    // A single segment is a crossing or a shared edge and counts as an ordinary intersection
    // curve; several segments outline a common area and go to the overlap list.
    AG_CRVS_LIST** list = sec.n == 1 ? &header->x_crvs : &header->x_crvs_ov;
    if (*list == nullptr)
        *list = ag_crvs_list_new(nullptr);
    // The curve belongs to this function until it is appended, so it has to be freed on this path.
    if (*list == nullptr) {
        ag_curve_free(&curve);
        return 1;
    }
    ag_crvs_list_append(*list, curve);
    return 1;
}
