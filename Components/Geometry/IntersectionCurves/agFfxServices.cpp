/*
 * Keeps arrays of distinct points for the closed-form face/face routines and finds samples where
 * knot lines cross the other surface. The collectors share one scheme: a candidate is written into
 * slot n, compared with slots 0..n-1 and kept by raising the count, so a rejected one is
 * overwritten by the next. Sampling runs one pass per surface, which intersects its knot lines
 * with the other surface and filters the hits through the face and duplicate tests. Sorting
 * reaches its array through module pointers that are set just for the length of a sort.
 */
#include "Components/Geometry/IntersectionCurves/agFfxServices.h"

#include "Components/Geometry/IntersectionCurves/agCoplanarOverlap.h"
#include "Components/Geometry/Kernel/agSort.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agFacePoint.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/Projection/agXcsCompute.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"

#include <algorithm>
#include <cmath>

namespace {

// A squared distance: points 5e-7 apart give 2.5e-13 and count as one, points 2e-6 apart give
// 4e-12 and both stay.
const double kFfxServicesSame2 = 1e-12;
const double kFfxServicesUnique = 1e-7;
const double kFfxServicesUvTol = 1e-7;

// The sort's array, key and context while a sort runs.
AG_FFX_BPOINT** gFfxServicesSortArray = nullptr;
AG_PTR_SORT_KEY gFfxServicesSortKey = nullptr;
void* gFfxServicesSortCtx = nullptr;

double ffxServicesDist2(const double* a, const double* b, int n) {
    return ag_v_dist2(a, b, n);
}

// Visits a ring that may be closed or end in null. The link is read after f returns, so f must
// neither free nor unlink the record it is given.
template <class F> void ffxServicesEachBpoint(AG_FFX_PAIR* pair, F f) {
    if (pair == nullptr || pair->records == nullptr)
        return;
    AG_FFX_BPOINT* p = pair->records;
    do {
        f(p);
        p = p->next;
    } while (p != nullptr && p != pair->records);
}

AG_FACE* ffxServicesFace(void* ob) {
    return static_cast<AG_FACE*>(ob);
}

// A start on the seam belongs to the side the piece moves into. On a range 0..2 pi, c = 0 with d <
// 0 becomes 2 pi, so the piece runs down from the top instead of leaving the range; d = 0 changes
// nothing. The comparison is exact, so a value merely close to the seam stays.
void ffxServicesSeamStart(double* c, double d, double lo, double hi) {
    if (*c == lo && d < 0)
        *c = hi;
    else if (*c == hi && d > 0)
        *c = lo;
}

// Mirror of the start rule: the end belongs to the side the piece comes from, so c = 0 reached
// with d > 0 becomes 2 pi.
void ffxServicesSeamEnd(double* c, double d, double lo, double hi) {
    if (*c == lo && d > 0)
        *c = hi;
    else if (*c == hi && d < 0)
        *c = lo;
}

// The knot-line passes of one surface against the other; false when an
// intersection failed (status set).
bool ffxServicesPasses(AG_SURFACE* own, AG_SURFACE* crossed, AG_FACE* crossedFace, int crossedIsA,
                       double* pts, double* uvA, double* uvB, int capacity, int* count,
                       int* status) {
    // One header serves the whole pass; its curve is exchanged for each knot line and set back to
    // null once that curve is freed, so the header keeps no dangling pointer.
    AG_XCS_HEADER* h = ag_xcs_header_new(nullptr, crossed, ag_tol_point, nullptr);
    if (h == nullptr)
        return true;
    for (int dir = 0; dir < 2; ++dir) {
        const double* lastKnot = dir == 0 ? own->noden->u : own->noden->v;
        const double* prev = nullptr;
        for (AG_SNODE* nd = own->node0; nd != nullptr; nd = dir == 0 ? nd->unext : nd->vnext) {
            double* knot = dir == 0 ? nd->u : nd->v;
            // Knots are compared by address: neighbouring nodes that share one knot would
            // otherwise repeat the same line.
            if (knot == nullptr || knot == prev)
                continue;
            prev = knot;
            AG_CURVE* iso = dir == 0 ? ag_srf_iso_u_curve(*knot, own, nullptr)
                                     : ag_srf_iso_v_curve(*knot, own, nullptr);
            if (iso != nullptr) {
                h->crv = iso;
                int st = 0;
                ag_xcs_compute(h, &st);
                if (st == 0) {
                    AG_FFX_ISO_REQ req{h, crossedFace, own, crossedIsA, pts, uvA, uvB, capacity};
                    ag_ffx_iso_hits_collect(&req, &st, count);
                }
                // Needed for the failed intersection, where the collector, which frees the
                // crossings itself, was not run.
                ag_xcs_points_free(&h->xcsd0);
                void* ob = iso;
                ag_iso_curve_free(&ob);
                h->crv = nullptr;
                if (st != 0) {
                    *status = st;
                    ag_xcs_header_free(&h);
                    return false;
                }
            }
            // Tested after the work, so the last knot still gets its line; nodes chained beyond it
            // give none.
            if (knot == lastKnot)
                break;
        }
    }
    ag_xcs_header_free(&h);
    return true;
}

} // namespace

