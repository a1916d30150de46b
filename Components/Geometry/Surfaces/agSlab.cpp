/*
 * Encloses a surface patch in a slab, a flat parallelogram with a thickness, and uses it for cheap
 * distance tests before costlier geometry. ag_srf_slab builds the slab from the tangents at the
 * patch's middle and the spread of its control points; the tests then measure to the flat
 * parallelogram and allow for the half thickness afterwards. The distance tests answer null input
 * with 0 or "may meet", so nothing is ruled out by mistake. The exact closest point is found
 * separately, on a copy of the patch.
 */
#include "Components/Geometry/Surfaces/agSlab.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPTree.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agPatchClosest.h"
#include "Components/Geometry/Surfaces/agSrfCustomEval.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"

#include <algorithm>
#include <cmath>

using namespace agalg;

namespace {

// An orthonormal frame from one direction: a first, then b, then a x b.
void slabFrameFrom(const double* d, double* a, double* b, double* n) {
    // The axis with a's smallest component is crossed with a, which keeps the product well away
    // from zero. For d = (0,0,2), a is (0,0,1), the axis is x, b = (0,1,0) and n = (-1,0,0).
    ag_v_copy(d, a, 3);
    ag_v_normalize(a, 3);
    const int k = std::fabs(a[0]) <= std::fabs(a[1]) && std::fabs(a[0]) <= std::fabs(a[2]) ? 0
                  : std::fabs(a[1]) <= std::fabs(a[2])                                     ? 1
                                                                                           : 2;
    double e[3] = {0, 0, 0};
    e[k] = 1;
    ag_v_cross(a, e, b);
    ag_v_normalize(b, 3);
    ag_v_cross(a, b, n);
    ag_v_normalize(n, 3);
}

// The plain coordinates of a control point.
void slabPoint(const AG_SURFACE* s, const AG_SNODE* nd, double* X) {
    // Homogeneous points are stored multiplied by their weight: (2,4,6) with weight 2 becomes
    // (1,2,3). A zero weight leaves the coordinates undivided.
    const double w = srfRational(s) ? nd->Pw[s->dim] : 1.0;
    const double f = srfHomogeneous(s) && w != 0 ? 1.0 / w : 1.0;
    for (int i = 0; i < 3; ++i)
        X[i] = nd->Pw[i] * f;
}

} // namespace

AG_SLAB* ag_slab_new() {
    return static_cast<AG_SLAB*>(ag_alloc(sizeof(AG_SLAB)));
}

void ag_slab_free(AG_SLAB** slab) {
    if (slab != nullptr && *slab != nullptr)
        ag_dealloc(slab, sizeof(AG_SLAB));
}

