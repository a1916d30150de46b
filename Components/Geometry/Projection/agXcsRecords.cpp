/*
 * Creates, links and releases the records of curve/surface and surface/surface intersection, and
 * builds a few surface queries on them. Intersection points hang in a circular doubly linked ring
 * from a header's xcsd0; headers only borrow what they point to, so a ring has to be released
 * before its header. The knot-line search reuses one header for many iso curves: each is
 * intersected, its points are copied into a flat array without near-duplicates, and the ring is
 * emptied for the next. The remaining functions evaluate a signed plane distance along a curve in
 * a surface's parameter domain and judge how two surfaces touch.
 */
#include "Components/Geometry/Projection/agXcsRecords.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/IntersectionCurves/agSrfSameAnalytic.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agXcsCompute.h"
#include "Components/Geometry/SurfaceIntersection/agCnormDirections.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"

#include <cmath>

// Null lists are replaced by new empty ones, so a returned header normally has all three. The
// larger surface dimension matters only for a point list created here; it stays 3 unless both
// surfaces are given.
AG_XSS_3D_HEADER* ag_xss_3d_header_new(AG_SURFACE* srfA, AG_SURFACE* srfB, AG_CRVS_LIST* curves,
                                       AG_CP_LIST* points, AG_CRVS_LIST* overlaps, double ftol) {
    int dim = 3;
    if (srfA != nullptr && srfB != nullptr)
        dim = srfA->dim > srfB->dim ? srfA->dim : srfB->dim;
    auto* h = static_cast<AG_XSS_3D_HEADER*>(ag_alloc(sizeof(AG_XSS_3D_HEADER)));
    if (h == nullptr)
        return nullptr;
    h->id = AG_XSS_3D_HEADER_ID;
    h->srfA = srfA;
    h->srfB = srfB;
    h->ftol = ftol;
    h->x_crvs = curves != nullptr ? curves : ag_crvs_list_new(nullptr);
    h->x_pts = points != nullptr ? points : ag_cp_list_new(nullptr, nullptr, 0, dim);
    h->x_crvs_ov = overlaps != nullptr ? overlaps : ag_crvs_list_new(nullptr);
    return h;
}

// Releases the header record alone. The surfaces and the three lists, including those the
// constructor created, stay with the caller.
void ag_xss_3d_header_free(AG_XSS_3D_HEADER** header) {
    if (header == nullptr || *header == nullptr)
        return;
    void* ob = *header;
    ag_free(&ob);
    *header = nullptr;
}

// Stores the pointers as they are, without copying curve, surface or ring.
AG_XCS_HEADER* ag_xcs_header_new(void* crv, void* srf, double eps, AG_XCS_POINT* ring) {
    auto* h = static_cast<AG_XCS_HEADER*>(ag_alloc(sizeof(AG_XCS_HEADER)));
    if (h == nullptr)
        return nullptr;
    h->id = AG_XCS_HEADER_ID;
    h->eps = eps;
    h->crv = crv;
    h->srf = srf;
    h->xcsd0 = ring;
    return h;
}

// Does not touch the ring in xcsd0, so ag_xcs_points_free must come first or the points leak.
void ag_xcs_header_free(AG_XCS_HEADER** header) {
    if (header == nullptr || *header == nullptr)
        return;
    void* ob = *header;
    ag_free(&ob);
    *header = nullptr;
}

void ag_xcs_points_free(AG_XCS_POINT** head) {
    if (head == nullptr || *head == nullptr)
        return;
    AG_XCS_POINT* p = *head;
    // Cutting the link from the last point back to the head turns the ring into a null-terminated
    // chain; without it the loop would come round to freed points.
    p->prev->next = nullptr;
    while (p != nullptr) {
        AG_XCS_POINT* next = p->next;
        ag_dealloc(&p, sizeof(AG_XCS_POINT));
        p = next;
    }
    *head = nullptr;
}