int ag_pts_is_new(const double* pts, int n) {
    return ag_pts_find(pts, n) == n ? 1 : 0;
}

// n is both the number of stored points and the slot of the candidate, so the answer n means new;
// with n = 0 the loop does not run and 0 is that answer. The first match wins, which lets callers
// use the index to look up an id.
int ag_pts_find(const double* pts, int n) {
    if (pts == nullptr)
        return n;
    for (int i = 0; i < n; ++i)
        if (ffxServicesDist2(pts + 3 * i, pts + 3 * n, 3) <= kFfxServicesSame2)
            return i;
    return n;
}

// The three squared distances are added, so a match must be close in space and on both surfaces at
// once. One 3-D point reached with u = 0 and with u = 2 pi differs by about 39.5 and is kept
// twice.
int ag_samples_is_new(const double* uv, const double* uv2, const double* pts, int n) {
    if (uv == nullptr || uv2 == nullptr || pts == nullptr)
        return 1;
    for (int i = 0; i < n; ++i) {
        const double d = ffxServicesDist2(uv + 2 * i, uv + 2 * n, 2) +
                         ffxServicesDist2(pts + 3 * i, pts + 3 * n, 3) +
                         ffxServicesDist2(uv2 + 2 * i, uv2 + 2 * n, 2);
        if (d < kFfxServicesSame2)
            return 0;
    }
    return 1;
}

void ag_dbl_unique_sorted(double* values, int* count) {
    if (values == nullptr || count == nullptr)
        return;
    if (*count < 2) {
        *count = 1;
        return;
    }
    // Each value is compared with the last kept one, not with its left neighbour, so a chain of
    // close values does not collapse: 0, 0.6e-7, 1.2e-7 keeps 0 and 1.2e-7. The write index does
    // not pass i, so nothing unread is lost.
    int kept = 1;
    for (int i = 1; i < *count; ++i)
        if (values[i] > values[kept - 1] + kFfxServicesUnique)
            values[kept++] = values[i];
    *count = kept;
}

void ag_ffx_bpoints_order(int flag, AG_FFX_BPOINT* P, AG_FFX_BPOINT* Q, AG_FFX_BPOINT** start,
                          AG_FFX_BPOINT** end) {
    if (P == nullptr || Q == nullptr || start == nullptr || end == nullptr)
        return;
    double r[3];
    ag_v_sub(Q->point, P->point, r, 3);
    // Just the sign of x counts. With P at the origin, dir (1, 0, 0) and Q at (2, 0, 0), x is 2: P
    // starts when flag is set, Q when it is clear. With x = 0 Q starts either way.
    const double x = ag_v_dot(r, P->dir, 3);
    if ((flag != 0 && x > 0) || (flag == 0 && x < 0)) {
        *start = P;
        *end = Q;
    } else {
        *start = Q;
        *end = P;
    }
}

double ag_ffx_bpoint_tol(const AG_FFX_BPOINT* P) {
    double tol = ag_tol_point;
    if (P == nullptr)
        return tol;
    // Either edge may be null and is then passed over; the result does not fall below the point
    // tolerance.
    for (const AG_TEDGE* te : {P->edgeA, P->edgeB})
        if (te != nullptr)
            tol = std::max(tol, std::max(te->e_tol, te->pe_tol));
    return tol;
}