// Returns 0 with the slab filled, or -1. A surface with its own evaluator supplies its frame
// itself; otherwise the middle point S and its tangents give the axes and the control points give
// the extents.
int ag_srf_slab(AG_SURFACE* patch, AG_SLAB* slab) {
    if (slab == nullptr || !srfUsable(patch) || patch->dim != 3)
        return -1;
    if (ag_srf_has_custom_eval(patch) != 0)
        return ag_srf_custom_frame(patch, slab) == 0 ? 0 : -1;
    const double d = 0.001 * ag_tol_point;
    double dom[4];
    if (ag_domain(patch, dom) != 0)
        return -1;
    double S[3], Su[3], Sv[3];
    // Writes to the patch itself, so two threads must not work on the same patch.
    patch->node = patch->node0;
    double* list[3] = {S, Su, Sv};
    if (ag_srf_patch_eval(0.5 * (dom[0] + dom[2]), 0.5 * (dom[1] + dom[3]), 1, 1, patch, list) != 0)
        return -1;
    ag_v_copy(S, slab->origin, 3);
    const double lu = ag_v_len(Su, 3), lv = ag_v_len(Sv, 3);
    bool framed = false;
    // dir1 and dir2 become unit vectors but need not be perpendicular. The length of their cross
    // product is the sine of the angle between them, so nearly parallel tangents fail the second
    // test and get a frame built from one tangent.
    if (lu >= d && lv >= d) {
        ag_v_scale(1.0 / lu, Su, slab->dir1, 3);
        ag_v_scale(1.0 / lv, Sv, slab->dir2, 3);
        ag_v_cross(slab->dir1, slab->dir2, slab->normal);
        const double ln = ag_v_len(slab->normal, 3);
        if (ln >= d) {
            ag_v_scale(1.0 / ln, slab->normal, slab->normal, 3);
            framed = true;
        }
    }
    if (!framed) {
        if (lu > d) {
            slabFrameFrom(Su, slab->dir1, slab->dir2, slab->normal);
        } else if (lv > d) {
            // The arguments are shifted cyclically so that dir1 x dir2 still gives normal although
            // the frame starts from dir2.
            slabFrameFrom(Sv, slab->dir2, slab->normal, slab->dir1);
        } else {
            const double X[3] = {1, 0, 0}, Y[3] = {0, 1, 0}, Z[3] = {0, 0, 1};
            ag_v_copy(X, slab->dir1, 3);
            ag_v_copy(Y, slab->dir2, 3);
            ag_v_copy(Z, slab->normal, 3);
        }
    }
    // Dual vectors: w . e1 and w . e2 are the coordinates along dir1, dir2.
    double e1[3], e2[3], t[3];
    // Needed because the axes may be oblique, where plain dot products would mix the two
    // coordinates. With dir1 = (1,0,0), dir2 = (0.6,0.8,0) and normal z, e1 is (1,-0.75,0) and e2
    // is (0,1.25,0); w = dir1 + dir2 = (1.6,0.8,0) then gives 1 and 1.
    ag_v_cross(slab->normal, slab->dir2, t);
    ag_v_scale(1.0 / ag_v_dot(t, slab->dir1, 3), t, e1, 3);
    ag_v_cross(slab->normal, slab->dir1, t);
    ag_v_scale(1.0 / ag_v_dot(t, slab->dir2, 3), t, e2, 3);
    // Starting from zero keeps S itself within the bounds.
    double mn[3] = {0, 0, 0}, mx[3] = {0, 0, 0}, J = 0;
    bool folded = false;
    double prevRow[64];
    AG_SNODE* row = patch->node0;
    // Control points are bounded instead of surface points: with positive weights the patch lies
    // in their convex hull.
    for (int j = 0; j <= patch->mv && row != nullptr; ++j, row = row->vnext) {
        AG_SNODE* nd = row;
        double prevE1 = 0;
        for (int i = 0; i <= patch->mu && nd != nullptr; ++i, nd = nd->unext) {
            double X[3], w[3];
            slabPoint(patch, nd, X);
            ag_v_sub(X, S, w, 3);
            const double c[3] = {ag_v_dot(w, e1, 3), ag_v_dot(w, e2, 3),
                                 ag_v_dot(w, slab->normal, 3)};
            for (int k = 0; k < 3; ++k) {
                mn[k] = std::min(mn[k], c[k]);
                mx[k] = std::max(mx[k], c[k]);
            }
            // The net doubles back on itself when it runs backwards along
            // its own direction: along a row in dir1, across rows in dir2.
            if (i > 0 && c[0] < prevE1)
                folded = true;
            // Columns past the 64th still widen the bounds but are left out of the fold test
            // across rows.
            if (i < 64) {
                if (j > 0 && c[1] < prevRow[i])
                    folded = true;
                prevRow[i] = c[1];
            }
            prevE1 = c[0];
            const AG_SNODE* nbr[2] = {i < patch->mu ? nd->unext : nullptr,
                                      j < patch->mv ? nd->vnext : nullptr};
            for (const AG_SNODE* q : nbr) {
                if (q == nullptr || q->Pw == nullptr)
                    continue;
                double Y[3], e[3];
                slabPoint(patch, q, Y);
                ag_v_sub(Y, X, e, 3);
                const double l2 = ag_v_dot(e, e, 3);
                if (l2 >= d * d) {
                    const double en = ag_v_dot(e, slab->normal, 3);
                    // The largest squared sine between a net edge and the tangent plane: an edge
                    // (3,0,4) with normal z gives 16/25 = 0.64. Edges shorter than d are skipped,
                    // as their direction means little.
                    J = std::max(J, en * en / l2);
                }
            }
        }
    }
    // Moves the origin from S to the corner of least coordinates, midway through the thickness.
    // Bounds of -0.1 and 0.3 along the normal shift it by 0.1 and give half = 0.2.
    for (int k = 0; k < 3; ++k)
        slab->origin[k] = S[k] + mn[0] * slab->dir1[k] + mn[1] * slab->dir2[k] +
                          0.5 * (mn[2] + mx[2]) * slab->normal[k];
    slab->ext1 = mx[0] - mn[0];
    slab->ext2 = mx[1] - mn[1];
    slab->half = 0.5 * (mx[2] - mn[2]);
    // A sliver or folded net has no dependable normal, so it takes the largest value, 1.
    if (slab->ext1 < 10 * d || slab->ext2 < 10 * d || folded) {
        slab->cone = 1;
    } else {
        const double c = ag_v_dot(slab->dir1, slab->dir2, 3);
        // Grows from 0 for a net lying in the plane to 1 for an edge along the normal. With
        // perpendicular axes it is 2J / (1 + J), so J = 0.64 gives about 0.78.
        const double H = (c + 1) * 2 * J;
        const double den = H + (1 - c * c) * (1 - J);
        slab->cone = den == 0 ? 1.0 : H / den;
    }
    return 0;
}

