/*
 * Turns a closed cylinder, cone or sphere about its axis to get its seam off a given curve, and
 * finds the face whose outer loop lies nearest to a curve. ag_srf_seam_away tests the closed
 * directions for crossings and leaves the turning to ag_srf_seam_rotate, which aims at the side
 * opposite the curve's mean point and then tests again. In the nearest-face search, edge distances
 * feed a loop distance, and the best loop so far bounds the work on the next face.
 */
#include "Components/Geometry/IntersectionCurves/agSeamRotate.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Objects/agObjectRecords.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agXccCompute.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"

#include <algorithm>
#include <cmath>

namespace {

// The analytic axis (point and unit direction) of a cylinder, cone or
// sphere; false for any other surface.
bool seamRotateAxis(AG_SURFACE* srf, double* A, double* U) {
    int st = 0;
    const int type = ag_srf_analytic_type(srf);
    // The cached record is the description of the surface's own type.
    const void* data = ag_srf_analytic_data(srf, &st);
    if (data == nullptr)
        return false;
    if (type == 2) {
        const auto* c = static_cast<const AG_CYLINDER_DATA*>(data);
        ag_v_copy(c->C0, A, 3);
        ag_v_copy(c->axis, U, 3);
    } else if (type == 3) {
        const auto* c = static_cast<const AG_CONE_DATA*>(data);
        ag_v_copy(c->C0, A, 3);
        ag_v_copy(c->axis, U, 3);
    } else if (type == 4) {
        const auto* c = static_cast<const AG_SPHERE_DATA*>(data);
        ag_v_copy(c->centre, A, 3);
        ag_v_copy(c->axis, U, 3);
    } else {
        return false;
    }
    // An axis that cannot be normalised counts as no axis.
    return ag_v_normalize(U, 3) != 0;
}

} // namespace

int ag_crv_mean_point(double* out, AG_CURVE* curve, int n) {
    if (out == nullptr || curve == nullptr || n < 1)
        return -1;
    double dom[2] = {0, 0};
    if (ag_domain(curve, dom) < 0)
        return -1;
    double sum[3] = {0, 0, 0};
    for (int k = 0; k < n; ++k) {
        // Both domain ends are sampled: n = 20 gives 19 equal parameter steps. A single sample is
        // taken at the start, which also avoids dividing by n - 1 = 0.
        const double t = n == 1 ? dom[0] : dom[0] + (dom[1] - dom[0]) * k / (n - 1);
        double P[3];
        if (ag_eval_point(t, curve, P) != 0)
            return -1;
        ag_v_add(sum, P, sum, 3);
    }
    ag_v_scale(1.0 / n, sum, out, 3);
    return 0;
}

void ag_srf_rotate_seam_to(const double* S, const double* A, const double* U, AG_SURFACE* srf,
                           const double* T) {
    // R is the part of T - A square to the axis and W is R turned a quarter about U. U must have
    // unit length: then W is as long as R and the scale cancels in atan2. With A at the origin, U
    // = z, T = (1, 0, 5) and S = (0, 2, 0), h is 5, R = (1, 0, 0), W = (0, 1, 0) and the angle is
    // 90 degrees.
    double d[3], R[3], W[3], s[3];
    ag_v_sub(T, A, d, 3);
    const double h = ag_v_dot(d, U, 3);
    for (int i = 0; i < 3; ++i)
        R[i] = d[i] - h * U[i];
    ag_v_cross(U, R, W);
    ag_v_sub(S, A, s, 3);
    const double angle = std::atan2(ag_v_dot(s, W, 3), ag_v_dot(s, R, 3));
    ag_rotate(srf, A, U, angle * 180.0 / 3.141592653589793);
}

// Side 0 is the line u = u0, side 1 the line v = v0. Missing input or a side curve that cannot be
// made gives 0, the same answer as no crossing.
int ag_srf_side_crossed(AG_SURFACE* srf, int side, AG_CURVE* curve, double tol) {
    if (srf == nullptr || curve == nullptr)
        return 0;
    // Sides of the surface: 0 v = v0, 3 u = u0.
    AG_CURVE* sideCurve = ag_srf_side_curve(srf, side == 0 ? 3 : 0);
    if (sideCurve == nullptr)
        return 0;
    AG_XCC_HEADER* xcc = ag_xcc_new(curve, sideCurve, tol, nullptr);
    int crossed = 0;
    if (xcc != nullptr) {
        int st = 0;
        ag_xcc_compute(xcc, &st);
        AG_CCXD* p = xcc->ccxd0;
        if (p != nullptr)
            do {
                // Being close is not enough: a hit with from or to at zero is passed over.
                if (p->dist < xcc->eps + AG_TOL_PT && p->from != 0 && p->to != 0)
                    crossed = 1;
                p = p->next;
            } while (p != nullptr && p != xcc->ccxd0 && crossed == 0);
        // The header was built on sideCurve, so it is released before the curve.
        ag_xcc_free(&xcc);
    }
    ag_free(reinterpret_cast<void**>(&sideCurve));
    return crossed;
}