void ag_ffx_bpoints_collect(AG_FFX_PAIR* pair, double* pts, int* count) {
    if (pts == nullptr || count == nullptr)
        return;
    // The count is not reset here: points already in the array stay and take part in the duplicate
    // test, so several pairs can be gathered into one array. The caller must set the count
    // beforehand.
    ffxServicesEachBpoint(pair, [&](AG_FFX_BPOINT* p) {
        ag_v_copy(p->point, pts + 3 * *count, 3);
        if (ag_pts_is_new(pts, *count) != 0)
            ++*count;
    });
}

void ag_ffx_bpoints_collect_ids(AG_FFX_PAIR* pair, double* pts, double* tans, int* ids,
                                int* count) {
    if (pts == nullptr || tans == nullptr || ids == nullptr || count == nullptr)
        return;
    *count = 0;
    if (pair == nullptr)
        return;
    const AG_FACE* fA = ffxServicesFace(pair->keyA);
    const AG_FACE* fB = ffxServicesFace(pair->keyB);
    const bool flip = fA != nullptr && fB != nullptr && fA->flipnorm != fB->flipnorm;
    ffxServicesEachBpoint(pair, [&](AG_FFX_BPOINT* p) {
        const int n = *count;
        ag_v_copy(p->point, pts + 3 * n, 3);
        ag_v_copy(p->dir, tans + 3 * n, 3);
        if (flip)
            ag_v_negate(tans + 3 * n, tans + 3 * n, 3);
        // The id is taken from the A side. Point, tangent and id are all written before the
        // duplicate test, so for coinciding points the first one in the ring decides all three.
        ids[n] = p->idA;
        if (ag_pts_find(pts, n) == n)
            ++*count;
    });
}

void ag_ffx_cb_piece_end_ids(double a, double b, AG_FFX_PIECE_EVAL eval, void* ctx, double* pts,
                             double* tans, int* ids, int* count, int* counter, int* id0, int* id1) {
    if (eval == nullptr || pts == nullptr || tans == nullptr || ids == nullptr ||
        count == nullptr || counter == nullptr || id0 == nullptr || id1 == nullptr)
        return;
    double P[2][3], D[2][3];
    eval(a, ctx, P[0], D[0]);
    eval(b, ctx, P[1], D[1]);
    // The evaluator's derivative follows the growing parameter; a piece run from a down to b needs
    // it reversed, so that the stored tangents point along the travel.
    if (a > b) {
        ag_v_negate(D[0], D[0], 3);
        ag_v_negate(D[1], D[1], 3);
    }
    int* out[2] = {id0, id1};
    // The end is looked up after the start has been stored, so a closed piece gets one id for both
    // ends. With *counter = 7 and two distinct new ends, the ids are 8 and 9 and the counter
    // stands at 9. Up to two slots beyond the count are written, which the caller must have
    // reserved.
    for (int e = 0; e < 2; ++e) {
        const int n = *count;
        ag_v_copy(P[e], pts + 3 * n, 3);
        ag_v_copy(D[e], tans + 3 * n, 3);
        const int i = ag_pts_find(pts, n);
        if (i < n) {
            *out[e] = ids[i];
        } else {
            *out[e] = ++*counter;
            ids[n] = *counter;
            ++*count;
        }
    }
}

void ag_ptr_sort_swap(int i, int j) {
    std::swap(gFfxServicesSortArray[i], gFfxServicesSortArray[j]);
}

// The keys are computed afresh at each comparison, so a key function must give the same value for
// the same point as long as the sort runs.
int ag_ptr_sort_greater(int i, int j) {
    return gFfxServicesSortKey(gFfxServicesSortCtx, gFfxServicesSortArray[i]->point) >
                   gFfxServicesSortKey(gFfxServicesSortCtx, gFfxServicesSortArray[j]->point)
               ? 1
               : 0;
}

void ag_ptr_sort_by_key(AG_FFX_BPOINT** array, AG_PTR_SORT_KEY key, void* ctx, int n) {
    if (array == nullptr || key == nullptr || n < 2)
        return;
    // The sort hands its callbacks indices alone, so array, key and context travel through the
    // module pointers; a key function must therefore not start another sort. Clearing them
    // afterwards keeps no pointer to the caller's data.
    gFfxServicesSortArray = array;
    gFfxServicesSortKey = key;
    gFfxServicesSortCtx = ctx;
    ag_sort_cb(ag_ptr_sort_swap, ag_ptr_sort_greater, n);
    gFfxServicesSortArray = nullptr;
    gFfxServicesSortKey = nullptr;
    gFfxServicesSortCtx = nullptr;
}