// Knows nothing of any header: when the point is the head of a ring, the caller must first move
// xcsd0 to a neighbour. For a ring of one, the relinking only writes to the point itself.
void ag_xcs_pt_unlink_free(AG_XCS_POINT** point) {
    if (point == nullptr || *point == nullptr)
        return;
    AG_XCS_POINT* p = *point;
    if (p->next != nullptr && p->prev != nullptr) {
        p->prev->next = p->next;
        p->next->prev = p->prev;
    }
    ag_dealloc(point, sizeof(AG_XCS_POINT));
    *point = nullptr;
}

AG_XCS_POINT* ag_xcs_point_alloc() {
    auto* p = static_cast<AG_XCS_POINT*>(ag_alloc(sizeof(AG_XCS_POINT)));
    if (p == nullptr)
        return nullptr;
    *p = AG_XCS_POINT{};
    // A new point is a complete ring of one, which is what the free and unlink functions expect.
    // Both side codes start as -2, the code for a curve or span end.
    p->next = p->prev = p;
    p->from = p->to = -2;
    return p;
}

namespace {

// The node's P has room for one double, so such nodes fit only lists of dimension 1. If either
// allocation fails, both are given up and null comes back.
AG_CPOINT* xrCpNode(double x) {
    auto* nd = static_cast<AG_CPOINT*>(ag_alloc(sizeof(AG_CPOINT)));
    auto* P = static_cast<double*>(ag_alloc(sizeof(double)));
    if (nd == nullptr || P == nullptr) {
        ag_dealloc(&nd, sizeof(AG_CPOINT));
        ag_dealloc(&P, sizeof(double));
        return nullptr;
    }
    *nd = AG_CPOINT{};
    *P = x;
    nd->P = P;
    return nd;
}

} // namespace

// Keeps the list ascending and keeps duplicates. When no node can be allocated, the list and its
// count stay unchanged and the caller is not told.
void ag_cp_list_insert_sorted(double x, AG_CP_LIST* list) {
    if (list == nullptr)
        return;
    AG_CPOINT* nd = xrCpNode(x);
    if (nd == nullptr)
        return;
    AG_CPOINT* first = list->cp1;
    if (first == nullptr) {
        list->cp1 = list->cpn = nd;
    } else if (x < first->P[0]) {
        nd->next = first;
        first->prev = nd;
        list->cp1 = nd;
    } else {
        // Before the first node from the second on whose value is at least
        // x, else after the last.
        AG_CPOINT* at = first->next;
        // The first node needs no test here, since x is already known not to be below it.
        // Inserting 3 into 3, 5 stops at 5 and gives 3, 3, 5; inserting 7 runs off the end and
        // appends.
        while (at != nullptr && at->P[0] < x)
            at = at->next;
        if (at == nullptr) {
            nd->prev = list->cpn;
            list->cpn->next = nd;
            list->cpn = nd;
        } else {
            nd->next = at;
            nd->prev = at->prev;
            at->prev->next = nd;
            at->prev = nd;
        }
    }
    list->n += 1;
}

// Creates the list on first use and hands it back through the pointer.
void ag_cp_list_add_sorted(double x, AG_CP_LIST** list) {
    if (list == nullptr)
        return;
    if (*list == nullptr)
        *list = ag_cp_list_new(nullptr, nullptr, 0, 1);
    ag_cp_list_insert_sorted(x, *list);
}

// Appends the ring's points to an array of xyz triples, so points needs 3 * capacity doubles.
// Returns 1 only when a new point found no room; a near-duplicate never counts as overflow.
int ag_xcs_collect_points(double* points, int* count, int capacity, AG_XCS_HEADER* header) {
    int full = 0;
    if (header == nullptr)
        return 0;
    AG_XCS_POINT* head = header->xcsd0;
    if (head != nullptr && points != nullptr && count != nullptr) {
        AG_XCS_POINT* p = head;
        do {
            bool isNew = true;
            for (int i = 0; i < *count && isNew; ++i)
                if (ag_v_dist2(&points[3 * i], p->C, 3) <= ag_tol_point2)
                    isNew = false;
            if (isNew) {
                if (*count < capacity) {
                    ag_v_copy(p->C, &points[3 * *count], 3);
                    *count += 1;
                } else {
                    full = 1;
                }
            }
            p = p->next;
        } while (p != head);
    }
    // The ring is released even when nothing could be copied, so the header is ready for the next
    // curve.
    ag_xcs_points_free(&header->xcsd0);
    return full;
}

