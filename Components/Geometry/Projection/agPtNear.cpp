/*
 * Tests whether a point lies within a tolerance of a curve and reports the nearest foot and
 * nearest end it found. The work narrows in stages: a curve is split into its splines, a spline
 * into its knot spans, and a span that survives the box tests is cut out as a Bezier piece and
 * measured exactly. The radius is raised to the library's point tolerance at every level, and the
 * spline's current node serves as the cursor that tells the hull test which span to look at.
 */
#include "Components/Geometry/Projection/agPtNear.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agSample.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agXccSpecial.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A NaN or infinite tolerance falls back to ag_tol_point, and a zero or negative one is raised to
// it. Applying this again to its own result changes nothing, so the nested calls can pass r on.
double nearRadius(double tol) {
    return std::isfinite(tol) ? std::max(tol, ag_tol_point) : ag_tol_point;
}

// An object without a box counts as near, so a missing box costs time but cannot lose a hit. The
// box test takes the squared radius.
bool nearBox(void* ob, const double* P, double r, int dim) {
    AG_BOX* box = ag_box_of(ob);
    return box == nullptr || ag_box_near_point(box, P, r * r, dim) != 0;
}

} // namespace

// Bounds the m + 1 control points from the current node on, so the caller must set bs->node to the
// span first. d2 is a squared distance.
int ag_span_hull_near_point(const double* P, double d2, AG_SPLINE* bs) {
    const AG_CNODE* nd = bs->node;
    if (nd == nullptr)
        return 0;
    const int dim = bs->dim;
    double lo[3] = {}, hi[3] = {}, Q[3] = {};
    for (int i = 0; i <= bs->m && nd != nullptr; ++i, nd = nd->next) {
        if (nd->Pw == nullptr)
            return 0;
        ag_spline_cp_point(bs, nd, Q);
        for (int k = 0; k < dim; ++k) {
            lo[k] = i == 0 ? Q[k] : std::min(lo[k], Q[k]);
            hi[k] = i == 0 ? Q[k] : std::max(hi[k], Q[k]);
        }
    }
    double d = 0.0;
    for (int k = 0; k < dim; ++k) {
        // Gap to the box along one axis, 0 inside it. With lo 0, hi 2 and P at 5 the gap is
        // max(-5, 3, 0) = 3, which adds 9 to d.
        const double g = std::max({lo[k] - P[k], P[k] - hi[k], 0.0});
        d += g * g;
    }
    return d <= d2 ? 1 : 0;
}

int ag_bez_point_near(const double* P, AG_SPLINE* span, double tol, AG_PT_NEAR* result) {
    const double r = nearRadius(tol);
    // Clearing the two flags is enough, since the foot fields have meaning only with has_foot set.
    result->near_end = result->has_foot = 0;
    const int dim = span->dim;
    // A planar point gets z = 0, matching the zeroed third coordinates of Q, E0 and E1, so the
    // distances below can be taken in three dimensions.
    double Pp[3] = {P[0], P[1], dim == 3 ? P[2] : 0.0};
    const double t0 = *span->node0->t, t1 = *span->noden->t;
    std::vector<double> feet;
    int nFeet = 0;
    if (ag_spline_has_custom_eval(span) != 0) {
        feet.assign(10, 0.0);
        nFeet = std::max(0, ag_spline_perp_params(Pp, span, t0, t1, feet.data(), 10));
    } else {
        std::vector<double> touch(4 * static_cast<size_t>(span->m) + 4);
        feet.assign(touch.size(), 0.0);
        int nTouch = 0;
        ag_span_point_roots(span, Pp, 0.0, touch.data(), &nTouch, feet.data(), &nFeet);
        nFeet = std::max(0, nFeet);
    }
    for (int i = 0; i < nFeet; ++i) {
        double Q[3] = {};
        const double u = feet[static_cast<size_t>(i)];
        ag_spline_point_at(u, span, Q);
        const double d = ag_v_dist(Q, Pp, 3);
        if (result->has_foot == 0 || d < result->foot_dist) {
            result->has_foot = 1;
            result->foot_t = u;
            ag_v_copy(Q, result->foot_P, 3);
            result->foot_dist = d;
        }
    }
    double E0[3] = {}, E1[3] = {};
    ag_spline_end_point(span, 0, E0);
    ag_spline_end_point(span, 1, E1);
    const double d0 = ag_v_dist(E0, Pp, 3), d1 = ag_v_dist(E1, Pp, 3);
    const bool first = d0 <= d1;
    result->end_t = first ? t0 : t1;
    ag_v_copy(first ? E0 : E1, result->end_P, 3);
    result->end_dist = first ? d0 : d1;
    // The end fields are filled even when the end is too far; near_end alone tells whether it lies
    // within r. The foot is likewise kept at any distance, so has_foot does not by itself mean a
    // hit.
    result->near_end = result->end_dist < r ? 1 : 0;
    return (result->has_foot != 0 && result->foot_dist < r) || result->near_end != 0 ? 1 : 0;
}