void ag_uv_seam_adjust(AG_SURFACE* srf, double* uv0, const double* duv0, double* uv1,
                       const double* duv1) {
    double u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    if (uv0 == nullptr || duv0 == nullptr || uv1 == nullptr || duv1 == nullptr ||
        ag_srf_domain_corners(srf, &u0, &v0, &u1, &v1) == 0)
        return;
    // u and v are corrected independently. A whole turn that starts and ends at u0 with du > 0
    // keeps its start and gets u1 as its end, so the piece has its full length in u instead of
    // none.
    ffxServicesSeamStart(&uv0[0], duv0[0], u0, u1);
    ffxServicesSeamStart(&uv0[1], duv0[1], v0, v1);
    ffxServicesSeamEnd(&uv1[0], duv1[0], u0, u1);
    ffxServicesSeamEnd(&uv1[1], duv1[1], v0, v1);
}

void ag_ffx_iso_hits_collect(AG_FFX_ISO_REQ* req, int* status, int* count) {
    if (req == nullptr || req->xcs == nullptr || count == nullptr)
        return;
    AG_XCSD* head = req->xcs->xcsd0;
    if (head != nullptr && req->face != nullptr && req->own != nullptr) {
        // The crossing's own (u, v) belongs to the crossed surface; the other pair is found by
        // placing the point on the surface that carries the knot line. The flag decides which
        // array gets which, so uvA holds A's values in both passes.
        double* uvCrossed = req->crossedIsA != 0 ? req->uvA : req->uvB;
        double* uvOwn = req->crossedIsA != 0 ? req->uvB : req->uvA;
        AG_XCSD* x = head;
        do {
            const int n = *count;
            // Tested before the writes below, which need slot n; further crossings are then left
            // out.
            if (n >= req->capacity)
                break;
            ag_v_copy(x->C, req->pts + 3 * n, 3);
            ag_v_copy(x->uv, uvCrossed + 2 * n, 2);
            int err = 0;
            const int on = ag_analytic_point_uv_global(req->own, x->C, &uvOwn[2 * n],
                                                       &uvOwn[2 * n + 1], kFfxServicesUvTol, &err);
            if (err != 0) {
                if (status != nullptr)
                    *status = err;
                break;
            }
            int tangential = 0;
            // The face on the knot line's own surface is not tested, so a sample is a candidate
            // place to cut, not a proven point of both faces.
            if (on != 0 && ag_face_uv_inside(x->uv[0], x->uv[1], req->face->ob, &tangential) == 1 &&
                ag_samples_is_new(req->uvA, req->uvB, req->pts, n) != 0)
                ++*count;
            x = x->next;
        } while (x != nullptr && x != head);
    }
    ag_xcs_points_free(&req->xcs->xcsd0);
}

int ag_ffx_iso_samples(AG_SURFACE* srfA, AG_SURFACE* srfB, double* pts, double* uvA, double* uvB,
                       AG_FFX_PAIR* pair, int capacity, int* status) {
    if (srfA == nullptr || srfB == nullptr || pts == nullptr || uvA == nullptr || uvB == nullptr ||
        pair == nullptr || pair->keyA == nullptr || pair->keyB == nullptr || capacity <= 0 ||
        srfA->node0 == nullptr || srfB->node0 == nullptr || srfA->noden == nullptr ||
        srfB->noden == nullptr)
        return 0;
    int count = 0, st = 0;
    // Both passes share the arrays and one running count, so a point where two knot lines meet,
    // found again by the second pass, is recognised as a repeat. A failure in either pass answers
    // 0, though the arrays may already hold samples.
    if (!ffxServicesPasses(srfA, srfB, ffxServicesFace(pair->keyB), 0, pts, uvA, uvB, capacity,
                           &count, &st) ||
        !ffxServicesPasses(srfB, srfA, ffxServicesFace(pair->keyA), 1, pts, uvA, uvB, capacity,
                           &count, &st)) {
        if (status != nullptr)
            *status = st;
        return 0;
    }
    return count;
}