// T is the mean point mirrored through its foot F on the axis: for the z axis and m = (3, 0, 2), F
// is (0, 0, 2) and T is (-3, 0, 2). Returns 1 when the tested side is clear after the turn,
// otherwise -1; if that last test fails, the surface stays turned.
int ag_srf_seam_rotate(AG_SURFACE* srf, AG_CURVE* curve, double tol, int uCrossed, int vCrossed) {
    double m[3], A[3], U[3];
    if (ag_crv_mean_point(m, curve, 20) != 0 || !seamRotateAxis(srf, A, U))
        return -1;
    double d[3], F[3], T[3];
    ag_v_sub(m, A, d, 3);
    const double h = ag_v_dot(d, U, 3);
    for (int i = 0; i < 3; ++i)
        F[i] = A[i] + h * U[i];
    // A mean point on the axis has no opposite side to aim at.
    if (ag_v_dist(m, F, 3) < AG_TOL_PT)
        return -1;
    for (int i = 0; i < 3; ++i)
        T[i] = 2 * F[i] - m[i];
    double u[2], v[2], S[3];
    if (ag_srf_domain(srf, u, v) != 0)
        return -1;
    // Stays -1 when neither direction is flagged, which ends the call before any turn.
    int ok = -1;
    if (uCrossed != 0)
        ok = ag_srf_point(u[0], 0.5 * (v[0] + v[1]), srf, S);
    else if (vCrossed != 0)
        ok = ag_srf_point(0.5 * (u[0] + u[1]), v[0], srf, S);
    if (ok < 0)
        return -1;
    ag_srf_rotate_seam_to(S, A, U, srf, T);
    return ag_srf_side_crossed(srf, vCrossed != 0 ? 1 : 0, curve, tol) != 0 ? -1 : 1;
}

// Returns 0 when nothing was turned because no closed side is crossed or the type is 1 or 21, 1
// after a successful turn, -1 when turning fails or the type is 5, and -2 for the remaining types.
int ag_srf_seam_away(AG_SURFACE* srf, AG_CURVE* curve, double tol) {
    if (srf == nullptr || curve == nullptr || (srf->formu == 0 && srf->formv == 0))
        return 0;
    const int uCrossed = srf->formu != 0 ? ag_srf_side_crossed(srf, 0, curve, tol) : 0;
    const int vCrossed = srf->formv != 0 ? ag_srf_side_crossed(srf, 1, curve, tol) : 0;
    if (uCrossed == 0 && vCrossed == 0)
        return 0;
    const int type = ag_srf_analytic_type(srf);
    if (type == 1 || type == 21)
        return 0;
    if (type >= 2 && type <= 4)
        return ag_srf_seam_rotate(srf, curve, tol, uCrossed, vCrossed);
    if (type == 5)
        return -1;
    return -2;
}

// Judges the edge by a single point: the middle of its 3-D curve or, lacking one, the start of its
// parameter curve mapped through the face's surface. Distances are not negative, so -1 is free to
// mean failure.
double ag_tedge_crv_dist(AG_TEDGE* te, AG_CURVE* curve) {
    if (te == nullptr || curve == nullptr)
        return -1;
    double P[3];
    if (te->edge != nullptr) {
        double dom[2];
        if (ag_domain(te->edge, dom) < 0 || ag_eval_point(0.5 * (dom[0] + dom[1]), te->edge, P) != 0)
            return -1;
    } else {
        if (te->pedge == nullptr || te->owner == nullptr || te->owner->owner == nullptr ||
            te->owner->owner->srf == nullptr)
            return -1;
        double dom[2], uv[3] = {0, 0, 0};
        if (ag_domain(te->pedge, dom) < 0 || ag_eval_point(dom[0], te->pedge, uv) != 0 ||
            ag_srf_point(uv[0], uv[1], static_cast<AG_SURFACE*>(te->owner->owner->srf), P) < 0)
            return -1;
    }
    double t = 0, Q[3];
    if (ag_crv_project_point(curve, P, 0, &t) != 0 || ag_eval_point(t, curve, Q) != 0)
        return -1;
    return ag_v_dist(P, Q, 3);
}

// The loop's distance is that of its farthest edge. For edges at 1, 4 and 2, a bound of 5 is
// lowered to 4 and found is set; a bound of 3 stops the walk at the second edge and leaves both
// untouched.
double ag_face_loop_crv_dist(AG_CURVE* curve, AG_FACE* face, double* bound, int* found) {
    if (face == nullptr || face->ob == nullptr || face->ob->te0 == nullptr || bound == nullptr)
        return -1;
    double largest = 0;
    AG_TEDGE* te = face->ob->te0;
    do {
        const double d = ag_tedge_crv_dist(te, curve);
        if (d < 0)
            return -1;
        largest = std::max(largest, d);
        if (largest > *bound)
            return largest;
        te = te->next;
    } while (te != nullptr && te != face->ob->te0);
    if (found != nullptr)
        *found = 1;
    *bound = largest;
    return largest;
}

AG_FACE* ag_faces_loop_nearest_crv(AG_FACE* ring, AG_CURVE* curve) {
    if (ring == nullptr || curve == nullptr)
        return nullptr;
    double lo[3], hi[3];
    if (ag_box_get(curve, lo, hi) < 0)
        return nullptr;
    // Faces farther away than this starting bound are not chosen, so the result can be null for a
    // valid ring.
    double bound = 1000 * ag_v_dist(lo, hi, 3);
    AG_FACE* best = nullptr;
    AG_FACE* f = ring;
    do {
        int found = 0;
        // The return value can be ignored: a failed face leaves found at 0 and is skipped. Of two
        // equally near faces the later one wins, since only a larger distance is rejected.
        ag_face_loop_crv_dist(curve, f, &bound, &found);
        if (found != 0)
            best = f;
        f = f->next;
    } while (f != nullptr && f != ring);
    return best;
}
