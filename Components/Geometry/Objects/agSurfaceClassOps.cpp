/*
 * Carries out the operations on a spline surface handed over as a plain pointer: bounding box,
 * moving and transforming control points, closest and contained points, evaluation, span and knot
 * queries, and drawing. The surface is a linked grid of nodes, walked through unext and vnext from
 * node0, where equal knots share one stored value, so runs are found by comparing pointers. Two
 * pieces of state are kept on the surface: the box, computed when first asked for and then moved
 * along or marked stale when points change, and the current node, which eval leaves at the last
 * patch used. Heavier work goes through the ag_services table, whose entries are tested for null
 * before use.
 */
#include "Components/Geometry/Objects/agSurfaceClassPrivate.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"
#include "Components/Geometry/Objects/agSurfaceGridPrivate.h"

#include <initializer_list>

#include <cmath>
#include <vector>

namespace {

// Relative to the length of the domain: for u running from 0 to 10, parameters within 1e-9 of a
// knot count as lying on it.
constexpr double kOpsKnotTol = 1e-10;

AG_SURFACE* asSrf(void* ob) {
    return static_cast<AG_SURFACE*>(ob);
}

// Visits the (nu + mu) x (nv + mv) control points row by row from node0.
// A missing control point ends the walk with -1; a row or column shorter
// than expected makes the result -1 while the rest is still visited.
template <class F> int srfForEachPoint(AG_SURFACE* S, F f) {
    // A direction with n spans and degree m has n + m control points, so 3 spans of degree 2 give
    // 5. The callback changes points in place, which means that a walk ending early leaves the
    // points visited so far already changed.
    const int ni = S->nu + S->mu, nj = S->nv + S->mv;
    int result = 0;
    AG_SNODE* rowStart = S->node0;
    for (int j = 0; j < nj; ++j) {
        if (rowStart == nullptr)
            return -1;
        AG_SNODE* nd = rowStart;
        for (int i = 0; i < ni; ++i) {
            if (nd == nullptr) {
                result = -1;
                break;
            }
            if (nd->Pw == nullptr)
                return -1;
            f(nd->Pw);
            nd = nd->unext;
        }
        rowStart = rowStart->vnext;
    }
    return result;
}

// The changes of control points first drop the cached derived data, and
// refuse surfaces without a dimension or with a single control point in a
// direction.
bool srfPointsChangeable(AG_SURFACE* S) {
    ag_attr_free_all(&S->attr);
    return S->dim > 0 && S->nu + S->mu >= 2 && S->nv + S->mv >= 2 && S->node0 != nullptr;
}

// Locates the patch holding (u, v): from the current node (or node0) along
// u and v to the last node of a run of equal knots whose span holds the
// parameter, clamped to the first and last spans of the domain.
AG_SNODE* srfLocate(AG_SURFACE* S, double u, double v) {
    AG_SNODE* nd = S->node != nullptr ? S->node : S->node0;
    const double ua = *S->node0->u, ub = *S->noden->u;
    const double va = *S->node0->v, vb = *S->noden->v;
    // Only the search uses the clamped values. The caller's own u and v stay as they are, so eval
    // hands an outside parameter to the first or last patch unclamped.
    const double x = u < ua ? ua : u > ub ? ub : u;
    const double y = v < va ? va : v > vb ? vb : v;
    // Starting at the current node keeps the walk short when successive parameters lie close
    // together. Nodes at or past the end knot are left too, since no span of the domain starts
    // there.
    while (nd->uprev != nullptr && (*nd->u > x || *nd->u >= ub))
        nd = nd->uprev;
    while (nd->u != S->node0->u && *nd->u < ua && nd->unext != nullptr)
        nd = nd->unext;
    // Stopping before the end knot gives the upper border to the last span. With knots 0, 1, 1, 2
    // the parameter 1 ends on the second node of value 1, while 2 ends there as well, because the
    // next knot is not below 2.
    while (nd->unext != nullptr && *nd->unext->u <= x && *nd->unext->u < ub)
        nd = nd->unext;
    while (nd->vprev != nullptr && (*nd->v > y || *nd->v >= vb))
        nd = nd->vprev;
    while (nd->v != S->node0->v && *nd->v < va && nd->vnext != nullptr)
        nd = nd->vnext;
    while (nd->vnext != nullptr && *nd->vnext->v <= y && *nd->vnext->v < vb)
        nd = nd->vnext;
    return nd;
}

// The patch before nd's knot in u (v): left of the run of nodes sharing
// nd's knot; null at the start of the grid.
AG_SNODE* srfPatchBeforeU(AG_SNODE* nd) {
    // With knots 0, 1, 1, 2 and nd on the second 1, this steps to the first 1 and returns the node
    // of 0. That node is the last of its own run, so its span has a length.
    while (nd->uprev != nullptr && nd->uprev->u == nd->u)
        nd = nd->uprev;
    return nd->uprev;
}
AG_SNODE* srfPatchBeforeV(AG_SNODE* nd) {
    while (nd->vprev != nullptr && nd->vprev->v == nd->v)
        nd = nd->vprev;
    return nd->vprev;
}

// The last patch of the domain in u (v), on nd's row (column).
AG_SNODE* srfLastPatchU(AG_SURFACE* S, AG_SNODE* nd) {
    while (nd->unext != nullptr && *nd->unext->u < *S->noden->u)
        nd = nd->unext;
    return nd;
}
AG_SNODE* srfLastPatchV(AG_SURFACE* S, AG_SNODE* nd) {
    while (nd->vnext != nullptr && *nd->vnext->v < *S->noden->v)
        nd = nd->vnext;
    return nd;
}

} // namespace

