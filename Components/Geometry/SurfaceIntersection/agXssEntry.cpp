/*
 * Drives one surface/surface intersection from the cheapest test to the costliest and gathers the
 * results in the caller's header. ag_xss_compute checks both surfaces, rejects pairs whose boxes
 * or planes keep them apart, then tries the analytic dispatch, the coplanar case and the general
 * engine, each stage running only if the one before did not answer. A nonzero status after a stage
 * ends the call before the curve lists are regrouped. The general engine comes back here for its
 * setup, through ag_xss_data_init, and for handing over its curves and points, through
 * ag_xss_results_store.
 */
#include "Components/Geometry/SurfaceIntersection/agXssEntry.h"

#include "Components/Geometry/IntersectionCurves/agSsxAnalyticSpecial.h"
#include "Components/Geometry/IntersectionCurves/agCoplanarOverlap.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agXssGeneral.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <cmath>

namespace {

// A surface the engine can take: a 3-D B-spline surface with at least one
// non-degenerate span each way and finite control data.
bool xssEntrySurfaceOk(AG_SURFACE* s) {
    // The null test has to come first, since the later terms read the surface; the span count is
    // asked only once orders and sizes are known to be positive.
    if (s == nullptr || s->id != AG_SURFACE_ID || s->dim != 3 || s->mu < 1 || s->mv < 1 ||
        s->nu < 1 || s->nv < 1 || ag_bispan_span_counts(s, nullptr, nullptr) == 0)
        return false;
    // A rational surface carries a weight after its three coordinates, so four values per control
    // point are checked instead of three.
    const int width = s->dim + ((s->ratu != 0 || s->ratv != 0) ? 1 : 0);
    // A direction with n spans of degree m has n + m control points: 2 cubic spans give 5. A net
    // that ends before these counts is refused.
    const int cu = s->nu + s->mu, cv = s->nv + s->mv;
    AG_SNODE* row = s->node0;
    for (int j = 0; j < cv; ++j, row = row->vnext) {
        if (row == nullptr)
            return false;
        AG_SNODE* n = row;
        for (int i = 0; i < cu; ++i, n = n->unext) {
            if (n == nullptr || n->Pw == nullptr)
                return false;
            for (int c = 0; c < width; ++c)
                if (!std::isfinite(n->Pw[c]))
                    return false;
        }
    }
    return true;
}

// Whether B's box reaches A's plane when A is planar (1 when A is not).
bool xssEntryPlaneReached(AG_SURFACE* A, AG_BOX* boxB, double t) {
    // A surface with its own evaluator skips the plane test and counts as reached, so the box test
    // alone decides for it.
    if (ag_srf_has_custom_eval(A) != 0)
        return true;
    double P[3], N[3];
    if (ag_srf_is_planar(A, AG_TOL_PT, P, N) == 0)
        return true;
    double C[3], h[3];
    ag_box_center(boxB, C, 3);
    for (int c = 0; c < 3; ++c)
        h[c] = 0.5 * (boxB->max[c] - boxB->min[c]);
    double D[3];
    ag_v_sub(C, P, D, 3);
    // Half the box's extent along the normal. With N = (0, 0, 1) and half sizes (1, 1, 2) the
    // reach is 2, so a centre up to 2 from the plane, plus the tolerances, still counts as
    // touching.
    const double reach = std::fabs(N[0]) * h[0] + std::fabs(N[1]) * h[1] + std::fabs(N[2]) * h[2];
    return std::fabs(ag_v_dot(D, N, 3)) <= reach + AG_TOL_PT + t;
}

// The closed-form cases (plane, cylinder, cone, sphere pairs) answer through
// the library's analytic dispatch; 0 runs the other stages.
int xssEntryAnalytic(AG_XSS_3D_HEADER* header, double tol, int* status) {
    return ag_ssx_analytic_special(header, tol, status);
}

// The general engine over bispan trees.
void xssEntryGeneral(AG_XSS_3D_HEADER* header, double eps, int reserved, int refine, int* status) {
    ag_xss_general(header, eps, reserved, refine, status);
}

// Takes ownership of the curve: it ends up in the list, which is created on first use, or is freed
// when the list cannot take it. A null curve is ignored.
void xssEntryListAdd(AG_CRVS_LIST** list, AG_CURVE* curve) {
    if (curve == nullptr)
        return;
    if (*list == nullptr) {
        *list = ag_crvs_list_new(curve);
        if (*list == nullptr)
            ag_free(&curve);
        return;
    }
    // The append's outcome is read from the count; an unchanged count means the curve was not
    // taken and must be freed here.
    const int before = (*list)->n;
    ag_crvs_list_append(*list, curve);
    if ((*list)->n == before) {
        ag_free(&curve);
        return;
    }
    // Leaves the list's current link on its last entry, which is the curve just added.
    AG_LINK* last = (*list)->crvs0;
    while (last != nullptr && last->next != nullptr)
        last = last->next;
    (*list)->crvs = last;
}

} // namespace