namespace {

// Knot-line iso curves of B (walked along its first row, then its first
// column) against A through the header; false when the pass must stop.
bool xrKnotLines(AG_SURFACE* A, AG_SURFACE* B, AG_XCS_HEADER* h, double* points, int* count,
                 int capacity, int* status) {
    h->srf = A;
    for (int dir = 0; dir < 2; ++dir) {
        const int pole = dir == 0 ? B->poleu : B->polev;
        double* lastKnot = dir == 0 ? B->noden->u : B->noden->v;
        double* firstKnot = dir == 0 ? B->node0->u : B->node0->v;
        const double* prev = nullptr;
        for (AG_SNODE* nd = B->node0; nd != nullptr; nd = dir == 0 ? nd->unext : nd->vnext) {
            double* knot = dir == 0 ? nd->u : nd->v;
            // Compares addresses, not values: consecutive nodes sharing one knot storage would
            // give the same iso curve again.
            if (knot == prev)
                continue;
            prev = knot;
            const bool atFirst = knot == firstKnot, atLast = knot == lastKnot;
            // Bit 1 of the pole mask drops the curve at the first knot, bit 2 the one at the last.
            // With a mask of 3 only the interior knots are intersected; with 0 none is left out.
            if (!((atFirst && (pole & 1) != 0) || (atLast && (pole & 2) != 0))) {
                AG_CURVE* iso = dir == 0 ? ag_srf_iso_u_curve(*knot, B, nullptr)
                                         : ag_srf_iso_v_curve(*knot, B, nullptr);
                // A knot whose iso curve cannot be built is passed over without an error.
                if (iso != nullptr) {
                    h->crv = iso;
                    int st = 0;
                    ag_xcs_compute(h, &st);
                    if (st != 0) {
                        ag_xcs_points_free(&h->xcsd0);
                        void* ob = iso;
                        ag_iso_curve_free(&ob);
                        h->crv = nullptr;
                        *status = st;
                        return false;
                    }
                    // The points are copied out before the iso curve goes, and crv is cleared
                    // afterwards so the header never keeps a freed curve.
                    const int full = ag_xcs_collect_points(points, count, capacity, h);
                    void* ob = iso;
                    ag_iso_curve_free(&ob);
                    h->crv = nullptr;
                    if (full != 0) {
                        *status = 4;
                        return false;
                    }
                }
            }
            if (atLast)
                break;
        }
    }
    return true;
}

} // namespace

// Intersects B's knot lines with A, then A's with B. Both passes share the array and count, so a
// point found by both is stored once.
int ag_srf_knot_line_points(AG_SURFACE* A, AG_SURFACE* B, double* points, int capacity,
                            int* status) {
    int dummy = 0;
    if (status == nullptr)
        status = &dummy;
    *status = 0;
    if (A == nullptr || B == nullptr || points == nullptr || capacity < 0 || A->node0 == nullptr ||
        B->node0 == nullptr || A->noden == nullptr || B->noden == nullptr) {
        *status = 1;
        return 0;
    }
    AG_XCS_HEADER* h = ag_xcs_header_new(nullptr, A, ag_tol_point, nullptr);
    if (h == nullptr) {
        *status = 1;
        return 0;
    }
    int count = 0;
    bool go = xrKnotLines(A, B, h, points, &count, capacity, status);
    if (go)
        go = xrKnotLines(B, A, h, points, &count, capacity, status);
    h->crv = nullptr;
    h->srf = nullptr;
    ag_xcs_header_free(&h);
    // A full array still returns the points gathered so far, with status 4. After any other
    // failure the result is 0, although points may already have been written to.
    if (!go && *status != 4)
        return 0;
    return count;
}

