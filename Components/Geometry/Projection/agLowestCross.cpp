/*
 * Finds the lowest or leftmost meeting of an axis-parallel line with a boundary in the parameter
 * plane. The boundary loop drops edges by their boxes, the edge loop drops splines the same way,
 * and a remaining spline goes to the root solver or, when the line runs along a side of its box,
 * to the end point rule. One implementation serves both directions through k. The value best is a
 * bound on the way in and the result on the way out, so the caller must set it first. Boxes come
 * from end points, so the pieces must be monotone in u and v.
 */
#include "Components/Geometry/Projection/agLowestCross.h"

#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/agUvParity.h"

#include <algorithm>
#include <cmath>

namespace {

// Only the homogeneous form is divided by its weight; other forms are read as plain coordinates. A
// zero weight leaves the stored values undivided.
void lcCtl(const AG_SPLINE* bs, const AG_CNODE* nd, double* P) {
    const double w = bs->rat != 0 ? nd->Pw[bs->dim] : 1.0;
    const bool homog = bs->rat == AG_RAT_HOMOGENEOUS && w != 0.0;
    P[0] = homog ? nd->Pw[0] / w : nd->Pw[0];
    P[1] = homog ? nd->Pw[1] / w : nd->Pw[1];
}

// The last control point sits m - 1 nodes after noden, so that many nodes must exist behind it.
bool lcUsable(const AG_SPLINE* bs) {
    return bs != nullptr && bs->dim == 2 && bs->m >= 1 && bs->node0 != nullptr &&
           bs->noden != nullptr && bs->node0->Pw != nullptr &&
           ag_cnode_step(bs->noden, bs->m - 1) != nullptr;
}

// pedge is an untyped pointer; the id is checked before the object is used as a curve.
AG_CURVE* lcCurve(AG_TEDGE* te) {
    auto* c = te != nullptr ? static_cast<AG_CURVE*>(te->pedge) : nullptr;
    return c != nullptr && c->id == AG_CURVE_ID && c->bs0 != nullptr ? c : nullptr;
}

// k is the coordinate the line fixes (0: u = x), o the other one.
int lcLowestEnd(int k, double x, AG_SPLINE* bs, double* best, double* t, int* hit) {
    *hit = 0;
    if (!lcUsable(bs))
        return 0;
    const int o = 1 - k;
    double F[2], L[2];
    lcCtl(bs, bs->node0, F);
    lcCtl(bs, ag_cnode_step(bs->noden, bs->m - 1), L);
    // The end point must lie on the line; a spline that only starts there reports nothing. In a
    // closed chain the joint is then counted once, by the piece arriving at it. A piece from (0,
    // 0) to (1, 2) answers for u = 1 with v = 2, but not for u = 0.
    if (!(std::fabs(L[k] - x) <= ag_tol_param))
        return 0;
    // With both ends on the line a monotone piece lies along it. The lower end is taken, the first
    // one on a tie, and flagged 2 because the meeting is a stretch and not a point.
    if (std::fabs(F[k] - x) <= ag_tol_param) {
        const bool useFirst = F[o] <= L[o];
        const double low = useFirst ? F[o] : L[o];
        if (*best >= low) {
            *best = low;
            *t = useFirst ? *bs->node0->t : *bs->noden->t;
            *hit = 2;
            return 1;
        }
        return 0;
    }
    if (*best >= L[o]) {
        *best = L[o];
        *t = *bs->noden->t;
        *hit = 1;
        return 1;
    }
    return 0;
}

int lcLowerAt(int k, double a, AG_SPLINE* bs, double knotTol, double* best, double* t, int* hit,
              int* status) {
    *hit = 0;
    *status = 0;
    // The solver works on a copy, so best keeps its value unless the crossing is accepted below.
    double x = *best, tt = 0.0;
    int st = 0;
    const int found =
        k == 0 ? ag_spline_v_at_u(a, bs, &x, &tt, &st) : ag_spline_u_at_v(a, bs, &x, &tt, &st);
    if (st != 0)
        *status = 1;
    if (found == 0)
        return 0;
    // The span holding the crossing becomes the current one.
    AG_CNODE* span = bs->node0;
    // Spans of zero length are passed over. If tt reaches the last knot no span ends beyond it,
    // and the last one of positive length stays selected.
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next) {
        if (nd->next == nullptr || !(*nd->next->t > *nd->t))
            continue;
        span = nd;
        if (tt < *nd->next->t)
            break;
    }
    bs->node = span;
    // Near a knot two neighbouring spans could both claim the crossing, so it is flagged at either
    // end of the span.
    const bool atKnot = span->next != nullptr && (std::fabs(tt - *span->t) < knotTol ||
                                                  std::fabs(tt - *span->next->t) < knotTol);
    // A clean crossing must be strictly lower than the present best; one near a knot is taken at
    // any height.
    if (x < *best || atKnot) {
        *best = x;
        *t = tt;
        *hit = atKnot ? 1 : 0;
        return 1;
    }
    return 0;
}