int ag_srf_boxes_may_meet(AG_SURFACE* A, AG_SURFACE* B, double t) {
    if (A == nullptr || B == nullptr)
        return 0;
    AG_BOX* a = ag_box_of(A);
    AG_BOX* b = ag_box_of(B);
    if (a == nullptr || b == nullptr || ag_box_overlap(a, b, t, A->dim) == 0)
        return 0;
    // Tested both ways, because either surface may be the planar one; a surface that is not planar
    // passes its own test.
    if (!xssEntryPlaneReached(A, b, t) || !xssEntryPlaneReached(B, a, t))
        return 0;
    return 1;
}

int ag_xss_coplanar(AG_XSS_3D_HEADER* header, double eps, int* status) {
    if (header == nullptr)
        return 0;
    auto* A = static_cast<AG_SURFACE*>(header->srfA);
    auto* B = static_cast<AG_SURFACE*>(header->srfB);
    if (ag_srf_boxes_may_meet(A, B, eps) == 0 || ag_srf_has_custom_eval(A) != 0 ||
        ag_srf_has_custom_eval(B) != 0)
        return 0;
    double P[3], N[3];
    // B is tested against the plane just found for A, so P and N must be filled by the first call;
    // the order of the two tests matters.
    if (ag_srf_is_planar(A, AG_TOL_PT, P, N) == 0 || ag_srf_cvs_in_plane(B, AG_TOL_PT, P, N) == 0)
        return 0;
    (void)ag_coplanar_srf_boundaries(header, eps, status);
    return 1;
}

void ag_xss_results_store(AG_XSS_3D_HEADER* header, AG_XSS_HEADER* segs, int copy) {
    if (header == nullptr || segs == nullptr)
        return;
    auto* first = static_cast<AG_CSEG*>(segs->cseg0);
    // The walk ends at a null link or on return to the first segment, so it serves open chains and
    // closed rings; the cap bounds it if neither occurs.
    AG_CSEG* s = first;
    for (long i = 0; s != nullptr && i < (1L << 24); ++i) {
        AG_CURVE* curve = nullptr;
        if (copy != 0) {
            curve = s->crv != nullptr ? static_cast<AG_CURVE*>(ag_copy(s->crv)) : nullptr;
        } else {
            // Moving clears the segment's pointer, so a later release of the segments cannot free
            // a curve the header now owns.
            curve = s->crv;
            s->crv = nullptr;
        }
        auto overlap = [](int code) { return code == 10 || code == -10; };
        // One side code of 10 or -10 among the four is enough to send the curve to the overlap
        // list.
        const bool ov =
            overlap(s->lhsA) || overlap(s->rhsA) || overlap(s->lhsB) || overlap(s->rhsB);
        xssEntryListAdd(ov ? &header->x_crvs_ov : &header->x_crvs, curve);
        s = s->next;
        if (s == first)
            break;
    }
    auto* ref = static_cast<AG_XPT*>(segs->refpt0);
    // Without reference points the header keeps the x_pts it already had.
    if (ref == nullptr)
        return;
    // Counted first because the point list is created at its full size; the second walk then fills
    // exactly that many entries.
    int n = 0;
    for (AG_XPT* p = ref; p != nullptr && n < (1 << 24);) {
        ++n;
        p = p->next;
        if (p == ref)
            break;
    }
    AG_CP_LIST* pts = ag_cp_list_new(nullptr, nullptr, n, 3);
    if (pts == nullptr)
        return;
    AG_CPOINT* cp = pts->cp1;
    AG_XPT* p = ref;
    for (int i = 0; i < n && cp != nullptr; ++i, cp = cp->next, p = p->next)
        ag_v_copy(p->Va, cp->P, 3);
    // The old points are released only once the new list is filled, so a failed allocation leaves
    // them in place.
    void* old = header->x_pts;
    ag_free(&old);
    header->x_pts = pts;
}