namespace {

// Maps t through the curve to (u, v), then to the surface point S, and returns (Q - S) . N. With Q
// = (0, 0, 5), N = (0, 0, 1) and S = (1, 2, 3) that is 2; it is zero where S lies in the plane.
// The record keeps the last uv and S, and a failed evaluation yields NaN.
double xrPlaneDist(AG_TE_PLANE_DIST_REC* r, double t) {
    double C[3] = {};
    if (ag_eval_point_left(t, r->curve, C) != 0)
        return NAN;
    r->uv[0] = C[0];
    r->uv[1] = C[1];
    if (ag_srf_eval_point(C[0], C[1], r->srf, r->S) < 0)
        return NAN;
    double d[3];
    ag_v_sub(r->Q, r->S, d, 3);
    return ag_v_dot(d, r->N, 3);
}

} // namespace

// rec must point to an AG_TE_PLANE_DIST_REC, which each call overwrites in part.
double ag_te_plane_dist_cb(double t, void* rec) {
    return xrPlaneDist(static_cast<AG_TE_PLANE_DIST_REC*>(rec), t);
}

double ag_bs_plane_dist_cb(double t, void* rec) {
    return xrPlaneDist(static_cast<AG_TE_PLANE_DIST_REC*>(rec), t);
}

namespace {

// Second-order derivative grid of a surface at uv.
struct XrGrid {
    AG_DERIV_REC2 rec{};
    AG_DERIV_NODE* grid = nullptr;
    // Null or non-finite input is refused before the surface is evaluated. The derivatives go into
    // rec while callers pass on grid, so the object must live as long as the grid is in use.
    bool eval(AG_SURFACE* srf, const double* uv) {
        grid = ag_deriv_rec2_init(&rec);
        double N[3];
        return srf != nullptr && uv != nullptr && std::isfinite(uv[0]) && std::isfinite(uv[1]) &&
               ag_srf_point_frame2(uv[0], uv[1], srf, rec.d[0], rec.d[1], rec.d[2], rec.d[3],
                                   rec.d[4], rec.d[5], N) >= 0;
    }
};

bool xrCustomEval(AG_SURFACE* srf) {
    return srf->attr != nullptr && ag_attr_find(&srf->attr, AG_ATTR_CUSTOM_EVAL) != nullptr;
}

} // namespace

// Returns the result of ag_cnorm_directions, or -1 on failure; the two directions themselves are
// discarded. *status is written only on failure, so the caller should set it to 0 first.
int ag_srf_contact_directions(const double* uvA, AG_SURFACE* srfA, const double* uvB,
                              AG_SURFACE* srfB, int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    XrGrid A, B;
    if (!A.eval(srfA, uvA) || !B.eval(srfB, uvB)) {
        ag_status(4352, 1, 904, 2, st);
        // Makes sure a failed evaluation never leaves with status 0.
        if (*st == 0)
            *st = 4352;
        return -1;
    }
    double d1[3], d2[3];
    int s = 0;
    const int r = ag_cnorm_directions(A.grid, B.grid, d1, d2, &s);
    if (s != 0) {
        *st = s;
        return -1;
    }
    return r;
}

int ag_srf_contact_coincident(const double* uvA, AG_SURFACE* srfA, const double* uvB,
                              AG_SURFACE* srfB, double tol, int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    if (srfA == nullptr || srfB == nullptr)
        return 0;
    const int same = ag_srf_same_analytic(srfA, srfB, tol, nullptr, st);
    if (*st != 0)
        return 0;
    // -1 means the analytic comparison gave no answer, and only then do the tests below run.
    if (same != -1)
        return same;
    double P[3], N[3];
    // If A is planar and B's control points lie in that same plane, the surfaces count as
    // coincident. Surfaces with a custom evaluator skip this shortcut.
    if (!xrCustomEval(srfA) && !xrCustomEval(srfB) && ag_srf_is_planar(srfA, tol, P, N) != 0 &&
        ag_srf_cvs_in_plane(srfB, tol, P, N) != 0)
        return 1;
    const int r = ag_srf_contact_directions(uvA, srfA, uvB, srfB, st);
    // Only a negative result with a clean status is passed on. A count of 2 becomes 0, and so does
    // the -1 of a failed evaluation, whose status is set.
    return r < 0 && *st == 0 ? r : 0;
}
