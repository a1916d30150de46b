/*
 * Builds splines over a surface's knot vectors and cuts a surface in two at a parameter value.
 * Both knot functions share one walk that starts at the grid's corner node and follows unext or
 * vnext. The split works in place: the surface passed in becomes the lower piece and a copy of it
 * the upper one. Insertion, copying and trimming are reached through the ag_services table, whose
 * entries must be set before an interior cut can succeed.
 */
#include "Components/Geometry/Objects/agSurfaceClass.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Objects/agSurfaceGridPrivate.h"

namespace {

// A spline over one of the surface's knot vectors: the bottom row's u
// knots or the left column's v knots, the runs of shared values kept.
AG_SPLINE* srfKnotSpline(AG_SURFACE* S, int dim, bool uDir) {
    if (S == nullptr || dim < 0)
        return nullptr;
    if (dim == 0)
        dim = S->dim;
    AG_SNODE* corner = agsgrid::corner(S);
    if (corner == nullptr || dim < 1)
        return nullptr;
    const int m = uDir ? S->mu : S->mv;
    const int n = uDir ? S->nu : S->nv;
    AG_SPLINE* bs = ag_spline_alloc(dim, nullptr, nullptr, 0, m, n, uDir ? S->ratu : S->ratv,
                                    uDir ? S->formu : S->formv);
    if (bs == nullptr)
        return nullptr;
    AG_SNODE* src = corner;
    double* lastSource = nullptr;
    AG_CNODE* owner = nullptr;
    for (AG_CNODE* dst = ag_spline_first_node(bs); dst != nullptr; dst = dst->next) {
        double* k = src != nullptr ? (uDir ? src->u : src->v) : nullptr;
        if (k == nullptr) {
            ag_spline_free(&bs);
            return nullptr;
        }
        // Runs are found by comparing pointers, not values, so equal knots in separate storage
        // stay separate. k is never null here, so the first node sets owner before any node shares
        // it.
        if (k == lastSource) {
            ag_cnode_share_knot(dst, owner);
        } else if (ag_cnode_set_knot(dst, *k) == nullptr) {
            ag_spline_free(&bs);
            return nullptr;
        } else {
            owner = dst;
            lastSource = k;
        }
        src = uDir ? src->unext : src->vnext;
    }
    return bs;
}

} // namespace

AG_SPLINE* ag_srf_u_knot_spline(AG_SURFACE* srf, int dim) {
    return srfKnotSpline(srf, dim, true);
}

AG_SPLINE* ag_srf_v_knot_spline(AG_SURFACE* srf, int dim) {
    return srfKnotSpline(srf, dim, false);
}

int ag_srf_split_at(double t, int direction, AG_SURFACE** A, AG_SURFACE** B) {
    if (direction != 1 && direction != 2)
        return -1;
    if (A == nullptr || B == nullptr)
        return -2;
    AG_SURFACE* S = *A;
    if (S == nullptr || ag_class_id(S) != AG_SURFACE_ID)
        return -3;
    double dom[4];
    if (ag_domain(S, dom) != 0)
        return -1;
    // dom holds both low ends, then both high ends, so lo + 2 is the far end of the same
    // direction.
    const int lo = direction == 1 ? 0 : 1;
    const double a = dom[lo], b = dom[lo + 2];
    const double tol = b - a < 1.0 ? 1e-10 : 1e-10 * (b - a);
    // A cut at an end makes no new surface: at the low end S moves to *B, at the high end it stays
    // in *A.
    if (t <= a + tol) {
        *B = S;
        *A = nullptr;
        return 0;
    }
    if (t >= b - tol) {
        *B = nullptr;
        return 0;
    }
    if (ag_services.srf_insert_knot_full == nullptr || ag_services.srf_copy == nullptr ||
        ag_services.srf_trim_to_domain == nullptr)
        return -1;
    const int degree = direction == 1 ? S->mu : S->mv;
    // The knot goes in before the copy, so both pieces have it at their common end.
    if (ag_services.srf_insert_knot_full(t, degree, S, direction - 1, tol) != 0)
        return -1;
    AG_SURFACE* after = ag_services.srf_copy(S, nullptr);
    if (after == nullptr)
        return -1;
    double beforeLo[2] = {dom[0], dom[1]}, beforeHi[2] = {dom[2], dom[3]};
    double afterLo[2] = {dom[0], dom[1]}, afterHi[2] = {dom[2], dom[3]};
    beforeHi[lo] = t;
    afterLo[lo] = t;
    ag_services.srf_trim_to_domain(beforeLo, beforeHi, S);
    ag_services.srf_trim_to_domain(afterLo, afterHi, after);
    // Each piece keeps the singular side that lies on its own end.
    int& poleA = direction == 1 ? S->poleu : S->polev;
    int& poleB = direction == 1 ? after->poleu : after->polev;
    // 1 marks the low end, 2 the high end and 3 both: a value of 3 leaves 1 on S and 2 on the
    // copy.
    poleA = poleA == 1 || poleA == 3 ? 1 : 0;
    poleB = poleB == 2 || poleB == 3 ? 2 : 0;
    *B = after;
    return 0;
}