namespace agsrfclass {

// The box stays the property of the surface. It is recomputed only when it is not valid, and the
// storage is allocated first and kept even if the computation fails, so a later call can use it
// again. Null means that there is no dimension, no memory or no usable result.
AG_BOX* box(void* ob) {
    AG_SURFACE* S = asSrf(ob);
    if (S->dim <= 0)
        return nullptr;
    if (ag_box_valid(S->box))
        return S->box;
    if (S->box == nullptr && (S->box = ag_box_new(S->dim)) == nullptr)
        return nullptr;
    if (ag_services.srf_set_box == nullptr || ag_services.srf_set_box(S) != 0)
        return nullptr;
    return ag_box_valid(S->box) ? S->box : nullptr;
}

int boxReset(void* ob) {
    agobj::markBoxStale(asSrf(ob)->box);
    return 0;
}

int boxGet(void* ob, double* min, double* max) {
    AG_BOX* b = box(ob);
    if (b == nullptr)
        return -1;
    agobj::copyCorners(b, min, max, asSrf(ob)->dim);
    return 0;
}

// The corners are taken as given, without comparing them with the control points.
int boxSet(void* ob, const double* min, const double* max) {
    AG_SURFACE* S = asSrf(ob);
    if (S->dim <= 0)
        return -1;
    if (S->box == nullptr && (S->box = ag_box_new(S->dim)) == nullptr)
        return -1;
    agobj::storeCorners(S->box, min, max, S->dim);
    return 0;
}

int dim(void* ob) {
    return asSrf(ob)->dim;
}

int translate(void* ob, const double* V) {
    AG_SURFACE* S = asSrf(ob);
    if (!srfPointsChangeable(S))
        return -1;
    const int d = S->dim;
    const bool homog = agsgrid::homogeneous(S);
    // In homogeneous form the stored coordinates are already multiplied by the weight, so the
    // shift must be too. A stored 6 with weight 2 stands for 3; moving by 1 adds 2, and 8 / 2
    // gives 4. In the other forms the coordinates are plain and the weight is not touched.
    const int r = srfForEachPoint(S, [&](double* X) {
        const double w = homog ? X[d] : 1.0;
        for (int k = 0; k < d; ++k)
            X[k] += w * V[k];
    });
    if (ag_box_valid(S->box))
        ag_box_translate(S->box, V, d);
    return r;
}

int scale(void* ob, const double* P, double s) {
    AG_SURFACE* S = asSrf(ob);
    if (!srfPointsChangeable(S))
        return -1;
    const int d = S->dim;
    const bool homog = agsgrid::homogeneous(S);
    // The centre is weighted like the point. With a stored 6, weight 2, centre 1 and factor 3 this
    // gives 2 + 3 * (6 - 2) = 14, that is 7 after division, the same as 1 + 3 * (3 - 1).
    const int r = srfForEachPoint(S, [&](double* X) {
        const double w = homog ? X[d] : 1.0;
        for (int k = 0; k < d; ++k)
            X[k] = w * P[k] + s * (X[k] - w * P[k]);
    });
    if (ag_box_valid(S->box))
        ag_box_scale(S->box, P, s, d);
    return r;
}

int mirror(void* ob, const double* P, const double* N) {
    AG_SURFACE* S = asSrf(ob);
    if (!srfPointsChangeable(S))
        return -1;
    const int d = S->dim;
    const bool homog = agsgrid::homogeneous(S);
    const double PN = ag_v_dot(P, N, d);
    // b is the weighted signed distance from the point to the plane through P, and moving twice
    // that far along N reflects the point. This holds only for an N of unit length; it is not
    // normalized here.
    const int r = srfForEachPoint(S, [&](double* X) {
        const double w = homog ? X[d] : 1.0;
        const double b = PN * w - ag_v_dot(X, N, d);
        for (int k = 0; k < d; ++k)
            X[k] += 2.0 * b * N[k];
    });
    // An axis-aligned box reflected in a slanted plane is no longer axis-aligned, so the box is
    // computed afresh on the next request instead of being moved along.
    agobj::markBoxStale(S->box);
    return r;
}

// Applies a (d + 1) x (d + 1) matrix to column vectors, with the translation in the last column
// and the projective part in the last row. Points without weights can take an affine matrix
// directly; a projective one gives each point its own divisor, so the surface has to become
// rational first.
int transform(void* ob, double* const* rows) {
    AG_SURFACE* S = asSrf(ob);
    if (!srfPointsChangeable(S))
        return -1;
    const int d = S->dim;
    bool rational = S->ratu != 0 || S->ratv != 0;
    double factor = 1.0;
    if (!rational) {
        bool projective = false;
        for (int k = 0; k < d; ++k)
            projective = projective || rows[d][k] < -1e-6 || rows[d][k] > 1e-6;
        if (projective) {
            if (ag_services.srf_make_rational == nullptr || ag_services.srf_make_rational(S) != 0)
                return -1;
            rational = true;
        } else {
            if (rows[d][d] == 0.0)
                return -1;
            // For an affine matrix the divisor is the same for all points: a corner entry of 2
            // halves each result. Rational points need no such factor, as it cancels between the
            // coordinates and the weight.
            factor = 1.0 / rows[d][d];
        }
    }
    // Weighted points go through the matrix as they are; plain rational
    // ones are weighted for the operation and back afterwards.
    const bool converted = rational && !agsgrid::homogeneous(S);
    if (converted &&
        (ag_services.srf_to_homogeneous == nullptr || ag_services.srf_to_homogeneous(S) != 0))
        return -1;
    constexpr int kOnStack = 10;
    double local[kOnStack + 1];
    // Sums are collected apart from the point because each row still reads the old coordinates.
    // The stack array serves dimensions up to 10, and only a larger one is allocated and freed.
    double* work = d + 1 <= kOnStack + 1 ? local : ag_dbl_alloc(static_cast<size_t>(d) + 1);
    if (work == nullptr)
        return -1;
    bool weightAtOrBelowZero = false;
    const int r = srfForEachPoint(S, [&](double* X) {
        const double w = rational ? X[d] : 1.0;
        for (int i = 0; i <= d; ++i) {
            double sum = rows[i][d] * w;
            for (int k = 0; k < d; ++k)
                sum += rows[i][k] * X[k];
            work[i] = sum;
        }
        if (rational) {
            ag_v_copy(work, X, d + 1);
            weightAtOrBelowZero = weightAtOrBelowZero || X[d] <= 0.0;
        } else {
            for (int k = 0; k < d; ++k)
                X[k] = factor != 1.0 ? work[k] * factor : work[k];
        }
    });
    if (work != local)
        ag_dbl_free(&work, static_cast<size_t>(d) + 1);
    // Returning to plain coordinates divides by the weight, so a surface with a weight at or below
    // zero is left in homogeneous form.
    if (converted && !weightAtOrBelowZero && ag_services.srf_to_nonhomogeneous != nullptr)
        ag_services.srf_to_nonhomogeneous(S);
    agobj::markBoxStale(S->box);
    return r;
}

int draw(void* ob) {
    AG_SURFACE* S = asSrf(ob);
    // A failed net or border curve makes the result -1, but the remaining sides are still drawn.
    int result = ag_services.srf_iso_net_draw != nullptr ? ag_services.srf_iso_net_draw(S) : -1;
    double dom[4];
    if (domain(S, dom) != 0)
        return -1;
    const struct {
        double t;
        int direction;
    } sides[] = {{dom[0], 1}, {dom[1], 2}, {dom[2], 1}, {dom[3], 2}};
    for (const auto& side : sides) {
        void* curve = ag_iso_curve(S, side.t, side.direction);
        if (curve == nullptr || ag_draw(curve) != 0)
            result = -1;
        ag_free(&curve);
    }
    return result;
}

int paramOfPoint(void* ob, const double* P, double* out) {
    int flag = 0;
    // A zero return from the service or a nonzero flag both count as failure.
    if (ag_services.srf_closest_uv == nullptr ||
        ag_services.srf_closest_uv(asSrf(ob), P, out, &flag) == 0 || flag != 0)
        return -1;
    return 0;
}

int domain(void* ob, double* out) {
    AG_SURFACE* S = asSrf(ob);
    if (S->node0 == nullptr || S->noden == nullptr || S->node0->u == nullptr ||
        S->node0->v == nullptr || S->noden->u == nullptr || S->noden->v == nullptr)
        return -1;
    // The order is umin, vmin, umax, vmax, not pairs per direction; draw, paramClassify and eval
    // index the array accordingly.
    out[0] = *S->node0->u;
    out[1] = *S->node0->v;
    out[2] = *S->noden->u;
    out[3] = *S->noden->v;
    return 0;
}

// Whether P lies on one Bezier patch within tol: the box first, then the
// patch solver.
int srfPointOnPatch(AG_SURFACE* patch, const double* P, double tol, double* out) {
    AG_BOX* b = box(patch);
    if (b == nullptr)
        return -1;
    // The box test takes the squared tolerance, the solver below the plain one.
    if (!ag_box_near_point(b, P, tol * tol, patch->dim))
        return 0;
    if (ag_services.bezier_srf_point_on == nullptr)
        return -1;
    int failure = 0;
    double uv[2] = {0.0, 0.0};
    const int found = ag_services.bezier_srf_point_on(P, patch, tol, uv, &failure);
    if (failure != 0 || found < 0)
        return -1;
    if (found == 0)
        return 0;
    out[0] = uv[0];
    out[1] = uv[1];
    return 1;
}

int pointOn(void* ob, const double* P, double tol, double* out) {
    AG_SURFACE* S = asSrf(ob);
    AG_BOX* b = box(S);
    if (b == nullptr)
        return -1;
    if (!ag_box_near_point(b, P, tol * tol, S->dim))
        return 0;
    // A surface that is a single Bezier patch is tested directly, without extracting a copy.
    if (ag_services.srf_is_bezier != nullptr && ag_services.srf_is_bezier(S))
        return srfPointOnPatch(S, P, tol, out);
    if (ag_services.srf_patch_bezier == nullptr)
        return -1;
    // Patch by patch, rows of v spans from node0 upwards and u spans left
    // to right, spans of zero length skipped.
    AG_SNODE* saved = S->node;
    AG_SURFACE* patch = nullptr;
    int result = 0;
    for (AG_SNODE* row = S->node0; result == 0 && row != nullptr && row->v != S->noden->v;
         row = row->vnext) {
        if (row->vnext == nullptr || row->vnext->v == row->v)
            continue;
        for (AG_SNODE* nd = row; result == 0 && nd != nullptr && nd->u != S->noden->u;
             nd = nd->unext) {
            if (nd->unext == nullptr || nd->unext->u == nd->u)
                continue;
            // The current node tells the service which patch to extract, so it is set before each
            // call and restored after the loops. The previous patch is passed in again, and the
            // last one is freed once at the end.
            S->node = nd;
            int failure = 0;
            AG_SURFACE* made = ag_services.srf_patch_bezier(S, patch, &failure);
            if (made == nullptr || failure != 0) {
                result = -1;
                break;
            }
            patch = made;
            result = srfPointOnPatch(patch, P, tol, out);
        }
    }
    S->node = saved;
    ag_free(&patch);
    return result;
}

// Inside the domain 1, within the knot tolerance of its border 2, outside 0.
int paramClassify(void* ob, double u, double v) {
    double dom[4];
    // An unreadable domain is reported as outside.
    if (domain(ob, dom) != 0)
        return 0;
    const double tu = kOpsKnotTol * (dom[2] - dom[0]), tv = kOpsKnotTol * (dom[3] - dom[1]);
    if (u < dom[0] - tu || u > dom[2] + tu || v < dom[1] - tv || v > dom[3] + tv)
        return 0;
    if (u <= dom[0] + tu || u >= dom[2] - tu || v <= dom[1] + tv || v >= dom[3] - tv)
        return 2;
    return 1;
}

// Evaluates the point and the derivatives up to total order k into the arrays that out points to.
// The quadrant chooses the side at a knot: 1 takes the patch above in u and v, 2 below in u, 3
// below in both, 4 below in v; other values count as 1.
int eval(double u, double v, void* ob, int quadrant, int k, double** out) {
    AG_SURFACE* S = asSrf(ob);
    if (k < 0 || out == nullptr)
        return -1;
    if (k == 0 && ag_services.srf_is_bilinear_plane != nullptr &&
        ag_services.srf_bilinear_point != nullptr && ag_services.srf_is_bilinear_plane(S))
        return ag_services.srf_bilinear_point(u, v, S, out[0]) < 0 ? -1 : 0;
    double dom[4];
    if (domain(S, dom) != 0 || ag_services.srf_span_eval == nullptr)
        return -1;
    const double ulen = dom[2] - dom[0], vlen = dom[3] - dom[1];
    if (S->formu > 0)
        ag_wrap_param(dom[0], dom[2], &u);
    if (S->formv > 0)
        ag_wrap_param(dom[1], dom[3], &v);
    AG_SNODE* nd = srfLocate(S, u, v);
    const bool uKnot = std::fabs(u - *nd->u) <= kOpsKnotTol * ulen;
    const bool vKnot = std::fabs(v - *nd->v) <= kOpsKnotTol * vlen;
    if (quadrant < 1 || quadrant > 4)
        quadrant = 1;
    // From below in u (quadrants 2 and 3) at a knot: the patch before it;
    // at the start of a closed direction, the last patch a period on.
    if ((quadrant == 2 || quadrant == 3) && uKnot) {
        // On a domain from 0 to 4 closed in u, u = 0 from below becomes u = 4 on the last patch.
        // An open surface has nothing before its start and keeps the first patch.
        if (nd->u == S->node0->u) {
            if (S->formu > 0) {
                nd = srfLastPatchU(S, nd);
                u += ulen;
            }
        } else if (AG_SNODE* before = srfPatchBeforeU(nd); before != nullptr) {
            nd = before;
        }
    }
    if ((quadrant == 3 || quadrant == 4) && vKnot) {
        if (nd->v == S->node0->v) {
            if (S->formv > 0) {
                nd = srfLastPatchV(S, nd);
                v += vlen;
            }
        } else if (AG_SNODE* before = srfPatchBeforeV(nd); before != nullptr) {
            nd = before;
        }
    }
    S->node = nd;
    // The patch evaluator takes its outputs by v-derivative count, then
    // u-derivative count; ours go by total order, then v-derivative count.
    const size_t count = static_cast<size_t>(k + 1) * static_cast<size_t>(k + 2) / 2;
    // 15 pointers cover k up to 4, since 5 * 6 / 2 = 15; higher orders use the vector.
    constexpr size_t kOnStack = 15;
    double* local[kOnStack];
    std::vector<double*> big;
    double** spanOut = local;
    if (count > kOnStack) {
        big.resize(count);
        spanOut = big.data();
    }
    size_t at = 0;
    for (int j = 0; j <= k; ++j)
        for (int i = 0; i + j <= k; ++i) {
            const int t = i + j;
            // For k = 2 the evaluator's slots receive out[0], out[1], out[3], out[2], out[4],
            // out[5]. Only pointers are rearranged, so results land directly in the caller's
            // arrays.
            spanOut[at++] = out[t * (t + 1) / 2 + j];
        }
    if (ag_services.srf_span_eval(u, v, k, k, S, spanOut) < 0)
        return -1;
    // 1 tells the caller that the parameter lies on a knot of a degree 1 direction, where the
    // first derivative can jump and the values hold for the chosen side only.
    return (uKnot && S->mu == 1) || (vKnot && S->mv == 1) ? 1 : 0;
}

int numSpans(void* ob, int* nu, int* nv) {
    AG_SURFACE* S = asSrf(ob);
    if (S->node0 == nullptr)
        return -1;
    // Spans of zero length are taken off the stored count: knots 0, 1, 1, 2 have three spans, of
    // which two remain.
    int su = S->nu, sv = S->nv;
    AG_SNODE* nd = S->node0;
    for (int i = 0; i < S->nu && nd != nullptr && nd->unext != nullptr; ++i, nd = nd->unext)
        if (nd->unext->u == nd->u)
            --su;
    nd = S->node0;
    for (int j = 0; j < S->nv && nd != nullptr && nd->vnext != nullptr; ++j, nd = nd->vnext)
        if (nd->vnext->v == nd->v)
            --sv;
    if (nu != nullptr)
        *nu = su;
    if (nv != nullptr)
        *nv = sv;
    return 0;
}

// Writes each distinct knot once, so an array needs room for one more value than numSpans reports.
// Knots 0, 1, 1, 2 give 0, 1, 2; a null array skips its direction.
int knots(void* ob, double* u, double* v) {
    AG_SURFACE* S = asSrf(ob);
    if (S->node0 == nullptr || S->noden == nullptr)
        return -1;
    if (u != nullptr) {
        int n = 0;
        AG_SNODE* nd = S->node0;
        for (int i = 0; i < S->nu && nd != nullptr && nd->unext != nullptr; ++i, nd = nd->unext)
            if (nd->unext->u != nd->u)
                u[n++] = *nd->u;
        u[n] = *S->noden->u;
    }
    if (v != nullptr) {
        int n = 0;
        AG_SNODE* nd = S->node0;
        for (int j = 0; j < S->nv && nd != nullptr && nd->vnext != nullptr; ++j, nd = nd->vnext)
            if (nd->vnext->v != nd->v)
                v[n++] = *nd->v;
        v[n] = *S->noden->v;
    }
    return 0;
}

void* isoCurve(void* ob, double t, int direction) {
    AG_SURFACE* S = asSrf(ob);
    if (direction == 1)
        return ag_services.srf_iso_u != nullptr ? ag_services.srf_iso_u(t, S, nullptr) : nullptr;
    if (direction == 2)
        return ag_services.srf_iso_v != nullptr ? ag_services.srf_iso_v(t, S, nullptr) : nullptr;
    return nullptr;
}

} // namespace agsrfclass