int lcTedge(int k, double a, AG_TEDGE* te, double knotTol, double* best, double* t, int* hit,
            int* status) {
    AG_CURVE* pc = lcCurve(te);
    if (pc == nullptr)
        return 0;
    const int o = 1 - k;
    const double e = ag_eps10;
    // The splines compete on a local best; the caller's value changes only after the loop, and
    // only if one of them was accepted.
    double edgeBest = *best;
    int found = 0;
    AG_SPLINE* bs = pc->bs0;
    do {
        if (lcUsable(bs)) {
            double lo[2], hi[2];
            ag_spline_end_box2(bs, lo, hi);
            // A piece whose lowest point already lies above the best cannot improve it.
            if (!(edgeBest < lo[o])) {
                double b = edgeBest, tt = 0.0;
                int h = 0, st = 0, r = 0;
                // The solver runs only when the line passes strictly inside the box. On a side of
                // the box a monotone piece can be met only at an end or along its length, which
                // the end point rule settles without a solver. The box side is passed as the line
                // there, so a difference within ag_eps10 does not matter.
                if (a > lo[k] + e && a < hi[k] - e) {
                    r = lcLowerAt(k, a, bs, knotTol, &b, &tt, &h, &st);
                    if (st != 0 && status != nullptr)
                        *status = 1;
                } else if (std::fabs(a - lo[k]) <= e) {
                    r = lcLowestEnd(k, lo[k], bs, &b, &tt, &h);
                } else if (std::fabs(a - hi[k]) <= e) {
                    r = lcLowestEnd(k, hi[k], bs, &b, &tt, &h);
                }
                // A flagged result is kept even if it is not lower, so that the ambiguity is not
                // lost between splines.
                if (r != 0 && (b < edgeBest || h != 0)) {
                    edgeBest = b;
                    *t = tt;
                    *hit = h;
                    found = 1;
                }
            }
        }
        bs = bs->next;
    } while (bs != nullptr && bs != pc->bs0);
    if (found != 0)
        *best = edgeBest;
    return found;
}

// The curve's box from its pieces' end points (exact for monotone pieces).
bool lcCurveBox(AG_CURVE* pc, double* lo, double* hi) {
    // Unusable pieces are left out; without a usable one the result is false and the box stays
    // unset.
    bool any = false;
    AG_SPLINE* bs = pc->bs0;
    do {
        if (lcUsable(bs)) {
            double l[2], h[2];
            ag_spline_end_box2(bs, l, h);
            for (int k = 0; k < 2; ++k) {
                lo[k] = any ? std::min(lo[k], l[k]) : l[k];
                hi[k] = any ? std::max(hi[k], h[k]) : h[k];
            }
            any = true;
        }
        bs = bs->next;
    } while (bs != nullptr && bs != pc->bs0);
    return any;
}