void ag_xss_regroup(AG_CRVS_LIST* list) {
    if (list == nullptr || list->n < 1 || list->crvs0 == nullptr)
        return;
    // The curves are joined into one temporary curve, which is then split into its connected
    // components; the temporary is freed afterwards.
    AG_CURVE* all = ag_crvs_list_to_curve(list);
    if (all == nullptr)
        return;
    double d[2] = {0, 0};
    (void)ag_curve_domain(all, d);
    (void)ag_curve_components(d[0], all, 0, &list);
    ag_free(&all);
}

void ag_xss_compute(AG_XSS_3D_HEADER* header, double tol, int reserved, int refine, int* status) {
    int local = 0;
    if (status == nullptr)
        status = &local;
    // Written as a negated comparison so that a NaN tolerance is refused along with negative ones.
    // The equality test also catches two null surfaces.
    if (header == nullptr || header->srfA == header->srfB || !(tol >= 0))
        return;
    auto* A = static_cast<AG_SURFACE*>(header->srfA);
    auto* B = static_cast<AG_SURFACE*>(header->srfB);
    // Surfaces the bispan subdivision cannot take (no span one way, other
    // dimensions, non-finite control data) give no result, as careless
    // input, not as a failure.
    if (!xssEntrySurfaceOk(A) || !xssEntrySurfaceOk(B))
        return;
    const double eps = AG_TOL_PT;
    if (ag_srf_boxes_may_meet(A, B, eps) == 0)
        return;
    // A nonzero answer means the pair is settled, even if no curve was found, and the later stages
    // are skipped.
    bool done = xssEntryAnalytic(header, eps, status) != 0;
    if (*status != 0)
        return;
    if (!done) {
        done = ag_xss_coplanar(header, eps, status) != 0;
        if (*status != 0)
            return;
    }
    if (!done)
        xssEntryGeneral(header, eps, reserved, refine, status);
    if (*status != 0)
        return;
    // Regrouping works on the whole lists, so curves the header held before this call are joined
    // with the new ones where they meet.
    ag_xss_regroup(header->x_crvs);
    ag_xss_regroup(header->x_crvs_ov);
}

void ag_xss_data_init(AG_XSS_3D_HEADER* header, double eps, AG_SSX_WORK* work,
                      AG_XSS_HEADER* segs) {
    // A null header still gives usable empty records, with null surfaces and a fitting tolerance
    // of 0.
    void* A = header != nullptr ? header->srfA : nullptr;
    void* B = header != nullptr ? header->srfB : nullptr;
    const double ftol = header != nullptr ? header->ftol : 0;
    if (work != nullptr) {
        *work = AG_SSX_WORK{};
        work->srfA = A;
        work->srfB = B;
        work->eps = eps;
        work->ftol = ftol;
    }
    if (segs != nullptr)
        *segs = AG_XSS_HEADER{AG_XSS_HEADER_ID, A, B, eps, ftol, nullptr, nullptr, nullptr};
}