int ag_spline_point_near(const double* P, AG_SPLINE* bs, double tol, AG_PT_NEAR* result) {
    const double r = nearRadius(tol);
    result->near_end = result->has_foot = 0;
    if (bs == nullptr || bs->node0 == nullptr || !nearBox(bs, P, r, bs->dim))
        return 0;
    AG_CNODE* saved = bs->node;
    int any = 0;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next) {
        // Compares the knot pointers, not their values: nodes sharing one knot enclose no span.
        if (nd->next == nullptr || nd->t == nd->next->t)
            continue;
        bs->node = nd;
        if (ag_span_hull_near_point(P, r * r, bs) == 0)
            continue;
        AG_SPLINE* S = ag_spline_span_bezier(bs, nullptr);
        if (S == nullptr)
            continue;
        S->node = S->node0;
        if (nearBox(S, P, r, bs->dim)) {
            AG_PT_NEAR one{};
            if (ag_bez_point_near(P, S, r, &one) != 0)
                any = 1;
            // Ends count only when within r, while the nearest foot of the measured spans is kept
            // even beyond it. has_foot can therefore be set although the call returns 0.
            if (one.near_end != 0 && (result->near_end == 0 || one.end_dist < result->end_dist)) {
                result->near_end = 1;
                result->end_t = one.end_t;
                ag_v_copy(one.end_P, result->end_P, 3);
                result->end_dist = one.end_dist;
            }
            if (one.has_foot != 0 && (result->has_foot == 0 || one.foot_dist < result->foot_dist)) {
                result->has_foot = 1;
                result->foot_t = one.foot_t;
                ag_v_copy(one.foot_P, result->foot_P, 3);
                result->foot_dist = one.foot_dist;
            }
        }
        ag_spline_free(&S);
    }
    // The loop moved the caller's current node, so it is put back.
    bs->node = saved;
    return any;
}

// Stops at the first spline within reach, so the result is the nearest place on that spline, not
// necessarily on the whole curve.
int ag_curve_point_near(const double* P, AG_CURVE* curve, const double* hint, double tol,
                        AG_PT_NEAR* result) {
    const double r = nearRadius(tol);
    *result = AG_PT_NEAR{};
    if (curve == nullptr || curve->bs0 == nullptr || !nearBox(curve, P, r, curve->dim))
        return 0;
    AG_SPLINE* first = nullptr;
    if (hint != nullptr && std::isfinite(*hint)) {
        AG_SPLINE* bs = curve->bs0;
        // Both ends are inclusive, so a hint at a joint picks the earlier spline.
        for (int i = 0; i < curve->nbs && bs != nullptr; ++i, bs = bs->next)
            if (*bs->node0->t <= *hint && *hint <= *bs->noden->t) {
                first = bs;
                break;
            }
    }
    if (first != nullptr) {
        curve->bs = first;
        if (ag_spline_point_near(P, first, r, result) != 0)
            return 1;
    }
    AG_SPLINE* bs = curve->bs0;
    // The hinted spline has already failed and is skipped. Each call clears the flags, so nothing
    // found on a rejected spline carries over.
    for (int i = 0; i < curve->nbs && bs != nullptr; ++i, bs = bs->next)
        if (bs != first && ag_spline_point_near(P, bs, r, result) != 0)
            return 1;
    return 0;
}