// The result is -1 for a missing boundary, a line position that is not finite, or no crossing.
// teOut, t, hit and status may be null, but best may not.
int lcBoundary(int k, double a, AG_BOUNDARY* b, double* best, AG_TEDGE** teOut, double* t, int* hit,
               int* status) {
    if (b == nullptr || b->te0 == nullptr || best == nullptr || !std::isfinite(a))
        return -1;
    const int o = 1 - k;
    const double knotTol = 10 * ag_tol_param;
    int wrote = 0;
    AG_TEDGE* te = b->te0;
    do {
        AG_CURVE* pc = lcCurve(te);
        double lo[2], hi[2];
        // A smooth seam is left out because both of its sides belong to this boundary, so crossing
        // it does not leave the face. The remaining tests drop edges that lie wholly above the
        // best or beside the line.
        if (pc != nullptr && ag_tedge_is_smooth_seam(te) == 0 && lcCurveBox(pc, lo, hi) &&
            *best >= lo[o] && a >= lo[k] - ag_eps10 && a <= hi[k] + ag_eps10) {
            // The edge gets local copies, so the optional outputs are written together and only
            // for an accepted crossing.
            double bb = *best, tt = 0.0;
            int h = 0;
            if (lcTedge(k, a, te, knotTol, &bb, &tt, &h, status) != 0 && (bb < *best || h != 0)) {
                *best = bb;
                if (teOut != nullptr)
                    *teOut = te;
                if (t != nullptr)
                    *t = tt;
                if (hit != nullptr)
                    *hit = h;
                wrote = 1;
            }
        }
        te = te->next;
    } while (te != nullptr && te != b->te0);
    return wrote != 0 ? 1 : -1;
}

} // namespace

// At this level hit must not be null: it is cleared before the first test.
int ag_spline_lowest_end_u(double x, AG_SPLINE* bs, double* best, double* t, int* hit) {
    return lcLowestEnd(0, x, bs, best, t, hit);
}

int ag_spline_lowest_end_v(double x, AG_SPLINE* bs, double* best, double* t, int* hit) {
    return lcLowestEnd(1, x, bs, best, t, hit);
}

// status must not be null here, since it is reset at the start of each call. The edge and boundary
// versions only ever raise it and accept null.
int ag_spline_lower_v_at_u(double a, AG_SPLINE* bs, double knotTol, double* best, double* t,
                           int* hit, int* status) {
    return lcLowerAt(0, a, bs, knotTol, best, t, hit, status);
}

int ag_spline_lower_u_at_v(double a, AG_SPLINE* bs, double knotTol, double* best, double* t,
                           int* hit, int* status) {
    return lcLowerAt(1, a, bs, knotTol, best, t, hit, status);
}

int ag_tedge_lowest_cross_u(double a, AG_TEDGE* te, double knotTol, double* best, double* t,
                            int* hit, int* status) {
    return lcTedge(0, a, te, knotTol, best, t, hit, status);
}

int ag_tedge_lowest_cross_v(double a, AG_TEDGE* te, double knotTol, double* best, double* t,
                            int* hit, int* status) {
    return lcTedge(1, a, te, knotTol, best, t, hit, status);
}

int ag_boundary_lowest_cross_u(double a, AG_BOUNDARY* b, double, double* best, AG_TEDGE** te,
                               double* t, int* hit, int* status) {
    return lcBoundary(0, a, b, best, te, t, hit, status);
}

int ag_boundary_lowest_cross_v(double a, AG_BOUNDARY* b, double, double* best, AG_TEDGE** te,
                               double* t, int* hit, int* status) {
    return lcBoundary(1, a, b, best, te, t, hit, status);
}

// An edge that is its own twin, or one without an owner, does not count as a seam.
int ag_tedge_is_smooth_seam(AG_TEDGE* te) {
    // A cut through one face: gcon -2 and the twin in the same boundary.
    return te != nullptr && te->gcon == -2 && te->twin != nullptr && te->twin != te &&
                   te->owner != nullptr && te->twin->owner == te->owner
               ? 1
               : 0;
}