// Tests the distance to the flat rectangle against half + tol, so the accepted region is rounded
// at its rim. nearest and st are filled on a miss too.
int ag_rect_slab_contains(const AG_SLAB* slab, const double* P, double tol, double* nearest,
                          double* st) {
    if (slab == nullptr || P == nullptr)
        return 0;
    // The nearest point's coordinates along the two edges.
    double xy[2];
    const double d2 = ag_point_rect_dist2(slab->origin, slab->dir1, slab->dir2, slab->normal,
                                          slab->ext1, slab->ext2, P, xy);
    if (nearest != nullptr)
        for (int k = 0; k < 3; ++k)
            nearest[k] = slab->origin[k] + xy[0] * slab->dir1[k] + xy[1] * slab->dir2[k];
    if (st != nullptr) {
        st[0] = std::clamp(xy[0], 0.0, slab->ext1);
        st[1] = std::clamp(xy[1], 0.0, slab->ext2);
    }
    const double r = slab->half + tol;
    return std::isfinite(d2) && d2 <= r * r ? 1 : 0;
}

double ag_slab_capsule_dist(const AG_CAPSULE* cap, const AG_SLAB* slab) {
    if (cap == nullptr || slab == nullptr)
        return 0;
    const double d = ag_segment_rect_dist(slab->origin, slab->normal, slab->dir1, slab->dir2,
                                          slab->ext1, slab->ext2, cap->start, cap->dir, cap->len);
    // The slab reaches half from its rectangle and the capsule radius from its segment, so the
    // result never exceeds the true gap: d = 5, half = 1 and radius = 0.5 give 3.5. Zero means
    // they may touch.
    return std::max(0.0, d - (slab->half + cap->radius));
}

// A result of 0 rules out contact within tol; 1 only says that a closer look is needed.
int ag_slabs_may_meet(const AG_SLAB* a, const AG_SLAB* b, double tol) {
    if (a == nullptr || b == nullptr)
        return 1;
    const double t = std::max(a->half + tol + b->half, ag_tol_point);
    if (ag_v_dist(a->origin, b->origin, 3) < t)
        return 1;
    // The least distance between two flat parallelograms is reached on an edge of one of them, so
    // the four edges of each are measured against the other. One direction alone would miss a
    // small slab's edge piercing the middle of a large one.
    const AG_SLAB* pair[2][2] = {{a, b}, {b, a}};
    for (const auto& p : pair) {
        const AG_SLAB* s = p[0];
        const AG_SLAB* r = p[1];
        double c1[3], c2[3], c3[3], m1[3], m2[3];
        ag_v_add_scaled(s->origin, s->ext1, s->dir1, c1, 3);
        ag_v_add_scaled(c1, s->ext2, s->dir2, c2, 3);
        ag_v_add_scaled(s->origin, s->ext2, s->dir2, c3, 3);
        ag_v_negate(s->dir1, m1, 3);
        ag_v_negate(s->dir2, m2, 3);
        const double* starts[4] = {s->origin, c1, c2, c3};
        // The edges run round the outline: origin to c1, c1 to c2, c2 back along dir1 to c3, c3
        // back to the origin.
        const double* dirs[4] = {s->dir1, s->dir2, m1, m2};
        const double lens[4] = {s->ext1, s->ext2, s->ext1, s->ext2};
        for (int e = 0; e < 4; ++e)
            if (ag_segment_rect_dist(r->origin, r->normal, r->dir1, r->dir2, r->ext1, r->ext2,
                                     starts[e], dirs[e], lens[e]) < t)
                return 1;
    }
    return 0;
}

int ag_patch_closest_point(const double* P, AG_SURFACE* patch, double tol, AG_PATCH_FOOT* res,
                           int* status) {
    int local = 0;
    int& st = status != nullptr ? *status : local;
    st = 0;
    if (res == nullptr || P == nullptr || !srfUsable(patch))
        return 0;
    // Cleared first, so a failure to get the forms or the copy does not leave an old result
    // standing. In those cases status stays 0 as well, so it alone does not tell that a point was
    // found.
    res->found = 0;
    AG_PATCH_FORMS* forms = ag_patch_forms_new();
    if (forms == nullptr)
        return 0;
    forms->rational = ag_srf_copy(patch, nullptr);
    // The conversion is done on the copy; the caller's patch keeps its homogeneous form.
    if (srfHomogeneous(patch) && forms->rational != nullptr)
        ag_srf_to_nonhomogeneous(forms->rational);
    const int r =
        forms->rational != nullptr
            ? ag_patch_closest_sided(P, forms, tol, nullptr, nullptr, nullptr, nullptr, res, &st)
            : 0;
    ag_patch_forms_free(&forms);
    return r;
}

// Despite the name, the span is measured as a capsule: its fields are carried over one by one and
// the capsule distance gives the gap, 0 when they may touch.
double ag_slab_box_gap(const AG_PTREE_CAPSULE* span, const AG_SLAB* patch) {
    if (span == nullptr || patch == nullptr)
        return 0;
    AG_CAPSULE cap{};
    for (int i = 0; i < 3; ++i) {
        cap.start[i] = span->p[i];
        cap.dir[i] = span->dir[i];
    }
    cap.len = span->len;
    cap.radius = span->rad;
    return ag_slab_capsule_dist(&cap, patch);
}
